// What a level change leaves of the level it leaves: none of its actors, whatever held them.
#include <gtest/gtest.h>

#include "../../Actor/ActorHolderSupport.h"
#include "../MapGameSupport.h"
#include "ObjectSystemRunSupport.h"

namespace
{
int32_t CountOf(UClass* Class)
{
    int32_t Count = 0;
    for (FObjectIterator It(Class); It; ++It)
        Count++;
    return Count;
}
}

// A class default or an object made by script that holds an actor outlives the level: a
// deleted actor it named would be read freed after the next restarts, and a live one it named
// would keep its whole level alive, and movable, in the next.
TEST(GameEngineLevelChange, NoActorOutlivesItsLevelWhateverHeldIt)
{
    RunInFreshProcess([] {
        FMapGame Map;
        FScriptBuilder Builder(UObject::GetTransientPackage());
        FActorHolderClass Holder(Builder);
        UObject* Made = Builder.Object(Holder.Class, "Made", false);
        UClass* Walker = Builder.Class("Walker", AActor::StaticClass());
        Walker->ClassConstructor = AActor::StaticClass()->ClassConstructor;
        Builder.LinkClass(Walker);
        // The level's collections must keep what the test made.
        for (UObject* Kept : {static_cast<UObject*>(Holder.Class), Made, static_cast<UObject*>(Walker)})
            UObject::AddRootObject(Kept);
        const std::pair<const char*, void*> Holders[] = {{"the class default", Holder.Defaults()}, {"an object", Made}};
        auto ExpectAllNone = [&](const char* When) {
            for (const auto& [Name, Values] : Holders)
            {
                for (EActorHold Hold : ALL_ACTOR_HOLDS)
                    EXPECT_EQ(Holder.Slot(Hold, Values), nullptr) << When << ": " << Name << ", " << ActorHoldName(Hold);
            }
        };
        // A restart, another map, and back: each load walks what the last run left.
        for (const char* Next : {"TestMap", "AnimMap", "TestMap"})
        {
            ULevel* Level = Map.Engine->GLevel;
            ASSERT_NE(Level, nullptr);
            for (const auto& [Name, Values] : Holders)
            {
                for (EActorHold Hold : ALL_ACTOR_HOLDS)
                {
                    AActor* Doomed = Level->SpawnActor(Walker);
                    ASSERT_NE(Doomed, nullptr);
                    Holder.Slot(Hold, Values) = Doomed;
                    EXPECT_TRUE(Level->DestroyActor(Doomed));
                }
            }
            Level->CleanupDestroyed(1);
            ExpectAllNone("deleted");
            for (const auto& [Name, Values] : Holders)
            {
                for (EActorHold Hold : ALL_ACTOR_HOLDS)
                    Holder.Slot(Hold, Values) = Level->SpawnActor(Walker);
            }
            FString Error;
            ASSERT_NE(Map.Engine->LoadMap(FTravelURL(nullptr, Next, TRAVEL_Fresh), nullptr, nullptr, Error), nullptr)
                << *Error;
            ExpectAllNone(Next);
            EXPECT_EQ(CountOf(Walker), 0) << Next << ": the walkers of the level left are freed";
        }
    });
}
