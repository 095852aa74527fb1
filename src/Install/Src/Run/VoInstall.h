// The install run: copies the game's data from an install source into the game folder and
// checks every file against the manifest of the retail disc.
//
// The manifest is text in sha1sum's form, one file a line: 40 lower-case hexadecimal digits,
// two blanks, a path relative to the game folder with "/" between components. Paths are keys
// with A-Z folded to a-z. A file is taken from the source directly when it is there and from
// the disc's InstallShield cabinets otherwise; the cabinets are opened only when some file is
// missing. Nothing is copied before every file has been found. Each file is written as
// "<name>.part" while its SHA-1 is computed and gets its final name only when the digest
// matches, so a file on disk is either absent, complete and checked, or a ".part" of the file
// being copied. Folders and files that the game folder already holds keep their spelling.
// The run notes the files and folders it makes where there were none, so that a failed run
// can take them away again; a file it replaced is the checked file and stays.
//
// Threads: `Install` runs on the worker thread. The main thread may meanwhile read
// `BytesCopied`, `BytesTotal`, `Status` (under `StatusMutex`) and `bDone`, and set `bCancel`;
// it reads `bResult`, `Error` and `StampLines` only after the worker has been joined.
#pragma once

#include "Cabinet/VoCabinet.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

// The version of the retail disc that the built-in manifest describes.
inline constexpr char InstallVersionTag[] = "disc-v1.0";

// The built-in manifest, one line an entry, ending with a null entry. A build made without the
// disc's listing has no line at all, and installing then fails saying so.
extern const char* const InstallManifest[];

// The built-in manifest as one text.
std::string InstallManifestText();

// Whether a manifest text lists any file; a build without the disc's listing lists none.
bool ManifestListsFiles(const std::string& ManifestText);

// What a run without a manifest says, with what to do about it.
extern const char InstallNoManifestText[];

struct FInstallItem
{
    std::string Path; // the manifest's spelling
    std::string Sha1;
    uint64_t Size = 0;
    const FCabinetFile* Cabinet = nullptr; // null for a file read straight from the source
};

// Delivers one file's bytes into the sink; true when it delivered the whole file.
using FInstallProducer = std::function<bool(const FInstallSink& Sink)>;

class FInstall
{
public:
    // Source is the open source, owned by the caller; ManifestText as described above.
    FInstall(FInstallSource* InSource, std::filesystem::path InGameDir, std::string ManifestText);

    FInstallSource* Source;
    std::filesystem::path GameDir;
    std::atomic<uint64_t> BytesCopied{0}; // written to ".part" files over the whole run
    std::atomic<uint64_t> BytesTotal{0};  // set once before the first file is copied
    std::atomic<bool> bDone{false};
    std::atomic<bool> bCancel{false};
    std::mutex StatusMutex;
    char Status[256] = {}; // the file being installed
    bool bResult = false;
    std::string Error; // empty while nothing failed, and after a cancel
    std::vector<std::string> StampLines; // digest, two blanks, path in the game folder; in install order

    // The whole run; false after the first failure or a cancel.
    bool Install();

    // Installs one item with the bytes the producer delivers.
    bool WriteFile(const FInstallItem& Item, const FInstallProducer& Producer);

    // After a failure: removes the files and folders the run made, newest first. Call it
    // only once the worker has been joined.
    void RemoveWhatWasMade();

    void SetStatus(const std::string& Text);

private:
    struct FManifestEntry
    {
        std::string Path;
        std::string Sha1;
    };
    using FManifestIndex = std::map<std::string, FManifestEntry>; // by folded path

    std::string Manifest;
    std::vector<std::filesystem::path> MadeFiles;
    std::vector<std::filesystem::path> MadeFolders; // each after the folder it is in

    void MakeFolders(const std::filesystem::path& Folder);

    FManifestIndex ParseManifest() const;
    void FindPlainFiles(const FManifestIndex& Index, std::set<std::string>& Found, std::vector<FInstallItem>& Items);
    bool FindCabinetFiles(FCabinetSet& Cabinets, const FManifestIndex& Index, std::set<std::string>& Found, std::vector<FInstallItem>& Items);
    bool CheckComplete(const FManifestIndex& Index, const std::set<std::string>& Found);
    bool CopyItems(FCabinetSet& Cabinets, const std::vector<FInstallItem>& Items);
    std::string StampPath(const std::filesystem::path& FinalPath) const;
};

// The plain item's producer: the file read straight from the source, block by block.
bool CopyPlainFile(FInstall& Install, const FInstallItem& Item, const FInstallSink& Sink);

// Where a manifest path lands under Root: each component takes the spelling of an existing
// entry that matches it without regard to case, else its own.
std::filesystem::path ResolveInstallPath(const std::filesystem::path& Root, const std::string& RelativePath);

// A-Z folded to a-z, every other byte kept.
std::string LowerAscii(std::string_view Text);
