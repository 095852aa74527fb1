// The maps that the map tool writes into the fixture game: they load as levels, the entry
// level holds its level info, default brush and empty model, and the test map is a closed
// room of one zone with its actors inside.
#include <gtest/gtest.h>

#include <string>

#include "FixtureGameSupport.h"
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoCollisionHit.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoNavigationClasses.h"
#include "VoTestGameClasses.h"
#include "VoZoneClasses.h"

namespace
{
ULevel* LoadMapLevel(const FFixtureGame& Game, const char* Map)
{
    const std::string File = (Game.System() / ".." / "Maps" / Map).string();
    UObject* Level = UObject::LoadObject(ULevel::StaticClass(), nullptr, "MyLevel", File.c_str(), 0, nullptr);
    return static_cast<ULevel*>(Level);
}

bool IsEmptyAt(UModel* Model, const FVector& Point)
{
    FCollisionHit Hit;
    return Model->PointCheck(Hit, nullptr, Point, FVector(), 0) != 0;
}
}

TEST(TestMap, TheEntryLevelHoldsItsInfoBrushAndARoomWithAStart)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        ULevel* Level = LoadMapLevel(Game, "Entry.vxm");
        ASSERT_NE(Level, nullptr);
        ASSERT_EQ(Level->Actors.Num(), 4);
        EXPECT_EQ(Level->GetLevelInfo(), Level->Actors(0));
        EXPECT_TRUE(Level->Actors(1)->IsA(ABrush::StaticClass()));
        // The first start names no class: the player's URL gives it. The second, walked to only
        // when the URL names none, names the engine's player pawn.
        auto* Start = Cast<AZETH_PlayerStart>(Level->Actors(2));
        ASSERT_NE(Start, nullptr);
        EXPECT_TRUE(Start->bAnyPortal);
        EXPECT_EQ(Start->Player, nullptr);
        auto* Fallback = Cast<AZETH_PlayerStart>(Level->Actors(3));
        ASSERT_NE(Fallback, nullptr);
        EXPECT_TRUE(Fallback->bAnyPortal);
        EXPECT_EQ(Fallback->Player, AZETH_PlayerPawn::StaticClass());
        ASSERT_NE(Level->Model, nullptr);
        EXPECT_GT(Level->Model->Nodes.Num(), 0);
    });
}

TEST(TestMap, TheTestMapIsAClosedRoomWithItsActorsInside)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        ULevel* Level = LoadMapLevel(Game, "TestMap.vxm");
        ASSERT_NE(Level, nullptr);
        ASSERT_EQ(Level->Actors.Num(), 6);
        auto* Start = Cast<AZETH_PlayerStart>(Level->Actors(2));
        ASSERT_NE(Start, nullptr);
        EXPECT_TRUE(Start->bAnyPortal);
        EXPECT_EQ(Start->Player, ATestPawn::StaticClass());
        EXPECT_TRUE(Level->Actors(3)->IsA(ADecoration::StaticClass()));
        EXPECT_EQ(Level->Actors(4)->TimerRate, 0.5f);
        EXPECT_TRUE(Level->Actors(5)->IsA(ATestMover::StaticClass()));
        UModel* Model = Level->Model;
        ASSERT_NE(Model, nullptr);
        EXPECT_EQ(Model->NumZones, 2);
        for (int32_t i = 2; i < Level->Actors.Num(); i++)
        {
            EXPECT_TRUE(IsEmptyAt(Model, Level->Actors(i)->Location)) << Level->Actors(i)->GetName();
            EXPECT_EQ(Model->ZoneRegionAt(Level->GetLevelInfo(), Level->Actors(i)->Location).ZoneNumber, 1);
        }
        // The walls close the room: 1024 x 1024 x 512 around the origin.
        EXPECT_TRUE(IsEmptyAt(Model, FVector(500.0f, 500.0f, 250.0f)));
        EXPECT_FALSE(IsEmptyAt(Model, FVector(530.0f, 0.0f, 0.0f)));
        EXPECT_FALSE(IsEmptyAt(Model, FVector(0.0f, 0.0f, 270.0f)));
    });
}
