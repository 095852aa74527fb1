// The level's navigation network as the route searches read it: the links a node lists and the
// links a pawn may take, the near-node lists that tie the pawn and its destination to the
// network, and the open list threaded through the nodes themselves.
#pragma once

#include "VoLevel.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

// Costs and limits of the searches.
inline constexpr int32_t NAV_UNREACHED = 10000000;      // visitedWeight of a node not yet found
inline constexpr int32_t NAV_ANCHOR_COST = 1000000;     // cost of passing the anchor the pawn stands on
inline constexpr int32_t NAV_NEAR_SQUARED = 640000;     // 800 units: candidates for anchor and end node
inline constexpr float NAV_RANDOM_SQUARED = 250000.0f;  // 500 units: start nodes of a random walk
inline constexpr float NAV_SAME_HEIGHT = 50.0f;         // standing at a node: height difference
inline constexpr int32_t NAV_AT_ANCHOR_LEAST = 48;      // standing at a node: least distance limit
inline constexpr int32_t NAV_MAX_EXPANDED = 1000;
inline constexpr int32_t NAV_QUICK_EXPANDED = 4;
inline constexpr float NAV_OFF_NETWORK_WEIGHT = 0.00005f; // the inventory search's way to the anchor

// The links of one of a node's lists (Paths, upstreamPaths, PrunedPaths), in order to its first
// -1. The lists come from the level file: an entry that indexes no link is passed over.
template<class F> void ForEachListedLink(ULevel& Level, const int32_t (&List)[16], F&& Visit)
{
    for (const int32_t Index : List)
    {
        if (Index == -1)
            return;
        if (Level.ReachLinks.IsValidIndex(Index))
            Visit(Level.ReachLinks(Index));
    }
}

// The navigation point an end of a link names, null when it is none (a damaged level file).
inline ANavigationPoint* NavPointOf(AActor* End)
{
    return End && End->IsA(ANavigationPoint::StaticClass()) ? static_cast<ANavigationPoint*>(End) : nullptr;
}

// NavPointOf for a search that asks it of many actors of few classes: a class found to be a
// navigation point's is remembered, and its actors pass without a walk up the class tree.
class FNavPointTest
{
public:
    ANavigationPoint* operator()(AActor* End)
    {
        if (!End)
            return nullptr;
        if (End->GetClass() != Passed)
        {
            if (!End->IsA(NavigationPointClass))
                return nullptr;
            Passed = End->GetClass();
        }
        return static_cast<ANavigationPoint*>(End);
    }

private:
    UClass* const NavigationPointClass = ANavigationPoint::StaticClass();
    UClass* Passed = nullptr;
};

// Whether the pawn's level has a network to search: its node list and links.
inline bool LevelHasNetwork(const APawn& Pawn)
{
    return Pawn.Level->NavigationPointList && Pawn.XLevel->ReachLinks.Num() > 0;
}

// What links a pawn may take: those that admit its size (its cylinder cut to whole units) and
// whose flags are all in the mask. A search takes the pawn's measure once.
class FNavLinkFilter
{
public:
    FNavLinkFilter(const APawn& Pawn, int32_t InMask)
        : Radius(appTrunc(Pawn.CollisionRadius)), Height(appTrunc(Pawn.CollisionHeight)), Mask(InMask)
    {
    }

    bool Fits(const FReachLink& Link) const { return Link.CollisionRadius >= Radius && Link.CollisionHeight >= Height; }
    bool Admits(const FReachLink& Link) const { return Fits(Link) && (Link.ReachFlags & Mask) == Link.ReachFlags; }

private:
    int32_t Radius;
    int32_t Height;
    int32_t Mask;
};

// Whether the link admits the pawn's size; and besides whether its flags are all in Mask.
bool LinkFitsPawn(const FReachLink& Link, const APawn& Pawn);
bool LinkUsable(const FReachLink& Link, const APawn& Pawn, int32_t Mask);

