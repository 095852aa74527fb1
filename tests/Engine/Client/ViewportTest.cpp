// The viewport's life (what it owns and lets go, the frame bracket with its hit stack, the
// drag), its console commands, and the order in which a command nobody took reaches the
// console's script and the player's chain.
#include <SDL3/SDL_clipboard.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "ViewportTestSupport.h"
#include "VoGameplayClasses.h"
#include "VoItemClasses.h"
#include "VoLocalizedText.h"
#include "VoPlatform.h"

namespace
{
// A script receiver that records its turn and takes nothing.
template<class TBase> class TRecorder : public TBase
{
public:
    // Returning 0 declines the line, so the walk moves on to the next receiver. Each offer adds
    // one label, so GOffered holds the order of the walk, and a receiver reached twice appears in
    // it twice.
    UBOOL ExecScriptCommand(const char*, FOutputDevice&, UObject*) override
    {
        GOffered.emplace_back(Label);
        return 0;
    }
    const char* Label = "";
};

// Binary mode keeps the \r\n line ends exactly as the tests spell them. The temporary stream
// closes at the end of the statement, so the file is complete before a command reads it.
void WriteText(const char* Name, const std::string& Text)
{
    std::ofstream(Name, std::ios::binary) << Text;
}
}

// The two cases separate "clear the listener" from "clear it only if it is this viewport": when
// the audio listens through the other viewport, that pointer must survive the destruction.
FRESH_ENGINE_TEST(ViewportLife, DestroyLetsGoOfWhatTheViewportOwns)
{
    struct FCase
    {
        bool bListener; // the audio listens through this viewport
    };
    for (const FCase& Case : {FCase{true}, FCase{false}})
    {
        FViewportScene Scene;
        FStandIn<FListenerAudio> Audio;
        Scene.Engine.Object->Audio = Audio.Object;
        // Serves as the other listener, and also shows that Destroy takes only its own entry out
        // of the client's list, where this one must remain.
        UViewport* Other = Scene.Client->NewViewport(FName("Other"));
        Audio.Object->Listener = Case.bListener ? Scene.Viewport : Other;
        // The console is set here so that the null check after Destroy has something to prove; the
        // canvas and the input are already there, as the next two assertions confirm.
        Scene.Viewport->Console = MakeFixtureObject<UTestConsole>("Console");
        ASSERT_NE(Scene.Viewport->Canvas, nullptr);
        ASSERT_NE(Scene.Viewport->Input, nullptr);
        EXPECT_EQ(Scene.Viewport->Canvas->Viewport, Scene.Viewport) << "the canvas is bound at construction";
        GIsRunning = 0;
        // Destroy is called directly, without freeing the viewport, so its fields can still be
        // read below.
        Scene.Viewport->Destroy();
        EXPECT_EQ(Audio.Object->Listener, Case.bListener ? nullptr : Other);
        EXPECT_EQ(Scene.Viewport->Input, nullptr);
        EXPECT_EQ(Scene.Viewport->Console, nullptr);
        EXPECT_EQ(Scene.Viewport->Canvas, nullptr);
        EXPECT_EQ(Scene.Viewport->RenDev, nullptr);
        ASSERT_EQ(Scene.Client->Viewports.Num(), 1);
        EXPECT_EQ(Scene.Client->Viewports(0), Other);
    }
}

FRESH_ENGINE_TEST(ViewportLife, TheHitStackMustBeEmptyAtTheUnlock)
{
    FViewportScene Scene;
    UViewport* Viewport = Scene.Viewport;
    // A pop with nothing pushed must be fatal, and the text of the error has to name the stack's
    // count.
    EXPECT_NE(FatalErrorOf([&] { Viewport->PopHit(0); }).find("HitSizes.Num()"), std::string::npos);

    uint8_t HitData[64];
    int32_t HitSize = sizeof(HitData);
    // Passing a hit buffer is what turns hit testing on; the lock test below passes null and finds
    // HitTesting at 0.
    ASSERT_TRUE(Viewport->Lock(FPlane(), FPlane(), FPlane(), 0, HitData, &HitSize));
    EXPECT_EQ(Viewport->HitTesting, 1);
    HHitProxy Hit;
    // The size given here is written into the proxy and also remembered by the viewport: PopHit(1)
    // below names no size, yet the device is told 12 along with the 1.
    Viewport->PushHit(Hit, 12);
    EXPECT_EQ(Hit.Size, 12);
    // One entry is still on the stack, so this unlock must fail. The failure leaves the entry in
    // place, which lets the pop and the second unlock after it go through normally.
    EXPECT_NE(FatalErrorOf([&] { Viewport->Unlock(1); }).find("HitSizes.Num()==0"), std::string::npos);
    Viewport->PopHit(1);
    Viewport->Unlock(1);
    const auto Pushed = Scene.Device->RecordsOf("PushHit");
    const auto Popped = Scene.Device->RecordsOf("PopHit");
    ASSERT_EQ(Pushed.size(), 1u);
    EXPECT_EQ(Pushed[0].Args, std::vector<double>{12});
    ASSERT_EQ(Popped.size(), 1u);
    EXPECT_EQ(Popped[0].Args, (std::vector<double>{12, 1}));
    EXPECT_EQ(Viewport->LastUpdateTime, Viewport->CurrentTime) << "a blitted frame was shown";
}

