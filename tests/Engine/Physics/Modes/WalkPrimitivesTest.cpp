// The movement primitives on the builder maps: the water surface searches and the entry into
// water, the refinement of a hit to the node that reaches the mover, the polygon-against-box
// test, the turn toward DesiredRotation and the player's snap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "../WalkSupport.h"

namespace
{
// In the water pool of the zone map, and above it in the hall.
constexpr FVector IN_WATER(-512.0f, 0.0f, -100.0f);
constexpr FVector ABOVE_WATER(-512.0f, 0.0f, 100.0f);

struct FSurfaceCase
{
    const char* What;
    FVector Wet, Dry;
    float Height;      // the WaterHeight the player's form notes
    float ResultZ;     // Z of the result, or NaN for "next to the surface"
};

PHYSICS_TEST(WalkPrimitives, WaterSurfaceSearchesEndNextToTheSurface)
{
    FPhysicsLevel Map(Game, ZoneMap());
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(-512, 200, 100), PHYS_Walking);
    auto* Player = SpawnSolid<ARecordingZethPlayer>(Map, FVector(-512, -200, 100), PHYS_Walking);
    const float NoHeight = -9999999.0f;
    const float Near = std::numeric_limits<float>::quiet_NaN();
    const FSurfaceCase Cases[] = {
        {"closer than the root of 0.1", IN_WATER, IN_WATER + FVector(0, 0, 0.2f), NoHeight,
         (IN_WATER.Z + (IN_WATER.Z + 0.2f)) * 0.5f},
        {"both in water", IN_WATER, IN_WATER + FVector(0, 0, 50), NoHeight, Near},
        {"across the surface", IN_WATER, ABOVE_WATER, FLOOR_Z, Near},
        {"no water between", ABOVE_WATER, ABOVE_WATER + FVector(0, 0, 100), NoHeight, ABOVE_WATER.Z},
        // Out here floats are 64 apart and the midpoint of these two rounds to Dry: the search
        // ends only through its bound on halvings.
        {"far from the origin", FVector(1e9f + 64.0f, 0, 0), FVector(1e9f + 128.0f, 0, 0), NoHeight, 0.0f},
    };
    for (const FSurfaceCase& Case : Cases)
    {
        FVector Wet = Case.Wet, Dry = Case.Dry;
        Pawn->FindWaterSurface(Wet, Dry);
        EXPECT_EQ(Components(Dry), Components(Wet)) << Case.What;
        if (std::isnan(Case.ResultZ))
        {
            EXPECT_NEAR(Dry.Z, std::min(Case.Dry.Z, FLOOR_Z), 0.32f) << Case.What;
        }
        else
        {
            EXPECT_EQ(Dry.Z, Case.ResultZ) << Case.What;
        }
        FVector PlayerWet = Case.Wet, PlayerDry = Case.Dry;
        Player->WaterHeight = 123.0f;
        Player->FindWaterSurface(PlayerWet, PlayerDry);
        EXPECT_EQ(Components(PlayerDry), Components(Dry)) << Case.What << ": the same search";
        if (Case.Height == NoHeight)
        {
            EXPECT_EQ(Player->WaterHeight, NoHeight) << Case.What;
        }
        else
        {
            EXPECT_NEAR(Player->WaterHeight, Case.Height, 0.32f) << Case.What;
        }
    }
}

struct FEntryCase
{
    const char* What;
    float DeltaTime;
    FVector Before;
    bool bFromMove;      // the velocity comes from the move, else it is VelocityAfter
    FVector VelocityAfter;
};

