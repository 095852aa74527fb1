// The game's movement modes: running along the facing (32) and swimming to a destination
// (35); and the velocity the moving modes keep over a tick of no time.
#include <gtest/gtest.h>

#include "Geometry/VoVectorOps.h"
#include "ModesSupport.h"

namespace
{
struct FRunCase
{
    const char* What;
    int32_t Yaw;
    FVector Direction;
};

// The run ignores the acceleration for its speed: it goes where the pawn faces at GroundSpeed,
// and the mode sets AccelRate to 300.
PHYSICS_TEST(ModesRunAlongFacing, RunsWhereItFacesAtGroundSpeed)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    const FRunCase Cases[] = {{"facing +X", 0, FVector(1, 0, 0)}, {"facing +Y", 16384, FVector(0, 1, 0)}};
    for (const FRunCase& Case : Cases)
    {
        auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(-512, 0, 60));
        Pawn->Physics = PHYS_RunAlongFacing;
        Pawn->Rotation = FRotator(0, Case.Yaw, 0);
        Pawn->Acceleration = FVector(0, -5000, 0);
        const FVector Start = Pawn->Location;
        Pawn->PerformPhysics(0.05f);
        EXPECT_EQ(Pawn->AccelRate, 300.0f) << Case.What;
        EXPECT_NEAR(Pawn->Velocity.Size(), Pawn->GroundSpeed, 0.01f) << Case.What;
        const FVector Moved = Pawn->Location - Start;
        EXPECT_NEAR(DotOf(Moved, Case.Direction), 400.0f * 0.05f, 0.5f) << Case.What;
        EXPECT_EQ(Pawn->Physics, PHYS_RunAlongFacing) << Case.What;
        Map.Level->DestroyActor(Pawn);
    }
}

// Where the run would end over a drop, the pawn turns to falling with "Falling" and stays put.
PHYSICS_TEST(ModesRunAlongFacing, NoGroundAheadFallsWithoutMoving)
{
    FPhysicsLevel Map(Game, LedgeMap(200.0f));
    GTestEvents.Reset();
    auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(-5, 0, 60));
    Pawn->Physics = PHYS_RunAlongFacing;
    const FVector Start = Pawn->Location;
    Pawn->PhysicsRunAlongFacing(0.1f, 0);
    EXPECT_EQ(Pawn->Physics, PHYS_Falling);
    EXPECT_EQ(GTestEvents.Of(NAME_Falling, Pawn).size(), 1u);
    EXPECT_EQ(Components(Pawn->Location), Components(Start));
    EXPECT_NEAR(Pawn->Velocity.Size(), Pawn->GroundSpeed, 0.01f);
}

// A floor too steep to stand on (normal Z below 0.6) under the pawn raises "HitWall".
PHYSICS_TEST(ModesRunAlongFacing, ASteepFloorIsAWall)
{
    const FVector Steep = FVector(-0.85f, 0, 0.527f).SafeNormal();
    FPhysicsLevel Map(Game, RampMap(Steep));
    GTestEvents.Reset();
    auto* Pawn = SpawnWalker<ARecordingPawn>(Map, FVector(100, 0, 250));
    Pawn->Physics = PHYS_RunAlongFacing;
    Pawn->Rotation = FRotator(0, 16384, 0);
    Pawn->PhysicsRunAlongFacing(0.05f, 0);
    const auto Walls = GTestEvents.Of(NAME_HitWall, Pawn);
    ASSERT_EQ(Walls.size(), 1u);
    EXPECT_NEAR(Walls[0].Parm<FVector>("HitNormal").Z, Steep.Z, 0.01f);
}

struct FSteerCase
{
    const char* What;
    FVector ToDestination;
    bool bSteers;
};

