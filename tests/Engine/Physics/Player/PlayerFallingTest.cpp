// The game's player falling: its pull and air control, the terminal velocity, landing, walls,
// the fall into water, ticks of no time, and the reach for ladders and ledges with its arms
// raised.
#include <gtest/gtest.h>

#include "PlayerModeSupport.h"

namespace
{
constexpr float AIR_PULL = -950.0f * 1.4f; // the hall's gravity, as the player feels it
constexpr float AIR_CONTROL = 0.05f * 2048.0f;

struct FAirCase
{
    const char* What;
    float DeltaTime;
    FVector Velocity;
    float SteerX;    // the acceleration along X the player asks for
    float AccelX;    // what air control leaves of it
    FVector Expected;
};

// The velocity that the fall's move shows, against the expected one.
void ExpectVelocity(const APawn* Player, const FVector& Expected, const char* What)
{
    EXPECT_NEAR(Player->Velocity.X, Expected.X, 0.01f) << What;
    EXPECT_NEAR(Player->Velocity.Y, Expected.Y, 0.01f) << What;
    EXPECT_NEAR(Player->Velocity.Z, Expected.Z, 0.01f) << What;
}
}

// In the air the pull is 1.4 times the zone's gravity, scaled by (1 - 2.2 DeltaTime) and never
// below half of it; a player slower than 10 sideways may steer up to speed within the tick.
PHYSICS_TEST(PlayerFallAir, PullAirControlAndTheLowSpeedBonus)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    const FAirCase Cases[] = {
        {"a quarter second: scaled by half", 0.25f, {}, 0.0f, 0.0f, FVector(0, 0, AIR_PULL * 0.5f * 0.25f)},
        {"a tenth: scaled by 0.78", 0.1f, {}, 0.0f, 0.0f, FVector(0, 0, AIR_PULL * 0.078f)},
        {"at rest: the full bonus", 0.1f, {}, 5000.0f, AIR_CONTROL + 100.0f,
         FVector((AIR_CONTROL + 100.0f) * 0.078f, 0, AIR_PULL * 0.078f)},
        {"at 4: part of it", 0.1f, FVector(4, 0, 0), 5000.0f, AIR_CONTROL + 60.0f,
         FVector(4.0f + (AIR_CONTROL + 60.0f) * 0.078f, 0, AIR_PULL * 0.078f)},
        {"at 10: none", 0.1f, FVector(10, 0, 0), 5000.0f, AIR_CONTROL,
         FVector(10.0f + AIR_CONTROL * 0.078f, 0, AIR_PULL * 0.078f)},
    };
    float Y = -400.0f;
    for (const FAirCase& Case : Cases)
    {
        auto* Player = SpawnPlayerInMode(Map, FVector(-512, Y += 150.0f, 400), PHYS_Falling);
        Player->Velocity = Case.Velocity;
        Player->Acceleration = FVector(Case.SteerX, 0, 0);
        Player->PhysicsFalling(Case.DeltaTime, 0);
        EXPECT_FLOAT_EQ(Player->Acceleration.X, Case.AccelX) << Case.What;
        ExpectVelocity(Player, Case.Expected, Case.What);
        EXPECT_EQ(Player->Physics, PHYS_Falling) << Case.What;
    }
}

// Water at the feet damps the velocity by the fluid's friction instead; no zone lets it pass
// its terminal velocity.
PHYSICS_TEST(PlayerFallAir, WaterAtTheFeetAndTheTerminalVelocity)
{
    FPhysicsLevel Map(Game, ZoneMap());
    auto* Wading = SpawnPlayerInMode(Map, FVector(-512, 0, -100), PHYS_Falling);
    ASSERT_TRUE(Wading->FootRegion.Zone && Wading->FootRegion.Zone->bZoneIsWater);
    Wading->Velocity = FVector(0, 0, -100);
    Wading->PhysicsFalling(0.1f, 0);
    ExpectVelocity(Wading, FVector(0, 0, -100.0f * (1.0f - 0.1f * 2.4f) - 450.0f * 1.4f * 0.1f), "in water");

    auto* Plunging = SpawnPlayerInMode(Map, FVector(600, 0, 400), PHYS_Falling);
    Plunging->Velocity = FVector(0, 0, -3000);
    Plunging->PhysicsFalling(0.05f, 0);
    ExpectVelocity(Plunging, FVector(0, 0, -2500), "beyond the terminal velocity");
}

