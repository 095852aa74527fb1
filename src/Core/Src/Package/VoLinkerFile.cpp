/*
 * Serves a package's reads from a window of its file and turns a read past the file's end or the
 * current limit into a load error. Pos is where the next read starts, FilePos where the underlying
 * file stands; they drift apart until Fill or a large read moves the file. Both paths end with
 * UpdateReadEnd, because the inline reads check ReadEnd alone.
 */
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "Object/VoObjPrivate.h"
#include "VoLinkerPrivate.h"

FLinkerFile::FLinkerFile(FArchive* InFile, const char* InFilename)
    : File(InFile), Filename(InFilename), Size(InFile->TotalSize()),
      Window(static_cast<uint8_t*>(appMalloc(WindowSize, "LinkerWindow")))
{
    Loading = 1;
    Persistent = 1;
}

FLinkerFile::~FLinkerFile()
{
    appFree(Window);
    delete File;
}

void FLinkerFile::CheckWhole() const
{
    if (File->IsError())
        appThrowCorruptPackage(*Filename, "the file was cut short while it was read");
}

void FLinkerFile::ReadOutsideWindow(void* V, int32_t Length)
{
    // Comparing with the bytes left, rather than adding Length to Pos, cannot overflow on a huge
    // damaged length.
    if (Length < 0 || Length > Stop() - Pos)
    {
        if (Limit == INDEX_NONE)
            appThrowCorruptPackage(*Filename, "reading %i bytes at %i runs past the end of the file (%i bytes)",
                                   Length, Pos, Size);
        appThrowCorruptPackage(*Filename, "reading %i bytes at %i runs past the end of the object's data at %i",
                               Length, Pos, Limit);
    }
    if (Length >= WindowSize)
    {
        MoveFile(Pos);
        File->Serialize(V, Length);
        FilePos += Length;
        CheckWhole();
    }
    else
    {
        // Length is below the window size and already checked against the stop, so one fill from
        // Pos holds all of it.
        Fill(Pos);
        appMemcpy(V, Window, Length);
    }
    Pos += Length;
    UpdateReadEnd();
}

int32_t FLinkerFile::ReadPackedIndexNearEnd()
{
    const int32_t Available = ReadEnd - Pos;
    if (Available > 0)
    {
        const uint8_t* Bytes = Window + (Pos - WindowBase);
        if (PackedIndexLength(Bytes, Available) > 0)
            return DecodeWindowIndex(Bytes);
    }
    int32_t Value = 0;
    SerializePackedIndex(Value);
    return Value;
}

// An export's bytes that run past the window's end are refilled from the export's start. The
// part the window already holds moves to its front and the file reads on from where it
// stands: a seek back would cost a system call and read those bytes a second time.
void FLinkerFile::Fill(int32_t At)
{
    const int32_t Count = std::min(WindowSize, Size - At);
    const int32_t WindowEnd = WindowBase + WindowCount;
    // Bytes are kept only when the file stands at the window's end, where it can read on. With a
    // full window at 0 and At 131000, 72 bytes move to the front and up to 131000 more are read.
    const int32_t Kept = At >= WindowBase && At < WindowEnd && FilePos == WindowEnd ? WindowEnd - At : 0;
    if (Kept)
        std::memmove(Window, Window + (At - WindowBase), size_t(Kept));
    MoveFile(At + Kept);
    File->Serialize(Window + Kept, Count - Kept);
    FilePos += Count - Kept;
    CheckWhole();
    WindowBase = At;
    WindowCount = Count;
    UpdateReadEnd();
}

void FLinkerFile::MoveFile(int32_t At)
{
    if (FilePos != At)
        File->Seek(At);
    FilePos = At;
}

void FLinkerFile::ThrowSeekOutside(int32_t InPos) const
{
    appThrowCorruptPackage(*Filename, "position %i lies outside %s (%i bytes)", InPos,
                           Limit == INDEX_NONE ? "the file" : "the object's data", Stop());
}

void appThrowCorruptPackage(const char* Filename, const char* Fmt, ...)
{
    char Reason[1024];
    va_list Args;
    va_start(Args, Fmt);
    appFormatArgs(Reason, sizeof(Reason), Fmt, Args);
    va_end(Args);
    // Passed through %s, so a percent sign in the file name or reason is not taken as a format.
    appThrowf("%s", LocalizeCoreError("CorruptPackage", {Filename, Reason}));
}
