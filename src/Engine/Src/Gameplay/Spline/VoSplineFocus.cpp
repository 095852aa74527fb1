// A cinematic path point's curve and view: where along its segment a fraction lies, which
// actor it looks at, and the view rotation with its roll.
#include "VoGameplayClasses.h"
#include "VoLevel.h"

namespace
{
// Rotator units of one degree of roll: 65536 units per turn over 360 degrees.
constexpr float ROLL_UNITS_PER_DEGREE = 182.04445f;
// How far ahead of (or behind) the position the view along the path looks.
constexpr float PATH_LOOK_STEP = 0.01f;

enum ESplineFocus : uint8_t
{
    FOCUS_AlongPath = 0,
    FOCUS_OwnRotation = 1,
    FOCUS_Actor = 2,
    FOCUS_WorldPoint = 3,
    FOCUS_Direction = 4,
    FOCUS_FollowActor = 5,
};

// The direction along the path at Alpha: ahead in the segment's first half, from behind in the
// second, so that the look never leaves the segment.
FVector PathDirection(const AZETH_Spline& Point, float Alpha, const FVector& Position)
{
    if (Alpha < 0.5f)
        return Point.CurvePoint(Alpha + PATH_LOOK_STEP) - Position;
    return Position - Point.CurvePoint(Alpha - PATH_LOOK_STEP);
}

// Where the point's focus rule looks from Position, by direction; Focus 1 has none.
FVector FocusDirection(AZETH_Spline& Point, float Alpha, const FVector& Position)
{
    switch (Point.Focus)
    {
    case FOCUS_Actor:
    case FOCUS_FollowActor:
        if (AActor* Focal = Point.FindFocalActor())
        {
            const FVector Offset = Point.FocusOffset.TransformVectorBy(GMath.UnitCoords * Focal->Rotation);
            return Focal->Location + Focal->PrePivot + Offset - Position;
        }
        return PathDirection(Point, Alpha, Position);
    case FOCUS_WorldPoint:
        return Point.FocusOffset - Position;
    case FOCUS_Direction:
        return Point.FocusOffset;
    default:
        return PathDirection(Point, Alpha, Position);
    }
}
}

FVector AZETH_Spline::CurvePoint(float Alpha) const
{
    const FVector& P0 = Location;
    const FVector& T0 = Tangent;
    const FVector& P1 = Next ? Next->Location : Location;
    const FVector& T1 = Next ? Next->Tangent : Tangent;
    if (Interpolation == 1)
        return P0 + (P1 - P0) * Alpha;
    const float A2 = Alpha * Alpha;
    const float A3 = A2 * Alpha;
    const float H00 = 2.0f * A3 - 3.0f * A2 + 1.0f;
    const float H10 = A3 - 2.0f * A2 + Alpha;
    const float H01 = 3.0f * A2 - 2.0f * A3;
    const float H11 = A3 - A2;
    return P0 * H00 + T0 * H10 + P1 * H01 + T1 * H11;
}

AActor* AZETH_Spline::FindFocalActor()
{
    if (FocalActor && FocalActor->Tag == FocusActorTag)
        return FocalActor;
    FocalActor = nullptr;
    if (!XLevel)
        return nullptr;
    for (int32_t i = 0; i < XLevel->Actors.Num() && !FocalActor; i++)
    {
        AActor* Actor = XLevel->Actors(i);
        if (Actor && Actor->Tag == FocusActorTag)
            FocalActor = Actor;
    }
    return FocalActor;
}

FRotator AZETH_Spline::GetFocusRotation(float Alpha, const FVector& Position)
{
    FRotator View = Focus == FOCUS_OwnRotation ? Rotation : FocusDirection(*this, Alpha, Position).Rotation();
    const float RollChange = Next ? Next->RollDegrees - RollDegrees : 0.0f;
    View.Roll = appTrunc(static_cast<float>(View.Roll) + (RollChange * Alpha + RollDegrees) * ROLL_UNITS_PER_DEGREE);
    return View;
}
