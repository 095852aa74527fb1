// The game's player swimming: the lift toward the surface, floating there, walls below and at
// the surface, the step out onto land, and the hold that keeps the chest in the water.
#include <gtest/gtest.h>

#include "PlayerModeSupport.h"

namespace
{
constexpr float POOL_X = -512.0f;           // the middle of the zone map's water pool
constexpr float POOL_END_X = -768.0f;       // its -X wall
constexpr float CHEST = WALKER_HEIGHT * 0.5f;

struct FBuoyancyCase
{
    const char* What;
    float ChestDepth;   // how far the chest lies below the surface
    float AccelZ;
    float LiftZ;        // the vertical acceleration that swimming leaves
    bool bAtSurface;
    bool bSurfaceSeen;  // within reach of the surface search above the pawn
};
}

// Below a known surface the swimmer is lifted by as many units a second as its chest lies
// deep, up to 100, unless it dives hard; within one unit it floats and stops rising. The
// surface is looked for up to 100 units above the pawn's top.
PHYSICS_TEST(PlayerSwimSurface, TheLiftFollowsTheDepthOfTheChest)
{
    FPhysicsLevel Map(Game, ZoneMap());
    const FBuoyancyCase Cases[] = {
        {"50 below", 50.0f, 0.0f, 50.0f, false, true},
        {"50 below, diving", 50.0f, -300.0f, -300.0f, false, true},
        {"150 below: no surface in sight", 150.0f, 0.0f, 0.0f, false, false},
        {"half a unit below", 0.5f, 0.0f, 0.5f, true, true},
    };
    float Y = -400.0f;
    for (const FBuoyancyCase& Case : Cases)
    {
        auto* Swimmer = SpawnPlayerInMode(Map, FVector(POOL_X, Y += 150.0f, FLOOR_Z - Case.ChestDepth - CHEST), PHYS_Swimming);
        Swimmer->Velocity = FVector(0, 0, 40);
        Swimmer->Acceleration = FVector(0, 0, Case.AccelZ);
        Swimmer->PhysicsSwimming(0.1f, 0);
        // The surface is found to within a third of a unit, when the search reaches it.
        EXPECT_NEAR(Swimmer->WaterHeight, Case.bSurfaceSeen ? FLOOR_Z : NO_WATER_HEIGHT, 0.32f) << Case.What;
        EXPECT_NEAR(Swimmer->Acceleration.Z, Case.LiftZ, 0.32f) << Case.What;
        EXPECT_EQ(Swimmer->bAtWaterSurface != 0, Case.bAtSurface) << Case.What;
        if (Case.bAtSurface)
        {
            EXPECT_EQ(Swimmer->Velocity.Z, 0.0f) << Case.What;
        }
        EXPECT_EQ(Swimmer->Physics, PHYS_Swimming) << Case.What;
    }
}

// Below the surface a wall only turns the swim aside: no clamber, ladder or landing is
// looked for.
PHYSICS_TEST(PlayerSwimWalls, BelowTheSurfaceAWallOnlySlides)
{
    FPhysicsLevel Map(Game, ZoneMap());
    GTestEvents.Reset();
    auto* Swimmer = SpawnPlayerInMode(Map, FVector(POOL_END_X + WALKER_RADIUS + 2.0f, 0, -150), PHYS_Swimming);
    Swimmer->Rotation = FRotator(0, 32768, 0);
    Swimmer->Velocity = FVector(-150, 100, 0);
    Swimmer->Acceleration = FVector(-1500, 1000, 0);
    Swimmer->PhysicsSwimming(0.1f, 0);
    EXPECT_TRUE(GTestEvents.Records.empty()) << GTestEvents.Texts().front();
    EXPECT_NEAR(Swimmer->Location.X, POOL_END_X + WALKER_RADIUS + 1.0f, 1.0f) << "held back by the wall";
    EXPECT_GT(Swimmer->Location.Y, 5.0f);
    EXPECT_EQ(Swimmer->Physics, PHYS_Swimming);
}

