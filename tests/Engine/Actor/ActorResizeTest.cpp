// Resizing an actor's collision cylinder through the script native ResizeActor, run from
// hand-assembled argument code on the hall of the physics maps (floor at Z 0, ceiling at 512,
// walls at X +-1024): the kept bottom or top, the fit against the world with or without the
// level's free spot, and what a resize that changes nothing leaves alone.
#include <gtest/gtest.h>

#include "../Physics/PawnNativeCall.h"
#include "../Physics/WalkSupport.h"
#include "Level/World/VoCollisionHashPrivate.h"

namespace
{
constexpr float CEILING_Z = FLOOR_Z + HALL_HEIGHT;
constexpr float WALL_X = HALL_HALF_X;

// ResizeActor(NewRadius, NewHeight, bKeepBottom, bUseFreeSpot, bKeepTop) on the actor.
struct FResize
{
    float Radius;
    float Height;
    bool bKeepBottom = false;
    bool bUseFreeSpot = false;
    bool bKeepTop = false;
};

UBOOL Resize(AActor* Actor, const FResize& To)
{
    FPawnNativeCall Native;
    FScriptAssembler Arguments;
    Arguments.FloatConst(To.Radius).FloatConst(To.Height);
    for (bool Flag : {To.bKeepBottom, To.bUseFreeSpot, To.bKeepTop})
        Flag ? Arguments.True() : Arguments.False();
    return Native.Call(Actor, FPawnNativeCall::Numbered(ENGINE_NATIVE_AActor_ResizeActor), Arguments);
}

// A solid actor of the walker's size (radius 17, height 39) at rest with its centre at Location.
ARecordingActor* SolidAt(FPhysicsLevel& Map, const FVector& Location)
{
    auto* Actor = SpawnSolid<ARecordingActor>(Map, Location, PHYS_None);
    Actor->bJustFarMoved = 0;
    return Actor;
}
}

// Each case starts from a solid actor of radius 17 and height 39 at Start and resizes it once.
PHYSICS_TEST(GameplayResize, TheCylinderFitsTheWorldOrKeepsItsOldSize)
{
    FPhysicsLevel Map(Game, HallMap("ResizeHall"));
    const float OnFloor = FLOOR_Z + WALKER_HEIGHT + 1.0f;
    struct FCase
    {
        const char* Name;
        FVector Start;
        FResize To;
        UBOOL Result;
        float Radius;    // the size afterwards
        float Height;
        float CentreZ;   // the Location's Z afterwards
    };
    const FCase Cases[] = {
        {"growing with the bottom kept raises the centre", FVector(0, 0, OnFloor), {17, 59, true}, 1, 17, 59,
         OnFloor + 20},
        {"growing with the top kept lowers the centre", FVector(0, 0, 200), {17, 59, false, false, true}, 1, 17, 59,
         180},
        {"shrinking with the bottom kept lowers the centre", FVector(0, 0, OnFloor), {17, 29, true}, 1, 17, 29,
         OnFloor - 10},
        {"shrinking with the top kept keeps the top", FVector(0, 0, 200), {17, 29, false, false, true}, 1, 17, 29,
         210},
        {"bottom and top kept cancel", FVector(0, 0, 200), {17, 59, true, false, true}, 1, 17, 59, 200},
        {"a ceiling 10 above the old top stops the growth", FVector(0, 0, CEILING_Z - 10 - WALKER_HEIGHT),
         {17, 59, true}, 0, 17, WALKER_HEIGHT, CEILING_Z - 10 - WALKER_HEIGHT},
        {"a wall 1 from the side stops a wider cylinder", FVector(WALL_X - WALKER_RADIUS - 1, 0, 200), {40, 39}, 0,
         17, 39, 200},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        ARecordingActor* Actor = SolidAt(Map, Case.Start);
        ASSERT_NE(Actor, nullptr);
        const FVector Before = Actor->Location;
        EXPECT_EQ(Resize(Actor, Case.To), Case.Result);
        EXPECT_EQ(Actor->CollisionRadius, Case.Radius);
        EXPECT_EQ(Actor->CollisionHeight, Case.Height);
        EXPECT_EQ(Actor->Location.Z, Case.CentreZ);
        EXPECT_EQ(Actor->Location.X, Before.X);
        EXPECT_EQ(Actor->bJustFarMoved, static_cast<uint32_t>(Case.Result));
        if (Case.Result && (Case.To.bKeepBottom || Case.To.bKeepTop))
        {
            EXPECT_EQ(Actor->OldLocation.Z, Case.CentreZ) << "the shifted place becomes OldLocation";
        }
        Map.Level->DestroyActor(Actor);
    }
}

