// Swimming in the pool of the zone map (water from X -768 to -256, its surface at the floor's
// height): the three moves a call, the velocity of the move, the surface, walls, and the way
// into the water from a fall.
#include <gtest/gtest.h>

#include "ModesSupport.h"

namespace
{
constexpr float POOL_WALL_X = -768.0f + WALKER_RADIUS;

// A swimmer of neutral buoyancy in the middle of the pool.
ARecordingPawn* SpawnSwimmer(FPhysicsLevel& Map, const FVector& Location)
{
    auto* Pawn = SpawnModePawn<ARecordingPawn>(Map, FVector(-512, 0, 100), PHYS_Swimming);
    EXPECT_TRUE(Map.Level->FarMoveActor(Pawn, Location));
    Pawn->Buoyancy = Pawn->Mass;
    return Pawn;
}

struct FMovesCase
{
    int32_t Iterations;
    bool bReachesWall;
    bool bSlides;
};

// Headed obliquely into the pool's wall: the first move ends at the wall and the second slides
// along it, while the moves of the call last; a call that begins with three moves made moves
// nothing and its velocity is the move's, none.
PHYSICS_TEST(ModesSwimming, AtMostThreeMovesACall)
{
    FPhysicsLevel Map(Game, ZoneMap());
    const FMovesCase Cases[] = {{0, true, true}, {2, true, false}, {3, false, false}};
    for (const FMovesCase& Case : Cases)
    {
        const FVector Start(POOL_WALL_X + 10.0f, 0, FLOOR_Z - 128.0f);
        auto* Pawn = SpawnSwimmer(Map, Start);
        Pawn->Velocity = FVector(-200, 200, 0) * 0.7071f;
        Pawn->Acceleration = FVector(-1000, 1000, 0);
        Pawn->PhysicsSwimming(0.1f, Case.Iterations);
        EXPECT_EQ(std::fabs(Pawn->Location.X - POOL_WALL_X) < 2.5f, Case.bReachesWall) << Case.Iterations;
        // Up to the wall the pawn makes as much Y as X; the slide adds more.
        const float Y = Pawn->Location.Y;
        EXPECT_EQ(Y > Start.X - Pawn->Location.X + 1.0f, Case.bSlides) << Case.Iterations;
        if (!Case.bReachesWall)
        {
            EXPECT_EQ(Components(Pawn->Location), Components(Start));
            EXPECT_EQ(Components(Pawn->Velocity), Components(FVector()));
        }
        Map.Level->DestroyActor(Pawn);
    }
}

// The velocity is the displacement over the tick, whatever the teleport flag said before; a
// tick of no time keeps the velocity it had.
PHYSICS_TEST(ModesSwimming, VelocityIsTheMoveOfTheTick)
{
    FPhysicsLevel Map(Game, ZoneMap());
    const FVector Start(-512, 0, FLOOR_Z - 128.0f);
    auto* Pawn = SpawnSwimmer(Map, Start);
    Pawn->Velocity = FVector(100, 0, 0);
    Pawn->Acceleration = FVector(1000, 0, 0);
    Pawn->bJustFarMoved = 1;
    Pawn->PhysicsSwimming(0.1f, 0);
    const float Reciprocal = static_cast<float>(1.0 / 0.1);
    EXPECT_EQ(Components(Pawn->Velocity), Components((Pawn->Location - Start) * Reciprocal));
    EXPECT_GT(Pawn->Velocity.X, 100.0f);

    const FVector Kept = Pawn->Velocity;
    Pawn->PhysicsSwimming(0.0f, 0);
    EXPECT_EQ(Components(Pawn->Velocity), Components(Kept));
}

struct FWallCase
{
    const char* What;
    FVector Velocity;
    size_t HitWalls;
};

// "HitWall" only for a wall the pawn faces, below its MinHitWall; along a wall it slides.
PHYSICS_TEST(ModesSwimming, OnlyAFacedWallIsHit)
{
    FPhysicsLevel Map(Game, ZoneMap());
    const FWallCase Cases[] = {
        {"head on", FVector(-200, 0, 0), 1},
        {"glancing", FVector(-50, 190, 0), 0},
    };
    for (const FWallCase& Case : Cases)
    {
        GTestEvents.Reset();
        auto* Pawn = SpawnSwimmer(Map, FVector(POOL_WALL_X + 3.0f, 0, FLOOR_Z - 128.0f));
        Pawn->MinHitWall = -0.5f;
        Pawn->Velocity = Case.Velocity;
        Pawn->Acceleration = Case.Velocity * 10.0f;
        Pawn->PhysicsSwimming(0.1f, 0);
        EXPECT_EQ(GTestEvents.Of(NAME_HitWall, Pawn).size(), Case.HitWalls) << Case.What;
        EXPECT_NEAR(Pawn->Location.X, POOL_WALL_X, 2.5f) << Case.What;
        Map.Level->DestroyActor(Pawn);
    }
}

// A swimmer heading up out of the water stops at its surface.
PHYSICS_TEST(ModesSwimming, AMoveOutOfTheWaterEndsAtTheSurface)
{
    FPhysicsLevel Map(Game, ZoneMap());
    auto* Pawn = SpawnSwimmer(Map, FVector(-512, 0, FLOOR_Z - 10.0f));
    Pawn->Velocity = FVector(0, 0, 200);
    Pawn->Acceleration = FVector(0, 0, 2000);
    Pawn->PhysicsSwimming(0.1f, 0);
    EXPECT_NEAR(Pawn->Location.Z, FLOOR_Z, 0.32f);
    EXPECT_EQ(Pawn->Physics, PHYS_Swimming);
}

// A pawn that falls into the water (its mode already swimming, as the zone's change makes it)
// goes back to the surface, sinks slowly enough to be given the dive of -80 less 0.7 of its
// horizontal speed, and swims the rest of the tick with it.
PHYSICS_TEST(ModesSwimming, AFallIntoTheWaterDivesAndSwimsOn)
{
    FPhysicsLevel Map(Game, ZoneMap());
    for (const bool bDive : {true, false})
    {
        auto* Pawn = SpawnSwimmer(Map, FVector(-512, 0, FLOOR_Z + 4.0f));
        Pawn->WaterSpeed = 1000.0f;
        Pawn->Velocity = FVector(200, 0, bDive ? -100.0f : -400.0f);
        Pawn->PhysicsFalling(0.1f, 0);
        EXPECT_LT(Pawn->Location.Z, FLOOR_Z) << bDive;
        // The water's friction takes about a quarter of the speed over the rest of the tick:
        // the dive of -220 leaves -160, the sink of -100 would leave -73.
        if (bDive)
        {
            EXPECT_LT(Pawn->Velocity.Z, -120.0f);
        }
        else
        {
            EXPECT_LT(Pawn->Velocity.Z, -250.0f);
        }
        Map.Level->DestroyActor(Pawn);
    }
}
}
