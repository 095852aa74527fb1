// Bit streams. Bits move in 64-bit words where a whole word remains and byte by byte for the
// rest; both give exactly the bits of the one-bit-at-a-time definition, and no word access
// reaches past the bytes that the bits themselves occupy.
#include "VoBitStream.h"

#include <climits>
#include <cstring>

#include "VoOutputDevice.h"
#include "VoText.h"

namespace
{
uint64_t LoadWord(const uint8_t* Bytes)
{
    uint64_t Word;
    std::memcpy(&Word, Bytes, sizeof(Word));
    return Word;
}

void StoreWord(uint8_t* Bytes, uint64_t Word)
{
    std::memcpy(Bytes, &Word, sizeof(Word));
}

// The low Count bits of a byte set, for Count from 0 to 8.
uint8_t LowBits(int32_t Count)
{
    return static_cast<uint8_t>((1u << Count) - 1);
}

// ORs the first Count bits of Src into Dest from bit DestBit on; Dest is zero from there.
void OrBitsAt(uint8_t* Dest, int64_t DestBit, const uint8_t* Src, int32_t Count)
{
    if (Count <= 0)
        return;
    uint8_t* Out = Dest + (DestBit >> 3);
    const int32_t Shift = static_cast<int32_t>(DestBit & 7);
    if (!Shift)
    {
        std::memcpy(Out, Src, static_cast<size_t>(Count >> 3));
        Out += Count >> 3;
        Src += Count >> 3;
        Count &= 7;
    }
    // A word shifted by Shift spans nine bytes, the ninth still inside the bits written.
    for (; Count >= 64; Count -= 64, Src += 8, Out += 8)
    {
        const uint64_t Word = LoadWord(Src);
        StoreWord(Out, LoadWord(Out) | (Word << Shift));
        Out[8] |= static_cast<uint8_t>(Word >> (64 - Shift));
    }
    for (; Count > 0; Count -= 8, Src++, Out++)
    {
        const int32_t Bits = Count < 8 ? Count : 8;
        const uint8_t Byte = *Src & LowBits(Bits);
        Out[0] |= static_cast<uint8_t>(Byte << Shift);
        if (Shift + Bits > 8)
            Out[1] |= static_cast<uint8_t>(Byte >> (8 - Shift));
    }
}

// Copies Count bits of Src from bit SrcBit on to the start of Dest, whose bytes are zero.
void CopyBitsFrom(uint8_t* Dest, const uint8_t* Src, int64_t SrcBit, int32_t Count)
{
    if (Count <= 0)
        return;
    const uint8_t* In = Src + (SrcBit >> 3);
    const int32_t Shift = static_cast<int32_t>(SrcBit & 7);
    if (!Shift)
    {
        std::memcpy(Dest, In, static_cast<size_t>(Count >> 3));
        Dest += Count >> 3;
        In += Count >> 3;
        Count &= 7;
    }
    for (; Count >= 64; Count -= 64, In += 8, Dest += 8)
        StoreWord(Dest, (LoadWord(In) >> Shift) | (static_cast<uint64_t>(In[8]) << (64 - Shift)));
    for (; Count > 0; Count -= 8, In++, Dest++)
    {
        const int32_t Bits = Count < 8 ? Count : 8;
        uint32_t Byte = In[0] >> Shift;
        if (Shift + Bits > 8)
            Byte |= static_cast<uint32_t>(In[1]) << (8 - Shift);
        *Dest = static_cast<uint8_t>(Byte) & LowBits(Bits);
    }
}

// How many bits of Value travel below Max, lowest first: a bit goes only while the bits sent
// so far plus that bit's weight stay below Max (unsigned, so no sum wraps).
int32_t IntBitCount(uint32_t Value, uint32_t Max)
{
    int32_t Count = 0;
    uint32_t Sent = 0;
    for (uint32_t Mask = 1; Mask && Sent + Mask < Max; Mask <<= 1, Count++)
    {
        if (Value & Mask)
            Sent += Mask;
    }
    return Count;
}
}

FBitWriter::FBitWriter(int32_t InMaxBits) : Max(InMaxBits)
{
    check(InMaxBits >= 0);
    Buffer.Empty((InMaxBits + 7) >> 3);
    Buffer.AddZeroed((InMaxBits + 7) >> 3);
    NetVersion = static_cast<int32_t>(BIT_STREAM_VERSION);
    Saving = 1;
    Persistent = 1;
}

bool FBitWriter::HasRoomFor(int64_t Count)
{
    if (Count < 0 || Num + Count > Max)
    {
        Error = 1;
        return false;
    }
    return true;
}

void FBitWriter::AppendBits(const uint8_t* Src, int32_t Count)
{
    OrBitsAt(Buffer.GetData(), Num, Src, Count);
    Num += Count;
}

