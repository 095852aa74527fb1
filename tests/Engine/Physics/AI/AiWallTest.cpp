// The way around obstacles: PickWallAdjust beside a low lift and below a high step, its native's
// trace line and Path time; the view pitch on a ramp; the jump native leaving Velocity alone.
#include <gtest/gtest.h>

#include "AiScriptSupport.h"
#include "VoLevel.h"

namespace
{
// Beside the -X face of the lift (X 448 to 576, Y -64 to 64, 32 high), Gap away from it.
FVector BesideLift(float Y, float Gap = 5.0f)
{
    return FVector(448.0f - WALKER_RADIUS - Gap, Y, FLOOR_Z + WALKER_HEIGHT);
}

struct FWallCase
{
    const char* What;
    uint8_t Physics;
    bool bIsPlayer;
    bool bCanJump;
    FVector Location;
    FVector GoalOffset;
    UBOOL Adjusted;
    FVector NewDestinationOffset; // from Location, when it moved Destination
    bool bJumped;
};

void ExpectWallCase(APawn* Pawn, FPhysicsLevel& Map, const FWallCase& Case)
{
    ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, Case.Location)) << Case.What;
    Pawn->Physics = Case.Physics;
    Pawn->bIsPlayer = Case.bIsPlayer;
    Pawn->bCanJump = Case.bCanJump;
    Pawn->bAdjustJumped = 0;
    Pawn->Velocity = Pawn->Acceleration = FVector();
    const FVector Goal = Pawn->Location + Case.GoalOffset;
    Pawn->Destination = Goal;
    EXPECT_EQ(Pawn->PickWallAdjust(), Case.Adjusted) << Case.What;
    EXPECT_EQ(static_cast<bool>(Pawn->bAdjustJumped), Case.bJumped) << Case.What;
    if (Case.bJumped)
    {
        EXPECT_EQ(Pawn->Physics, PHYS_Falling) << Case.What;
        EXPECT_EQ(Components(Pawn->Velocity), Components(FVector(Pawn->GroundSpeed, 0, Pawn->JumpZ))) << Case.What;
        EXPECT_EQ(Components(Pawn->Acceleration), Components(FVector(Pawn->AccelRate, 0, 0))) << Case.What;
        EXPECT_EQ(Components(Pawn->Destination), Components(Goal)) << Case.What;
        return;
    }
    EXPECT_EQ(Pawn->Physics, Case.Physics) << Case.What;
    const FVector Expected = Case.Adjusted ? Pawn->Location + Case.NewDestinationOffset : Goal;
    EXPECT_EQ(Components(Pawn->Destination), Components(Expected)) << Case.What;
}
}

// Beside the lift, the goal beyond it: the -Y side step is closed ahead, the +Y one open. A
// creature steps aside and jumps only with both sides closed; a player that may jump jumps
// first; a player steps aside farther.
PHYSICS_TEST(AiNativesWall, AroundTheLift)
{
    FPhysicsLevel Map(Game, MoverMap());
    FAiScript Script;
    APawn* Pawn = Script.Walker(Map, BesideLift(55.0f));
    Pawn->JumpZ = 325.0f;
    const FVector Beyond(300.0f, 0.0f, 0.0f);
    const float PlayerStep = WALKER_RADIUS + 16.0f + 0.5f * WALKER_RADIUS;
    const FWallCase Cases[] = {
        {"creature, one side open", PHYS_Walking, false, true, BesideLift(55.0f), Beyond, 1, FVector(0, 33, 0), false},
        {"player that may jump", PHYS_Walking, true, true, BesideLift(55.0f), Beyond, 1, FVector(), true},
        {"player that may not jump", PHYS_Walking, true, false, BesideLift(55.0f), Beyond, 1, FVector(0, PlayerStep, 0), false},
        {"creature, both sides closed", PHYS_Walking, false, true, BesideLift(0.0f), Beyond, 1, FVector(), true},
        {"creature that may not jump, both sides closed", PHYS_Walking, false, false, BesideLift(0.0f), Beyond, 0, FVector(), false},
        {"player, both sides closed", PHYS_Walking, true, false, BesideLift(0.0f), Beyond, 0, FVector(), false},
        {"falling", PHYS_Falling, false, true, BesideLift(55.0f), Beyond, 0, FVector(), false},
        {"goal within the radius, a little below", PHYS_Walking, false, true, BesideLift(55.0f), FVector(5, 5, -20), 0, FVector(), false},
        {"flier, both sides closed: over", PHYS_Flying, false, true, BesideLift(0.0f), Beyond, 1, FVector(0, 0, WALKER_HEIGHT), false},
    };
    for (const FWallCase& Case : Cases)
        ExpectWallCase(Pawn, Map, Case);
}

// Below a step 300 high: a walker that cannot see a goal on top gives up before any side
// probe; a flier rises toward it.
PHYSICS_TEST(AiNativesWall, BelowAHighStep)
{
    FPhysicsLevel Map(Game, StepMap(300.0f));
    FAiScript Script;
    const FVector Below(-60.0f, 0.0f, FLOOR_Z + WALKER_HEIGHT);
    APawn* Pawn = Script.Walker(Map, Below);
    const FVector OnTop(160.0f, 0.0f, 300.0f);
    const FWallCase Cases[] = {
        {"walker", PHYS_Walking, false, true, Below, OnTop, 0, FVector(), false},
        {"flier", PHYS_Flying, false, true, Below, OnTop, 1, FVector(0, 0, WALKER_HEIGHT), false},
    };
    for (const FWallCase& Case : Cases)
        ExpectWallCase(Pawn, Map, Case);
}

