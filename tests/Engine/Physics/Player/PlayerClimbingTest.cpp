// The game's player climbing: the clamber onto a ledge, the ladder with its ways off, and
// hanging from a ledge by the hands.
#include <gtest/gtest.h>

#include "PlayerModeSupport.h"

namespace
{
constexpr float LADDER_X = HALL_HALF_X;      // the ladder map's +X wall
constexpr float STEP_TOP = 200.0f;           // the step the hanging tests hang from
constexpr float HANG_Z = STEP_TOP - WALKER_HEIGHT - PLAYER_ARM_HEIGHT;

struct FClamberCase
{
    const char* What;
    FVector Location;
    float Speed;        // DodgeClickTimer
    float LedgeAboveFeet;
    std::vector<int32_t> Requested;
    size_t Landed;
    FVector Moved;
};
}

// A clamber rises at DodgeClickTimer units a second until the feet clear the ledge, then steps
// forward and has landed; a blocked rise asks to fall, and without speed the pawn walks forward
// until something stops it, then asks to walk.
PHYSICS_TEST(PlayerClimbClamber, RiseStepAndTheRequestsOnTheWay)
{
    FPhysicsLevel Map(Game, StepMap(300.0f));
    const float UnderCeiling = FLOOR_Z + HALL_HEIGHT - WALKER_HEIGHT;
    const float AtRiser = -WALKER_RADIUS - 1.0f;
    const FClamberCase Cases[] = {
        {"rising below the ledge", FVector(-512, -300, 100), 200.0f, 50.0f, {}, 0, FVector(0, 0, 20)},
        {"the rise blocked", FVector(-512, -150, UnderCeiling), 200.0f, 50.0f, {PHYS_Falling}, 0, FVector()},
        {"clear of the ledge", FVector(-512, 0, 100), 200.0f, -30.0f, {}, 1, FVector(4, 0, 20)},
        {"no speed, in the open", FVector(-512, 150, 100), 0.0f, -1.0f, {}, 0, FVector(12, 0, 0)},
        {"no speed, at the wall", FVector(AtRiser, 300, 100), 0.0f, -1.0f, {PHYS_Walking}, 0, FVector()},
    };
    for (const FClamberCase& Case : Cases)
    {
        GTestEvents.Reset();
        auto* Player = SpawnPlayerInMode(Map, Case.Location, PHYS_Clamber);
        const FVector Start = Player->Location;
        Player->DodgeClickTimer = Case.Speed;
        Player->LedgeHeight = Start.Z - WALKER_HEIGHT + Case.LedgeAboveFeet;
        Player->Velocity = FVector(10, 10, 10);
        Player->PhysicsClamber(0.1f, 0);
        EXPECT_EQ(RequestedModes(Player), Case.Requested) << Case.What;
        EXPECT_EQ(GTestEvents.Of(NAME_Landed, Player).size(), Case.Landed) << Case.What;
        const FVector Moved = Player->Location - Start;
        EXPECT_NEAR(Moved.X, Case.Moved.X, 0.2f) << Case.What;
        EXPECT_NEAR(Moved.Z, Case.Moved.Z, 0.01f) << Case.What;
        EXPECT_EQ(Components(Player->Velocity), Components(FVector())) << Case.What;
    }
}

