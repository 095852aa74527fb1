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

// The filter carries its rounding error e along: g = (e + f + 0x20002) AND 0x3FFFC gives the
// sample (g >> 2) - 0x8000 and the next e = e + f + 0x20000 - g. For 16-bit samples e + f +
// 0x20002 always lies in 0 ... 0x3FFFF, so the mask clears only the low two bits: with
// u = e + f + 2 the sample is u >> 2 and the next e + 2 is u AND 3. The carried e + 2 is thus
// the running sum of the f's (from 2) modulo 4, which the loop keeps as a plain sum: one
// addition from sample to sample instead of the mask's chain, with the same values. 8-bit
// samples work alike within 0 ... 0x3FF.
//
// Returns the new data size b; the samples are written over the start of the data.
uint32_t Halve16(uint8_t* Samples, uint32_t a)
{
    const uint32_t n = a / 4;
    int32_t Prev = int16_t(Read16(Samples, 0));
    uint32_t Sum = 2; // e + 2 in its low two bits, e starting at 0
    for (uint32_t i = 0; i < n; i++)
    {
        int16_t Pair[2]; // little-endian samples, as the machine holds them
        std::memcpy(Pair, Samples + 4 * uint64_t(i), sizeof(Pair));
        const int32_t f = Prev + 2 * Pair[0] + Pair[1];
        const int16_t Out = static_cast<int16_t>((static_cast<int32_t>(Sum & 3) + f) >> 2);
        std::memcpy(Samples + 2 * uint64_t(i), &Out, sizeof(Out));
        Sum += static_cast<uint32_t>(f);
        Prev = Pair[1];
    }
    return 2 * n;
}

uint32_t Halve8(uint8_t* Samples, uint32_t a)
{
    const uint32_t n = a / 2;
    int32_t Prev = Samples[0];
    uint32_t Sum = 2;
    for (uint32_t i = 0; i < n; i++)
    {
        const int32_t u0 = Samples[2 * uint64_t(i)];
        const int32_t u1 = Samples[2 * uint64_t(i) + 1];
        const int32_t f = Prev + 2 * u0 + u1;
        Samples[i] = static_cast<uint8_t>((static_cast<int32_t>(Sum & 3) + f) >> 2);
        Sum += static_cast<uint32_t>(f);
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
