// The near-node lists: which nodes tie the pawn and its destination to the network, and the
// anchor the pawn starts from.
#include "VoNavNetwork.h"

#include <algorithm>
#include <cmath>

#include "Actor/Lists/VoNavigationList.h"
#include "Geometry/VoVectorOps.h"
#include "VoBrushClasses.h"
#include "VoCollisionHit.h"
#include "VoZoneClasses.h"

namespace
{
// Collect gathers candidates in order of squared distance, then FindAnchor drops leading entries
// until one is seen and reachable and turns that entry's key into a plain distance. The later
// steps take entry 0 as the anchor, while the keys behind it stay squared and need DistanceOfKey.
// Route starts are passed on through bMarked and bestPathWeight on the nodes themselves, so marks
// must be reset before a new search.
constexpr float IMPROVE_HEIGHT_WINDOW = 120.0f;
constexpr float IMPROVE_SHARE = 0.85f;
constexpr int32_t IMPROVE_MARGIN = 150;

int32_t SquaredDistanceKey(const FVector& A, const FVector& B)
{
    return appTrunc(SizeSquaredOf(A - B));
}

int32_t DistanceOfKey(int32_t Key)
{
    return appTrunc(appSqrt(static_cast<double>(Key)));
}

// The pawn stands on MoveTarget: the same height, and within its radius horizontally (twice
// the squared radius at an inventory spot, where the item widens the place).
bool StandsOnMoveTarget(const APawn& Pawn)
{
    const ANavigationPoint* Target = NavPointOf(Pawn.MoveTarget);
    if (!Target || std::fabs(Target->Location.Z - Pawn.Location.Z) >= NAV_SAME_HEIGHT)
        return false;
    const FVector Apart = Target->Location - Pawn.Location;
    const float Flat = Apart.X * Apart.X + Apart.Y * Apart.Y;
    float Limit = Pawn.CollisionRadius * Pawn.CollisionRadius;
    if (Target->IsA(AInventorySpot::StaticClass()))
        Limit *= 2.0f;
    return Flat < Limit;
}
}

int32_t FNearNodeList::PlaceOf(int32_t Key) const
{
    return static_cast<int32_t>(std::lower_bound(Keys, Keys + Count, Key) - Keys);
}

void FNearNodeList::Insert(ANavigationPoint* Node, int32_t Key)
{
    // Place is the first key not below Key: with keys 100, 400, 400 a new 400 goes to index 1.
    // Place reaches Capacity only when the list is full and no key is as large, and the node is
    // then dropped.
    const int32_t Place = PlaceOf(Key);
    if (Place >= Capacity)
        return;
    // In a full list Last is 31, so the shift overwrites the farthest entry and Count stays 32;
    // with 5 entries Last is 5 and Count becomes 6.
    const int32_t Last = std::min(Count, Capacity - 1);
    for (int32_t i = Last; i > Place; i--)
    {
        Nodes[i] = Nodes[i - 1];
        Keys[i] = Keys[i - 1];
    }
    Nodes[Place] = Node;
    Keys[Place] = Key;
    Count = Last + 1;
}

void FNearNodeList::RemoveAt(int32_t Index)
{
    for (int32_t i = Index; i + 1 < Count; i++)
    {
        Nodes[i] = Nodes[i + 1];
        Keys[i] = Keys[i + 1];
    }
    Count--;
}

void FNearNodeList::MakeFirst(int32_t Index, int32_t Key)
{
    // The old first entry is overwritten, not swapped, and Index keeps its node, so the list may
    // hold that node twice.
    Nodes[0] = Nodes[Index];
    Keys[0] = Key;
}

void FNearNodeList::Collect(FNearNodeList& StartList, APawn& Pawn, const FVector& Dest, FNearNodeList* EndList,
                            int32_t bReset, int32_t& StartAnchored, int32_t& EndDone)
{
    StartAnchored = StandsOnMoveTarget(Pawn);
    // Key 0 makes the distance 0, and no other start node is collected.
    if (StartAnchored)
        StartList.Insert(static_cast<ANavigationPoint*>(Pawn.MoveTarget), 0);
    ForEachNavigationPoint(Pawn.Level, [&](ANavigationPoint* Node) {
        // The reset covers far nodes too, since a search may run beyond the near ones.
        if (bReset)
            Pawn.ResetNavigationPoint(Node);
        if (!StartAnchored)
        {
            const int32_t Key = SquaredDistanceKey(Node->Location, Pawn.Location);
            if (Key < NAV_NEAR_SQUARED)
                StartList.Insert(Node, Key);
        }
        if (EndList && !EndDone)
        {
            const int32_t Key = SquaredDistanceKey(Node->Location, Dest);
            if (Key < NAV_NEAR_SQUARED)
                EndList->Insert(Node, Key);
        }
    });
}

