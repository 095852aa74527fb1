// The subsystem's console commands: the output's master volume, the statistics switches, and
// the 3-D providers by their ini names.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CoreGlobals.h"
#include "VoConfig.h"
#include "VoMilesAudioSubsystem.h"
#include "VoParse.h"
#include "VoText.h"

namespace
{
// The console value is halved before the clamp, so 100 gives 50 and 254 or more reaches the
// ceiling of 127.
constexpr float MASTER_VOLUME_SCALE = 0.5f;
constexpr float MAX_LAYER_VOLUME = 127.f;
}

UBOOL UMilesAudioSubsystem::Exec(const char* Cmd, FOutputDevice& Ar)
{
    const char* Str = Cmd;
    if (ParseCommand(Str, "SetMasterVolume"))
    {
        // A value that reads as NaN would pass the clamp: it counts as silence.
        const float Value = appAtof(Str) * MASTER_VOLUME_SCALE;
        const float Volume = std::isnan(Value) ? 0.f : std::clamp(Value, 0.f, MAX_LAYER_VOLUME);
        // The cast drops the fraction: an input of 25 becomes 12.5 and is set as 12.
        AIL_set_digital_master_volume(static_cast<int32_t>(Volume));
        return 1;
    }
    if (ParseCommand(Str, "ASTAT"))
    {
        if (ParseCommand(Str, "Audio"))
        {
            ShowStats = !ShowStats;
            return 1;
        }
        if (ParseCommand(Str, "Detail"))
        {
            ShowStatsDetail = !ShowStatsDetail;
            return 1;
        }
        // ASTAT followed by some other word changes no switch and is reported as not handled.
        return 0;
    }
    if (ParseCommand(Str, "GetSoundProviders"))
    {
        FString Names;
        for (int32_t i = 0; i < ProviderCount; i++)
            Names += *FString::Printf(i ? " %s" : "%s", *CleanProviderName(*Providers[i].Name));
        Ar.Log(*Names);
        return 1;
    }
    if (ParseCommand(Str, "GetCurrentSoundProvider"))
    {
        FString Chosen;
        // The answer comes from the stored setting, not from SelectedProvider, and stays an empty
        // line when the key has no value.
        GConfig->GetString(MILES_SECTION, "AudioProvider", Chosen);
        Ar.Log(*Chosen);
        return 1;
    }
    if (ParseCommand(Str, "SetSoundProvider"))
    {
        for (int32_t i = 0; i < ProviderCount; i++)
        {
            // The whole rest of the command must equal the cleaned name, case included; without a
            // match the settings stay as they are, yet the command counts as handled.
            if (std::strcmp(*CleanProviderName(*Providers[i].Name), Str) != 0)
                continue;
            SelectedProvider = static_cast<uint8_t>(i);
            // Provider 0 switches 3-D hardware off. Both fields are set before PostEditChange so
            // that it runs with the new pair.
            Use3DHardware = i > 0;
            PostEditChange();
            break;
        }
        return 1;
    }
    return 0;
}
