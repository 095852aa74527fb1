// The level's collision queries and actor moves on rooms from the BSP builder, with actors of
// script classes whose events record what they receive (MoveSceneSupport.h).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../MoveSceneSupport.h"
#include "VoMem.h"
#include "VoNavigationClasses.h"
#include "VoZoneClasses.h"

namespace
{
// The box room's walls stand at x = +-256; an actor of radius 20 touches the east one at 236.
FRESH_ENGINE_TEST(LevelMove, ABlockedMoveStopsTwoUnitsShortAndABlockWithinTwoUnitsDoesNotMove)
{
    // The three cases are a move cut short, a move refused and a move forced. From 235 the wall is
    // only 1 unit off, inside the gap of 2, so nothing moves and the time is 0. With bNoFail the
    // actor goes the whole 100 to 285, into the wall, while the hit keeps the tested time of (236
    // - 185) / 102 = 0.5.
    struct FCase
    {
        float StartX;
        UBOOL bNoFail;
        float EndX;
        float Time;
        UBOOL Result;
    };
    // 185 + 102 * 0.5 = 236: the tested move meets the wall halfway and the actor moves 49.
    for (const FCase& Case : std::vector<FCase>{{185.0f, 0, 234.0f, 0.49f, 1},
                                                {235.0f, 0, 235.0f, 0.0f, 0},
                                                {185.0f, 1, 285.0f, 0.5f, 1}})
    {
        // A new scene for each case keeps the earlier mover out of the way and lets the move count
        // start from zero.
        FMoveScene Scene;
        AActor* Mover = Scene.Actor("Mover", FVector(Case.StartX, 0, 0));
        FCollisionHit Hit;
        EXPECT_EQ(Scene.Level->MoveActor(Mover, FVector(100, 0, 0), Mover->Rotation, Hit, 0, 0, 0, Case.bNoFail),
                  Case.Result)
            << Case.StartX << " " << Case.bNoFail;
        EXPECT_NEAR(Mover->Location.X, Case.EndX, 0.15f) << Case.StartX << " " << Case.bNoFail;
        EXPECT_NEAR(Hit.Time, Case.Time, 0.005f) << Case.StartX << " " << Case.bNoFail;
        EXPECT_EQ(Hit.Actor, Scene.Info);
        EXPECT_EQ(Scene.Level->Stats.NumMoves, 1);
    }
}

FRESH_ENGINE_TEST(LevelMove, BumpsGoBothWaysBump2FirstAndPassingThroughTouchesAndLeavingUnTouches)
{
    FMoveScene Scene;
    AActor* A = Scene.Actor("A", FVector(-100, 0, 0));
    AActor* B = Scene.Actor("B", FVector(0, 0, 0));
    FCollisionHit Hit;
    // Both cylinders have a radius of 20, so they touch when A reaches -40; the gap of 2 leaves it
    // at -42.
    Scene.Level->MoveActor(A, FVector(100, 0, 0), A->Rotation, Hit);
    EXPECT_EQ(Hit.Actor, B);
    EXPECT_EQ(GMoveEvents, (FEvents{"B Bump2 A", "A Bump2 B", "B Bump A", "A Bump B"}));
    EXPECT_NEAR(A->Location.X, -42.0f, 0.15f) << "stopped 2 short of the cylinders' contact";

    GMoveEvents.clear();
    // With its blocking flags off A is no longer stopped: 50 units take it from -42 to 8, where it
    // still overlaps B, so the move completes and ends in a touch.
    A->bBlockActors = A->bBlockPlayers = 0;
    Scene.Level->MoveActor(A, FVector(50, 0, 0), A->Rotation, Hit);
    EXPECT_EQ(Hit.Time, 1.0f);
    EXPECT_EQ(GMoveEvents, (FEvents{"A Touch B", "B Touch A"}));
    GMoveEvents.clear();
    // The cylinders reach 40 above and below their centres, so A has to sink more than 80 units
    // before it clears B and the touch ends.
    Scene.Level->MoveActor(A, FVector(0, 0, -90), A->Rotation, Hit); // onto the floor, below B
    EXPECT_EQ(GMoveEvents, (FEvents{"A UnTouch B", "B UnTouch A"}));
}

// A pawn blocks actors and players and walks through a trigger, which blocks nothing: leaving it
// for open floor, where its move meets nothing at all, still ends the touch on both sides, so
// that the trigger sees it go and can be touched again.
FRESH_ENGINE_TEST(LevelMove, ABlockingActorLeavingATriggerForTheOpenUnTouchesIt)
{
    FMoveScene Scene;
    AActor* Walker = Scene.Actor("Walker", FVector(-150, 0, 0));
    AActor* Trigger = Scene.Actor("Trigger", FVector(0, 0, 0));
    Trigger->bBlockActors = Trigger->bBlockPlayers = 0;
    FCollisionHit Hit;
    for (int Pass = 0; Pass < 2; Pass++)
    {
        GMoveEvents.clear();
        Scene.Level->MoveActor(Walker, FVector(150, 0, 0), Walker->Rotation, Hit);
        EXPECT_EQ(GMoveEvents, (FEvents{"Walker Touch Trigger", "Trigger Touch Walker"})) << Pass;
        GMoveEvents.clear();
        Scene.Level->MoveActor(Walker, FVector(0, 150, 0), Walker->Rotation, Hit);
        EXPECT_EQ(Hit.Actor, nullptr) << "nothing on the way out";
        EXPECT_EQ(GMoveEvents, (FEvents{"Walker UnTouch Trigger", "Trigger UnTouch Walker"})) << Pass;
        // Returns to the start for the next pass along a diagonal that stays about 106 units from
        // the trigger, well beyond the 40 at which the two would touch. The events are cleared
        // before the next check.
        Scene.Level->MoveActor(Walker, FVector(-150, -150, 0), Walker->Rotation, Hit);
    }
}

FRESH_ENGINE_TEST(LevelMove, ALiftTurnedAQuarterCarriesItsRiderAroundAndTurnsItsView)
{
    FMoveScene Scene;
    AActor* Lift = Scene.Actor("Lift", FVector(0, 0, 0), 10.0f, 10.0f);
    auto* Rider = Scene.Place<APawn>(Scene.PawnClass, "Rider", FVector(100, 0, 0));
    // The base is set by hand, so the rider need not stand on the lift: it is 100 units from the
    // centre of a lift only 10 in radius, which makes the swing large enough to measure.
    Rider->SetBase(Lift, 1);
    GMoveEvents.clear();
    FCollisionHit Hit;
    // A full turn is 65536 units, so 16384 is a quarter. The move itself is zero; only the
    // rotation carries the rider.
    EXPECT_TRUE(Scene.Level->MoveActor(Lift, FVector(), FRotator(0, 16384, 0), Hit));
    EXPECT_EQ(Lift->Rotation.Yaw, 16384);
    EXPECT_EQ(Rider->Rotation.Yaw, 16384);
    EXPECT_EQ(Rider->ViewRotation.Yaw, 16384);
    EXPECT_NEAR(Rider->Location.X, 0.0f, 0.05f);
    // The absolute value leaves open to which side the rider swings; only the distance is checked.
    EXPECT_NEAR(std::fabs(Rider->Location.Y), 100.0f, 0.05f) << "a quarter turn around the lift's centre";
}

FRESH_ENGINE_TEST(LevelMove, DropToFloorLandsOnTheFloorAndOverAVoidFallsTheWholeThousand)
{
    FBspRoom Deep = BoxRoom();
    // Lowers the floor to -1000, so that one room offers both a landing within reach and a fall
    // that runs out first.
    Deep.Boxes[0].Min.Z = -1000.0f;
    FMoveScene Void(Deep);
    AActor* Landing = Void.Actor("Landing", FVector(100, 0, -800));
    EXPECT_TRUE(Void.Level->DropToFloor(Landing));
    EXPECT_NEAR(Landing->Location.Z, -1000.0f + 40.0f + 2.0f, 0.15f);
    // Starts at 50 so that a fall of 1000 ends at -950, 8 units above the resting height of -958.
    // It stands 100 units to the side of the landed actor, so it cannot come down on it. The call
    // returns false but the actor stays where the fall ended.
    AActor* Falling = Void.Actor("Falling", FVector(0, 0, 50));
    EXPECT_FALSE(Void.Level->DropToFloor(Falling));
    EXPECT_NEAR(Falling->Location.Z, -950.0f, 0.05f);
}

FRESH_ENGINE_TEST(LevelMove, FindFreeSpotFailsAtOnceInsideAWallAndNudgesABoxOutOfOne)
{
    FMoveScene Scene;
    const FVector Extent(20, 20, 40);
    // The box covers 280 to 320 and the wall begins at 256, so it lies wholly in solid space.
    FVector InWall(300, 0, 0);
    EXPECT_FALSE(Scene.Level->FindFreeSpot(Extent, InWall, 0, 0));
    EXPECT_EQ(InWall.X, 300.0f) << "left as it was";

    // The centre is still in the room but the box reaches 270, past the wall at 256. It fits once
    // the centre is at 236 or less.
    FVector NearWall(250, 0, 0);
    EXPECT_TRUE(Scene.Level->FindFreeSpot(Extent, NearWall, 0, 0));
    EXPECT_LE(NearWall.X, 236.0f);
    FCollisionHit Hit;
    // Tests the spot that was found with the same extent, since a smaller X alone does not prove
    // that the box fits.
    EXPECT_TRUE(Scene.Level->SinglePointCheck(Hit, NearWall, Extent, 0, Scene.Info, 0));
}

FRESH_ENGINE_TEST(LevelMove, AZoneUpdateInTestModeChangesTheRegionWithoutEvents)
{
    FMoveScene Scene;
    AActor* Visitor = Scene.Actor("Visitor", FVector(0, 0, 0));
    // The region is blanked so that the zone and its number can only come from the update itself.
    Visitor->Region = FPointRegion();
    Scene.Level->UpdateActorZone(Visitor, 1, 0);
    EXPECT_EQ(Visitor->Region.Zone, Scene.Info);
    EXPECT_EQ(Visitor->Region.ZoneNumber, 1);
    EXPECT_EQ(GMoveEvents, FEvents{});

    // Blanked again, because the test-mode call has already filled in the region and the second
    // call needs a change to report.
    Visitor->Region = FPointRegion();
    Scene.Level->UpdateActorZone(Visitor, 0, 0);
    EXPECT_EQ(GMoveEvents, (FEvents{"Visitor ZoneChange Info", "Info ActorEntered Visitor"}));
}

FRESH_ENGINE_TEST(LevelCollision, ALineFromInsideAWallReportsOnlyTheWallAndMoversBesideIt)
{
    FMoveScene Scene;
    AActor* Near = Scene.Actor("Near", FVector(230, 0, 0));
    // The hits are allocated from GMem and become invalid at Pop, so they have to be read before
    // it.
    FMemoryMark Mark(GMem);
    // The end point comes before the start point. This line starts at 260, inside the wall, and
    // runs to 100 straight through Near, which covers 210 to 250, yet Near is not listed.
    const FCollisionHit* Hits =
        Scene.Level->MultiLineCheck(GMem, FVector(100, 0, 0), FVector(260, 0, 0), FVector(), 1, Scene.Info, 0);
    EXPECT_EQ(ActorsOf(Hits), std::vector<AActor*>{Scene.Info});
    // In the other direction the line starts in open space and meets Near at 210 before the wall
    // at 256.
    const FCollisionHit* Clear =
        Scene.Level->MultiLineCheck(GMem, FVector(300, 0, 0), FVector(100, 0, 0), FVector(), 1, Scene.Info, 0);
    EXPECT_EQ(ActorsOf(Clear), (std::vector<AActor*>{Near, Scene.Info})) << "sorted by time";
    Mark.Pop();
}

FRESH_ENGINE_TEST(LevelCollision, ALineGathersAtMost64Hits)
{
    FMoveScene Scene;
    // The posts stand 6 apart from -200 to 214 with a radius of 2, so none overlap. The line from
    // -250 to 250 crosses all 70 and ends before the wall, which leaves the limit as the only
    // reason for a smaller count.
    for (int32_t i = 0; i < 70; i++)
        Scene.Actor(("Post" + std::to_string(i)).c_str(), FVector(-200.0f + 6.0f * i, 0, 0), 2.0f, 10.0f);
    FMemoryMark Mark(GMem);
    EXPECT_EQ(ActorsOf(Scene.Level->MultiLineCheck(GMem, FVector(250, 0, 0), FVector(-250, 0, 0), FVector(), 1,
                                                   Scene.Info, 0))
                  .size(),
              64u);
    Mark.Pop();
}

FRESH_ENGINE_TEST(LevelCollision, ATraceSkipsActorsForTheLevelAloneAndTheSourceWithItsOwners)
{
    FMoveScene Scene;
    AActor* Source = Scene.Actor("Source", FVector(-200, 0, 0));
    AActor* Owner = Scene.Actor("Owner", FVector(0, 0, 0));
    AActor* Other = Scene.Actor("Other", FVector(100, 0, 0));
    FCollisionHit Hit;
    // The line starts at -150, clear of the source, and ends beyond the wall. Owner and Other both
    // stand on it, so a hit on the level info shows that they were skipped.
    EXPECT_FALSE(Scene.Level->SingleLineCheck(Hit, Source, FVector(300, 0, 0), FVector(-150, 0, 0), TRACE_HitLevel,
                                              FVector()));
    EXPECT_EQ(Hit.Actor, Scene.Info);
    EXPECT_EQ(Hit.Next, nullptr);

    Source->Owner = Owner;
    EXPECT_FALSE(Scene.Level->SingleLineCheck(Hit, Source, FVector(300, 0, 0), FVector(-150, 0, 0), TRACE_HitOthers,
                                              FVector()));
    EXPECT_EQ(Hit.Actor, Other) << "the source's owner is passed through";

    Owner->Owner = Source; // a loop that SetOwner would not refuse: the walk still ends
    EXPECT_FALSE(Scene.Level->SingleLineCheck(Hit, Source, FVector(300, 0, 0), FVector(-150, 0, 0), TRACE_HitOthers,
                                              FVector()));
    EXPECT_EQ(Hit.Actor, Other);

    // The stretch from 150 to 200 is empty. Hit still holds Other from the trace before, so this
    // also checks that a miss resets the actor and the time.
    EXPECT_TRUE(Scene.Level->SingleLineCheck(Hit, Source, FVector(200, 0, 0), FVector(150, 0, 0), TRACE_HitPawns,
                                             FVector()));
    EXPECT_EQ(Hit.Time, 1.0f);
    EXPECT_EQ(Hit.Actor, nullptr);
}

FRESH_ENGINE_TEST(LevelCollision, ATraceOfTargetsPassesActorsThatNeitherBlockNorAreTargets)
{
    FMoveScene Scene;
    AActor* Ghost = Scene.Actor("Ghost", FVector(0, 0, 0));
    AActor* Target = Scene.Actor("Target", FVector(100, 0, 0));
    for (AActor* Each : {Ghost, Target})
        Each->bBlockActors = Each->bBlockPlayers = 0;
    // Neither actor blocks now, so this flag is all that sets Target apart. Ghost stands nearer to
    // the start of the line and is hit first unless the trace asks for targets.
    Target->bPickableTarget = 1;
    FCollisionHit Hit;
    Scene.Level->SingleLineCheck(Hit, nullptr, FVector(200, 0, 0), FVector(-200, 0, 0), TRACE_HitOthers, FVector());
    EXPECT_EQ(Hit.Actor, Ghost);
    Scene.Level->SingleLineCheck(Hit, nullptr, FVector(200, 0, 0), FVector(-200, 0, 0),
                                 TRACE_HitOthers | TRACE_OnlyTargets, FVector());
    EXPECT_EQ(Hit.Actor, Target);
    // The flags are swapped so that blocking players is the only reason left to stop at Target.
    Target->bPickableTarget = 0;
    Target->bBlockPlayers = 1;
    Scene.Level->SingleLineCheck(Hit, nullptr, FVector(200, 0, 0), FVector(-200, 0, 0),
                                 TRACE_HitOthers | TRACE_OnlyTargets, FVector());
    EXPECT_EQ(Hit.Actor, Target) << "a blocking actor is taken too";
}

FRESH_ENGINE_TEST(LevelCollision, RadiusQueriesSnapWithin50UnitsAndNeverListAPointTwice)
{
    FMoveScene Scene;
    std::vector<ANavigationPoint*> Points;
    for (int32_t i = 0; i < 5; i++)
    {
        auto* Point = MakeFixtureObject<ANavigationPoint>(("Nav" + std::to_string(i)).c_str());
        Point->Location = FVector(100.0f * i, 0, 0);
        // Each point goes to the head of the list, so the list runs from the farthest to the
        // nearest. The nearest-first order expected below therefore cannot come from the list
        // order.
        Point->nextNavigationPoint = Scene.Info->NavigationPointList;
        Scene.Info->NavigationPointList = Point;
        Points.push_back(Point);
    }
    FVector Here(0, 0, 0);
    std::vector<ANavigationPoint*> First;
    // The query is repeated at each step, so repeated calls from the same place must also give the
    // same items in the same order.
    for (int32_t i = 0; i < Scene.Level->NavPointsInRadius(Here, 250.0f).Num(); i++)
        First.push_back(Scene.Level->NavPointsInRadius(Here, 250.0f)(i).Point);
    EXPECT_EQ(First, (std::vector<ANavigationPoint*>{Points[0], Points[1], Points[2]})) << "nearest first";

    // At 40 units from the last place this is within the 50 and the query moves Near itself to 0.
    // The count is 3 either way, since the point at 300 is 260 away, so it is Near that shows the
    // snap.
    FVector Near(40, 0, 0);
    EXPECT_EQ(Scene.Level->NavPointsInRadius(Near, 250.0f).Num(), 3);
    EXPECT_EQ(Near.X, 0.0f) << "snapped onto the cached place";

    // Location is passed by value, so a snap changes only the copy and the caller's place stays
    // exact.
    auto PointsOf = [&](FVector Location, float Radius) {
        TArray<FNavPointCacheItem>& Items = Scene.Level->NavPointsInRadius(Location, Radius);
        std::vector<ANavigationPoint*> Listed;
        for (int32_t i = 0; i < Items.Num(); i++)
            Listed.push_back(Items(i).Point);
        return Listed;
    };
    // Moved 60 units: the cached items go stale with their old distances, and the point at 200
    // (now 140 away) stands behind an item farther than 140 when the new scan meets it.
    EXPECT_EQ(PointsOf(FVector(60, 0, 0), 300.0f), (std::vector<ANavigationPoint*>{Points[1], Points[0], Points[2], Points[3]}));
    // Same place, larger radius: the items gathered for 300 are not enough, because the point at
    // 400 is 340 away and has to be added without listing the other four again.
    EXPECT_EQ(PointsOf(FVector(60, 0, 0), 450.0f),
              (std::vector<ANavigationPoint*>{Points[1], Points[0], Points[2], Points[3], Points[4]}));
}

FRESH_ENGINE_TEST(LevelMove, SetPhysicsChoosesTheFloorBelowOnlyForFloorModesAndKeepsAnUnchangedMode)
{
    FMoveScene Scene;
    AActor* Lift = Scene.Actor("Lift", FVector(0, 0, -118), 40.0f, 10.0f);
    AActor* Rider = Scene.Actor("Rider", FVector(0, 0, -56), 20.0f, 50.0f); // 2 above the lift
    Rider->Physics = PHYS_None;
    // Serves as a probe: a call that really changes the mode clears it, as the switch to
    // PHYS_Rotating shows.
    Rider->Velocity = FVector(5, 0, 0);
    Rider->SetPhysics(PHYS_None);
    EXPECT_EQ(Rider->Velocity.X, 5.0f) << "the same mode changes nothing";
    EXPECT_EQ(Rider->Base, nullptr);

    Rider->SetPhysics(PHYS_Rotating);
    EXPECT_EQ(Rider->Base, Lift);
    EXPECT_EQ(Rider->Velocity.X, 0.0f);
    Rider->SetPhysics(PHYS_Falling);
    EXPECT_EQ(Rider->Base, nullptr);
    Rider->SetPhysics(PHYS_FrictionSlide);
    EXPECT_EQ(Rider->Base, Lift);
    Rider->SetPhysics(PHYS_PathInterpolating);
    EXPECT_EQ(Rider->Base, nullptr);
    // Called directly, the search finds the lift even in a mode for which SetPhysics does not look
    // for a floor, and it leaves the mode alone.
    Rider->FindBaseBelow();
    EXPECT_EQ(Rider->Base, Lift);
    EXPECT_EQ(Rider->Physics, PHYS_PathInterpolating);
}

FRESH_ENGINE_TEST(LevelMove, ASmoothMoveIntoACornerHitsTheSecondWallOnceAndStopsInTheCrease)
{
    FMoveScene Scene;
    // The actor touches the walls at 236, so it has 36 units to go in X and 56 in Y. X is stopped
    // first, and the rest of the move slides along that wall until Y is stopped too, both 2 units
    // short.
    AActor* Slider = Scene.Actor("Slider", FVector(200, 180, 0));
    EXPECT_TRUE(Slider->MoveSmooth(FVector(100, 100, 0)));
    EXPECT_EQ(GMoveEvents, FEvents{"Slider HitWall"});
    EXPECT_NEAR(Slider->Location.X, 234.0f, 0.6f);
    EXPECT_NEAR(Slider->Location.Y, 234.0f, 0.15f);

    GMoveEvents.clear();
    AActor* Free = Scene.Actor("Free", FVector(-100, -100, 0));
    EXPECT_TRUE(Free->MoveSmooth(FVector(10, 0, 0)));
    EXPECT_EQ(GMoveEvents, FEvents{});
    EXPECT_EQ(Free->Location.X, -90.0f);
}

// AdjustForSecondWall is static and works on plain vectors, so this test needs no engine or level.
TEST(LevelMove, ASecondWallAtAnAcuteAngleSlidesAlongItOrStops)
{
    struct FCase
    {
        FVector DesiredDir;
        FVector Expected;
    };
    // The normals' dot product is 0.6, which is the acute case. Taking the part along (1, 0, 0)
    // out of (-10, 5, 0) leaves (0, 5, 0), and half the move remaining makes it (0, 2.5, 0). With
    // the desired direction reversed that slide would lead away from it, so the result is zero.
    for (const FCase& Case : std::vector<FCase>{{FVector(0, 1, 0), FVector(0, 2.5f, 0)}, {FVector(0, -1, 0), FVector()}})
    {
        FVector Delta(-10, 5, 0);
        AActor::AdjustForSecondWall(Case.DesiredDir, Delta, FVector(1, 0, 0), FVector(0.6f, 0.8f, 0), 0.5f);
        EXPECT_EQ(Delta.X, Case.Expected.X);
        EXPECT_EQ(Delta.Y, Case.Expected.Y);
        EXPECT_EQ(Delta.Z, Case.Expected.Z);
    }
    // These normals are perpendicular and their crease runs along Z. The move has 4 units along
    // it, halved to 2 by the time of 0.5, and the downward desired direction makes that -2.
    FVector Crease(-10, -10, 4);
    AActor::AdjustForSecondWall(FVector(0, 0, -1), Crease, FVector(1, 0, 0), FVector(0, 1, 0), 0.5f);
    EXPECT_EQ(Crease.Z, -2.0f) << "along the crease, turned to the desired side";
}
}
