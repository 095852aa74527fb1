// The velocity updates of walking: the engine pawn's stepped braking and the game player's
// one-step braking (both against a float32 recomputation in numpy), the speed limits and the
// player's speed reductions, and ticks of no time or pawns of no mass.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "../../ToolSupport.h"
#include "../WalkSupport.h"

namespace
{
// Runs the oracle script and reads back the speeds it prints, one per update. A failed run is only
// an EXPECT, so the function still returns whatever was parsed, perhaps nothing, and the caller's
// comparison then fails as well.
std::vector<float> OracleSpeeds(const std::string& Arguments)
{
    std::string Printed;
    EXPECT_EQ(RunTool("walk_oracle.py", Arguments, &Printed), "");
    std::vector<float> Speeds;
    std::istringstream Lines(Printed);
    // Reading stops at the first token that is not a number. Each value is read as a double and
    // then narrowed, so the result can be compared with the pawn's floats without a tolerance.
    for (double Value; Lines >> Value;)
        Speeds.push_back(static_cast<float>(Value));
    return Speeds;
}

// The speed along X after each of Ticks braking updates of DeltaTime.
template<class T, class F> std::vector<float> BrakeSpeeds(T* Pawn, float DeltaTime, int32_t Ticks, F Update)
{
    std::vector<float> Speeds;
    // Each run starts again from 300 along X with no input, so one pawn can serve several runs
    // without carrying over the last one's speed.
    Pawn->Velocity = FVector(300.0f, 0.0f, 0.0f);
    Pawn->Acceleration = FVector();
    for (int32_t i = 0; i < Ticks; i++)
    {
        Update(DeltaTime);
        EXPECT_EQ(Pawn->Velocity.Y, 0.0f);
        Speeds.push_back(Pawn->Velocity.X);
    }
    return Speeds;
}

PHYSICS_TEST(WalkVelocity, BrakingDecaysWithoutTurningRoundAndMatchesFloat32)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(-512, 0, 100));
    auto* Player = SpawnWalker<ARecordingZethPlayer>(Map, FVector(-512, 200, 100));
    // No direction and no acceleration leave braking as the only thing that changes the speed. The
    // limit of 400 lies above the starting 300 and so never cuts in.
    auto PawnBrake = [&](float Dt) { Pawn->ComputeVelocity(FVector(), Dt, 400.0f, 8.0f, 0, 1, 0); };
    auto PlayerBrake = [&](float Dt) { Player->ComputeVelocity(FVector(), Dt, 400.0f, 8.0f, 0, 1); };

    // At the shortest step, 40 updates cover 0.44 seconds, and the pawn must have come to a full
    // stop within them.
    for (const float DeltaTime : {0.1f, 0.07f, 0.03f, 0.011f})
    {
        const std::vector<float> Speeds = BrakeSpeeds(Pawn, DeltaTime, 40, PawnBrake);
        const std::string Args = "brake-pawn 300 " + std::to_string(DeltaTime) + " 8 40";
        // The vectors must match bit for bit, so even a change in the order of the float
        // operations in the braking can fail here.
        EXPECT_EQ(Speeds, OracleSpeeds(Args)) << Args;
        float Before = 300.0f;
        for (const float Speed : Speeds)
        {
            EXPECT_GE(Speed, 0.0f) << "never turns round, at " << DeltaTime;
            EXPECT_TRUE(Speed == 0.0f || Speed >= 10.0f) << "below 10 it stops, at " << DeltaTime;
            EXPECT_LE(Speed, Before);
            Before = Speed;
        }
        EXPECT_EQ(Speeds.back(), 0.0f) << DeltaTime;
    }

    const std::vector<float> Player05 = BrakeSpeeds(Player, 0.05f, 4, PlayerBrake);
    EXPECT_EQ(Player05, OracleSpeeds("brake-player 300 0.05 8 4"));
    // One update keeps 1 - 2 x 0.05 x 8 = 0.2 of the speed: 300, 60, 12, 2.4. The next would be
    // 0.48, which must already count as stopped, while 2.4 must not: the player has no stop below
    // 10 as the pawn does.
    const float Expected[] = {60.0f, 12.0f, 2.4f, 0.0f};
    for (size_t i = 0; i < 4; i++)
        EXPECT_NEAR(Player05[i], Expected[i], 1e-5f) << "tick " << i;
    // Here 0.07 x 8 = 0.56, so the factor would be 1 - 1.12 = -0.12 and the speed -36.
    EXPECT_EQ(BrakeSpeeds(Player, 0.07f, 1, PlayerBrake), std::vector<float>{0.0f})
        << "DeltaTime x FB above 0.5 would reverse it: it stops at once";
}

