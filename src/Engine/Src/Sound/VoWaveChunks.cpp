// The chunk walkers of WAVE files that read format and loops (walkers 1, 2 and 4), the loop
// marker and type detection. Each keeps its own rules; all are bounded as VoSoundFormat.h says.
#include "VoSoundFormat.h"

#include "VoSoundBytes.h"

using namespace SoundBytes;

namespace
{
// Chunks begin after "RIFF", the 32-bit size and "WAVE".
constexpr uint64_t FIRST_CHUNK = 12;
constexpr uint32_t SAMPLER_LOOPS = 36; // the loop records within "smpl" data
constexpr uint32_t SAMPLER_LOOP_SIZE = 24;
constexpr uint32_t ONE_LOOP_SAMPLER_SIZE = SAMPLER_LOOPS + SAMPLER_LOOP_SIZE;

// Walker 1's search: the header of the first chunk named Id, stepping by 8 + the size rounded
// up to even while a whole header lies before Limit; 0 when there is none.
uint64_t FindPaddedChunk(const uint8_t* Data, uint64_t Limit, const char* Id)
{
    for (uint64_t Pos = FIRST_CHUNK; Pos + 8 <= Limit; Pos += 8 + EvenUp(Read32(Data, Pos + 4)))
    {
        if (IsId(Data, Pos, Id))
            return Pos;
    }
    // 0 is free to mean "none", as no chunk starts before FIRST_CHUNK.
    return 0;
}

// The bytes of a chunk's data that lie before Limit.
uint64_t ChunkBytes(const uint8_t* Data, uint64_t Header, uint64_t Limit)
{
    const uint64_t Stored = Read32(Data, Header + 4);
    // Header + 8 must not lie past Limit, or this unsigned difference wraps; the walkers test that
    // before they hand a header on.
    const uint64_t Held = Limit - (Header + 8);
    return Stored < Held ? Stored : Held;
}

// True only when every loop that the chunk counts lies before Limit. HalveWaveQuality depends on
// this: it rewrites the loop records in place without checking them again.
bool ReadSampler(const uint8_t* Data, uint64_t Header, uint64_t Limit, FWaveInfo& Info)
{
    const uint64_t Bytes = ChunkBytes(Data, Header, Limit);
    if (Bytes < SAMPLER_LOOPS)
        return false;
    Info.SamplerPos = static_cast<uint32_t>(Header + 8);
    Info.LoopCount = Read32(Data, Info.SamplerPos + 28);
    // Summed in 64 bits, so that a huge stored count cannot wrap round and seem to fit.
    return SAMPLER_LOOPS + uint64_t(Info.LoopCount) * SAMPLER_LOOP_SIZE <= Bytes;
}
}

// Finds each chunk by its own search, so their order in the file does not matter. A missing "smpl"
// is fine, but one that is cut short fails the whole read. After false, Info may be partly filled.
bool ReadWaveInfo(const uint8_t* Data, uint32_t Size, FWaveInfo& Info)
{
    Info = FWaveInfo();
    if (Size < 12 || !IsId(Data, 8, "WAVE"))
        return false;
    const uint64_t Limit = RiffLimit(Data, Size);
    const uint64_t Format = FindPaddedChunk(Data, Limit, "fmt ");
    const uint64_t Samples = FindPaddedChunk(Data, Limit, "data");
    if (!Format || !Samples || Format + 8 + 16 > Limit)
        return false;
    Info.RiffSize = Read32(Data, 4);
    Info.FormatPos = static_cast<uint32_t>(Format + 8);
    Info.Channels = Read16(Data, Info.FormatPos + 2);
    Info.SampleRate = Read32(Data, Info.FormatPos + 4);
    Info.AvgBytesPerSec = Read32(Data, Info.FormatPos + 8);
    Info.BlockAlign = Read16(Data, Info.FormatPos + 12);
    Info.BitsPerSample = Read16(Data, Info.FormatPos + 14);
    Info.DataHeader = static_cast<uint32_t>(Samples);
    Info.DataPos = static_cast<uint32_t>(Samples + 8);
    // Cut to the bytes held, so a data chunk that claims more than the file has is read as far as
    // it goes.
    Info.DataSize = static_cast<uint32_t>(ChunkBytes(Data, Samples, Limit));
    Info.DataEnd = Info.DataPos + Info.DataSize;
    const uint64_t Sampler = FindPaddedChunk(Data, Limit, "smpl");
    return !Sampler || ReadSampler(Data, Sampler, Limit, Info);
}

// The "fact" count comes first. Without it only PCM can be counted from its size, and other
// formats give 0 for unknown.
uint32_t FWaveFormat::Frames() const
{
    if (FactFrames != 0)
        return FactFrames;
    if (FormatTag == WAVE_FORMAT_PCM && BlockAlign != 0)
        return DataSize / BlockAlign;
    return 0;
}

