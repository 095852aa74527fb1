// The horizontal velocity of a jump toward a goal: the flight time from the zone's gravity,
// the speed limit, the weak gravity of zones without a pull, and goals no jump ever reaches.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../WalkSupport.h"

namespace
{
constexpr float Start = 100.0f; // the pawn's height above the floor it stands at

// JumpVel from the walker at (0, 0, Start) toward Dest with the starting vertical speed StartZ.
FVector JumpToward(APawn* Pawn, const FVector& Dest, float StartZ)
{
    FVector JumpVel(123.0f, -45.0f, StartZ); // its X and Y do not count
    Pawn->ComputeJumpVelocity(Dest, JumpVel);
    return JumpVel;
}
}

// No rise and a level goal: no flight time, so the whole GroundSpeed toward the goal.
PHYSICS_TEST(AiNativesJump, LevelGoalWithoutRiseTakesFullSpeed)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(-512, 0, Start), PHYS_Walking);
    Pawn->GroundSpeed = 400.0f;
    const FVector Level = JumpToward(Pawn, Pawn->Location + FVector(300, 400, 0), 0.0f);
    EXPECT_NEAR(Level.X, 240.0f, 0.001f);
    EXPECT_NEAR(Level.Y, 320.0f, 0.001f);
    EXPECT_EQ(Level.Z, 0.0f);
    EXPECT_EQ(Components(JumpToward(Pawn, Pawn->Location, 0.0f)), Components(FVector()))
        << "a goal where the pawn stands";
}

struct FFlightCase
{
    const char* What;
    float StartZ;
    float Ahead;   // along +X
    float Rise;    // of the goal over the pawn
};

// The speed covers the distance in the flight time of the jump, at most GroundSpeed. Steps of
// 0.05 s that add the speed after each step's pull put the jump's points on the parabola of a
// start speed lower by g 0.05 / 2, and between them on its chords.
PHYSICS_TEST(AiNativesJump, SpeedCoversTheDistanceInTheFlightTime)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(-512, 0, Start), PHYS_Walking);
    Pawn->GroundSpeed = 400.0f;
    const double Gravity = -Pawn->Region.Zone->ZoneGravity.Z;
    const FFlightCase Cases[] = {
        {"level", 400.0f, 100.0f, 0.0f},
        {"below", 300.0f, 150.0f, -200.0f},
        {"above", 600.0f, 50.0f, 100.0f},
    };
    for (const FFlightCase& Case : Cases)
    {
        const double Speed = Case.StartZ - Gravity * 0.05 / 2.0;
        const double Flight = (Speed + std::sqrt(Speed * Speed - 2.0 * Gravity * Case.Rise)) / Gravity;
        const FVector Velocity = JumpToward(Pawn, Pawn->Location + FVector(Case.Ahead, 0, Case.Rise), Case.StartZ);
        EXPECT_NEAR(Velocity.X, Case.Ahead / Flight, 0.005 * Case.Ahead / Flight) << Case.What;
        EXPECT_EQ(Velocity.Y, 0.0f) << Case.What;
        EXPECT_EQ(Velocity.Z, Case.StartZ) << Case.What;
    }
    EXPECT_EQ(JumpToward(Pawn, Pawn->Location + FVector(0, -5000, 0), 400.0f).Y, -400.0f) << "a far goal";
}

// A zone without a downward pull (none, or one pulling up) jumps as under -100.
PHYSICS_TEST(AiNativesJump, ZoneWithoutDownwardPullSimulatesWeakGravity)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(-512, 0, Start), PHYS_Walking);
    Pawn->GroundSpeed = 1000.0f;
    AZoneInfo* Zone = Pawn->Region.Zone;
    ASSERT_NE(Zone, nullptr);
    const FVector Goal = Pawn->Location + FVector(300, 0, 0);
    Zone->ZoneGravity.Z = -100.0f;
    const FVector Weak = JumpToward(Pawn, Goal, 200.0f);
    EXPECT_NEAR(Weak.X, 300.0f / 3.95f, 0.3f) << "3.95 seconds up and down";
    for (const float Pull : {0.0f, 500.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        Zone->ZoneGravity.Z = Pull;
        EXPECT_EQ(Components(JumpToward(Pawn, Goal, 200.0f)), Components(Weak)) << Pull;
    }
}

// An infinite start speed or goal depth ends the simulation after its step limit: the call
// returns with finite horizontal speeds.
PHYSICS_TEST(AiNativesJump, EndlessFlightsStopAtTheStepLimit)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(-512, 0, Start), PHYS_Walking);
    Pawn->GroundSpeed = 400.0f;
    const float Infinity = std::numeric_limits<float>::infinity();
    const FVector Rising = JumpToward(Pawn, Pawn->Location + FVector(300, 0, 0), Infinity);
    EXPECT_EQ(Rising.X, 400.0f) << "no flight time to speak of: the whole GroundSpeed";
    EXPECT_EQ(Rising.Z, Infinity);
    const FVector Bottomless = JumpToward(Pawn, FVector(Pawn->Location.X + 300, 0, -Infinity), 0.0f);
    EXPECT_EQ(Bottomless.X, 0.0f) << "an endless fall spreads the distance over endless time";
    const FVector Huge = JumpToward(Pawn, Pawn->Location + FVector(300, 0, 0), 1e30f);
    EXPECT_TRUE(std::isfinite(Huge.X) && Huge.X >= 0.0f && Huge.X <= 400.0f) << Huge.X;
}
