// Playing and stopping: a new sound takes the channel of its actor's slot or the one of the
// lowest priority; the voice starts at the next update.
#include <algorithm>

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoMilesAudioSubsystem.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
// A marker, not an object: it must not be dereferenced. PlaySound given this value stops the sound
// in a slot and starts nothing.
USound* const AllBitsSound = reinterpret_cast<USound*>(~uintptr_t(0));
constexpr uint32_t TRACE_SOUND_BIT = 0x80;
// Keeps the priority of a sound beyond its radius positive, so such sounds still rank by volume.
constexpr float MIN_PRIORITY_FACTOR = 0.0001f;
constexpr float MAX_PLAY_VOLUME = 2.f;

const char* SoundName(USound* Sound)
{
    return !Sound ? "NULL" : Sound == AllBitsSound ? "NULL" : Sound->GetName();
}

bool TracesSounds(UViewport* Viewport)
{
    return Viewport && Viewport->Actor && (Viewport->Actor->Level->UnHideFlag & TRACE_SOUND_BIT);
}

// PlaySound refuses sounds while the engine fast-forwards. A viewport without an engine counts as
// running normally.
bool FixedStep(UViewport* Viewport)
{
    UEngine* Engine = EngineOfViewport(Viewport);
    return Engine && Engine->FastForward;
}
}

UEngine* EngineOfViewport(UViewport* Viewport)
{
    auto* Client = Cast<UClient>(Viewport->GetOuter());
    return Client ? Client->Engine : nullptr;
}

// Needs a viewport with an actor, which PlaySound checks first. Music, the editor and centred
// audio without a view target use the player's own place; otherwise the game camera is the ear if
// there is one. Looking up the record may register the sound.
FVector UMilesAudioSubsystem::ListenerLocation(USound* Sound)
{
    APlayerPawn* Actor = Viewport->Actor;
    FSampleRecord* Record = Sound && Sound != AllBitsSound ? RecordOf(Sound) : nullptr;
    if (GIsEditor || (CenterAudioAroundPlayer && !Actor->ViewTarget) || (Record && Record->IsMusic))
        return Actor->Location;
    auto* GamePlayer = Cast<AZETH_PlayerPawn>(Actor);
    return GamePlayer && GamePlayer->Camera ? GamePlayer->Camera->Location : Actor->Location;
}

float UMilesAudioSubsystem::PriorityAt(USound* Sound, const FVector& Location, float Volume, float Radius)
{
    const float Distance = (Location - ListenerLocation(Sound)).Size();
    return Volume * std::max(MIN_PRIORITY_FACTOR, 1.f - Distance / Radius);
}

UBOOL UMilesAudioSubsystem::PlaySound(AActor* Actor, int32_t Id, USound* Sound, FVector Location, float Volume,
                                      float Radius, float Pitch, float StartTime)
{
    // Saved games replay stored radii: a zero radius is refused rather than trusted.
    if (Radius == 0.f)
    {
        GLog->Logf(NAME_Warning, "Miles: %s cannot play sound %s with radius 0", Actor ? Actor->GetName() : "None",
                   SoundName(Sound));
        return 0;
    }
    if (!Viewport || !Viewport->Actor || !Sound || FixedStep(Viewport) || !Actor || Actor->bDeleteMe)
        return 0;
    Volume = std::clamp(Volume, 0.f, MAX_PLAY_VOLUME);
    // Bits 1 to 3 of an id hold the slot. Slot 0 means any channel will do, so the id is replaced
    // by a fresh multiple of 16 and matches no earlier slotless sound: a counter of 0 gives -16,
    // the next call -32. The blocking bit 0 is lost with the old id.
    if ((Id & 14) == 0)
    {
        Id = NextUniqueId * 16 - 16;
        NextUniqueId--;
    }
    const float Priority = Sound == AllBitsSound ? 0.f : PriorityAt(Sound, Location, Volume, Radius);
    float FadeLevel = 0.f, FadeRate = 0.f;
    FSampleRecord* Record = Sound == AllBitsSound ? nullptr : RecordOf(Sound);
    if (Record && Record->IsMusic && !ArbitrateMusic(Actor, Sound, Id, Priority, FadeLevel, FadeRate))
        return 0;
    int32_t Chosen = -1;
    // Starting from the new sound's own priority means a channel of higher priority is never
    // taken, while an equal one is. Because ties also replace the choice, the lowest index among
    // the weakest channels wins.
    float Best = Priority;
    for (int32_t i = Channels - 1; i >= 0; i--)
    {
        FPlayingChannel& Channel = PlayingChannels[i];
        // Bit 0 is a flag, not part of the identity: ids 34 and 35 both mean slot 1 of the same
        // actor. A match ends the search whatever its priority, and a playing sound with the flag
        // set refuses its replacement.
        if ((Channel.Id & ~1) == (Id & ~1))
        {
            if (Channel.Id & 1)
            {
                if (ShowStats)
                    GLog->Logf("WARNING: %s Cannot play sound %s using slot %d, because it was blocked by %s",
                               Actor->GetName(), SoundName(Sound), (Id >> 1) & 7, SoundName(Channel.Sound));
                return 0;
            }
            Chosen = i;
            break;
        }
        if (Channel.Priority <= Best)
        {
            Chosen = i;
            Best = Channel.Priority;
        }
    }
    if (Chosen < 0)
    {
        if (ShowStats)
            GLog->Logf("WARNING: %s Cannot play sound %s using slot %d, because there are no free channels",
                       Actor->GetName(), SoundName(Sound), (Id >> 1) & 7);
        return 0;
    }
    // The old voice has to be released before the channel is overwritten below, since the channel
    // holds the pointer to it.
    StopChannel(Chosen);
    if (Sound == AllBitsSound)
        return 1;
    if (TracesSounds(Viewport))
        GLog->Logf("PLAY SOUND: Actor: %s Slot:%d ID:%d Volume:%.2f Radius:%.2f Pitch:%.2f Name:%s Time:%.2f",
                   Actor->GetName(), Chosen, Id, Volume, Radius, Pitch, Sound->GetName(), StartTime);
    // -1 stands for starting now, shifted by the actor's offset. Other values are kept as level
    // time; UpdateLipSync subtracts StartTime to find the position in the sound.
    if (StartTime == -1.f)
        StartTime = static_cast<float>(LastTime - Actor->StartTimeOffset);
    FPlayingChannel& Channel = PlayingChannels[Chosen];
    Channel = FPlayingChannel();
    Channel.Actor = Actor;
    Channel.Id = Id;
    Channel.Sound = Sound;
    Channel.Location = Location;
    Channel.Volume = Volume;
    Channel.Radius = Radius;
    Channel.Pitch = Pitch;
    Channel.Priority = Priority;
    Channel.StartTime = StartTime;
    Channel.FadeLevel = FadeLevel;
    Channel.FadeRate = FadeRate;
    // Music fade-outs divide by FadeTime, so it must not be zero.
    Channel.FadeTime = CHANNEL_FADE_TIME;
    Channel.LowPass = Actor->LowPass;
    Channel.HighPass = Actor->HighPass;
    return 1;
}

