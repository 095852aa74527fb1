/*
 * Builds bit runs, packed indices, byte arrays and strings on an archive's Serialize, Tell and
 * TotalSize. Arrays and strings are stored as a packed count followed by their bytes. On loading,
 * the count is checked against the bytes left before memory is sized by it, and a bad count sets
 * Error and yields an empty result.
 */
#include "VoArchive.h"

#include "Foundation/VoArchivePrivate.h"
#include "VoOutputDevice.h"
#include "VoTemplate.h"

FArchiveDummySave GArchiveDummySave;

namespace
{
// Encodes Value into Bytes; returns the number of bytes.
int32_t EncodePackedIndex(int32_t Value, uint8_t* Bytes)
{
    // The magnitude of INT_MIN is 0x80000000, which fits the unsigned arithmetic.
    uint32_t Magnitude = Value < 0 ? 0u - static_cast<uint32_t>(Value) : static_cast<uint32_t>(Value);
    int32_t Count = 0;
    // 100 is 0x64: its low six bits 0x24 and the continuation bit 0x40 make the byte 64, and the 1
    // left over follows as 01. For -100 the sign bit turns the first byte into E4.
    uint8_t First = (Value < 0 ? 0x80 : 0) | (Magnitude & 0x3F);
    Magnitude >>= 6;
    Bytes[Count++] = First | (Magnitude ? 0x40 : 0);
    while (Magnitude && Count < MaxPackedIndexBytes - 1)
    {
        uint8_t Byte = Magnitude & 0x7F;
        Magnitude >>= 7;
        Bytes[Count++] = Byte | (Magnitude ? 0x80 : 0);
    }
    // Four bytes have carried 6 + 3 * 7 = 27 bits, so at most 5 are left and the last byte needs
    // no continuation bit.
    if (Magnitude)
        Bytes[Count++] = static_cast<uint8_t>(Magnitude);
    return Count;
}
}

void FArchive::SerializeBits(void* V, int32_t LengthBits)
{
    Serialize(V, (LengthBits + 7) / 8);
    int32_t UsedBits = LengthBits % 8;
    // Clears the bits past the length in the last byte read: 11 bits take two bytes, and the
    // second is masked with 0x07.
    if (Loading && UsedBits)
        static_cast<uint8_t*>(V)[LengthBits / 8] &= (1 << UsedBits) - 1;
}

void FArchive::SerializeInt(uint32_t& Value, uint32_t /*Max*/)
{
    *this << Value;
}

UBOOL FArchive::AtEnd()
{
    int32_t Position = Tell();
    // An archive that cannot tell its position is not taken to be at its end.
    return Position != INDEX_NONE && Position >= TotalSize();
}

void FArchive::SerializePackedIndex(int32_t& Value)
{
    // An archive that neither loads nor saves gets the plain value, without the packing.
    if (!Loading && !Saving)
    {
        *this << Value;
    }
    else if (Loading)
    {
        Value = DecodePackedIndex([this] {
            uint8_t Byte = 0;
            *this << Byte;
            return Byte;
        });
    }
    else
    {
        uint8_t Bytes[MaxPackedIndexBytes];
        int32_t Count = EncodePackedIndex(Value, Bytes);
        int32_t Read = 0;
        // The encoded bytes are decoded again and compared before they are written.
        int32_t Decoded = DecodePackedIndex([&] { return Bytes[Read++]; });
        if (Decoded != Value)
            appErrorf("Mismatch: %08X %08X", Decoded, Value);
        Serialize(Bytes, Count);
    }
}

bool FArchive::IsLoadedCountSound(int32_t Count, int32_t BytesPerItem)
{
    int32_t Position = Tell();
    int32_t Size = TotalSize();
    // The product needs 64 bits: 0x40000000 items of 2 bytes are 2^31 bytes, more than int32_t
    // holds. With an unknown position or size only a negative count is refused.
    bool Sound = Count >= 0
        && (Position == INDEX_NONE || Size == INDEX_NONE
            || static_cast<int64_t>(Count) * BytesPerItem <= static_cast<int64_t>(Size) - Position);
    if (!Sound)
        Error = 1;
    return Sound;
}

void FArchive::SerializeByteArray(TArray<uint8_t>& Array)
{
    Array.CountBytes(*this);
    int32_t Count = Array.Num();
    SerializePackedIndex(Count);
    if (Loading)
    {
        if (!IsLoadedCountSound(Count, 1))
            Count = 0;
        Array.Empty(Count);
        Array.Add(Count);
    }
    if (Array.Num())
        Serialize(Array.GetData(), Array.Num());
}

FArchive& operator<<(FArchive& Ar, FString& String)
{
    String.CountBytes(Ar);
    if (Ar.IsLoading())
    {
        LoadString(Ar, String);
        return Ar;
    }
    // The count written is not negative, so strings are saved as 8-bit characters; LoadString also
    // accepts the 16-bit form.
    int32_t Count = String.Num();
    Ar.SerializePackedIndex(Count);
    if (Count)
        Ar.Serialize(String.GetData(), Count);
    return Ar;
}
