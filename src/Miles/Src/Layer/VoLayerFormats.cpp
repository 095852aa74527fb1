// The layer's format operations: WAVE information, type detection, IMA ADPCM compression, and
// decoding through miniaudio (to 16-bit PCM, or to a PCM WAVE file).
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "VoLayerState.h"

namespace
{
constexpr uint64_t FIRST_CAPACITY = 65536; // frames

// The bytes a file spans: a RIFF file its RIFF size + 8, never more than the bytes held.
uint32_t SpanOf(const uint8_t* Data, uint32_t Size)
{
    FWaveFormat Format;
    return ParseWaveFormat(Data, Size, Format) ? Format.Length : Size;
}

// The sound's bytes as the decoder reads them. miniaudio's own memory stream takes a seek past
// the end as one to the end and reports success, and its wave reader skips a chunk whose size
// underflowed (a "fact" chunk of fewer than 4 bytes: 2^64) in 2 GB seeks: billions of calls
// for a file of a hundred bytes. Here a seek outside the bytes fails, which ends the walk.
struct FMemorySource
{
    const uint8_t* Data;
    size_t Size;
    size_t Position;
};

ma_result ReadMemory(ma_decoder* Decoder, void* Out, size_t Bytes, size_t* Read)
{
    auto& Source = *static_cast<FMemorySource*>(Decoder->pUserData);
    const size_t Left = Source.Size - Source.Position;
    const size_t Count = std::min(Bytes, Left);
    if (Count)
        std::memcpy(Out, Source.Data + Source.Position, Count);
    Source.Position += Count;
    if (Read)
        *Read = Count;
    return Left == 0 ? MA_AT_END : MA_SUCCESS;
}

ma_result SeekMemory(ma_decoder* Decoder, ma_int64 Offset, ma_seek_origin Origin)
{
    auto& Source = *static_cast<FMemorySource*>(Decoder->pUserData);
    const auto Size = static_cast<ma_int64>(Source.Size);
    if (Offset > Size || Offset < -Size)
        return MA_BAD_SEEK;
    // From the end, miniaudio counts back whatever the offset's sign.
    const ma_int64 Target = Origin == ma_seek_origin_start     ? Offset
                            : Origin == ma_seek_origin_current ? static_cast<ma_int64>(Source.Position) + Offset
                                                               : Size - (Offset < 0 ? -Offset : Offset);
    if (Target < 0 || Target > Size)
        return MA_BAD_SEEK;
    Source.Position = static_cast<size_t>(Target);
    return MA_SUCCESS;
}

// Reads every frame (at most MaxFrames) into a buffer that doubles as it fills.
bool ReadAllFrames(ma_decoder& Decoder, FDecodedPcm& Result, uint64_t MaxFrames)
{
    const uint64_t FrameBytes = uint64_t(Result.Channels) * 2;
    uint64_t Capacity = 0;
    for (;;)
    {
        if (Result.Frames == Capacity)
        {
            Capacity = Capacity ? Capacity * 2 : FIRST_CAPACITY;
            auto* Grown = static_cast<int16_t*>(std::realloc(Result.Samples, Capacity * FrameBytes));
            if (!Grown)
                return false;
            Result.Samples = Grown;
        }
        const uint64_t Wanted = std::min(Capacity, MaxFrames) - Result.Frames;
        ma_uint64 Read = 0;
        if (Wanted == 0)
            return true;
        ma_decoder_read_pcm_frames(&Decoder, Result.Samples + Result.Frames * Result.Channels, Wanted, &Read);
        if (Read == 0)
            return true;
        Result.Frames += Read;
    }
}

// An IMA ADPCM file's "fact" count cuts off the block padding that decodes as sound.
void KeepFactFrames(const uint8_t* Data, uint32_t Size, FDecodedPcm& Result)
{
    FWaveFormat Format;
    if (ParseWaveFormat(Data, Size, Format) && Format.FormatTag == WAVE_FORMAT_IMA_ADPCM && Format.FactFrames != 0 &&
        Format.FactFrames < Result.Frames)
        Result.Frames = Format.FactFrames;
}

// Decodes to a 16-bit PCM WAVE file of its own.
bool DecodeToWave(const void* Data, uint32_t Size, FSoundBytes& Result)
{
    FDecodedPcm Decoded;
    if (!AIL_decode_to_pcm16(Data, SpanOf(static_cast<const uint8_t*>(Data), Size), Decoded))
        return false;
    Result = BuildPcmWave(Decoded.Samples, Decoded.Frames, Decoded.Channels, Decoded.SampleRate);
    std::free(Decoded.Samples);
    if (Result.Data)
        return true;
    SetLastError("Out of memory decoding a sound");
    return false;
}
}

bool AIL_decode_to_pcm16(const void* Data, uint32_t Size, FDecodedPcm& Result, uint64_t MaxFrames)
{
    Result = FDecodedPcm();
    const ma_decoder_config Config = ma_decoder_config_init(ma_format_s16, 0, 0);
    ma_decoder Decoder;
    FMemorySource Source{static_cast<const uint8_t*>(Data), Size, 0};
    if (!Data || ma_decoder_init(ReadMemory, SeekMemory, &Source, &Config, &Decoder) != MA_SUCCESS)
    {
        SetLastError("Can't decode the sound");
        return false;
    }
    Result.Channels = Decoder.outputChannels;
    Result.SampleRate = Decoder.outputSampleRate;
    const bool Read = Result.Channels != 0 && ReadAllFrames(Decoder, Result, MaxFrames);
    ma_decoder_uninit(&Decoder);
    if (!Read)
    {
        std::free(Result.Samples);
        Result = FDecodedPcm();
        SetLastError("Out of memory decoding a sound");
        return false;
    }
    KeepFactFrames(static_cast<const uint8_t*>(Data), Size, Result);
    if (Result.Frames == 0)
    {
        std::free(Result.Samples);
        Result = FDecodedPcm();
        SetLastError("The sound is empty");
        return false;
    }
    return true;
}

bool AIL_WAV_info(const void* Data, uint32_t Size, FWaveFormat& Info)
{
    if (Data && ParseWaveFormat(static_cast<const uint8_t*>(Data), Size, Info))
        return true;
    SetLastError("Not a wave file");
    return false;
}

ESoundFileType AIL_file_type(const void* Data, uint32_t Size)
{
    return Data ? DetectSoundFileType(static_cast<const uint8_t*>(Data), Size) : SOUNDTYPE_Other;
}

bool AIL_compress_ADPCM(const void* Data, uint32_t Size, FSoundBytes& Result)
{
    const char* Error = "";
    Result = Data ? CompressImaAdpcm(static_cast<const uint8_t*>(Data), Size, Error) : FSoundBytes();
    if (Result.Data)
        return true;
    SetLastError("%s", Data ? Error : "Only 8 and 16-bit PCM compresses to ADPCM");
    return false;
}

bool AIL_decompress_ADPCM(const void* Data, uint32_t Size, FSoundBytes& Result)
{
    return DecodeToWave(Data, Size, Result);
}

bool AIL_decompress_ASI(const void* Data, uint32_t Size, FSoundBytes& Result)
{
    return DecodeToWave(Data, Size, Result);
}
