// The animation natives of vertex-mesh actors: they start a one-shot or looping sequence of
// the actor's mesh or a tween into a pose, and answer questions about it. They only set the
// animation fields; the actor tick advances the frame. Each start also fills SimAnim, the
// packed copy of the animation that simulated proxies receive: X = 10000 x frame, Y = 5000 x
// rate (at most 32767), Z = 1000 x tween rate, W = 10000 x the last frame's start, negative
// for a looping sequence.
#include <algorithm>

#include "VoEngineNatives.h"
#include "VoNativeTrace.h"

#include "VoActor.h"
#include "VoMesh.h"

namespace
{
constexpr float SIM_MAX_RATE = 32767.f;

// The sequence, or a warning through the frame ("<Native>: No mesh", "<Native>: Sequence '%s'
// not found in Mesh '%s'") and null.
const FMeshSequence* FindSequenceOrWarn(FFrame& Stack, const AActor* Actor, FName Sequence, const char* Native)
{
    if (!Actor->Mesh)
    {
        Stack.Logf("%s: No mesh", Native);
        return nullptr;
    }
    const FMeshSequence* Found = Actor->Mesh->FindAnimSeq(Sequence);
    if (!Found)
        Stack.Logf("%s: Sequence '%s' not found in Mesh '%s'", Native, *Sequence, Actor->Mesh->GetName());
    return Found;
}

// The rate in effect: the sequence's own while it plays, the tween's while tweening into it.
float RateInEffect(const AActor* Actor)
{
    return Actor->AnimFrame >= 0.f ? Actor->AnimRate : Actor->TweenRate;
}

bool IsAnimating(const AActor* Actor)
{
    return Actor->AnimSequence != FName(NAME_None) && RateInEffect(Actor) != 0.f;
}

// The rate of the tween into a new sequence of N frames and the frame the sequence starts at,
// shared by PlayAnim and LoopAnim; NoTweenFrame is the start frame without a tween.
void ChooseTween(AActor* Actor, float TweenTime, float N, float NoTweenFrame)
{
    if (Actor->AnimLast == 0.f)
    {
        // A one-frame sequence only tweens into its pose.
        Actor->AnimMinRate = 0.f;
        Actor->OldAnimRate = 0.f;
        Actor->bAnimNotify = 0;
        Actor->TweenRate = TweenTime > 0.f ? 1.f / TweenTime : 10.f;
        Actor->AnimRate = 0.f;
        Actor->AnimFrame = -1.f / N;
    }
    else if (TweenTime > 0.f)
    {
        Actor->TweenRate = 1.f / (N * TweenTime);
        Actor->AnimFrame = -1.f / N;
    }
    else if (TweenTime == -1.f)
    {
        // Tween at the pace of the previous animation; a velocity-scaled one (negative rate)
        // at the speed it was scaled by.
        Actor->AnimFrame = -1.f / N;
        if (Actor->OldAnimRate > 0.f)
            Actor->TweenRate = Actor->OldAnimRate;
        else if (Actor->OldAnimRate < 0.f)
            Actor->TweenRate = std::max(0.5f * Actor->AnimRate, -Actor->Velocity.Size() * Actor->OldAnimRate);
        else
            Actor->TweenRate = 1.f / (0.025f * N);
    }
    else
    {
        Actor->TweenRate = 0.f;
        Actor->AnimFrame = NoTweenFrame;
    }
}

// The fields a new sequence starts with, for PlayAnim and LoopAnim: its rate and last frame,
// the animation flags (looping as asked) and the tween into it.
void StartSequence(AActor* Actor, const FMeshSequence& Seq, FName Sequence, float Rate, float TweenTime,
                   bool bLooping, float NoTweenFrame)
{
    const float N = static_cast<float>(Seq.SeqFrameCount);
    if (Actor->AnimSequence == FName(NAME_None))
        TweenTime = 0.f;
    Actor->AnimSequence = Sequence;
    Actor->AnimRate = Rate * Seq.Rate / N;
    Actor->AnimLast = 1.f - 1.f / N;
    Actor->TweenAnimFrame = 0.f;
    Actor->bAnimEnded = 0;
    Actor->bAnimLooping = bLooping ? 1 : 0;
    Actor->bAnimReverse = 0;
    Actor->bAnimNotify = Seq.Notifies.Num() ? 1 : 0;
    ChooseTween(Actor, TweenTime, N, NoTweenFrame);
}

float MinRateOf(const FMeshSequence& Seq, float MinRate)
{
    return MinRate != 0.f ? MinRate * Seq.Rate / static_cast<float>(Seq.SeqFrameCount) : 0.f;
}
}

VO_ENGINE_NATIVE(AActor, PlayAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_NAME(Sequence);
    P_GET_FLOAT_OPTX(Rate, 1.f);
    P_GET_FLOAT_OPTX(TweenTime, -1.f);
    P_FINISH;
    const FMeshSequence* Seq = FindSequenceOrWarn(Stack, Actor, Sequence, "PlayAnim");
    if (!Seq)
        return;
    StartSequence(Actor, *Seq, Sequence, Rate, TweenTime, false, 0.001f);
    const FPlane Previous = Actor->SimAnim;
    Actor->SimAnim = FPlane(10000.f * Actor->AnimFrame, std::min(5000.f * Actor->AnimRate, SIM_MAX_RATE),
                            1000.f * Actor->TweenRate, 10000.f * Actor->AnimLast);
    // An unchanged value would not be sent again: the proxy must see the restart.
    if (Actor->SimAnim.X == Previous.X && Actor->SimAnim.Y == Previous.Y && Actor->SimAnim.Z == Previous.Z &&
        Actor->SimAnim.W == Previous.W)
        Actor->SimAnim.W += 1.f;
    Actor->OldAnimRate = Actor->AnimRate;
    Trace.Finish("execPlayAnim", *Sequence);
}

