// Bit streams: the archives that network packets, bunches and replicated values travel in.
//
// Bit i of a stream is bit i mod 8 of byte i / 8, counting from each byte's least significant
// bit; bytes handed to `Serialize` go in the same order, lowest bit of the first byte first,
// so a byte written at an odd position straddles two buffer bytes. An integer known to lie
// below a maximum takes only the bits that maximum needs (`SerializeInt`).
//
// A writer has a fixed capacity and a zeroed buffer that it ORs bits into; a reader holds a
// private copy of what it reads. An operation that does not fit (writing past the capacity,
// reading past the end) moves nothing and sets the archive's error flag, which stays set:
// callers compose or parse a whole unit, then test `IsError` once. Packets are outside input,
// so a reader never reads outside its buffer whatever it is asked. No allocation happens
// while writing or reading, only when a stream is made, in `SetData` and when it goes.
#pragma once

#include <bit>
#include <cstring>

#include "VoTemplate.h"

// The version every bit stream carries: the network version with bit 31 set, negative as a
// signed number.
inline constexpr uint32_t BIT_STREAM_VERSION = static_cast<uint32_t>(ENGINE_VERSION) | 0x80000000u;

// The word operations of the streams' short pieces: a piece of up to 56 bits at any bit
// offset lies in one 64-bit word, which is read or ORed in one access where the buffer holds
// the whole word, so the commonest operations of a packet run in line.
struct FBitWords
{
    // The longest piece that fits one word at any bit offset.
    static constexpr int32_t SMALL_PIECE_BITS = 56;

    // The low Count bits set, for Count from 0 to 63.
    static uint64_t LowBits(int32_t Count) { return (uint64_t{1} << Count) - 1; }

    static uint64_t LoadWord(const uint8_t* Bytes)
    {
        uint64_t Word;
        std::memcpy(&Word, Bytes, sizeof(Word));
        return Word;
    }

    static void StoreWord(uint8_t* Bytes, uint64_t Word) { std::memcpy(Bytes, &Word, sizeof(Word)); }

    // The first Count (0 to 8) bytes at Bytes, the first the lowest.
    static uint64_t LoadBytes(const uint8_t* Bytes, int32_t Count)
    {
        if (Count == 8)
            return LoadWord(Bytes);
        uint64_t Word = 0;
        int32_t Shift = 0;
        if (Count & 4)
        {
            uint32_t Four;
            std::memcpy(&Four, Bytes, 4);
            Word = Four;
            Bytes += 4;
            Shift = 32;
        }
        if (Count & 2)
        {
            uint16_t Two;
            std::memcpy(&Two, Bytes, 2);
            Word |= uint64_t{Two} << Shift;
            Bytes += 2;
            Shift += 16;
        }
        if (Count & 1)
            Word |= uint64_t{*Bytes} << Shift;
        return Word;
    }

    // Stores the low Count (0 to 8) bytes of Word at Bytes, the lowest first.
    static void StoreBytes(uint8_t* Bytes, uint64_t Word, int32_t Count)
    {
        if (Count == 8)
            return StoreWord(Bytes, Word);
        if (Count & 4)
        {
            const auto Four = static_cast<uint32_t>(Word);
            std::memcpy(Bytes, &Four, 4);
            Bytes += 4;
            Word >>= 32;
        }
        if (Count & 2)
        {
            const auto Two = static_cast<uint16_t>(Word);
            std::memcpy(Bytes, &Two, 2);
            Bytes += 2;
            Word >>= 16;
        }
        if (Count & 1)
            *Bytes = static_cast<uint8_t>(Word);
    }

    // The bits an integer below Max may need: ceil(log2(Max)), 0 for a Max of 0 or 1.
    static int32_t IntRoom(uint32_t Max) { return Max <= 1 ? 0 : std::bit_width(Max - 1); }

    // How many bits of a value travel below Max. The definition sends bits from the lowest up
    // while the bits sent so far plus the next bit's weight stay below Max: every bit below the
    // room's top always passes (2^(Room-1) < Max), and the top bit goes only when the low bits
    // (Low) leave it room.
    static int32_t IntBitCount(uint32_t Low, uint32_t Max)
    {
        const int32_t Room = IntRoom(Max);
        if (!Room)
            return 0;
        const uint64_t Top = uint64_t{1} << (Room - 1);
        return (Low & (Top - 1)) + Top < Max ? Room : Room - 1;
    }

