// The modes that lay elements out in shapes: the helix (mode 51), the swarm in a box (mode 54)
// and the chain of segments (mode 21).
#include <gtest/gtest.h>

#include <cmath>

#include "EffectSceneSupport.h"
#include "Physics/Effects/VoEffectPhysics.h"

namespace
{
// Some tests compare the result with exactly 0, which asks for a plain copy or an untouched point,
// while others leave a tolerance for arithmetic.
float Distance(const FVector& A, const FVector& B)
{
    return (A - B).Size();
}

// The element's Phase is the distance it has travelled, and the expected place is worked out from
// it: Phase along the axis and half of Phase away from it. The three tick lengths take the same 40
// ticks from short steps to nearly a second each, where the angle has the most chance to leave its
// range.
PHYSICS_TEST(EffectHelix, ElementsWidenAlongTheAxisAsTheyTravelAndTheirAngleStaysWithinATurn)
{
    FEffectScene Scene(Game);
    auto& Helix = *Scene.Effect<AZETH_Sparks>(PHYS_Helix);
    UZETH_MultiMesh& Pool = *Helix.MultiMesh;
    Pool.Velocity = FVector(0, 0, 1); // the axis
    Pool.Use3 = 10.0f;                // travel per second
    Pool.Phase = 0.5f;                // radius per unit of travel
    Pool.Vect1 = FVector(1, 0, 0);
    Pool.Vect2 = FVector(0, 1, 0);
    for (const float DeltaTime : {0.016f, 0.3f, 0.99f})
    {
        UZETH_MultiMesh& Element = *FEffectScene::Piece(&Helix, 0.0f); // never counted down
        Element.Phase = 0.0f;
        Element.Angle = 0.0f;
        for (int32_t Tick = 0; Tick < 40; Tick++)
        {
            FEffectScene::Tick(&Helix, DeltaTime);
            const FVector Offset = Element.Location - Helix.Location;
            // Float error grows with the distance, so the tolerance does too; the added 1 keeps it
            // from shrinking to nothing near the start. At a Phase of 120 it is 0.121.
            const float Tolerance = 1e-3f * (Element.Phase + 1.0f);
            EXPECT_NEAR(Offset.Z, Element.Phase, Tolerance) << DeltaTime;
            EXPECT_NEAR(std::hypot(Offset.X, Offset.Y), 0.5f * Element.Phase, Tolerance) << DeltaTime;
            ASSERT_GE(Element.Angle, 0.0f) << DeltaTime << " tick " << Tick;
            // The bound lies slightly below two pi, so an angle left between 6.28 and 6.2832 would
            // fail here.
            ASSERT_LE(Element.Angle, 6.28) << DeltaTime << " tick " << Tick;
        }
        // Forty ticks at 10 a second give 6.4 for steps of 0.016, 120 for 0.3 and 396 for 0.99.
        EXPECT_NEAR(Element.Phase, 40 * 10.0f * DeltaTime, 1e-3f * Element.Phase) << DeltaTime;
        EXPECT_EQ(FEffectScene::Live(&Helix).size(), 1u);
        // The pool is shared by the three rounds, and the count of one live element holds in the
        // next round because this one is given back.
        UZETH_MultiMesh::FreeElement(&Element);
    }
}

// Each case puts one piece through its ticks of 0.25 s and reads glow, size and survival
// afterwards. The starting glow of 0.5 differs from the dimmed results, so a glow that was left
// alone can be told from one that was computed from the life span.
PHYSICS_TEST(EffectHelix, ElementsGrowDimInTheirLastSecondAndDieWithTheirLifeSpan)
{
    FEffectScene Scene(Game);
    auto& Helix = *Scene.Effect<AZETH_Sparks>(PHYS_Helix);
    Helix.MultiMesh->Use1 = 2.0f; // growth per second
    Helix.MultiMesh->Use2 = 0.8f; // brightness factor
    const struct
    {
        float LifeSpan;
        int32_t Ticks;
        bool bLives;
        float Glow; // after the ticks of 0.25 s
    } Cases[] = {
        {3.0f, 1, true, 0.5f},      // bright: the glow is left as it was
        {0.75f, 1, true, 0.6f},     // 0.75 × 0.8, taken before the count down
        {0.75f, 3, false, 0.0f},    // gone once its life has run out
        {0.0f, 10, true, 0.0f},     // a LifeSpan of 0 is not counted down
    };
    for (const auto& Case : Cases)
    {
        UZETH_MultiMesh& Element = *FEffectScene::Piece(&Helix, Case.LifeSpan);
        Element.ScaleGlow = 0.5f;
        FEffectScene::Tick(&Helix, 0.25f, Case.Ticks);
        EXPECT_EQ(FEffectScene::Live(&Helix).size(), Case.bLives ? 1u : 0u) << Case.LifeSpan << " " << Case.Ticks;
        // A dead piece is already back in the pool, so its fields are not read and it is not freed
        // a second time.
        if (!Case.bLives)
            continue;
        EXPECT_FLOAT_EQ(Element.ScaleGlow, Case.Glow) << Case.LifeSpan;
        // Growth of 2 a second over 0.25 s adds 0.5 a tick: 1.5 after one tick and 6 after ten.
        EXPECT_FLOAT_EQ(Element.DrawScale, 1.0f + 0.5f * Case.Ticks) << Case.LifeSpan;
        UZETH_MultiMesh::FreeElement(&Element);
    }
}

// Members are made with a LifeSpan of 0, so they do not age, and the box is kept in the pool
// head's Vect1 (low corner) and Vect2 (high corner).
struct FSwarmScene : FEffectScene
{
    // Swarm must be declared before Pool: members are initialised in order of declaration, and
    // Pool is bound through Swarm.
    AZETH_Sparks& Swarm;
    UZETH_MultiMesh& Pool;

