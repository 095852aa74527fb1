// The standard file manager's reader and writer archives.
//
// The reader fills a 1 KB buffer in blocks aligned to 1 KB of the file and reads requests of
// 1 KB or more straight into the caller's memory when its buffer is empty; the file under it
// reads ahead 64 KB at a time, so that the small fills seldom reach the system. The writer
// collects 4 KB before it writes to its stream, which is unbuffered; one opened with
// FILEWRITE_Unbuffered (the log file) hands each write to the system before it returns, so
// that a crash or a kill loses nothing written before it. Failures set the
// archive's `Error`, are logged to the archive's error device, and are reported again by
// `Close`.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>

#include "VoArchive.h"

class FOutputDevice;

// The reader's file: reads ahead 64 KB at a time into a buffer of its own, and a move to a
// position among the bytes it holds only steps through them instead of dropping them.
class FReadAheadFile : public std::filebuf
{
public:
    FReadAheadFile() { pubsetbuf(ReadAhead, sizeof(ReadAhead)); }
    ~FReadAheadFile() override { close(); } // before ReadAhead goes

    // Moves from the file position Current, which the caller knows, to Target.
    bool MoveTo(int32_t Current, int32_t Target);

private:
    char ReadAhead[65536];
};

class FArchiveStdReader : public FArchive
{
public:
    FArchiveStdReader(std::unique_ptr<FReadAheadFile> InStream, FOutputDevice* InErrorDevice, int32_t InSize);

    // A reader of a native file; null for a missing file, a folder or a file that does not open.
    static FArchiveStdReader* Open(const std::filesystem::path& Native, FOutputDevice* InErrorDevice);

    // Allocated under the tag "StdFileReader".
    static void* operator new(size_t Size);
    static void operator delete(void* Ptr);

    void Serialize(void* V, int32_t Length) override;
    void Precache(int32_t HintCount) override;
    void Seek(int32_t InPos) override;
    int32_t Tell() override { return Pos; }
    int32_t TotalSize() override { return Size; }
    UBOOL Close() override;

    static constexpr int32_t BufferSize = 1024;

private:
    bool MoveStream(int32_t InPos);
    int32_t ReadStream(void* Dest, int32_t Count);

    std::unique_ptr<FReadAheadFile> Stream;
    FOutputDevice* ErrorDevice;
    int32_t Size;
    int32_t Pos = 0;
    int32_t BufferBase = 0; // file position of Buffer[0]
    int32_t BufferCount = 0;
    uint8_t Buffer[BufferSize];
};

class FArchiveStdWriter : public FArchive
{
public:
    FArchiveStdWriter(std::unique_ptr<std::fstream> InStream, FOutputDevice* InErrorDevice, int32_t InPos,
                      bool InWriteThrough);
    ~FArchiveStdWriter() override;

    // A writer of a native file under the FILEWRITE_ flags; null when they forbid it or the
    // file does not open.
    static FArchiveStdWriter* Open(const std::filesystem::path& Native, uint32_t WriteFlags,
                                   FOutputDevice* InErrorDevice);

    // Allocated under the tag "StdFileWriter".
    static void* operator new(size_t Size);
    static void operator delete(void* Ptr);

    void Serialize(void* V, int32_t Length) override;
    void Flush() override;
    void Seek(int32_t InPos) override;
    int32_t Tell() override { return Pos; }
    UBOOL Close() override;

    static constexpr int32_t BufferSize = 4096;

private:
    std::unique_ptr<std::fstream> Stream;
    FOutputDevice* ErrorDevice;
    int32_t Pos;
    bool WriteThrough; // every Serialize ends with a Flush
    int32_t BufferCount = 0;
    uint8_t Buffer[BufferSize];
};
