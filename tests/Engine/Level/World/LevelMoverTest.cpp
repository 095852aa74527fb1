// Movers (actors whose brush is a BSP model) in the level's queries and moves: met before the
// wall they stand flush in, pushing what stands in their way, carrying their riders.
#include <gtest/gtest.h>

#include <algorithm>

#include "../MoveSceneSupport.h"
#include "VoMem.h"

namespace
{
bool Received(const std::string& Event)
{
    return std::find(GMoveEvents.begin(), GMoveEvents.end(), Event) != GMoveEvents.end();
}

// The box room's east wall stands at x = 256; the door's west face is flush with it.
FRESH_ENGINE_TEST(LevelMover, AMoverFlushWithAWallIsMetJustBeforeTheWall)
{
    FMoveScene Scene;
    AMover* Door = Scene.Mover(Scene.Recording(AMover::StaticClass(), "RecMover"), "Door", FVector(280, 0, 0),
                               FVector(24, 64, 64));
    FMemoryMark Mark(GMem);
    const FCollisionHit* Hits =
        Scene.Level->MultiLineCheck(GMem, FVector(300, 0, 0), FVector(100, 0, 0), FVector(), 1, Scene.Info, 0);
    ASSERT_EQ(ActorsOf(Hits), (std::vector<AActor*>{Door, Scene.Info}));
    EXPECT_NEAR(Hits->Location.X, Hits->Next->Location.X - 2.0f, 0.001f) << "2 units before the wall's hit";
    EXPECT_EQ(Hits->Normal.X, -1.0f);
    EXPECT_LT(Hits->Time, Hits->Next->Time);
    Mark.Pop();
}

// The door moves 40 east into a crate standing free of walls: the crate is pushed the same way.
FRESH_ENGINE_TEST(LevelMover, AMoverPushesAnActorOutOfItsWay)
{
    FMoveScene Scene;
    AMover* Door = Scene.Mover(Scene.Recording(AMover::StaticClass(), "RecMover"), "Door", FVector(-100, 0, 0),
                               FVector(20, 64, 64));
    AActor* Crate = Scene.Actor("Crate", FVector(-50, 0, -86));
    FCollisionHit Hit;
    EXPECT_TRUE(Scene.Level->MoveActor(Door, FVector(40, 0, 0), Door->Rotation, Hit));
    EXPECT_EQ(Door->Location.X, -60.0f);
    EXPECT_NEAR(Crate->Location.X, -10.0f, 0.01f);
    EXPECT_EQ(GMoveEvents, FEvents{"Crate EncroachedBy Door"}) << "told though it made way";
}

// A crate pinned against the east wall cannot make way: the door asks its script whether it
// may crush it. Yes stops the door (the move fails); no lets it through, the crate told.
FRESH_ENGINE_TEST(LevelMover, AMoverAsksBeforeItEncroachesOnAnActorThatCannotMakeWay)
{
    for (UBOOL bEncroaching : {1, 0})
    {
        FMoveScene Scene;
        AMover* Door = Scene.Mover(Scene.Recording(AMover::StaticClass(), "RecMover"), "Door", FVector(150, 0, 0),
                                   FVector(20, 64, 64));
        AActor* Crate = Scene.Actor("Crate", FVector(234, 0, -86));
        GEncroachingAnswer = bEncroaching;
        FCollisionHit Hit;
        EXPECT_EQ(Scene.Level->MoveActor(Door, FVector(60, 0, 0), Door->Rotation, Hit), !bEncroaching);
        EXPECT_EQ(Door->Location.X, bEncroaching ? 150.0f : 210.0f);
        EXPECT_NEAR(Crate->Location.X, 234.0f, 0.01f) << "pushed back where it stood";
        EXPECT_TRUE(Received("Door EncroachingOn Crate"));
        EXPECT_EQ(Received("Crate EncroachedBy Door"), !bEncroaching);
    }
}

// A mover's "EncroachingOn" whose answer destroys the mover itself.
void CrushSelf(UObject* Context, FFrame& Stack, void* Result)
{
    RecordMoveEvent(Context, Stack, Result);
    auto* Mover = static_cast<AActor*>(Context);
    Mover->XLevel->DestroyActor(Mover);
    *static_cast<UBOOL*>(Result) = 0;
}

UClass* CrushingMover(FMoveScene& Scene, const char* Name, FNativeHandler Answer)
{
    UClass* Class = Scene.Builder.Class(Name, Scene.Recording(AMover::StaticClass(), "RecMover"));
    Class->ClassConstructor = AMover::StaticClass()->ClassConstructor;
    Scene.Event1(Class, "EncroachingOn", Answer, true);
    Scene.Builder.LinkClass(Class);
    return Class;
}

// A door whose own answer destroys it moves no further, tells the crate nothing and is not
// hashed again.
FRESH_ENGINE_TEST(LevelMover, AMoverDestroyedByItsOwnAnswerMovesNoFurther)
{
    FMoveScene Scene;
    AMover* Door = Scene.Mover(CrushingMover(Scene, "RecSelfCrusher", CrushSelf), "Door", FVector(150, 0, 0),
                               FVector(20, 64, 64));
    AActor* Crate = Scene.Actor("Crate", FVector(234, 0, -86));
    FCollisionHit Hit;
    EXPECT_FALSE(Scene.Level->MoveActor(Door, FVector(60, 0, 0), Door->Rotation, Hit));
    EXPECT_TRUE(Door->bDeleteMe);
    EXPECT_EQ(Door->Location.X, 150.0f);
    EXPECT_FALSE(Received("Crate EncroachedBy Door"));
    FMemoryMark Mark(GMem);
    EXPECT_EQ(ActorsOf(Scene.Level->Hash->RadiusQuery(GMem, Door->Location, 1.0f)), std::vector<AActor*>{})
        << "the dead door out of the hash";
    Mark.Pop();
    EXPECT_FALSE(Crate->bDeleteMe);
}

FRESH_ENGINE_TEST(LevelMover, ARisingLiftCarriesItsRider)
{
    FMoveScene Scene;
    AMover* Lift = Scene.Mover(Scene.Recording(AMover::StaticClass(), "RecMover"), "Lift", FVector(0, 0, -118),
                               FVector(64, 64, 10));
    auto* Rider = Scene.Place<APawn>(Scene.PawnClass, "Rider", FVector(0, 0, -66));
    Rider->SetBase(Lift, 1);
    GMoveEvents.clear();
    FCollisionHit Hit;
    EXPECT_TRUE(Scene.Level->MoveActor(Lift, FVector(0, 0, 50), Lift->Rotation, Hit));
    EXPECT_EQ(Lift->Location.Z, -68.0f);
    EXPECT_NEAR(Rider->Location.Z, -16.0f, 0.01f);
    EXPECT_EQ(Rider->Base, Lift);
    EXPECT_EQ(GMoveEvents, FEvents{});
}
}