// A tick of no time, or of less, moves nothing and keeps the velocity: the low-speed bonus
// has nothing to divide by.
PHYSICS_TEST(PlayerFallAir, ATickOfNoTimeKeepsTheVelocity)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    for (const float DeltaTime : {0.0f, -0.1f})
    {
        auto* Player = SpawnPlayerInMode(Map, FVector(-512, 0, 300), PHYS_Falling);
        Player->Velocity = FVector(3, 0, -50);
        Player->Acceleration = FVector(5000, 0, 0);
        const FVector Start = Player->Location;
        Player->PhysicsFalling(DeltaTime, 0);
        EXPECT_EQ(Components(Player->Velocity), Components(FVector(3, 0, -50))) << DeltaTime;
        EXPECT_EQ(Components(Player->Location), Components(Start)) << DeltaTime;
        EXPECT_TRUE(IsFiniteVector(Player->Acceleration)) << DeltaTime;
        Map.Level->DestroyActor(Player);
    }
}

// A floor ends the fall: "Landed" with its normal, which FloorNormal keeps, walking set
// directly and the acceleration a unit vector.
PHYSICS_TEST(PlayerFallLanding, OnAFloorTheFallEndsInWalking)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    GTestEvents.Reset();
    auto* Player = SpawnPlayerInMode(Map, FVector(-512, 0, FLOOR_Z + WALKER_HEIGHT + 20.0f), PHYS_Falling);
    Player->Velocity = FVector(0, 0, -400);
    Player->Acceleration = FVector(0, 30, 0);
    Player->PhysicsFalling(0.1f, 0);
    const std::vector<FRecordedEvent> Landed = GTestEvents.Of(NAME_Landed, Player);
    ASSERT_EQ(Landed.size(), 1u);
    EXPECT_EQ(Components(Landed[0].Parm<FVector>("HitNormal")), Components(FVector(0, 0, 1)));
    EXPECT_EQ(Player->Physics, PHYS_Walking);
    EXPECT_EQ(Components(Player->FloorNormal), Components(FVector(0, 0, 1)));
    EXPECT_FLOAT_EQ(Player->Acceleration.Size(), 1.0f);
    EXPECT_TRUE(RequestedModes(Player).empty());
}

// A wall met in the first pass raises "HitWall" with the cosine between wall and move and the
// horizontal speed; the fall slides down along it.
PHYSICS_TEST(PlayerFallLanding, AWallIsReportedOnceAndSlidAlong)
{
    FPhysicsLevel Map(Game, StepMap(300.0f));
    GTestEvents.Reset();
    auto* Player = SpawnPlayerInMode(Map, FVector(-WALKER_RADIUS - 1.0f, 0, 150), PHYS_Falling);
    Player->Velocity = FVector(300, 0, 0);
    const float Down = AIR_PULL * 0.078f;
    Player->PhysicsFalling(0.1f, 0);
    const std::vector<FRecordedEvent> HitWall = GTestEvents.Of(NAME_HitWall, Player);
    ASSERT_EQ(HitWall.size(), 1u);
    const FVector Reported = HitWall[0].Parm<FVector>("HitNormal");
    EXPECT_NEAR(Reported.X, -300.0f / std::sqrt(300.0f * 300.0f + Down * Down), 1e-5f);
    EXPECT_EQ(Reported.Y, 300.0f);
    EXPECT_EQ(Reported.Z, 0.0f);
    EXPECT_NEAR(Player->Location.X, -WALKER_RADIUS - 0.5f, 0.5f) << "held back by the wall";
    EXPECT_LT(Player->Location.Z, 150.0f + Down * 0.1f * 0.5f);
    EXPECT_EQ(Player->Physics, PHYS_Falling);
}

