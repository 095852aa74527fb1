/*
 * Loads whole files into a byte array or a zero-terminated string of 8-bit characters, and writes
 * a string out as a file. Both loaders read through ReadWholeFile; the string loader then picks a
 * conversion by the byte-order mark. Each function returns 0 when the file does not open or its
 * Close fails, so a result of 0 does not mean that the output was left untouched.
 */
#include <memory>

#include "VoFile.h"
#include "VoOutputDevice.h"

namespace
{
constexpr uint8_t LittleEndianMark[2] = {0xFF, 0xFE};
constexpr uint8_t BigEndianMark[2] = {0xFE, 0xFF};

bool StartsWith(const TArray<uint8_t>& Bytes, const uint8_t (&Mark)[2])
{
    return Bytes.Num() >= 2 && Bytes(0) == Mark[0] && Bytes(1) == Mark[1];
}

// Reads a whole file; false when it does not open. Closed receives the reader's Close result.
bool ReadWholeFile(const char* Filename, FFileManager* FileManager, TArray<uint8_t>& Bytes, UBOOL& Closed)
{
    std::unique_ptr<FArchive> Reader(FileManager->CreateFileReader(Filename, 0, GNull));
    if (!Reader)
        return false;
    Bytes.Empty();
    Bytes.Add(Reader->TotalSize());
    Reader->Serialize(Bytes.GetData(), Bytes.Num());
    // Close is called by hand, ahead of the deletion by unique_ptr, because its result is part of
    // the loaders' answer.
    Closed = Reader->Close();
    return true;
}

// The file's bytes behind the mark as 16-bit units in the given order, narrowed.
void WideToAnsi(const TArray<uint8_t>& Bytes, bool BigEndian, FString& Result)
{
    // One unit less for the mark: 6 bytes give 2 characters. The caller passes an even size of at
    // least 2, and a file of the mark alone leaves Result empty.
    const int32_t Count = Bytes.Num() / 2 - 1;
    if (Count == 0)
        return;
    Result.Add(Count + 1);
    for (int32_t i = 0; i < Count; i++)
    {
        const uint8_t First = Bytes(2 * i + 2);
        const uint8_t Second = Bytes(2 * i + 3);
        // Little-endian bytes 41 00 give 0x0041, an A; big-endian 20 AC gives 0x20AC, which is
        // above 255 and becomes 127.
        const uint32_t Unit = BigEndian ? (First << 8) | Second : (Second << 8) | First;
        Result(i) = static_cast<char>(Unit < 256 ? Unit : 127);
    }
    Result(Count) = 0;
}

// Byte for byte; a zero inside the file stays and ends the text for zero-terminated readers.
void BytesToAnsi(const TArray<uint8_t>& Bytes, FString& Result)
{
    if (Bytes.Num() == 0)
        return;
    Result.Add(Bytes.Num() + 1);
    appMemcpy(Result.GetData(), Bytes.GetData(), Bytes.Num());
    Result(Bytes.Num()) = 0;
}
}

UBOOL appLoadFileToArray(TArray<uint8_t>& Result, const char* Filename, FFileManager* FileManager)
{
    UBOOL Closed = 0;
    return ReadWholeFile(Filename, FileManager, Result, Closed) && Closed;
}

UBOOL appLoadFileToString(FString& Result, const char* Filename, FFileManager* FileManager)
{
    TArray<uint8_t> Bytes;
    UBOOL Closed = 0;
    if (!ReadWholeFile(Filename, FileManager, Bytes, Closed))
        return 0;
    Result.Empty();
    // A file of odd length cannot be all 16-bit units, so it is taken byte for byte, with its mark
    // kept in the text.
    const bool Wide = Bytes.Num() % 2 == 0 && (StartsWith(Bytes, LittleEndianMark) || StartsWith(Bytes, BigEndianMark));
    if (Wide)
        WideToAnsi(Bytes, StartsWith(Bytes, BigEndianMark), Result);
    else
        BytesToAnsi(Bytes, Result);
    return Closed;
}

UBOOL appSaveStringToFile(const FString& String, const char* Filename, FFileManager* FileManager)
{
    // An empty string returns before a writer is created.
    if (String.Len() == 0)
        return 0;
    std::unique_ptr<FArchive> Writer(FileManager->CreateFileWriter(Filename, 0, GNull));
    if (!Writer)
        return 0;
    // Serialize takes a non-const pointer because the same call fills the memory when an archive
    // loads.
    Writer->Serialize(const_cast<char*>(*String), String.Len());
    return Writer->Close();
}