// A pawn 20 under the surface after a move of 40 goes back up to it and takes the entry
// velocity of the move's time less the time given back; a move of no time keeps its velocity;
// a slow sink becomes a dive. The pawn then swims for the time given back: in water without
// friction or weight, at a speed of no limit, it keeps the entry velocity but for the share
// of it that the swim's steering takes, one per second.
PHYSICS_TEST(WalkPrimitives, EnteringWaterGoesBackToTheSurface)
{
    FPhysicsLevel Map(Game, ZoneMap());
    Map.Zone(2)->ZoneFluidFriction = 0.0f;
    const FEntryCase Cases[] = {
        {"falling in", 0.1f, FVector(0, 0, -300), true, FVector()},
        {"no time", 0.0f, FVector(0, 0, -300), false, FVector(7, 0, -300)},
        {"sinking slowly", 0.4f, FVector(0, 0, -150), false, FVector(0, 0, -80.0f)},
    };
    for (const FEntryCase& Case : Cases)
    {
        auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(-512, 0, 100), PHYS_Swimming);
        const FVector Under(-512, 0, FLOOR_Z - 20.0f);
        ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, Under));
        Pawn->OldLocation = FVector(-512, 0, FLOOR_Z + 20.0f);
        Pawn->bJustFarMoved = 0;
        Pawn->Buoyancy = Pawn->Mass;
        Pawn->WaterSpeed = 100000.0f;
        Pawn->DesiredSpeed = 1.0f;
        Pawn->Velocity = FVector(7, 0, -300);
        FVector Surface = Pawn->OldLocation;
        FVector Wet = Under;
        Pawn->FindWaterSurface(Wet, Surface);
        EXPECT_NEAR(Surface.Z, FLOOR_Z, 0.32f) << Case.What;
        Pawn->EnterWater(Case.Before, Case.DeltaTime, 0.0f, 0);
        // The time given back is the part of the move that went under the surface.
        const double Back = Surface.Z - Under.Z;
        const float TimeBack = static_cast<float>(Case.DeltaTime * Back / 40.0);
        FVector Expected = Case.VelocityAfter;
        if (Case.bFromMove)
            Expected = FVector(0, 0, static_cast<float>(2.0 * (Surface.Z - 20.0f) / (Case.DeltaTime - TimeBack) + 300.0));
        if (TimeBack > 0.01f)
            Expected = Expected * (1.0f - TimeBack);
        EXPECT_NEAR(Pawn->Location.Z, Surface.Z + Expected.Z * TimeBack, 0.05f) << Case.What;
        EXPECT_NEAR(Pawn->Velocity.X, Expected.X, 0.01f) << Case.What;
        EXPECT_NEAR(Pawn->Velocity.Z, Expected.Z, 0.05f) << Case.What;
        Map.Level->DestroyActor(Pawn);
    }
}

struct FSwimCase
{
    const char* What;
    FVector Delta;
    UBOOL bFacesWall;
    float EndZ;       // NaN where the move stays under water
};

// A swimming move that would leave the water ends at its surface; one into a wall the pawn
// faces ends the caller's slices with "HitWall", one along a wall slides.
PHYSICS_TEST(WalkPrimitives, SwimmingMovesKeepToTheWater)
{
    FPhysicsLevel Map(Game, ZoneMap());
    const float Under = std::numeric_limits<float>::quiet_NaN();
    const float PoolWall = -768.0f + WALKER_RADIUS;
    const FSwimCase Cases[] = {
        {"up out of the water", FVector(0, 0, 60), 0, FLOOR_Z},
        {"into the pool's wall", FVector(-100, 0, 0), 1, Under},
        {"along the pool's wall", FVector(-100, 300, 0), 0, Under},
    };
    for (const FSwimCase& Case : Cases)
    {
        GTestEvents.Reset();
        auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(-512, 0, 100), PHYS_Swimming);
        const FVector Start(PoolWall + 40.0f, 0, FLOOR_Z - 60.0f);
        ASSERT_TRUE(Map.Level->FarMoveActor(Pawn, Start));
        Pawn->MinHitWall = -0.5f;
        FVector Delta = Case.Delta;
        FCollisionHit Hit;
        EXPECT_EQ(Pawn->MoveWhileSwimming(Delta, Hit), Case.bFacesWall) << Case.What;
        EXPECT_EQ(GTestEvents.Of(NAME_HitWall, Pawn).size(), Case.bFacesWall ? 1u : 0u) << Case.What;
        if (std::isnan(Case.EndZ))
        {
            EXPECT_EQ(Pawn->Location.Z, Start.Z) << Case.What;
            EXPECT_NEAR(Pawn->Location.X, PoolWall, 2.5f) << Case.What << ": stopped by the wall";
        }
        else
        {
            EXPECT_NEAR(Pawn->Location.Z, Case.EndZ, 0.32f) << Case.What;
        }
        if (!Case.bFacesWall && Hit.Time < 1.0f)
        {
            EXPECT_NEAR(Delta.X, 0.0f, 1e-3f) << Case.What << ": the rest slides along the wall";
        }
        Map.Level->DestroyActor(Pawn);
    }
}

