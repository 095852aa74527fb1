// The bit reader that packets, bunches and replicated values are parsed with: a stream made of
// the input, then reads of every kind in an order the input picks. Whatever is asked, the
// position never passes the end, and a read of bits that are not there moves nothing.
#include "FuzzSupport.h"

#include <cstdlib>
#include <iterator>

#include "VoBitStream.h"
#include "VoTemplate.h"

namespace
{
// The maxima whose widths matter: none, one value, a power of two, one below and above one,
// and the largest a packet sends.
constexpr uint32_t IntMaxima[] = {0, 1, 2, 8, 1023, 16384, 0x80000000u};

void Require(bool Holds)
{
    if (!Holds)
        std::abort();
}

// Picks each next read from the input's bytes, from the last one backwards.
struct FOpSource
{
    const uint8_t* Data;
    size_t Left;

    bool Next(uint8_t& Op)
    {
        if (!Left)
            return false;
        Op = Data[--Left];
        return true;
    }
};

void ReadBits(FBitReader& Reader, int32_t Count)
{
    uint8_t Bits[(300 + 7) / 8];
    const int32_t Before = Reader.GetPosBits();
    const bool Fits = int64_t{Before} + Count <= Reader.GetNumBits();
    Reader.SerializeBits(Bits, Count);
    Require(Reader.GetPosBits() == (Fits ? Before + Count : Before));
    if (!Fits)
        Require(Reader.IsError());
}

void ReadOne(FBitReader& Reader, uint8_t Op, uint8_t Argument)
{
    switch (Op % 6)
    {
    case 0:
    {
        const int32_t Before = Reader.GetPosBits();
        const bool Fits = Before < Reader.GetNumBits();
        Reader.ReadBit();
        Require(Reader.GetPosBits() == (Fits ? Before + 1 : Before));
        break;
    }
    case 1:
        Reader.ReadInt(IntMaxima[Argument % std::size(IntMaxima)]);
        break;
    case 2:
        ReadBits(Reader, Argument * 300 / 255);
        break;
    case 3:
    {
        FString String;
        Reader << String;
        break;
    }
    case 4:
    {
        TArray<uint8_t> Bytes;
        Reader.SerializeByteArray(Bytes);
        break;
    }
    default:
    {
        int32_t Index = 0;
        Reader.SerializePackedIndex(Index);
        break;
    }
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > 4096)
        return 0;
    // The first byte trims 0 to 7 bits off the last byte: streams end at any bit.
    const int32_t Bytes = static_cast<int32_t>(Size - 1);
    const int32_t NumBits = Bytes ? Bytes * 8 - (Data[0] & 7) : 0;
    FBitReader Reader(Data + 1, NumBits);
    Require(Reader.GetNumBits() == NumBits && Reader.GetPosBits() == 0);

    FOpSource Ops{Data + 1, static_cast<size_t>(Bytes)};
    for (uint8_t Op = 0; Ops.Next(Op);)
    {
        uint8_t Argument = 0;
        Ops.Next(Argument);
        const int32_t Before = Reader.GetPosBits();
        ReadOne(Reader, Op, Argument);
        Require(Reader.GetPosBits() >= Before && Reader.GetPosBits() <= Reader.GetNumBits());
    }
    return 0;
}