FRESH_ENGINE_TEST(ViewportLife, TheLockSetsTheFlatFlagForThePolygonMaps)
{
    struct FCase
    {
        int32_t RendMap;
        uint32_t PolyFlags;
    };
    FViewportScene Scene;
    // The maps that set the flag come first, so a flag left over from map 4 would show up in the
    // case of map 3. The flag has to be worked out afresh at each lock.
    for (const FCase& Case : {FCase{2, 0x10000}, FCase{4, 0x10000}, FCase{3, 0}, FCase{5, 0}})
    {
        Scene.Player->RendMap = Case.RendMap;
        const int32_t Frames = Scene.Viewport->FrameCount;
        // The 7 is only a value to recognise: it must arrive in LockFlags unchanged, while the
        // flat flag goes to LockPolyFlags alone.
        ASSERT_TRUE(Scene.Viewport->Lock(FPlane(), FPlane(), FPlane(), 7, nullptr, nullptr));
        EXPECT_EQ(Scene.Viewport->LockPolyFlags, Case.PolyFlags) << Case.RendMap;
        EXPECT_EQ(Scene.Viewport->LockFlags, 7u);
        EXPECT_EQ(Scene.Viewport->HitTesting, 0);
        EXPECT_EQ(Scene.Viewport->FrameCount, Frames + 1);
        Scene.Viewport->Unlock(0);
    }
}

FRESH_ENGINE_TEST(ViewportLife, ADragTellsTheEnginesMouseWhileTheGameRuns)
{
    FViewportScene Scene;
    std::vector<uint32_t>& Buttons = Scene.Engine.Object->MouseButtons;
    // SetDrag returns the state before the call, so the first drag gives 0 even though it is
    // stored.
    EXPECT_EQ(Scene.Viewport->SetDrag(1), 0) << "not running: stored only";
    EXPECT_TRUE(Buttons.empty());
    // Puts the state back to 0 before the game runs; otherwise the next SetDrag(1) would be no
    // change and the mouse would hear nothing.
    Scene.Viewport->SetDrag(0);
    GIsRunning = 1;
    EXPECT_EQ(Scene.Viewport->SetDrag(1), 0);
    EXPECT_EQ(Scene.Viewport->SetDrag(1), 1) << "no change, no call";
    EXPECT_EQ(Scene.Viewport->SetDrag(0), 1);
    GIsRunning = 0;
    // Three calls were made while running but only two changed the state: 8 is sent when the drag
    // starts and 16 when it ends.
    EXPECT_EQ(Buttons, (std::vector<uint32_t>{8, 16}));
}

FRESH_ENGINE_TEST(ViewportLife, TextWrittenToTheViewportGoesToItsConsole)
{
    FViewportScene Scene;
    // With no console set, the text has nowhere to go and must be dropped without an error.
    Scene.Viewport->Log("dropped");
    // Overriding one Serialize would hide the base class's other overloads of that name; the using
    // declaration keeps them visible.
    struct FKeepingConsole : public UConsole
    {
        using UConsole::Serialize;
        void Serialize(const char* Text, FName) override { Texts.emplace_back(Text); }
        std::vector<std::string> Texts;
    };
    FStandIn<FKeepingConsole> Keeping;
    Scene.Viewport->Console = Keeping.Object;
    Scene.Viewport->Log("kept");
    EXPECT_EQ(Keeping.Object->Texts, std::vector<std::string>{"kept"});
    // Keeping is declared after Scene and so destroyed first. Unhooking its console keeps the
    // viewport from holding a dangling pointer while the scene is torn down.
    Scene.Viewport->Console = nullptr;
}

