// The ledge probe of the player pawn: a box lifted up the obstacle it met, pass by pass, and
// pushed forward each time, until it moves on freely, meets something new or has risen as high
// as asked; then the top it stands on and the head room above it.
#include <algorithm>
#include <cmath>

#include "Physics/VoPawnMoves.h"
#include "VoPlayerProbes.h"

namespace
{
constexpr float STEEP_NORMAL_Z = 0.65f;
constexpr float NO_TOP = -100000000.0f;
constexpr double MIN_TOP_DEPTH = 3.0;   // units of the probe that must fit on the top
constexpr float WHOLE_PROBE = 0.99f;
constexpr double SAME_NORMAL = 0.0001;

// The greatest Z of the corners of a node's polygon.
float TopOfNode(const AActor& Actor, int32_t Node)
{
    const UModel& Model = *Actor.XLevel->Model;
    const FBspNode& Record = Model.Nodes(Node);
    float Top = NO_TOP;
    for (int32_t i = 0; i < Record.NumVertices; i++)
        Top = std::max(Top, Model.Points(Model.Verts(Record.VertPool + i).PointIndex).Z);
    return Top;
}

bool NearlySameNormal(const FVector& A, const FVector& B)
{
    return std::fabs(static_cast<double>(A.X) - B.X) <= SAME_NORMAL &&
           std::fabs(static_cast<double>(A.Y) - B.Y) <= SAME_NORMAL &&
           std::fabs(static_cast<double>(A.Z) - B.Z) <= SAME_NORMAL;
}

// The node and surface of a hit on the level's geometry; -1 for both on anything else.
struct FSurfaceRef
{
    int32_t Node = -1;
    int32_t Surf = -1;

    FSurfaceRef(const AActor& Actor, const FCollisionHit& Hit, ESurfaceHit Kind)
    {
        if (IsLevelGeometry(Kind))
        {
            Node = Hit.Item;
            Surf = Actor.XLevel->Model->Nodes(Node).Surf;
        }
    }
};

// The lift and push of the box: S climbs from Start, Sum is the share of the probe done.
class FLedgeClimb
{
    AZETH_PlayerPawn& Player;
    FCollisionHit& Wall; // the obstacle the box climbs, replaced when something new blocks it
    const FVector Start;
    const FVector Extent;
    const float MaxRise;
    FVector Probe;
    ESurfaceHit Kind;
    FSurfaceRef Ref;

public:
    FVector S;
    float Sum = 0.0f;
    bool bAtTop = false;

    FLedgeClimb(AZETH_PlayerPawn& InPlayer, FCollisionHit& InWall, const FVector& InStart, const FVector& InExtent,
                float InMaxRise, const FVector& InProbe)
        : Player(InPlayer), Wall(InWall), Start(InStart), Extent(InExtent), MaxRise(InMaxRise), Probe(InProbe),
          Kind(ClassifySurfaceHit(InWall)), Ref(InPlayer, InWall, Kind), S(InStart)
    {
        Player.SurfaceHitType = Kind;
    }

    void Run()
    {
        bool bStopNext = false;
        while (Risen() < MaxRise && !bStopNext && Pass(bStopNext))
        {
        }
    }

    float Risen() const
    {
        return S.Z - Start.Z;
    }

private:
    // One lift and push; false when the passes end.
    bool Pass(bool& bStopNext)
    {
        const float Rise = RiseOfPass();
        const FCollisionHit Up = CheckLine(Player, S, S + FVector(0.0f, 0.0f, Rise + 1.0f), Extent, TRACE_Blocking);
        if (Blocked(Up) && Kind != SURFHIT_Mover)
            return false;
        S.Z += Up.Time * (Rise + 1.0f);
        bStopNext = Blocked(Up);
        FCollisionHit Ahead = CheckLine(Player, S, S + Probe, Extent, TRACE_Blocking);
        const float AheadTime = Ahead.Time;
        S = S + Probe * AheadTime;
        Sum = static_cast<float>(Sum + (1.0 - Sum) * AheadTime);
        if (AheadTime >= 1.0f || Ahead.Item < 0)
            return false;
        Player.RefineHitNode(Ahead, S, Extent.X, Extent.Z);
        Kind = ClassifySurfaceHit(Ahead);
        const FSurfaceRef AheadRef(Player, Ahead, Kind);
        if (AheadRef.Surf != Ref.Surf)
        {
            if (Sum >= 0.1f || Risen() != Rise + 1.0f)
                return false;
            if (!NearlySameNormal(Ahead.Normal, Wall.Normal))
            {
                // Something new blocks the box right away: the probe starts over from it.
                Wall = Ahead;
                if (Sum < 0.01f)
                    Sum = 0.0f;
                return false;
            }
        }
        else if (AheadRef.Node == Ref.Node)
        {
            Sum = 0.0f; // the same polygon still stands in the way
            return false;
        }
        Probe = Probe * TimeLeftOf(AheadTime);
        if (Risen() >= MaxRise)
            return false;
        Ref = AheadRef;
        return true;
    }

    // What is left of the rise, or just up to the top of the polygon ahead when that is in reach.
    float RiseOfPass()
    {
        float Rise = MaxRise - Risen();
        if (Ref.Node < 0)
            return Rise;
        const float AboveBox = TopOfNode(Player, Ref.Node) - (S.Z - Extent.Z);
        if (Rise >= AboveBox && AboveBox >= 0.0f && Wall.Normal.Z <= STEEP_NORMAL_Z)
        {
            Rise = AboveBox;
            bAtTop = true;
        }
        return Rise;
    }
};
}

float AZETH_PlayerPawn::ProbeLedge(FCollisionHit& Hit, float MaxRise, float HeadHeight, const FVector& Start,
                                   FVector Probe, const FVector& Extent)
{
    const double Len2D = std::sqrt(static_cast<double>(Probe.X) * Probe.X + static_cast<double>(Probe.Y) * Probe.Y);
    LedgeHeight = Location.Z - CollisionHeight;
    FLedgeClimb Climb(*this, Hit, Start, Extent, MaxRise, Probe);
    Climb.Run();
    if (!(Len2D * Climb.Sum >= MIN_TOP_DEPTH || Climb.Sum >= WHOLE_PROBE))
        return 0.0f;
    FVector S = Climb.S;
    const FCollisionHit Down = CheckLine(*this, S, FVector(S.X, S.Y, Start.Z - 1.0f), Extent);
    if (!Blocked(Down))
        return 0.0f;
    const bool bStandable = Down.Normal.Z > STEEP_NORMAL_Z;
    // Off a steep top only when the box rose to the top of the polygon it faced.
    const bool bTopOfWall =
        Climb.bAtTop && ((Climb.Sum > 0.1f && Down.Time < 0.1f) || SameVector(Down.Normal, Hit.Normal));
    if (!bStandable && !bTopOfWall)
        return 0.0f;
    LedgeItem = Down.Item;
    LedgeNormal = Down.Normal;
    LedgeHeight = Down.Location.Z - Extent.Z;
    if (HeadHeight != 0.0f)
    {
        S.Z -= Down.Time * (Climb.Risen() + 1.0f);
        const float Half = HeadHeight - Extent.Z;
        if (2.0f * Half != 0.0f)
            HeadRoom = Half * CheckLine(*this, S, S + FVector(0.0f, 0.0f, 2.0f * Half), Extent).Time + Extent.Z;
        else
            HeadRoom = HeadHeight;
    }
    return Climb.Sum;
}
