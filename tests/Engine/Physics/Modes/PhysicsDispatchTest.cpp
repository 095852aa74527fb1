// What the physics dispatch does around the mode routines: the velocity of the key and point
// modes, the game pawn's easing pivot, the pawns' clocks, and AutonomousPhysics.
#include <gtest/gtest.h>

#include <string>

#include "../PhysicsCoreScene.h"
#include "VoBrushClasses.h"
#include "VoMarkerClasses.h"

namespace
{
// Interpolation points of both kinds, a mover, and the travellers: every traveller starts at X
// 40 on its way to X 140 (the next point, or its mover key) at a rate of one way a second.
struct FKeyedScene : FPhysicsCoreScene
{
    UClass* PointClass = NativeBelow<AInterpolationPoint>("RecPoint");
    UClass* PathPointClass = NativeBelow<AZETH_InterpolationPoint>("RecPathPoint");
    UClass* MoverClass = NativeBelow<AMover>("RecMover");
    int32_t Made = 0;

    static constexpr float START_X = 40.0f;
    static constexpr float WAY = 100.0f;

    std::string NextName(const char* Kind) { return Kind + std::to_string(Made++); }

    template<class TPoint> AActor* FirstOfTwoPoints(UClass* Class)
    {
        TPoint* From = Place<TPoint>(Class, NextName("From").c_str(), FVector(START_X, 0, 0));
        TPoint* To = Place<TPoint>(Class, NextName("To").c_str(), FVector(START_X + WAY, 0, 0));
        for (TPoint* Point : {From, To})
            Point->RateModifier = Point->GameSpeedModifier = Point->FovModifier = 1.0f;
        From->Next = To;
        To->Prev = From;
        return From;
    }

    // A traveller of Class in mode Physics, set on its way.
    AActor* Traveller(UClass* Class, uint8_t Physics)
    {
        AActor* A = Mover(Class, NextName("A").c_str(), FVector(START_X, 0, 0));
        A->Physics = Physics;
        A->PhysRate = 1.0f;
        A->PhysAlpha = 0.0f;
        A->bInterpolating = 1;
        if (Physics == PHYS_Interpolating)
            A->Target = FirstOfTwoPoints<AInterpolationPoint>(PointClass);
        else if (Physics == PHYS_PathInterpolating)
            A->Target = FirstOfTwoPoints<AZETH_InterpolationPoint>(PathPointClass);
        else if (auto* Keyed = Cast<AMover>(A))
        {
            Keyed->BasePos = Keyed->OldPos = A->Location;
            Keyed->KeyPos[1] = FVector(WAY, 0, 0);
            Keyed->KeyNum = 1;
        }
        return A;
    }
};

struct FDerivedCase
{
    const char* What;
    UClass* FKeyedScene::*Class;
    uint8_t Physics;
    float DeltaTime;
    FVector Expected;
};

// The key and point modes derive the velocity from where they moved the actor: half the way in
// half a second is 100 units a second from where the routine began. The game's player counts
// from where its tick began (X 0, OldLocation before the routine), so its velocity is the whole
// tick's move. A pawn has no mode 10 and keeps its velocity, as every mode does without time.
FRESH_ENGINE_TEST(PhysicsCoreDispatch, KeyAndPointModesDeriveTheVelocityFromTheMove)
{
    FKeyedScene Scene;
    const FDerivedCase Cases[] = {
        {"actor interpolating", &FKeyedScene::ActorClass, PHYS_Interpolating, 0.5f, {100, 0, 0}},
        {"actor on a path", &FKeyedScene::ActorClass, PHYS_PathInterpolating, 0.5f, {100, 0, 0}},
        {"mover on keys", &FKeyedScene::MoverClass, PHYS_MoverKeys, 0.5f, {100, 0, 0}},
        {"actor on keys: no mover, no move", &FKeyedScene::ActorClass, PHYS_MoverKeys, 0.5f, {}},
        {"pawn interpolating", &FKeyedScene::PawnClass, PHYS_Interpolating, 0.5f, {100, 0, 0}},
        {"pawn on keys: no routine", &FKeyedScene::PawnClass, PHYS_MoverKeys, 0.5f, {7, 7, 7}},
        {"game pawn on a path", &FKeyedScene::GamePawnClass, PHYS_PathInterpolating, 0.5f, {100, 0, 0}},
        {"game player: X 0 to 90", &FKeyedScene::GamePlayerClass, PHYS_Interpolating, 0.5f, {180, 0, 0}},
        {"game player on a path: X 0 to 65", &FKeyedScene::GamePlayerClass, PHYS_PathInterpolating, 0.25f,
         {260, 0, 0}},
        {"game player on keys: no routine", &FKeyedScene::GamePlayerClass, PHYS_MoverKeys, 0.5f, {7, 7, 7}},
        {"no time: the velocity stays", &FKeyedScene::GamePlayerClass, PHYS_Interpolating, 0.0f, {7, 7, 7}},
        {"no time for a mover either", &FKeyedScene::MoverClass, PHYS_MoverKeys, 0.0f, {7, 7, 7}},
    };
    for (const FDerivedCase& Case : Cases)
    {
        AActor* A = Scene.Traveller(Scene.*Case.Class, Case.Physics);
        A->OldLocation = FVector(0, 0, 0);
        A->Velocity = FVector(7, 7, 7);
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
