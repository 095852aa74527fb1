// An actor's animation over one tick: the tween into a sequence, the sequence itself with the
// notifies its mesh places on it, and what happens at its end. A tick's time is spent in at
// most four passes, each ending at a tween's end, a notify or the sequence's end.
#include "VoActorTickPrivate.h"

#include <algorithm>
#include <cmath>

#include "Actor/VoActorEvents.h"
#include "VoEngineEvents.h"
#include "VoEngineNatives.h"
#include "VoItemClasses.h"
#include "VoMesh.h"
#include "VoScript.h"

namespace
{
constexpr int32_t MAX_ANIM_PASSES = 4;
// How the end of a sequence travels to simulated copies: the frame in 1/10000, the rate in
// 1/5000, as 16-bit values.
constexpr float SIM_FRAME_SCALE = 10000.f;
constexpr float SIM_RATE_SCALE = 5000.f;
constexpr float SIM_RATE_MAX = 32767.f;

// What is left of Remaining after the frame moved from Old to Frame and stopped at Stop.
float TimeBeyond(float Frame, float Stop, float Old, float Remaining)
{
    return Frame == Old ? 0.f : std::fabs((Frame - Stop) * Remaining / (Frame - Old));
}

void SendAnimEnd(AActor* Actor, bool bSimulatedPawn)
{
    if (!bSimulatedPawn)
        SendActorEvent(Actor, ENGINE_AnimEnd);
}

// The rate the sequence plays at: a negative AnimRate follows the actor's speed.
float PlayRate(const AActor* Actor)
{
    if (Actor->AnimRate < 0.f)
        return std::max(Actor->AnimMinRate, -Actor->AnimRate * Actor->Velocity.Size());
    return Actor->bAnimReverse ? -Actor->AnimRate : Actor->AnimRate;
}

// The notify the frame passed on its way from Old to New that lies nearest to Old; the first
// of equals. None without notifies to fire.
const FMeshNotify* NextNotify(const AActor* Actor, float Old, float New)
{
    if (!Actor->bAnimNotify || !Actor->Mesh)
        return nullptr;
    const FMeshSequence* Sequence = Actor->Mesh->FindAnimSeq(Actor->AnimSequence);
    if (!Sequence)
        return nullptr;
    const bool bForward = New >= Old;
    const FMeshNotify* Nearest = nullptr;
    for (int32_t i = 0; i < Sequence->Notifies.Num(); i++)
    {
        const FMeshNotify& Notify = Sequence->Notifies(i);
        const bool bPassed = bForward ? Notify.Time > Old && Notify.Time <= New : Notify.Time >= New && Notify.Time < Old;
        if (bPassed && (!Nearest || std::fabs(Notify.Time - Old) < std::fabs(Nearest->Time - Old)))
            Nearest = &Notify;
    }
    return Nearest;
}

// A notify runs the function of its name when the actor's class has one.
void CallNotify(AActor* Actor, FName Function)
{
    if (UFunction* Found = Actor->FindFunction(Function))
        Actor->CallEvent(Found, nullptr);
}

bool WaitsForAnimEnd(AActor* Actor)
{
    const FStateFrame* Frame = Actor->GetStateFrame();
    return Frame && Frame->LatentAction == ENGINE_NATIVE_AActor_PollFinishAnim;
}

// A tween into the sequence reaches its first frame; false while it still runs.
bool TweenPass(AActor* Actor, float& Remaining, bool bSimulatedPawn)
{
    const float Old = Actor->AnimFrame;
    Actor->AnimFrame += Remaining * Actor->TweenRate;
    if (Actor->AnimFrame < 0.f)
        return false;
    Remaining = TimeBeyond(Actor->AnimFrame, 0.f, Old, Remaining);
    Actor->AnimFrame = Actor->TweenAnimFrame;
    if (Actor->AnimRate == 0.f)
    {
        Actor->bAnimEnded = 1;
        SendAnimEnd(Actor, bSimulatedPawn);
    }
    return true;
}

// A sequence that does not loop stops at its end.
void EndOnce(AActor* Actor, float Old, float End, float& Remaining, bool bSimulatedPawn)
{
    Remaining = TimeBeyond(Actor->AnimFrame, End, Old, Remaining);
    Actor->AnimFrame = End;
    Actor->bAnimEnded = 1;
    Actor->AnimRate = 0.f;
    SendAnimEnd(Actor, bSimulatedPawn);
    if (Actor->RemoteRole < ROLE_SimulatedProxy && !Actor->IsA(AWeapon::StaticClass()))
    {
        Actor->SimAnim.X = Actor->AnimFrame * SIM_FRAME_SCALE;
        Actor->SimAnim.Y = std::min(Actor->AnimRate * SIM_RATE_SCALE, SIM_RATE_MAX);
    }
}

// A looping sequence wraps to its other end with the time it overshot.
void Wrap(AActor* Actor, float Old, bool bBackward, float& Remaining, bool bSimulatedPawn)
{
    if (Actor->AnimFrame >= 1.f || Actor->AnimFrame < 0.f)
    {
        Remaining = TimeBeyond(Actor->AnimFrame, bBackward ? 0.f : 1.f, Old, Remaining);
        Actor->AnimFrame = bBackward ? 1.f : 0.f;
    }
    else
    {
        Remaining = 0.f;
    }
    if (bBackward || Old < 1.f)
    {
        if (WaitsForAnimEnd(Actor))
            Actor->bAnimEnded = 1;
        SendAnimEnd(Actor, bSimulatedPawn);
    }
}

// One pass of the sequence itself; false when the tick's time is spent within it.
bool PlayPass(AActor* Actor, float& Remaining, bool bSimulatedPawn)
{
    const float Old = Actor->AnimFrame;
    const float Rate = PlayRate(Actor);
    Actor->AnimFrame += Rate * Remaining;
    if (const FMeshNotify* Notify = NextNotify(Actor, Old, Actor->AnimFrame))
    {
        Remaining = TimeBeyond(Actor->AnimFrame, Notify->Time, Old, Remaining);
        Actor->AnimFrame = Notify->Time;
        CallNotify(Actor, Notify->Function);
        return true;
    }
    const bool bBackward = Rate < 0.f;
    if (bBackward ? Actor->AnimFrame > 0.f : Actor->AnimFrame < 1.f)
        return false;
    if (Actor->bAnimLooping)
        Wrap(Actor, Old, bBackward, Remaining, bSimulatedPawn);
    else
        EndOnce(Actor, Old, bBackward ? 0.f : 1.f, Remaining, bSimulatedPawn);
    return true;
}
}

void TickAnimation(AActor* Actor, float DeltaSeconds, bool bSimulatedPawn)
{
    float Remaining = DeltaSeconds;
    for (int32_t Pass = 0; Pass < MAX_ANIM_PASSES; Pass++)
    {
        const bool bTweening = Actor->AnimFrame < 0.f;
        const float Rate = bTweening ? Actor->TweenRate : Actor->AnimRate;
        if (Rate == 0.f || Remaining <= 0.f)
            return;
        const bool bGoesOn = bTweening ? TweenPass(Actor, Remaining, bSimulatedPawn)
                                       : PlayPass(Actor, Remaining, bSimulatedPawn);
        if (!bGoesOn)
            return;
    }
}
