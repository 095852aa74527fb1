// Surface walking on the builder maps: the surface search, the pawn standing up along its
// floor, letting go of a wall, the next surface over an edge, the speed limit and a pawn at
// rest.
#include <gtest/gtest.h>

#include "ModesSupport.h"

namespace
{
constexpr float HIGH = 200.0f; // a height far above the floor for the pawn's search

struct FSurfaceCase
{
    const char* What;
    FVector Location;
    FVector Floor;
};

// The five probes look down first, then along -Y, +Y, -X and +X; the first that meets a
// surface gives the floor.
PHYSICS_TEST(ModesSurface, TheSearchLooksDownFirst)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    const float NearPlusY = HALL_HALF_Y - WALKER_RADIUS - 10.0f;
    const float NearMinusX = -HALL_HALF_X + WALKER_RADIUS + 10.0f;
    const FSurfaceCase Cases[] = {
        {"only +Y in reach", FVector(-512, NearPlusY, HIGH), FVector(0, -1, 0)},
        {"+Y and -X in reach", FVector(NearMinusX, NearPlusY, HIGH), FVector(0, -1, 0)},
        {"the floor and +Y in reach", FVector(-512, NearPlusY, WALKER_HEIGHT + 10.0f), FVector(0, 0, 1)},
        {"only -X in reach", FVector(NearMinusX, 0, HIGH), FVector(1, 0, 0)},
    };
    for (const FSurfaceCase& Case : Cases)
    {
        GTestEvents.Reset();
        auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, Case.Location, PHYS_SurfaceWalking);
        EXPECT_EQ(Pawn->FindSurface(Pawn->Location, 0.05f, 0.05f, 0), 1) << Case.What;
        EXPECT_EQ(Components(Pawn->Floor), Components(Case.Floor)) << Case.What;
        EXPECT_TRUE(GTestEvents.Of(NAME_Falling, Pawn).empty()) << Case.What;
        Map.Level->DestroyActor(Pawn);
    }
}

// With no surface in reach the pawn gets "Falling", falls, and falls for the time it has left.
PHYSICS_TEST(ModesSurface, NoSurfaceInReachFalls)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    GTestEvents.Reset();
    auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, FVector(-512, 0, HIGH), PHYS_SurfaceWalking);
    EXPECT_EQ(Pawn->FindSurface(Pawn->Location, 0.05f, 0.05f, 0), 0);
    EXPECT_EQ(GTestEvents.Of(NAME_Falling, Pawn).size(), 1u);
    EXPECT_EQ(Pawn->Physics, PHYS_Falling);
    EXPECT_LT(Pawn->Location.Z, HIGH);
}

struct FUprightCase
{
    const char* What;
    FVector Location;
    FRotator Desired;
};

// The pawn's up axis lies along its floor: the floor's rotator less a quarter turn of pitch,
// without roll.
PHYSICS_TEST(ModesSurface, DesiredRotationStandsUpAlongTheFloor)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    const FUprightCase Cases[] = {
        {"on the floor", FVector(-512, 0, WALKER_HEIGHT + 2.0f), FRotator(-1, 0, 0)},
        {"on the +Y wall", FVector(-512, HALL_HALF_Y - WALKER_RADIUS - 2.0f, HIGH), FRotator(-16384, -16383, 0)},
        {"on the -X wall", FVector(-HALL_HALF_X + WALKER_RADIUS + 2.0f, 0, HIGH), FRotator(-16384, 0, 0)},
    };
    for (const FUprightCase& Case : Cases)
    {
        auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, Case.Location, PHYS_SurfaceWalking);
        Pawn->Rotation = FRotator(100, 200, 300);
        Pawn->PhysicsSurfaceWalking(0.05f, 0);
        EXPECT_EQ(Components(Pawn->DesiredRotation), Components(Case.Desired)) << Case.What;
        EXPECT_EQ(Pawn->Physics, PHYS_SurfaceWalking) << Case.What;
        Map.Level->DestroyActor(Pawn);
    }
}

struct FWallCase
{
    const char* What;
    FVector Acceleration;
    bool bFalls;
};

