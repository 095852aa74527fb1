// A loaded level opens to network players with the configured driver, and records or plays
// demos through its console commands.
#include <gtest/gtest.h>

#include <string>

#include "../Level/MapGameSupport.h"
#include "NetTestSupport.h"
#include "FStringOutputDevice.h"
#include "FileTestSupport.h"
#include "ScriptAssembler.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"

namespace
{
// The test map loaded by a game engine whose network and demo devices are the memory driver.
struct FListenScene : FMapGame
{
    FKeepingDevice Log;
    // Saved before the constructor body swaps the device, and put back by the destructor while Log
    // is still alive.
    FOutputDevice* SavedLog = GLog;

    FListenScene()
    {
        GLog = &Log;
        RegisterNetTestClasses();
        // Both are static members of the driver class, so a value left over from elsewhere would
        // change how the next driver starts or what it seems to have opened.
        UTestNetDriver::RefuseInitWith.clear();
        UTestNetDriver::OpenedMap.clear();
        // The level finds its driver class through this name, so the class has to be registered
        // before a test listens or records.
        GConfig->SetString("Engine.Engine", "NetworkDevice", "NetTest.TestNetDriver");
        GConfig->SetString("Engine.Engine", "DemoRecordingDevice", "NetTest.TestNetDriver");
    }
    ~FListenScene() { GLog = SavedLog; }

    // Compares whole lines, so the expected text must match from start to end.
    bool Logged(const std::string& Text) const
    {
        for (const std::string& Line : Log.Texts)
            if (Line == Text)
                return true;
        return false;
    }

    // The level's answer to a command: what it printed, and whether it took the command.
    std::string LevelExec(const char* Command, UBOOL* Handled = nullptr)
    {
        // Output lives only for this call, so its text is returned as a copy in a std::string.
        FStringOutputDevice Output;
        const UBOOL Took = Level->Exec(Command, Output);
        if (Handled)
            *Handled = Took;
        return *Output;
    }
};

// An actor class of the NetTest package with a configurable "Beacons" and a plain "Range".
UClass* BeaconClass()
{
    FScriptBuilder Builder(UObject::FindOrCreatePackage(nullptr, "NetTest"));
    UClass* Class = Builder.Class("ServerBeacon", AActor::StaticClass());
    // The class is built from script data and has no native constructor of its own, so it borrows
    // the actor's.
    Class->ClassConstructor = AActor::StaticClass()->ClassConstructor;
    // The config flag is the only difference between the two properties, and it decides whether a
    // server actor entry may set them.
    Builder.Property<UIntProperty>(Class, "Beacons", CPF_Config);
    Builder.Property<UIntProperty>(Class, "Range");
    // Linking comes after both properties are added, because IntOf relies on the offsets and the
    // property list that it sets up.
    Builder.LinkClass(Class);
    return Class;
}

// Walks the linked properties, ignoring case, and reads the value at the property's offset. The
// type is not checked, so the name must belong to an integer property; an unknown name stops at
// the check.
int32_t IntOf(UObject* Object, const char* Name)
{
    UProperty* Property = Object->GetClass()->PropertyLink;
    while (Property && appStricmp(Property->GetName(), Name) != 0)
        Property = Property->PropertyLinkNext;
    check(Property);
    return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset);
}

// Skips empty slots in the actor list and compares the exact class, so an actor of a derived class
// is not found. Gives null when there is none.
AActor* FindActorOf(ULevel* Level, UClass* Class)
{
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
        if (Level->Actors(i) && Level->Actors(i)->GetClass() == Class)
            return Level->Actors(i);
    return nullptr;
}
}

TEST(NetListen, ALevelServesWithItsPackagesAndServerActors)
{
    RunInFreshProcess([] {
        FListenScene Scene;
        // The class has to exist before Listen, since the entry below refers to it only by name.
        UClass* Beacon = BeaconClass();
        // The first word names the class and the rest are settings. "beacons=7" matches Beacons
        // despite its case, "Range=9" has no effect, and "Loud", which has no value and names no
        // property, must not keep the actor from spawning.
        Scene.Engine->ServerActors.AddItem(FString("NetTest.ServerBeacon beacons=7 Range=9 Loud"));
        FString Error;
        ASSERT_TRUE(Scene.Level->Listen(Error)) << *Error;
        ASSERT_NE(Scene.Level->NetDriver, nullptr);
        EXPECT_TRUE(Scene.Level->NetDriver->IsA(UTestNetDriver::StaticClass()));
        EXPECT_EQ(Scene.Level->NetDriver->Notify, static_cast<FNetworkNotify*>(Scene.Level));
        // The map's own package has to be in the master map, or clients would have no shared index
        // for the objects in it.
        EXPECT_TRUE(Scene.Level->NetDriver->MasterMap->HasPackage(
            UObject::FindObject(UPackage::StaticClass(), nullptr, "TestMap")));
        EXPECT_EQ(Scene.Info()->NetMode, NM_DedicatedServer) << "no client: a dedicated server";
        EXPECT_EQ(Scene.Info()->NextSwitchCountdown, UTestNetDriver::TRAVEL_PAUSE);
        AActor* Spawned = FindActorOf(Scene.Level, Beacon);
        ASSERT_NE(Spawned, nullptr);
        EXPECT_EQ(IntOf(Spawned, "Beacons"), 7) << "a configurable property, named in any case";
        EXPECT_EQ(IntOf(Spawned, "Range"), 0) << "not configurable: the entry cannot set it";
        // The line gives the class alone, without the settings that follow it in the entry.
        EXPECT_TRUE(Scene.Logged("Spawning: NetTest.ServerBeacon"));

        // The level already has its driver, so the call is refused and Error is replaced with the
        // localized text.
        EXPECT_FALSE(Scene.Level->Listen(Error)) << "a second listen";
        EXPECT_EQ(std::string(*Error), LocalizeError("NetAlready", "Engine"));
    });
}

