// The game engine over the fixture game with the test host's stand-ins: the frame-rate limit,
// the end of the game when the last window closes, what browsing refuses and the hub stack of
// a loaded game.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "FileTestSupport.h"
#include "../../FixtureActorSupport.h"
#include "FixtureGameSupport.h"
#include "Level/GameEngine/VoGameEnginePrivate.h"
#include "CoreGlobals.h"
#include "VoFrameTimeStats.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPackageMap.h"
#include "VoPawnClasses.h"
#include "VoProp.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"
#include "VoSystemClass.h"
#include "VoTestGameClasses.h"

namespace
{
// A game engine that was never started: no level, no client unless the test gives one.
UGameEngine* MakeEngine()
{
    // A failed load only marks the test as failed and the helper goes on, because this is an
    // EXPECT and not an ASSERT.
    EXPECT_EQ(UObject::LoadPackage(nullptr, "TestGame", 0) != nullptr, true);
    FTravelURL::StaticInit();
    return KeepForTest(static_cast<UGameEngine*>(UObject::ConstructObject(
        UGameEngine::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError)));
}

UTestClient* MakeClient(UGameEngine* Engine)
{
    auto* Client = KeepForTest(static_cast<UTestClient*>(UObject::ConstructObject(
        UTestClient::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError)));
    Client->Init(Engine);
    Engine->Client = Client;
    return Client;
}

// Error is a fresh string on every call, so text from an earlier case in a loop cannot make a
// later one pass.
std::string BrowseError(UGameEngine* Engine, const FTravelURL& URL, UBOOL& Result)
{
    FString Error;
    Result = Engine->Browse(URL, nullptr, Error);
    return *Error;
}

// Here the URL constructor parses the text, with no base URL to inherit from. The link cases use
// the other overload because they fill in the Map field by hand.
std::string BrowseError(UGameEngine* Engine, const char* Text, UBOOL& Result)
{
    return BrowseError(Engine, FTravelURL(nullptr, Text, TRAVEL_Fresh), Result);
}

// A missing file reads as "(missing)", so a failed comparison shows that the file was absent
// instead of stopping on the read.
std::string ReadText(const std::filesystem::path& File)
{
    return std::filesystem::exists(File) ? ReadFileBytes(File) : "(missing)";
}
}

FRESH_ENGINE_TEST(GameEngine, TheTickRateIsTheClientsCapWithoutALevel)
{
    // With neither level nor client there is nothing to take a rate from and the result is 0. Once
    // a client is attached, its MaxFrameRate of 60 comes back unchanged.
    UGameEngine* Engine = MakeEngine();
    EXPECT_EQ(Engine->GetMaxTickRate(), 0.0f);
    UTestClient* Client = MakeClient(Engine);
    Client->MaxFrameRate = 60.0f;
    EXPECT_EQ(Engine->GetMaxTickRate(), 60.0f);
}

FRESH_ENGINE_TEST(GameEngine, ClosingTheLastWindowEndsTheGame)
{
    UGameEngine* Engine = MakeEngine();
    MakeClient(Engine);
    // Taken before the tick to show that a tick which finds no window left asks for the exit and
    // does not count a frame.
    const uint64_t Frames = GFrameCounter;
    Engine->Tick(0.05f);
    EXPECT_TRUE(GIsRequestingExit);
    EXPECT_EQ(GFrameCounter, Frames);
    // The exit request is a global, so it is lowered again and does not outlive the test.
    GIsRequestingExit = 0;
}

