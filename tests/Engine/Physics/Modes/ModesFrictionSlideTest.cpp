// The friction slide on the builder maps: slopes that hold and slopes that slide, edges that
// end the slide in a fall, bounces that get their time back.
#include <gtest/gtest.h>

#include "ModesSupport.h"

namespace
{
struct FSlopeCase
{
    float GroundFriction;
    bool bSlides;
};

// On a slope of normal Z 0.8 a ground friction of 4 gives 3.2 and the actor slides down; 4.2
// gives 3.36 and it holds.
PHYSICS_TEST(ModesFrictionSlide, ASlopeHoldsFromAGripOf3Point3)
{
    FPhysicsLevel Map(Game, RampMap(FVector(-0.6f, 0, 0.8f)));
    const FSlopeCase Cases[] = {{4.0f, true}, {4.2f, false}};
    for (const FSlopeCase& Case : Cases)
    {
        Map.Zone(1)->ZoneGroundFriction = Case.GroundFriction;
        auto* Actor = SpawnSolid<ARecordingActor>(Map, FVector(150, 0, 250), PHYS_FrictionSlide);
        Map.Level->DropToFloor(Actor);
        const FVector Start = Actor->Location;
        for (int32_t Tick = 0; Tick < 4; Tick++)
            Actor->PhysicsFrictionSlide(0.05f, 0);
        EXPECT_EQ(Actor->Physics, PHYS_FrictionSlide) << Case.GroundFriction;
        EXPECT_EQ(Actor->Location.X < Start.X - 0.1f, Case.bSlides) << Case.GroundFriction;
        EXPECT_EQ(Actor->Location.Z < Start.Z - 0.1f, Case.bSlides) << Case.GroundFriction;
        Map.Level->DestroyActor(Actor);
    }
}

// Off an edge: "Falling", the fall for the rest of the tick, no base; the game's player notes
// the height it fell from.
PHYSICS_TEST(ModesFrictionSlide, OffAnEdgeTheActorFalls)
{
    FPhysicsLevel Map(Game, LedgeMap(200.0f));
    Map.Zone(1)->ZoneGroundFriction = 0.0f;
    AActor* Sliders[] = {SpawnSolid<ARecordingActor>(Map, FVector(-30, -100, 60), PHYS_FrictionSlide),
                         SpawnSolid<ARecordingZethPlayer>(Map, FVector(-30, 100, 60), PHYS_FrictionSlide)};
    for (AActor* Slider : Sliders)
    {
        GTestEvents.Reset();
        Map.Level->DropToFloor(Slider);
        Slider->SetPhysics(PHYS_None);
        Slider->SetPhysics(PHYS_FrictionSlide);
        ASSERT_TRUE(Slider->Base) << Slider->GetName();
        const float EdgeZ = Slider->Location.Z;
        Slider->Velocity = FVector(2000, 0, 0);
        Slider->PhysicsFrictionSlide(0.3f, 0);
        EXPECT_EQ(GTestEvents.Of(NAME_Falling, Slider).size(), 1u) << Slider->GetName();
        EXPECT_EQ(Slider->Physics, PHYS_Falling) << Slider->GetName();
        EXPECT_EQ(Slider->Base, nullptr) << Slider->GetName();
        EXPECT_GT(Slider->Location.X, WALKER_RADIUS) << Slider->GetName();
        EXPECT_LT(Slider->Location.Z, EdgeZ) << Slider->GetName() << ": fell for the rest of the tick";
        if (auto* Player = Cast<AZETH_PlayerPawn>(Slider))
        {
            EXPECT_NEAR(Player->FallHeight, EdgeZ, 0.5f);
        }
    }
}

// An actor whose script takes it out of the slide as it leaves the floor slides on for the
// time left once: over the whole tick it makes no more than the tick's move.
PHYSICS_TEST(ModesFrictionSlide, AnotherModeSpendsTheTimeLeftOnce)
{
    FPhysicsLevel Map(Game, LedgeMap(200.0f));
    GTestEvents.Reset();
    auto* Actor = SpawnSolid<ARecordingActor>(Map, FVector(-30, 0, 60), PHYS_FrictionSlide);
    Map.Level->DropToFloor(Actor);
    FEventReaction Reaction;
    Reaction.Event = NAME_Falling;
    Reaction.NewPhysics = PHYS_Walking;
    GTestEvents.React(Reaction);
    Map.Zone(1)->ZoneGroundFriction = 0.0f;
    Map.Zone(1)->ZoneFluidFriction = 0.0f;
    Actor->Velocity = FVector(400, 0, 0);
    const float StartX = Actor->Location.X;
    Actor->PhysicsFrictionSlide(0.4f, 0);
    EXPECT_EQ(Actor->Physics, PHYS_Walking);
    EXPECT_EQ(GTestEvents.Of(NAME_Falling, Actor).size(), 1u);
    EXPECT_NEAR(Actor->Location.X - StartX, 400.0f * 0.4f, 0.01f);
}

// A bouncing actor pressed into a wall gets the rest of its slice back for the first two hits
// of a call only: three slices, three "HitWall".
PHYSICS_TEST(ModesFrictionSlide, OnlyTwoBouncesACallGetTheirTimeBack)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    GTestEvents.Reset();
    auto* Ball = SpawnSolid<ARecordingActor>(Map, FVector(HALL_HALF_X - WALKER_RADIUS, 0, 60), PHYS_FrictionSlide);
    Map.Level->DropToFloor(Ball);
    Ball->bBounce = 1;
    Ball->Velocity = FVector(1000, 0, 0);
    Ball->PhysicsFrictionSlide(0.08f, 0);
    EXPECT_EQ(GTestEvents.Of(NAME_HitWall, Ball).size(), 3u);
    EXPECT_EQ(Ball->Physics, PHYS_FrictionSlide);
}
}