    // Whether a piece of Count bits at bit At is short, ends by bit Limit, and a whole word of
    // a buffer of Bytes bytes lies at its first byte. In 32 bits, as the stream keeps its
    // counts: a count widened on every call was loaded afresh where the processor could have
    // forwarded the last call's store.
    static bool InOneWord(int32_t At, int32_t Count, int32_t Limit, int32_t Bytes)
    {
        return Count > 0 && Count <= SMALL_PIECE_BITS && At <= Limit - Count && (At >> 3) + 8 <= Bytes;
    }
};

class FBitWriter : public FArchive
{
public:
    // Capacity InMaxBits bits; 0 is allowed.
    explicit FBitWriter(int32_t InMaxBits);

    void Serialize(void* Src, int32_t LengthBytes) final;
    // Num is read once and stored last on both paths, as FBitReader::SerializeBits does Pos.
    void SerializeBits(void* Src, int32_t LengthBits) final
    {
        const int32_t At = Num;
        if (FBitWords::InOneWord(At, LengthBits, Max, Buffer.Num()))
        {
            const uint64_t Bits = FBitWords::LoadBytes(static_cast<const uint8_t*>(Src), (LengthBits + 7) >> 3);
            OrInWord(At, Bits & FBitWords::LowBits(LengthBits));
            Num = At + LengthBits;
            return;
        }
        Num = NumAfterAnyLength(Src, LengthBits);
    }
    // Value below Max, lowest bit first, while a bit can still matter.
    void SerializeInt(uint32_t& Value, uint32_t Max) final;

    void WriteBit(uint8_t In);
    void WriteInt(uint32_t Value, uint32_t Max);
    // Sets the error flag without writing.
    void SetOverflowed() { Error = 1; }

    uint8_t* GetData() { return Buffer.GetData(); }
    const uint8_t* GetData() const { return Buffer.GetData(); }
    int32_t GetNumBits() const { return Num; }
    int32_t GetNumBytes() const { return (Num + 7) >> 3; }
    int32_t GetMaxBits() const { return Max; }

private:
    friend struct FBitWriterPosition;

    // Appends the low Count bits of Src (Count fits: checked by the caller).
    void AppendBits(const uint8_t* Src, int32_t Count);
    // ORs Bits, with nothing above the piece, in at bit At, where a whole word of the buffer
    // lies. Every bit from At on is zero, so only the byte At is in holds bits to keep: reading
    // it alone, not the word, lets the processor forward it from the last piece's store, where
    // a word overlapping that store only in part would wait for the store to reach the cache.
    void OrInWord(int32_t At, uint64_t Bits)
    {
        uint8_t* Byte = Buffer.GetData() + (At >> 3);
        FBitWords::StoreWord(Byte, uint64_t{*Byte} | Bits << (At & 7));
    }
    // Writes LengthBits bits of any length, as SerializeBits does, and returns the bit count
    // the writer then has, leaving Num to the caller.
    int32_t NumAfterAnyLength(void* Src, int32_t LengthBits);
    // Whether Count more bits fit; sets the error flag when not.
    bool HasRoomFor(int64_t Count);

    TArray<uint8_t> Buffer;
    int32_t Max;
    // Stored by every write; see FBitReader::Pos.
    alignas(8) int32_t Num = 0;
};

// A mark in a writer, to take back what was written after it.
struct FBitWriterPosition
{
    FBitWriterPosition() = default;
    explicit FBitWriterPosition(const FBitWriter& Writer) : HadError(Writer.Error), Num(Writer.Num) {}

    // Clears every bit written after the mark (the writer ORs into zeroed bytes) and puts the
    // writer's bit count and error flag back.
    void Restore(FBitWriter& Writer) const;

    UBOOL HadError = 0;
    int32_t Num = 0;
};

class FBitReader : public FArchive
{
public:
    // Copies CountBits bits from Src; a null Src leaves the (zeroed) buffer to the caller.
    explicit FBitReader(const uint8_t* Src = nullptr, int32_t CountBits = 0);