TEST(NetListen, ALevelWithAClientIsAListenServer)
{
    RunInFreshProcess([] {
        FListenScene Scene;
        // The viewport is the only difference from the test above, and it turns the same Listen
        // call into that of a listen server.
        Scene.AddViewport();
        FString Error;
        ASSERT_TRUE(Scene.Level->Listen(Error)) << *Error;
        EXPECT_EQ(Scene.Info()->NetMode, NM_ListenServer);
    });
}

TEST(NetListen, ARefusedListenLeavesNoDriver)
{
    RunInFreshProcess([] {
        FListenScene Scene;
        // Makes the driver's start fail with this text, which must then reach both the caller's
        // Error and the log.
        UTestNetDriver::RefuseInitWith = "port taken";
        FString Error;
        EXPECT_FALSE(Scene.Level->Listen(Error));
        EXPECT_EQ(std::string(*Error), "port taken");
        // The failed driver is let go and the net mode stays standalone, so the level goes on as a
        // local game.
        EXPECT_EQ(Scene.Level->NetDriver, nullptr);
        EXPECT_TRUE(Scene.Logged("Failed to listen: port taken"));
        EXPECT_EQ(Scene.Info()->NetMode, NM_Standalone);

        // The refusal set above is still in force, yet the error is a different one: the missing
        // package is noticed before any driver is started.
        auto* Unsaved = MakeFixtureObject<ULevel>("Unsaved");
        EXPECT_FALSE(Unsaved->Listen(Error)) << "a level that no package holds";
        EXPECT_EQ(std::string(*Error), LocalizeError("NetListen", "Engine"));
    });
}

// A server's map load opens the level: the dedicated server, or a client's "?Listen".
TEST(NetListen, LoadingAMapToListenOpensTheLevel)
{
    RunInFreshProcess([] {
        FListenScene Scene;
        FString Error;
        // The option in the address is enough, and the test never calls Listen itself. The driver
        // has to be there by the time LoadMap returns.
        ULevel* Level = Scene.Engine->LoadMap(FTravelURL(nullptr, "TestMap?Listen", TRAVEL_Fresh), nullptr, nullptr,
                                              Error);
        ASSERT_NE(Level, nullptr) << *Error;
        ASSERT_NE(Level->NetDriver, nullptr);
        EXPECT_TRUE(Level->IsServer());
    });
}

TEST(NetListen, DemoRecordingAddsTheExtensionOnceAndAnswers)
{
    RunInFreshProcess([] {
        FListenScene Scene;
        struct FCase
        {
            const char* Command;
            const char* Opened; // the demo driver's map, "" when none was made
            const char* Answer;
        };
        // The extension is added unless the name already ends in it, in any case. "Duel" becomes
        // "Duel.dem" and "Final.DEM" stays as it is, but "a.dm" has a different ending and becomes
        // "a.dm.dem".
        const FCase Cases[] = {
            {"DEMOREC", "", "You must specify a filename"},
            {"DEMOREC Duel", "Duel.dem", "Demo recording started to Duel.dem"},
            {"demorec Final.DEM", "Final.DEM", "Demo recording started to Final.DEM"},
            {"DEMOREC a.dm", "a.dm.dem", "Demo recording started to a.dm.dem"},
        };
        for (const FCase& Case : Cases)
        {
            // Clears what the previous row left, so a row that opens nothing cannot pass or fail
            // on an old name or driver.
            UTestNetDriver::OpenedMap.clear();
            Scene.Level->DemoRecDriver = nullptr;
            UBOOL Handled = 0;
            const std::string Answer = Scene.LevelExec(Case.Command, &Handled);
            // The command counts as taken even without a filename: the answer is then a complaint,
            // not a pass to another handler.
            EXPECT_TRUE(Handled) << Case.Command;
            EXPECT_NE(Answer.find(Case.Answer), std::string::npos) << Case.Command << ": " << Answer;
            EXPECT_EQ(UTestNetDriver::OpenedMap, Case.Opened) << Case.Command;
            // An empty Opened means that no driver is expected, so the row without a filename must
            // leave the pointer null.
            EXPECT_EQ(Scene.Level->DemoRecDriver != nullptr, *Case.Opened != 0) << Case.Command;
            if (Scene.Level->DemoRecDriver)
            {
                EXPECT_EQ(Scene.Level->DemoRecDriver->Notify, static_cast<FNetworkNotify*>(Scene.Level));
            }
        }

        Scene.Level->DemoRecDriver = nullptr;
        UTestNetDriver::RefuseInitWith = "disk full";
        // The driver's reason is passed on in the answer, and the failed recording leaves no
        // driver behind.
        EXPECT_NE(Scene.LevelExec("DEMOREC Duel").find("Demo recording failed: disk full"), std::string::npos);
        EXPECT_EQ(Scene.Level->DemoRecDriver, nullptr);

    });
}

