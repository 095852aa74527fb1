// The bit streams' peer: a writer and a reader over a 64-bit accumulator, the usual form of a
// fast bit stream. Bits gather from the accumulator's low end and move to and from memory 32 at
// a time, little-endian, so the stream's bit order is ours: the first bit is bit 0 of byte 0.
#pragma once

#include <cstdint>
#include <cstring>

class FAccumulatorWriter
{
public:
    explicit FAccumulatorWriter(uint8_t* InOut) : Out(InOut) {}

    // Count is at most 32.
    void Write(uint64_t Bits, int32_t Count)
    {
        Accumulator |= (Bits & ((uint64_t(1) << Count) - 1)) << Filled;
        Filled += Count;
        if (Filled >= 32)
        {
            const uint32_t Word = uint32_t(Accumulator);
            std::memcpy(Out, &Word, 4);
            Out += 4;
            Accumulator >>= 32;
            Filled -= 32;
        }
    }

    void Flush()
    {
        for (; Filled > 0; Filled -= 8, Accumulator >>= 8)
            *Out++ = uint8_t(Accumulator);
        Filled = 0;
    }

private:
    uint8_t* Out;
    uint64_t Accumulator = 0;
    int32_t Filled = 0;
};

// The reader; the input must have three readable bytes past its bits.
class FAccumulatorReader
{
public:
    explicit FAccumulatorReader(const uint8_t* InIn) : In(InIn) {}

    // The next Count bits (at most 32) without taking them.
    uint32_t Peek(int32_t Count)
    {
        if (Filled < Count)
        {
            uint32_t Word = 0;
            std::memcpy(&Word, In, 4);
            In += 4;
            Accumulator |= uint64_t(Word) << Filled;
            Filled += 32;
        }
        return uint32_t(Accumulator & ((uint64_t(1) << Count) - 1));
    }

    void Skip(int32_t Count)
    {
        Accumulator >>= Count;
        Filled -= Count;
    }

    uint32_t Read(int32_t Count)
    {
        const uint32_t Bits = Peek(Count);
        Skip(Count);
        return Bits;
    }

private:
    const uint8_t* In;
    uint64_t Accumulator = 0;
    int32_t Filled = 0;
};

// The bits our streams' integer form gives Value below Max: low bits first, while the value so far
// plus the next bit's weight stays below Max.
int32_t PeerIntBits(uint32_t Value, uint32_t Max)
{
    int32_t Count = 0;
    uint32_t SoFar = 0;
    for (uint32_t Mask = 1; Mask && SoFar + Mask < Max; Mask <<= 1, Count++)
        SoFar += Value & Mask;
    return Count;
}
