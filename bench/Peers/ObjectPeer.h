// The object hash's and object system's peer, from GLib: string-keyed hash tables holding the
// same objects (one a group by name, as an outer holds them; one by dotted path), and GObject's
// making and freeing of a plain object that is entered in a table by name and taken out again.
// Behind plain functions so that GLib's headers never meet the engine's (both name GError).
#pragma once

#include <string>
#include <vector>

class FObjectPeer
{
public:
    // Object i is named Names[i], lies in group i / GroupSize and has the dotted path Paths[i]; the
    // strings are the tables' keys and must outlive the peer.
    FObjectPeer(const std::vector<std::string>& Names, size_t GroupSize, const std::vector<std::string>& Paths);
    ~FObjectPeer();

    FObjectPeer(const FObjectPeer&) = delete;
    FObjectPeer& operator=(const FObjectPeer&) = delete;

    const void* FindInGroup(size_t Group, const char* Name) const;
    const void* FindByPath(const char* Path) const;

    // A GObject made, entered under Name, taken out and freed.
    void MakeAndFree(const char* Name);

private:
    std::vector<struct _GHashTable*> GroupTables;
    struct _GHashTable* PathTable;
    struct _GHashTable* Scratch;
};