VO_ENGINE_NATIVE(AActor, LoopAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_NAME(Sequence);
    P_GET_FLOAT_OPTX(Rate, 1.f);
    P_GET_FLOAT_OPTX(TweenTime, -1.f);
    P_GET_FLOAT_OPTX(MinRate, 0.f);
    P_FINISH;
    const FMeshSequence* Seq = FindSequenceOrWarn(Stack, Actor, Sequence, "LoopAnim");
    if (!Seq)
        return;
    const float N = static_cast<float>(Seq->SeqFrameCount);
    if (Actor->AnimSequence == Sequence && Sequence != FName(NAME_None) && Actor->bAnimLooping && IsAnimating(Actor))
    {
        // The loop already runs: only its rate changes.
        Actor->bAnimEnded = 0;
        Actor->AnimRate = Rate * Seq->Rate / N;
        Actor->AnimMinRate = MinRateOf(*Seq, MinRate);
        Actor->OldAnimRate = Actor->AnimRate;
        const float PreviousY = Actor->SimAnim.Y;
        const float PreviousW = Actor->SimAnim.W;
        Actor->SimAnim.Y = 5000.f * Actor->AnimRate;
        Actor->SimAnim.W = -10000.f * (1.f - 1.f / N);
        if (Actor->SimAnim.Y == PreviousY && Actor->SimAnim.W == PreviousW)
            Actor->SimAnim.W += 1.f;
        return;
    }
    StartSequence(Actor, *Seq, Sequence, Rate, TweenTime, true, 0.0001f);
    if (Actor->AnimLast != 0.f)
        Actor->AnimMinRate = MinRateOf(*Seq, MinRate);
    Actor->OldAnimRate = Actor->AnimRate;
    Actor->SimAnim = FPlane(10000.f * Actor->AnimFrame, std::min(5000.f * Actor->AnimRate, SIM_MAX_RATE),
                            1000.f * Actor->TweenRate, -10000.f * Actor->AnimLast);
    Trace.Finish("execLoopAnim", *Sequence);
}

VO_ENGINE_NATIVE(AActor, TweenAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_NAME(Sequence);
    P_GET_FLOAT(Time);
    P_FINISH;
    const FMeshSequence* Seq = FindSequenceOrWarn(Stack, Actor, Sequence, "TweenAnim");
    if (!Seq)
        return;
    const float N = static_cast<float>(Seq->SeqFrameCount);
    Actor->bAnimEnded = 0;
    Actor->bAnimLooping = 0;
    Actor->bAnimNotify = 0;
    Actor->AnimSequence = Sequence;
    Actor->AnimLast = 0.f;
    Actor->AnimMinRate = 0.f;
    Actor->AnimRate = 0.f;
    Actor->OldAnimRate = 0.f;
    Actor->TweenAnimFrame = 0.f;
    Actor->TweenRate = Time > 0.f ? 1.f / (N * Time) : 0.f;
    Actor->AnimFrame = Time > 0.f ? -1.f / N : 0.f;
    Actor->SimAnim = FPlane(10000.f * Actor->AnimFrame, 0.f, 1000.f * Actor->TweenRate, 0.f);
    Trace.Finish("execTweenAnim", *Sequence);
}

VO_ENGINE_NATIVE(AActor, IsAnimating)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_FINISH;
    const UBOOL bAnimating = IsAnimating(Actor) ? 1 : 0;
    *static_cast<UBOOL*>(Result) = bAnimating;
    Trace.Finish("execIsAnimating", bAnimating ? "1" : "0");
}

VO_ENGINE_NATIVE(AActor, HasAnim)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Sequence);
    P_FINISH;
    UBOOL bHas = 0;
    if (!Actor->Mesh)
        Stack.Logf("HasAnim: No mesh");
    else
        bHas = Actor->Mesh->FindAnimSeq(Sequence) ? 1 : 0;
    *static_cast<UBOOL*>(Result) = bHas;
}

VO_ENGINE_NATIVE(AActor, GetAnimGroup)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_NAME(Sequence);
    P_FINISH;
    auto* Group = static_cast<FName*>(Result);
    *Group = NAME_None;
    if (!Actor->Mesh)
    {
        Stack.Logf("GetAnimGroup: No mesh");
        return;
    }
    if (Sequence == FName(NAME_None))
        return;
    if (const FMeshSequence* Seq = Actor->Mesh->FindAnimSeq(Sequence))
        *Group = Seq->SeqGroup;
    else
        Stack.Logf("GetAnimGroup: Sequence '%s' not found in Mesh '%s' or any of its alternative meshes.", *Sequence,
                   Actor->Mesh->GetName());
    Trace.Finish("execGetAnimGroup", **Group);
}