// The node of a hit on the hall's +X wall, from a line at height Z.
FCollisionHit WallHit(FPhysicsLevel& Map, AActor* Source, float Z)
{
    FCollisionHit Hit;
    Map.Level->SingleLineCheck(Hit, Source, FVector(HALL_HALF_X + 10, 0, Z), FVector(0, 0, Z), 6, FVector());
    return Hit;
}

PHYSICS_TEST(WalkPrimitives, RefiningAHitKeepsOrReplacesItsNode)
{
    FPhysicsLevel Map(Game, MoverMap());
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(0, 0, 100), PHYS_Walking);
    const FCollisionHit Wall = WallHit(Map, Pawn, 100);
    ASSERT_LT(Wall.Time, 1.0f);
    ASSERT_GE(Wall.Item, 0);
    const FVector Box(HALL_HALF_X - 20, 0, 100);

    FCollisionHit Hit = Wall;
    Hit.Normal = FVector(-0.95f, 0.05f, 0.0f);
    Pawn->RefineHitNode(Hit, Box, 17, 39);
    EXPECT_EQ(Components(Hit.Normal), Components(FVector(-1, 0, 0))) << "0.05 off: the plane's normal";
    EXPECT_GE(Hit.Item, 0);

    Hit = Wall;
    Hit.Normal = FVector(-0.8f, 0.2f, 0.0f);
    Pawn->RefineHitNode(Hit, Box, 17, 39);
    EXPECT_EQ(Hit.Item, -1) << "more than 0.1 off: no node";

    FCollisionHit Floor;
    Map.Level->SingleLineCheck(Floor, Pawn, FVector(-300, 0, -10), FVector(-300, 0, 100), 6, FVector());
    ASSERT_GE(Floor.Item, 0);
    Hit = Floor;
    Pawn->RefineHitNode(Hit, FVector(5000, 5000, 5000), 17, 39);
    EXPECT_EQ(Hit.Item, Floor.Item) << "a floor keeps its node";

    Hit = Wall;
    Hit.Actor = Map.Mover(0);
    Pawn->RefineHitNode(Hit, FVector(5000, 5000, 5000), 17, 39);
    EXPECT_EQ(Hit.Item, Wall.Item) << "a mover's hit keeps its node";

    // A chain of coplanar nodes that loops (as a damaged package could make it) ends.
    UModel* Model = Map.Level->Model;
    const int32_t SavedNext = Model->Nodes(Wall.Item).Coplanar;
    Model->Nodes(Wall.Item).Coplanar = Wall.Item;
    Hit = Wall;
    Pawn->RefineHitNode(Hit, FVector(HALL_HALF_X, 0, 5000), 17, 39);
    EXPECT_EQ(Hit.Item, Wall.Item) << "no node reaches the box: the node stays";
    Model->Nodes(Wall.Item).Coplanar = SavedNext;
}

