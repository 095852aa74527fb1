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

#include "VoTemplate.h"

// The version every bit stream carries: the network version with bit 31 set, negative as a
// signed number.
inline constexpr uint32_t BIT_STREAM_VERSION = static_cast<uint32_t>(ENGINE_VERSION) | 0x80000000u;

class FBitWriter : public FArchive
{
public:
    // Capacity InMaxBits bits; 0 is allowed.
    explicit FBitWriter(int32_t InMaxBits);

    void Serialize(void* Src, int32_t LengthBytes) override;
    void SerializeBits(void* Src, int32_t LengthBits) override;
    // Value below Max, lowest bit first, while a bit can still matter.
    void SerializeInt(uint32_t& Value, uint32_t Max) override;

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
    // Whether Count more bits fit; sets the error flag when not.
    bool HasRoomFor(int64_t Count);

    TArray<uint8_t> Buffer;
    int32_t Num = 0;
    int32_t Max;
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

    void Serialize(void* Dest, int32_t LengthBytes) override;
    // Zeroes the destination's bytes, then reads; a read past the end leaves them zero, Pos
    // where it was and the error flag set.
    void SerializeBits(void* Dest, int32_t LengthBits) override;
    // A value below Max. Running out of bits midway sets the error flag and keeps the value
    // of the bits read, with Pos at the end.
    void SerializeInt(uint32_t& Value, uint32_t Max) override;
    UBOOL AtEnd() override { return Error || Pos == Num; }
    // The position and size in whole bytes, so that a count read from a packet (of a string
    // or an array) is checked against the bytes the packet still holds before anything is
    // allocated for it (FArchive::IsLoadedCountSound). The size rounds up: the check never
    // refuses what the bits could hold, and the read itself catches the rest.
    int32_t Tell() override { return Pos >> 3; }
    int32_t TotalSize() override { return (Num + 7) >> 3; }

    uint8_t ReadBit();
    uint32_t ReadInt(uint32_t Max);
    // Takes the next CountBits bits of Src as this reader's whole stream, from the start and
    // without error; Src's error flag is set when it holds too few (this stream stays zero).
    void SetData(FBitReader& Src, int32_t CountBits);

    uint8_t* GetData() { return Buffer.GetData(); }
    const uint8_t* GetData() const { return Buffer.GetData(); }
    int32_t GetNumBits() const { return Num; }
    int32_t GetNumBytes() const { return (Num + 7) >> 3; }
    int32_t GetPosBits() const { return Pos; }

private:
    TArray<uint8_t> Buffer;
    int32_t Num;
    int32_t Pos = 0;
};