int32_t FNearNodeList::FindAnchor(FNearNodeList& StartList, APawn& Pawn, int32_t& AtAnchor)
{
    while (!StartList.IsEmpty())
    {
        ANavigationPoint* Node = StartList.Node(0);
        // The line check comes first, so PointReachable runs only for nodes in sight.
        if (TraceClear(Pawn, Node->Location, EyesOf(Pawn)) && Pawn.PointReachable(Node->Location, 1))
            break;
        StartList.RemoveAt(0);
    }
    if (StartList.IsEmpty())
        return 0;
    ANavigationPoint* Anchor = StartList.Node(0);
    const int32_t Distance = DistanceOfKey(StartList.Key(0));
    StartList.SetKey(0, Distance);
    // A pawn of radius 17 gets the limit 48, one of radius 60 gets 60. AtAnchor is only ever set
    // here, so the caller must clear it first.
    if (Distance < std::max(appTrunc(Pawn.CollisionRadius), NAV_AT_ANCHOR_LEAST) &&
        std::fabs(Anchor->Location.Z - Pawn.Location.Z) < NAV_SAME_HEIGHT)
    {
        AtAnchor = 1;
    }
    else
    {
        Anchor->bMarked = 1;
        Anchor->bestPathWeight = Distance;
    }
    return 1;
}

int32_t FNearNodeList::TestDirectFromAnchor(FNearNodeList& StartList, APawn& Pawn, const FVector& Dest)
{
    const FVector Start = Pawn.Location;
    const ANavigationPoint* Anchor = StartList.Node(0);
    // The cut happens even when the test fails, so no alternatives remain for ImproveFirstStep.
    StartList.CutToFirst();
    if (SizeSquaredOf(Dest - Anchor->Location) >= static_cast<float>(NAV_NEAR_SQUARED) ||
        !TraceClear(Pawn, Dest, Anchor->Location))
        return 0;
    if (!FitPawnAt(Pawn, Anchor->Location))
        return 0;
    if (Pawn.PointReachable(Dest, 0))
        return 1;
    MovePawnBack(Pawn, Start);
    return 0;
}

void FNearNodeList::MarkAnchorLinks(FNearNodeList& StartList, APawn& Pawn)
{
    ANavigationPoint* Anchor = StartList.Node(0);
    Anchor->cost = NAV_ANCHOR_COST;
    const int32_t Mask = Pawn.ReachMask();
    ForEachListedLink(*Pawn.XLevel, Anchor->Paths, [&](const FReachLink& Link) {
        ANavigationPoint* End = NavPointOf(Link.End);
        if (!End || !Link.Start || !LinkUsable(Link, Pawn, Mask))
            return;
        FCollisionHit Hit;
        // Only a mover the pawn may not pass rules the link out; a hit on level geometry does not.
        Pawn.XLevel->SingleLineCheck(Hit, &Pawn, End->Location, Link.Start->Location,
                                     TRACE_HitMovers | TRACE_HitLevel, FVector());
        const AMover* Mover = Hit.Actor ? Cast<AMover>(Hit.Actor) : nullptr;
        if (Mover && !PawnMayPassMover(Pawn, *Mover))
            return;
        End->bMarked = 1;
        End->bestPathWeight = Link.Distance;
    });
}

void FNearNodeList::ImproveFirstStep(FNearNodeList& StartList, APawn& Pawn, ANavigationPoint*& First)
{
    // The sum needs the visitedWeight of a finished search. A node still at NAV_UNREACHED fails
    // the comparison with an ordinary Total below.
    const int32_t Total = StartList.Key(0) + StartList.Node(0)->visitedWeight;
    // A candidate must save 15 percent or 150, whichever is less: Total 400 gives 340, Total 2000
    // gives 1850.
    const int32_t Margin = std::max(appTrunc(Total * IMPROVE_SHARE), Total - IMPROVE_MARGIN);
    const FVector Ahead = First->Location - Pawn.Location;
    FNearNodeList Candidates;
    for (int32_t i = 1; i < StartList.Num(); i++)
    {
        ANavigationPoint* Node = StartList.Node(i);
        const int32_t Via = DistanceOfKey(StartList.Key(i)) + Node->visitedWeight;
        if (Via >= Total || std::fabs(Node->Location.Z - Pawn.Location.Z) >= IMPROVE_HEIGHT_WINDOW)
            continue;
        // A node on the opposite side from First need only beat Total, others must beat Margin.
        // With Total 2000, a node at 1900 is taken behind the pawn but not ahead.
        if (DotOf(Node->Location - Pawn.Location, Ahead) < 0.0f || Via < Margin)
            Candidates.Insert(Node, Via);
    }
    // Candidates are sorted by whole cost, so the first to pass is the cheapest; if none passes,
    // First stays.
    for (int32_t i = 0; i < Candidates.Num(); i++)
    {
        ANavigationPoint* Node = Candidates.Node(i);
        if (TraceClear(Pawn, Node->Location, EyesOf(Pawn)) && Pawn.PointReachable(Node->Location, 1))
        {
            First = Node;
            return;
        }
    }
}