// At the surface, a wall whose top lies within a step of the feet is stepped onto: the swimmer
// lands and walks.
PHYSICS_TEST(PlayerSwimWalls, AtTheSurfaceAStepUpOutOfTheWaterLands)
{
    FPhysicsLevel Map(Game, ShallowPoolMap());
    GTestEvents.Reset();
    // The chest half a unit under the surface, the feet 58.5 below the hall's floor.
    auto* Swimmer = SpawnPlayerInMode(Map, FVector(POOL_END_X + WALKER_RADIUS + 1.0f, 0, FLOOR_Z - CHEST - 0.5f),
                                PHYS_Swimming);
    Swimmer->MaxStepHeight = 60.0f;
    Swimmer->Rotation = FRotator(0, 32768, 0);
    Swimmer->Velocity = FVector(-200, 0, 0);
    Swimmer->Acceleration = FVector(-2048, 0, 0);
    Swimmer->PhysicsSwimming(0.1f, 0);
    ASSERT_TRUE(Swimmer->bAtWaterSurface) << Swimmer->Location.Z << " " << Swimmer->WaterHeight;
    EXPECT_EQ(GTestEvents.Of(NAME_Landed, Swimmer).size(), 1u) << Swimmer->Location.Z;
    EXPECT_EQ(Swimmer->Physics, PHYS_Walking);
    EXPECT_NEAR(Swimmer->Location.Z - WALKER_HEIGHT, FLOOR_Z, 3.0f);
    EXPECT_LT(Swimmer->Location.X, POOL_END_X);
}

// A move out of the water zone without rise goes all the way back: the share of the way back
// is the limit of the division by the rise, which is zero. The chest is at the pawn's centre
// here, so that the surface found lies level with the move.
PHYSICS_TEST(PlayerSwimSurface, AMoveWithoutRiseOutOfTheWaterGoesBack)
{
    FPhysicsLevel Map(Game, ZoneMap());
    GTestEvents.Reset();
    // The water pool ends at X -256, where the pain pool begins at the same depth.
    const FVector From(-256.0f - WALKER_RADIUS - 20.0f, 0, -150);
    auto* Swimmer = SpawnPlayerInMode(Map, From, PHYS_Swimming);
    Swimmer->ChestHeight = 0.0f;
    const FVector To = From + FVector(60, 0, 0);
    ASSERT_TRUE(Map.Level->FarMoveActor(Swimmer, To, 0, 1));
    ASSERT_FALSE(Swimmer->ChestRegion.Zone->bZoneIsWater);
    EXPECT_EQ(Swimmer->HoldAtWaterSurface(From, To), 0);
    EXPECT_TRUE(IsFiniteVector(Swimmer->Location));
    EXPECT_NEAR(Swimmer->Location.X, From.X, 0.5f);
    EXPECT_EQ(Swimmer->Location.Z, From.Z);
    EXPECT_TRUE(Swimmer->ChestRegion.Zone->bZoneIsWater);
    EXPECT_TRUE(GTestEvents.Of(NAME_Landed, Swimmer).empty());
}

// A chest that cannot be brought back under water ends the swim with "Landed" (0, 0, 1).
PHYSICS_TEST(PlayerSwimSurface, AChestOutOfReachOfTheWaterLands)
{
    FPhysicsLevel Map(Game, ZoneMap());
    GTestEvents.Reset();
    auto* Swimmer = SpawnPlayerInMode(Map, FVector(0, 0, FLOOR_Z + WALKER_HEIGHT + 2.0f), PHYS_Swimming);
    Swimmer->Velocity = FVector(50, 0, 0);
    Swimmer->PhysicsSwimming(0.1f, 0);
    const std::vector<FRecordedEvent> Landed = GTestEvents.Of(NAME_Landed, Swimmer);
    ASSERT_EQ(Landed.size(), 1u);
    EXPECT_EQ(Components(Landed[0].Parm<FVector>("HitNormal")), Components(FVector(0, 0, 1)));
    EXPECT_EQ(Components(Swimmer->Velocity), Components(FVector(50, 0, 0))) << "the step ended before moving";
}
