// The low-quality halving of sounds at load: rate and samples halve through a small filter
// that carries its rounding error along, and the file is rewritten in place around them.
#include <algorithm>
#include <cstring>

#include "VoSoundFormat.h"

#include "VoSoundBytes.h"

using namespace SoundBytes;

namespace
{
constexpr uint32_t LOWEST_HALVED_RATE = 22050;

// Returns the new data size b; the samples are written over the start of the data.
uint32_t Halve16(uint8_t* Samples, uint32_t a)
{
    const uint32_t n = a / 4;
    int32_t Prev = int16_t(Read16(Samples, 0));
    int32_t Err = 0;
    for (uint32_t i = 0; i < n; i++)
    {
        const int32_t s0 = int16_t(Read16(Samples, 4 * uint64_t(i)));
        const int32_t s1 = int16_t(Read16(Samples, 4 * uint64_t(i) + 2));
        const int32_t f = Prev + 2 * s0 + s1;
        const int32_t g = (Err + f + 0x20002) & 0x3FFFC;
        Write16(Samples, 2 * uint64_t(i), static_cast<uint32_t>((g >> 2) - 0x8000));
        Err = Err + f + 0x20000 - g;
        Prev = s1;
    }
    return 2 * n;
}

uint32_t Halve8(uint8_t* Samples, uint32_t a)
{
    const uint32_t n = a / 2;
    int32_t Prev = Samples[0];
    int32_t Err = 0;
    for (uint32_t i = 0; i < n; i++)
    {
        const int32_t u0 = Samples[2 * uint64_t(i)];
        const int32_t u1 = Samples[2 * uint64_t(i) + 1];
        const int32_t g = Err + Prev + 2 * u0 + u1;
        Samples[i] = static_cast<uint8_t>((g + 2) >> 2);
        Err = g - ((g + 2) & 0x3FC);
        Prev = u1;
    }
    return n;
}

// Every loop of the "smpl" chunk moves to the halved samples, in unsigned 32-bit arithmetic.
void RescaleLoops(uint8_t* Data, const FWaveInfo& Info, uint32_t a, uint32_t b)
{
    const uint32_t Bits = Info.BitsPerSample;
    const uint32_t Divisor = (Bits * a) / b;
    if (!Info.SamplerPos || Divisor == 0)
        return;
    for (uint32_t i = 0; i < Info.LoopCount; i++)
    {
        const uint64_t Loop = Info.SamplerPos + 36 + uint64_t(i) * 24;
        Write32(Data, Loop + 8, Bits * Read32(Data, Loop + 8) / Divisor);
        Write32(Data, Loop + 12, Bits * Read32(Data, Loop + 12) / Divisor);
    }
}
}

uint32_t HalveWaveQuality(uint8_t* Data, uint32_t Size)
{
    FWaveInfo Info;
    if (!ReadWaveInfo(Data, Size, Info) || Info.DataSize <= 4 || Info.SampleRate < LOWEST_HALVED_RATE)
        return Size;
    const uint32_t a = Info.DataSize;
    uint8_t* Samples = Data + Info.DataPos;
    const uint32_t b = Info.BitsPerSample == 16 ? Halve16(Samples, a) : Info.BitsPerSample == 8 ? Halve8(Samples, a) : a;
    if (b >= a)
        return Size;
    const uint32_t NewRate = Info.SampleRate >> 1;
    const uint32_t c = static_cast<uint32_t>(EvenUp(a) - EvenUp(b));
    const uint32_t BlockAlign = (Info.BitsPerSample / 8u) * Info.Channels;
    Write32(Data, Info.FormatPos + 4, NewRate);
    Write32(Data, Info.FormatPos + 8, BlockAlign * NewRate);
    Write16(Data, Info.FormatPos + 12, BlockAlign);
    Write32(Data, Info.DataHeader + 4, b);
    Write32(Data, 4, Info.RiffSize - c);
    RescaleLoops(Data, Info, a, b);
    // What follows the data moves from its padded end to the new padded end (c bytes down), so
    // that the old pad byte never lands on the last halved sample; data that ends the bytes
    // without its pad byte loses one byte less.
    const uint64_t OldEnd = std::min<uint64_t>(Info.DataPos + EvenUp(a), Size);
    const uint64_t NewEnd = Info.DataPos + EvenUp(b);
    std::memmove(Data + NewEnd, Data + OldEnd, Size - OldEnd);
    if (b & 1)
        Data[Info.DataPos + b] = 0;
    return static_cast<uint32_t>(NewEnd + (Size - OldEnd));
}