// Farther than 20 units from Destination the steering vector (AccelRate toward it) is kept in
// LastSeenPos; within 20 nothing steers and LastSeenPos keeps its value. Either way the pawn
// faces along its velocity without roll, no faster than WaterSpeed.
PHYSICS_TEST(ModesSwimToDestination, SteersFromFarAndFacesItsVelocity)
{
    FPhysicsLevel Map(Game, ZoneMap());
    const FSteerCase Cases[] = {
        {"far along +Y", FVector(0, 200, 0), true},
        {"near", FVector(0, 15, 0), false},
    };
    for (const FSteerCase& Case : Cases)
    {
        auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, FVector(-512, 0, 100), PHYS_SwimToDestination);
        ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, FVector(-512, 0, FLOOR_Z - 128.0f)));
        Pawn->Buoyancy = Pawn->Mass;
        Pawn->AccelRate = 500.0f;
        Pawn->Destination = Pawn->Location + Case.ToDestination;
        Pawn->LastSeenPos = FVector(7, 8, 9);
        Pawn->Rotation = FRotator(0, 0, 500);
        Pawn->PhysicsSwimToDestination(0.1f, 0);
        if (Case.bSteers)
        {
            EXPECT_NEAR(Pawn->LastSeenPos.X, 0.0f, 0.01f) << Case.What;
            EXPECT_NEAR(Pawn->LastSeenPos.Y, 500.0f, 0.01f) << Case.What;
            EXPECT_NEAR(Pawn->Velocity.Y, 50.0f, 0.01f) << Case.What << ": steered for 0.1 seconds";
            EXPECT_EQ(Pawn->Rotation.Yaw, 16383) << Case.What;
        }
        else
        {
            EXPECT_EQ(Components(Pawn->LastSeenPos), Components(FVector(7, 8, 9))) << Case.What;
            EXPECT_EQ(Components(Pawn->Velocity), Components(FVector())) << Case.What;
        }
        EXPECT_EQ(Pawn->Rotation.Roll, 0) << Case.What;
        for (int32_t Tick = 0; Tick < 20; Tick++)
            Pawn->PhysicsSwimToDestination(0.1f, 0);
        EXPECT_LE(Pawn->Velocity.Size(), Pawn->WaterSpeed + 0.01f) << Case.What;
        EXPECT_EQ(Components(Pawn->Rotation), Components(Pawn->Velocity.Rotation())) << Case.What;
        Map.Level->DestroyActor(Pawn);
    }
}

struct FNoTimeCase
{
    const char* What;
    uint8_t Mode;
    FVector Location;
};

// A tick of no time, or a negative one, keeps the velocity wherever a mode would divide its
// move by the tick's time.
PHYSICS_TEST(ModesNoTime, ATickOfNoTimeKeepsTheVelocity)
{
    FPhysicsLevel Map(Game, ZoneMap());
    const FVector InHall(900, 0, WALKER_HEIGHT + 2.0f); // beyond the pools
    const FNoTimeCase Cases[] = {
        {"flying", PHYS_Flying, InHall},
        {"frictionless", PHYS_FrictionlessFlying, InHall},
        {"swimming", PHYS_Swimming, FVector(-512, 0, FLOOR_Z - 128.0f)},
        {"surface walking", PHYS_SurfaceWalking, InHall},
        {"friction slide", PHYS_FrictionSlide, InHall},
    };
    for (const FNoTimeCase& Case : Cases)
    {
        for (const float DeltaTime : {0.0f, -0.05f})
        {
            auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, FVector(900, 0, 100), Case.Mode);
            ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, Case.Location)) << Case.What;
            Pawn->Floor = FVector(0, 0, 1);
            Pawn->Velocity = FVector(100, 0, 0);
            if (Case.Mode == PHYS_FrictionSlide)
                Pawn->PhysicsFrictionSlide(DeltaTime, 0);
            else
                Pawn->PerformPhysics(DeltaTime);
            EXPECT_TRUE(IsFinite(Pawn->Velocity)) << Case.What << " " << DeltaTime;
            EXPECT_TRUE(IsFinite(Pawn->Location)) << Case.What << " " << DeltaTime;
            if (DeltaTime == 0.0f)
            {
                EXPECT_EQ(Components(Pawn->Velocity), Components(FVector(100, 0, 0))) << Case.What;
            }
            Map.Level->DestroyActor(Pawn);
        }
    }
}
}
