/*
 * Serves source paths from a folder on disk. ListFiles and OpenFile both go through Resolve first,
 * which turns a source path into a native one component by component, and then ask the file system
 * about the result. Errors come back as false or null, since the file system queries use their
 * error-code forms.
 */
#include "VoDirectorySource.h"

#include <fstream>

class FDirectorySource::FDiskFile : public FSourceFile
{
public:
    FDiskFile(const std::filesystem::path& Path, uint64_t InSize)
        : Stream(Path, std::ios::binary), FileSize(InSize)
    {
    }

    bool IsOpen() const { return Stream.is_open(); }

    uint64_t Size() const override { return FileSize; }

    uint64_t Read(uint64_t Offset, void* Buffer, uint64_t Count) override
    {
        // A read that hit the end leaves the stream failed, and seekg would then do nothing. After
        // a failed seek the read takes no bytes, so the result is 0.
        Stream.clear();
        Stream.seekg(std::streamoff(Offset));
        Stream.read(static_cast<char*>(Buffer), std::streamsize(Count));
        return uint64_t(Stream.gcount());
    }

private:
    std::ifstream Stream;
    uint64_t FileSize;
};

// The first entry of Folder whose name matches Name without regard to case.
static bool FindIgnoringCase(const std::filesystem::path& Folder, const std::string& Name, std::filesystem::path& Result)
{
    // A folder that can't be listed counts as one without a match, and Result stays as it was.
    std::error_code Error;
    for (std::filesystem::directory_iterator Entry(Folder, Error), End; !Error && Entry != End; Entry.increment(Error))
    {
        if (EqualsIgnoreCase(PathToUtf8(Entry->path().filename()), Name))
        {
            Result = Entry->path();
            return true;
        }
    }
    return false;
}

FDirectorySource::FDirectorySource(std::filesystem::path InRoot)
    : Root(std::move(InRoot))
{
}

bool FDirectorySource::Resolve(const std::string& RelativePath, std::filesystem::path& Result) const
{
    std::filesystem::path Current = Root;
    for (const std::string& Component : SplitSourcePath(RelativePath))
    {
        std::filesystem::path Joined = Current / Utf8ToPath(Component);
        std::error_code Error;
        // If "DATA" is asked for and only "Data" exists on a case-sensitive disk, the listing puts
        // "Data" into Joined, and the next component is looked up there. Result is written only
        // once every component is found.
        if (!std::filesystem::exists(Joined, Error) && !FindIgnoringCase(Current, Component, Joined))
            return false;
        Current = std::move(Joined);
    }
    Result = std::move(Current);
    return true;
}

bool FDirectorySource::ListFiles(const std::string& Path, std::vector<FSourceEntry>& Entries)
{
    std::filesystem::path Folder;
    std::error_code Error;
    if (!Resolve(Path, Folder) || !std::filesystem::is_directory(Folder, Error))
        return false;

    // Entries keeps its old contents when the path names no folder. If the listing breaks off
    // later, the result is false and Entries holds what was read so far.
    Entries.clear();
    std::filesystem::directory_iterator Entry(Folder, Error), End;
    for (; !Error && Entry != End; Entry.increment(Error))
    {
        FSourceEntry& Listed = Entries.emplace_back();
        Listed.Name = PathToUtf8(Entry->path().filename());
        // Kept apart from Error, so one unreadable entry does not end the listing; a file whose
        // size can't be read is listed with the largest 64-bit value.
        std::error_code EntryError;
        Listed.bDirectory = Entry->is_directory(EntryError);
        if (!Listed.bDirectory)
        {
            uint64_t Size = Entry->file_size(EntryError);
            Listed.Size = EntryError ? ~uint64_t(0) : Size;
        }
    }
    return !Error;
}

std::unique_ptr<FSourceFile> FDirectorySource::OpenFile(const std::string& Path)
{
    std::filesystem::path File;
    std::error_code Error;
    // Some platforms let a stream open a folder, so folders are turned away here.
    if (!Resolve(Path, File) || std::filesystem::is_directory(File, Error))
        return nullptr;
    uint64_t Size = std::filesystem::file_size(File, Error);
    if (Error)
        return nullptr;
    auto Opened = std::make_unique<FDiskFile>(File, Size);
    if (!Opened->IsOpen())
        return nullptr;
    return Opened;
}

std::string FDirectorySource::Describe() const
{
    return PathToUtf8(Root) + " (directory)";
}
