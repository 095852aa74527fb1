// Smooth moves: a move by a delta that slides along the first wall it meets and, after a
// second wall, along the crease of the two or the second wall alone.
#include "Geometry/VoVectorOps.h"
#include "Physics/VoPawnMoves.h"
#include "VoActor.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"

void AActor::AdjustForSecondWall(const FVector& DesiredDir, FVector& Delta, const FVector& HitNormal,
                                 const FVector& OldHitNormal, float HitTime)
{
    if (DotOf(HitNormal, OldHitNormal) <= 0.0f)
    {
        const FVector NewDir = CrossOf(HitNormal, OldHitNormal).SafeNormal();
        Delta = NewDir * static_cast<float>(static_cast<double>(DotOf(Delta, NewDir)) * (1.0 - HitTime));
        if (DotOf(Delta, DesiredDir) < 0.0f)
            Delta = Delta * -1.0f;
    }
    else
    {
        Delta = (Delta - HitNormal * DotOf(Delta, HitNormal)) * TimeLeftOf(HitTime);
        if (DotOf(Delta, DesiredDir) <= 0.0f)
            Delta = FVector();
    }
}

int32_t AActor::MoveSmooth(FVector Delta)
{
    FCollisionHit Hit;
    const int32_t Result = XLevel->MoveActor(this, Delta, Rotation, Hit);
    if (Hit.Time >= 1.0f)
        return Result;
    FVector Adjusted = (Delta - Hit.Normal * DotOf(Delta, Hit.Normal)) * TimeLeftOf(Hit.Time);
    if (DotOf(Adjusted, Delta) < 0.0f)
        return Result;
    const FVector OldHitNormal = Hit.Normal;
    const FVector DesiredDir = Delta.SafeNormal();
    FCollisionHit SecondHit;
    XLevel->MoveActor(this, Adjusted, Rotation, SecondHit);
    if (SecondHit.Time < 1.0f)
    {
        EventHitWall(*this, SecondHit.Normal, SecondHit.Actor);
        // A wall that destroyed the actor ends the slide: a move would hash it again.
        if (bDeleteMe)
            return Result;
        AdjustForSecondWall(DesiredDir, Adjusted, SecondHit.Normal, OldHitNormal, SecondHit.Time);
        FCollisionHit ThirdHit;
        XLevel->MoveActor(this, Adjusted, Rotation, ThirdHit);
    }
    return Result;
}
