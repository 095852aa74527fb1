// Fetching a pool's pieces ahead of the walk, in the order of the last walk: which pieces the
// walk finds already asked for as the list changes between walks, and what the kept orders
// cost when walks nest and pools go.
#include <gtest/gtest.h>

#include <algorithm>

#include "EffectSceneSupport.h"
#include "Physics/Effects/VoEffectPhysics.h"

namespace
{
constexpr size_t DISTANCE = FPieceFetchAhead::DISTANCE;

// A walk of the actor's pieces in use as ForEachPiece makes it, keeping each piece: which of
// the pieces it reached had been fetched at an earlier step.
struct FFetchedWalk
{
    std::vector<const UZETH_DllObject*> Visited;
    std::vector<bool> FetchedBefore;

    size_t FetchedFrom(size_t Step) const
    {
        return static_cast<size_t>(std::count(FetchedBefore.begin() + static_cast<ptrdiff_t>(Step),
                                              FetchedBefore.end(), true));
    }
};

FFetchedWalk WalkFetching(AActor* Actor)
{
    FFetchedWalk Walk;
    std::vector<const UZETH_DllObject*> Fetched;
    FPieceFetchAhead Ahead(*Actor->MultiMesh);
    for (UZETH_DllObject* Piece = Actor->MultiMesh->Next; Piece && !Piece->bFree; Piece = Piece->Next)
    {
        Walk.Visited.push_back(Piece);
        Walk.FetchedBefore.push_back(std::find(Fetched.begin(), Fetched.end(), Piece) != Fetched.end());
        Ahead.Visit(Piece);
        Ahead.Kept(Piece);
        if (Ahead.LastFetched())
            Fetched.push_back(Ahead.LastFetched());
    }
    return Walk;
}

// An effect with Count still pieces in use, or null.
AEffects* EffectWithPieces(FEffectScene& Scene, int32_t Count)
{
    auto* Actor = Scene.Effect<AEffects>(PHYS_None);
    if (Actor)
        for (int32_t i = 0; i < Count; i++)
            FEffectScene::Piece(Actor, 5.0f);
    return Actor;
}

void WalkAll(AActor* Actor)
{
    ForEachPiece(*Actor, [](UZETH_MultiMesh&) { return true; });
}
}

// The list of 60 pieces is walked once by the physics' own walk, changed, and walked again: the
// second walk's pieces past its first DISTANCE steps and past the new ones in front were fetched
// before it reached them, but for one piece after each piece given back. The new ones are the
// pieces given back, taken again, then new pieces.
PHYSICS_TEST(EffectFetchAhead, TheWalkFindsThePiecesItHasNotReachedAlreadyFetched)
{
    FEffectScene Scene(Game);
    struct FCase
    {
        const char* What;
        int32_t Born;               // new pieces taken after the first walk
        std::vector<int32_t> Freed; // positions in the first walk given back after it
    };
    const FCase Cases[] = {
        {"unchanged", 0, {}},
        {"new pieces in front", 5, {}},
        {"pieces given back apart", 0, {12, 25, 40}},
        {"two given back side by side", 0, {20, 21}},
        {"pieces given back near the front and taken again", 2, {3, 6}},
        {"both", 3, {15, 30}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        auto* Actor = EffectWithPieces(Scene, 60);
        ASSERT_NE(Actor, nullptr);
        WalkAll(Actor);
        const std::vector<UZETH_MultiMesh*> First = FEffectScene::Live(Actor);
        for (int32_t At : Case.Freed)
            UZETH_MultiMesh::FreeElement(First[static_cast<size_t>(At)]);
        for (int32_t i = 0; i < Case.Born; i++)
            UZETH_MultiMesh::AllocElement(Actor->MultiMesh, Actor);

        const FFetchedWalk Walk = WalkFetching(Actor);
        ASSERT_EQ(Walk.Visited.size(), 60 + Case.Born - Case.Freed.size());
        const size_t From = static_cast<size_t>(Case.Born) + DISTANCE;
        EXPECT_GE(Walk.FetchedFrom(From) + Case.Freed.size(), Walk.Visited.size() - From);
    }
}

// The children that a walk's visits take stand in front at the next walk, which fetches them
// as it fetches the rest.
PHYSICS_TEST(EffectFetchAhead, TheChildrenAWalkTakesAreFetchedByTheNext)
{
    FEffectScene Scene(Game);
    auto* Actor = EffectWithPieces(Scene, 60);
    ASSERT_NE(Actor, nullptr);
    int32_t Step = 0;
    ForEachPiece(*Actor, [&](UZETH_MultiMesh&) {
        if (Step++ % 4 == 0)
            UZETH_MultiMesh::AllocElement(Actor->MultiMesh, Actor);
        return true;
    });
    const FFetchedWalk Walk = WalkFetching(Actor);
    ASSERT_EQ(Walk.Visited.size(), 75u);
    EXPECT_EQ(Walk.FetchedFrom(DISTANCE), Walk.Visited.size() - DISTANCE);
}

// A walk that starts inside a visit of the same pool neither fetches nor keeps an order, and
// the outer walk's order is kept whole.
PHYSICS_TEST(EffectFetchAhead, AWalkInsideAWalkOfTheSamePoolKeepsNothing)
{
    FEffectScene Scene(Game);
    auto* Actor = EffectWithPieces(Scene, 20);
    ASSERT_NE(Actor, nullptr);
    WalkAll(Actor);
    bool bInnerFetched = false;
    ForEachPiece(*Actor, [&](UZETH_MultiMesh&) {
        FPieceFetchAhead Inner(*Actor->MultiMesh);
        Inner.Visit(Actor->MultiMesh->Next);
        bInnerFetched = bInnerFetched || Inner.LastFetched();
        return true;
    });
    EXPECT_FALSE(bInnerFetched);
    const FFetchedWalk Walk = WalkFetching(Actor);
    EXPECT_EQ(Walk.FetchedFrom(DISTANCE), Walk.Visited.size() - DISTANCE);
}

// A pool's kept order goes with the pool, also when the pool goes during a walk of it.
PHYSICS_TEST(EffectFetchAhead, ADestroyedPoolLeavesNoOrderBehind)
{
    FEffectScene Scene(Game);
    for (bool bDuringWalk : {false, true})
    {
        SCOPED_TRACE(bDuringWalk ? "during a walk" : "between walks");
        auto* Actor = EffectWithPieces(Scene, 1);
        ASSERT_NE(Actor, nullptr);
        const size_t Before = KeptPieceWalkOrders();
        WalkAll(Actor);
        EXPECT_EQ(KeptPieceWalkOrders(), Before + 1);
        UZETH_MultiMesh* Pool = Actor->MultiMesh;
        if (bDuringWalk)
        {
            FPieceFetchAhead Walk(*Pool);
            Pool->RouteDestroy();
            EXPECT_EQ(KeptPieceWalkOrders(), Before + 1);
        }
        else
            Pool->RouteDestroy();
        EXPECT_EQ(KeptPieceWalkOrders(), Before);
        Actor->MultiMesh = nullptr;
    }
}
