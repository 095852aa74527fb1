// Turning in place: one axis toward its desired angle, the rotating modes of actors and the
// turn and bank of pawns, in the box room.
#include <gtest/gtest.h>

#include "../PhysicsCoreScene.h"

namespace
{
struct FAxisCase
{
    bool bFixed;
    bool bToDesired;
    int32_t Current;
    int32_t Desired;
    int32_t Step;
    int32_t Expected;
};

FRESH_ENGINE_TEST(PhysicsCoreRotation, RotateAxisTurnsAsTheTwoFlagsSay)
{
    FPhysicsCoreScene Scene;
    AActor* A = Scene.Actor("A");
    const FAxisCase Cases[] = {
        {false, false, 1000, 5000, 300, 1000},     // neither flag: no turn
        {true, false, 1000, 900, 300, 1300},       // fixed direction ignores the desired angle
        {true, false, 65500, 0, 100, 64},          // and wraps past a full turn
        {true, false, 50, 0, -100, 65486},         // and below 0
        {true, true, 1000, 1200, 300, 1200},       // stops at the desired angle
        {true, true, 65000, 200, 1000, 200},       // forward across the wrap, stopped there
        {true, true, 1000, 900, 300, 1300},        // keeps Step's direction the long way round
        {true, true, 1000, 1200, -300, 700},       // backward, not the shorter way
        {true, true, 100, 65000, -1000, 65000},    // backward across the wrap, stopped there
        {false, true, 1000, 1200, -300, 1200},     // the shorter way, by at most |Step|
        {false, true, 1000, 5000, 300, 1300},
        {false, true, 5000, 1000, 300, 4700},
        {false, true, 100, 65000, 300, 65336},     // down across the wrap
        {false, true, 65000, 100, 1000, 100},      // up across the wrap
        {false, true, 0, 32768, 300, 65236},       // half a turn up: goes down
        {false, true, 32768, 0, 300, 33068},       // half a turn down: goes up
        {false, true, 70000, 4464, 300, 4464},     // angles count in their low 16 bits
        {false, true, -100, 0, 1000, 0},
        {true, true, 1000, 5000, 0, 1000},         // Step 0 turns nothing
        {true, false, 70000, 0, 0, 4464},          // but the result lies within a turn
    };
    for (const FAxisCase& Case : Cases)
    {
        A->bFixedRotationDir = Case.bFixed;
        A->bRotateToDesired = Case.bToDesired;
        EXPECT_EQ(A->RotateAxis(Case.Current, Case.Desired, Case.Step), Case.Expected)
            << Case.bFixed << Case.bToDesired << " " << Case.Current << " -> " << Case.Desired << " by " << Case.Step;
    }
}

struct FModeTurnCase
{
    uint8_t Physics;
    FRotator Rate;
    bool bFixed;
    FRotator Start;
    float DeltaTime;
    FRotator Expected;
};

// None of these arrives at its desired rotation, which stays at (0, 0, 0).
FRESH_ENGINE_TEST(PhysicsCoreRotation, RotatingModesTurnTheirAxesAtTheRate)
{
    FPhysicsCoreScene Scene;
    AActor* A = Scene.Mover(Scene.ActorClass, "A");
    const FModeTurnCase Cases[] = {
        {PHYS_Rotating, {0, 65536, 0}, false, {0, 1000, 0}, 0.1f, {0, 1000, 0}},          // whole turns: no rate
        {PHYS_Rotating, {0, 65536 * 3, 0}, true, {0, 1000, 0}, 0.1f, {0, 1000, 0}},
        {PHYS_Rotating, {0, 65537, 0}, false, {0, 30000, 0}, 0.1f, {0, 23447, 0}},        // trunc(6553.7) down
        {PHYS_Rotating, {100, 30000, -50}, true, {10, 50000, 10}, 1.0f, {110, 14464, 65496}}, // spins and wraps
        {PHYS_Rotating, {0, 9, 0}, true, {0, 50000, 0}, 0.1f, {0, 50000, 0}},             // a step below 1
        {PHYS_RotatingYaw, {1000, 1000, 1000}, true, {5, 5, 5}, 1.0f, {5, 1005, 5}},
        {PHYS_RotatingPitch, {1000, 1000, 1000}, true, {5, 5, 5}, 1.0f, {1005, 5, 5}},
        {PHYS_None, {1000, 1000, 1000}, true, {5, 5, 5}, 1.0f, {5, 5, 5}},
        {PHYS_FrictionSlide, {1000, 1000, 1000}, true, {5, 5, 5}, 1.0f, {5, 5, 5}},
        {55, {1000, 1000, 1000}, true, {5, 5, 5}, 1.0f, {5, 5, 5}},                      // beyond the modes: none
        {255, {1000, 1000, 1000}, true, {5, 5, 5}, 1.0f, {5, 5, 5}},
    };
    for (const FModeTurnCase& Case : Cases)
    {
        A->Physics = Case.Physics;
        A->RotationRate = Case.Rate;
        A->bFixedRotationDir = Case.bFixed;
        A->bRotateToDesired = !Case.bFixed;
        A->Rotation = Case.Start;
        A->PerformPhysics(Case.DeltaTime);
        EXPECT_EQ(Components(A->Rotation), Components(Case.Expected)) << int(Case.Physics) << " yaw " << Case.Start.Yaw;
    }
    A->Physics = PHYS_Rotating;
    A->RotationRate = FRotator(0, 30000, 0);
    A->bFixedRotationDir = 1;
    A->bRotateToDesired = 0;
    A->Rotation = FRotator(0, 50000, 0);
    for (int32_t Tick = 0; Tick < 3; Tick++)
        A->PerformPhysics(1.0f);
    EXPECT_EQ(A->Rotation.Yaw, (50000 + 90000) % 65536) << "a fixed direction spins for good";
}

// A static actor cannot be turned: the level refuses its move, and the rotation stays.
FRESH_ENGINE_TEST(PhysicsCoreRotation, AnActorTheLevelMayNotMoveKeepsItsRotation)
{
    FPhysicsCoreScene Scene;
    AActor* A = Scene.Actor("A");
    A->bMovable = 0;
    A->Physics = PHYS_Rotating;
    A->RotationRate = FRotator(0, 1000, 0);
    A->bFixedRotationDir = 1;
    A->PerformPhysics(1.0f);
    EXPECT_EQ(A->Rotation.Yaw, 0);
}

struct FRollCase
{
    const char* What;
    uint8_t Physics;
    FVector Velocity;
    FVector VelocityBefore;
    int32_t Roll;
    int32_t RollRate;
    float GroundSpeed;
    float DeltaTime;
    int32_t Expected;
};

// APawn::UpdateRotation's roll, facing along X (its right is +Y).
FRESH_ENGINE_TEST(PhysicsCoreRotation, PawnsBankIntoTurnsAndLevelOut)
{
    FPhysicsCoreScene Scene;
    auto* Pawn = Scene.Mover<APawn>(Scene.PawnClass, "P");
    const FRollCase Cases[] = {
        {"no roll rate", PHYS_Flying, {0, 400, 0}, {}, 2000, 0, 400, 0.1f, 0},
        {"slow walk levels while turning", PHYS_Walking, {150, 0, 0}, {150, -400, 0}, 1000, 3000, 400, 0.05f, 600},
        {"steady flight levels", PHYS_Flying, {400, 5, 0}, {400, 0, 0}, 1000, 3000, 400, 0.1f, 199},
        {"levels up from a left roll", PHYS_Flying, {400, 0, 0}, {400, 0, 0}, 60000, 3000, 400, 0.05f, 62214},
        {"banks right", PHYS_Flying, {0, 400, 0}, {}, 0, 3000, 400, 0.1f, 1500},
        {"banks left across the wrap", PHYS_Flying, {0, -400, 0}, {}, 0, 3000, 400, 0.1f, 64036},
        {"walking banks less", PHYS_Walking, {0, 400, 0}, {0, 300, 0}, 0, 20000, 400, 0.1f, 5120},
        {"no ground speed: toward level", PHYS_Flying, {0, 400, 0}, {}, 2000, 3000, 0, 0.1f, 1000},
        {"no ground speed, left roll: toward level", PHYS_Flying, {0, -400, 0}, {}, 64000, 3000, 0, 0.1f, 64768},
        {"no time: the roll stays", PHYS_Flying, {0, 400, 0}, {}, 2000, 3000, 400, 0.0f, 2000},
    };
    for (const FRollCase& Case : Cases)
    {
        Pawn->Physics = Case.Physics;
        Pawn->Velocity = Case.Velocity;
        Pawn->Rotation = Pawn->DesiredRotation = FRotator(0, 0, Case.Roll);
        Pawn->RotationRate = FRotator(0, 0, Case.RollRate);
        Pawn->GroundSpeed = Case.GroundSpeed;
        Pawn->UpdateRotation(Case.DeltaTime, Case.VelocityBefore);
        EXPECT_EQ(Pawn->Rotation.Roll, Case.Expected) << Case.What;
        EXPECT_EQ(Pawn->Rotation.Yaw, 0) << Case.What;
    }
}

struct FPitchCase
{
    int32_t Desired;
    int32_t Limit;
    int32_t Expected;
};

// A pawn that is no player turns its yaw at its rate and takes its pitch at once, within
// RotationRate.Pitch of level; a player's view turns it, so its yaw and pitch stay.
FRESH_ENGINE_TEST(PhysicsCoreRotation, PawnsTurnYawAtTheRateAndJumpToAPitchWithinTheLimit)
{
    FPhysicsCoreScene Scene;
    auto* Pawn = Scene.Mover<APawn>(Scene.PawnClass, "P");
    Pawn->bFixedRotationDir = 1;
    const FPitchCase Cases[] = {
        {3000, 2000, 2000}, {1500, 2000, 1500}, {65000, 2000, 65000}, {60000, 2000, 63536},
        {-5000, 2000, 63536}, {70000, 8000, 4464},
    };
    for (const FPitchCase& Case : Cases)
    {
        Pawn->Rotation = FRotator(0, 0, 0);
        Pawn->DesiredRotation = FRotator(Case.Desired, 40000, 0);
        Pawn->RotationRate = FRotator(Case.Limit, 1000, 0);
        Pawn->UpdateRotation(0.5f, Pawn->Velocity);
        EXPECT_EQ(Pawn->Rotation.Pitch, Case.Expected) << Case.Desired << " within " << Case.Limit;
        EXPECT_EQ(Pawn->Rotation.Yaw, 65036) << "the shorter way, 500 a tick";
    }
    EXPECT_EQ(Pawn->bRotateToDesired, 1u);
    EXPECT_EQ(Pawn->bFixedRotationDir, 0u);

    auto* Player = Scene.Mover<APlayerPawn>(Scene.PlayerClass, "Player", FVector(100, 0, 0));
    Player->Rotation = FRotator(100, 200, 0);
    Player->DesiredRotation = FRotator(3000, 4000, 0);
    Player->RotationRate = FRotator(8000, 8000, 0);
    Player->UpdateRotation(0.5f, Player->Velocity);
    EXPECT_EQ(Components(Player->Rotation), Components(FRotator(100, 200, 0)));
}

// The dispatch calls APawn::UpdateRotation only for a player, a turn to make or a roll rate.
FRESH_ENGINE_TEST(PhysicsCoreRotation, APawnAtItsDesiredRotationWithoutRollRateKeepsItsRoll)
{
    FPhysicsCoreScene Scene;
    auto* Pawn = Scene.Mover<APawn>(Scene.PawnClass, "P");
    auto* Player = Scene.Mover<APlayerPawn>(Scene.PlayerClass, "Player", FVector(100, 0, 0));
    for (APawn* Each : {static_cast<APawn*>(Pawn), static_cast<APawn*>(Player)})
    {
        Each->Physics = PHYS_Flying;
        Each->Rotation = Each->DesiredRotation = FRotator(0, 0, 700);
        Each->PerformPhysics(0.1f);
    }
    EXPECT_EQ(Pawn->Rotation.Roll, 700);
    EXPECT_EQ(Player->Rotation.Roll, 0) << "a player always turns, and without a roll rate it levels";

    Pawn->DesiredRotation.Yaw = 100;
    Pawn->PerformPhysics(0.1f);
    EXPECT_EQ(Pawn->Rotation.Roll, 0) << "a turn to make runs the pawn's turn, which levels the roll";
    Pawn->Physics = PHYS_SurfaceWalking;
    Pawn->Rotation = FRotator(0, 0, 700);
    Pawn->PerformPhysics(0.1f);
    EXPECT_EQ(Components(Pawn->Rotation), Components(FRotator(0, 0, 700))) << "surface walking never turns here";
}
}
