#include "VoBitStreamString.h"

#include "Foundation/VoArchivePrivate.h"

namespace
{
// The reader as the string loader asks for it (LoadString): raw bytes, packed indices and the
// check of a count, each by a direct call. The bytes a reader holds and has read are whole
// bytes of its bits, as its Tell and TotalSize give them.
class FBitReaderStrings
{
public:
    explicit FBitReaderStrings(FBitReader& InReader) : Reader(InReader) {}

    void Serialize(void* Dest, int32_t Length) { Reader.Serialize(Dest, Length); }

    void SerializePackedIndex(int32_t& Value) { Value = Reader.ReadPackedIndex(); }

    bool IsLoadedCountSound(int32_t Count, int32_t BytesPerItem)
    {
        const int64_t Left = int64_t{Reader.FBitReader::TotalSize()} - Reader.FBitReader::Tell();
        const bool Sound = Count >= 0 && int64_t{Count} * BytesPerItem <= Left;
        if (!Sound)
            Reader.Error = 1;
        return Sound;
    }

    friend FBitReaderStrings& operator<<(FBitReaderStrings& Ar, uint16_t& Unit)
    {
        Ar.Serialize(&Unit, sizeof(Unit));
        return Ar;
    }

private:
    FBitReader& Reader;
};
}

int32_t FBitReader::ReadPackedIndex()
{
    const int32_t At = Pos;
    if (FBitWords::InOneWord(At, MaxPackedIndexBytes * 8, Num, Buffer.Num()))
    {
        const uint64_t Word = FBitWords::LoadWord(Buffer.GetData() + (At >> 3)) >> (At & 7);
        int32_t Used = 0;
        const int32_t Value = DecodePackedIndex([&] {
            const auto Byte = static_cast<uint8_t>(Word >> Used);
            Used += 8;
            return Byte;
        });
        Pos = At + Used;
        return Value;
    }
    // Near the end: a byte past it reads as 0, which ends the index, and sets the error flag.
    return DecodePackedIndex([this] {
        uint8_t Byte = 0;
        SerializeBits(&Byte, 8);
        return Byte;
    });
}

FArchive& operator<<(FBitReader& Reader, FString& String)
{
    String.CountBytes(Reader);
    FBitReaderStrings Strings(Reader);
    LoadString(Strings, String);
    return Reader;
}
