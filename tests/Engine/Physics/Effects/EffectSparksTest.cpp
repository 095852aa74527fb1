// Spark bursts (mode 53) and swirling sparks (modes 47 and 48): flight, braking, swirl, colour,
// and the children that untagged sparks leave behind.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectSceneSupport.h"
#include "Physics/Effects/VoEffectPhysics.h"

namespace
{
// The scene has one sparks actor, and tests switch its Physics to run the same pool through modes
// 47, 48 and 53. Sparks that come from Spark() spawn nothing by themselves in short tests; a test
// that wants a child sets Angle below zero.
struct FSparkScene : FEffectScene
{
    AZETH_Sparks* Sparks;

    FSparkScene(const FFixtureGame& Game) : FEffectScene(Game), Sparks(Effect<AZETH_Sparks>(PHYS_Sparks))
    {
        // This differs from the glow of 1 that Piece gives, so a mode 53 child that took its glow
        // from the actor can be recognised.
        Sparks->MaxScaleGlow = 0.75f;
    }

    // A spark that lives long, waits long before it spawns, and flies as given.
    UZETH_MultiMesh& Spark(const FVector& Velocity, const FVector& Acceleration = FVector())
    {
        UZETH_MultiMesh& Element = *Piece(Sparks, 5.0f);
        Element.Location = EFFECT_SPOT;
        Element.Velocity = Velocity;
        Element.Acceleration = Acceleration;
        // Angle is the time left until the next child, in seconds; once it has run out, an
        // untagged spark spawns.
        Element.Angle = 10.0f;
        // In mode 53 Phase limits the size of a child, here to 0.25 * 2 = 0.5.
        Element.Phase = 2.0f;
        SetTagged(Element, false);
        return Element;
    }
};

// The brake takes 500 * DeltaTime off the joint speed of X and Y and scales both axes alike. For
// (90, 120) the speed is 150, a tick of 0.1 s leaves 100, and the factor 2/3 gives (60, 80). The
// limit of 100 applies to the joint speed too: 90 alone would not be braked.
PHYSICS_TEST(EffectSparks, SidewaysSpeedAbove100IsBrakedBy500ASecondNeverBelowRest)
{
    FSparkScene Scene(Game);
    ASSERT_NE(Scene.Sparks, nullptr);
    const struct
    {
        FVector Velocity;
        float DeltaTime;
        FVector Expected;
    } Cases[] = {
        {FVector(150, 0, 0), 0.1f, FVector(100, 0, 0)},   // 150 − 50, not 150 × 0.6
        {FVector(90, 120, 0), 0.1f, FVector(60, 80, 0)},  // the two axes braked together, by their joint speed
        {FVector(90, 0, 0), 0.1f, FVector(90, 0, 0)},     // slow enough: not braked
        {FVector(0, 0, 400), 0.1f, FVector(0, 0, 400)},   // falling is not braked
        {FVector(120, 0, 0), 0.5f, FVector(0, 0, 0)},     // a brake beyond the speed stops it, no reversal
    };
    for (const auto& Case : Cases)
    {
        UZETH_MultiMesh& Element = Scene.Spark(Case.Velocity);
        FEffectScene::Tick(Scene.Sparks, Case.DeltaTime);
        EXPECT_NEAR(Element.Velocity.X, Case.Expected.X, 1e-3f) << Case.Velocity.X << " " << Case.Velocity.Y;
        EXPECT_NEAR(Element.Velocity.Y, Case.Expected.Y, 1e-3f) << Case.Velocity.X << " " << Case.Velocity.Y;
        EXPECT_NEAR(Element.Velocity.Z, Case.Expected.Z, 1e-3f) << Case.Velocity.X << " " << Case.Velocity.Y;
        UZETH_MultiMesh::FreeElement(&Element);
    }
}

// The order within one tick matters here: the parent accelerates and moves, the child copies its
// place and eight tenths of its motion, and then the parent is kicked. Copying after the kick
// would put a random part into the child's velocity.
PHYSICS_TEST(EffectSparks, AnOverdueSparkSpawnsAChildWithEightTenthsOfItsMotionBeforeTheKick)
{
    FSparkScene Scene(Game);
    // A sideways speed of 50 is below the braking limit, so acceleration is the one change to the
    // velocity before the child is made: Z goes from 0 to -10 in 0.1 s.
    UZETH_MultiMesh& Parent = Scene.Spark(FVector(50, 0, 0), FVector(0, 0, -100));
    Parent.Angle = -0.5f;
    Parent.ColorFilter = FVector(1, 0.5f, 0.25f);
    // A free element at the pool's end: the child reuses it, and the walk must not visit it.
    UZETH_MultiMesh::FreeElement(FEffectScene::Piece(Scene.Sparks, 1.0f));

    FEffectScene::Tick(Scene.Sparks, 0.1f);

    const std::vector<UZETH_MultiMesh*> Live = FEffectScene::Live(Scene.Sparks);
    ASSERT_EQ(Live.size(), 2u);
    // New elements go to the front of the list, so the child stands before its parent.
    const UZETH_MultiMesh& Child = *Live[0];
    ASSERT_EQ(Live[1], &Parent);
    const FVector Before(50.0f, 0.0f, -10.0f); // the parent's velocity after this tick's acceleration
    // The child gets 0.8 * 50 = 40 along X and 0.8 * -10 = -8 along Z.
    EXPECT_NEAR(Child.Velocity.X, 0.8f * Before.X, 1e-4f);
    EXPECT_NEAR(Child.Velocity.Z, 0.8f * Before.Z, 1e-4f);
    EXPECT_NEAR(Child.Acceleration.Z, -80.0f, 1e-4f);
    EXPECT_GT((Parent.Velocity - Before).Size(), 0.0f) << "the parent is kicked after the child copied it";
    // The kick is at most 15 on each axis, so its length is at most 15 times the root of 3, about
    // 26.
    EXPECT_LE((Parent.Velocity - Before).Size(), 15.0f * std::sqrt(3.0f));
    EXPECT_EQ(Child.Location.X, Parent.Location.X) << "the child did not move in the tick that made it";
    EXPECT_EQ(Child.Location.Z, Parent.Location.Z);
    EXPECT_TRUE(IsTagged(Child));
    EXPECT_EQ(Child.Style, 3);
    EXPECT_EQ(Child.ScaleGlow, 0.75f);
    EXPECT_GE(Child.LifeSpan, 0.0f);
    EXPECT_LE(Child.LifeSpan, 0.6f);
    EXPECT_LE(Child.DrawScale, 0.25f * Parent.Phase);
    EXPECT_EQ(Child.ColorFilter.Y, 0.5f);
    EXPECT_GE(Parent.Angle, 0.01f) << "the next spawn waits 0.01 to 0.03 s";
    EXPECT_LE(Parent.Angle, 0.03f);
}

// Both halves use one spark, and each gives a different reason not to spawn: first the tag,
// although the spark is overdue, then a life shorter than the tick.
PHYSICS_TEST(EffectSparks, TaggedSparksAndDyingSparksSpawnNothing)
{
    FSparkScene Scene(Game);
    UZETH_MultiMesh& Child = Scene.Spark(FVector(10, 0, 0));
    SetTagged(Child, true);
    Child.Angle = -1.0f;
    FEffectScene::Tick(Scene.Sparks, 0.1f);
    EXPECT_EQ(FEffectScene::Live(Scene.Sparks).size(), 1u) << "children make no children";

    SetTagged(Child, false);
    // The life of 0.05 s ends within the tick of 0.1 s. The empty list afterwards shows both that
    // the spark was freed and that it left no child.
    Child.LifeSpan = 0.05f;
    FEffectScene::Tick(Scene.Sparks, 0.1f);
    EXPECT_TRUE(FEffectScene::Live(Scene.Sparks).empty()) << "a spark that dies this tick spawns nothing";
}

PHYSICS_TEST(EffectSparks, Mode53MovesOnlyTheSparksOfASparksActor)
{
    FEffectScene Scene(Game);
    auto* Other = Scene.Effect<AZETH_EXP_Smoke>(PHYS_Sparks);
    // A life of 0.01 s is shorter than the tick, so a walk over this pool would free the element
    // as well as move it by 10; the checks below look for both.
    UZETH_MultiMesh& Element = *FEffectScene::Piece(Other, 0.01f);
    Element.Location = EFFECT_SPOT;
    Element.Velocity = FVector(100, 0, 0);
    FEffectScene::Tick(Other, 0.1f);
    EXPECT_EQ(Element.Location.X, EFFECT_SPOT.X);
    EXPECT_EQ(FEffectScene::Live(Other).size(), 1u);
}

// In each case one of Use1 and Phase is 4 and the other 0, so whether the child has a size tells
// which field the mode read.
struct FSwirlCase
{
    uint8_t Mode;
    float Use1;
    float Phase;
    bool bChildHasSize; // mode 47 sizes a child by the parent's Use1, mode 48 by its Phase
};

PHYSICS_TEST(EffectSparks, SwirlModesSizeTheirChildrenByTheirOwnField)
{
    const FSwirlCase Cases[] = {
        {PHYS_SwirlKick, 0.0f, 4.0f, false},
        {PHYS_SwirlKick, 4.0f, 0.0f, true},
        {PHYS_Swirl, 4.0f, 0.0f, false},
        {PHYS_Swirl, 0.0f, 4.0f, true},
    };
    FSparkScene Scene(Game);
    for (const FSwirlCase& Case : Cases)
    {
        UZETH_MultiMesh& Parent = Scene.Spark(FVector(10, 0, 0));
        Parent.Use1 = Case.Use1;
        Parent.Phase = Case.Phase;
        // The parent is overdue, so the single tick below makes the child.
        Parent.Angle = -1.0f;
        Scene.Sparks->Physics = Case.Mode;
        FEffectScene::Tick(Scene.Sparks, 0.01f);
        const std::vector<UZETH_MultiMesh*> Live = FEffectScene::Live(Scene.Sparks);
        ASSERT_EQ(Live.size(), 2u) << int(Case.Mode);
        const UZETH_MultiMesh& Child = *Live[0];
        EXPECT_EQ(Child.DrawScale > 0.0f, Case.bChildHasSize) << int(Case.Mode) << " Use1 " << Case.Use1;
        // The size is at most 0.7 of the field that the mode reads, here 2.8.
        EXPECT_LE(Child.DrawScale, 0.7f * 4.0f);
        EXPECT_EQ(Child.ScaleGlow, 1.0f);
        EXPECT_GE(Child.LifeSpan, 0.5f);
        EXPECT_LE(Child.LifeSpan, 1.3f);
        EXPECT_NEAR(Child.Velocity.X, 8.0f, 1e-4f) << "no kick for the swirling parents";
        EXPECT_NEAR(Parent.Velocity.X, 10.0f, 1e-4f);
        // Parent and child both go back to the pool, because the next case expects exactly two
        // live elements.
        UZETH_MultiMesh::FreeElement(&Parent);
        UZETH_MultiMesh::FreeElement(Live[0]);
    }
}

PHYSICS_TEST(EffectSparks, OnlyMode47KicksTheAcceleration)
{
    FSparkScene Scene(Game);
    for (const uint8_t Mode : {PHYS_SwirlKick, PHYS_Swirl})
    {
        // With velocity and acceleration at zero, any acceleration found later must come from a
        // kick.
        UZETH_MultiMesh& Element = Scene.Spark(FVector());
        SetTagged(Element, true); // no children, no swirl
        Element.Phase = 50.0f;
        // The run lasts 100 * 0.01 = 1 s, so the element outlives it and can still be read at the
        // end.
        Element.LifeSpan = 100.0f;
        Scene.Sparks->Physics = Mode;
        FEffectScene::Tick(Scene.Sparks, 0.01f, 100);
        const bool bKicked = Element.Acceleration.Size() > 0.0f;
        EXPECT_EQ(bKicked, Mode == PHYS_SwirlKick) << int(Mode);
        UZETH_MultiMesh::FreeElement(&Element);
    }
}

// The swirl adds a sideways step to the velocity and then scales the result back to the old
// length. A spark at rest has no direction to scale, and dividing by its zero length would give a
// velocity that is not finite.
PHYSICS_TEST(EffectSparks, SwirlTurnsTheVelocityAtConstantSpeedAndLeavesARestingSparkAtRest)
{
    FSparkScene Scene(Game);
    UZETH_MultiMesh& Pool = *Scene.Sparks->MultiMesh;
    Pool.Angle = 1.0f;
    Pool.Vect1 = FVector(0, 0, 0);
    // With black in Vect1 as the other colour, a point on the line between the two has the form
    // (t, 2t, 4t). Separate draws for the channels would break these ratios, which the checks at
    // the end of the loop rely on.
    Pool.ColorFilter = FVector(1, 2, 4);
    const FVector Cases[] = {FVector(100, 0, 0), FVector(0, 0, 0)};
    for (const uint8_t Mode : {PHYS_SwirlKick, PHYS_Swirl})
    {
        for (const FVector& Velocity : Cases)
        {
            UZETH_MultiMesh& Element = Scene.Spark(Velocity);
            Element.Vect2 = FVector(0, 0, 1); // the swirl axis
            Scene.Sparks->Physics = Mode;
            FEffectScene::Tick(Scene.Sparks, 0.01f);
            EXPECT_NEAR(Element.Velocity.Size(), Velocity.Size(), 1e-3f) << int(Mode);
            EXPECT_TRUE(std::isfinite(Element.Velocity.Size())) << int(Mode);
            if (Velocity.Size() > 0.0f)
            {
                // Turned by dt × strength × 300 = 3 times the axis across its direction (the axis
                // that mode 47 may just have drawn anew), then brought back to its speed.
                const FVector& Axis = Element.Vect2;
                // The step is the cross product of the axis and the direction (1, 0, 0), times 3.
                // For the axis (0, 0, 1) this gives (100, 3, 0) with length 100.045, which scales
                // back to about (99.955, 2.999, 0).
                const FVector Turned(100.0f, 3.0f * Axis.Z, -3.0f * Axis.Y);
                EXPECT_LT((Element.Velocity - Turned * (100.0f / Turned.Size())).Size(), 1e-3f) << "mode " << int(Mode);
            }
            // One draw places the colour on the line between the pool head's two colours.
            EXPECT_NEAR(Element.ColorFilter.Y, 2.0f * Element.ColorFilter.X, 1e-5f);
            EXPECT_NEAR(Element.ColorFilter.Z, 4.0f * Element.ColorFilter.X, 1e-5f);
            UZETH_MultiMesh::FreeElement(&Element);
        }
    }
}
}
