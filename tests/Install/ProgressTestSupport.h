// Helpers of the tests of the installer's entry and progress window: a disc's files with
// their manifest, and SDL3 set up the way a test needs it.
#pragma once

#include "InstallTestSupport.h"

#include <SDL3/SDL_events.h>

#include <map>
#include <string>
#include <vector>

// A copy of a disc's files in a folder, and their manifest as sha1sum makes it.
class FTestDisc
{
public:
    explicit FTestDisc(std::filesystem::path InFolder) : Folder(std::move(InFolder)) {}

    void Add(const std::string& Path, const std::string& Bytes);
    std::string Manifest() const;
    const std::filesystem::path& Path() const { return Folder; }
    const std::map<std::string, std::string>& Files() const { return Contents; }

private:
    std::filesystem::path Folder;
    std::map<std::string, std::string> Contents;
};

// Makes an ISO 9660 image with Joliet names of a folder; false (with a test failure) when
// xorriso fails.
bool MakeIsoImage(const std::filesystem::path& Folder, const std::filesystem::path& Image);

// Sets an SDL3 hint above what the environment says, for the length of a scope.
class FScopedHint
{
public:
    FScopedHint(const char* InName, const char* Value);
    ~FScopedHint();
    FScopedHint(const FScopedHint&) = delete;
    FScopedHint& operator=(const FScopedHint&) = delete;

private:
    const char* Name;
};

// Pushes an event and waits, at most ten seconds, until the main thread's event loop has taken
// it and every event pushed before it; false when that didn't happen.
bool PushEventAndWaitUntilTaken(SDL_EventType Type);
