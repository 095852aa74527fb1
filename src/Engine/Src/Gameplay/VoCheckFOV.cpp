// CheckFOV: whether, and how much of, a target can be seen from a place looking a given way.
// The target must lie nearer than the distance and inside the cone; then lines are traced to
// sample points on its collision cylinder (one or two rows, one or two columns), and the
// answer is 1 for the first sample seen, or the share of samples seen with bFraction.
#include "VoEngineNatives.h"
#include "Actor/Natives/VoNativeTrace.h"

#include "VoActor.h"
#include "VoLevel.h"
#include "VoMath.h"
#include "Geometry/VoVectorOps.h"

namespace
{
// Targets this tall or less (with HeightExtra) are one row at their centre.
constexpr float SHORT_TARGET_HEIGHT = 10.0f;
// The samples lie this share of the height and radius out from the centre.
constexpr float SAMPLE_REACH = 0.9f;
// Pawns, movers, the world and what blocks or is a target.
constexpr uint32_t SIGHT_TRACE_FLAGS =
    TRACE_HitPawns | TRACE_HitMovers | TRACE_HitLevel | TRACE_HitOthers | TRACE_OnlyTargets;

struct FSightQuery
{
    AActor* Viewer;
    FVector ViewLocation;
    AActor* Target;

    // Whether the first thing the line to Sample meets is the target.
    bool Sees(const FVector& Sample) const
    {
        FCollisionHit Hit;
        Viewer->XLevel->SingleLineCheck(Hit, Viewer, Sample, ViewLocation, SIGHT_TRACE_FLAGS, FVector(0.f, 0.f, 0.f));
        return Hit.Actor == Target;
    }
};

struct FSampleGrid
{
    float RowZ[2];
    int32_t Rows;
    FVector Side[2];
    int32_t Columns;
};

// The rows above and below the centre for a tall target; the columns to either side along S,
// the facing turned right about the vertical and left at the facing's horizontal length.
FSampleGrid SampleGrid(const FVector& Centre, const FVector& Facing, float Height, float Radius, bool bWide)
{
    FSampleGrid Grid{};
    Grid.Rows = Height > SHORT_TARGET_HEIGHT ? 2 : 1;
    Grid.RowZ[0] = Grid.Rows == 2 ? Centre.Z + SAMPLE_REACH * Height : Centre.Z;
    Grid.RowZ[1] = Centre.Z - SAMPLE_REACH * Height;
    Grid.Columns = bWide ? 2 : 1;
    const FVector S(Facing.Y, -Facing.X, 0.f);
    Grid.Side[0] = bWide ? S * (SAMPLE_REACH * Radius) : FVector(0.f, 0.f, 0.f);
    Grid.Side[1] = S * (-SAMPLE_REACH * Radius);
    return Grid;
}
}

VO_ENGINE_NATIVE(AActor, CheckFOV)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_VECTOR(ViewLocation);
    P_GET_ROTATOR(ViewRotation);
    P_GET_OBJECT(AActor, Target);
    P_GET_FLOAT(MaxDistance);
    P_GET_FLOAT(MinDot);
    P_GET_VECTOR_REF(SeenLocation);
    P_GET_UBOOL(bWide);
    P_GET_UBOOL(bFraction);
    P_GET_FLOAT(TargetZOffset);
    P_GET_FLOAT(HeightExtra);
    P_FINISH;
    auto& Visible = *static_cast<float*>(Result);
    Visible = 0.f;
    if (!Target || !Actor->XLevel)
        return;
    const FVector Centre = Target->Location + FVector(0.f, 0.f, TargetZOffset);
    const FVector Delta = Centre - ViewLocation;
    const float Distance = Delta.Size();
    if (Distance >= MaxDistance)
        return;
    const FVector Facing = (GMath.UnitCoords / ViewRotation).XAxis;
    const FVector Direction(Delta.X / Distance, Delta.Y / Distance, Delta.Z / Distance);
    if (DotOf(Direction, Facing) <= MinDot)
        return;
    const float Height = Target->CollisionHeight + HeightExtra;
    const FSightQuery Sight{Actor, ViewLocation, Target};
    const bool bOneTrace = Height <= SHORT_TARGET_HEIGHT && !bWide;
    if (!bFraction || bOneTrace)
    {
        const bool bSeen = Sight.Sees(Centre);
        if (bSeen)
            *SeenLocation = Centre;
        if (bSeen || bOneTrace)
        {
            Visible = bSeen ? 1.f : 0.f;
            return;
        }
    }
    const FSampleGrid Grid = SampleGrid(Centre, Facing, Height, Target->CollisionRadius, bWide);
    const double Share = 1.0 / (Grid.Rows * Grid.Columns);
    double Fraction = 0.0;
    bool bAnySeen = false;
    for (int32_t Row = 0; Row < Grid.Rows; Row++)
    {
        for (int32_t Column = 0; Column < Grid.Columns; Column++)
        {
            const FVector Sample(Centre.X + Grid.Side[Column].X, Centre.Y + Grid.Side[Column].Y, Grid.RowZ[Row]);
            if (!Sight.Sees(Sample))
                continue;
            if (!bAnySeen)
                *SeenLocation = Sample;
            bAnySeen = true;
            if (!bFraction)
            {
                Visible = 1.f;
                Trace.Finish("execCheckFOV", "1");
                return;
            }
            Fraction += Share;
        }
    }
    Visible = static_cast<float>(Fraction);
    Trace.Finish("execCheckFOV", Visible != 0.f ? "1" : "0");
}