// On a wall, accelerating away from it lets go; along it the pawn walks on, held to the wall.
PHYSICS_TEST(ModesSurface, AcceleratingAwayFromAWallFalls)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    const float OnWall = HALL_HALF_Y - WALKER_RADIUS - 2.0f;
    const FWallCase Cases[] = {
        {"away", FVector(0, -2048, 0), true},
        {"along", FVector(2048, 0, 0), false},
    };
    for (const FWallCase& Case : Cases)
    {
        GTestEvents.Reset();
        auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, FVector(-512, OnWall, HIGH), PHYS_SurfaceWalking);
        Pawn->Floor = FVector(0, -1, 0);
        Pawn->Acceleration = Case.Acceleration;
        Pawn->PhysicsSurfaceWalking(0.05f, 0);
        EXPECT_EQ(GTestEvents.Of(NAME_Falling, Pawn).size(), Case.bFalls ? 1u : 0u) << Case.What;
        EXPECT_EQ(Pawn->Physics, Case.bFalls ? PHYS_Falling : PHYS_SurfaceWalking) << Case.What;
        if (Case.bFalls)
        {
            EXPECT_EQ(Components(Pawn->Floor), Components(FVector())) << Case.What;
        }
        else
        {
            EXPECT_GT(Pawn->Location.X, -512.0f) << Case.What;
            EXPECT_NEAR(Pawn->Location.Y, HALL_HALF_Y - WALKER_RADIUS, 2.5f) << Case.What << ": held to the wall";
        }
        Map.Level->DestroyActor(Pawn);
    }
}

// Walked off the far edge of a step 128 high, the pawn finds the step's back face through the
// -X probe, clings to it and stands up along it on the next call.
PHYSICS_TEST(ModesSurface, OverAnEdgeThePawnFindsTheNextSurface)
{
    FPhysicsLevel Map(Game, StepMap(128.0f));
    Map.Zone(1)->ZoneGroundFriction = 0.0f;
    auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, FVector(200, 0, 128.0f + WALKER_HEIGHT + 2.0f), PHYS_SurfaceWalking);
    Pawn->Floor = FVector(0, 0, 1);
    Pawn->Velocity = FVector(400, 0, 0);
    for (int32_t Tick = 0; Tick < 6 && Pawn->Floor.Z > 0.5f; Tick++)
        Pawn->PhysicsSurfaceWalking(0.05f, 0);
    ASSERT_EQ(Pawn->Physics, PHYS_SurfaceWalking);
    EXPECT_EQ(Components(Pawn->Floor), Components(FVector(1, 0, 0)));
    const float Z = Pawn->Location.Z;
    Pawn->PhysicsSurfaceWalking(0.05f, 0);
    EXPECT_EQ(Components(Pawn->DesiredRotation), Components(FRotator(-16384, 0, 0)));
    EXPECT_EQ(Pawn->Physics, PHYS_SurfaceWalking);
    EXPECT_NEAR(Pawn->Location.X, 256.0f + WALKER_RADIUS, 2.5f) << "pressed onto the back face";
    EXPECT_LT(Pawn->Location.Z, Z) << "walking down the face";
}

// The speed is limited to GroundSpeed times DesiredSpeed, for players too.
PHYSICS_TEST(ModesSurface, SpeedIsLimitedByDesiredSpeedForPlayersToo)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    APawn* Pawns[] = {SpawnModePawn<ARecordingPawn>(Map, FVector(-512, -100, WALKER_HEIGHT + 2.0f), PHYS_SurfaceWalking),
                      SpawnModePawn<ARecordingPlayerPawn>(Map, FVector(-512, 100, WALKER_HEIGHT + 2.0f),
                                                          PHYS_SurfaceWalking)};
    for (APawn* Pawn : Pawns)
    {
        Pawn->DesiredSpeed = 0.5f;
        Pawn->Floor = FVector(0, 0, 1);
        Pawn->Velocity = FVector(400, 0, 0);
        Pawn->Acceleration = FVector(2048, 0, 0);
        Pawn->PhysicsSurfaceWalking(0.05f, 0);
        EXPECT_NEAR(Pawn->Velocity.Size2D(), 200.0f, 0.5f) << Pawn->GetClass()->GetName();
    }
}

// A pawn at rest without a current has no direction to move in: its slices move nothing, the
// press onto its floor still runs and keeps the floor, and nothing turns NaN.
PHYSICS_TEST(ModesSurface, APawnAtRestStaysOnItsFloor)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    const FVector Start(-512, 0, WALKER_HEIGHT + 2.0f);
    auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, Start, PHYS_SurfaceWalking);
    Pawn->Floor = FVector(0, 0, 1);
    for (int32_t Tick = 0; Tick < 3; Tick++)
        Pawn->PhysicsSurfaceWalking(0.05f, 0);
    ASSERT_TRUE(IsFinite(Pawn->Location));
    ASSERT_TRUE(IsFinite(Pawn->Velocity));
    EXPECT_EQ(Components(Pawn->Location), Components(Start));
    EXPECT_EQ(Components(Pawn->Floor), Components(FVector(0, 0, 1)));
    EXPECT_EQ(Pawn->Physics, PHYS_SurfaceWalking);
}
}
