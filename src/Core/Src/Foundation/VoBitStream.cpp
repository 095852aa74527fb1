// Bit streams. Pieces of up to 56 bits (integers, flags, short fields: most of a packet) go
// through one 64-bit register, in line where the buffer holds the word (VoBitStream.h);
// longer ones move in 64-bit words with a tail in register-sized pieces. Every
// path gives exactly the bits of the one-bit-at-a-time definition, and no access reaches past
// the bytes that the bits themselves occupy.
#include "VoBitStream.h"

#include <climits>
#include <cstring>

#include "VoOutputDevice.h"

namespace
{
constexpr int32_t SmallPieceBits = FBitWords::SMALL_PIECE_BITS;

// The Count (at most SmallPieceBits) bits of Src from bit SrcBit on.
uint64_t PeekSmall(const uint8_t* Src, int64_t SrcBit, int32_t Count)
{
    const int32_t Shift = static_cast<int32_t>(SrcBit & 7);
    return (FBitWords::LoadBytes(Src + (SrcBit >> 3), (Shift + Count + 7) >> 3) >> Shift) & FBitWords::LowBits(Count);
}

// ORs the Count (at most SmallPieceBits) low bits of Bits into Dest from bit DestBit on.
void OrSmall(uint8_t* Dest, int64_t DestBit, uint64_t Bits, int32_t Count)
{
    uint8_t* Out = Dest + (DestBit >> 3);
    const int32_t Shift = static_cast<int32_t>(DestBit & 7);
    const int32_t Bytes = (Shift + Count + 7) >> 3;
    FBitWords::StoreBytes(Out, FBitWords::LoadBytes(Out, Bytes) | (Bits & FBitWords::LowBits(Count)) << Shift, Bytes);
}

// ORs the first Count bits of Src into Dest from bit DestBit on; Dest is zero from there.
void OrBitsAt(uint8_t* Dest, int64_t DestBit, const uint8_t* Src, int32_t Count)
{
    if (Count <= SmallPieceBits)
    {
        if (Count > 0)
            OrSmall(Dest, DestBit, PeekSmall(Src, 0, Count), Count);
        return;
    }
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
        const uint64_t Word = FBitWords::LoadWord(Src);
        FBitWords::StoreWord(Out, FBitWords::LoadWord(Out) | (Word << Shift));
        Out[8] |= static_cast<uint8_t>(Word >> (64 - Shift));
    }
    // The rest in register-sized pieces of whole bytes.
    for (; Count > 0; Count -= SmallPieceBits, Src += SmallPieceBits / 8, Out += SmallPieceBits / 8)
    {
        const int32_t Piece = Count < SmallPieceBits ? Count : SmallPieceBits;
        OrSmall(Out, Shift, PeekSmall(Src, 0, Piece), Piece);
    }
}

// Stores the Count low bits of Bits in the first (Count + 7) / 8 bytes of Dest.
void StoreSmall(uint8_t* Dest, uint64_t Bits, int32_t Count)
{
    FBitWords::StoreBytes(Dest, Bits, (Count + 7) >> 3);
}

// Copies Count bits of Src from bit SrcBit on to the start of Dest, writing each of its first
// (Count + 7) / 8 bytes, the bits past Count as zero.
void CopyBitsFrom(uint8_t* Dest, const uint8_t* Src, int64_t SrcBit, int32_t Count)
{
    if (Count <= SmallPieceBits)
    {
        if (Count > 0)
            StoreSmall(Dest, PeekSmall(Src, SrcBit, Count), Count);
        return;
    }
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
        FBitWords::StoreWord(Dest, (FBitWords::LoadWord(In) >> Shift) | (static_cast<uint64_t>(In[8]) << (64 - Shift)));
    for (; Count > 0; Count -= SmallPieceBits, In += SmallPieceBits / 8, Dest += SmallPieceBits / 8)
    {
        const int32_t Piece = Count < SmallPieceBits ? Count : SmallPieceBits;
        StoreSmall(Dest, PeekSmall(In, Shift, Piece), Piece);
    }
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

int32_t FBitWriter::NumAfterAnyLength(void* Src, int32_t LengthBits)
{
    if (HasRoomFor(LengthBits))
        AppendBits(static_cast<const uint8_t*>(Src), LengthBits);
    return Num;
}

void FBitWriter::SerializeInt(uint32_t& Value, uint32_t MaxValue)
{
    // The room is what the maximum needs, even when this value takes a bit less.
    if (!HasRoomFor(FBitWords::IntRoom(MaxValue)))
        return;
    const int32_t Count = FBitWords::IntBitCount(Value, MaxValue);
    OrSmall(Buffer.GetData(), Num, Value, Count);
    Num += Count;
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
        Bytes[Num >> 3] &= static_cast<uint8_t>(FBitWords::LowBits(Num & 7));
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
    // A reader of no bits (every received bunch's, until SetData) asks the allocator for nothing.
    if (const int32_t Bytes = (CountBits + 7) >> 3)
    {
        Buffer.ResetUninitialised(Bytes);
        if (Src)
            std::memcpy(Buffer.GetData(), Src, static_cast<size_t>(Bytes));
        else
            std::memset(Buffer.GetData(), 0, static_cast<size_t>(Bytes));
    }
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

int32_t FBitReader::PosAfterAnyLength(void* Dest, int32_t LengthBits)
{
    if (LengthBits <= 0)
    {
        Error |= LengthBits < 0;
        return Pos;
    }
    if (int64_t{Pos} + LengthBits > Num)
    {
        std::memset(Dest, 0, static_cast<size_t>((int64_t{LengthBits} + 7) >> 3));
        Error = 1;
        return Pos;
    }
    // The copy writes every byte of the destination, the bits past LengthBits as zero.
    CopyBitsFrom(static_cast<uint8_t*>(Dest), Buffer.GetData(), Pos, LengthBits);
    return Pos + LengthBits;
}

int32_t FBitReader::PosAfterIntAnyWhere(uint32_t& Value, uint32_t MaxValue)
{
    if (const int32_t Room = FBitWords::IntRoom(MaxValue); int64_t{Pos} + Room <= Num)
    {
        const uint64_t Bits = Room ? PeekSmall(Buffer.GetData(), Pos, Room) : 0;
        const int32_t Count = FBitWords::IntBitCount(static_cast<uint32_t>(Bits), MaxValue);
        Value = static_cast<uint32_t>(Bits & FBitWords::LowBits(Count));
        return Pos + Count;
    }
    // Near the end: bit by bit, keeping what was read when the bits run out.
    uint32_t Result = 0;
    int32_t At = Pos;
    for (uint32_t Mask = 1; Mask && Result + Mask < MaxValue; Mask <<= 1)
    {
        if (At >= Num)
        {
            Error = 1;
            break;
        }
        if (Buffer(At >> 3) & (1u << (At & 7)))
            Result |= Mask;
        At++;
    }
    Value = Result;
    return At;
}

void FBitReader::SetData(FBitReader& Src, int32_t CountBits)
{
    check(CountBits >= 0);
    Num = CountBits;
    Pos = 0;
    Error = 0;
    // The read writes every byte of the buffer, zero past what Src holds.
    Buffer.ResetUninitialised((CountBits + 7) >> 3);
    Src.SerializeBits(Buffer.GetData(), CountBits);
}
