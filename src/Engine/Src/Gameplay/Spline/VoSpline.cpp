// The cinematic path evaluator: which segment a time falls in, how far along it, and where a
// camera there stands and looks. The per-segment figures (Length, Duration, AveSpeed, Tangent)
// come from script or the level file; nothing here computes them.
#include "Actor/Lists/VoLevelList.h"
#include "Actor/Natives/VoNativeTrace.h"
#include "VoEngineNatives.h"
#include "VoGameplayClasses.h"
#include "Y3DEngineFrames.h"

namespace
{
// The segment a time falls in: the point, the time left over (0 or below: inside it), and
// how the walk ended.
struct FSegmentSearch
{
    AZETH_Spline* Segment;
    float Left;
    bool bFinished = false;
    bool bStalled = false; // a loop that leaves the time where it was: the walk gave up
};

// Walks from First along Next, taking off each point's Duration, until the time is used up or
// the path ends. Durations of 0 or below, or a time so large that a duration does not change
// it, would walk a loop for ever: the loop watch ends the walk when a full round left the time
// no lower. Loops of positive durations walk round as often as the time asks.
FSegmentSearch FindSegment(AZETH_Spline* First, float Time)
{
    FSegmentSearch Found{First, Time - First->Duration};
    if (!First->Next)
    {
        Found.bFinished = true;
        return Found;
    }
    FLoopWatch Watch;
    float LeftWhenKept = 0.0f;
    while (Found.Left > 0.0f && Found.Segment->Next)
    {
        if (Watch.Pass(Found.Segment))
            LeftWhenKept = Found.Left;
        Found.Segment = Found.Segment->Next;
        Found.Left -= Found.Segment->Duration;
        if (Found.Segment == First)
            Found.bFinished = true;
        if (Watch.IsKept(Found.Segment))
        {
            if (!(Found.Left < LeftWhenKept))
            {
                Found.bFinished = Found.bStalled = true;
                break;
            }
            LeftWhenKept = Found.Left;
        }
    }
    return Found;
}

// The speed-eased fraction of a segment after Moved seconds of movement: the distance d
// covered under a speed that changes evenly from the point's to the next one's, stretched by
// ExtraDuration. The precision of each step is part of the result.
float EasedAlpha(const AZETH_Spline& Point, float Moved)
{
    const float Length = Point.Length;
    const float Product = (Point.Next->Speed - Point.Speed) * Point.AveSpeed * Moved * Moved;
    const float Distance = static_cast<float>(Product * 0.5 / Length + static_cast<double>(Point.Speed * Moved));
    return ((Moved / ((Distance / Length) * Point.ExtraDuration + Moved)) * Distance) / Length;
}

// The fraction of Point's segment covered when Left seconds of its duration remain (0 or
// below); 0 while the point's pause lasts and at the path's end (which finishes it).
float SegmentAlpha(const AZETH_Spline& Point, float Left, bool& bFinished)
{
    const float MovingTime = Point.Duration - Point.Pause;
    const float Moved = Left + MovingTime;
    if (Moved <= 0.0f)
        return 0.0f;
    if (!Point.Next)
    {
        bFinished = true;
        return 0.0f;
    }
    // The eased form divides by Length: a segment without a length is timed linearly.
    const bool bLinear = Point.AveSpeed == 0.0f || Point.AveSpeed == Point.Speed || !(Point.Length > 0.0f);
    return Clamp(bLinear ? Moved / MovingTime : EasedAlpha(Point, Moved), 0.0f, 1.0f);
}

// A vector given in the actor's own frame, turned into the world's.
FVector InActorFrame(const AActor& Actor, const FVector& V)
{
    return V.TransformVectorBy(GMath.UnitCoords * Actor.Rotation);
}

// Focus 5 moves the position with the focal actor; without one the point's own place serves.
FVector FollowPosition(AZETH_Spline& Point)
{
    AActor* Focal = Point.FindFocalActor();
    if (!Focal)
        return Point.Location;
    const FVector Follow =
        Point.bRotateFollowOffset ? InActorFrame(*Focal, Point.FocusFollowOffset) : Point.FocusFollowOffset;
    return Focal->Location + InActorFrame(*Focal, Point.FocusOffset) + Follow;
}

// Whether the view turns toward the next point's view across the segment: asked by the next
// point, except between two points that look at the same actor or along the path.
bool BlendsIntoNext(const AZETH_Spline& Point)
{
    const AZETH_Spline* Next = Point.Next;
    if (!Next || !Next->bBlendRotation)
        return false;
    const bool bSameFocalActor = Point.Focus == 2 && Next->Focus == 2 && Point.FocalActor == Next->FocalActor;
    const bool bBothAlongPath = Point.Focus == 0 && Next->Focus == 0;
    return !bSameFocalActor && !bBothAlongPath;
}
}

FSplineSample AZETH_Spline::Evaluate(float Time)
{
    const FSegmentSearch Found = FindSegment(this, Time);
    AZETH_Spline& Point = *Found.Segment;
    FSplineSample Sample;
    Sample.Segment = Found.Segment;
    Sample.bFinished = Found.bFinished;
    if (!Found.bStalled)
        Sample.Alpha = SegmentAlpha(Point, Found.Left, Sample.bFinished);
    Sample.Position = Point.Focus == 5 ? FollowPosition(Point) : Point.CurvePoint(Sample.Alpha);
    Sample.Rotation = Point.GetFocusRotation(Sample.Alpha, Sample.Position);
    if (BlendsIntoNext(Point))
    {
        const FRotator From = Sample.Rotation;
        const FRotator To = Point.Next->GetFocusRotation(0.0f, Point.Next->Location);
        Y3DSlerpRotators(&Sample.Rotation, Sample.Alpha, From, To);
    }
    Sample.Rotation.Pitch += LocalRotation.Pitch;
    Sample.Rotation.Yaw += LocalRotation.Yaw;
    Sample.Rotation.Roll += LocalRotation.Roll;
    return Sample;
}

// GetSplineData(Time, out Alpha, out Segment, out Position, out Rotation).
VO_ENGINE_NATIVE(AZETH_Spline, GetSplineData)
{
    auto* First = static_cast<AZETH_Spline*>(Context);
    const FNativeTrace Trace(First);
    P_GET_FLOAT(Time);
    P_GET_FLOAT_REF(Alpha);
    P_GET_OBJECT_REF(AZETH_Spline, Segment);
    P_GET_VECTOR_REF(Position);
    P_GET_ROTATOR_REF(Rotation);
    P_FINISH;
    const FSplineSample Sample = First->Evaluate(Time);
    *Alpha = Sample.Alpha;
    *Segment = Sample.Segment;
    *Position = Sample.Position;
    *Rotation = Sample.Rotation;
    Trace.Finish("execGetSplineData", "0");
}
