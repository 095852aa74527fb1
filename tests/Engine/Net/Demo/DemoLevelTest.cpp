// Recording the test map into a demo and playing it back through the game engine: the
// recording's set-up and its file, the demo commands, and the playback's pending level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../Level/MapGameSupport.h"
#include "FileTestSupport.h"
#include "VoLocalizedText.h"
#include "VoNavigationClasses.h"
#include "VoNetClasses.h"
#include "VoPackage.h"
#include "VoPawnClasses.h"
#include "VoTestGameClasses.h"

namespace
{
constexpr float FRAME_SECONDS = 0.05f;

// The test map with a client's viewport and its player, whose demo device is the engine's own;
// demo files are written to and read from the game's Save folder.
struct FDemoScene : FMapGame
{
    FKeepingDevice Log;
    FOutputDevice* SavedLog = GLog;
    std::filesystem::path SavedFolder = std::filesystem::current_path();
    APlayerPawn* Player = nullptr;

    FDemoScene()
    {
        GLog = &Log;
        // The entry level, as the engine's start loads it, then the map again.
        FString Error;
        EXPECT_NE(Engine->LoadMap(FTravelURL(nullptr, "Entry", TRAVEL_Fresh), nullptr, nullptr, Error), nullptr);
        std::swap(Engine->GLevel, Engine->GEntry);
        Level = Engine->LoadMap(FTravelURL(nullptr, "TestMap", TRAVEL_Fresh), nullptr, nullptr, Error);
        EXPECT_NE(Level, nullptr) << *Error;
        AddViewport();
        Engine->Client->GameDetail = 1; // full detail: no actor of the map is ghosted
        GConfig->SetString("Engine.Engine", "DemoRecordingDevice", "Engine.DemoRecDriver");
        // The test's ini configures no driver: the demo links time out as a game's ini has them.
        SetDefaultSetting("ConnectionTimeout", 15.0f);
        SetDefaultSetting("InitialConnectTimeout", 500.0f);
        std::filesystem::current_path(SaveFolder());
        Player = static_cast<APlayerPawn*>(Level->SpawnActor(APlayerPawn::StaticClass()));
        Player->RemoteRole = ROLE_AutonomousProxy;
        Viewport()->Actor = Player;
        Player->Player = Viewport();
        if (AActor* Mover = Mover_())
            Mover->RemoteRole = ROLE_SimulatedProxy;
    }
    ~FDemoScene()
    {
        std::filesystem::current_path(SavedFolder);
        GLog = SavedLog;
    }

    static void SetDefaultSetting(const char* Name, float Value)
    {
        UClass* Class = UDemoRecDriver::StaticClass();
        UProperty* Setting = Class->FindPropertyByName(Name);
        ASSERT_NE(Setting, nullptr);
        std::memcpy(Class->Defaults.GetData() + Setting->Offset, &Value, sizeof(Value));
    }

    AActor* Mover_() const
    {
        for (int32_t i = 0; i < Engine->GLevel->Actors.Num(); i++)
            if (AActor* Actor = Engine->GLevel->Actors(i); Actor && Actor->IsA(ATestMover::StaticClass()))
                return Actor;
        return nullptr;
    }

    bool Logged(const std::string& Text) const
    {
        return std::find(Log.Texts.begin(), Log.Texts.end(), Text) != Log.Texts.end();
    }
    bool LoggedPart(const std::string& Part) const
    {
        return std::any_of(Log.Texts.begin(), Log.Texts.end(),
                           [&](const std::string& Line) { return Line.find(Part) != std::string::npos; });
    }

    std::string LevelExec(const char* Command, UBOOL* Handled = nullptr)
    {
        FStringOutputDevice Output;
        const UBOOL Took = Engine->GLevel->Exec(Command, Output);
        if (Handled)
            *Handled = Took;
        return *Output;
    }

    std::string LevelName() const { return Engine->GLevel->GetOuter()->GetName(); }

