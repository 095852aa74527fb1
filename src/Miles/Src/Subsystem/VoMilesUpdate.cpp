// The frame's update: pausing, the ambient sounds of actors near the listener, and every
// channel moved with its actor, its pan, volume, fade and Doppler factor worked out and its voice
// started or updated; then the release sweep of the records.
#include <algorithm>
#include <cmath>

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoGameEngineEvents.h"
#include "VoLevel.h"
#include "VoMarkerClasses.h"
#include "VoMilesAudioSubsystem.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
// Two bits, 0x4000 and 0x800, of which the second is also SHOW_AnimateLights. Update is content
// with either one.
constexpr int32_t REAL_TIME_FLAGS = 0x4800;
// The view's switch that lets lights change over time.
constexpr int32_t SHOW_AnimateLights = 0x800;
constexpr float AMBIENT_RADIUS_SCALE = 25.f;
constexpr float PITCH_SCALE = 64.f;
constexpr float PAN_SCALE = 111.125f;
constexpr int32_t SURROUND_PAN = 192;
constexpr float PROVIDER_SCALE = 0.01905f;
constexpr float NEAR_FRACTION = 0.1f;

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

// A vector in the listener's frame.
FVector InFrame(const FVector& V, const FCoords& Frame)
{
    // Only turns the vector. A position must have the frame's origin subtracted beforehand; a
    // velocity must not.
    return FVector(Dot(V, Frame.XAxis), Dot(V, Frame.YAxis), Dot(V, Frame.ZAxis));
}

// The added 1 keeps the radius above zero: SoundRadius 0 reaches 25 units and 63 reaches 1600.
float AmbientRadius(const AActor* Actor)
{
    return (Actor->SoundRadius + 1) * AMBIENT_RADIUS_SCALE;
}

// Gives each actor a block of 16 ids, so its ambient sound can be found again by id alone. The
// actor with index 5 gets 80 + AMBIENT_SLOT_ID.
int32_t AmbientId(const AActor* Actor)
{
    return Actor->GetIndex() * 16 + AMBIENT_SLOT_ID;
}

// The volume of a light's ambient sound follows the light's brightness at this moment: the
// renderer's light function scales it and keeps it within 0 ... 1 (without a renderer only
// the limit applies).
float FollowLight(URenderBase* Render, UBOOL Animate, AActor* Light, float Volume)
{
    if (!Render)
        return std::clamp(Volume, 0.f, 1.f);
    FPlane Color;
    Render->LightTypeBrightness(Animate, Light, Volume, Color);
    return Volume;
}

// Starts the channel's fade out, or stops it when it has faded already.
void FadeOut(UMilesAudioSubsystem& Audio, int32_t Index)
{
    FPlayingChannel& Channel = Audio.PlayingChannels[Index];
    // The rate is a change per second: a FadeTime of 0.5 gives -2, so a full level is gone in half
    // a second. UpdateChannel applies it and stops the channel; calling this again each frame sets
    // the same rate.
    if (Channel.FadeLevel <= 0.f)
        Audio.StopChannel(Index);
    else
        Channel.FadeRate = -1.f / Channel.FadeTime;
}
}

// Walks all MAX_VOICES entries and not just the first Channels. Paused is stored even if nothing
// plays, so Update calls this only when the state changes.
void UMilesAudioSubsystem::PauseVoices(bool Pause)
{
    Paused = Pause;
    for (int32_t i = 0; i < MAX_VOICES; i++)
    {
        const FPlayingChannel& Channel = PlayingChannels[i];
        FVoice* Voice = Channel.Voice;
        if (!Voice)
            continue;
        // The stream is tested first, ahead of Is3D, in the same order that UpdateChannel uses to
        // ask whether a voice is done.
        if (Voice->Stream)
            AIL_pause_stream(Voice->Stream, Pause ? 1 : 0);
        else if (Channel.Is3D)
            Pause ? AIL_pause_3D_sample(Voice->Sample3D) : AIL_start_3D_sample(Voice->Sample3D);
        else
            Pause ? AIL_quick_pause(Voice->Sample2D) : AIL_quick_resume(Voice->Sample2D);
    }
}

// Reads Viewport->Actor unchecked; Update has tested it before the call.
void UMilesAudioSubsystem::StartAmbientSounds()
{
    ULevel* Level = Viewport->Actor->XLevel;
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        AActor* Actor = Level->Actors(i);
        if (!Actor || !Actor->AmbientSound || !Actor->SoundVolume)
            continue;
        const float Radius = AmbientRadius(Actor);
        if ((Actor->Location - ListenerLocation(Actor->AmbientSound)).Size() > Radius)
            continue;
        const int32_t Id = AmbientId(Actor);
        bool Playing = false;
        // A channel that is still fading out keeps its id and counts as playing, so the actor gets
        // no second channel meanwhile.
        for (int32_t j = 0; j < Channels && !Playing; j++)
            Playing = PlayingChannels[j].Id == Id;
        // RefreshAmbientChannels runs later in the same update and sets volume, radius and pitch
        // anew for a channel that stays audible.
        if (!Playing)
            PlaySound(Actor, Id, Actor->AmbientSound, Actor->Location, Actor->SoundVolume * AmbientFactor / 255.f,
                      Radius, Actor->SoundPitch / PITCH_SCALE, -1.f);
    }
}

