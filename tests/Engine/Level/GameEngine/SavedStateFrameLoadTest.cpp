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
#include "VoEngineNatives.h"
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

// The level with the mover written as Carrier writes it (the code position rewritten where
// Case asks), then loaded back; the mover loaded and the warning its frame got.
struct FTrip
{
    ATestMover* Loaded = nullptr;
    std::string Warning;
};
FTrip SaveAndLoad(FMapGame& Map, ECarrier Carrier, const std::string& Name, const FSavedFrameCase* Case)
{
    ULevel* Level = Map.Engine->GLevel;
    const std::string MoverName = FindMover(Level)->GetName();
    std::filesystem::path File;
    std::string URL;
    if (Carrier == ECarrier::Map)
    {
        File = Map.Game.System() / ".." / "Maps" / (Name + ".vxm");
        EXPECT_TRUE(UObject::SavePackage(Level->GetOuter(), Level, 0, File.string().c_str(), GError, nullptr));
        URL = Name;
    }
    else
    {
        Map.Exec(("SAVEGAME " + Name).c_str());
        File = Map.SaveFolder() / (Name + ".vxs");
        URL = "?load=" + Name + ".vxs";
    }
    if (Case)
    {
        EXPECT_EQ(WriteSavedPosition(File.string(), MoverName.c_str(), *Case), "");
    }
    FKeptGlobalDevices Devices;
    FString Error;
    EXPECT_TRUE(Map.Engine->Browse(FTravelURL(&Map.Engine->LastURL, URL.c_str(), TRAVEL_Fresh), nullptr, Error))
        << *Error;
    FTrip Trip;
    Trip.Loaded = Map.Engine->GLevel ? FindMover(Map.Engine->GLevel) : nullptr;
    if (Trip.Loaded)
        Trip.Warning = FrameWarning(Devices.Log.Texts, Trip.Loaded);
    return Trip;
}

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
        ATestMover* Mover = FindMover(Map.Engine->GLevel);
        ASSERT_NE(Mover, nullptr);
        SetSavedFrame(Mover, Case, World);
        const FTrip Trip = SaveAndLoad(Map, Carrier, "Frame" + std::to_string(Written++), &Case);
        ASSERT_NE(Trip.Loaded, nullptr);
        ASSERT_NE(Trip.Loaded, Mover);
        if (*Case.Warning)
        {
            EXPECT_EQ(Trip.Warning.rfind(Case.Warning, 0), 0u) << Trip.Warning;
            // A map's play begins afresh and enters the mover's initial state; a saved game's
            // goes on from where the load left it.
            if (Carrier == ECarrier::SavedGame)
            {
                EXPECT_TRUE(InDefaultState(Trip.Loaded));
            }
        }
        else
        {
            EXPECT_EQ(Trip.Warning, "");
            EXPECT_EQ(Trip.Loaded->GetStateFrame()->StateNode, World.Own);
        }
        const FVector Before = Trip.Loaded->Location;
        for (int32_t Tick = 0; Tick < 3; Tick++)
            Map.Engine->Tick(0.1f);
        if (!*Case.Warning)
        {
            EXPECT_NE(FVector(Trip.Loaded->Location).X, Before.X); // the state code steps the mover on
        }
    }

    // The frame the game itself leaves: the mover waits in its sleep, at the statement after it.
    Map.Engine->Tick(0.1f);
    const FStateFrame* Waiting = FindMover(Map.Engine->GLevel)->GetStateFrame();
    ASSERT_EQ(Waiting->LatentAction, ENGINE_NATIVE_AActor_PollSleep);
    const FTrip Trip = SaveAndLoad(Map, Carrier, "Waiting", nullptr);
    ASSERT_NE(Trip.Loaded, nullptr);
    EXPECT_EQ(Trip.Warning, "");
    if (Carrier == ECarrier::SavedGame)
    {
        EXPECT_EQ(Trip.Loaded->GetStateFrame()->LatentAction, ENGINE_NATIVE_AActor_PollSleep);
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