void FBitWriter::Serialize(void* Src, int32_t LengthBytes)
{
    if (HasRoomFor(int64_t{LengthBytes} * 8))
        AppendBits(static_cast<const uint8_t*>(Src), LengthBytes * 8);
}

void FBitWriter::SerializeBits(void* Src, int32_t LengthBits)
{
    if (HasRoomFor(LengthBits))
        AppendBits(static_cast<const uint8_t*>(Src), LengthBits);
}

void FBitWriter::SerializeInt(uint32_t& Value, uint32_t MaxValue)
{
    // The room is what the maximum needs, even when this value takes a bit less.
    if (!HasRoomFor(appCeilLogTwo(MaxValue)))
        return;
    // The bits go from a little-endian copy of the value, whose low bits are those sent.
    uint8_t Bytes[sizeof(uint32_t)];
    for (uint32_t i = 0; i < sizeof(Bytes); i++)
        Bytes[i] = static_cast<uint8_t>(Value >> (8 * i));
    AppendBits(Bytes, IntBitCount(Value, MaxValue));
}

void FBitWriter::WriteBit(uint8_t In)
{
    if (!HasRoomFor(1))
        return;
    if (In)
        Buffer(Num >> 3) |= static_cast<uint8_t>(1u << (Num & 7));
    Num++;
}

void FBitWriter::WriteInt(uint32_t Value, uint32_t MaxValue)
{
    SerializeInt(Value, MaxValue);
}

void FBitWriterPosition::Restore(FBitWriter& Writer) const
{
    check(Num >= 0 && Num <= Writer.Max);
    uint8_t* Bytes = Writer.Buffer.GetData();
    if (Num & 7)
        Bytes[Num >> 3] &= LowBits(Num & 7);
    const int32_t Kept = (Num + 7) >> 3;
    const int32_t Used = (Writer.Num + 7) >> 3;
    if (Used > Kept)
        std::memset(Bytes + Kept, 0, static_cast<size_t>(Used - Kept));
    Writer.Error = HadError;
    Writer.Num = Num;
}

FBitReader::FBitReader(const uint8_t* Src, int32_t CountBits) : Num(CountBits)
{
    check(CountBits >= 0);
    Buffer.Empty((CountBits + 7) >> 3);
    Buffer.AddZeroed((CountBits + 7) >> 3);
    if (Src && Buffer.Num())
        std::memcpy(Buffer.GetData(), Src, static_cast<size_t>(Buffer.Num()));
    NetVersion = static_cast<int32_t>(BIT_STREAM_VERSION);
    Loading = 1;
    Persistent = 1;
}

void FBitReader::Serialize(void* Dest, int32_t LengthBytes)
{
    // No stream holds more than INT_MAX bits: a longer read cannot fit.
    if (LengthBytes > INT_MAX / 8)
    {
        std::memset(Dest, 0, static_cast<size_t>(LengthBytes));
        Error = 1;
        return;
    }
    SerializeBits(Dest, LengthBytes * 8);
}

void FBitReader::SerializeBits(void* Dest, int32_t LengthBits)
{
    if (LengthBits <= 0)
    {
        Error |= LengthBits < 0;
        return;
    }
    std::memset(Dest, 0, static_cast<size_t>((int64_t{LengthBits} + 7) >> 3));
    if (int64_t{Pos} + LengthBits > Num)
    {
        Error = 1;
        return;
    }
    CopyBitsFrom(static_cast<uint8_t*>(Dest), Buffer.GetData(), Pos, LengthBits);
    Pos += LengthBits;
}

void FBitReader::SerializeInt(uint32_t& Value, uint32_t MaxValue)
{
    uint32_t Result = 0;
    for (uint32_t Mask = 1; Mask && Result + Mask < MaxValue; Mask <<= 1)
    {
        if (Pos >= Num)
        {
            Error = 1;
            break;
        }
        if (Buffer(Pos >> 3) & (1u << (Pos & 7)))
            Result |= Mask;
        Pos++;
    }
    Value = Result;
}

uint8_t FBitReader::ReadBit()
{
    uint8_t Bit = 0;
    SerializeBits(&Bit, 1);
    return Bit;
}

uint32_t FBitReader::ReadInt(uint32_t MaxValue)
{
    uint32_t Value = 0;
    SerializeInt(Value, MaxValue);
    return Value;
}

void FBitReader::SetData(FBitReader& Src, int32_t CountBits)
{
    check(CountBits >= 0);
    Num = CountBits;
    Pos = 0;
    Error = 0;
    Buffer.Empty((CountBits + 7) >> 3);
    Buffer.AddZeroed((CountBits + 7) >> 3);
    Src.SerializeBits(Buffer.GetData(), CountBits);
}