// Keeps ambient channels in step with their actors' present settings. Those that should end are
// faded, not cut: the actor is out of range, has another ambient sound, or the view is not running
// in real time.
void UMilesAudioSubsystem::RefreshAmbientChannels(bool RealTime)
{
    APlayerPawn* ViewActor = Viewport->Actor;
    AActor* ViewTarget = ViewActor->ViewTarget ? ViewActor->ViewTarget : ViewActor;
    UEngine* Engine = EngineOfViewport(Viewport);
    URenderBase* Render = Engine ? Engine->Render : nullptr;
    const UBOOL Animate = (ViewActor->ShowFlags & SHOW_AnimateLights) ? 1 : 0;
    for (int32_t i = 0; i < Channels; i++)
    {
        FPlayingChannel& Channel = PlayingChannels[i];
        if (!Channel.Id || !Channel.InAmbientSlot())
            continue;
        AActor* Actor = Channel.Actor;
        check(Actor);
        const float Radius = AmbientRadius(Actor);
        if ((Actor->Location - ListenerLocation(Channel.Sound)).Size() > Radius ||
            Actor->AmbientSound != Channel.Sound || !RealTime)
        {
            FadeOut(*this, i);
            continue;
        }
        // Without reverb, sounds do not cross the water's surface. The view target's script answer
        // must equal 1 for an actor in a water zone and 0 otherwise; an answer of 0 with the actor
        // under water fades the channel.
        if (!UseReverb)
        {
            FIntResultParms Parms{};
            ViewTarget->CallEvent(ViewTarget->FindFunctionOrFail(FName("UnderWaterSounds")), &Parms);
            AZoneInfo* Zone = Actor->Region.Zone;
            if (Parms.ReturnValue != (Zone && Zone->bZoneIsWater ? 1 : 0))
            {
                FadeOut(*this, i);
                continue;
            }
        }
        // The factor 2 holds full volume over the inner half of the radius. At SoundVolume 255 and
        // AmbientFactor 1 the volume is 2, and UpdateChannel's limit of 100 hides the falloff
        // until the distance passes Radius / 2.
        Channel.Volume = 2.f * Actor->SoundVolume * AmbientFactor / 255.f;
        if (Actor->LightType)
            Channel.Volume = FollowLight(Render, Animate, Actor, Channel.Volume * Actor->LightBrightness / 255.f);
        Channel.Radius = Radius;
        Channel.Pitch = Actor->SoundPitch / PITCH_SCALE;
    }
}

// Ambient sounds are started and refreshed before the channel loop, so that a new one gets its
// voice in the same frame. Records are swept last, when this frame's stops and starts are settled.
void UMilesAudioSubsystem::Update(FPointRegion, FCoords& Listener)
{
    if (!Viewport || !Viewport->Actor)
        return;
    APlayerPawn* ViewActor = Viewport->Actor;
    ALevelInfo* Level = ViewActor->Level;
    const bool RealTime = (ViewActor->ShowFlags & REAL_TIME_FLAGS) && appStricmp(*Level->Pauser, "") == 0;
    // Acts only when the state changes, and not in the editor, where voices are left running.
    if (!GIsEditor && RealTime && Paused)
        PauseVoices(false);
    else if (!GIsEditor && !RealTime && !Paused)
        PauseVoices(true);
    // The limits keep a clock that went backwards from reversing a fade, and a long stall from
    // counting as more than one second.
    const float DeltaTime = std::clamp(static_cast<float>(Level->TimeSeconds - LastTime), 0.f, 1.f);
    if (ViewActor->IsA(AZETH_PlayerPawn::StaticClass()))
        UpdateMusic();
    if (RealTime)
        StartAmbientSounds();
    // Also runs when the view is not in real time, as that is what makes the ambient channels fade
    // out.
    RefreshAmbientChannels(RealTime);
    for (int32_t i = 0; i < Channels; i++)
        UpdateChannel(i, Listener, DeltaTime);
    SweepRecords();
    LastTime = Level->TimeSeconds;
}