    // Records Frames frames of the map into Name.dem; the mover's location in each.
    std::vector<FVector> Record(const char* Name, int32_t Frames)
    {
        EXPECT_EQ(LevelExec((std::string("DEMOREC ") + Name).c_str()),
                  std::string("Demo recording started to ") + Name + ".dem");
        std::vector<FVector> Locations;
        for (int32_t i = 0; i < Frames; i++)
        {
            Engine->Tick(FRAME_SECONDS);
            Locations.push_back(Mover_()->Location);
        }
        EXPECT_EQ(LevelExec("STOPDEMO"), std::string("Demo ") + Name + ".dem stopped");
        return Locations;
    }
};

// The records of a demo file, read as the format says: frame, time, length 1 to 512, a packet
// whose last byte holds its end bit; false unless the records fill the file exactly.
bool ReadsToItsEnd(const std::string& Bytes, int32_t& Records)
{
    size_t At = 0;
    Records = 0;
    while (At < Bytes.size())
    {
        int32_t Length = 0;
        if (At + 16 > Bytes.size())
            return false;
        std::memcpy(&Length, Bytes.data() + At + 12, sizeof(Length));
        At += 16;
        if (Length < 1 || Length > 512 || At + Length > Bytes.size() || Bytes[At + Length - 1] == 0)
            return false;
        At += Length;
        Records++;
    }
    return true;
}

void InDemoScene(const std::function<void(FDemoScene&)>& Body)
{
    RunInFreshProcess([&] {
        FDemoScene Scene;
        try
        {
            Body(Scene);
        }
        catch (const std::string& Error)
        {
            ADD_FAILURE() << "fatal error: " << Error;
        }
    });
}
} // namespace

// A standalone level records for a client's view: a spectator joins the level, the packages are
// the level's, the welcome says CLIENTDEMO; the file holds whole records to its end.
TEST(DemoLevel, RecordingWritesTheLevelsPacketsAsRecords)
{
    InDemoScene([](FDemoScene& Scene) {
        Scene.Record("Run", 20);
        EXPECT_EQ(Scene.Engine->GLevel->DemoRecDriver, nullptr) << "STOPDEMO deleted the driver";
        EXPECT_TRUE(Scene.Logged("Closing down demo driver."));
        UClass* Spectator =
            UObject::LoadClass(APlayerPawn::StaticClass(), nullptr, "Engine.DemoRecSpectator", nullptr, 0, nullptr);
        ASSERT_NE(Spectator, nullptr);
        bool Spawned = false;
        for (int32_t i = 0; i < Scene.Level->Actors.Num(); i++)
            Spawned |= Scene.Level->Actors(i) && Scene.Level->Actors(i)->GetClass() == Spectator;
        EXPECT_TRUE(Spawned);
        const std::string Bytes = ReadFileBytes(Scene.SaveFolder() / "Run.dem");
        int32_t Records = 0;
        EXPECT_TRUE(ReadsToItsEnd(Bytes, Records));
        EXPECT_GT(Records, 5);
        UBOOL Handled = 1;
        Scene.LevelExec("STOPDEMO", &Handled);
        EXPECT_FALSE(Handled) << "no demo driver is left to take a second STOPDEMO";
    });
}

TEST(DemoLevel, TheDemoCommandsAnswerWhileADemoRuns)
{
    InDemoScene([](FDemoScene& Scene) {
        EXPECT_EQ(Scene.LevelExec("DEMOREC Duel"), "Demo recording started to Duel.dem");
        EXPECT_TRUE(Scene.Logged("Attempting to record demo Duel.dem"));
        EXPECT_EQ(Scene.LevelExec("DEMOREC Other"), "Demo recording currently active: Duel.dem");
        EXPECT_EQ(Scene.LevelExec("DEMOPLAY Other"), "Demo recording currently active: Duel.dem");
        UBOOL Handled = 1;
        Scene.LevelExec("SOCKETS", &Handled);
        EXPECT_FALSE(Handled) << "the demo driver takes only its own commands";
        EXPECT_EQ(Scene.LevelExec("STOPDEMO"), "Demo Duel.dem stopped");

        EXPECT_EQ(Scene.LevelExec("DEMOREC NoSuchFolder/Duel"),
                  "Demo recording failed: Couldn't open demo file NoSuchFolder/Duel.dem for writing");
        EXPECT_EQ(Scene.Engine->GLevel->DemoRecDriver, nullptr);
        EXPECT_EQ(Scene.LevelExec("DEMOPLAY Gone"),
                  "Demo playback failed: Couldn't open demo file Gone.dem for reading");
        EXPECT_EQ(Scene.Engine->GPendingLevel, nullptr);

        // A playback whose URL names no class for the viewer, in a game whose entry level's
        // starts do not name one either, is refused: the program plays on.
        for (int32_t i = 0; i < Scene.Engine->GEntry->Actors.Num(); i++)
        {
            if (auto* Start = Cast<AZETH_PlayerStart>(Scene.Engine->GEntry->Actors(i)))
                Start->Player = nullptr;
        }
        EXPECT_EQ(Scene.LevelExec("DEMOPLAY Duel?noframecap"),
                  std::string("Demo playback failed: ") + LocalizeError("LoadPlayerClass", "Engine"));
        EXPECT_EQ(Scene.Engine->GPendingLevel, nullptr);
        for (int32_t i = 0; i < 10; i++)
            Scene.Engine->Tick(FRAME_SECONDS);
        EXPECT_EQ(Scene.LevelName(), "TestMap");
    });
}