// Every command counts as handled, also when it changes nothing.
FRESH_ENGINE_TEST(ViewportCommands, TheViewportsOwnCommandsSetTheActorsView)
{
    struct FCase
    {
        const char* Command;
        int32_t RendMap;
        int32_t ShowFlags;
    };
    // The rows run in order on one player, each starting from the state the last one left. RMODE 0
    // and RMODE 20 are out of range, so the 19 stays. SHOWACTORS adds 0x8 to 0x8000, giving
    // 0x8008, and HIDEWORLD then clears only 0x8000, leaving 0x8.
    const FCase Cases[] = {
        {"RMODE 19", 19, 0}, {"RMODE 0", 19, 0},         {"RMODE 20", 19, 0},         {"rmode 3", 3, 0},
        {"SHOWWORLD", 3, 0x8000}, {"SHOWACTORS", 3, 0x8008}, {"HIDEWORLD", 3, 0x8},     {"HIDEACTORS", 3, 0},
    };
    FViewportScene Scene;
    Scene.Player->RendMap = 5;
    Scene.Player->ShowFlags = 0;
    for (const FCase& Case : Cases)
    {
        EXPECT_EQ(Scene.Exec(Case.Command), 1) << Case.Command;
        EXPECT_EQ(Scene.Player->RendMap, Case.RendMap) << Case.Command;
        EXPECT_EQ(Scene.Player->ShowFlags, Case.ShowFlags) << Case.Command;
    }
    EXPECT_EQ(Scene.Exec("GETPING"), 1);
    EXPECT_EQ(Scene.Out.Texts.back(), "0");
    // SHOWALL works on the level's actors, so the player is listed there before being hidden.
    Scene.Level->Actors.AddItem(Scene.Player);
    Scene.Player->bHidden = 1;
    EXPECT_EQ(Scene.Exec("SHOWALL"), 1);
    EXPECT_EQ(Scene.Player->bHidden, 0u);
    EXPECT_TRUE(GOffered.empty()) << "none of them went further";
}

// A speed is always stored; it reaches the server (capped by the driver) from 500 on, and
// only through the command that matches the kind of server the connection reached.
FRESH_ENGINE_TEST(ViewportCommands, NetSpeedsAreStoredAndSentToAMatchingServer)
{
    struct FCase
    {
        const char* Command;
        bool bLanServer;
        // The configured speed the command names; the other is 0, which the checks below use to
        // tell which of the two to read.
        int32_t Internet, Lan;
        int32_t Speed; // both the connection's and the player's
        // Null when nothing may be sent. The message carries the speed asked for, not the capped
        // one: NETSPEED 600 under a cap of 550 sets 550 on both sides but sends "NETSPEED 600".
        const char* Sent;
    };
    const FCase Cases[] = {
        {"NETSPEED 400", false, 400, 0, 0, nullptr},
        {"NETSPEED 600", false, 600, 0, 550, "NETSPEED 600"},
        {"NETSPEED 520", false, 520, 0, 520, "NETSPEED 520"},
        {"LANSPEED 700", false, 0, 700, 0, nullptr},
        {"LANSPEED 700", true, 0, 700, 550, "NETSPEED 700"},
        {"NETSPEED 900", true, 900, 0, 0, nullptr},
    };
    for (const FCase& Case : Cases)
    {
        FViewportScene Scene;
        FStandIn<FRecordingDriver> Driver;
        FStandIn<FRecordingConnection> Connection;
        Driver.Object->MaxClientRate = 550;
        Driver.Object->ServerConnection = Connection.Object;
        Connection.Object->Driver = Driver.Object;
        Scene.Level->NetDriver = Driver.Object;
        // The level's URL says the opposite: only the connection's tells the server's kind.
        (Case.bLanServer ? Connection.Object->URL : Scene.Level->URL).Options.AddItem(FString("LAN"));
        EXPECT_EQ(Scene.Exec(Case.Command), 1);
        // The configured speeds stay from case to case: only the one the command names is checked.
        EXPECT_EQ(Case.Internet ? Scene.Viewport->InternetSpeed : Scene.Viewport->LanSpeed,
                  Case.Internet ? Case.Internet : Case.Lan)
            << Case.Command;
        EXPECT_EQ(Connection.Object->CurrentNetSpeed, Case.Speed) << Case.Command;
        EXPECT_EQ(Scene.Viewport->CurrentNetSpeed, Case.Speed) << Case.Command;
        const std::vector<std::string> Sent = Case.Sent ? std::vector<std::string>{Case.Sent} : std::vector<std::string>{};
        EXPECT_EQ(Connection.Object->Sent, Sent) << Case.Command;
        const char* Key = Case.Internet ? "InternetSpeed" : "LanSpeed";
        int32_t Saved = 0;
        // The speed must also reach the configuration under the viewport's class, even in the rows
        // where the server is told nothing.
        EXPECT_TRUE(GConfig->GetInt(Scene.Viewport->GetClass()->GetPathText(), Key, Saved)) << Case.Command;
        EXPECT_EQ(Saved, Case.Internet ? Case.Internet : Case.Lan) << Case.Command;
        Scene.Level->NetDriver = nullptr;
    }
}

