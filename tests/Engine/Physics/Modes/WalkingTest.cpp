// Walking on the builder maps: steps climbed and refused, the floor gap, slopes slid down,
// ledges that hold non-players back, and the pawns that walk off them.
#include <gtest/gtest.h>

#include "../WalkSupport.h"

namespace
{
// The pawn's feet above the floor at Z.
float FeetAbove(const APawn* Pawn, float FloorZ)
{
    return Pawn->Location.Z - Pawn->CollisionHeight - FloorZ;
}

struct FStepCase
{
    const char* What;
    FPhysicsMap Map;
    float FeetOn; // the floor the pawn stands on after the slice
};

// The step map with a second step of the height beginning 8 units beyond the first riser.
FPhysicsMap StairMap(float First, float Second)
{
    FPhysicsMap Map = StepMap(First);
    Map.Room.Boxes.back().Max.X = 8.0f;
    Map.Room.Boxes.push_back({{8.0f, -HALL_HALF_Y, FLOOR_Z}, {256.0f, HALL_HALF_Y, FLOOR_Z + Second}, 0});
    return Map;
}

// A step of MaxStepHeight climbs in one slice; a second riser met early in the climb is
// stepped again from the top of the first; a riser higher than the step is a wall.
PHYSICS_TEST(WalkOnMaps, StepsClimbInOneSlice)
{
    const FStepCase Cases[] = {
        {"one step", StepMap(WALKER_STEP), WALKER_STEP},
        {"two steps", StairMap(WALKER_STEP, 2.0f * WALKER_STEP), 2.0f * WALKER_STEP},
        {"a wall", StepMap(60.0f), 0.0f},
    };
    for (const FStepCase& Case : Cases)
    {
        FPhysicsLevel Map(Game, Case.Map);
        // The engine's pawn and the game's, each with its own step up, side by side.
        APawn* Pawns[] = {SpawnWalker<ARecordingPawn>(Map, FVector(-WALKER_RADIUS - 2.0f, -100, 60)),
                          SpawnWalker<ARecordingZethPawn>(Map, FVector(-WALKER_RADIUS - 2.0f, 100, 60))};
        for (APawn* Pawn : Pawns)
        {
            HeadAlongX(Pawn);
            Pawn->PerformPhysics(0.05f);
            const std::string Who = std::string(Case.What) + ", " + Pawn->GetClass()->GetName();
            EXPECT_NEAR(FeetAbove(Pawn, Case.FeetOn), 2.1f, 0.35f) << Who;
            EXPECT_EQ(Pawn->Physics, PHYS_Walking) << Who;
            if (Case.FeetOn > 0.0f)
            {
                EXPECT_GT(Pawn->Location.X, -WALKER_RADIUS) << Who << ": the pawn stands over the step";
            }
            else
            {
                EXPECT_LT(Pawn->Location.X, -WALKER_RADIUS + 1.0f) << Who << ": the wall holds it back";
            }
        }
    }
}

// The game's pawn standing on another pawn is pushed off it, away from its centre.
PHYSICS_TEST(WalkOnMaps, AGamePawnIsPushedOffThePawnItStandsOn)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Below = SpawnWalker<ARecordingPawn>(Map, FVector(-512, 0, 60));
    auto* Above = SpawnWalker<ARecordingZethPawn>(Map, FVector(-512, 300, 60));
    const FVector Top = Below->Location + FVector(0, 5, 2.0f * WALKER_HEIGHT + 2.1f);
    ASSERT_TRUE(Map.Level->FarMoveActor(Above, Top));
    Above->SetBase(Below, 0);
    Above->bCanFly = 1; // no ledge checks: they look for the level's floor alone
    Above->PhysicsWalking(0.05f, 0);
    EXPECT_EQ(Components(Above->Acceleration), Components(FVector(0, 100, 0)));
    EXPECT_GT(Above->Location.Y, Top.Y);
    EXPECT_EQ(Above->Location.X, Top.X);
}