FRESH_ENGINE_TEST(GameEngine, BrowsingRefusesLinksAndSavesOutsideTheirFolders)
{
    UGameEngine* Engine = MakeEngine();
    UBOOL Result = 1;
    for (const char* Link : {"missing.tarvex", "..\\System\\Default.tarvex", "Maps/x.tarvex"})
    {
        FTravelURL URL;
        // Map is set directly, so the check on links is tried with exactly this text and not with
        // what URL parsing would make of it.
        URL.Map = Link;
        EXPECT_NE(BrowseError(Engine, URL, Result).find("InvalidLink"), std::string::npos) << Link;
        EXPECT_FALSE(Result);
    }
    // Three ways out of the save folder: climbing with "..", a drive letter and a subfolder.
    // "C:x.vxs" contains no slash at all, so a check for separators alone would let it through.
    for (const char* Load : {"Index.vxm?load=..\\System\\Default.ini", "Index.vxm?load=C:x.vxs",
                             "Index.vxm?load=Save/x.vxs"})
    {
        EXPECT_NE(BrowseError(Engine, Load, Result).find("InvalidUrl"), std::string::npos) << Load;
        EXPECT_FALSE(Result);
    }
    // A pop returns false with an empty error, so a false result does not always come with a
    // message to show.
    EXPECT_EQ(BrowseError(Engine, "Index.vxm?pop", Result), "");
    EXPECT_FALSE(Result);
}

FRESH_ENGINE_TEST(GameEngine, ALoadedGameRestoresItsSlotsHubStack)
{
    FFileTestFolder Save;
    GSys->SavePath = Save.Path().c_str();
    // Each file holds its own name as its content, so reading a hub file afterwards tells which
    // save it was copied from.
    for (const char* File : {"Save30.tqs", "Save31.tqs", "Save32.tqs", "Game0.tqs", "Game1.tqs", "Game2.tqs",
                             "Game3.tqs", "Game5.tqs"})
        WriteFileBytes(Save / File, File);
    // Slot 3 at depth 2 brings back depths 0 and 1: Save30 becomes Game0 and Save31 becomes Game1.
    // Save32 lies beyond the depth and is not used. The old Game2 and Game3 are deleted, or the
    // restored game could later return to hubs of the game it replaced.
    RestoreHubStack(3, 2);
    EXPECT_EQ(ReadText(Save / "Game0.tqs"), "Save30.tqs");
    EXPECT_EQ(ReadText(Save / "Game1.tqs"), "Save31.tqs");
    EXPECT_FALSE(std::filesystem::exists(Save / "Game2.tqs"));
    EXPECT_FALSE(std::filesystem::exists(Save / "Game3.tqs"));
    // The run of hub files ends at the first one missing.
    EXPECT_TRUE(std::filesystem::exists(Save / "Game5.tqs"));

    // A slot of two digits would read another slot's files ("Save123" is slot 1 at depth 23).
    WriteFileBytes(Save / "Game0.tqs", "kept");
    WriteFileBytes(Save / "Save120.tqs", "other");
    // Slot 12 at depth 0 would be "Save120.tqs", which is also slot 1 at depth 20. The call must
    // therefore leave both the current hub file and that save as they were.
    RestoreHubStack(12, 1);
    EXPECT_EQ(ReadText(Save / "Game0.tqs"), "kept");
    EXPECT_TRUE(std::filesystem::exists(Save / "Save120.tqs"));
}

FRESH_ENGINE_TEST(GameEngine, AScriptLayoutThatMovedAMemberIsFatal)
{
    // The untouched layout has to pass first, otherwise the error below could come from some other
    // member.
    EXPECT_EQ(FatalErrorOf([] { CheckLevelLayout(); }), "");
    UProperty* Owner = AActor::StaticClass()->FindPropertyByName("Owner");
    const int32_t Native = Owner->Offset;
    // Moves only the script side's idea of the member; the C++ offset stays. With a native offset
    // of 40 the message would read "Script=48 C++=40".
    Owner->Offset += 8;
    EXPECT_EQ(FatalErrorOf([] { CheckLevelLayout(); }),
              "Class Actor Member Owner problem: Script=" + std::to_string(Native + 8) + " C++=" +
                  std::to_string(Native));
    // The property belongs to the shared Actor class, so its offset must be put back before
    // anything else reads Owner through it.
    Owner->Offset = Native;
}

