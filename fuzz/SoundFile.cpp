// Sound files as packages hold them. The first byte picks what reads the rest:
//   0: a sound's loading (FSoundData::Load: duration and registration), halving off
//   1: the same with "LowSoundQuality" on, so the halving rewrites the file
//   2: the phoneme reader
//   3: the loop-point scan and the loop marker
//   4: type detection and the layer's decoding, its output capped
//   5: IMA ADPCM compression, then the layer's decoding of the result
// Damaged bytes must read as no wave file, never as a read out of bounds or a fatal error.
#include "FuzzSupport.h"

#include <cstdlib>
#include <cstring>

#include "CoreGlobals.h"
#include "Layer/VoAudioLayer.h"
#include "LazyMemoryArchive.h"
#include "VoConfig.h"
#include "VoPackage.h"
#include "VoSound.h"

namespace
{
constexpr uint64_t DECODE_CAP = 1 << 18; // frames
constexpr int32_t PACKAGE_VERSION = 73;
constexpr uint32_t SELECTORS = 6;

// Loads the bytes into a sound as the package reader would: attached at a positive position.
void LoadSound(const uint8_t* Data, uint32_t Size, bool Halve)
{
    GConfig->SetBool("Miles.MilesAudioSubsystem", "LowSoundQuality", Halve);
    FLazyMemoryArchive Ar(PACKAGE_VERSION);
    int32_t Skip = 0;
    Ar << Skip;
    TArray<uint8_t> Bytes;
    Bytes.Add(static_cast<int32_t>(Size));
    if (Size)
        std::memcpy(Bytes.GetData(), Data, Size);
    Ar << Bytes;
    Ar.StartLoading();
    auto* Sound = static_cast<USound*>(ConstructForInput(USound::StaticClass(), UObject::GetTransientPackage()));
    Ar.AttachLazyLoader(&Sound->Data);
    Sound->Data.SavedPosition = sizeof(Skip);
    Sound->Data.Load();
    Sound->Data.GetDuration();
    Ar.DetachLazyLoader(&Sound->Data);
    delete Sound;
}

void DecodeCapped(const void* Data, uint32_t Size)
{
    FDecodedPcm Decoded;
    if (AIL_decode_to_pcm16(Data, Size, Decoded, DECODE_CAP))
        std::free(Decoded.Samples);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size < 1 || Size > (1u << 24))
        return 0;
    const uint8_t* File = Data + 1;
    const auto Length = static_cast<uint32_t>(Size - 1);
    const FFuzzLeftovers Leftovers;
    switch (Data[0] % SELECTORS)
    {
    case 0:
    case 1:
        LoadSound(File, Length, Data[0] % SELECTORS == 1);
        break;
    case 2:
    {
        Y3DSTRING Text;
        Y3DTARRAY<FPhonemeWord> Words;
        ReadPhonemes(File, Length, Text, Words);
        break;
    }
    case 3:
        ScanSampleLoop(File, Length, 4);
        HasLoopMarker(File, Length);
        break;
    case 4:
        AIL_file_type(File, Length);
        DecodeCapped(File, Length);
        break;
    default:
    {
        FSoundBytes Compressed;
        if (AIL_compress_ADPCM(File, Length, Compressed))
        {
            DecodeCapped(Compressed.Data, Compressed.Size);
            AIL_mem_free_lock(Compressed.Data);
        }
    }
    }
    Leftovers.CollectIfAny();
    return 0;
}