    FSwarmScene(const FFixtureGame& Game)
        : FEffectScene(Game), Swarm(*Effect<AZETH_Sparks>(PHYS_Swarm)), Pool(*Swarm.MultiMesh)
    {
        Pool.Vect1 = FVector(-100, -50, 0); // the box
        Pool.Vect2 = FVector(100, 50, 40);
    }

    // The target, Vect1, starts at the element's own place, so the element has arrived from the
    // outset. Phase decides when a new target is drawn: at 0 or below the next tick draws one,
    // which is why tests pass -1 to get a target at once.
    UZETH_MultiMesh& Member(const FVector& Location, float Phase)
    {
        UZETH_MultiMesh& Element = *Piece(&Swarm, 0.0f);
        Element.Location = Location;
        Element.Velocity = FVector();
        Element.Phase = Phase;
        Element.Vect1 = Location;
        return Element;
    }

    // The faces belong to the box, so a target on the top face, at Z = 40, counts as inside.
    bool InTheBox(const FVector& Point) const
    {
        return Point.X >= Pool.Vect1.X && Point.X <= Pool.Vect2.X && Point.Y >= Pool.Vect1.Y &&
               Point.Y <= Pool.Vect2.Y && Point.Z >= Pool.Vect1.Z && Point.Z <= Pool.Vect2.Z;
    }
};

PHYSICS_TEST(EffectSwarm, AnElementAtItsTargetDrawsANewOneOnTheNextTick)
{
    FSwarmScene Scene(Game);
    UZETH_MultiMesh& Element = Scene.Member(FVector(10, 10, 10), 5.0f);
    FEffectScene::Tick(&Scene.Swarm, 0.05f);
    EXPECT_EQ(Element.Phase, 0.0f) << "arrived";
    FEffectScene::Tick(&Scene.Swarm, 0.05f);
    EXPECT_GE(Element.Phase, 0.3f);
    EXPECT_LE(Element.Phase, 1.3f);
    EXPECT_TRUE(Scene.InTheBox(Element.Vect1));
    // A draw could by chance land near the old target; the seed set by the scene's constructor
    // makes the draw the same on each run.
    EXPECT_GT(Distance(Element.Vect1, FVector(10, 10, 10)), 1.0f);
    EXPECT_FALSE(IsTagged(Element)) << "the first element never follows";
}

// A gathering element gets a target on the top face, between 0.2 and 0.8 of the box's width on
// both sides: X from -60 to 60 and Y from -30 to 30. An element at 35 or above is held only to a
// target inside the box.
PHYSICS_TEST(EffectSwarm, TheGatherFlagPullsElementsBelowTheTopToTheMiddleOfTheTopFace)
{
    FSwarmScene Scene(Game);
    SetTagged(Scene.Pool, true);
    const struct
    {
        float Z;
        bool bGathers;
    } Cases[] = {{10.0f, true}, {34.9f, true}, {35.0f, false}, {40.0f, false}}; // the top is 5 under the box's
    for (const auto& Case : Cases)
    {
        // X = 90 and Y = 40 lie outside the middle part of the face, so a target left at the
        // starting place would fail the checks.
        UZETH_MultiMesh& Element = Scene.Member(FVector(90, 40, Case.Z), -1.0f);
        FEffectScene::Tick(&Scene.Swarm, 0.01f);
        if (Case.bGathers)
        {
            EXPECT_EQ(Element.Vect1.Z, 40.0f) << Case.Z;
            EXPECT_GE(Element.Vect1.X, -100.0f + 0.2f * 200.0f) << Case.Z;
            EXPECT_LE(Element.Vect1.X, -100.0f + 0.8f * 200.0f) << Case.Z;
            EXPECT_GE(Element.Vect1.Y, -50.0f + 0.2f * 100.0f) << Case.Z;
            EXPECT_LE(Element.Vect1.Y, -50.0f + 0.8f * 100.0f) << Case.Z;
        }
        EXPECT_TRUE(Scene.InTheBox(Element.Vect1)) << Case.Z;
        UZETH_MultiMesh::FreeElement(&Element);
    }
}

// Five elements start 40 apart, from X = -90 to 70, and run for 400 ticks of 0.05 s, which is 20
// s. Place and speed are checked after each tick, so a brief escape from the box is caught as
// well.
PHYSICS_TEST(EffectSwarm, ASwarmStaysInItsBoxBelowItsTopSpeedAndOnlyLaterElementsFollow)
{
    FSwarmScene Scene(Game);
    for (int32_t i = 0; i < 5; i++)
        Scene.Member(FVector(-90.0f + 40.0f * i, 0, 20), -1.0f);
    // The list is taken once and used for the whole run, which holds as long as no element is
    // freed; the count at the end checks that. Its first entry is the element made last.
    const std::vector<UZETH_MultiMesh*> Members = FEffectScene::Live(&Scene.Swarm);
    int32_t Following = 0;
    for (int32_t Tick = 0; Tick < 400; Tick++)
    {
        FEffectScene::Tick(&Scene.Swarm, 0.05f);
        ASSERT_FALSE(IsTagged(*Members[0])) << "tick " << Tick;
        for (const UZETH_MultiMesh* Member : Members)
        {
            ASSERT_TRUE(Scene.InTheBox(Member->Location)) << "tick " << Tick;
            ASSERT_LE(Member->Velocity.Size(), 10.0f + 1e-4f) << "tick " << Tick;
            // This adds up tagged elements over all ticks, so one element that follows for ten
            // ticks counts ten times.
            Following += IsTagged(*Member);
        }
    }
    EXPECT_GT(Following, 0);
    EXPECT_EQ(FEffectScene::Live(&Scene.Swarm).size(), 5u) << "a swarm frees nothing";
}

struct FChainScene : FEffectScene
{
    AZETH_ChainSpark& Chain;
    UZETH_MultiMesh& Pool;

