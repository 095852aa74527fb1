// The ladder test of the player pawn: a climbable wall ahead at the feet, the middle and the
// head, and the pawn fitted onto it.
#include <algorithm>

#include "Physics/VoPawnMoves.h"
#include "VoPlayerProbes.h"

namespace
{
// The probes reach this far ahead, in collision radii.
constexpr double LADDER_REACH = 1.6;
constexpr float PROBE_INSET = 4.0f;     // the feet and head probes start this far inside the cylinder
constexpr double EDGE_INSET = 12.0;     // the pawn keeps this far inside the ladder's side edges
constexpr float WALL_GAP = 2.0f;
constexpr double UPRIGHT_WALL_Z = 0.1;
constexpr float LEADS_AWAY = 0.85f;

bool OnClimbableSurface(const FCollisionHit& Hit)
{
    return ClassifySurfaceHit(Hit) == SURFHIT_Ladder;
}

// How far to shift the pawn along Side (horizontal along the wall) so that the ladder polygon
// of Node reaches at least EDGE_INSET beyond it on either side. A node without corners gives
// no extent to measure: no shift.
float ShiftOntoLadder(const AActor& Pawn, int32_t Node, const FVector& Side)
{
    const UModel& Model = *Pawn.XLevel->Model;
    const FBspNode& Record = Model.Nodes(Node);
    if (Record.NumVertices == 0)
        return 0.0f;
    double Min = 99999.0, Max = -99999.0;
    for (int32_t i = 0; i < Record.NumVertices; i++)
    {
        const FVector Offset = Model.Points(Model.Verts(Record.VertPool + i).PointIndex) - Pawn.Location;
        const double Along = static_cast<double>(Offset.X) * Side.X + static_cast<double>(Offset.Y) * Side.Y +
                             static_cast<double>(Offset.Z) * Side.Z;
        Min = std::min(Min, Along);
        Max = std::max(Max, Along);
    }
    if (Min > -EDGE_INSET)
        return static_cast<float>(Min + EDGE_INSET);
    if (Max < EDGE_INSET)
        return static_cast<float>(Max - EDGE_INSET);
    return 0.0f;
}
}

bool AZETH_PlayerPawn::CheckLadder(const FCollisionHit& Hit, FVector Dir, bool bSnap, bool bFeet, bool bMid,
                                   bool bHead)
{
    if (bForcedDuck)
        return false;
    const FVector Facing = (GMath.UnitCoords / Rotation).XAxis;
    FVector Into = Facing;
    if (bSnap)
    {
        if (!OnClimbableSurface(Hit))
            return false;
        Dir.Z = 0.0f;
        if (std::fabs(static_cast<double>(Hit.Normal.Z)) > UPRIGHT_WALL_Z)
            return false;
        if (DotOf(Hit.Normal, Dir.SafeNormal()) > LEADS_AWAY || DotOf(Hit.Normal, Facing) > LEADS_AWAY)
            return false;
        Into = -Hit.Normal;
    }
    Dir = Into * static_cast<float>(CollisionRadius * LADDER_REACH);
    const float Inset = CollisionHeight - PROBE_INSET;
    const struct
    {
        bool bProbe;
        float Z;
    } Probes[] = {{bFeet, -Inset}, {bMid, 0.0f}, {bHead, Inset}};
    for (const auto& Probe : Probes)
    {
        const FVector Start = Location + FVector(0.0f, 0.0f, Probe.Z);
        if (Probe.bProbe && !OnClimbableSurface(CheckLine(*this, Start, Start + Dir)))
            return false;
    }
    if (!bSnap)
        return true;
    MoveBy(*this, Dir);
    const FVector Side = (GMath.UnitCoords / Hit.Normal.Rotation()).YAxis;
    const float Shift = ShiftOntoLadder(*this, Hit.Item, Side);
    SnapTo(Location + Hit.Normal * WALL_GAP + FVector(-Hit.Normal.Y, Hit.Normal.X, 0.0f) * Shift, 1);
    return true;
}