// A slope too steep to stand on (Normal.Z below 0.75) undoes the step onto it; a gentle one
// is walked up.
PHYSICS_TEST(WalkOnMaps, AStepOntoASteepSurfaceIsUndone)
{
    struct FRampCase
    {
        FVector Normal;
        bool bClimbs;
    };
    const FRampCase Cases[] = {{FVector(-0.8f, 0.0f, 0.6f), false}, {FVector(-0.6f, 0.0f, 0.8f), true}};
    for (const FRampCase& Case : Cases)
    {
        FPhysicsLevel Map(Game, RampMap(Case.Normal));
        auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(-WALKER_RADIUS - 4.0f, 0, 60));
        const float StartZ = Pawn->Location.Z;
        HeadAlongX(Pawn);
        for (int32_t Tick = 0; Tick < 4; Tick++)
            Pawn->PhysicsWalking(0.05f, 0);
        if (Case.bClimbs)
        {
            EXPECT_GT(Pawn->Location.Z, StartZ + 20.0f) << "walks up normal Z " << Case.Normal.Z;
        }
        else
        {
            EXPECT_LT(Pawn->Location.Z, StartZ + 3.0f) << "stays off normal Z " << Case.Normal.Z;
        }
    }
}

struct FGapCase
{
    const char* What;
    float Gap;          // feet above the floor before the call
    bool bBaseOnFloor;  // the level is its Base
    float GapAfter;
};

// With no input the pawn keeps to its floor: 4.1 to 4.6 above its base it stays, closer than
// 1.9 it is lifted to 2.1, farther than 2.4 from another floor it is pulled down.
PHYSICS_TEST(WalkOnMaps, TheFloorGapIsKeptAtTwoPointOne)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    const FGapCase Cases[] = {
        // The level's line checks stop half a unit short: 4.8 above the floor reads as 4.3.
        {"4.3 above its base", 4.8f, true, 4.8f},
        {"1.0 above its base", 1.0f, true, 2.1f},
        {"4.3 above a floor that is not its base", 4.8f, false, -1.0f},
    };
    float Y = -300.0f;
    for (const FGapCase& Case : Cases)
    {
        auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(-512, Y += 150.0f, 60));
        ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, FVector(-512, Y, FLOOR_Z + WALKER_HEIGHT + Case.Gap)));
        Pawn->SetBase(Case.bBaseOnFloor ? static_cast<AActor*>(Map.Info) : nullptr, 0);
        Pawn->PhysicsWalking(0.05f, 0);
        if (Case.GapAfter > 0.0f)
        {
            EXPECT_NEAR(FeetAbove(Pawn, FLOOR_Z), Case.GapAfter, 0.15f) << Case.What;
        }
        else
        {
            EXPECT_LT(FeetAbove(Pawn, FLOOR_Z), 2.4f) << Case.What;
        }
        EXPECT_EQ(Pawn->Location.X, -512.0f) << Case.What;
    }
}

// A floor of Normal.Z 0.8 slides a standing pawn down when 0.8 x ZoneGroundFriction is below
// 3.3.
PHYSICS_TEST(WalkOnMaps, AGentleSlopeSlidesOnlyWithLittleFriction)
{
    for (const float Friction : {4.0f, 8.0f})
    {
        FPhysicsLevel Map(Game, RampMap(FVector(-0.6f, 0.0f, 0.8f)));
        Map.Zone(1)->ZoneGroundFriction = Friction;
        auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(256, 0, 400));
        Pawn->PhysicsWalking(0.05f, 0);
        const FVector Settled = Pawn->Location;
        Pawn->PhysicsWalking(0.05f, 0);
        if (Friction == 4.0f)
        {
            EXPECT_LT(Pawn->Location.X, Settled.X) << "slides downhill";
            EXPECT_LT(Pawn->Location.Z, Settled.Z);
        }
        else
        {
            EXPECT_EQ(Components(Pawn->Location), Components(Settled)) << "friction " << Friction << " holds it";
        }
    }
}