TEST(NetListen, DemoPlaybackCancelsThePendingLevelAndReportsItsFailure)
{
    RunInFreshProcess([] {
        FListenScene Scene;
        UBOOL Handled = 0;
        EXPECT_EQ(Scene.LevelExec("DEMOPLAY", &Handled), "You must specify a filename");
        EXPECT_TRUE(Handled);
        UTestNetDriver::RefuseInitWith = "no such demo";
        // The part from the question mark on is an option and not part of the name, so the log
        // below speaks of "Duel.dem".
        const std::string Answer = Scene.LevelExec("DEMOPLAY Duel?Quiet", &Handled);
        EXPECT_TRUE(Handled);
        EXPECT_NE(Answer.find("Demo playback failed: no such demo"), std::string::npos) << Answer;
        // The playback starts as a pending level, and its failure must clear that pointer or the
        // engine would go on waiting for it.
        EXPECT_EQ(Scene.Engine->GPendingLevel, nullptr);
        EXPECT_TRUE(Scene.Logged("Attempting to play demo Duel.dem"));

        // A command the level does not know gives no text and is reported as not taken, so others
        // can still handle it.
        EXPECT_FALSE(Scene.LevelExec("DEMOSTOP", &Handled).size());
        EXPECT_FALSE(Handled) << "other commands are not the level's";
        // This goes through the engine and not LevelExec. The driver still refuses to start, so
        // only Handled is checked: a recording that fails has nevertheless been taken.
        Scene.Exec("DEMOREC Duel", &Handled);
        EXPECT_TRUE(Handled) << "the game engine asks its level";
    });
}

// A level with drivers paces the game by them: a dedicated server by its tick rate within 10 to
// 120, a network client by its connection's speed, a listen server or demo by the demo driver's
// rate, else the client's cap.
TEST(NetListen, TheDriversPaceTheGame)
{
    RunInFreshProcess([] {
        FListenScene Scene;
        Scene.AddViewport();
        // The cap of 60 differs from the other rates in the table, so a result of 60 can only be
        // the client's cap.
        Scene.Engine->Client->MaxFrameRate = 60.0f;
        auto* Driver = MakeFixtureObject<UTestNetDriver>("PacingDriver");
        auto* Demo = MakeFixtureObject<UTestNetDriver>("PacingDemo");
        auto* Server = MakeFixtureObject<UTestConnection>("PacingServer");
        // This speed must give 40 frames a second, which is neither the cap of 60 nor the driver's
        // rate of 30, so the row shows that the connection sets the pace.
        Server->CurrentNetSpeed = 2600;
        Demo->NetServerMaxTickRate = 35;
        struct FCase
        {
            const char* Name;
            UBOOL bClient;
            UNetDriver* NetDriver;
            UNetConnection* ServerConnection;
            UNetDriver* DemoDriver;
            int32_t NetRate;
            float Expected;
        };
        // A dedicated server's 30 is used as it is, 3 is raised to 10 and 500 is lowered to 120. A
        // listen server ignores its driver's 30 and runs at the cap of 60, until a demo driver
        // brings it to 35.
        const FCase Cases[] = {
            {"dedicated", 0, Driver, nullptr, nullptr, 30, 30.0f},
            {"dedicated, slow", 0, Driver, nullptr, nullptr, 3, 10.0f},
            {"dedicated, fast", 0, Driver, nullptr, nullptr, 500, 120.0f},
            {"network client", 1, Driver, Server, nullptr, 30, 40.0f},
            {"listen server", 1, Driver, nullptr, nullptr, 30, 60.0f},
            {"listen server recording", 1, Driver, nullptr, Demo, 30, 35.0f},
            {"demo alone", 1, nullptr, nullptr, Demo, 30, 35.0f},
        };
        for (const FCase& Case : Cases)
        {
            // This global separates a dedicated server from the other kinds, even though the scene
            // has a viewport in every row.
            GIsClient = Case.bClient;
            Driver->NetServerMaxTickRate = Case.NetRate;
            Driver->ServerConnection = Case.ServerConnection;
            Scene.Level->NetDriver = Case.NetDriver;
            Scene.Level->DemoRecDriver = Case.DemoDriver;
            EXPECT_EQ(Scene.Engine->GetMaxTickRate(), Case.Expected) << Case.Name;
        }
        GIsClient = 1;
        // Detaches the test's drivers, so the level no longer refers to them when the scene is
        // torn down.
        Scene.Level->NetDriver = nullptr;
        Scene.Level->DemoRecDriver = nullptr;
    });
}
