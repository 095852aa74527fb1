// What the physics dispatch does around the mode routines: the velocity of the key and point
// modes, the game pawn's easing pivot, the pawns' clocks, and AutonomousPhysics.
#include <gtest/gtest.h>

#include "PhysicsCoreScene.h"

namespace
{
struct FDerivedCase
{
    const char* What;
    UClass* Class;
    uint8_t Physics;
    float DeltaTime;
    FVector Expected;
};

// The routines of modes 8 to 10 do not move yet: what they make of a tick in place shows where
// OldLocation was taken. A pawn has no mode 10 and keeps its velocity.
FRESH_ENGINE_TEST(PhysicsCoreDispatch, KeyAndPointModesDeriveTheVelocityFromTheMove)
{
    FPhysicsCoreScene Scene;
    const FVector Start(40, 0, 0);
    const FVector TickStart(0, 0, 0);
    const FDerivedCase Cases[] = {
        {"actor interpolating", Scene.ActorClass, PHYS_Interpolating, 0.5f, {}},
        {"actor on a path", Scene.ActorClass, PHYS_PathInterpolating, 0.5f, {}},
        {"actor on keys", Scene.ActorClass, PHYS_MoverKeys, 0.5f, {}},
        {"pawn interpolating", Scene.PawnClass, PHYS_Interpolating, 0.5f, {}},
        {"pawn on keys: no routine", Scene.PawnClass, PHYS_MoverKeys, 0.5f, {7, 7, 7}},
        {"game pawn on a path", Scene.GamePawnClass, PHYS_PathInterpolating, 0.5f, {}},
        {"game player: since the tick began", Scene.GamePlayerClass, PHYS_Interpolating, 0.5f, {80, 0, 0}},
        {"game player on a path", Scene.GamePlayerClass, PHYS_PathInterpolating, 0.25f, {160, 0, 0}},
        {"game player on keys: no routine", Scene.GamePlayerClass, PHYS_MoverKeys, 0.5f, {7, 7, 7}},
        {"no time: the velocity stays", Scene.GamePlayerClass, PHYS_Interpolating, 0.0f, {7, 7, 7}},
        {"no time for an actor either", Scene.ActorClass, PHYS_MoverKeys, 0.0f, {7, 7, 7}},
    };
    int32_t Made = 0;
    for (const FDerivedCase& Case : Cases)
    {
        AActor* A = Scene.Mover(Case.Class, ("A" + std::to_string(Made++)).c_str(), Start);
        A->OldLocation = TickStart;
        A->Velocity = FVector(7, 7, 7);
        A->Physics = Case.Physics;
        A->PerformPhysics(Case.DeltaTime);
        EXPECT_EQ(Components(A->Velocity), Components(Case.Expected)) << Case.What;
    }
}

// A step of 16 units while walking (made here by hand) eases back by min(1, 10 x DeltaTime) a
// tick, the mesh's PrePivot following.
FRESH_ENGINE_TEST(PhysicsCoreDispatch, TheGamePawnsPivotEasesBackAfterAStep)
{
    FPhysicsCoreScene Scene;
    auto* Pawn = Scene.Mover<AZETH_Pawn>(Scene.GamePawnClass, "Pawn");
    Pawn->Physics = PHYS_Walking;
    Pawn->OriginalPrePivot = FVector(1, 2, 3);
    Pawn->PivotOffset = FVector(0, 0, -16);
    Pawn->PerformPhysics(0.0625f);
    EXPECT_EQ(Pawn->PivotOffset.Z, -6.0f);
    EXPECT_EQ(Components(Pawn->PrePivot), Components(FVector(1, 2, -3)));
    Pawn->PerformPhysics(0.03125f);
    EXPECT_EQ(Pawn->PivotOffset.Z, -4.125f);
    Pawn->PerformPhysics(0.5f);
    EXPECT_EQ(Pawn->PivotOffset.Z, 0.0f) << "a long tick takes all of it";
    EXPECT_EQ(Components(Pawn->PrePivot), Components(FVector(1, 2, 3)));
    Pawn->PrePivot = FVector(9, 9, 9);
    Pawn->PerformPhysics(0.05f);
    EXPECT_EQ(Components(Pawn->PrePivot), Components(FVector(9, 9, 9))) << "no offset: PrePivot is left alone";
}

// MoveTimer counts down and AvgPhysicsTime follows the ticks; the game's player neither turns
// nor serves a pending toucher.
FRESH_ENGINE_TEST(PhysicsCoreDispatch, PawnsCountTheirPhysicsTime)
{
    FPhysicsCoreScene Scene;
    for (UClass* Class : {Scene.PawnClass, Scene.PlayerClass, Scene.GamePawnClass, Scene.GamePlayerClass})
    {
        auto* Pawn = Scene.Mover<APawn>(Class, Class->GetName());
        Pawn->MoveTimer = 1.0f;
        Pawn->AvgPhysicsTime = 0.1f;
        Pawn->PerformPhysics(0.05f);
        EXPECT_EQ(Pawn->MoveTimer, 0.95f) << Class->GetName();
        EXPECT_EQ(Pawn->AvgPhysicsTime, static_cast<float>(0.8 * 0.1f + 0.2 * 0.05f)) << Class->GetName();
    }
    auto* Player = Scene.Mover<AZETH_PlayerPawn>(Scene.GamePlayerClass, "Player");
    AActor* Toucher = Scene.Actor("Toucher");
    Player->PendingTouch = Toucher;
    Player->Rotation = FRotator(0, 0, 900);
    Player->DesiredRotation = FRotator(0, 5000, 0);
    Player->RotationRate = FRotator(0, 10000, 10000);
    Player->PerformPhysics(0.1f);
    EXPECT_EQ(Components(Player->Rotation), Components(FRotator(0, 0, 900)));
    EXPECT_EQ(Player->PendingTouch, Toucher);
}

// The acceleration keeps one decimal, truncated; physics runs whatever the role, in any mode
// but PHYS_None.
FRESH_ENGINE_TEST(PhysicsCoreDispatch, AutonomousPhysicsKeepsOneDecimalOfTheAcceleration)
{
    FPhysicsCoreScene Scene;
    AActor* A = Scene.Mover(Scene.ActorClass, "A");
    A->Physics = PHYS_None;
    A->Role = ROLE_AutonomousProxy;
    A->RotationRate = FRotator(0, 1000, 0);
    A->bFixedRotationDir = 1;
    A->Acceleration = FVector(1.27f, -3.99f, 0.05f);
    auto Run = [&](float DeltaSeconds) {
        Scene.Call(A, FScriptAssembler().Native(ENGINE_NATIVE_AActor_AutonomousPhysics).FloatConst(DeltaSeconds).EndParms());
    };
    Run(0.5f);
    EXPECT_EQ(Components(A->Acceleration), Components(FVector(1.2f, -3.9f, 0.0f)));
    EXPECT_EQ(A->Rotation.Yaw, 0) << "PHYS_None moves nothing";
    A->Physics = PHYS_Rotating;
    A->Acceleration = FVector(-0.01f, 99.99f, 1e20f);
    Run(0.5f);
    EXPECT_EQ(A->Rotation.Yaw, 500);
    EXPECT_EQ(Components(A->Acceleration), Components(FVector(-0.0f, 99.9f, static_cast<float>(INT32_MIN * 0.1))))
        << "beyond the int range the truncation gives INT32_MIN";
}
}
