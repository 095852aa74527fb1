#include "FFileManagerStd.h"

#include "FFileManagerStdArchive.h"
#include "FFileManagerStdNative.h"

namespace fs = std::filesystem;

FArchive* FFileManagerStd::CreateFileReader(const char* Filename, uint32_t ReadFlags, FOutputDevice* Error)
{
    FArchive* Reader = FArchiveStdReader::Open(appNativePath(Filename), Error);
    if (!Reader && (ReadFlags & FILEREAD_NoFail))
        GError->Logf("Failed to read file: %s", Filename);
    return Reader;
}

FArchive* FFileManagerStd::CreateFileWriter(const char* Filename, uint32_t WriteFlags, FOutputDevice* Error)
{
    FArchive* Writer = FArchiveStdWriter::Open(appNativePath(Filename), WriteFlags, Error);
    if (!Writer && (WriteFlags & FILEWRITE_NoFail))
        GError->Logf("Failed to create file: %s", Filename);
    return Writer;
}

int32_t FFileManagerStd::FileSize(const char* Filename)
{
    return appNativeFileSize(appNativePath(Filename));
}

// A link is removed itself, never its target. A read-only file stays unless EvenReadOnly:
// Windows refuses to delete one, and the file system here would not.
UBOOL FFileManagerStd::Delete(const char* Filename, UBOOL RequireExists, UBOOL EvenReadOnly)
{
    const fs::path Native = appNativePath(Filename);
    std::error_code Error;
    const fs::file_status Status = fs::symlink_status(Native, Error);
    if (Error || !fs::exists(Status))
        return !RequireExists;
    if (fs::is_directory(Status))
        return 0;
    if (!fs::is_symlink(Status))
    {
        if (EvenReadOnly)
            appNativeClearReadOnly(Native);
        else if (appNativeIsReadOnly(Native))
            return 0;
    }
    return fs::remove(Native, Error) && !Error;
}

UBOOL FFileManagerStd::MakeDirectory(const char* Path, UBOOL Tree)
{
    const fs::path Native = appNativePath(Path);
    std::error_code Error;
    if (Tree)
        fs::create_directories(Native, Error);
    else
        fs::create_directory(Native, Error);
    return fs::is_directory(Native, Error);
}

// A link to a folder is refused before the tree form lists it, so a tree deletion never
// reaches through a link into a folder outside the tree.
UBOOL FFileManagerStd::DeleteDirectory(const char* Path, UBOOL RequireExists, UBOOL Tree)
{
    const fs::path Native = appNativePath(Path);
    std::error_code Error;
    const fs::file_status Status = fs::symlink_status(Native, Error);
    if (fs::is_symlink(Status))
        return 0;
    if (Tree)
        return FFileManagerGeneric::DeleteDirectory(Path, RequireExists, 1);
    if (Error || !fs::exists(Status))
        return !RequireExists;
    return fs::is_directory(Status) && fs::remove(Native, Error) && !Error;
}

UBOOL FFileManagerStd::SetDefaultDirectory(const char* Filename)
{
    std::error_code Error;
    fs::current_path(appNativePath(Filename), Error);
    return !Error;
}

FString FFileManagerStd::GetDefaultDirectory()
{
    std::error_code Error;
    const fs::path Current = fs::current_path(Error);
    return Error ? FString() : appNativeToAnsi(Current);
}