    FChainScene(const FFixtureGame& Game)
        : FEffectScene(Game), Chain(*Effect<AZETH_ChainSpark>(PHYS_ChainSpark)), Pool(*Chain.MultiMesh)
    {
        // Pieces start with a glow of 1, so finding 0.7 on them later shows that the tick gave
        // them the actor's glow.
        Chain.ScaleGlow = 0.7f;
    }

    // Segment ends on a line along X, 100 apart in walk order, jittered by 1 in the middle and
    // 3 at the ends. Each new element comes first: the last one made is walked first.
    std::vector<UZETH_MultiMesh*> Segments(int32_t Count)
    {
        // Counting down makes the element at X = 0 last and so first in the walk: index i of the
        // returned list has its base point at X = 100 * i.
        for (int32_t i = Count - 1; i >= 0; i--)
        {
            UZETH_MultiMesh& Element = *Piece(&Chain, 0.0f);
            Element.Vect1 = FVector(100.0f * i, 0, 100);
            Element.Use1 = 1.0f;
            Element.Use2 = 3.0f;
            // Rotation and AxisScale get marker values that a laid out segment overwrites, so a
            // test can tell which elements the layout left alone.
            Element.Rotation = FRotator(1, 2, 3);
            Element.AxisScale = FVector(7, 7, 7);
        }
        return Live(&Chain);
    }
};

// Jitter moves an element away from its base point by a fixed length in a drawn direction, so the
// distance can be checked without knowing the direction. With a count of 3 on five elements, the
// wide jitter falls on indexes 0 and 2, and the last element gets the narrow one.
PHYSICS_TEST(EffectChain, TheEndsOfTheChainJitterByUse2AndTheRestByUse1)
{
    const struct
    {
        int32_t NumSegments;
        std::vector<float> Jitter; // by walk index
    } Cases[] = {
        {5, {3, 1, 1, 1, 3}},
        {65536 + 5, {3, 1, 1, 1, 3}}, // the count is read as 16 bits
        {3, {3, 1, 3, 1, 1}},         // the count's last index, not the walk's last element
    };
    for (const auto& Case : Cases)
    {
        // A scene for each case brings an empty pool and the same seed, so no case depends on the
        // ones before it.
        FChainScene Scene(Game);
        Scene.Chain.NumSegments = Case.NumSegments;
        const std::vector<UZETH_MultiMesh*> Chain = Scene.Segments(5);
        FEffectScene::Tick(&Scene.Chain, 0.1f);
        for (size_t i = 0; i < Chain.size(); i++)
        {
            EXPECT_NEAR(Distance(Chain[i]->Location, Chain[i]->Vect1), Case.Jitter[i], 1e-4f)
                << Case.NumSegments << " element " << i;
            EXPECT_EQ(Chain[i]->ScaleGlow, 0.7f);
            if (i > 0)
            {
                // The length is measured between the jittered places, not the base points, so it
                // is near 100 but rarely equal to it: between the first two elements the jitter
                // can change it by up to 3 + 1.
                EXPECT_NEAR(Chain[i]->AxisScale.X, Distance(Chain[i]->Location, Chain[i - 1]->Location), 1e-3f);
            }
        }
        EXPECT_EQ(Chain[0]->AxisScale.X, 7.0f) << "the first segment reaches back to nothing";
        EXPECT_EQ(Chain[0]->Rotation.Yaw, 2);
        // The second element reaches back toward -X (to the first), nearly level.
        EXPECT_NEAR(Chain[1]->Rotation.Yaw & 0xFFFF, 32768, 800);
        // The tip is the place of the walk's last element, also when the count is 3 and the wide
        // end jitter falls elsewhere.
        EXPECT_EQ(Distance(Scene.Chain.TipLocation, Chain[4]->Location), 0.0f);
    }
}

PHYSICS_TEST(EffectChain, ARebuildLaysTheBasePointsOnTheCurveOnce)
{
    FChainScene Scene(Game);
    Scene.Chain.NumSegments = 3;
    const std::vector<UZETH_MultiMesh*> Chain = Scene.Segments(3);
    for (UZETH_MultiMesh* Element : Chain)
        Element->Use1 = Element->Use2 = 0.0f; // no jitter: each end lies on its base point
    Scene.Pool.Vect2 = FVector(0, 0, 50);   // the curve's first point
    // These three points are offsets from the first one, not places in the level. At t = 0.5 the
    // curve's height therefore stays at the full 50 and the wave adds 10 * sin(pi / 2), giving 60;
    // at t = 1 the wave is back to about 0.
    Scene.Pool.Location = FVector(100, 0, 0);
    Scene.Pool.Velocity = FVector(200, 0, 0);
    Scene.Pool.Acceleration = FVector(300, 0, 0);
    Scene.Pool.Phase = 0.5f;                // t = 0, 0.5, 1
    SetTagged(Scene.Pool, true);            // with a wave of 10 up, half a wave along the chain
    Scene.Pool.AxisScale = FVector(0, 0, 10);
    Scene.Pool.Angle = float(PI);
    Scene.Chain.bRebuildChain = true;
    FEffectScene::Tick(&Scene.Chain, 0.1f);

    EXPECT_FALSE(Scene.Chain.bRebuildChain);
    // The cubic curve's weights at t = 0.5 are 3/8, 3/8 and 1/8: 37.5 + 75 + 37.5 along X.
    const FVector Expected[] = {FVector(0, 0, 50), FVector(150, 0, 60), FVector(300, 0, 50)};
    for (size_t i = 0; i < Chain.size(); i++)
    {
        EXPECT_LT(Distance(Chain[i]->Vect1, Expected[i]), 1e-3f) << i;
        EXPECT_EQ(Distance(Chain[i]->Location, Chain[i]->Vect1), 0.0f) << i;
    }

    // The first point moves but the flag stays down, so a layout that read the curve on each tick
    // would lift the chain to 500.
    Scene.Pool.Vect2 = FVector(0, 0, 500);
    FEffectScene::Tick(&Scene.Chain, 0.1f);
    EXPECT_LT(Distance(Chain[0]->Vect1, Expected[0]), 1e-3f) << "without a rebuild the base points stay";
}

// Three situations share one scene: an empty pool, a single element, and an actor of another class
// in the same mode. The rebuild requested at the start is still pending when the single element is
// added.
PHYSICS_TEST(EffectChain, AChainOfOneOrNoElementsOrAnotherClassLaysNothingOut)
{
    FChainScene Scene(Game);
    Scene.Chain.NumSegments = 1;
    Scene.Chain.bRebuildChain = true;
    Scene.Chain.TipLocation = FVector(1, 2, 3);
    FEffectScene::Tick(&Scene.Chain, 0.1f);
    EXPECT_TRUE(Scene.Chain.bRebuildChain) << "an empty chain keeps its rebuild for its elements";
    EXPECT_EQ(Distance(Scene.Chain.TipLocation, FVector(1, 2, 3)), 0.0f);

    const std::vector<UZETH_MultiMesh*> Chain = Scene.Segments(1);
    FEffectScene::Tick(&Scene.Chain, 0.1f);
    EXPECT_EQ(Chain[0]->Rotation.Pitch, 1) << "one element has no segment to point along";
    EXPECT_EQ(Chain[0]->AxisScale.X, 7.0f);
    // The tip is updated even though there is no segment to lay out.
    EXPECT_EQ(Distance(Scene.Chain.TipLocation, Chain[0]->Location), 0.0f);

    auto* Other = Scene.Effect<AZETH_Sparks>(PHYS_ChainSpark);
    UZETH_MultiMesh& Element = *FEffectScene::Piece(Other, 0.0f);
    // Jitter of 5 would part Location from Vect1 by 5 if the layout ran, so a distance of 0 shows
    // that it did not.
    Element.Use1 = Element.Use2 = 5.0f;
    FEffectScene::Tick(Other, 0.1f);
    EXPECT_EQ(Distance(Element.Location, Element.Vect1), 0.0f) << "mode 21 lays out only a chain spark's elements";
}
}