// With the free spot, the level moves a cylinder that would reach into the wall away from it.
PHYSICS_TEST(GameplayResize, TheFreeSpotMovesTheActorOffTheWall)
{
    FPhysicsLevel Map(Game, HallMap("ResizeWall"));
    ARecordingActor* Actor = SolidAt(Map, FVector(WALL_X - WALKER_RADIUS - 1, 0, 200));
    EXPECT_EQ(Resize(Actor, {40, 39, false, true}), 1);
    EXPECT_EQ(Actor->CollisionRadius, 40);
    EXPECT_LE(Actor->Location.X, WALL_X - 40);
    EXPECT_LT(Actor->Location.X, WALL_X - WALKER_RADIUS - 1) << "moved away from the wall";
    EXPECT_EQ(Actor->bJustFarMoved, 1u);
}

// The same size changes nothing at all: no hashing, no zone update (the stale zone number stays);
// a new size rehashes the actor and updates its zone. A static actor is never resized.
PHYSICS_TEST(GameplayResize, TheSameSizeOrAStaticActorTouchesNothing)
{
    FPhysicsLevel Map(Game, HallMap("ResizeSame"));
    struct FCase
    {
        const char* Name;
        bool bStatic;
        FResize To;
        UBOOL Result;
        bool bTouched;
    };
    for (const FCase& Case : {FCase{"same size", false, {WALKER_RADIUS, WALKER_HEIGHT, true, true, false}, 1, false},
                              FCase{"static", true, {30, 50, true}, 0, false},
                              FCase{"static and the same size", true, {WALKER_RADIUS, WALKER_HEIGHT}, 0, false},
                              FCase{"new size", false, {20, 39}, 1, true}})
    {
        SCOPED_TRACE(Case.Name);
        ARecordingActor* Actor = SolidAt(Map, FVector(0, 0, 200));
        Actor->bStatic = Case.bStatic;
        Actor->Region.ZoneNumber = 77;
        const FVector Before = Actor->Location;
        Map.Level->Hash->ResetFrameCounters();
        EXPECT_EQ(Resize(Actor, Case.To), Case.Result);
        EXPECT_EQ(FCollisionHash::ActorsHashedThisFrame != 0, Case.bTouched);
        EXPECT_EQ(Actor->Region.ZoneNumber != 77, Case.bTouched);
        EXPECT_EQ(Actor->CollisionRadius, Case.bTouched ? Case.To.Radius : WALKER_RADIUS);
        EXPECT_EQ(Actor->Location.Z, Before.Z);
        EXPECT_EQ(Actor->OldLocation.Z, Before.Z);
        Actor->bStatic = 0;
        Map.Level->DestroyActor(Actor);
    }
}

// Only bCollideWorld or bPlacementCheck make the new size fit the world: an actor with neither
// changes size anywhere, even into the ceiling, and the shifted place goes to OldLocation while
// Location stays.
PHYSICS_TEST(GameplayResize, OnlyTheWorldFlagsAskForAFit)
{
    FPhysicsLevel Map(Game, HallMap("ResizeFree"));
    const FVector Start(0, 0, CEILING_Z - 10 - WALKER_HEIGHT);
    struct FCase
    {
        bool bCollideWorld;
        bool bPlacementCheck;
        UBOOL Result;
    };
    for (const FCase& Case : {FCase{true, false, 0}, FCase{false, true, 0}, FCase{false, false, 1}})
    {
        SCOPED_TRACE(::testing::Message() << "bCollideWorld " << Case.bCollideWorld << ", bPlacementCheck "
                                          << Case.bPlacementCheck);
        ARecordingActor* Actor = SolidAt(Map, Start);
        Actor->bCollideWorld = Case.bCollideWorld;
        Actor->bPlacementCheck = Case.bPlacementCheck;
        EXPECT_EQ(Resize(Actor, {17, 59, true}), Case.Result);
        EXPECT_EQ(Actor->CollisionHeight, Case.Result ? 59 : WALKER_HEIGHT);
        EXPECT_EQ(Actor->Location.Z, Start.Z) << "Location stays";
        EXPECT_EQ(Actor->OldLocation.Z, Case.Result ? Start.Z + 20 : Start.Z);
        EXPECT_EQ(Actor->bJustFarMoved, 0u);
        Map.Level->DestroyActor(Actor);
    }
}