// A demo whose package is not installed, or that ends before its welcome, fails the travel
// instead of leaving it pending for ever.
TEST(DemoLevel, ADemoThatCannotBeEnteredFailsTheTravel)
{
    InDemoScene([](FDemoScene& Scene) {
        Scene.Record("Run", 5);
        // Only the first record, the package list without the welcome.
        const std::string Bytes = ReadFileBytes(Scene.SaveFolder() / "Run.dem");
        int32_t Length = 0;
        std::memcpy(&Length, Bytes.data() + 12, sizeof(Length));
        WriteFileBytes(Scene.SaveFolder() / "Cut.dem", Bytes.substr(0, 16 + Length));
        Scene.Exec("DEMOPLAY Cut?noframecap?Class=Engine.PlayerPawn");
        for (int32_t i = 0; i < 10 && Scene.Engine->GPendingLevel; i++)
            Scene.Engine->Tick(FRAME_SECONDS);
        EXPECT_EQ(Scene.Engine->GPendingLevel, nullptr) << "the travel failed";
        EXPECT_EQ(Scene.LevelName(), "TestMap");

        FTravelURL RunDemo;
        RunDemo.Map = "Run.dem";
        // A package that is not installed.
        UDemoPlayPendingLevel* Pending = UDemoPlayPendingLevel::Create(Scene.Engine, RunDemo);
        ASSERT_NE(Pending->DemoRecDriver, nullptr);
        UNetConnection* Link = Pending->DemoRecDriver->ServerConnection;
        Pending->NotifyReceivedText(Link, "USES GUID=0123456789ABCDEF0123456789ABCDEF PKG=NoSuchPackage FLAGS=1 SIZE=1 GEN=1");
        Pending->NotifyReceivedText(Link, "WELCOME LEVEL=TestMap LONE=0 CLIENTDEMO");
        EXPECT_TRUE(Scene.Logged("Don't have package for demo: NoSuchPackage"));
        EXPECT_STREQ(*Pending->FailureText, "Don't have package for demo: NoSuchPackage");
        EXPECT_FALSE(Pending->LoginSucceeded);
        EXPECT_EQ(Link->State, USOCK_Closed);
        delete Pending;

        // Names are plain, as from a server.
        Pending = UDemoPlayPendingLevel::Create(Scene.Engine, RunDemo);
        Link = Pending->DemoRecDriver->ServerConnection;
        Pending->NotifyReceivedText(Link, "WELCOME LEVEL=..\\System\\Core LONE=0 SERVERDEMO");
        EXPECT_FALSE(Pending->LoginSucceeded);
        EXPECT_NE(std::string(*Pending->FailureText).find("Bad map name"), std::string::npos);
        delete Pending;
        Pending = UDemoPlayPendingLevel::Create(Scene.Engine, RunDemo);
        Link = Pending->DemoRecDriver->ServerConnection;
        Pending->NotifyReceivedText(Link, "USES GUID=0123456789ABCDEF0123456789ABCDEF PKG=../Core FLAGS=1");
        EXPECT_NE(std::string(*Pending->FailureText).find("Bad package name"), std::string::npos);
        delete Pending;

        // A server's demo plays through a spectator without "3rdperson".
        Pending = UDemoPlayPendingLevel::Create(Scene.Engine, RunDemo);
        Link = Pending->DemoRecDriver->ServerConnection;
        Pending->NotifyReceivedText(Link, "WELCOME LEVEL=TestMap LONE=0 SERVERDEMO");
        EXPECT_TRUE(Pending->LoginSucceeded);
        EXPECT_EQ(Pending->URL.Map, FString("TestMap"));
        EXPECT_TRUE(static_cast<UDemoRecDriver*>(Pending->DemoRecDriver)->ThirdPerson);
        delete Pending;
    });
}

// A server records for a spectator's view: SERVERDEMO.
TEST(DemoLevel, AServerRecordsAServerDemo)
{
    InDemoScene([](FDemoScene& Scene) {
        Scene.Info()->NetMode = NM_ListenServer;
        Scene.Record("Served", 3);
        const std::string Bytes = ReadFileBytes(Scene.SaveFolder() / "Served.dem");
        Scene.Exec("DEMOPLAY Served?noframecap?Class=Engine.PlayerPawn");
        for (int32_t i = 0; i < 40 && Scene.Engine->GPendingLevel; i++)
            Scene.Engine->Tick(FRAME_SECONDS);
        EXPECT_TRUE(Scene.LoggedPart("DemoPlayPendingLevel received: WELCOME LEVEL=TestMap LONE=0 SERVERDEMO"));
    });
}