// On the ladder a move without vertical part probes nothing and goes where it is steered;
// climbing down onto the floor steps off into walking, with the floor's normal kept; down a
// plain wall asks to fall.
PHYSICS_TEST(PlayerClimbLadder, SidewaysDownOntoTheFloorAndDownAPlainWall)
{
    FPhysicsLevel Map(Game, LadderMap());
    const float AgainstLadder = LADDER_X - WALKER_RADIUS - 2.0f;
    {
        GTestEvents.Reset();
        auto* Climber = SpawnPlayerInMode(Map, FVector(AgainstLadder, 0, 200), PHYS_Ladder);
        Climber->Acceleration = FVector(0, 100, 0);
        Climber->PhysicsLadder(0.1f, 0);
        EXPECT_EQ(Climber->Location.Y, 10.0f);
        EXPECT_EQ(Climber->Physics, PHYS_Ladder);
        EXPECT_TRUE(GTestEvents.Records.empty());
        EXPECT_NEAR(Climber->Velocity.Y, 100.0f, 0.01f);
        Map.Level->DestroyActor(Climber);
    }
    {
        GTestEvents.Reset();
        auto* Climber = SpawnPlayerInMode(Map, FVector(AgainstLadder, 0, FLOOR_Z + WALKER_HEIGHT + 3.0f), PHYS_Ladder);
        Climber->Acceleration = FVector(0, 0, -500);
        Climber->PhysicsLadder(0.1f, 0);
        EXPECT_EQ(Climber->Physics, PHYS_Walking);
        EXPECT_EQ(Components(Climber->FloorNormal), Components(FVector(0, 0, 1)));
        EXPECT_EQ(GTestEvents.Of(NAME_Landed, Climber).size(), 1u);
        EXPECT_NEAR(Climber->Location.Z - WALKER_HEIGHT, FLOOR_Z, 2.5f);
        EXPECT_TRUE(RequestedModes(Climber).empty());
        Map.Level->DestroyActor(Climber);
    }
    // The hall's -X wall is plain.
    GTestEvents.Reset();
    auto* Plain = SpawnPlayerInMode(Map, FVector(-AgainstLadder, 0, 200), PHYS_Ladder);
    Plain->Rotation = FRotator(0, 32768, 0);
    Plain->Acceleration = FVector(0, 0, -500);
    Plain->PhysicsLadder(0.1f, 0);
    EXPECT_EQ(RequestedModes(Plain), std::vector<int32_t>{PHYS_Falling});
}

// A tick of no time, or less, leaves a climber where it is, with its velocity.
PHYSICS_TEST(PlayerClimbLadder, ATickOfNoTimeKeepsTheVelocity)
{
    FPhysicsLevel Map(Game, LadderMap());
    for (const float DeltaTime : {0.0f, -0.1f})
    {
        auto* Climber = SpawnPlayerInMode(Map, FVector(LADDER_X - WALKER_RADIUS - 2.0f, 0, 200), PHYS_Ladder);
        Climber->Velocity = FVector(0, 0, 75);
        Climber->Acceleration = FVector(0, 0, 500);
        const FVector Start = Climber->Location;
        Climber->PhysicsLadder(DeltaTime, 0);
        Climber->PhysicsHanging(DeltaTime, 0);
        EXPECT_EQ(Components(Climber->Velocity), Components(FVector(0, 0, 75))) << DeltaTime;
        EXPECT_EQ(Components(Climber->Location), Components(Start)) << DeltaTime;
        Map.Level->DestroyActor(Climber);
    }
}

// Hanging below a ledge, the hands slide along it as far as their box goes; away from any
// ledge the hold is lost and the pawn "Falling".
PHYSICS_TEST(PlayerClimbHanging, TheHandsSlideAlongTheLedgeAsFarAsTheyGo)
{
    FPhysicsLevel Map(Game, StepMap(STEP_TOP));
    const float AtRiser = -WALKER_RADIUS - 0.5f;
    struct FHangCase
    {
        const char* What;
        float Y;
        float MovedY;
    };
    const FHangCase Cases[] = {
        {"along the ledge", 0.0f, 30.0f},
        {"into the hall's end", HALL_HALF_Y - WALKER_RADIUS - 10.0f, 10.0f},
    };
    for (const FHangCase& Case : Cases)
    {
        GTestEvents.Reset();
        auto* Hanging = SpawnPlayerInMode(Map, FVector(AtRiser, Case.Y, HANG_Z), PHYS_Hanging, true);
        Hanging->LedgeHeight = STEP_TOP;
        Hanging->Acceleration = FVector(0, 300, 0);
        Hanging->PhysicsHanging(0.1f, 0);
        EXPECT_LE(Hanging->Location.Y - Case.Y, Case.MovedY) << Case.What;
        EXPECT_GT(Hanging->Location.Y - Case.Y, Case.MovedY - 2.5f) << Case.What;
        EXPECT_EQ(Hanging->Location.Z, HANG_Z) << Case.What;
        EXPECT_TRUE(GTestEvents.Of(NAME_Falling, Hanging).empty()) << Case.What;
        Map.Level->DestroyActor(Hanging);
    }
    GTestEvents.Reset();
    auto* Open = SpawnPlayerInMode(Map, FVector(-512, 0, HANG_Z + 50.0f), PHYS_Hanging, true);
    Open->LedgeHeight = STEP_TOP;
    Open->Acceleration = FVector(0, 300, 0);
    Open->PhysicsHanging(0.1f, 0);
    EXPECT_EQ(GTestEvents.Of(NAME_Falling, Open).size(), 1u);
    EXPECT_EQ(Open->Location.Y, 0.0f);
}
