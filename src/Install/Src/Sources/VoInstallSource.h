// Install sources: where the installer reads the game's data from.
//
// A source is a folder (the disc's drive, or a copy of the disc's files) or an ISO 9660 disc
// image; `OpenInstallSource` picks the kind from what the path is. Paths given to a source are
// relative to its root, UTF-8, with "/" or "\" between components; empty components are
// ignored and the empty path is the root. Letters match without regard to case (A-Z against
// a-z only, every other byte must be equal), so every source behaves like a case-insensitive
// file system whatever the platform does.
//
// A source is made and opened on the main thread, then used by the installer's worker thread
// only. Every file a source hands out belongs to the caller and must be deleted before the
// source. Failures of `ListFiles` and `OpenFile` show only in their results.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One entry of a folder listing.
struct FSourceEntry
{
    std::string Name; // UTF-8, without the folder
    bool bDirectory = false;
    uint64_t Size = 0; // 0 for a folder
};

// An open file of a source.
class FSourceFile
{
public:
    virtual ~FSourceFile() = default;

    virtual uint64_t Size() const = 0;

    // Reads up to Count bytes from the byte Offset on; fewer only at the end of the file or on
    // a read error.
    virtual uint64_t Read(uint64_t Offset, void* Buffer, uint64_t Count) = 0;
};

class FInstallSource
{
public:
    virtual ~FInstallSource() = default;

    // Lists a folder in the source's own order; false when the path names no folder.
    virtual bool ListFiles(const std::string& Path, std::vector<FSourceEntry>& Entries) = 0;

    // Null when the path names no file (a folder is no file) or it can't be opened.
    virtual std::unique_ptr<FSourceFile> OpenFile(const std::string& Path) = 0;

    // The source for messages: its path and its kind.
    virtual std::string Describe() const = 0;
};

// A folder source for a folder, an image source for a regular file. On failure the result is
// null and ErrorText holds the path and the reason.
std::unique_ptr<FInstallSource> OpenInstallSource(const std::filesystem::path& Path, std::string& ErrorText);

// Splits at "/" and "\" and drops empty components; "." and ".." are ordinary components.
std::vector<std::string> SplitSourcePath(std::string_view Path);

// Equal lengths and equal bytes once A-Z are folded to a-z.
bool EqualsIgnoreCase(std::string_view A, std::string_view B);

// Conversions between UTF-8 text and the platform's native paths.
std::filesystem::path Utf8ToPath(std::string_view Text);
std::string PathToUtf8(const std::filesystem::path& Path);
