// The point and line checks of the owner's collision cylinder, the base primitive's answer.
//
// The comparisons are strict where the cylinder's surface is concerned: a point exactly on the
// wall or a cap is outside, and a line that only grazes the wall is no hit. The line check
// clips the segment against the grown caps first, then against the grown circle, and reports
// the entry time backed off by 0.001 so that a mover placed at the hit stays clear of the
// surface. A miss leaves the hit record as it was, but for its normal: a cap or the wall that the
// segment crossed before it was ruled out has written its own there.
#include <algorithm>
#include <cmath>

#include "VoActor.h"
#include "VoPrimitive.h"

namespace
{
float Square(float X)
{
    return X * X;
}

// Both coordinates strictly beyond Limit on the same side of Centre.
bool BothBeyond(float A, float B, float Centre, float Limit)
{
    return (A > Centre + Limit && B > Centre + Limit) || (A < Centre - Limit && B < Centre - Limit);
}

// The unit vector, or the vector unchanged when it is too short to scale.
FVector UnitOrKept(const FVector& V)
{
    return static_cast<double>(Square(V.X) + Square(V.Y) + Square(V.Z)) >= 1e-8 ? V.SafeNormal() : V;
}

// The hit's normal is written where it was found.
void FillHit(FCollisionHit& Hit, AActor* Owner, const FVector& Location, float Time)
{
    Hit.Actor = Owner;
    Hit.Location = Location;
    Hit.Time = Time;
    Hit.Primitive = nullptr;
}
}

UBOOL UPrimitive::PointCheck(FCollisionHit& Hit, AActor* Owner, const FVector& Location, const FVector& Extent,
                             uint32_t)
{
    if (!Owner)
        return 1;
    const FVector& O = Owner->Location;
    if (Square(Owner->CollisionHeight + Extent.Z) <= Square(O.Z - Location.Z))
        return 1;
    // The box's Y half-size plays no part: the box counts as wide as it is along X.
    if (Square(Owner->CollisionRadius + Extent.X) <= Square(O.X - Location.X) + Square(O.Y - Location.Y))
        return 1;
    Hit.Actor = Owner;
    Hit.Normal = (Location - O).SafeNormal();
    if (Hit.Normal.Z < -0.5f || Hit.Normal.Z > 0.5f)
    {
        // Top and bottom alike report the owner's centre height less the box's half-height.
        Hit.Location = FVector(Location.X, Location.Y, O.Z - Extent.Z);
        return 0;
    }
    // A wall hit lies on the owner's axis, drawn back by the box's half-size along the
    // horizontal normal; it keeps the query's own height, so that a point check that ranks
    // several hits by their distance to the query measures only the horizontal offset.
    const FVector Side = FVector(Hit.Normal.X, Hit.Normal.Y, 0.0f).SafeNormal();
    Hit.Location = FVector(O.X - Side.X * Extent.X, O.Y - Side.Y * Extent.X, Location.Z);
    return 0;
}

UBOOL UPrimitive::LineCheck(FCollisionHit& Hit, AActor* Owner, const FVector& End, const FVector& Start,
                            const FVector& Extent, uint32_t)
{
    if (!Owner)
        return 1;
    const FVector& O = Owner->Location;
    const float GrownRadiusX = Owner->CollisionRadius + Extent.X;
    const float GrownRadiusY = Owner->CollisionRadius + Extent.Y;
    const float GrownHeight = Owner->CollisionHeight + Extent.Z;
    if (BothBeyond(Start.X, End.X, O.X, GrownRadiusX) || BothBeyond(Start.Y, End.Y, O.Y, GrownRadiusY) ||
        BothBeyond(Start.Z, End.Z, O.Z, GrownHeight))
        return 1;

    // The caps: the entry time T0 and the exit time T1, fractions of the way from Start to End.
    const float Top = O.Z + GrownHeight;
    const float Bottom = O.Z - GrownHeight;
    float T0 = 0.0f;
    float T1 = 1.0f;
    const auto TimeAt = [&](float Height) { return (Height - Start.Z) / (End.Z - Start.Z); };
    if (Start.Z > Top && Top > End.Z)
    {
        if (TimeAt(Top) > T0)
        {
            T0 = TimeAt(Top);
            Hit.Normal = FVector(0.0f, 0.0f, 1.0f);
        }
    }
    else if (Top > Start.Z && End.Z > Top)
        T1 = std::min(T1, TimeAt(Top));
    if (Bottom > Start.Z && End.Z > Bottom)
    {
        if (TimeAt(Bottom) > T0)
        {
            T0 = TimeAt(Bottom);
            Hit.Normal = FVector(0.0f, 0.0f, -1.0f);
        }
    }
    else if (Start.Z > Bottom && Bottom > End.Z)
        T1 = std::min(T1, TimeAt(Bottom));
    if (T0 >= T1)
        return 1;

    // The wall, in the horizontal plane.
    const float VX = Start.X - O.X;
    const float VY = Start.Y - O.Y;
    const float DX = End.X - Start.X;
    const float DY = End.Y - Start.Y;
    const float Q = Square(VX) + Square(VY) - Square(GrownRadiusX);
    const float VDotD = VX * DX + VY * DY;
    if (Q < 1.0f && Bottom < Start.Z && Start.Z < Top)
    {
        // Starting inside: only a move inwards hits, at once.
        if (VDotD >= -0.1f)
            return 1;
        Hit.Normal = FVector(VX, VY, 0.0f).SafeNormal();
        FillHit(Hit, Owner, Start, 0.0f);
        return 0;
    }
    const float A = Square(DX) + Square(DY);
    const float B = 2.0f * VDotD;
    const float Discriminant =
        static_cast<float>(static_cast<double>(B) * B - 4.0 * static_cast<double>(A) * static_cast<double>(Q));
    if (Discriminant < 0.0f)
        return 1;
    if (A < 1e-8f)
    {
        if (Q > 0.0f)
            return 1;
    }
    else
    {
        const float Root = std::sqrt(Discriminant);
        const float K = 0.5f / A;
        const float TIn = -(Root + B) * K;
        const float TOut = (Root - B) * K;
        T1 = std::min(T1, TOut);
        if (TIn > T0)
        {
            T0 = TIn;
            Hit.Normal = UnitOrKept(FVector(Start.X + DX * TIn - O.X, Start.Y + DY * TIn - O.Y, 0.0f));
        }
        if (T0 >= T1)
            return 1;
    }
    const float Time = Clamp(T0 - 0.001f, 0.0f, 1.0f);
    FillHit(Hit, Owner, Start + (End - Start) * Time, Time);
    return 0;
}