// A fall that the scripts turn into swimming ends its step at once: the surface's height is
// noted and the velocity is the one integrated, not the one the move shows.
PHYSICS_TEST(PlayerFallLanding, IntoWaterTheStepEndsWithTheSurfaceNoted)
{
    FPhysicsLevel Map(Game, ZoneMap());
    GTestEvents.Reset();
    auto* Player = SpawnPlayerInMode(Map, FVector(-512, 0, 60), PHYS_Falling);
    // A touch in the water lets the scripts switch to swimming.
    auto* Surface = Map.Spawn<ARecordingActor>(FVector(-512, 0, -100));
    ASSERT_NE(Surface, nullptr);
    Surface->SetCollisionSize(200.0f, 90.0f);
    Surface->SetCollision(1, 0, 0);
    GTestEvents.React({NAME_Touch, Player, PHYS_Swimming, NAME_None, false, false});
    Player->Velocity = FVector(0, 0, -1000);
    Player->PhysicsFalling(0.1f, 0);
    ASSERT_EQ(Player->Physics, PHYS_Swimming);
    EXPECT_LE(Player->WaterHeight, FLOOR_Z);
    EXPECT_GT(Player->WaterHeight, FLOOR_Z - 0.32f);
    EXPECT_FLOAT_EQ(Player->Velocity.Z, -1000.0f + AIR_PULL * 0.078f);
}

namespace
{
constexpr int32_t OFF_WALL_YAW = 3000; // facing the +X walls at some 16 degrees
}

// With its arms raised a falling player catches a ladder ahead: it turns to face it and asks
// for the ladder; refused, it keeps the turn and falls on. With its arms lowered it reaches for
// nothing.
PHYSICS_TEST(PlayerFallReach, ALadderAheadIsCaughtWithTheArmsRaised)
{
    FPhysicsLevel Map(Game, LadderMap());
    struct FLadderCase
    {
        const char* What;
        bool bArmsRaised;
        bool bTaken;
        std::vector<int32_t> Requested;
        int32_t Yaw;
        uint8_t Physics;
    };
    const FLadderCase Cases[] = {
        {"taken", true, true, {PHYS_Ladder}, 0, PHYS_Ladder},
        {"refused", true, false, {PHYS_Ladder}, 0, PHYS_Falling},
        {"arms lowered", false, true, {}, OFF_WALL_YAW, PHYS_Falling},
    };
    for (const FLadderCase& Case : Cases)
    {
        GTestEvents.Reset();
        auto* Player =
            SpawnPlayerInMode(Map, FVector(HALL_HALF_X - WALKER_RADIUS - 3.0f, 0, 200), PHYS_Falling, Case.bArmsRaised);
        Player->Rotation = FRotator(0, OFF_WALL_YAW, 0);
        Player->Velocity = FVector(0, 0, -50);
        if (Case.bTaken)
            TakeModeChange(Player, PHYS_Ladder);
        Player->PhysicsFalling(0.05f, 0);
        EXPECT_EQ(RequestedModes(Player), Case.Requested) << Case.What;
        EXPECT_EQ(Player->Rotation.Yaw, Case.Yaw) << Case.What;
        EXPECT_EQ(Player->Physics, Case.Physics) << Case.What;
        Map.Level->DestroyActor(Player);
    }
}

// With its arms raised a falling player below a ledge catches it: it turns to the wall, asks
// to hang and is snapped to the hang point, its head at the ledge; refused, it turns back.
PHYSICS_TEST(PlayerFallReach, ALedgeWithinReachIsHungFrom)
{
    FPhysicsLevel Map(Game, StepMap(200.0f));
    for (const bool bTaken : {true, false})
    {
        GTestEvents.Reset();
        auto* Player = SpawnPlayerInMode(Map, FVector(-WALKER_RADIUS - 2.0f, 0, 150), PHYS_Falling, true);
        Player->Rotation = FRotator(0, OFF_WALL_YAW, 0);
        Player->Velocity = FVector(0, 0, -50);
        if (bTaken)
            TakeModeChange(Player, PHYS_Hanging);
        Player->PhysicsFalling(0.05f, 0);
        EXPECT_EQ(RequestedModes(Player), std::vector<int32_t>{PHYS_Hanging}) << bTaken;
        EXPECT_NEAR(Player->LedgeHeight, 200.0f, 0.2f) << bTaken;
        if (bTaken)
        {
            EXPECT_EQ(Player->Rotation.Yaw, 0);
            EXPECT_EQ(Player->Physics, PHYS_Hanging);
            EXPECT_FLOAT_EQ(Player->Location.Z + Player->CollisionHeight, Player->LedgeHeight);
            EXPECT_NEAR(Player->Location.X, -WALKER_RADIUS - 1.0f, 1.0f);
        }
        else
        {
            EXPECT_EQ(Player->Rotation.Yaw, OFF_WALL_YAW);
            EXPECT_EQ(Player->Physics, PHYS_Falling);
        }
        Map.Level->DestroyActor(Player);
    }
}