// The native traces its result and adds its time to the level's Path figure.
PHYSICS_TEST(AiNativesWall, NativeTracesAndCountsPathTime)
{
    FPhysicsLevel Map(Game, MoverMap());
    FAiScript Script;
    APawn* Pawn = Script.Walker(Map, BesideLift(55.0f));
    Pawn->Destination = Pawn->Location + FVector(300, 0, 0);
    Pawn->SetFlags(RF_TraceScript);
    Map.Level->Stats.FindPathCycles = 0;
    UBOOL Adjusted = 0;
    const auto Lines = LogTextsOf(
        [&] { Adjusted = Script.Call(Pawn, FScriptAssembler().Native(ENGINE_NATIVE_APawn_PickWallAdjust).EndParms()); });
    EXPECT_EQ(Adjusted, 1);
    EXPECT_EQ(TracedNatives(Lines), std::vector<std::string>{"execPickWallAdjust (1)"});
    EXPECT_NE(Map.Level->Stats.FindPathCycles, 0);
    Pawn->Physics = PHYS_Falling;
    const auto Falling = LogTextsOf(
        [&] { Adjusted = Script.Call(Pawn, FScriptAssembler().Native(ENGINE_NATIVE_APawn_PickWallAdjust).EndParms()); });
    EXPECT_EQ(Adjusted, 0);
    EXPECT_EQ(TracedNatives(Falling), std::vector<std::string>{"execPickWallAdjust (0)"});
}

// EAdjustJump answers the jump velocity toward Destination from the pawn's vertical speed and
// leaves Velocity as it was.
PHYSICS_TEST(AiNativesJump, AdjustJumpLeavesVelocityAlone)
{
    FPhysicsLevel Map(Game, LadderMap());
    FAiScript Script;
    APawn* Pawn = Script.Walker(Map, FVector(-500, 0, WALKER_HEIGHT));
    Pawn->Velocity = FVector(7, 8, 0);
    Pawn->Destination = Pawn->Location + FVector(0, -300, 0);
    Pawn->SetFlags(RF_TraceScript);
    FVector Answer;
    const auto Lines = LogTextsOf(
        [&] { Answer = Script.Call<FVector>(Pawn, FScriptAssembler().Native(ENGINE_NATIVE_APawn_EAdjustJump).EndParms()); });
    EXPECT_EQ(Components(Answer), Components(FVector(0, -Pawn->GroundSpeed, 0)));
    EXPECT_EQ(Components(Pawn->Velocity), Components(FVector(7, 8, 0)));
    EXPECT_EQ(TracedNatives(Lines), std::vector<std::string>{"execEAdjustJump (0)"});
}

struct FStairCase
{
    const char* What;
    float X;     // where the pawn stands
    int32_t Yaw; // of its view
    int32_t Pitch;
    float DeltaTime;
    int32_t Result;
};

// On a ramp rising along +X (a rise of one in two): looking up it the view tilts toward 5400,
// looking down toward -5000; on the flat floor it levels out; long frames change nothing.
PHYSICS_TEST(AiNativesWallStair, PitchFollowsTheFloorAhead)
{
    FPhysicsLevel Map(Game, RampMap(FVector(-1.0f, 0.0f, 2.0f).SafeNormal()));
    FAiScript Script;
    APawn* Pawn = Script.Walker(Map, FVector(-500, 0, WALKER_HEIGHT));
    const FStairCase Cases[] = {
        {"up the ramp, from level", 200.0f, 0, 0, 0.1f, 4320},
        {"up the ramp, near the stair pitch", 200.0f, 0, 5000, 0.1f, 5400},
        {"down the ramp, from level", 300.0f, 32768, 0, 0.1f, -4000},
        {"flat floor, from 1000 (0.2 of it a hair below 200 in float)", -500.0f, 32768, 1000, 0.1f, 199},
        {"flat floor, level", -500.0f, 32768, 0, 0.1f, 0},
        {"a long frame", 200.0f, 0, 1234, 0.4f, 1234},
    };
    for (const FStairCase& Case : Cases)
    {
        ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, FVector(Case.X, 0, 400))) << Case.What;
        Map.Level->DropToFloor(Pawn);
        Pawn->ViewRotation = FRotator(Case.Pitch, Case.Yaw, 0);
        const int32_t Pitch = Script.Call<int32_t>(
            Pawn, FScriptAssembler().Native(ENGINE_NATIVE_APawn_FindStairRotation).FloatConst(Case.DeltaTime).EndParms());
        EXPECT_EQ(Pitch, Case.Result) << Case.What;
    }
    Pawn->ViewRotation = FRotator(40000, 0, 0);
    Script.Call<int32_t>(Pawn, FScriptAssembler().Native(ENGINE_NATIVE_APawn_FindStairRotation).FloatConst(0.1f).EndParms());
    EXPECT_EQ(Pawn->ViewRotation.Pitch, 40000 - 65536) << "a pitch past half a turn is kept negative";
}
