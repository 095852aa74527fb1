/*
 * Puts one item on disk and keeps what is needed to undo it. WriteFile resolves the target, makes
 * its folders and hands the producer a sink that writes, hashes and counts each block in one pass,
 * so the digest covers the very bytes sent to the stream. The rename, the note in MadeFiles and
 * the stamp line follow only after the digest has matched. RemoveWhatWasMade works from those
 * notes.
 */
#include "VoInstall.h"

#include "VoSha1.h"

#include <algorithm>
#include <fstream>

namespace
{
constexpr uint64_t CopyBlockSize = 1048576;

void RemovePartFile(const std::filesystem::path& PartPath)
{
    std::error_code Ignored;
    std::filesystem::remove(PartPath, Ignored);
}
} // namespace

std::filesystem::path ResolveInstallPath(const std::filesystem::path& Root, const std::string& RelativePath)
{
    std::filesystem::path Current = Root;
    // Each component is looked up in the folder found for the one before. With "DATA" on disk,
    // "Data/Maps/a.dat" becomes "DATA/Maps/a.dat"; where a folder doesn't exist yet, the listing
    // fails and the remaining components keep their own spelling.
    for (const std::string& Component : SplitSourcePath(RelativePath))
    {
        std::filesystem::path Candidate = Current / Utf8ToPath(Component);
        // Scanned even when the exact spelling exists: the listing's first match decides.
        std::error_code Error;
        for (std::filesystem::directory_iterator Entry(Current, Error), End; !Error && Entry != End; Entry.increment(Error))
        {
            if (EqualsIgnoreCase(PathToUtf8(Entry->path().filename()), Component))
            {
                Candidate = Entry->path();
                break;
            }
        }
        Current = std::move(Candidate);
    }
    return Current;
}

bool CopyPlainFile(FInstall& Install, const FInstallItem& Item, const FInstallSink& Sink)
{
    std::unique_ptr<FSourceFile> File = Install.Source->OpenFile(Item.Path);
    if (!File)
        return false;
    auto Buffer = std::make_unique_for_overwrite<uint8_t[]>(CopyBlockSize);
    // An empty file never enters the loop and counts as delivered, so WriteFile still creates it.
    for (uint64_t Offset = 0; Offset < File->Size();)
    {
        uint64_t Read = File->Read(Offset, Buffer.get(), CopyBlockSize);
        // A read of 0 bytes before the end is a failure; going on would repeat the same offset for
        // ever. A file of 2500000 bytes takes blocks of 1048576, 1048576 and 402848.
        if (Read == 0 || !Sink(Buffer.get(), Read))
            return false;
        Offset += Read;
    }
    return true;
}

bool FInstall::WriteFile(const FInstallItem& Item, const FInstallProducer& Producer)
{
    SetStatus(Item.Path);
    std::filesystem::path FinalPath = ResolveInstallPath(GameDir, Item.Path);
    std::filesystem::path PartPath = FinalPath;
    // Appends to the name itself, "a.dat" to "a.dat.part", so the rename stays within one folder.
    PartPath += ".part";
    MakeFolders(FinalPath.parent_path());

    std::ofstream Stream(PartPath, std::ios::binary | std::ios::trunc);
    if (!Stream)
    {
        Error = "Can't write " + PathToUtf8(PartPath) + ".";
        return false;
    }
    FSha1 Digest;
    bool bProduced = Producer([this, &Stream, &Digest](const uint8_t* Bytes, uint64_t Count) {
        // Asked for every block, so a cancel takes effect in the middle of a large file; the
        // producer sees false and gives up.
        if (bCancel)
            return false;
        Stream.write(reinterpret_cast<const char*>(Bytes), std::streamsize(Count));
        Digest.Update(Bytes, Count);
        BytesCopied += Count;
        return !Stream.fail();
    });
    // Closed before the test, because buffered bytes may fail only now, and before the rename,
    // which Windows can refuse for an open file.
    Stream.close();

    if (!bProduced || Stream.fail())
    {
        RemovePartFile(PartPath);
        if (Error.empty() && !bCancel)
            Error = "Can't read " + Item.Path + " from " + Source->Describe() + ": the disc or its image is damaged.";
        return false;
    }
    std::string Sha1 = Digest.Final();
    if (Sha1 != Item.Sha1)
    {
        RemovePartFile(PartPath);
        Error = Item.Path + " on " + Source->Describe() + " is not the file of retail disc " + InstallVersionTag + " (its SHA-1 is " + Sha1 +
                ", not " + Item.Sha1 + "). The image may be damaged, or of another version of the disc, which isn't supported yet.";
        return false;
    }
    std::error_code ExistsError;
    // Has to be asked before the rename, after which the path exists in either case.
    const bool bReplacing = std::filesystem::exists(FinalPath, ExistsError);
    std::error_code RenameError;
    std::filesystem::rename(PartPath, FinalPath, RenameError);
    if (RenameError)
    {
        RemovePartFile(PartPath);
        Error = "Can't write " + PathToUtf8(FinalPath) + ".";
        return false;
    }
    if (!bReplacing)
        MadeFiles.push_back(FinalPath);
    // The stamp takes the spelling found on disk, which may differ in case from the manifest's.
    StampLines.push_back(Sha1 + "  " + StampPath(FinalPath));
    return true;
}

// Each missing folder from the outermost in, noted as made; a folder that can't be made shows
// when the file in it can't be written.
void FInstall::MakeFolders(const std::filesystem::path& Folder)
{
    std::error_code Error;
    if (Folder.empty() || std::filesystem::exists(Folder, Error) || Error)
        return;
    // The parent comes first, so with only "g" present, "g/a/b" makes and notes "g/a", then
    // "g/a/b". The recursion ends at an existing folder or an empty path.
    MakeFolders(Folder.parent_path());
    // create_directory returns false for a folder that already exists, so only folders made here
    // are noted.
    if (std::filesystem::create_directory(Folder, Error))
        MadeFolders.push_back(Folder);
}

void FInstall::RemoveWhatWasMade()
{
    std::error_code Ignored; // what can't be removed stays; the failure is reported already
    // Files go before folders because remove takes only an empty folder; one that has gained other
    // content stays. The reverse order empties inner folders before outer ones.
    for (auto File = MadeFiles.rbegin(); File != MadeFiles.rend(); ++File)
        std::filesystem::remove(*File, Ignored);
    for (auto Folder = MadeFolders.rbegin(); Folder != MadeFolders.rend(); ++Folder)
        std::filesystem::remove(*Folder, Ignored);
    MadeFiles.clear();
    MadeFolders.clear();
}

std::string FInstall::StampPath(const std::filesystem::path& FinalPath) const
{
    // Purely textual: FinalPath was built up from GameDir, so the prefix matches without a look at
    // the disk.
    std::string Path = PathToUtf8(FinalPath.lexically_relative(GameDir));
    std::replace(Path.begin(), Path.end(), '\\', '/');
    return Path;
}
