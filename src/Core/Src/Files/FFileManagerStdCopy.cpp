// Copy and Move never expose a partly written destination. Copy writes a temporary file
// beside the destination and renames it over the destination only when it is complete, so a
// failed copy leaves the destination as it was. Move renames the source over the
// destination, which replaces it in one step, and falls back to that copy (then deletes the
// source) where a rename cannot work, as across file systems: at no moment is neither file
// in place.
#include <algorithm>
#include <memory>
#include <system_error>

#include "FFileManagerStd.h"
#include "FFileManagerStdArchive.h"
#include "FFileManagerStdNative.h"

namespace fs = std::filesystem;

namespace
{
constexpr int32_t CopyChunkSize = 4096;

// A link as destination is written through, to its target.
fs::path FollowLink(const fs::path& Native)
{
    std::error_code Error;
    const fs::path Target = fs::canonical(Native, Error);
    return Error ? Native : Target;
}

fs::path TemporaryBeside(const fs::path& Target)
{
    fs::path Temporary = Target;
    Temporary += ".partial";
    return Temporary;
}

bool CopyWithPlatform(const fs::path& Source, const fs::path& Temporary)
{
    std::error_code Error;
    return fs::copy_file(Source, Temporary, fs::copy_options::overwrite_existing, Error) && !Error;
}

// Copies through the archives, reporting the offset of each chunk once it is written.
bool CopyWithProgress(const fs::path& Source, const fs::path& Temporary, FCopyProgress Progress)
{
    std::unique_ptr<FArchive> Reader(FArchiveStdReader::Open(Source, GNull));
    if (!Reader)
        return false;
    std::unique_ptr<FArchive> Writer(FArchiveStdWriter::Open(Temporary, 0, GNull));
    if (!Writer)
        return false;
    const int32_t Size = Reader->TotalSize();
    uint8_t Chunk[CopyChunkSize];
    for (int32_t Offset = 0; Offset < Size && !Reader->IsError() && !Writer->IsError(); Offset += CopyChunkSize)
    {
        const int32_t Length = std::min(CopyChunkSize, Size - Offset);
        Reader->Serialize(Chunk, Length);
        Writer->Serialize(Chunk, Length);
        Progress(static_cast<float>(Offset) / static_cast<float>(Size));
    }
    const bool Written = Writer->Close();
    return Reader->Close() && Written;
}

// Keeping the attributes means the source's mode bits; otherwise the copy only loses its
// read-only attribute.
bool SetCopyAttributes(const fs::path& Source, const fs::path& Temporary, UBOOL Attributes)
{
    std::error_code Error;
    if (Attributes)
        fs::permissions(Temporary, fs::status(Source, Error).permissions(), Error);
    else
        appNativeClearReadOnly(Temporary);
    return !Error;
}

bool CopyNative(const fs::path& Source, const fs::path& Target, UBOOL Replace, UBOOL EvenIfReadOnly,
                UBOOL Attributes, FCopyProgress Progress)
{
    if (EvenIfReadOnly)
        appNativeClearReadOnly(Target);
    if (appNativeExists(Target) && (!Replace || appNativeIsReadOnly(Target)))
        return false;
    const fs::path Temporary = TemporaryBeside(Target);
    std::error_code Error;
    fs::remove(Temporary, Error); // left over from a copy that was cut short
    bool Copied = (Progress ? CopyWithProgress(Source, Temporary, Progress) : CopyWithPlatform(Source, Temporary))
        && SetCopyAttributes(Source, Temporary, Attributes);
    if (Copied)
    {
        fs::rename(Temporary, Target, Error);
        Copied = !Error;
    }
    if (!Copied)
        fs::remove(Temporary, Error);
    return Copied;
}
}

UBOOL FFileManagerStd::Copy(const char* Dest, const char* Src, UBOOL Replace, UBOOL EvenIfReadOnly, UBOOL Attributes,
                            FCopyProgress Progress)
{
    if (Progress)
        Progress(0.0f);
    const bool Copied = CopyNative(appNativePath(Src), FollowLink(appNativePath(Dest)), Replace, EvenIfReadOnly,
                                   Attributes, Progress);
    if (Progress)
        Progress(1.0f);
    return Copied;
}

// An existing destination is replaced whatever Replace and EvenIfReadOnly say.
UBOOL FFileManagerStd::Move(const char* Dest, const char* Src, UBOOL /*Replace*/, UBOOL /*EvenIfReadOnly*/,
                            UBOOL Attributes)
{
    std::error_code Error;
    fs::rename(appNativePath(Src), appNativePath(Dest), Error);
    if (!Error)
        return 1;
    if (!Copy(Dest, Src, 1, 1, Attributes, nullptr))
    {
        GLog->Logf(NAME_Warning, "Error moving file '%s' to '%s'", Src, Dest);
        return 0;
    }
    Delete(Src, 1, 1);
    return 1;
}