// A non-player that may not jump walks toward a drop and never falls, whether it slides along
// the edge or backs away from it.
PHYSICS_TEST(WalkLedges, APawnThatMayNotJumpNeverFalls)
{
    for (const bool bBackAway : {false, true})
    {
        FPhysicsLevel Map(Game, LedgeMap(128.0f));
        GTestEvents.Reset();
        auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(-60, 0, 60));
        Pawn->bBackAwayFromLedges = bBackAway;
        for (int32_t Tick = 0; Tick < 20; Tick++)
        {
            HeadAlongX(Pawn);
            Pawn->PhysicsWalking(0.05f, 0);
        }
        EXPECT_EQ(Pawn->Physics, PHYS_Walking) << bBackAway;
        EXPECT_GT(FeetAbove(Pawn, FLOOR_Z), 0.0f) << bBackAway;
        EXPECT_LT(Pawn->Location.X, WALKER_RADIUS) << "stays over the upper floor, back away " << bBackAway;
        EXPECT_TRUE(GTestEvents.Of(NAME_Falling, Pawn).empty());
    }
}

// "MayFall" fires at most once per call; a pawn whose event clears bCanJump stays up, one
// that keeps it walks off and falls.
PHYSICS_TEST(WalkLedges, MayFallFiresOncePerCallAndItsAnswerDecides)
{
    for (const bool bClears : {true, false})
    {
        FPhysicsLevel Map(Game, LedgeMap(128.0f));
        GTestEvents.Reset();
        auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(-WALKER_RADIUS - 10.0f, 0, 60));
        Pawn->bCanJump = 1;
        if (bClears)
        {
            FEventReaction Clear;
            Clear.Event = NAME_MayFall;
            Clear.ClearFlag = FName("bCanJump");
            GTestEvents.React(Clear);
        }
        HeadAlongX(Pawn);
        Pawn->PhysicsWalking(0.2f, 0);
        EXPECT_EQ(GTestEvents.Of(NAME_MayFall, Pawn).size(), 1u) << bClears;
        EXPECT_EQ(Pawn->Physics, bClears ? PHYS_Walking : PHYS_Falling) << bClears;
        if (bClears)
        {
            EXPECT_GT(FeetAbove(Pawn, FLOOR_Z), 0.0f);
        }
    }
}

// A player without bCautiousWalk has no ledge checks: it walks off and falls with the
// horizontal velocity of its displacement.
PHYSICS_TEST(WalkLedges, APlayerWalksOffWithTheVelocityOfItsMove)
{
    FPhysicsLevel Map(Game, LedgeMap(128.0f));
    GTestEvents.Reset();
    auto* Player = SpawnWalker<ARecordingPlayerPawn>(Map, FVector(-10, 0, 60));
    Player->bCanJump = 1;
    const FVector Start = Player->Location;
    HeadAlongX(Player);
    Player->PhysicsWalking(0.1f, 0);
    EXPECT_EQ(Player->Physics, PHYS_Falling);
    EXPECT_EQ(GTestEvents.Of(NAME_Falling, Player).size(), 1u);
    EXPECT_GT(Player->Location.X, WALKER_RADIUS);
    // The velocity of the walk, about GroundSpeed, not of the fall that took the rest.
    EXPECT_NEAR(Player->Velocity.X, 400.0f, 4.0f);
    EXPECT_GT(Player->Location.X - Start.X, 39.0f);
    EXPECT_EQ(Player->Velocity.Y, 0.0f);
}

// Outside every zone walking only reports: the log line on the authority side, the event
// always.
PHYSICS_TEST(WalkOnMaps, APawnOutsideTheWorldIsToldSo)
{
    FPhysicsLevel Map(Game, OutsideMap());
    for (const uint8_t Role : {ROLE_Authority, ROLE_SimulatedProxy})
    {
        GTestEvents.Reset();
        const FVector Outside(Role == ROLE_Authority ? -60 : 60, 0, -600);
        auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(Outside.X, 300, 60), PHYS_Walking);
        ASSERT_TRUE(Pawn);
        ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, Outside));
        ASSERT_EQ(Pawn->Region.ZoneNumber, 0);
        Pawn->Role = Role;
        EXPECT_EQ(FallOutLinesOf(Pawn, [&] { Pawn->PhysicsWalking(0.05f, 0); }), Role == ROLE_Authority ? 1 : 0);
        EXPECT_EQ(GTestEvents.Of(ENGINE_FellOutOfWorld, Pawn).size(), 1u);
        EXPECT_EQ(Components(Pawn->Location), Components(Outside)) << "nothing moves";
    }
}
}
