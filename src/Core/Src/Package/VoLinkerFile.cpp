#include <cstdarg>

#include "Object/VoObjPrivate.h"
#include "VoLinkerPrivate.h"

FLinkerFile::FLinkerFile(FArchive* InFile, const char* InFilename)
    : File(InFile), Filename(InFilename), Size(InFile->TotalSize())
{
    Loading = 1;
    Persistent = 1;
}

FLinkerFile::~FLinkerFile()
{
    delete File;
}

void FLinkerFile::Serialize(void* V, int32_t Length)
{
    const int32_t Stop = Limit == INDEX_NONE ? Size : Limit;
    if (Length < 0 || Length > Stop - Pos)
    {
        if (Limit == INDEX_NONE)
            appThrowCorruptPackage(*Filename, "reading %i bytes at %i runs past the end of the file (%i bytes)",
                                   Length, Pos, Size);
        appThrowCorruptPackage(*Filename, "reading %i bytes at %i runs past the end of the object's data at %i",
                               Length, Pos, Limit);
    }
    FollowSeek();
    File->Serialize(V, Length);
    Pos += Length;
    FilePos = Pos;
}

void FLinkerFile::Precache(int32_t HintCount)
{
    FollowSeek();
    File->Precache(HintCount);
}

void FLinkerFile::FollowSeek()
{
    if (FilePos != Pos)
        File->Seek(Pos);
    FilePos = Pos;
}

void FLinkerFile::Seek(int32_t InPos)
{
    const int32_t Stop = Limit == INDEX_NONE ? Size : Limit;
    if (InPos < 0 || InPos > Stop)
        appThrowCorruptPackage(*Filename, "position %i lies outside %s (%i bytes)", InPos,
                               Limit == INDEX_NONE ? "the file" : "the object's data", Stop);
    Pos = InPos;
}

int32_t FLinkerFile::SetLimit(int32_t InLimit)
{
    const int32_t Before = Limit;
    Limit = InLimit;
    return Before;
}

void appThrowCorruptPackage(const char* Filename, const char* Fmt, ...)
{
    char Reason[1024];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Reason, sizeof(Reason), Fmt, Args);
    va_end(Args);
    appThrowf("%s", LocalizeCoreError("CorruptPackage", {Filename, Reason}));
}