// A recording played back into the level it came from: the pending level loads the map again and
// a pawn of the recording, or with "3rdperson" a spectator at the first player start, becomes the
// viewport's actor. A name with a dot in it is still a file name, not a server to join.
TEST(DemoLevel, PlaybackAttachesTheViewerToTheRecordedLevel)
{
    struct FCase
    {
        const char* Command;
        const char* Played;
        bool ThirdPerson;
    };
    const FCase Cases[] = {
        {"DEMOPLAY Run?noframecap?Class=Engine.PlayerPawn", "Run.dem", false},
        {"DEMOPLAY Run.dem?noframecap?Class=Engine.PlayerPawn", "Run.dem", false},
        {"DEMOPLAY Run?noframecap?3rdperson?Class=Engine.PlayerPawn", "Run.dem", true},
        {"DEMOPLAY Run.Old?noframecap?Class=Engine.PlayerPawn", "Run.Old.dem", false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Command);
        InDemoScene([&](FDemoScene& Scene) {
            Scene.Record("Run", 20);
            std::filesystem::copy_file(Scene.SaveFolder() / "Run.dem", Scene.SaveFolder() / "Run.Old.dem");
            APlayerPawn* Recorded = Scene.Player;
            Scene.Exec(Case.Command);
            EXPECT_TRUE(Scene.Logged(std::string("Attempting to play demo ") + Case.Played));
            ASSERT_NE(Scene.Engine->GPendingLevel, nullptr) << "the playback began";
            for (int32_t i = 0; i < 40 && Scene.Engine->GPendingLevel; i++)
                Scene.Engine->Tick(FRAME_SECONDS);
            EXPECT_EQ(Scene.Engine->GPendingLevel, nullptr) << "the map of the demo loaded";
            ULevel* Played = Scene.Engine->GLevel;
            ASSERT_NE(Played->DemoRecDriver, nullptr);
            UNetConnection* Link = Played->DemoRecDriver->ServerConnection;
            ASSERT_NE(Link, nullptr);
            // The level reads the records that follow the welcome from its first tick on.
            for (int32_t i = 0; i < 5 && Link->State == USOCK_Pending; i++)
                Scene.Engine->Tick(FRAME_SECONDS);
            EXPECT_EQ(Link->State, USOCK_Open) << "the viewer was attached";
            APlayerPawn* Viewer = Scene.Viewport()->Actor;
            ASSERT_NE(Viewer, nullptr);
            EXPECT_NE(Viewer, Recorded);
            EXPECT_EQ(Viewer->XLevel, Played);
            EXPECT_EQ(Viewer->Player, Scene.Viewport());
            EXPECT_EQ(Link->Actor, Viewer);
            EXPECT_EQ(Viewer->Transition, 3) << "the viewer took the level's music at once";
            if (Case.ThirdPerson)
            {
                EXPECT_STREQ(Viewer->GetClass()->GetName(), "Spectator");
                EXPECT_TRUE(Viewer->bAdmin);
                EXPECT_EQ(Viewer->Physics, PHYS_Flying);
                EXPECT_EQ(Viewer->Role, ROLE_Authority);
                EXPECT_EQ(Viewer->ShowFlags, 0x1C80Cu);
                EXPECT_EQ(Viewer->RendMap, 5);
            }
            for (int32_t i = 0; i < 30 && Link->State != USOCK_Closed; i++)
                Scene.Engine->Tick(FRAME_SECONDS);
            EXPECT_EQ(Link->State, USOCK_Closed) << "the demo ran to its end";
            EXPECT_FALSE(Scene.LoggedPart("Failed to read demo file packet"));
        });
    }
}

// A level of more replicated actors than the demo link has channels records what fits; the rest
// wait for a channel, as on a server's links, instead of stopping the program.
TEST(DemoLevel, ALevelOfMoreActorsThanChannelsRecordsWhatFits)
{
    InDemoScene([](FDemoScene& Scene) {
        constexpr int32_t Crowd = 1100;
        for (int32_t i = 0; i < Crowd; i++)
        {
            AActor* Actor = Scene.Level->SpawnActor(AActor::StaticClass(), NAME_None, nullptr, nullptr,
                                                    FVector(0.f, 0.f, 0.f), FRotator(), nullptr, 1);
            ASSERT_NE(Actor, nullptr);
            Actor->RemoteRole = ROLE_SimulatedProxy;
        }
        Scene.Record("Crowd", 3);
        const std::string Bytes = ReadFileBytes(Scene.SaveFolder() / "Crowd.dem");
        int32_t Records = 0;
        EXPECT_TRUE(ReadsToItsEnd(Bytes, Records));
        EXPECT_GT(Records, 10);
    });
}
