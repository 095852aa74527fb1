/*
 * Moves bytes between archive callers and files through one small buffer per archive. The reader's
 * stream stands at file position BufferBase + BufferCount, so a refill or a direct read can go on
 * without a seek; Seek and Precache move the stream when they start elsewhere. The writer holds
 * unwritten bytes in Buffer, so its Pos runs ahead of the stream by BufferCount. In both, Error
 * stays set after the first failure, which is how Close can still report it.
 */
#include "FFileManagerStdArchive.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "Config/VoLocalize.h"
#include "FFileManagerStdNative.h"
#include "VoFile.h"
#include "VoMalloc.h"
#include "VoOutputDevice.h"
#include "VoText.h"

#define FileManagerStdCheck(expr) ((expr) ? (void)0 : appFailAssert(#expr, "FFileManagerStd", __LINE__))

namespace
{
void* AllocateArchive(size_t Size, const char* Tag)
{
    void* Memory = appMalloc(static_cast<uint32_t>(Size), Tag);
    // A throwing operator new must not return null, since the constructor would then run on it, so
    // a failed allocation is reported here.
    if (!Memory)
        appErrorOutOfMemory();
    return Memory;
}
}

bool FReadAheadFile::MoveTo(int32_t Current, int32_t Target)
{
    const std::ptrdiff_t Step = static_cast<std::ptrdiff_t>(Target) - Current;
    // The target must lie within the bytes held. With 1000 of them consumed and 3000 left, a step
    // from -1000 to 3000 only shifts the read pointer; a longer one seeks and gives up the bytes
    // read ahead.
    if (Step <= egptr() - gptr() && -Step <= gptr() - eback())
    {
        gbump(static_cast<int>(Step));
        return true;
    }
    return pubseekpos(Target, std::ios::in) == std::streampos(Target);
}

FArchiveStdReader::FArchiveStdReader(std::unique_ptr<FReadAheadFile> InStream, FOutputDevice* InErrorDevice,
                                     int32_t InSize)
    : Stream(std::move(InStream)), ErrorDevice(InErrorDevice), Size(InSize)
{
    Loading = 1;
    Persistent = 1;
}

FArchiveStdReader* FArchiveStdReader::Open(const std::filesystem::path& Native, FOutputDevice* InErrorDevice)
{
    const int32_t FileSize = appNativeFileSize(Native);
    if (FileSize < 0)
        return nullptr;
    auto Stream = std::make_unique<FReadAheadFile>();
    if (!Stream->open(Native, std::ios::in | std::ios::binary))
        return nullptr;
    return new FArchiveStdReader(std::move(Stream), InErrorDevice, FileSize);
}

void* FArchiveStdReader::operator new(size_t Size)
{
    return AllocateArchive(Size, "StdFileReader");
}

void FArchiveStdReader::operator delete(void* Ptr)
{
    appFree(Ptr);
}

void FArchiveStdReader::Serialize(void* V, int32_t Length)
{
    // Most reads are small fields that the buffer holds: one test and a copy.
    if (Length > 0 && Length <= BufferBase + BufferCount - Pos)
    {
        appMemcpy(V, Buffer + (Pos - BufferBase), Length);
        Pos += Length;
        return;
    }
    auto* Dest = static_cast<uint8_t*>(V);
    while (Length > 0)
    {
        int32_t Available = std::min(Length, BufferBase + BufferCount - Pos);
        if (Available <= 0)
        {
            if (Length >= BufferSize)
            {
                const int32_t Count = ReadStream(Dest, Length);
                if (Count != Length)
                {
                    Error = 1;
                    ErrorDevice->Logf("ReadFile failed: Count=%i Length=%i", Count, Length);
                }
                Pos += Length;
                // Buffer is not filled here, but its end must stay equal to Pos and to the
                // stream's place. With base 0, count 1024 and Pos 1024, a direct read of 3000
                // gives base 3000 and Pos 4024, so the stale bytes lie before Pos and are not
                // served by the next read.
                BufferBase += Length;
                return;
            }
            Precache(INT32_MAX);
            Available = std::min(Length, BufferBase + BufferCount - Pos);
            if (Available <= 0)
            {
                Error = 1;
                ErrorDevice->Logf("ReadFile beyond EOF %i+%i/%i", Pos, Length, Size);
            }
            if (Error)
                return;
        }
        appMemcpy(Dest, Buffer + (Pos - BufferBase), Available);
        Pos += Available;
        Dest += Available;
        Length -= Available;
    }
}

// The stream stands at the end of the buffered bytes; a caller that precaches from inside
// the buffer moves the buffer's start, so the stream must follow or the fill would put
// later bytes at the wrong positions.
void FArchiveStdReader::Precache(int32_t HintCount)
{
    if (Pos != BufferBase + BufferCount && !MoveStream(Pos))
        Error = 1;
    BufferBase = Pos;
    // A fill stops at the next 1 KB boundary of the file, or at its end. At Pos 1500 it takes at
    // most 1024 - 476 = 548 bytes, up to 2048, and later fills are whole blocks. At the end of the
    // file the count is 0.
    BufferCount = std::max(0, std::min({HintCount, BufferSize - Pos % BufferSize, Size - Pos}));
    const int32_t Count = ReadStream(Buffer, BufferCount);
    if (Count != BufferCount)
    {
        Error = 1;
        ErrorDevice->Logf("ReadFile failed: Count=%i BufferCount=%i", Count, BufferCount);
    }
}

void FArchiveStdReader::Seek(int32_t InPos)
{
    FileManagerStdCheck(InPos>=0);
    FileManagerStdCheck(InPos<=Size);
    // The stream moves before the fields below change, because MoveStream works out its present
    // place from the old BufferBase and BufferCount.
    if (!MoveStream(InPos))
    {
        Error = 1;
        ErrorDevice->Logf("SetFilePointer Failed %i/%i: %i", InPos, Size, Pos);
    }
    Pos = BufferBase = InPos;
    BufferCount = 0;
}

