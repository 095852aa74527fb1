// The walk over an effect's pieces: it visits the pieces in use, goes on past those it gives
// back, and leaves the children that its visits take for the next tick.
#include <gtest/gtest.h>

#include "EffectSceneSupport.h"
#include "Physics/Effects/VoEffectPhysics.h"

namespace
{
constexpr float TICK = 0.25f;

// A piece of mode 44 flies at (100, 0, 0): one tick moves it 25 along X.
UZETH_MultiMesh* Flying(AActor* Actor, float LifeSpan)
{
    UZETH_MultiMesh* Piece = FEffectScene::Piece(Actor, LifeSpan);
    Piece->Location = FVector();
    Piece->Velocity = FVector(100.0f, 0.0f, 0.0f);
    Piece->Acceleration = FVector();
    return Piece;
}
}

// The list is made as AllocElement makes it (the last taken first): the names give the order.
PHYSICS_TEST(EffectWalk, VisitsThePiecesInUseAndGoesOnPastThoseItFrees)
{
    FEffectScene Scene(Game);
    struct FCase
    {
        const char* What;
        std::vector<float> LifeSpans; // in list order
        std::vector<bool> Moved;
        std::vector<bool> LiveAfter;
    };
    const FCase Cases[] = {
        {"all live", {5, 5, 5}, {true, true, true}, {true, true, true}},
        {"the middle one ends: the walk goes on at its successor", {5, 0.1f, 5}, {true, true, true}, {true, false, true}},
        {"the first one ends", {0.1f, 5, 5}, {true, true, true}, {false, true, true}},
        {"the last live one ends: the free ones after it stay put", {5, 0.1f}, {true, true}, {true, false}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        auto* Actor = Scene.Effect<AEffects>(PHYS_Game44);
        ASSERT_NE(Actor, nullptr);
        // A free piece at the end, which the walk must not reach.
        UZETH_MultiMesh* Spare = Flying(Actor, 5.0f);
        std::vector<UZETH_MultiMesh*> Pieces(Case.LifeSpans.size());
        for (size_t i = Pieces.size(); i-- > 0;)
            Pieces[i] = Flying(Actor, Case.LifeSpans[i]);
        UZETH_MultiMesh::FreeElement(Spare);
        FEffectScene::Tick(Actor, TICK);
        for (size_t i = 0; i < Pieces.size(); i++)
        {
            EXPECT_EQ(Pieces[i]->Location.X, Case.Moved[i] ? 25.0f : 0.0f) << i;
            EXPECT_EQ(FEffectScene::IsLive(Actor, Pieces[i]), Case.LiveAfter[i]) << i;
        }
        EXPECT_EQ(Spare->Location.X, 0.0f);
    }
}

// A free first piece ends the walk at once, whatever follows it.
PHYSICS_TEST(EffectWalk, AFreeFirstPieceMovesNothing)
{
    FEffectScene Scene(Game);
    auto* Actor = Scene.Effect<AEffects>(PHYS_Game44);
    ASSERT_NE(Actor, nullptr);
    UZETH_MultiMesh* Later = Flying(Actor, 5.0f);
    UZETH_MultiMesh* First = Flying(Actor, 5.0f);
    First->bFree = 1;
    FEffectScene::Tick(Actor, TICK);
    EXPECT_EQ(First->Location.X, 0.0f);
    EXPECT_EQ(Later->Location.X, 0.0f);
}

// A child that a visit takes comes from the free end or is new; either way it is not visited in
// the walk that made it, nor are the pieces before it visited twice. With exactly one free
// piece, that piece is both the one after the last live piece and the one the child reuses.
PHYSICS_TEST(EffectWalk, AChildMadeDuringTheWalkWaitsForTheNextTick)
{
    FEffectScene Scene(Game);
    for (int32_t FreePieces : {0, 1, 2})
    {
        SCOPED_TRACE(FreePieces);
        auto* Actor = Scene.Effect<AEffects>(PHYS_None);
        ASSERT_NE(Actor, nullptr);
        std::vector<UZETH_MultiMesh*> Free;
        for (int32_t i = 0; i < FreePieces; i++)
            Free.push_back(FEffectScene::Piece(Actor, 1.0f));
        UZETH_MultiMesh* Parent = FEffectScene::Piece(Actor, 1.0f);
        UZETH_MultiMesh* Elder = FEffectScene::Piece(Actor, 1.0f);
        for (UZETH_MultiMesh* Piece : Free)
            UZETH_MultiMesh::FreeElement(Piece);
        std::vector<UZETH_MultiMesh*> Visited;
        UZETH_MultiMesh* Child = nullptr;
        ForEachPiece(*Actor, [&](UZETH_MultiMesh& Piece) {
            Visited.push_back(&Piece);
            if (&Piece == Parent)
                Child = UZETH_MultiMesh::AllocElement(Actor->MultiMesh, Actor);
            return true;
        });
        EXPECT_EQ(Visited, (std::vector<UZETH_MultiMesh*>{Elder, Parent}));
        EXPECT_EQ(FEffectScene::Live(Actor), (std::vector<UZETH_MultiMesh*>{Child, Elder, Parent}));
    }
}
