// Modes 8 and 9: an actor carried along a chain of interpolation points. The current segment
// runs from Target to its Next, PhysAlpha the position within it; the points' rate, game
// speed, screen flash and field of view are blended along the way, so the same chain drives
// a moving camera and its screen effects. Mode 8 follows AInterpolationPoint actors and
// turns by weighted angles, mode 9 follows AZETH_InterpolationPoint actors and turns by a
// spherical blend; mode 9 also tells the actor of a passed point only while it still has a
// Target.
#include "Actor/VoActorEvents.h"
#include "Actor/VoClassDefaults.h"
#include "VoKeyframe.h"
#include "VoActor.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoMarkerClasses.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"
#include "Y3DEngineFrames.h"

#include <type_traits>

namespace
{
constexpr int32_t FRotator::*ROTATOR_AXES[] = {&FRotator::Pitch, &FRotator::Yaw, &FRotator::Roll};

// The actor as a point of the mode, or null. Every link is read through it: a package may
// link a point to an actor (or object) of another class.
template<class TPoint> TPoint* PointOf(UObject* Object)
{
    return Object && Object->IsA(TPoint::StaticClass()) ? static_cast<TPoint*>(Object) : nullptr;
}

// (1 - Alpha) x A + Alpha x B, in single precision; the double form for the rate and the
// game speed.
float Blend(float A, float B, float Alpha)
{
    return (1.0f - Alpha) * A + Alpha * B;
}
FVector Blend(const FVector& A, const FVector& B, float Alpha)
{
    return FVector(Blend(A.X, B.X, Alpha), Blend(A.Y, B.Y, Alpha), Blend(A.Z, B.Z, Alpha));
}
float BlendDouble(float A, float B, float Alpha)
{
    return static_cast<float>((1.0 - Alpha) * A + static_cast<double>(Alpha) * B);
}

float DefaultFovAngle(UClass* PawnClass)
{
    return VO_READ_CLASS_DEFAULTS(APawn, CheckedDefaultObject(PawnClass), Defaults.FovAngle);
}

// The level's game speed and, for a player, its screen flash and field of view, blended
// between the segment's two points.
template<class TPoint> void BlendScreenEffects(AActor* Actor, const TPoint& T, const TPoint& N, float Alpha)
{
    Actor->Level->TimeDilation = BlendDouble(T.GameSpeedModifier, N.GameSpeedModifier, Alpha);
    auto* Player = Cast<APlayerPawn>(Actor);
    if (!Player)
        return;
    const float Flash = Blend(T.ScreenFlashScale, N.ScreenFlashScale, Alpha);
    Player->DesiredFlashScale = Flash;
    Player->FlashScale = FVector(Flash, Flash, Flash);
    Player->DesiredFlashFog = Blend(T.ScreenFlashFog, N.ScreenFlashFog, Alpha);
    Player->FlashFog = Player->DesiredFlashFog;
    Player->FovAngle = Blend(T.FovModifier, N.FovModifier, Alpha) * DefaultFovAngle(Player->GetClass());
}

// The blend kernel x^4/16 - x^2/2 + 1: 1 at 0, 0.5625 at 1, 0 at 2.
float Kernel(float X)
{
    const float X2 = X * X;
    return static_cast<float>(static_cast<double>(X2) * X2 / 16.0 - X2 / 2.0 + 1.0);
}

// The weights of the points before, at, after and two after the segment, and the scale that
// makes them sum to 1.
struct FPointWeights
{
    float P, T, N, Q, Scale;