FRESH_ENGINE_TEST(GameEngine, StaticActorsComeFirstAndEmptySlotsGo)
{
    auto* Level = MakeFixtureObject<ULevel>("Level");
    const char* Names[] = {"Info", "Brush", "Moving", "Wall", "Door", "Lamp"};
    AActor* Actors[6];
    for (int32_t i = 0; i < 6; i++)
    {
        Actors[i] = MakeFixtureObject<AActor>(Names[i]);
        Level->Actors.AddItem(Actors[i]);
    }
    // Wall and Lamp become static on either side of the non-static Door, so the ordering has to
    // move actors and cannot just find a boundary.
    Actors[3]->bStatic = Actors[5]->bStatic = 1;
    // Opens a slot between Wall and Door. The list is then Info, Brush, Moving, Wall, empty, Door,
    // Lamp: seven slots, of which six must remain.
    Level->Actors.Insert(4);
    Level->Actors(4) = nullptr;
    OrderActors(Level);
    ASSERT_EQ(Level->Actors.Num(), 6);
    // Info and Brush keep the first two places although neither is static. The static actors
    // follow in their old relative order, then the others in theirs.
    const char* Expected[] = {"Info", "Brush", "Wall", "Lamp", "Moving", "Door"};
    for (int32_t i = 0; i < 6; i++)
        EXPECT_STREQ(Level->Actors(i)->GetName(), Expected[i]) << i;
    // Index 4 is Moving, the first actor after the two fixed places and the two static actors.
    EXPECT_EQ(Level->FirstTickedIndex, 4);
}

FRESH_ENGINE_TEST(GameEngine, DuplicateActorsAreLoggedNotRemoved)
{
    FKeptGlobalDevices Devices;
    TArray<AActor*> Actors;
    AActor* First = MakeFixtureObject<AActor>("First");
    AActor* Twin = MakeFixtureObject<AActor>("Twin");
    // The fractions show that the logged position is rounded and not cut off: 1.4, 2.6 and -3.5
    // appear as 1, 3 and -4.
    First->Location = Twin->Location = FVector(1.4f, 2.6f, -3.5f);
    Actors.AddItem(First);
    Actors.AddItem(Twin);
    // The same pointer a second time is a different fault from two actors sharing a place, and it
    // has its own message below.
    Actors.AddItem(First);
    LogDuplicateActors(Actors);
    EXPECT_EQ(Actors.Num(), 3);
    const auto& Lines = Devices.Log.Texts;
    EXPECT_NE(std::find(Lines.begin(), Lines.end(),
                        "ACTOR ERROR: Duplicate actors ('First' and 'Twin') found occupying same world location "
                        "(JumpPos 1 3 -4)"),
              Lines.end());
    EXPECT_NE(std::find(Lines.begin(), Lines.end(),
                        "ACTOR ERROR: Duplicate entries in the actor array point to the same actor 'First'"),
              Lines.end());
}

FRESH_ENGINE_TEST(GameEngine, AMissionMapNamesItsDialogPrefix)
{
    struct FCase
    {
        const char* Package;
        const char* LevelName;
        const char* Prefix;
    };
    // The prefix is the M, in either case, and its two digits, copied as written: "M07B" loses its
    // B and "m12" stays whole. "MX1" begins with M but has no digits after it, so it gets an empty
    // prefix, as "Entry" does.
    for (const FCase& Case : {FCase{"M07B", "M07B", "M07"}, FCase{"m12", "m12", "m12"}, FCase{"Entry", "Entry", ""},
                              FCase{"MX1", "MX1", ""}})
    {
        UPackage* Package = UObject::FindOrCreatePackage(nullptr, Case.Package);
        // Every level object here is called "MyLevel", so the expected name can only come from the
        // package that holds it.
        auto* Level = KeepForTest(static_cast<ULevel*>(
            UObject::ConstructObject(ULevel::StaticClass(), Package, FName("MyLevel"), 0, nullptr, GError)));
        Level->Actors.AddItem(MakeFixtureObject<ALevelInfo>("Info"));
        FString Prefix;
        EXPECT_STREQ(*LevelNameAndDialogPrefix(Level, Prefix), Case.LevelName);
        EXPECT_STREQ(*Prefix, Case.Prefix) << Case.Package;
    }
}

