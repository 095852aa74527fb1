// Flight on the builder maps: steps climbed without a vertical speed, walls slid along, and
// what becomes of a flyer outside every zone, in PHYS_Flying and in frictionless flight.
#include <gtest/gtest.h>

#include "ModesSupport.h"

namespace
{
// A pawn flying level into a step lower than MaxStepHeight climbs it, and the height gained
// shows in its Location, never in its Velocity.
PHYSICS_TEST(ModesFlying, AStepClimbedAddsNoVerticalVelocity)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    for (const uint8_t Mode : {PHYS_Flying, PHYS_FrictionlessFlying})
    {
        auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, FVector(-WALKER_RADIUS - 4.0f, 0, WALKER_HEIGHT + 2.0f), Mode);
        HeadAlongX(Pawn);
        Pawn->AirSpeed = 400.0f;
        const float ZBefore = Pawn->Location.Z;
        if (Mode == PHYS_Flying)
            Pawn->PhysicsFlying(0.05f, 0);
        else
            Pawn->PhysicsFrictionlessFlying(0.05f, 0);
        EXPECT_GT(Pawn->Location.Z, ZBefore + 10.0f) << int(Mode) << ": on top of the step";
        EXPECT_GT(Pawn->Location.X, -WALKER_RADIUS) << int(Mode);
        EXPECT_EQ(Pawn->Velocity.Z, 0.0f) << int(Mode);
        EXPECT_GT(Pawn->Velocity.X, 0.0f) << int(Mode);
        Map.Level->DestroyActor(Pawn);
    }
}

// Flown into a corner at 45 degrees, the pawn meets the +X wall, slides along it into the +Y
// wall, and their crease (upright) leaves it nothing to slide along: it ends in the corner
// (the level stops movers up to 2 units short of a wall) with one "HitWall" for each wall.
PHYSICS_TEST(ModesFlying, WallsAreSlidAlongAndASecondWallStopsTheSlide)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    GTestEvents.Reset();
    const FVector Corner(HALL_HALF_X - WALKER_RADIUS, HALL_HALF_Y - WALKER_RADIUS, 200.0f);
    auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, Corner - FVector(4, 10, 0), PHYS_Flying);
    Pawn->MinHitWall = 0.0f;
    Pawn->Destination = Corner + FVector(100, 100, 0);
    Pawn->Velocity = FVector(400, 400, 0) * 0.7071f;
    Pawn->Acceleration = FVector(1000, 1000, 0);
    Pawn->PhysicsFlying(0.05f, 0);
    const auto Walls = GTestEvents.Of(NAME_HitWall, Pawn);
    ASSERT_EQ(Walls.size(), 2u);
    EXPECT_EQ(Components(Walls[0].Parm<FVector>("HitNormal")), Components(FVector(-1, 0, 0)));
    EXPECT_EQ(Components(Walls[1].Parm<FVector>("HitNormal")), Components(FVector(0, -1, 0)));
    EXPECT_NEAR(Pawn->Location.X, Corner.X, 2.5f);
    EXPECT_NEAR(Pawn->Location.Y, Corner.Y, 2.5f);
    EXPECT_NEAR(Pawn->Location.Z, Corner.Z, 0.01f);
}

struct FOutsideCase
{
    const char* What;
    uint8_t Mode;
    bool bPawn;
    bool bCollideWorld;
    bool bPlayer;
    bool bDestroyed;
    bool bMoves;
};

