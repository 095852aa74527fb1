// Falling on the builder maps: the slices against a float32 recomputation, air control,
// bounces, and what landings do (launch, nudge off an edge, slide off an edge, land).
#include <gtest/gtest.h>

#include <sstream>

#include "../../ToolSupport.h"
#include "../WalkSupport.h"

namespace
{
// Z and the Z velocity after the oracle's fall.
std::pair<float, float> OracleFall(const std::string& Arguments)
{
    std::string Printed;
    EXPECT_EQ(RunTool("walk_oracle.py", Arguments, &Printed), "");
    std::istringstream Lines(Printed);
    double Z = 0.0, V = 0.0;
    Lines >> Z >> V;
    return {static_cast<float>(Z), static_cast<float>(V)};
}

struct FFallCase
{
    float VelocityZ;
    float DeltaTime;
};

// From rest at 0.05: -1.1875 and -47.5; a float 0.1 (above 0.1 in double) makes two slices;
// a jump whose top falls within a slice is cut there, once.
PHYSICS_TEST(WalkFalling, SlicesMatchFloat32)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Actor = SpawnSolid<ARecordingActor>(Map, FVector(-512, 0, 200), PHYS_Falling);
    const FFallCase Cases[] = {{0.0f, 0.05f}, {0.0f, 0.1f}, {10.0f, 0.1f}, {10.0f, 0.05f}, {-300.0f, 0.25f}};
    for (const FFallCase& Case : Cases)
    {
        ASSERT_TRUE(Map.Level->FarMoveActor(Actor, FVector(-512, 0, 200)));
        Actor->Velocity = FVector(0, 0, Case.VelocityZ);
        Actor->PhysicsFalling(Case.DeltaTime, 0);
        std::ostringstream Args;
        Args << "fall 200 " << Case.VelocityZ << " -950 " << Case.DeltaTime;
        const auto [Z, V] = OracleFall(Args.str());
        EXPECT_EQ(Actor->Location.Z, Z) << Args.str();
        EXPECT_EQ(Actor->Velocity.Z, V) << Args.str();
    }
    ASSERT_TRUE(Map.Level->FarMoveActor(Actor, FVector(-512, 0, 200)));
    Actor->Velocity = FVector();
    Actor->PhysicsFalling(0.05f, 0);
    EXPECT_EQ(Actor->Location.Z, 200.0f - 1.1875f);
    EXPECT_EQ(Actor->Velocity.Z, -47.5f);
}

struct FAirCase
{
    const char* What;
    float WallGap;   // from the pawn's side to the hall's +X wall
    float VelocityX;
    float AirControl;
    float VelocityXAfter;
};

// Air control: 0.35 of AccelRate in the open, 0.05 when the steer would run into a wall; a
// pawn at GroundSpeed gains no horizontal speed, with little control its push is 1.
PHYSICS_TEST(WalkFalling, AirControlIsCutByWallsAndSpeed)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    const float Rate = 2048.0f;
    const FAirCase Cases[] = {
        {"open", 500.0f, 0.0f, 0.35f, (0.35f * Rate + 10.0f / 0.05f) * 0.05f},
        {"by a wall", 20.0f, 0.0f, 0.35f, (0.05f * Rate + 10.0f / 0.05f) * 0.05f},
        {"at ground speed", 800.0f, 400.0f, 0.35f, 400.0f},
        {"at ground speed, little control", 800.0f, 400.0f, 0.05f, 400.0f + 0.05f},
    };
    for (const FAirCase& Case : Cases)
    {
        auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(HALL_HALF_X - WALKER_RADIUS - Case.WallGap, 0, 300));
        ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, FVector(Pawn->Location.X, 0, 300)));
        Pawn->Physics = PHYS_Falling;
        Pawn->AirControl = Case.AirControl;
        Pawn->Velocity = FVector(Case.VelocityX, 0, 0);
        Pawn->Acceleration = FVector(50000, 0, 0);
        Pawn->PhysicsFalling(0.05f, 0);
        EXPECT_NEAR(Pawn->Velocity.X, Case.VelocityXAfter, 0.01f) << Case.What;
        EXPECT_EQ(Components(Pawn->Acceleration), Components(FVector(50000, 0, 0))) << "restored, " << Case.What;
        Map.Level->DestroyActor(Pawn);
    }
}

// A bouncing actor gets the rest of its slice back for the first two hits of a call only. Its
// script does the bouncing: here nobody turns it round, and each slice of 0.05 meets the
// floor at once. Without time back two slices would run, with time back for every hit eight.
PHYSICS_TEST(WalkFalling, OnlyTwoBouncesACallGetTheirTimeBack)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    GTestEvents.Reset();
    auto* Ball = SpawnSolid<ARecordingActor>(Map, FVector(-512, 0, 100), PHYS_Falling);
    ASSERT_TRUE(Map.Level->FarMoveActor(Ball, FVector(-512, 0, FLOOR_Z + WALKER_HEIGHT + 1.0f)));
    Ball->bBounce = 1;
    Ball->Velocity = FVector(0, 0, -1000);
    Ball->PhysicsFalling(0.1f, 0);
    EXPECT_EQ(GTestEvents.Of(NAME_HitWall, Ball).size(), 4u);
    EXPECT_TRUE(GTestEvents.Of(NAME_Landed, Ball).empty());
}