namespace
{
// A game engine drawing a level through the stand-ins: a client with one viewport, its
// console, the renderer, and a player in a level of a level info and an empty model.
struct FDrawRun
{
    // The initialisers run in the order of declaration and build on each other: the client needs
    // the engine, the viewport the client and the device the viewport. Reordering these members
    // would read pointers not yet set.
    UGameEngine* Engine = MakeEngine();
    UTestClient* Client = MakeClient(Engine);
    UTestViewport* Viewport = static_cast<UTestViewport*>(Client->NewViewport(NAME_None));
    UTestRenderDevice* Device = static_cast<UTestRenderDevice*>(Viewport->RenDev);
    UTestConsole* Console = MakeFixtureObject<UTestConsole>("Console");
    UTestRender* Render = MakeFixtureObject<UTestRender>("Render");
    ULevel* Level = MakeFixtureObject<ULevel>("Level");
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("Info");
    AZETH_PlayerPawn* Player = MakeFixtureObject<AZETH_PlayerPawn>("Player");

    FDrawRun()
    {
        RegisterEngineEventNames();
        Engine->Render = Render;
        Viewport->Console = Console;
        Console->Init(Viewport);
        Level->Actors.AddItem(Info);
        Level->Model = MakeFixtureObject<UModel>("Model");
        // The player needs two links: Level points to the level info actor, XLevel to the level
        // object that holds the actors.
        Player->Level = Info;
        Player->XLevel = Level;
        Viewport->Actor = Player;
        Engine->GLevel = Level;
        // A global that stays raised for the lifetime of this object; the destructor lowers it
        // even when an ASSERT leaves the test early.
        GIsRunning = 1;
    }
    ~FDrawRun() { GIsRunning = 0; }
};
}

FRESH_ENGINE_TEST(GameEngine, AFrameLocksWithTheClampedFlashAndDrawsTheWorldOnce)
{
    FDrawRun Run;
    // Without this the player's flash is ignored and the device gets the neutral 0.5, as the fog
    // test shows.
    Run.Client->ScreenFlashes = 1;
    Run.Player->FlashScale = FVector(2.0f, 2.0f, 2.0f);
    Run.Player->Location = FVector(10.0f, 20.0f, 30.0f);
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    EXPECT_EQ(Run.Device->LastFlashScale.X, 1.0f);
    EXPECT_EQ(Run.Device->LastFlashScale.Y, 1.0f);
    EXPECT_EQ(Run.Device->LastFlashScale.Z, 1.0f);
    EXPECT_EQ(Run.Device->LastLockFlags, 0u);
    EXPECT_EQ(Run.Render->WorldDraws, 1);
    EXPECT_EQ(Run.Render->PreRenders, 1);
    EXPECT_EQ(Run.Render->PostRenders, 1);
    EXPECT_EQ(Run.Render->Finishes, 1);
    EXPECT_EQ(Run.Render->LastLocation.X, 10.0f);
    EXPECT_EQ(Run.Console->PreRenders, 1);
    EXPECT_EQ(Run.Console->PostRenders, 1);
    EXPECT_EQ(Run.Device->ScreenFlashes, 1);
    EXPECT_EQ(Run.Device->Unlocks, 1);
    // The canvas outlives the frame, so it must not go on pointing at render data that was valid
    // only during the draw.
    EXPECT_EQ(Run.Viewport->Canvas->RenderPtr, nullptr);

    // A console that hides the world keeps the overlays.
    Run.Console->bHideWorld = 1;
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    // The counters add up over both draws: the world count stays at 1 from the first, while the
    // console's rises to 2.
    EXPECT_EQ(Run.Render->WorldDraws, 1);
    EXPECT_EQ(Run.Console->PostRenders, 2);
}

