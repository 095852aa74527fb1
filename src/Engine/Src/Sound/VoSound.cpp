// Sounds and music as package objects, and the loading of a sound's bytes.
#include "VoSound.h"

#include "CoreGlobals.h"
#include "VoArchive.h"
#include "VoClientClasses.h"
#include "VoConfig.h"
#include "VoLinker.h"

UAudioSubsystem* GAudio = nullptr;

namespace
{
constexpr const char* AUDIO_SECTION = "Miles.MilesAudioSubsystem";

// A lazy byte array in a package: attached to the reader and, unless lazy loading is on,
// loaded at once through its own loader (at every package version). Saving writes the bytes,
// loading them first when they are still in the file, so that a lazily loaded object saves
// whole; a counting archive only counts them.
void SerializeSoundBytes(FArchive& Ar, TLazyArray<uint8_t>& Bytes)
{
    if (Ar.IsLoading())
    {
        UBOOL Unused = 0;
        const int32_t SkipTo = appBeginLazyArrayLoad(Ar, Bytes, Unused);
        if (Bytes.SavedArchive != &Ar)
        {
            Ar << static_cast<TArray<uint8_t>&>(Bytes);
            return;
        }
        if (!GLazyLoad)
            Bytes.Load();
        appEndLazyArrayLoad(Ar, Bytes, SkipTo, 1);
    }
    else if (Ar.IsSaving())
    {
        Bytes.TLazyArray<uint8_t>::Load();
        Ar << Bytes;
    }
    else
        Ar.CountBytes(Bytes.Num(), Bytes.Num());
}

bool WantsLowSoundQuality()
{
    UBOOL Low = 0;
    return GConfig && GConfig->GetBool(AUDIO_SECTION, "LowSoundQuality", Low) && Low;
}
}

float USound::DurationOf(const uint8_t* Data, uint32_t Size)
{
    FWaveInfo Info;
    if (!ReadWaveInfo(Data, Size, Info))
        return 0.f;
    const double BitsPerSecond = double(Info.BitsPerSample) * Info.Channels * Info.SampleRate;
    return BitsPerSecond != 0.0 ? static_cast<float>(Info.DataSize * 8.0 / BitsPerSecond) : 0.f;
}

void FSoundData::Load()
{
    if (SavedPosition <= 0)
        return;
    TLazyArray<uint8_t>::Load();
    Owner->Duration = USound::DurationOf(GetData(), static_cast<uint32_t>(Num()));
    if (WantsLowSoundQuality() && !GIsEditor)
    {
        const int32_t Kept = static_cast<int32_t>(HalveWaveQuality(GetData(), static_cast<uint32_t>(Num())));
        if (Kept < Num())
            Remove(Kept, Num() - Kept);
    }
    Owner->DataSize = Num();
    if (GAudio && !GIsEditor)
        GAudio->RegisterSound(Owner);
}

float FSoundData::GetDuration()
{
    TLazyArray<uint8_t>::Load();
    return USound::DurationOf(GetData(), static_cast<uint32_t>(Num()));
}

float USound::GetDurationCached()
{
    if (Duration < 0.f)
        Duration = Data.GetDuration();
    return Duration;
}

void USound::Destroy()
{
    if (GAudio)
        GAudio->UnregisterSound(this);
    UObject::Destroy();
}

void USound::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << FileKind;
    SerializeSoundBytes(Ar, Data);
}

void UMusic::Destroy()
{
    if (GAudio)
        GAudio->UnregisterMusic(this);
    UObject::Destroy();
}

void UMusic::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << FileKind;
    SerializeSoundBytes(Ar, Data);
    if (Ar.IsLoading())
        DataSize = Data.Num();
}