    void Serialize(void* Dest, int32_t LengthBytes) final;
    // Writes every byte of the destination's (LengthBits + 7) / 8, the bits past LengthBits as
    // zero; a read past the end leaves them zero, Pos where it was and the error flag set.
    // Pos is read once and stored last on both paths, the long one handing it back rather than
    // storing it: a caller's run of reads then keeps it in a register from one read to the next
    // instead of loading what the last read has just stored.
    void SerializeBits(void* Dest, int32_t LengthBits) final
    {
        const int32_t At = Pos;
        if (FBitWords::InOneWord(At, LengthBits, Num, Buffer.Num()))
        {
            const uint64_t Word = FBitWords::LoadWord(Buffer.GetData() + (At >> 3)) >> (At & 7);
            FBitWords::StoreBytes(static_cast<uint8_t*>(Dest), Word & FBitWords::LowBits(LengthBits),
                                  (LengthBits + 7) >> 3);
            Pos = At + LengthBits;
            return;
        }
        Pos = PosAfterAnyLength(Dest, LengthBits);
    }
    // A value below Max. Running out of bits midway sets the error flag and keeps the value
    // of the bits read, with Pos at the end. In line, as SerializeBits.
    void SerializeInt(uint32_t& Value, uint32_t Max) final
    {
        const int32_t At = Pos;
        const int32_t Room = FBitWords::IntRoom(Max);
        if (FBitWords::InOneWord(At, Room, Num, Buffer.Num()))
        {
            const uint64_t Bits = FBitWords::LoadWord(Buffer.GetData() + (At >> 3)) >> (At & 7);
            const int32_t Count = FBitWords::IntBitCount(static_cast<uint32_t>(Bits), Max);
            Value = static_cast<uint32_t>(Bits & FBitWords::LowBits(Count));
            Pos = At + Count;
            return;
        }
        Pos = PosAfterIntAnyWhere(Value, Max);
    }
    UBOOL AtEnd() override { return Error || Pos == Num; }
    // The position and size in whole bytes, so that a count read from a packet (of a string
    // or an array) is checked against the bytes the packet still holds before anything is
    // allocated for it (FArchive::IsLoadedCountSound). The size rounds up: the check never
    // refuses what the bits could hold, and the read itself catches the rest.
    int32_t Tell() override { return Pos >> 3; }
    int32_t TotalSize() override { return (Num + 7) >> 3; }

    // A packet's acknowledgements are a bit and an int each, hundreds to a packet: both in line.
    uint8_t ReadBit()
    {
        const int32_t At = Pos;
        if (At >= Num)
        {
            Error = 1;
            return 0;
        }
        Pos = At + 1;
        return (Buffer.GetData()[At >> 3] >> (At & 7)) & 1;
    }
    uint32_t ReadInt(uint32_t Max)
    {
        uint32_t Value = 0;
        FBitReader::SerializeInt(Value, Max);
        return Value;
    }
    // The packed index at the position (the count in front of a string or an array), as read
    // byte by byte: where the buffer holds the longest index whole, its bytes come out of one
    // word, the position loaded and stored once. Defined with the string loader, its caller.
    int32_t ReadPackedIndex();
    // Takes the next CountBits bits of Src as this reader's whole stream, from the start and
    // without error; Src's error flag is set when it holds too few (this stream stays zero).
    void SetData(FBitReader& Src, int32_t CountBits);
    // Passes over the next CountBits bits unread; past the end it moves nothing and sets the
    // error flag, as a read would.
    void SkipBits(int32_t CountBits)
    {
        if (CountBits < 0 || CountBits > Num - Pos)
        {
            Error = 1;
            return;
        }
        Pos += CountBits;
    }

    uint8_t* GetData() { return Buffer.GetData(); }
    const uint8_t* GetData() const { return Buffer.GetData(); }
    int32_t GetNumBits() const { return Num; }
    int32_t GetNumBytes() const { return (Num + 7) >> 3; }
    int32_t GetPosBits() const { return Pos; }

private:
    // Reads LengthBits bits of any length, as SerializeBits does, and returns where the reader
    // then stands, leaving Pos to the caller.
    int32_t PosAfterAnyLength(void* Dest, int32_t LengthBits);
    // Reads an integer below Max where its room is not one word of the buffer (near the end, or
    // a Max of 0 or 1), as SerializeInt does, and returns where the reader then stands.
    int32_t PosAfterIntAnyWhere(uint32_t& Value, uint32_t Max);

    TArray<uint8_t> Buffer;
    int32_t Num;
    // Stored by every read. It has eight bytes to itself: a load of Num from the eight bytes a
    // pending store of Pos touches is not forwarded and waits for that store to reach the cache,
    // which doubled the time of a short read.
    alignas(8) int32_t Pos = 0;
};