// Under the harness every frame time comes from its fixed clock, the map's start too: a frame
// drawn 0.1 s after the map began is 100 ms long and 0.1 s in, however long it really took.
FRESH_ENGINE_TEST(GameEngine, FrameTimesUnderTheHarnessComeFromItsFixedClock)
{
    FDrawRun Run;
    GFixedClockOn = 1;
    // The clock has to be fixed before BeginMap, which takes the map's start time from it.
    GFixedClock = 100.0;
    GFrameTimeStats.BeginMap("Level");
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    GFixedClock = 100.1;
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    GFixedClockOn = 0;
    EXPECT_EQ(GFrameTimeStats.LastTime, 100.1);
    // Two draws enclose a single interval, from 100.0 to 100.1, so one frame is counted.
    EXPECT_EQ(GFrameTimeStats.MapFrames, 1);
    EXPECT_NEAR(GFrameTimeStats.SlowestMs, 100.0f, 0.01f);
    EXPECT_NEAR(GFrameTimeStats.SlowestAt, 0.1f, 1e-5f);
}

FRESH_ENGINE_TEST(GameEngine, AFoggedZoneClearsTheScreenInItsFogColour)
{
    FDrawRun Run;
    Run.Info->DistanceFogging = 2000.0f;
    // Divided by 255, the colour bytes 51, 102 and 153 give 0.2, 0.4 and 0.6. The alpha of 7 is
    // there to show that it is not passed on: the clear colour's W stays 0.
    Run.Info->DistanceFogColor = FColor(51, 102, 153, 7);
    // The zone's fog switch is off: its fog distance alone clears nothing.
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    EXPECT_EQ(Run.Device->LastLockFlags, 0u);
    Run.Info->bDistanceFog = 1;
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    EXPECT_EQ(Run.Device->LastLockFlags, 1u);
    EXPECT_FLOAT_EQ(Run.Device->LastClear.X, 0.2f);
    EXPECT_FLOAT_EQ(Run.Device->LastClear.Y, 0.4f);
    EXPECT_FLOAT_EQ(Run.Device->LastClear.Z, 0.6f);
    EXPECT_EQ(Run.Device->LastClear.W, 0.0f);
    // Flashes off: the neutral flash whatever the player's.
    EXPECT_EQ(Run.Device->LastFlashScale.X, 0.5f);
}

FRESH_ENGINE_TEST(GameEngine, PrecachingHappensOnceAndARefusedLockSkipsTheFrame)
{
    FDrawRun Run;
    Run.Device->PrecacheOnFlush = 1;
    // With the lock refused nothing is drawn, yet the precache must still run and lower its flag,
    // or it would run again on the next frame.
    Run.Viewport->RefuseLock = 1;
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    EXPECT_EQ(Run.Render->PreRenders, 0);
    EXPECT_EQ(Run.Render->Precaches, 1);
    EXPECT_EQ(Run.Device->PrecacheOnFlush, 0);
    // The level action is back at 0 after the precache, even though the frame itself was skipped.
    EXPECT_EQ(Run.Info->LevelAction, 0);
    Run.Viewport->RefuseLock = 0;
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    EXPECT_EQ(Run.Render->Precaches, 1);
    EXPECT_EQ(Run.Render->PreRenders, 1);
}

// A player recording a movie holds the game at 15 frames a second and saves every drawn frame,
// a skipped one too, as the next "Movie%4i.bmp".
FRESH_ENGINE_TEST(GameEngine, ARecordedMovieSavesEveryFrameAtFifteenFramesASecond)
{
    FFileTestFolder Folder;
    // The movie files are written to the working directory, so the test moves into its own folder
    // and goes back at the end, before that folder object is destroyed.
    const std::filesystem::path Saved = std::filesystem::current_path();
    std::filesystem::current_path(Folder.Path());
    FDrawRun Run;
    Run.Client->MaxFrameRate = 60.0f;
    Run.Info->Player = Run.Player;
    EXPECT_EQ(Run.Engine->GetMaxTickRate(), 60.0f);
    Run.Player->bRecordMovie = 1;
    // Starting at 9 takes the number from one digit to two. The name pads it with blanks to four
    // places, giving "   9" and then "  10".
    Run.Player->MovieFrame = 9;
    EXPECT_EQ(Run.Engine->GetMaxTickRate(), 15.0f);
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    // The second frame is refused its lock but is still saved, as number 10, which leaves the
    // counter at 11.
    Run.Viewport->RefuseLock = 1;
    Run.Engine->Draw(Run.Viewport, 1, nullptr, nullptr);
    EXPECT_TRUE(std::filesystem::exists("Movie   9.bmp"));
    EXPECT_TRUE(std::filesystem::exists("Movie  10.bmp"));
    EXPECT_EQ(Run.Player->MovieFrame, 11);
    std::filesystem::current_path(Saved);
}