// Whether the pawn may pass the mover (opens doors, and the door is not for players only).
bool PawnMayPassMover(const APawn& Pawn, const AMover& Mover);

// The level's line check from the pawn with the movers and geometry flags and no extent;
// true when nothing is in the way.
bool TraceClear(APawn& Pawn, const FVector& End, const FVector& Start);
// The pawn's eyes.
FVector EyesOf(const APawn& Pawn);

// Moves the pawn back to where a search began (a test move without fit check).
void MovePawnBack(APawn& Pawn, const FVector& Start);
// Whether the pawn fits at Spot (a test move with fit check, which leaves it there).
bool FitPawnAt(APawn& Pawn, const FVector& Spot);

// Up to 32 nodes ascending by key; of equal keys the later inserted comes first.
class FNearNodeList
{
public:
    static constexpr int32_t Capacity = 32;

    int32_t Num() const { return Count; }
    bool IsEmpty() const { return Count == 0; }
    ANavigationPoint* Node(int32_t Index) const { return Nodes[Index]; }
    int32_t Key(int32_t Index) const { return Keys[Index]; }
    void SetKey(int32_t Index, int32_t Key) { Keys[Index] = Key; }

    void Insert(ANavigationPoint* Node, int32_t Key);
    void RemoveAt(int32_t Index);
    // Keeps the first entry alone.
    void CutToFirst() { Count = Count > 0 ? 1 : 0; }
    // Entry Index becomes entry 0 with Key.
    void MakeFirst(int32_t Index, int32_t Key);

    // The start list (nodes within 800 units of the pawn, or the MoveTarget it stands on) and
    // the end list (within 800 units of Dest), resetting every node when bReset is set.
    static void Collect(FNearNodeList& StartList, APawn& Pawn, const FVector& Dest, FNearNodeList* EndList,
                        int32_t bReset, int32_t& StartAnchored, int32_t& EndDone);
    // The nearest entry the pawn sees and reaches becomes entry 0, its key its distance; the
    // entries before it are dropped. 0 when there is none.
    static int32_t FindAnchor(FNearNodeList& StartList, APawn& Pawn, int32_t& AtAnchor);
    // Whether Dest is reached straight from the anchor; the pawn is left at the anchor when so.
    static int32_t TestDirectFromAnchor(FNearNodeList& StartList, APawn& Pawn, const FVector& Dest);
    // The pawn stands at the anchor: the ends of its usable links are route starts.
    static void MarkAnchorLinks(FNearNodeList& StartList, APawn& Pawn);
    // A nearer node than the anchor that leads to the route as cheaply, or away from a first
    // step that would go back, becomes First.
    static void ImproveFirstStep(FNearNodeList& StartList, APawn& Pawn, ANavigationPoint*& First);

private:
    ANavigationPoint* Nodes[Capacity] = {};
    int32_t Keys[Capacity] = {};
    int32_t Count = 0;

    int32_t PlaceOf(int32_t Key) const;
};

// The open list of a cost-ordered search, sorted by visitedWeight through the nodes' nextOrdered
// and prevOrdered, with a roving middle where an insertion of a higher cost starts its walk.
class FNavOpenList
{
public:
    explicit FNavOpenList(ANavigationPoint* Start) : Middle(Start) {}

    // N gets NewCost and its place after Node's: false when the place lies more than 500 steps on.
    bool Place(ANavigationPoint* Node, ANavigationPoint* N, int32_t NewCost);
    // After each expanded node: the middle keeps to the half of the count.
    void Advance();

private:
    static constexpr int32_t MaxInsertionSteps = 500;

    ANavigationPoint* Middle;
    int32_t Count = 1;
    int32_t Advanced = 0;
};

// The node's "SpecialCost" for the pawn (0 before play begins).
int32_t NodeSpecialCost(ANavigationPoint& Node, APawn& Pawn);
