// Music: one piece at a time, heard at the listener. New music outside the ambient slot
// cross-fades the old out over three seconds and becomes the player's current music, which the
// update keeps playing through the player's HUD; ambient music fades in and never interrupts
// the player's music.
#include "CoreGlobals.h"
#include "VoGameplayClasses.h"
#include "VoMilesAudioSubsystem.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
constexpr float MUSIC_FADE_RATE = 1.f / 3.f;
constexpr float HUD_MUSIC_VOLUME = 2.f;
constexpr float HUD_MUSIC_RADIUS = 1000000.f;

bool InAmbientSlot(int32_t Id)
{
    return (Id & 14) == AMBIENT_SLOT_ID;
}
}

bool UMilesAudioSubsystem::IsMusicChannel(const FPlayingChannel& Channel)
{
    const FSampleRecord* Record = Channel.Id ? RecordOf(Channel.Sound) : nullptr;
    return Record && Record->IsMusic;
}

bool UMilesAudioSubsystem::ArbitrateMusic(AActor* Actor, USound* Sound, int32_t Id, float Priority, float& FadeLevel,
                                          float& FadeRate)
{
    const bool Ambient = InAmbientSlot(Id);
    for (int32_t i = 0; i < Channels; i++)
    {
        FPlayingChannel& Channel = PlayingChannels[i];
        if (!IsMusicChannel(Channel) || Channel.FadeRate < 0.f)
            continue;
        if (Channel.Sound == Sound)
            return false;
        if (Ambient && (!Channel.InAmbientSlot() || Channel.Priority > Priority))
            return false;
        Channel.FadeRate = -1.f / Channel.FadeTime;
    }
    if (!Ambient)
    {
        if (auto* Player = Cast<AZETH_PlayerPawn>(Actor->Level ? Actor->Level->Player : nullptr))
            Player->CurrentMusic = Sound;
    }
    FadeLevel = Ambient ? 0.f : 1.f;
    FadeRate = MUSIC_FADE_RATE;
    return true;
}

void UMilesAudioSubsystem::UpdateMusic()
{
    auto* Pawn = Cast<AZETH_PlayerPawn>(Viewport->Actor);
    if (!Pawn)
        return;
    bool Playing = false;
    for (int32_t i = 0; i < Channels; i++)
    {
        FPlayingChannel& Channel = PlayingChannels[i];
        if (!IsMusicChannel(Channel) || Channel.InAmbientSlot())
            continue;
        if (Channel.Sound == Pawn->CurrentMusic)
            Playing = true;
        else
            Channel.FadeRate = -1.f / Channel.FadeTime;
    }
    // Music whose voice would not start (a stream whose file is missing) waits for the next
    // choice of music instead of failing again every frame.
    if (Pawn->CurrentMusic != FailedMusic)
        FailedMusic = nullptr;
    if (!Pawn->CurrentMusic || Playing || Pawn->CurrentMusic == FailedMusic || !Pawn->myHUD)
        return;
    AHUD* Hud = Pawn->myHUD;
    PlaySound(Hud, Hud->GetIndex() * 16, Pawn->CurrentMusic, Hud->Location, HUD_MUSIC_VOLUME, HUD_MUSIC_RADIUS, 1.f,
              -1.f);
}

void UMilesAudioSubsystem::NoteFailedStart(const FPlayingChannel& Channel)
{
    auto* Pawn = Viewport && Viewport->Actor ? Cast<AZETH_PlayerPawn>(Viewport->Actor) : nullptr;
    if (Pawn && Pawn->CurrentMusic && Pawn->CurrentMusic == Channel.Sound)
        FailedMusic = Channel.Sound;
}