// One pass over the chunks: a later "fmt " or "fact" replaces an earlier one, while the first
// "data" is kept.
bool ParseWaveFormat(const uint8_t* Data, uint32_t Size, FWaveFormat& Format)
{
    Format = FWaveFormat();
    if (Size < 12 || !IsId(Data, 0, "RIFF") || !IsId(Data, 8, "WAVE"))
        return false;
    const uint64_t Limit = RiffLimit(Data, Size);
    // 20 bytes are the least that hold the RIFF header and one chunk header.
    if (Limit <= 19)
        return false;
    Format.Length = static_cast<uint32_t>(Limit);
    bool HasFormat = false, HasData = false;
    for (uint64_t Pos = FIRST_CHUNK; Pos + 8 <= Limit;)
    {
        const uint64_t Bytes = ChunkBytes(Data, Pos, Limit);
        const uint64_t Body = Pos + 8;
        if (IsId(Data, Pos, "fmt ") && Bytes >= 16)
        {
            HasFormat = true;
            Format.FormatTag = Read16(Data, Body);
            Format.Channels = Read16(Data, Body + 2);
            Format.SampleRate = Read32(Data, Body + 4);
            Format.BlockAlign = Read16(Data, Body + 12);
            Format.BitsPerSample = Read16(Data, Body + 14);
            // This field exists only in an extended "fmt " chunk; the plain 16-byte one leaves it
            // 0.
            Format.SamplesPerBlock = Bytes >= 20 ? Read16(Data, Body + 18) : 0;
        }
        else if (IsId(Data, Pos, "fact") && Bytes >= 4)
            Format.FactFrames = Read32(Data, Body);
        else if (IsId(Data, Pos, "data") && !HasData)
        {
            HasData = true;
            Format.DataPos = static_cast<uint32_t>(Body);
            Format.DataSize = static_cast<uint32_t>(Bytes);
        }
        // Steps by the bytes held, not the size stored, so a chunk that overruns Limit brings Pos
        // to the end and stops the walk.
        Pos = Body + EvenUp(Bytes);
    }
    return HasFormat && HasData && Format.Channels != 0 && Format.SampleRate != 0;
}

// A file that parses as WAVE is judged by its format tag alone. The MP3 tests see only what failed
// to parse, and a damaged WAVE file ends as SOUNDTYPE_Other.
ESoundFileType DetectSoundFileType(const uint8_t* Data, uint32_t Size)
{
    FWaveFormat Format;
    if (ParseWaveFormat(Data, Size, Format))
    {
        if (Format.FormatTag == WAVE_FORMAT_PCM)
            return SOUNDTYPE_Pcm;
        return Format.FormatTag == WAVE_FORMAT_IMA_ADPCM ? SOUNDTYPE_ImaAdpcm : SOUNDTYPE_Other;
    }
    if (Size > 2 && Data[0] == 'I' && Data[1] == 'D' && Data[2] == '3')
        return SOUNDTYPE_Mp3;
    // An MPEG audio frame header: sync bits, then layer bits 01 (layer III).
    if (Size > 3 && Data[0] == 0xFF && (Data[1] & 0xE0) == 0xE0 && ((Data[1] >> 1) & 3) == 1)
        return SOUNDTYPE_Mp3;
    return SOUNDTYPE_Other;
}

// Unlike the other walkers, this one ignores the case of ids and steps by the stored size without
// rounding up to even.
FSampleLoop ScanSampleLoop(const uint8_t* Data, uint32_t Size, uint32_t BlockAlign)
{
    FSampleLoop Loop;
    if (Size < 12 || !IsIdNoCase(Data, 0, "RIFF") || !IsIdNoCase(Data, 8, "WAVE"))
        return Loop;
    const uint64_t Limit = RiffLimit(Data, Size);
    // The remaining length starts 8 short of the bytes after the first chunk header.
    int64_t Remaining = int64_t(Limit) - 20;
    // Remaining stays equal to Limit - 8 - Pos, since both move by the same amount. Above 8 it
    // therefore proves that the whole chunk header lies before Limit.
    for (uint64_t Pos = FIRST_CHUNK; Remaining > 8; )
    {
        const uint32_t ChunkSize = Read32(Data, Pos + 4);
        if (IsIdNoCase(Data, Pos, "smpl"))
        {
            if (ChunkSize != ONE_LOOP_SAMPLER_SIZE || Pos + 8 + ONE_LOOP_SAMPLER_SIZE > Limit)
                break;
            const uint64_t First = Pos + 8 + SAMPLER_LOOPS;
            // Turns frame positions into byte offsets, the end being that of the frame before the
            // stored one: with BlockAlign 2, a loop from 100 to 200 gives 200 and 398.
            Loop.Start = static_cast<int32_t>(Read32(Data, First + 8) * BlockAlign);
            Loop.End = static_cast<int32_t>((Read32(Data, First + 12) - 1) * BlockAlign);
            Loop.Looping = true;
            break;
        }
        // Signed and 64 bits wide, so an oversized chunk drives it below zero and ends the loop.
        Remaining -= 8 + int64_t(ChunkSize);
        Pos += 8 + uint64_t(ChunkSize);
    }
    return Loop;
}

bool HasLoopMarker(const uint8_t* Data, uint32_t Size)
{
    if (Size < 12 || !IsIdNoCase(Data, 0, "RIFF") || !IsIdNoCase(Data, 8, "WAVE"))
        return false;
    // The RIFF size serves as an offset as it stands. As the file spans that size plus 8, the
    // marker sits 8 bytes before the RIFF end: a size of 1000 tests bytes 1000 to 1003.
    const uint64_t Marker = Read32(Data, 4);
    return Marker + 4 <= Size && IsIdNoCase(Data, Marker, "loop");
}