// A tick of no time (or less) has nothing to brake over; a pawn of no mass floats on nothing.
PHYSICS_TEST(WalkVelocity, NoTimeKeepsTheVelocityAndNoMassAddsNoBuoyancy)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(-512, 0, 100));
    auto* Player = SpawnWalker<ARecordingZethPlayer>(Map, FVector(-512, 200, 100));
    for (const float DeltaTime : {0.0f, -0.05f})
    {
        Pawn->Velocity = Player->Velocity = FVector(300, 40, 0);
        Pawn->Acceleration = Player->Acceleration = FVector();
        // The limit of 1000 is far above the speed of about 302.7, so a changed velocity could
        // only come from the braking.
        Pawn->ComputeVelocity(FVector(), DeltaTime, 1000.0f, 8.0f, 0, 1, 0);
        Player->ComputeVelocity(FVector(), DeltaTime, 1000.0f, 8.0f, 0, 1);
        EXPECT_EQ(Components(Pawn->Velocity), Components(FVector(300, 40, 0))) << DeltaTime;
        EXPECT_EQ(Components(Player->Velocity), Components(FVector(300, 40, 0))) << DeltaTime;
    }
    Pawn->Mass = 0.0f;
    Pawn->Buoyancy = 100.0f;
    Pawn->Velocity = FVector(0, 0, -10);
    Pawn->Acceleration = FVector(1, 0, 0);
    // Zero friction and the braking flag off leave Z to the buoyancy term alone, which the last
    // flag turns on. Dividing Buoyancy by a Mass of zero would give an infinity, which the two
    // checks below would catch.
    Pawn->ComputeVelocity(FVector(1, 0, 0), 0.1f, 1000.0f, 0.0f, 0, 0, 1);
    EXPECT_EQ(Pawn->Velocity.Z, -10.0f) << "no buoyancy term without mass";
    EXPECT_TRUE(std::isfinite(Pawn->Velocity.X));
    Pawn->Mass = 100.0f;
    Pawn->Buoyancy = 50.0f;
    Pawn->Velocity = FVector(0, 0, -10);
    Pawn->ComputeVelocity(FVector(1, 0, 0), 0.1f, 1000.0f, 0.0f, 0, 0, 1);
    // Buoyancy 50 over Mass 100 cancels half of the gravity of 950: -10 - 47.5 = -57.5.
    EXPECT_FLOAT_EQ(Pawn->Velocity.Z, -10.0f - 950.0f * 0.1f * 0.5f) << "half the weight is buoyed";
}

struct FLimitCase
{
    const char* What;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*Set)(AZETH_PlayerPawn&);
    float Limit;
};

// The speed the player settles at when it pushes on at full acceleration from 1000.
float SettledSpeed(AZETH_PlayerPawn* Player, int32_t Ticks, float* FirstTick = nullptr)
{
    // 1000 is above every limit in the table, so the player comes down to its limit instead of
    // climbing to it.
    Player->Velocity = FVector(1000, 0, 0);
    for (int32_t i = 0; i < Ticks; i++)
    {
        // Set again before each update, so every tick pushes equally hard whatever the last update
        // did to the acceleration.
        Player->Acceleration = FVector(4096, 0, 0);
        Player->ComputeVelocity(FVector(1, 0, 0), 0.05f, 400.0f, 8.0f, 0, 1);
        if (i == 0 && FirstTick)
            *FirstTick = Player->Velocity.Size();
    }
    return Player->Velocity.Size();
}

