// A map's actor and a saved game's, saved with a state frame their class could never have
// reached and loaded through the engine's own map load and the browse of a saved game: the
// frame is dropped to the class's default state with a warning naming the actor and the fault,
// the level loads and ticks; an actor saved in its own state loads in it and runs on. The
// actor is the fixture map's mover, whose state "Moving" steps it forward and sleeps a tick.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../MapGameSupport.h"
#include "FileTestSupport.h"
#include "SavedStateFrameCases.h"
#include "VoTestGameClasses.h"

namespace
{
UState* StateOf(UClass* Class, const char* Name)
{
    return static_cast<UState*>(UObject::FindObject(UState::StaticClass(), Class, Name));
}

FFrameWorld MoverWorld()
{
    FFrameWorld World;
    World.Class = ATestMover::StaticClass();
    World.Own = StateOf(World.Class, "Moving");
    World.Foreign = StateOf(ATestSplineCamera::StaticClass(), "Following");
    World.Function = static_cast<UFunction*>(UObject::FindObject(UFunction::StaticClass(), World.Class, "SetInitialState"));
    return World;
}

ATestMover* FindMover(ULevel* Level)
{
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        if (auto* Mover = Cast<ATestMover>(Level->Actors(i)))
            return Mover;
    }
    return nullptr;
}

// How the level with the hostile frame reaches the file and comes back.
enum class ECarrier
{
    Map,      // written as a map and loaded as one
    SavedGame // saved with SAVEGAME and loaded with "?load="
};

void LoadEachCaseThrough(ECarrier Carrier)
{
    FMapGame Map;
    std::filesystem::current_path(Map.Game.System());
    GSys->SavePath = "..\\Save";
    const FFrameWorld World = MoverWorld();
    ASSERT_NE(World.Own, nullptr);
    ASSERT_NE(World.Foreign, nullptr);
    ASSERT_NE(World.Function, nullptr);
    int32_t Written = 0;
    for (const FSavedFrameCase& Case : SavedFrameCases())
    {
        SCOPED_TRACE(Case.Form);
        ULevel* Level = Map.Engine->GLevel;
        ATestMover* Mover = FindMover(Level);
        ASSERT_NE(Mover, nullptr);
        const std::string MoverName = Mover->GetName();
        SetSavedFrame(Mover, Case, World);
        const std::string Name = "Frame" + std::to_string(Written++);
        std::filesystem::path File;
        std::string URL;
        if (Carrier == ECarrier::Map)
        {
            File = Map.Game.System() / ".." / "Maps" / (Name + ".vxm");
            ASSERT_TRUE(UObject::SavePackage(Level->GetOuter(), Level, 0, File.string().c_str(), GError, nullptr));
            URL = Name;
        }
        else
        {
            Map.Exec(("SAVEGAME " + Name).c_str());
            File = Map.SaveFolder() / (Name + ".vxs");
            URL = "?load=" + Name + ".vxs";
        }
        ASSERT_EQ(WriteSavedPosition(File.string(), MoverName.c_str(), Case), "");

        FKeptGlobalDevices Devices;
        FString Error;
        ASSERT_TRUE(Map.Engine->Browse(FTravelURL(&Map.Engine->LastURL, URL.c_str(), TRAVEL_Fresh), nullptr, Error))
            << *Error;
        ATestMover* Loaded = FindMover(Map.Engine->GLevel);
        ASSERT_NE(Loaded, nullptr);
        ASSERT_NE(Loaded, Mover);
        const std::string Warning = FrameWarning(Devices.Log.Texts, Loaded);
        if (*Case.Warning)
        {
            EXPECT_EQ(Warning.rfind(Case.Warning, 0), 0u) << Warning;
            // A map's play begins afresh and enters the mover's initial state; a saved game's
            // goes on from where the load left it.
            if (Carrier == ECarrier::SavedGame)
            {
                EXPECT_TRUE(InDefaultState(Loaded));
            }
        }
        else
        {
            EXPECT_EQ(Warning, "");
            EXPECT_EQ(Loaded->GetStateFrame()->StateNode, World.Own);
        }
        const FVector Before = Loaded->Location;
        for (int32_t Tick = 0; Tick < 3; Tick++)
            Map.Engine->Tick(0.1f);
        if (!*Case.Warning)
        {
            EXPECT_NE(FVector(Loaded->Location).X, Before.X); // the state code steps the mover on
        }
    }
}

TEST(SavedStateFrameLoad, AMapActorsFrameItsClassCouldNotReachIsDroppedAndItsOwnStateRuns)
{
    RunInFreshProcess([] { LoadEachCaseThrough(ECarrier::Map); });
}

TEST(SavedStateFrameLoad, ASavedGamesFrameItsClassCouldNotReachIsDroppedAndItsOwnStateRuns)
{
    RunInFreshProcess([] { LoadEachCaseThrough(ECarrier::SavedGame); });
}
}
