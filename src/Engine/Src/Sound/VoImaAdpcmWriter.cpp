// IMA ADPCM WAVE files from PCM WAVE files, in the Microsoft block layout: per channel a
// 4-byte block header holding the block's first sample and the step index, then the block's
// other samples in groups of 8 per channel, 4 bytes each, the earlier sample in the low nibble.
// The codes follow the published IMA ADPCM quantiser.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "VoSoundFormat.h"

#include "VoSoundBytes.h"

using namespace SoundBytes;

namespace
{
// Quantiser step sizes, looked up by FImaChannel::Index; Encode clamps that index to 0 ... 88,
// which keeps the lookup inside the 89 entries.
constexpr int16_t STEP_TABLE[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the whole 4-bit code. Bit 8 is the sign, so the second half repeats the first: small
// magnitudes (0 to 3) lower the step index by one, large ones raise it by 2 to 8.
constexpr int8_t INDEX_TABLE[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
// Sizes the coder array of EncodeBlocks; CompressImaAdpcm refuses sounds with more channels before
// it gets there.
constexpr uint32_t MAX_CHANNELS = 2;

// The coder state of one channel; the step index carries over from block to block. The
// quantiser's three comparisons run without branches: their outcomes are unpredictable.
struct FImaChannel
{
    // The value a decoder will have rebuilt so far, not the last input sample, so that quantising
    // errors do not pile up.
    int32_t Predictor = 0;
    int32_t Index = 0;

    // Codes one sample and moves the state as a decoder will. From Predictor 0 and Index 0, sample
    // 10 meets step 7: 10 >= 7 sets bit 4 and leaves 3, 3 >= 3 sets bit 2 and leaves 0, and 0 < 1
    // leaves bit 1 clear. The code is 6, Predictor becomes 0 + 7 + 3 = 10 and Index becomes 6.
    uint8_t Encode(int32_t Sample)
    {
        int32_t Diff = Sample - Predictor;
        const int32_t Sign = Diff >> 31; // all ones when negative
        // Negates when Sign is all ones and changes nothing when it is 0; the same trick gives
        // Delta its sign back below.
        Diff = (Diff ^ Sign) - Sign;
        int32_t Step = STEP_TABLE[Index];
        // The decoder adds an eighth of the step whatever the code, which puts the rebuilt value
        // in the middle of the interval that the code stands for.
        int32_t Delta = Step >> 3;
        int32_t Code = Sign & 8;
        for (int32_t Bit = 4; Bit; Bit >>= 1, Step >>= 1)
        {
            // All ones or zero, a mask that applies or drops this bit's share of the step.
            const int32_t Taken = -static_cast<int32_t>(Diff >= Step);
            Code |= Bit & Taken;
            Diff -= Step & Taken;
            Delta += Step & Taken;
        }
        Predictor = std::clamp(Predictor + ((Delta ^ Sign) - Sign), -32768, 32767);
        Index = std::clamp(Index + INDEX_TABLE[Code], 0, 88);
        return static_cast<uint8_t>(Code);
    }
};

// The input's samples as 16-bit values, 0 past its end.
template<uint32_t Bits> struct TPcmInput
{
    const uint8_t* Samples;
    uint32_t Frames;
    uint32_t Channels;

    // Reading 0 past the end lets the last block be filled up without a special case in
    // EncodeBlock.
    int32_t At(uint64_t Frame, uint32_t Channel) const
    {
        if (Frame >= Frames)
            return 0;
        const uint64_t Index = Frame * Channels + Channel;
        // 8-bit WAVE samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        if constexpr (Bits == 8)
            return (int32_t(Samples[Index]) - 128) * 256;
        else
            return int16_t(Read16(Samples, Index * 2));
    }
};

// Fills exactly Layout.BlockAlign bytes at Out: 4 header bytes per channel, then 4 bytes per
// channel for each group of 8 frames.
template<uint32_t Bits>
void EncodeBlock(const TPcmInput<Bits>& Input, uint64_t FirstFrame, const FAdpcmLayout& Layout, FImaChannel* Coders,
                 uint8_t* Out)
{
    for (uint32_t c = 0; c < Input.Channels; c++)
    {
        // The block's first sample is stored whole, so each block restarts from an exact value
        // while Index runs on from the block before.
        Coders[c].Predictor = Input.At(FirstFrame, c);
        Write16(Out, 0, static_cast<uint32_t>(Coders[c].Predictor));
        Out[2] = static_cast<uint8_t>(Coders[c].Index);
        Out[3] = 0;
        Out += 4;
    }
    // Starts at 1 because the header already holds frame 0 of the block.
    for (uint64_t Group = 1; Group < Layout.SamplesPerBlock; Group += 8)
    {
        for (uint32_t c = 0; c < Input.Channels; c++)
        {
            for (uint32_t Pair = 0; Pair < 4; Pair++)
            {
                const uint64_t Frame = FirstFrame + Group + Pair * 2;
                // Low must be coded before High: each Encode call changes the state that the next
                // one starts from.
                const uint8_t Low = Coders[c].Encode(Input.At(Frame, c));
                const uint8_t High = Coders[c].Encode(Input.At(Frame + 1, c));
                *Out++ = static_cast<uint8_t>(Low | (High << 4));
            }
        }
    }
}

template<uint32_t Bits>
void EncodeBlocks(const TPcmInput<Bits>& Input, uint64_t Blocks, const FAdpcmLayout& Layout, uint8_t* Out)
{
    FImaChannel Coders[MAX_CHANNELS];
    for (uint64_t Block = 0; Block < Blocks; Block++)
        EncodeBlock(Input, Block * Layout.SamplesPerBlock, Layout, Coders, Out + Block * Layout.BlockAlign);
}

void WriteAdpcmHeader(uint8_t* Out, const FWaveFormat& Source, const FAdpcmLayout& Layout, uint32_t Frames,
                      uint32_t DataSize)
{
    std::memcpy(Out, "RIFF", 4);
    // The RIFF size leaves out its own 8 bytes of id and size.
    Write32(Out, 4, DataSize + ADPCM_WAVE_HEADER_SIZE - 8);
    std::memcpy(Out + 8, "WAVEfmt ", 8);
    // 16 bytes of common format fields, the 2-byte size of the extension, and the 2-byte extension
    // itself, the samples per block.
    Write32(Out, 16, 20);
    Write16(Out, 20, WAVE_FORMAT_IMA_ADPCM);
    Write16(Out, 22, Source.Channels);
    Write32(Out, 24, Source.SampleRate);
    // The product is taken in 64 bits since it can pass 32. At 22050 Hz mono: 512 * 22050 / 1017 =
    // 11100 bytes per second.
    Write32(Out, 28, static_cast<uint32_t>(uint64_t(Layout.BlockAlign) * Source.SampleRate / Layout.SamplesPerBlock));
    Write16(Out, 32, Layout.BlockAlign);
    Write16(Out, 34, 4);
    Write16(Out, 36, 2);
    Write16(Out, 38, Layout.SamplesPerBlock);
    std::memcpy(Out + 40, "fact", 4);
    Write32(Out, 44, 4);
    // The true frame count, by which a reader can tell the sound's end from the zeros that pad the
    // last block.
    Write32(Out, 48, Frames);
    std::memcpy(Out + 52, "data", 4);
    Write32(Out, 56, DataSize);
}
}

// Blocks grow with the rate in whole multiples of 11025 Hz, and lower rates count as one. At 22050
// Hz stereo, BlockAlign is 256 * 2 * 2 = 1024 and SamplesPerBlock is (1024 - 8) * 8 / 8 + 1 =
// 1017: one sample in the header and 127 groups of 8.
FAdpcmLayout ImaAdpcmLayout(uint32_t SampleRate, uint32_t Channels)
{
    FAdpcmLayout Layout;
    Layout.BlockAlign = 256 * Channels * std::max<uint32_t>(1, SampleRate / 11025);
    Layout.SamplesPerBlock = (Layout.BlockAlign - 4 * Channels) * 8 / (4 * Channels) + 1;
    return Layout;
}

// On failure the result is empty and Error says why; on success Error is left as it was and the
// bytes come from malloc.
FSoundBytes CompressImaAdpcm(const uint8_t* Data, uint32_t Size, const char*& Error)
{
    FWaveFormat Source;
    // ParseWaveFormat also refuses zero channels, on which the divisions below rely.
    if (!ParseWaveFormat(Data, Size, Source) || Source.FormatTag != WAVE_FORMAT_PCM ||
        (Source.BitsPerSample != 8 && Source.BitsPerSample != 16) || Source.Channels > MAX_CHANNELS)
    {
        Error = "Only 8 and 16-bit PCM compresses to ADPCM";
        return {};
    }
    // The block align is a 16-bit field of the header.
    if (Source.SampleRate / 11025 > 0xFFFF / (256 * Source.Channels))
    {
        Error = "The sound's rate is too high for ADPCM";
        return {};
    }
    const FAdpcmLayout Layout = ImaAdpcmLayout(Source.SampleRate, Source.Channels);
    // A partial frame at the end of the data is dropped.
    const uint32_t Frames = Source.DataSize / (Source.Channels * (Source.BitsPerSample / 8));
    const uint8_t* Samples = Data + Source.DataPos;
    // Rounds up, so 1018 frames in blocks of 1017 take two blocks; no frames give no blocks and a
    // file of the header alone.
    const uint64_t Blocks = (uint64_t(Frames) + Layout.SamplesPerBlock - 1) / Layout.SamplesPerBlock;
    const uint64_t DataSize = Blocks * Layout.BlockAlign;
    FSoundBytes Result;
    // The size is tested before malloc runs, because the header and Result.Size hold 32 bits.
    if (DataSize + ADPCM_WAVE_HEADER_SIZE > 0xFFFFFFFFu ||
        !(Result.Data = static_cast<uint8_t*>(std::malloc(DataSize + ADPCM_WAVE_HEADER_SIZE))))
    {
        Error = "Out of memory compressing a sound";
        return {};
    }
    Result.Size = static_cast<uint32_t>(DataSize + ADPCM_WAVE_HEADER_SIZE);
    WriteAdpcmHeader(Result.Data, Source, Layout, Frames, static_cast<uint32_t>(DataSize));
    uint8_t* Out = Result.Data + ADPCM_WAVE_HEADER_SIZE;
    if (Source.BitsPerSample == 8)
        EncodeBlocks(TPcmInput<8>{Samples, Frames, Source.Channels}, Blocks, Layout, Out);
    else
        EncodeBlocks(TPcmInput<16>{Samples, Frames, Source.Channels}, Blocks, Layout, Out);
    return Result;
}

// Samples holds Frames * Channels values, interleaved by channel. The result is empty for zero
// channels, for a file too large for 32-bit sizes, or when malloc fails.
FSoundBytes BuildPcmWave(const int16_t* Samples, uint64_t Frames, uint32_t Channels, uint32_t SampleRate)
{
    const uint64_t DataSize = Frames * Channels * 2;
    FSoundBytes Result;
    if (Channels == 0 || DataSize + PCM_WAVE_HEADER_SIZE > 0xFFFFFFFFu ||
        !(Result.Data = static_cast<uint8_t*>(std::malloc(DataSize + PCM_WAVE_HEADER_SIZE))))
        return {};
    Result.Size = static_cast<uint32_t>(DataSize + PCM_WAVE_HEADER_SIZE);
    uint8_t* Out = Result.Data;
    std::memcpy(Out, "RIFF", 4);
    Write32(Out, 4, static_cast<uint32_t>(DataSize + 36));
    std::memcpy(Out + 8, "WAVEfmt ", 8);
    Write32(Out, 16, 16);
    Write16(Out, 20, WAVE_FORMAT_PCM);
    Write16(Out, 22, Channels);
    Write32(Out, 24, SampleRate);
    Write32(Out, 28, Channels * SampleRate * 2);
    Write16(Out, 32, Channels * 2);
    Write16(Out, 34, 16);
    std::memcpy(Out + 36, "data", 4);
    Write32(Out, 40, static_cast<uint32_t>(DataSize));
    // Written byte by byte, which gives little-endian samples on any machine.
    for (uint64_t i = 0; i < Frames * Channels; i++)
        Write16(Out, PCM_WAVE_HEADER_SIZE + i * 2, static_cast<uint16_t>(Samples[i]));
    return Result;
}