// Whether the wall's polygon reaches a box: around one of its own vertices, straddling it in
// Y, or far above it.
PHYSICS_TEST(WalkPrimitives, APolygonOverlapsABoxFromItsVertices)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(0, 0, 100), PHYS_Walking);
    const FCollisionHit Wall = WallHit(Map, Pawn, 100);
    ASSERT_GE(Wall.Item, 0);
    const UModel* Model = Map.Level->Model;
    const FBspNode& Node = Model->Nodes(Wall.Item);
    ASSERT_GT(Node.NumVertices, 2);
    const FVector First = Model->Points(Model->Verts(Node.VertPool).PointIndex);
    const FCoords Frame = GMath.UnitCoords / FVector(1, 0, 0).Rotation();
    float MinY = 1e9f, MaxY = -1e9f, MidZ = 0.0f;
    for (int32_t i = 0; i < Node.NumVertices; i++)
    {
        const FVector P = Model->Points(Model->Verts(Node.VertPool + i).PointIndex);
        MinY = std::min(MinY, P.Y);
        MaxY = std::max(MaxY, P.Y);
        MidZ += P.Z / Node.NumVertices;
    }
    const float Tall = HALL_HEIGHT * 2.0f;
    EXPECT_TRUE(Pawn->NodeOverlapsBox(Wall.Item, Frame, First, 1, 1, 1)) << "its first vertex inside";
    EXPECT_TRUE(Pawn->NodeOverlapsBox(Wall.Item, Frame, FVector(HALL_HALF_X, (MinY + MaxY) / 2, MidZ),
                                      (MaxY - MinY) / 4, Tall, 1))
        << "vertices on both sides in Y";
    EXPECT_FALSE(Pawn->NodeOverlapsBox(Wall.Item, Frame, FVector(HALL_HALF_X, 0, 5000), 4096, 10, 1))
        << "every vertex below the box";
    EXPECT_FALSE(Pawn->NodeOverlapsBox(Wall.Item, Frame, FVector(HALL_HALF_X + 100, 0, MidZ), 4096, Tall, 10))
        << "every vertex behind the box";
}

PHYSICS_TEST(WalkPrimitives, TurningAndSnapping)
{
    FPhysicsLevel Map(Game, StepMap(16.0f));
    GTestEvents.Reset();
    auto* Pawn = SpawnSolid<ARecordingPawn>(Map, FVector(-512, 0, 100), PHYS_FrictionlessFlying);
    Pawn->bRotateToDesired = 1;
    Pawn->DesiredRotation = FRotator(0, 100, 0);
    Pawn->RotationRate = FRotator(0, 10, 0);
    Pawn->RotateTowardDesired(0.05f);
    EXPECT_EQ(Pawn->Rotation.Yaw, 0) << "10 x 0.05 truncates to no turn";
    Pawn->RotationRate = FRotator(0, 1000, 0);
    Pawn->RotateTowardDesired(0.05f);
    EXPECT_EQ(Pawn->Rotation.Yaw, 50);
    Pawn->RotateTowardDesired(0.05f);
    Pawn->RotateTowardDesired(0.05f);
    EXPECT_EQ(Pawn->Rotation.Yaw, 100);
    EXPECT_EQ(GTestEvents.Of(NAME_EndedRotation, Pawn).size(), 1u);

    auto* Player = SpawnSolid<ARecordingZethPlayer>(Map, FVector(-300, 0, 100), PHYS_Walking);
    for (const int32_t bOffset : {1, 0})
    {
        const FVector Before = Player->Location;
        Player->OldLocation = Before - FVector(10, 0, 0);
        Player->LocationOffset = FVector(1, 2, 3);
        const FVector Dest = Before + FVector(0, 40, 5);
        EXPECT_EQ(Player->SnapTo(Dest, bOffset), 1);
        EXPECT_EQ(Components(Player->Location), Components(Dest));
        EXPECT_EQ(Components(Player->OldLocation), Components(Before - FVector(10, 0, 0)));
        EXPECT_EQ(Player->bJustFarMoved, 0u);
        const FVector Offset = bOffset ? FVector(1, 2, 3) + (Before - FVector(10, 0, 0)) - Dest : FVector(1, 2, 3);
        EXPECT_EQ(Components(Player->LocationOffset), Components(Offset)) << bOffset;
    }
}
}