// A launching zone throws a lander up again; a pawn that lands on an edge is nudged off it and
// falls on; a pawn on firm ground lands and walks on with a unit acceleration.
PHYSICS_TEST(WalkFalling, LandingsLaunchNudgeOrLand)
{
    {
        FPhysicsLevel Map(Game, ZoneMap());
        GTestEvents.Reset();
        auto* Actor = SpawnSolid<ARecordingActor>(Map, FVector(512, 0, -150), PHYS_Falling);
        Actor->Velocity = FVector(0, 0, -1500); // against the zone's upward drift of 800
        Actor->PhysicsFalling(0.2f, 0);
        EXPECT_EQ(Actor->Region.ZoneNumber, 4);
        EXPECT_EQ(Components(Actor->Velocity), Components(FVector(0, 0, 880)));
        EXPECT_TRUE(GTestEvents.Of(NAME_Landed, Actor).empty());
        EXPECT_EQ(Actor->Physics, PHYS_Falling);
    }
    FPhysicsLevel Map(Game, LedgeMap(128.0f));
    GTestEvents.Reset();
    auto* Edge = SpawnSolid<ARecordingPawn>(Map, FVector(0.95f * WALKER_RADIUS, 0, 60), PHYS_Falling);
    Edge->Velocity = FVector(0, 0, -300);
    Edge->PhysicsFalling(0.1f, 0);
    EXPECT_TRUE(GTestEvents.Of(NAME_Landed, Edge).empty()) << "nudged, not landed";
    EXPECT_EQ(Edge->Physics, PHYS_Falling);
    EXPECT_TRUE(Edge->Velocity.X != 0.0f || Edge->Velocity.Y != 0.0f) << "a random sideways push";

    auto* Firm = SpawnWalker<ARecordingPawn>(Map, FVector(-512, 0, 100));
    ASSERT_TRUE(Map.Level->FarMoveActor(Firm, FVector(-512, 0, 100)));
    Firm->Physics = PHYS_Falling;
    Firm->Velocity = FVector(0, 0, -300);
    Firm->Acceleration = FVector(0, 30, 0);
    Firm->PhysicsFalling(0.2f, 0);
    EXPECT_EQ(GTestEvents.Of(NAME_Landed, Firm).size(), 1u);
    EXPECT_EQ(Firm->Physics, PHYS_Walking);
    EXPECT_FLOAT_EQ(Firm->Acceleration.Size(), 1.0f);
}

// A decoration resting on an edge with both corners of one side clear slides off that way,
// five times in a row at most; in the open it lands.
PHYSICS_TEST(WalkFalling, ADecorationOnAnEdgeSlidesOff)
{
    FPhysicsLevel Map(Game, LedgeMap(128.0f));
    struct FDecorationCase
    {
        const char* What;
        float X;
        uint8_t Landings;
        bool bSlides;
    };
    const FDecorationCase Cases[] = {
        {"on the edge", 0.5f * WALKER_RADIUS, 0, true},
        {"on the edge, fifth time", 0.5f * WALKER_RADIUS, 5, false},
        {"in the open", -512.0f, 0, false},
    };
    float Y = -300.0f;
    for (const FDecorationCase& Case : Cases)
    {
        GTestEvents.Reset();
        auto* Crate = SpawnSolid<ARecordingDecoration>(Map, FVector(Case.X, Y += 150.0f, 100), PHYS_Falling);
        Crate->numLandings = Case.Landings;
        Crate->Velocity = FVector(0, 0, -40);
        Crate->PhysicsFalling(0.5f, 0);
        EXPECT_EQ(GTestEvents.Of(NAME_Landed, Crate).size(), Case.bSlides ? 0u : 1u) << Case.What;
        if (Case.bSlides)
        {
            EXPECT_EQ(Crate->numLandings, 1);
            EXPECT_GT(Crate->Velocity.X, 0.0f) << Case.What;
            EXPECT_EQ(Crate->Velocity.Y, 0.0f) << Case.What;
        }
        else
        {
            EXPECT_EQ(Crate->numLandings, 0) << Case.What;
            EXPECT_EQ(Crate->Physics, PHYS_None) << Case.What;
        }
    }
}

// Outside every zone: inventory, decorations and pawns log on the authority side, other
// actors never; every one of them receives "FellOutOfWorld".
PHYSICS_TEST(WalkFalling, OnlySomeActorsLogTheirFallOutOfTheWorld)
{
    FPhysicsLevel Map(Game, OutsideMap());
    AActor* Fallers[] = {SpawnSolid<ARecordingActor>(Map, FVector(0, 0, 60), PHYS_Falling),
                         SpawnSolid<ARecordingDecoration>(Map, FVector(0, 60, 60), PHYS_Falling),
                         SpawnSolid<ARecordingPawn>(Map, FVector(0, -60, 60), PHYS_Falling)};
    for (AActor* Faller : Fallers)
    {
        GTestEvents.Reset();
        ASSERT_TRUE(Map.Level->FarMoveActor(Faller, FVector(Faller->Location.X, Faller->Location.Y, -600)));
        ASSERT_EQ(Faller->Region.ZoneNumber, 0);
        const bool bLogs = !Faller->IsA(ARecordingActor::StaticClass());
        EXPECT_EQ(FallOutLinesOf(Faller, [&] { Faller->PhysicsFalling(0.05f, 0); }), bLogs ? 1 : 0)
            << Faller->GetName();
        EXPECT_EQ(GTestEvents.Of(ENGINE_FellOutOfWorld, Faller).size(), 1u);
    }
}
}