// Ends a channel at once and returns its voice for reuse. The reset at the end makes a second call
// harmless, because it finds no voice and so drops no reference twice.
void UMilesAudioSubsystem::StopChannel(int32_t Index)
{
    FPlayingChannel& Channel = PlayingChannels[Index];
    const bool Speaks = Channel.Sound && Channel.Sound != AllBitsSound && Channel.Sound->PhonemeWords.Count > 0;
    if (TracesSounds(Viewport))
        GLog->Logf("STOP SOUND: Slot:%d ID:%d Name:%s Channel:%8X", Index, Channel.Id, SoundName(Channel.Sound),
                   static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Channel.Voice)));
    // The mouth is closed while the channel still names its actor. A deleted actor or a program
    // that is shutting down gets no such call, as it may run script.
    if (GIsRunning && !GIsRequestingExit && Channel.Actor && !Channel.Actor->bDeleteMe && Speaks)
        CloseMouth(Channel);
    if (FVoice* Voice = Channel.Voice)
    {
        if (Viewport && Viewport->Actor && !Channel.InAmbientSlot() && !GIsEditor && Channel.Actor)
            RemoveSoundRecordById(Viewport->Actor->XLevel->SoundRecords, Channel.Id);
        // The stream is tested first because its handle alone decides how it is closed; only then
        // does the channel's 3-D flag choose between the two sample kinds.
        if (Voice->Stream)
            AIL_close_stream(Voice->Stream);
        else if (Channel.Is3D)
            AIL_stop_3D_sample(Voice->Sample3D);
        else if (Voice->Sample2D)
            AIL_quick_unload(Voice->Sample2D);
        Voice->Stream = nullptr;
        Voice->Sample2D = nullptr;
        Voice->IsStream = 0;
        Voice->Free = 1;
        if (FSampleRecord* Record = Channel.Sound ? Channel.Sound->Handle : nullptr)
        {
            if (--Record->RefCount < 0)
                appErrorf("Miles: Invalid Reference");
            // The length is subtracted here and added again by SweepRecords. A stop at 100 of a 3
            // second sound stores 97, and 97 + 3 + 5 lets the data go after 105.
            Record->LastStop = Clock() - Record->PlaySeconds();
        }
    }
    Channel = FPlayingChannel();
}

// Only ambient sounds are cut off. Others play on without an owner, so later updates cannot move
// the actor's mouth.
void UMilesAudioSubsystem::StopSound(AActor* Actor)
{
    check(Actor);
    check(Actor->IsValid());
    for (int32_t i = 0; i < Channels; i++)
    {
        FPlayingChannel& Channel = PlayingChannels[i];
        if (Channel.Actor != Actor)
            continue;
        if (Channel.InAmbientSlot())
        {
            StopChannel(i);
            continue;
        }
        // The saved record has to go now: once the actor is cleared, StopChannel no longer removes
        // it.
        if (!GIsEditor && Actor->XLevel)
            RemoveSoundRecordById(Actor->XLevel->SoundRecords, Channel.Id);
        Channel.Actor = nullptr;
    }
}