    explicit FPointWeights(float Alpha)
        : P(Kernel(Alpha + 1.0f)), T(Kernel(Alpha)), N(Kernel(Alpha - 1.0f)), Q(Kernel(Alpha - 2.0f)),
          Scale(1.0f / (P + T + N + Q))
    {
    }
};

// Where the actor goes and how it turns, Alpha into the segment from T to N.
struct FPlacement
{
    FVector Location;
    FRotator Rotation;
};

template<class TPoint> FPlacement FourPointPlacement(const TPoint& P, const TPoint& T, const TPoint& N,
                                                     const TPoint& Q, float Alpha)
{
    const FPointWeights W(Alpha);
    FPlacement Result;
    Result.Location = (P.Location * W.P + T.Location * W.T + N.Location * W.N + Q.Location * W.Q) * W.Scale;
    if constexpr (std::is_same_v<TPoint, AZETH_InterpolationPoint>)
        Y3DInterpolatePointRotation(&Result.Rotation, T, Alpha);
    else
        for (int32_t FRotator::*Axis : ROTATOR_AXES)
        {
            const auto Weighted = [Axis](float Weight, const TPoint& Point) {
                return appTrunc(Weight * (Point.Rotation.*Axis));
            };
            const int32_t Sum = WrappedSum(WrappedSum(Weighted(W.T, T), Weighted(W.P, P)),
                                           WrappedSum(Weighted(W.N, N), Weighted(W.Q, Q)));
            Result.Rotation.*Axis = appTrunc(W.Scale * static_cast<float>(Sum));
        }
    return Result;
}

FPlacement LinearPlacement(const AActor& T, const AActor& N, float Alpha)
{
    FPlacement Result;
    Result.Location = Blend(T.Location, N.Location, Alpha);
    for (int32_t FRotator::*Axis : ROTATOR_AXES)
        Result.Rotation.*Axis =
            WrappedSum(appTrunc((T.Rotation.*Axis) * (1.0f - Alpha)), appTrunc((N.Rotation.*Axis) * Alpha));
    return Result;
}

// Moves the actor Alpha into the segment from T to N: a four-point blend where both
// neighbours exist, else a straight one. A refused move leaves the actor where it was.
template<class TPoint> void MoveAlongSegment(AActor* Actor, const TPoint& T, const TPoint& N, float Alpha)
{
    const TPoint* P = PointOf<TPoint>(T.Prev);
    const TPoint* Q = PointOf<TPoint>(N.Next);
    const FPlacement Placement = P && Q ? FourPointPlacement(*P, T, N, *Q, Alpha) : LinearPlacement(T, N, Alpha);
    FCollisionHit Hit;
    Actor->XLevel->MoveActor(Actor, Placement.Location - Actor->Location, Placement.Rotation, Hit);
    if (auto* Pawn = Cast<APawn>(Actor))
        Pawn->ViewRotation = Actor->Rotation;
}

// The events of a passed point, then the walk to the point after it along Link (Next going
// forward, Prev going back), over the points marked bSkipPoint. T is the point the segment
// began at, or null when Target was no point.
template<class TPoint> void PassPoint(AActor* Actor, TPoint* T, TPoint* TPoint::*Link)
{
    if (!Actor->Target)
        return;
    SendActorEvent(Actor->Target, ENGINE_InterpolateEnd, Actor);
    constexpr bool bPathMode = std::is_same_v<TPoint, AZETH_InterpolationPoint>;
    if (bPathMode && !Actor->Target)
        return;
    SendActorEvent(Actor, ENGINE_InterpolateEnd, Actor->Target);
    if (!T)
        return;
    Actor->Target = T->*Link;
    // A ring of skipped points would hold the walk forever.
    int32_t Steps = 0;
    for (TPoint* Point = PointOf<TPoint>(Actor->Target); Point && Point->bSkipPoint && Steps < MAX_KEYFRAME_PASSES;
         Point = PointOf<TPoint>(Actor->Target), Steps++)
        Actor->Target = Point->*Link;
}

// The end of a segment, when the pass went beyond one: the point's events and the next
// Target, with the time that is left for the next segment; 0 when the segment goes on.
template<class TPoint> float EndSegment(AActor* Actor, TPoint* T, float Alpha0, float Alpha1, float DeltaTime)
{
    if (Actor->PhysRate > 0.0f && Alpha1 > 1.0f)
    {
        Actor->PhysAlpha = 0.0f;
        const float Left = static_cast<float>((Alpha1 - 1.0) / (static_cast<double>(Alpha1) - Alpha0) * DeltaTime);
        PassPoint(Actor, T, &TPoint::Next);
        return Left;
    }
    if (Actor->PhysRate < 0.0f && Alpha1 < 0.0f)
    {
        Actor->PhysAlpha = 1.0f;
        const float Left = static_cast<float>((0.0 - Alpha1) / (static_cast<double>(Alpha0) - Alpha1) * DeltaTime);
        PassPoint(Actor, T, &TPoint::Prev);
        SendActorEvent(Actor, ENGINE_InterpolateEnd, nullptr);
        return Left;
    }
    return 0.0f;
}

template<class TPoint> void Interpolate(AActor* Actor, float DeltaTime)
{
    for (int32_t Pass = 0; Actor->PhysRate != 0.0f && Pass < MAX_KEYFRAME_PASSES; Pass++)
    {
        // An actor that a point's event destroyed is out of the level's hash: a move would
        // link it there again.
        if (!Actor->bInterpolating || DeltaTime <= 0.0f || Actor->bDeleteMe)
            return;
        TPoint* T = PointOf<TPoint>(Actor->Target);
        TPoint* N = T ? PointOf<TPoint>(T->Next) : nullptr;
        const float Alpha0 = Actor->PhysAlpha;
        float RateFactor = 1.0f;
        if (T && N)
        {
            RateFactor = BlendDouble(T->RateModifier, N->RateModifier, Alpha0);
            BlendScreenEffects(Actor, *T, *N, Alpha0);
        }
        const float Alpha1 = Alpha0 + RateFactor * Actor->PhysRate * DeltaTime;
        Actor->PhysAlpha = Clamp(Alpha1, 0.0f, 1.0f);
        if (T && N)
            MoveAlongSegment(Actor, *T, *N, Actor->PhysAlpha);
        DeltaTime = EndSegment(Actor, T, Alpha0, Alpha1, DeltaTime);
    }
}
}

void AActor::PhysicsInterpolating(float DeltaTime)
{
    Interpolate<AInterpolationPoint>(this, DeltaTime);
}

void AActor::PhysicsPathInterpolating(float DeltaTime)
{
    Interpolate<AZETH_InterpolationPoint>(this, DeltaTime);
}
