// The steps of music and lip sync whose owner has not landed: music arbitration when a sound
// starts, the player's music in the update, lip sync and closing the mouth. Each does nothing
// yet and warns once, the first time it is reached, so that a log shows what is missing.
#include "CoreGlobals.h"
#include "VoMilesAudioSubsystem.h"

namespace
{
void AnnounceOnce(bool& Announced, const char* Step)
{
    if (Announced)
        return;
    Announced = true;
    GLog->Logf(NAME_Warning, "%s is not built yet: it does nothing", Step);
}
}

bool UMilesAudioSubsystem::ArbitrateMusic(USound*, int32_t, float, float&, float&)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UMilesAudioSubsystem::ArbitrateMusic");
    return true;
}

void UMilesAudioSubsystem::UpdateMusic()
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UMilesAudioSubsystem::UpdateMusic");
}

void UMilesAudioSubsystem::UpdateLipSync(FPlayingChannel&)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UMilesAudioSubsystem::UpdateLipSync");
}

void UMilesAudioSubsystem::CloseMouth(FPlayingChannel&)
{
    static bool Announced = false;
    AnnounceOnce(Announced, "UMilesAudioSubsystem::CloseMouth");
}