// A saved level's sounds play again on their actors, oldest first; every record goes, those of a
// sound that no longer loads too, and the records the replay makes stay.
FRESH_ENGINE_TEST(GameEngine, ALoadedLevelReplaysItsSoundRecordsOnce)
{
    auto* Audio = MakeTestHostObject<UTestAudio>(UObject::GetTransientPackage(), "Audio");
    Audio->bKeepRecords = 1;
    auto* Level = MakeFixtureObject<ULevel>("Level");
    auto* Actor = MakeFixtureObject<AActor>("Speaker");
    Actor->XLevel = Level;
    Actor->Location = FVector(1.0f, 2.0f, 3.0f);
    // A sound of a package on disk, as a saved level's records name them.
    UObject* TestGame = UObject::LoadPackage(nullptr, "TestGame", LOAD_FatalOnFail);
    auto* Sound = MakeTestHostObject<USound>(TestGame, "Boom");
    // The older record names a package that does not exist. It must be dropped without stopping
    // the replay of the one after it.
    AddSoundRecord(Level->SoundRecords, Actor, 7, "NoSuchPackage.Gone", 0.5f, 100.0f, 1.0f, 0.0f);
    AddSoundRecord(Level->SoundRecords, Actor, 9, Sound->GetPathText(), 0.25f, 200.0f, 1.0f, 0.0f);
    ReplaySoundRecords(Level, Audio);
    ASSERT_EQ(Audio->Played.size(), 1u);
    EXPECT_EQ(Audio->Played[0].Actor, Actor);
    EXPECT_EQ(Audio->Played[0].Id, 9);
    EXPECT_EQ(Audio->Played[0].Sound, Sound);
    EXPECT_EQ(Audio->Played[0].Location.Z, 3.0f);
    EXPECT_EQ(Audio->Played[0].Volume, 0.25f);
    // Both old records are gone and the replay of sound 9 has added one. Had the old ones been
    // kept, there would be three.
    ASSERT_EQ(Level->SoundRecords.Num(), 1);
    EXPECT_EQ(Level->SoundRecords(0).Id, 9);
}

// A server's clients need the level's package, the configured server packages and the package of
// the game info's class, numbered in the net driver's master map.
FRESH_ENGINE_TEST(GameEngine, TheServerPackageMapHoldsTheLevelServerAndGamePackages)
{
    UGameEngine* Engine = MakeEngine();
    const std::string Map = std::string(FixtureFolder()) + "/Game/Maps/TestMap.vxm";
    auto* Level = static_cast<ULevel*>(
        KeepForTest(UObject::LoadObject(ULevel::StaticClass(), nullptr, "MyLevel", Map.c_str(), 0, nullptr)));
    // The lines below use the level at once, so a failed load has to end the test here.
    ASSERT_NE(Level, nullptr);
    // The object's class lives in TestGame, and this is the only reason that package is expected
    // in the map.
    Level->GetLevelInfo()->Game = MakeFixtureObject<ATestGameInfo>("Game");
    auto* Driver = MakeFixtureObject<UDemoRecDriver>("Driver");
    Driver->MasterMap = MakeFixtureObject<UPackageMap>("MasterMap");
    Engine->ServerPackages.AddItem(FString("Engine"));
    Engine->BuildServerPackageMap(Driver, Level);
    for (const char* Package : {"TestMap", "Engine", "TestGame"})
        EXPECT_TRUE(Driver->MasterMap->HasPackage(UObject::FindObject(UPackage::StaticClass(), nullptr, Package)))
            << Package;
    // An index above zero shows that the packages were also given their object numbers and not
    // merely listed.
    EXPECT_GT(Driver->MasterMap->GetMaxObjectIndex(), 0);
}