// Stops a finished voice, follows the actor, then works out pan, volume and Doppler before it
// starts or updates the voice. PlayingChannels entries without a voice get one here, so the first
// values they play with are already right.
void UMilesAudioSubsystem::UpdateChannel(int32_t Index, const FCoords& Listener, float DeltaTime)
{
    FPlayingChannel& Channel = PlayingChannels[Index];
    if (Channel.Actor)
        check(Channel.Actor->IsValid());
    if (!Channel.Id)
        return;
    if (FVoice* Voice = Channel.Voice)
    {
        const bool Done = Voice->Stream    ? AIL_stream_status(Voice->Stream) == SMP_DONE
                          : Channel.Is3D ? AIL_3D_sample_status(Voice->Sample3D) == SMP_DONE
                                         : AIL_quick_status(Voice->Sample2D) == QSTAT_DONE;
        if (Done)
        {
            StopChannel(Index);
            return;
        }
    }
    FSampleRecord* Record = RecordOf(Channel.Sound);
    if (!Record)
        return;
    if (Channel.Sound->PhonemeWords.Count > 0)
        UpdateLipSync(Channel);
    APlayerPawn* ViewActor = Viewport->Actor;
    AActor* ViewTarget = ViewActor->ViewTarget ? ViewActor->ViewTarget : ViewActor;
    if (Channel.Actor)
    {
        Channel.Location = Channel.Actor->Location;
        // The velocity is relative to the view target, so moving along with a sound gives no
        // shift. Dialogue gets zero, which holds its Doppler factor at 1.
        Channel.Velocity = Record->IsDialog ? FVector(0, 0, 0) : Channel.Actor->Velocity - ViewTarget->Velocity;
    }
    Channel.Priority = PriorityAt(Channel.Sound, Channel.Location, Channel.Volume, Channel.Radius);
    FVector Local(0, 0, 0);
    // Music keeps the zero vector, which puts it at the listener: no distance and a centred pan.
    if (!Record->IsMusic)
    {
        Local = InFrame(Channel.Location - Listener.Origin, Listener);
    }
    if (ReverseStereo)
        Local.X = -Local.X;
    FVoiceUpdate Values;
    Values.Velocity = InFrame(Channel.Velocity, Listener) * PROVIDER_SCALE;
    // Taking Z without its sign gives a sound behind the listener the same pan as its mirror image
    // in front, and keeps the angle within a quarter turn to either side.
    float Angle = std::atan2(Local.X, std::fabs(Local.Z));
    const float Distance = Local.Size();
    // Close to the listener a small step would swing the angle widely, so it shrinks with the
    // distance. With a radius of 1000 the zone is 100 units, and at 50 the angle is halved.
    if (Distance < Channel.Radius * NEAR_FRACTION)
        Angle = Angle * Distance / (Channel.Radius * NEAR_FRACTION);
    // Straight ahead gives 63, a quarter turn to one side 118 and to the other 7.
    Values.Pan = std::clamp(static_cast<int32_t>(Angle * PAN_SCALE / static_cast<float>(PI) + 63.f), 0, 127);
    // Must come before Z loses its sign below, and after the clamp above, which would cut 192 to
    // 127.
    if (Local.Z < 0.f && UseSurround)
        Values.Pan = SURROUND_PAN;
    if (!UseSurround)
        Local.Z = std::fabs(Local.Z);
    // Distance was taken beforehand, so in mono the volume still falls off by the true distance.
    if (!UseStereo)
    {
        Local.X = Local.Y = 0.f;
        Values.Pan = 64;
    }
    // A straight-line falloff to zero at the radius: at 250 units of 1000 with volume 1 the result
    // is 75. Music is not weakened by distance.
    const float Attenuation = Record->IsMusic ? 1.f : std::clamp(1.f - Distance / Channel.Radius, 0.f, 1.f);
    Values.Volume = std::clamp(static_cast<int32_t>(Attenuation * Channel.Volume * 100.f), 0, 100);
    if (Channel.FadeRate != 0.f)
    {
        Channel.FadeLevel = std::clamp(Channel.FadeLevel + Channel.FadeRate * DeltaTime, 0.f, 1.f);
        Values.Volume = static_cast<int32_t>(Values.Volume * Channel.FadeLevel);
        // During a fade, a volume that rounds down to 0 ends the channel, whether the fade or the
        // distance brought it there.
        if (Values.Volume == 0)
        {
            StopChannel(Index);
            return;
        }
    }
    if (Channel.Actor)
    {
        // Toward points from the listener to the sound, so moving away lowers the factor. With
        // DopplerSpeed 1000, receding at 200 gives 0.8 and approaching at 200 gives 1.2.
        const FVector Toward = (Channel.Location - ListenerLocation(Channel.Sound)).SafeNormal();
        Values.Doppler = std::clamp(1.f - Dot(Toward, Channel.Velocity) / DopplerSpeed, 0.5f, 2.f);
    }
    Values.Position = Local * PROVIDER_SCALE;
    if (!Channel.Voice)
    {
        // A failed start frees the channel at once, so it is not tried again on the next frame.
        if (!StartVoice(Channel, *Record, Values))
        {
            NoteFailedStart(Channel);
            StopChannel(Index);
            return;
        }
        // Reached only in the frame the voice starts, so each sound is recorded once. Ambient
        // sounds, sounds without an actor and the editor are left out.
        if (!Channel.InAmbientSlot() && !GIsEditor && Channel.Actor)
            AddSoundRecord(ViewActor->XLevel->SoundRecords, Channel.Actor, Channel.Id, Channel.Sound->GetPathText(),
                           Channel.Volume, Channel.Radius, Channel.Pitch, Channel.StartTime);
        return;
    }
    UpdateVoice(Channel, *Record, Values);
    // Stored after the update, so the voice still carries the previous pan when UpdateVoice
    // begins.
    Channel.Voice->Pan = Values.Pan;
}