// The stream stands at the end of the buffered bytes, unless a read failed: then its place
// is not known and only a plain seek will do.
bool FArchiveStdReader::MoveStream(int32_t InPos)
{
    if (!Stream)
        return false;
    if (Error)
        return Stream->pubseekpos(InPos, std::ios::in) == std::streampos(InPos);
    return Stream->MoveTo(BufferBase + BufferCount, InPos);
}

int32_t FArchiveStdReader::ReadStream(void* Dest, int32_t Count)
{
    // A count of 0 gives 0, so a Precache at the end of the file is no failure in itself; a closed
    // reader also gives 0, which fails a request for more.
    return Stream && Count > 0 ? static_cast<int32_t>(Stream->sgetn(static_cast<char*>(Dest), Count)) : 0;
}

UBOOL FArchiveStdReader::Close()
{
    Stream.reset();
    return !Error;
}

FArchiveStdWriter::FArchiveStdWriter(std::unique_ptr<std::fstream> InStream, FOutputDevice* InErrorDevice,
                                     int32_t InPos, bool InWriteThrough)
    : Stream(std::move(InStream)), ErrorDevice(InErrorDevice), Pos(InPos), WriteThrough(InWriteThrough)
{
}

FArchiveStdWriter::~FArchiveStdWriter()
{
    // Buffered bytes would be lost without this. It may log a failure, so the error device must
    // outlive the writer.
    if (Stream)
        Close();
}

// Windows refuses to open a read-only file for writing; the owner's write bit stands in for
// the attribute, and is tested here because the file system would let a superuser through.
FArchiveStdWriter* FArchiveStdWriter::Open(const std::filesystem::path& Native, uint32_t WriteFlags,
                                           FOutputDevice* InErrorDevice)
{
    std::error_code Error;
    const bool Exists = std::filesystem::exists(Native, Error);
    if (WriteFlags & FILEWRITE_EvenIfReadOnly)
        appNativeClearReadOnly(Native);
    if (Exists && ((WriteFlags & FILEWRITE_NoReplaceExisting) || appNativeIsReadOnly(Native)))
        return nullptr;
    const bool Append = Exists && (WriteFlags & FILEWRITE_Append);
    auto Stream = std::make_unique<std::fstream>();
    Stream->rdbuf()->pubsetbuf(nullptr, 0); // the writer buffers for itself
    // Opening for output alone would empty the file, so appending adds the input mode, which keeps
    // the contents but needs the file to exist. The append mode of the stream is not used because
    // it forces every write to the end, whatever Seek asked for.
    Stream->open(Native, Append ? std::ios::in | std::ios::out | std::ios::binary
                                : std::ios::out | std::ios::trunc | std::ios::binary);
    if (!Stream->is_open())
        return nullptr;
    std::streamoff End = 0;
    if (Append)
        End = Stream->seekp(0, std::ios::end).tellp();
    if (End < 0 || End > INT32_MAX)
        return nullptr;
    return new FArchiveStdWriter(std::move(Stream), InErrorDevice, static_cast<int32_t>(End),
                                 (WriteFlags & FILEWRITE_Unbuffered) != 0);
}

void* FArchiveStdWriter::operator new(size_t Size)
{
    return AllocateArchive(Size, "StdFileWriter");
}

void FArchiveStdWriter::operator delete(void* Ptr)
{
    appFree(Ptr);
}

void FArchiveStdWriter::Serialize(void* V, int32_t Length)
{
    const auto* Source = static_cast<const uint8_t*>(V);
    // Tell counts bytes still in the buffer. A negative Length changes nothing here, and the loop
    // and the copy below skip it too.
    Pos += std::max(Length, 0);
    // With 4000 bytes held, a request for 5000 copies 96 and flushes, copies 4096 and flushes,
    // then leaves 808 in the buffer. A request that fits exactly only fills the buffer, and the
    // next one flushes it.
    while (Length > BufferSize - BufferCount)
    {
        const int32_t Part = BufferSize - BufferCount;
        appMemcpy(Buffer + BufferCount, Source, Part);
        BufferCount += Part;
        Source += Part;
        Length -= Part;
        Flush();
    }
    if (Length > 0)
    {
        appMemcpy(Buffer + BufferCount, Source, Length);
        BufferCount += Length;
    }
    if (WriteThrough)
        Flush();
}

// The buffer is emptied before a failure is reported: the report may come back to this
// writer, when it writes the log file.
void FArchiveStdWriter::Flush()
{
    const int32_t Count = BufferCount;
    BufferCount = 0;
    if (Count > 0 && Stream && !Stream->write(reinterpret_cast<const char*>(Buffer), Count))
    {
        Error = 1;
        ErrorDevice->Log(LocalizeError("WriteFailed", "Core"));
    }
}

void FArchiveStdWriter::Seek(int32_t InPos)
{
    // Bytes collected so far belong at the old position, so they must go out before the stream
    // moves.
    Flush();
    if (!Stream || !Stream->seekp(InPos))
    {
        Error = 1;
        ErrorDevice->Log(LocalizeError("SeekFailed", "Core"));
    }
    Pos = InPos;
}

UBOOL FArchiveStdWriter::Close()
{
    if (!Stream)
        return !Error;
    Flush();
    Stream->close();
    // The stream keeps its failure state, so this catches an earlier failed write or seek as well
    // as a failed close.
    if (Stream->fail())
    {
        Error = 1;
        ErrorDevice->Log(LocalizeError("WriteFailed", "Core"));
    }
    Stream.reset();
    return !Error;
}