FRESH_ENGINE_TEST(ViewportCommands, InjectWritesToTheServerConnection)
{
    FViewportScene Scene;
    EXPECT_EQ(Scene.Exec("INJECT HELLO"), 1) << "handled without a server too";
    EXPECT_TRUE(Scene.Out.Texts.empty());
    FStandIn<FRecordingDriver> Driver;
    FStandIn<FRecordingConnection> Connection;
    Driver.Object->ServerConnection = Connection.Object;
    Scene.Level->NetDriver = Driver.Object;
    // Everything after the command word is sent as one line, with its spaces and case kept.
    EXPECT_EQ(Scene.Exec("INJECT HELLO there"), 1);
    EXPECT_EQ(Scene.Out.Texts, std::vector<std::string>{"Injecting: HELLO there"});
    EXPECT_EQ(Connection.Object->Sent, std::vector<std::string>{"HELLO there"});
    Scene.Level->NetDriver = nullptr;
}

FRESH_ENGINE_TEST(ViewportCommands, ReportPutsTheGameOnTheClipboard)
{
    // The dummy driver gives SDL a clipboard without a display. The hint has to be set before the
    // video subsystem starts, since that is when the driver is chosen.
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
    FViewportScene Scene;
    // The fractions show that the report cuts toward zero: 12.7 becomes 12 and -3.9 becomes -3,
    // where rounding would give 13 and -4.
    Scene.Player->Location = FVector(12.7f, -3.9f, 100.0f);
    Scene.Level->URL = FTravelURL(nullptr, "TestMap.vxm?Name=Ann", TRAVEL_Fresh);
    const std::string Head = std::string("Report:\r\n   Version: Nov  6 2000 12:45:06\r\n   Player class: PlayerPawn\r\n") +
                             "   URL: " + *Scene.Level->URL.ToString() + "\r\n   Location: 12 -3 100\r\n";
    EXPECT_EQ(Scene.Exec("REPORT"), 1);
    EXPECT_EQ(std::string(*appClipboardPaste()), Head + "   Network client\r\n");

    // With a game info present, the closing "Network client" line gives way to the game's class
    // and difficulty; the head of the report stays the same.
    Scene.Info->Game = MakeFixtureObject<AGameInfo>("Game");
    Scene.Info->Game->Difficulty = 2;
    EXPECT_EQ(Scene.Exec("REPORT"), 1);
    EXPECT_EQ(std::string(*appClipboardPaste()), Head + "   Game class: GameInfo\r\n   Difficulty: 2\r\n");
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_ResetHint(SDL_HINT_VIDEO_DRIVER);
}

FRESH_ENGINE_TEST(ViewportCommands, ExecRunsAFilesLinesAsCommands)
{
    FWorkingFolder Folder;
    FViewportScene Scene;
    // The empty line must not end the run: GETPING comes after it, and its answer is checked
    // below.
    WriteText("view.txt", "RMODE 14\r\nSHOWWORLD\r\n\r\nGETPING\r\n");
    const std::vector<std::string> Log = LogTextsOf([&] { EXPECT_EQ(Scene.Exec("EXEC view.txt"), 1); });
    EXPECT_NE(std::find(Log.begin(), Log.end(), "Execing view.txt"), Log.end());
    EXPECT_EQ(Scene.Player->RendMap, 14);
    EXPECT_EQ(Scene.Player->ShowFlags & 0x8000, 0x8000);
    EXPECT_EQ(Scene.Out.Texts.back(), "0") << "the output goes where the EXEC's goes";

    // A missing file is a warning, and the command still counts as handled.
    Scene.Out.Texts.clear();
    EXPECT_EQ(Scene.Exec("EXEC missing.txt"), 1);
    ASSERT_FALSE(Scene.Out.Texts.empty());
    // The expected text is built from the same localized message, so the test does not depend on
    // its wording.
    EXPECT_EQ(Scene.Out.Texts.back(), *FString::Printf(LocalizeError("FileNotFound", "Core"), "missing.txt"));
    EXPECT_EQ(Scene.Out.Events.back(), NAME_ExecWarning);
}