// Outside every zone a flyer that collides with the world logs that it flew out, once a tick,
// and is destroyed unless it is a player; one that does not collide flies on.
PHYSICS_TEST(ModesFlying, OutsideTheWorldOnlyPlayersAreSpared)
{
    FPhysicsLevel Map(Game, OutsideMap());
    const FOutsideCase Cases[] = {
        {"flying pawn", PHYS_Flying, true, true, false, true, false},
        {"flying player", PHYS_Flying, true, true, true, false, false},
        {"flying pawn, no world collision", PHYS_Flying, true, false, false, false, true},
        {"frictionless pawn", PHYS_FrictionlessFlying, true, true, false, true, false},
        {"frictionless player", PHYS_FrictionlessFlying, true, true, true, false, false},
        {"frictionless actor", PHYS_FrictionlessFlying, false, true, false, true, false},
        {"frictionless actor, no world collision", PHYS_FrictionlessFlying, false, false, false, false, true},
    };
    for (const FOutsideCase& Case : Cases)
    {
        const FVector Start(0, 0, FLOOR_Z - 500.0f);
        AActor* Flyer = Case.bPawn ? static_cast<AActor*>(SpawnModePawn<ARecordingPawn>(Map, FVector(0, 0, 200), Case.Mode))
                                   : SpawnSolid<ARecordingActor>(Map, FVector(0, 0, 200), Case.Mode);
        ASSERT_TRUE(Map.Level->FarMoveActor(Flyer, Start)) << Case.What;
        ASSERT_EQ(Flyer->Region.ZoneNumber, 0) << Case.What;
        Flyer->bCollideWorld = Case.bCollideWorld;
        Flyer->Velocity = FVector(0, 50, 0);
        if (auto* Pawn = Cast<APawn>(Flyer))
        {
            Pawn->bIsPlayer = Case.bPlayer;
            Pawn->Acceleration = FVector(0, 500, 0);
        }
        const std::string Line = std::string(Flyer->GetName()) + " flew out of the world!";
        const int64_t Lines = LogLinesOf(Line, [&] {
            for (int32_t Tick = 0; Tick < 2 && !Flyer->bDeleteMe; Tick++)
                Flyer->PerformPhysics(0.05f);
        });
        const bool bLogs = Case.bCollideWorld;
        EXPECT_EQ(Lines, bLogs ? (Case.bDestroyed ? 1 : 2) : 0) << Case.What;
        EXPECT_EQ(Flyer->bDeleteMe != 0, Case.bDestroyed) << Case.What;
        if (!Case.bDestroyed)
        {
            EXPECT_EQ(Flyer->Location.Y > Start.Y, Case.bMoves) << Case.What;
            Map.Level->DestroyActor(Flyer);
        }
    }
}

// A frictionless flyer that is no pawn keeps its velocity for ever, sliding along walls; a
// pawn at rest is never pulled down; the game's player does not move in this mode at all.
PHYSICS_TEST(ModesFrictionless, VelocityIsKeptAndNothingPullsDown)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Actor = SpawnSolid<ARecordingActor>(Map, FVector(-512, 0, 200), PHYS_FrictionlessFlying);
    Actor->Velocity = FVector(100, 0, 0);
    for (int32_t Tick = 0; Tick < 10; Tick++)
        Actor->PerformPhysics(0.1f);
    EXPECT_NEAR(Actor->Location.X, -412.0f, 0.01f);
    EXPECT_EQ(Actor->Location.Z, 200.0f);
    EXPECT_EQ(Components(Actor->Velocity), Components(FVector(100, 0, 0)));

    const float WallX = HALL_HALF_X - WALKER_RADIUS;
    ASSERT_TRUE(Map.Level->FarMoveActor(Actor, FVector(WallX - 5.0f, 0, 200)));
    Actor->Velocity = FVector(100, 100, 0);
    for (int32_t Tick = 0; Tick < 10; Tick++)
        Actor->PerformPhysics(0.1f);
    EXPECT_NEAR(Actor->Location.X, WallX, 2.5f);
    EXPECT_NEAR(Actor->Location.Y, 100.0f, 5.5f) << "slides along the wall";
    EXPECT_EQ(Components(Actor->Velocity), Components(FVector(100, 100, 0)));

    auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, FVector(-300, 0, 200), PHYS_FrictionlessFlying);
    auto* Player = SpawnModePawn<ARecordingZethPlayer>(Map, FVector(-300, 200, 200), PHYS_FrictionlessFlying);
    Player->Velocity = FVector(100, 0, 0);
    for (int32_t Tick = 0; Tick < 5; Tick++)
    {
        Pawn->PerformPhysics(0.1f);
        Player->PerformPhysics(0.1f);
    }
    EXPECT_EQ(Components(Pawn->Location), Components(FVector(-300, 0, 200)));
    EXPECT_EQ(Components(Pawn->Velocity), Components(FVector()));
    EXPECT_EQ(Components(Player->Location), Components(FVector(-300, 200, 200)));
}

// Pawns in frictionless flight turn toward DesiredRotation at their RotationRate.
PHYSICS_TEST(ModesFrictionless, PawnsTurnTowardTheirDesiredRotation)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, FVector(-300, 0, 200), PHYS_FrictionlessFlying);
    Pawn->bRotateToDesired = 1;
    Pawn->DesiredRotation = FRotator(0, 1000, 0);
    Pawn->RotationRate = FRotator(0, 4000, 0);
    Pawn->PerformPhysics(0.1f);
    EXPECT_EQ(Pawn->Rotation.Yaw, 400);
}
}
