// The ini cache's peer: GLib's key file, loaded once and asked for values the way the cache is
// (copied into the caller's buffer). Behind plain functions so that GLib's headers never meet
// the engine's (both name something GError).
#pragma once

#include <cstddef>

class FKeyFilePeer
{
public:
    // Loads Path; aborts the benchmark if GLib can't read it.
    explicit FKeyFilePeer(const char* Path);
    ~FKeyFilePeer();

    FKeyFilePeer(const FKeyFilePeer&) = delete;
    FKeyFilePeer& operator=(const FKeyFilePeer&) = delete;

    // Copies the value of Key in Section into Value (cut to Size); false if there is none.
    bool GetString(const char* Section, const char* Key, char* Value, size_t Size) const;

private:
    struct _GKeyFile* KeyFile;
};
