// Sound file formats: what the bytes of a sound resource may be (a RIFF WAVE file of PCM or
// IMA ADPCM samples, an MP3 file, or a placeholder naming an MP3 file to stream), and the
// readers and writers of the WAVE files the program handles.
//
// Sound bytes come from packages, so they are outside input. Four chunk walkers read a WAVE
// file, each with rules of its own that callers depend on (which chunks a file with an odd
// sized chunk shows to each of them); every one of them is bounded by the bytes held and by
// the RIFF size + 8, whichever ends first, sums its offsets in 64 bits so that a walk always
// moves forward, and checks every count against the end of its chunk before it reads or
// allocates. A file that breaks those bounds is not a wave file; no walker ever reads past the
// bytes it was given. All stored values are little-endian.
//
// The writers allocate from the process heap (std::malloc): their results are handed to the
// audio layer, which frees them with std::free.
#pragma once

#include <cstdint>

#include "Y3DArray.h"
#include "Y3DString.h"

// The types that type detection tells apart.
enum ESoundFileType : int32_t
{
    SOUNDTYPE_Other = 0, // for a sound: the name of an MP3 file to stream
    SOUNDTYPE_Pcm = 1,
    SOUNDTYPE_ImaAdpcm = 2,
    SOUNDTYPE_Mp3 = 13,
};

inline constexpr uint16_t WAVE_FORMAT_PCM = 1;
inline constexpr uint16_t WAVE_FORMAT_IMA_ADPCM = 0x11;
inline constexpr uint32_t PCM_WAVE_HEADER_SIZE = 44;
inline constexpr uint32_t ADPCM_WAVE_HEADER_SIZE = 60;

// What the resource side reads of a WAVE file ("fmt ", "data" and an optional "smpl" chunk).
// Positions are byte offsets into the file.
struct FWaveInfo
{
    uint32_t SampleRate = 0;
    uint32_t AvgBytesPerSec = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint16_t Channels = 0;
    uint32_t FormatPos = 0;   // the "fmt " chunk's data
    uint32_t DataHeader = 0;  // the "data" chunk's header
    uint32_t DataPos = 0;     // the samples
    uint32_t DataSize = 0;    // their bytes, no more than the file holds
    uint32_t DataEnd = 0;     // DataPos + DataSize
    uint32_t RiffSize = 0;    // the RIFF size field as stored
    uint32_t SamplerPos = 0;  // the "smpl" chunk's data, 0 when there is none
    uint32_t LoopCount = 0;   // its loops, each 24 bytes from SamplerPos + 36
};

// Walker 1, the resource side's: "fmt " and "data" are required, "smpl" is optional; the walk
// steps over chunks by 8 + the size rounded up to even. False when the bytes are no WAVE file.
bool ReadWaveInfo(const uint8_t* Data, uint32_t Size, FWaveInfo& Info);

// What the audio layer reads of a WAVE file (walker 4).
struct FWaveFormat
{
    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    uint16_t SamplesPerBlock = 0; // IMA ADPCM only
    uint32_t DataPos = 0;
    uint32_t DataSize = 0;
    uint32_t FactFrames = 0;      // 0 without a "fact" chunk
    uint32_t Length = 0;          // the bytes the file spans: min(held, RIFF size + 8)
    // Sample frames: the "fact" count when not 0, else for PCM the data size over the block
    // align, else 0.
    uint32_t Frames() const;
};

// Walker 4, the audio layer's: needs "RIFF" and "WAVE", more than 19 bytes, a "fmt " of at
// least 16 bytes and a "data" chunk, and channels and rate that are not 0; pad bytes skipped.
bool ParseWaveFormat(const uint8_t* Data, uint32_t Size, FWaveFormat& Format);

// PCM WAVE, IMA ADPCM WAVE, MP3 (an "ID3" tag or a layer III frame header) or other.
ESoundFileType DetectSoundFileType(const uint8_t* Data, uint32_t Size);

// The loop of a sample record, as byte offsets into its samples; End -1 means the end.
struct FSampleLoop
{
    int32_t Start = 0;
    int32_t End = -1;
    bool Looping = false;
};

// Walker 2, the sample record's loop-point scan: chunk ids without case, no pad bytes, a
// remaining length counted from the RIFF size; a "smpl" chunk of exactly one loop (size 60)
// gives its first loop in bytes (frames x BlockAlign), one of any other size ends the scan.
FSampleLoop ScanSampleLoop(const uint8_t* Data, uint32_t Size, uint32_t BlockAlign);

// Whether the file closes with the empty chunk "loop" (any case) at the offset its RIFF size
// names, which marks a looping sound.
bool HasLoopMarker(const uint8_t* Data, uint32_t Size);

// One phoneme of a spoken word, at a time in seconds from the sound's beginning.
struct FPhoneme
{
    Y3DSTRING Text; // up to 4 characters
    uint16_t Code = 0;
    float Time = 0.f;
};

// A spoken word of a sound with its phonemes, for lip sync.
struct FPhonemeWord
{
    Y3DSTRING Name;
    float Start = 0.f;
    float End = 0.f;
    Y3DTARRAY<FPhoneme> Phonemes{6};
};

// Walker 3, the phoneme reader: finds the chunk "phnm" (exact case, no pad bytes) and replaces
// Text with its text and Words (growth step 10) with its words. A chunk whose counts run past
// its end empties both and returns false; a file without the chunk leaves both as they were.
bool ReadPhonemes(const uint8_t* Data, uint32_t Size, Y3DSTRING& Text, Y3DTARRAY<FPhonemeWord>& Words);

// A block of sound bytes from the process heap (std::free releases it).
struct FSoundBytes
{
    uint8_t* Data = nullptr;
    uint32_t Size = 0;
};

// An IMA ADPCM WAVE file (60-byte header, Microsoft block layout) from a PCM WAVE file of 8 or
// 16 bits and 1 or 2 channels. On failure Error names the reason and the result is empty.
FSoundBytes CompressImaAdpcm(const uint8_t* Data, uint32_t Size, const char*& Error);

// The block layout that CompressImaAdpcm writes for a rate and channel count.
struct FAdpcmLayout
{
    uint32_t BlockAlign = 0;
    uint32_t SamplesPerBlock = 0;
};
FAdpcmLayout ImaAdpcmLayout(uint32_t SampleRate, uint32_t Channels);

// A 16-bit PCM WAVE file (44-byte header) around interleaved samples; empty when the samples
// would not fit a WAVE file or memory runs out.
FSoundBytes BuildPcmWave(const int16_t* Samples, uint64_t Frames, uint32_t Channels, uint32_t SampleRate);

// The low-quality halving of a WAVE file's samples at 22050 Hz and above, in place: the rate
// and data halve by a two-tap filter, the chunks after the data move down, "smpl" loops are
// rescaled. Returns the new size of the bytes (Size when nothing changed).
uint32_t HalveWaveQuality(uint8_t* Data, uint32_t Size);