// A file that runs itself stops at the nesting limit with a warning instead of running the
// stack out.
FRESH_ENGINE_TEST(ViewportCommands, AFileThatExecsItselfStopsAtTheNestingLimit)
{
    FWorkingFolder Folder;
    FViewportScene Scene;
    Scene.Player->RendMap = 1;
    WriteText("again.txt", "RMODE 2\r\nEXEC again.txt\r\n");
    int32_t Runs = 0;
    const std::vector<std::string> Log = LogTextsOf([&] { EXPECT_EQ(Scene.Exec("EXEC again.txt"), 1); });
    for (const std::string& Line : Log)
        Runs += Line == "Execing again.txt";
    // Sixteen nested runs are logged and the next EXEC is refused. Each run holds a single EXEC,
    // so only the innermost one fails and there is exactly one warning.
    EXPECT_EQ(Runs, 16);
    ASSERT_EQ(Scene.Out.Texts.size(), 1u);
    EXPECT_EQ(Scene.Out.Events[0], NAME_ExecWarning);
    EXPECT_NE(Scene.Out.Texts[0].find("again.txt"), std::string::npos);
    EXPECT_EQ(Scene.Player->RendMap, 2);
    // Reset so that the 2 below can only come from a new run; a nesting depth left at its limit
    // would refuse the file before its RMODE line.
    Scene.Player->RendMap = 1;
    EXPECT_EQ(Scene.Exec("EXEC again.txt"), 1) << "the depth is back at 0 afterwards";
    EXPECT_EQ(Scene.Player->RendMap, 2);
}

// A line none of the viewport's receivers takes goes to the console's script, then down the
// player's chain: the level (its net driver), the game info, the HUD, the pawn, each item of
// the inventory and last the engine. An inventory that script linked into a loop ends where
// the walk comes back to a member it kept, with a warning.
FRESH_ENGINE_TEST(ViewportCommands, AnUnknownLineWalksTheChainInOrder)
{
    struct FCase
    {
        bool bLoop;
    };
    for (const FCase& Case : {FCase{false}, FCase{true}})
    {
        FViewportScene Scene;
        FStandIn<FRecordingDriver> Driver;
        FStandIn<TRecorder<UConsole>> Console;
        FStandIn<TRecorder<AGameInfo>> Game;
        FStandIn<TRecorder<AHUD>> Hud;
        FStandIn<TRecorder<APlayerPawn>> Pawn;
        FStandIn<TRecorder<AInventory>> First;
        FStandIn<TRecorder<AInventory>> Second;
        Console.Object->Label = "console";
        Game.Object->Label = "game";
        Hud.Object->Label = "hud";
        Pawn.Object->Label = "pawn";
        First.Object->Label = "first item";
        Second.Object->Label = "second item";
        Scene.Level->NetDriver = Driver.Object;
        Scene.Info->Game = Game.Object;
        // This pawn replaces the scene's own player, so it needs its own links to the level info
        // and the level for the chain to find them.
        Pawn.Object->Level = Scene.Info;
        Pawn.Object->XLevel = Scene.Level;
        Pawn.Object->myHUD = Hud.Object;
        Pawn.Object->Inventory = First.Object;
        First.Object->Inventory = Second.Object;
        // In the loop case the second item points back to the first, so the list has no null end.
        Second.Object->Inventory = Case.bLoop ? First.Object : nullptr;
        Scene.Viewport->Actor = Pawn.Object;
        Scene.Viewport->Console = Console.Object;
        const std::vector<std::string> Log = LogTextsOf([&] { EXPECT_EQ(Scene.Exec("NOBODYS COMMAND"), 0); });
        std::vector<std::string> Expected{"console", "level", "game", "hud", "pawn", "first item", "second item"};
        // The walk offers the line to the first item once more before it notices the loop, and the
        // engine still gets its turn afterwards.
        if (Case.bLoop)
            Expected.emplace_back("first item");
        Expected.emplace_back("engine");
        EXPECT_EQ(GOffered, Expected);
        EXPECT_EQ(!Log.empty(), Case.bLoop) << "a loop is reported";
        Scene.Viewport->Actor = nullptr;
        // Calls the base class's Exec directly, passing over the viewport's own handling, to test
        // the player's chain alone with no actor to start from.
        EXPECT_EQ(Scene.Viewport->UPlayer::Exec("NOBODYS COMMAND", Scene.Out), 0) << "no pawn, no chain";
        Scene.Viewport->Console = nullptr;
        Scene.Level->NetDriver = nullptr;
    }
}
