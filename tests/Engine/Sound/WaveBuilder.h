// WAVE files put together chunk by chunk for the format tests, with sizes that may lie.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using FWaveBytes = std::vector<uint8_t>;

// Little-endian, as WAVE files store numbers. Bits above the low 16 are dropped: 0x12345 gives 45
// 23.
inline void Put16(FWaveBytes& Out, uint32_t Value)
{
    Out.push_back(static_cast<uint8_t>(Value));
    Out.push_back(static_cast<uint8_t>(Value >> 8));
}

// The low half goes first, so 0x11223344 gives 44 33 22 11.
inline void Put32(FWaveBytes& Out, uint32_t Value)
{
    Put16(Out, Value & 0xFFFF);
    Put16(Out, Value >> 16);
}

// Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and gives 00 00 80
// 3F.
inline void PutFloat(FWaveBytes& Out, float Value)
{
    uint32_t Bits;
    std::memcpy(&Bits, &Value, 4);
    Put32(Out, Bits);
}

// The inverse of Put32. Pos + 3 must lie inside the vector. The top byte is widened to unsigned
// first, since a value of 0x80 or more shifted by 24 would not fit an int.
inline uint32_t Get32(const FWaveBytes& In, size_t Pos)
{
    return In[Pos] | (In[Pos + 1] << 8) | (In[Pos + 2] << 16) | (uint32_t(In[Pos + 3]) << 24);
}

// Id is written as it stands, so it needs its four characters, with a space where the name is
// shorter, as in "fmt ".
struct FChunk
{
    std::string Id;
    FWaveBytes Data;
    int64_t StoredSize = -1; // the size field when it lies
};

// "RIFF", the size (RiffSize when not -1), "WAVE", then the chunks with their pad bytes.
inline FWaveBytes BuildWave(const std::vector<FChunk>& Chunks, int64_t RiffSize = -1)
{
    FWaveBytes Out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const FChunk& Chunk : Chunks)
    {
        Out.insert(Out.end(), Chunk.Id.begin(), Chunk.Id.end());
        // A false StoredSize changes this field alone; the bytes and the padding still follow the
        // real data.
        Put32(Out, static_cast<uint32_t>(Chunk.StoredSize >= 0 ? Chunk.StoredSize : int64_t(Chunk.Data.size())));
        Out.insert(Out.end(), Chunk.Data.begin(), Chunk.Data.end());
        // RIFF chunks start at even offsets. The pad byte is left out of the chunk's own size but
        // counts in the RIFF size.
        if (Chunk.Data.size() & 1)
            Out.push_back(0);
    }
    // The size leaves out "RIFF" and the field itself: a file of 8044 bytes stores 8036.
    const uint32_t Size = static_cast<uint32_t>(RiffSize >= 0 ? RiffSize : int64_t(Out.size()) - 8);
    std::memcpy(Out.data() + 4, &Size, 4);
    return Out;
}

inline FChunk FormatChunk(uint16_t Tag, uint16_t Channels, uint32_t Rate, uint16_t Bits)
{
    FChunk Chunk{"fmt ", {}};
    // Bytes per frame: 2 channels at 16 bits give 4, and at 22050 Hz that makes 88200 bytes a
    // second.
    const uint16_t Align = static_cast<uint16_t>(Channels * Bits / 8);
    Put16(Chunk.Data, Tag);
    Put16(Chunk.Data, Channels);
    Put32(Chunk.Data, Rate);
    Put32(Chunk.Data, Rate * Align);
    Put16(Chunk.Data, Align);
    Put16(Chunk.Data, Bits);
    return Chunk;
}

// Samples that differ from one to the next.
inline FChunk DataChunk(uint32_t Size, uint8_t Seed = 1)
{
    FChunk Chunk{"data", {}};
    // The step is odd, so the byte values repeat after 256 samples at the earliest; with the
    // default seed they begin 1, 38, 75.
    for (uint32_t i = 0; i < Size; i++)
        Chunk.Data.push_back(static_cast<uint8_t>(Seed + i * 37));
    return Chunk;
}

// A sampler chunk with the loops {start, end}; LoopCount when it lies.
inline FChunk SamplerChunk(const std::vector<std::pair<uint32_t, uint32_t>>& Loops, int64_t LoopCount = -1)
{
    FChunk Chunk{"smpl", {}};
    for (uint32_t Field : {0u, 0u, 0u, 60u, 0u, 0u, 0u})
        Put32(Chunk.Data, Field);
    // A false count leaves the loop records below as they are. The fixed part takes 36 bytes and
    // each loop 24, so one loop makes 60.
    Put32(Chunk.Data, static_cast<uint32_t>(LoopCount >= 0 ? LoopCount : int64_t(Loops.size())));
    Put32(Chunk.Data, 0);
    for (const auto& [Start, End] : Loops)
        for (uint32_t Field : {0u, 0u, Start, End, 0u, 0u})
            Put32(Chunk.Data, Field);
    return Chunk;
}

struct FWordSpec
{
    std::string Name;
    float Start, End;
    std::vector<std::pair<uint16_t, float>> Phonemes; // code, time
    // Replaces the number of phonemes in the size field when not negative; the phonemes written
    // stay the same.
    int64_t StoredCount = -1;
};

// Layout: text length, text without terminator or padding, word count, then the words. A word
// takes 52 bytes and each of its phonemes 14, so "hi" with one word of two phonemes makes 90.
inline FChunk PhonemeChunk(const std::string& Text, const std::vector<FWordSpec>& Words, int64_t TextLength = -1,
                           int64_t WordCount = -1)
{
    FChunk Chunk{"phnm", {}};
    Put32(Chunk.Data, static_cast<uint32_t>(TextLength >= 0 ? TextLength : int64_t(Text.size())));
    Chunk.Data.insert(Chunk.Data.end(), Text.begin(), Text.end());
    Put32(Chunk.Data, static_cast<uint32_t>(WordCount >= 0 ? WordCount : int64_t(Words.size())));
    for (const FWordSpec& Word : Words)
    {
        // The name field has a fixed 40 bytes filled up with zeros, so Word.Name must not be
        // longer than that.
        FWaveBytes Name(40, 0);
        std::memcpy(Name.data(), Word.Name.data(), Word.Name.size());
        Chunk.Data.insert(Chunk.Data.end(), Name.begin(), Name.end());
        PutFloat(Chunk.Data, Word.Start);
        PutFloat(Chunk.Data, Word.End);
        Put32(Chunk.Data, static_cast<uint32_t>(Word.StoredCount >= 0 ? Word.StoredCount : int64_t(Word.Phonemes.size())));
        for (const auto& [Code, Time] : Word.Phonemes)
        {
            // A code below 128 is also stored as its character, others as '?'. The full code
            // follows in 16 bits, so 65 gives 'A', three zeros, then 41 00.
            const uint8_t Text[4] = {static_cast<uint8_t>(Code < 128 ? Code : '?'), 0, 0, 0};
            Chunk.Data.insert(Chunk.Data.end(), Text, Text + 4);
            Put16(Chunk.Data, Code);
            Put32(Chunk.Data, 0);
            PutFloat(Chunk.Data, Time);
        }
    }
    return Chunk;
}