PHYSICS_TEST(WalkVelocity, ThePlayersMovementBitsReduceItsSpeed)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Player = SpawnWalker<ARecordingZethPlayer>(Map, FVector(-512, 200, 100));
    // From a limit of 400, one bit of a pair alone gives 0.8 (320), and a bit from each side
    // restores the full speed, even across pairs, as B2 with A1 shows. bSlowed gives 0.75 (300),
    // and both together 0.6 (240). The two restricted rows end at 0.15 of the full limit.
    const FLimitCase Cases[] = {
        {"no bits", [](AZETH_PlayerPawn&) {}, 400.0f},
        {"A2 alone", [](AZETH_PlayerPawn& P) { P.bMovePairA2 = 1; }, 320.0f},
        {"A1 and A2", [](AZETH_PlayerPawn& P) { P.bMovePairA1 = P.bMovePairA2 = 1; }, 400.0f},
        {"B1 alone", [](AZETH_PlayerPawn& P) { P.bMovePairB1 = 1; }, 320.0f},
        {"B2 with A1", [](AZETH_PlayerPawn& P) { P.bMovePairB2 = P.bMovePairA1 = 1; }, 400.0f},
        {"slowed", [](AZETH_PlayerPawn& P) { P.bSlowed = 1; }, 300.0f},
        {"B1 slowed", [](AZETH_PlayerPawn& P) { P.bMovePairB1 = P.bSlowed = 1; }, 240.0f},
        {"A2 slowed", [](AZETH_PlayerPawn& P) { P.bMovePairA2 = P.bSlowed = 1; }, 240.0f},
        {"B1 cautious", [](AZETH_PlayerPawn& P) { P.bMovePairB1 = P.bCautiousWalk = 1; }, 60.0f},
        {"B1 forced duck", [](AZETH_PlayerPawn& P) { P.bMovePairB1 = P.bForcedDuck = 1; }, 60.0f},
    };
    for (const FLimitCase& Case : Cases)
    {
        // The same player runs every case, so each bit that a case may set has to be cleared here
        // first.
        Player->bMovePairA1 = Player->bMovePairA2 = Player->bMovePairB1 = Player->bMovePairB2 = 0;
        Player->bSlowed = Player->bCautiousWalk = Player->bForcedDuck = 0;
        Case.Set(*Player);
        float First = 0.0f;
        EXPECT_NEAR(SettledSpeed(Player, 12, &First), Case.Limit, 0.01f) << Case.What;
        if (Case.Limit == 60.0f)
        {
            // The factor is 1 - 0.8 = 0.2 and the push adds 0.3 x 2048 x 0.05 = 30.72, so the
            // first tick gives 0.2 x 1030.72 = 206.144, not a straight cut to 60. The 4096 the
            // player pushes with counts as only 2048.
            EXPECT_NEAR(First, (1.0f - 2.0f * 0.05f * 8.0f) * (1000.0f + 0.3f * 2048.0f * 0.05f), 0.01f)
                << Case.What << ": a restricted player above its limit slows by the braking factor";
        }
    }
}

// The engine's pawns scale their limit by DesiredSpeed, players do not.
PHYSICS_TEST(WalkVelocity, DesiredSpeedLimitsOnlyNonPlayers)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    APawn* Pawns[] = {SpawnWalker<ARecordingPawn>(Map, FVector(-512, 0, 100)),
                      SpawnWalker<ARecordingPlayerPawn>(Map, FVector(-512, 200, 100))};
    // In the order of Pawns: 0.5 x 400 for the plain pawn, the whole 400 for the player, whose
    // DesiredSpeed is set just the same.
    const float Limits[] = {200.0f, 400.0f};
    for (int32_t i = 0; i < 2; i++)
    {
        APawn* Pawn = Pawns[i];
        Pawn->DesiredSpeed = 0.5f;
        // Starting from rest, the limit is reached from below. A tick's push is worth at most 2048
        // x 0.05 = 102.4, so 20 ticks leave ample time to settle.
        Pawn->Velocity = FVector(0, 0, 0);
        for (int32_t Tick = 0; Tick < 20; Tick++)
        {
            Pawn->Acceleration = FVector(2048, 0, 0);
            Pawn->ComputeVelocity(FVector(1, 0, 0), 0.05f, 400.0f, 8.0f, 0, 1, 0);
        }
        EXPECT_NEAR(Pawn->Velocity.Size(), Limits[i], 0.01f) << Pawn->GetClass()->GetName();
    }
}
}
