// The game engine's console commands on the map tool's TestMap: the cheat words and the OPEN
// they unlock, whole-word matching, travel failures, a dedicated server's SAY and SERVERTRAVEL,
// the tick rates, CANCEL, and what goes on to the engine base.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "../MapGameSupport.h"
#include "VoEngineEvents.h"
#include "VoNetClasses.h"
#include "VoStack.h"
#include "VoGameEngineEvents.h"
#include "VoPawnClasses.h"

namespace
{
// What the level info's recording events received.
std::vector<std::string> GEvents;

// Stands in for the script event. Stack.Locals points at the event's parameters, laid out as the
// parameter struct, so the struct must match the event's declaration.
void HeardServerTravel(UObject*, FFrame& Stack, void*)
{
    const auto& Parms = *reinterpret_cast<const FServerTravelParms*>(Stack.Locals);
    GEvents.push_back(std::string("ServerTravel ") + *Parms.URL + " " + std::to_string(Parms.bItems));
}

// Reads its parameters the same way; the number at the end of the recorded text is the beep flag.
void HeardBroadcast(UObject*, FFrame& Stack, void*)
{
    const auto& Parms = *reinterpret_cast<const FBroadcastMessageParms*>(Stack.Locals);
    GEvents.push_back(std::string("BroadcastMessage ") + *Parms.Msg + " " + std::to_string(Parms.bBeep));
}

// The script event Name of Object's class runs Handler in place of its body.
void Record(UObject* Object, FName Name, FNativeHandler Handler)
{
    // This changes the function itself, not the one object, so it holds for whatever else finds
    // the same function. Nothing here undoes it, which is why the caller runs in a process of its
    // own.
    UFunction* Function = Object->FindFunctionOrFail(Name);
    Function->FunctionFlags |= FUNC_Native;
    Function->Func = Handler;
}
}

TEST(GameEngineExec, OpenIsACommandOnlyAfterACheatWord)
{
    RunInFreshProcess([] {
        FMapGame Map;
        // Starts at 1 so that the false below shows that Exec cleared it.
        UBOOL Handled = 1;
        Map.Exec("OPEN TestMap", &Handled);
        EXPECT_FALSE(Handled);
        EXPECT_EQ(Map.Engine->GLevel, Map.Level);
        EXPECT_FALSE(Map.Level->bCheatsEnabled);

        // The cheat word sets two flags, one on the running level and one for the process. OPEN
        // works from here on.
        Map.Exec("remedy", &Handled);
        EXPECT_TRUE(Handled);
        EXPECT_EQ(GCheatsEnabled, 1);
        EXPECT_TRUE(Map.Level->bCheatsEnabled);
        // A longer word that begins with a command word is not that command.
        for (const char* Longer : {"OPENTestMap", "TONICUMS", "GETMAXTICKRATE2", "SAVEGAMES x"})
        {
            Map.Exec(Longer, &Handled);
            EXPECT_FALSE(Handled) << Longer;
        }
        // A failed travel still counts as a handled command: the reason is in the output and the
        // old level keeps running.
        EXPECT_EQ(Map.Exec("Open Nowhere", &Handled).rfind("Open failed: ", 0), 0u);
        EXPECT_TRUE(Handled);
        EXPECT_EQ(Map.Engine->GLevel, Map.Level);
        EXPECT_EQ(Map.Exec("open Entry", &Handled), "");
        EXPECT_TRUE(Handled);
        // Map.Level still names the level that was left, so the new one is read from the engine.
        ASSERT_NE(Map.Engine->GLevel, nullptr);
        EXPECT_STREQ(Map.Engine->GLevel->GetOuter()->GetName(), "Entry");
        // The new level has not seen the words; the process remembers them.
        EXPECT_FALSE(Map.Engine->GLevel->bCheatsEnabled);
        EXPECT_EQ(GCheatsEnabled, 1);
    });
}

TEST(GameEngineExec, TravelFailuresAreReportedAndTheGameStays)
{
    RunInFreshProcess([] {
        FMapGame Map;
        UBOOL Handled = 0;
        // START needs no cheat word, unlike OPEN.
        EXPECT_EQ(Map.Exec("START Nowhere", &Handled).rfind("Start failed: ", 0), 0u);
        EXPECT_TRUE(Handled);
        EXPECT_EQ(Map.Engine->GLevel, Map.Level);
        // A game without viewports has no entry level to return to.
        EXPECT_EQ(Map.Exec("DISCONNECT", &Handled), "Disconnect failed: a server has no entry level to return to");
        EXPECT_TRUE(Handled);
        EXPECT_EQ(Map.Engine->GLevel, Map.Level);
        EXPECT_EQ(Map.Exec("START Entry", &Handled), "");
        ASSERT_STREQ(Map.Engine->GLevel->GetOuter()->GetName(), "Entry");
        // Reconnecting goes to the last URL again.
        FKeptGlobalDevices Devices;
        // The log is caught only from here, so a LoadMap line naming Entry must come from the
        // reconnect and not from the START before it.
        EXPECT_EQ(Map.Exec("RECONNECT", &Handled), "");
        EXPECT_TRUE(Handled);
        EXPECT_TRUE(std::ranges::any_of(Devices.Log.Texts, [](const std::string& Line) {
            return Line.rfind("LoadMap: ", 0) == 0 && Line.find("Entry") != std::string::npos;
        }));
    });
}

TEST(GameEngineExec, SayAndServerTravelReachTheLevelInfoOnlyOnADedicatedServer)
{
    RunInFreshProcess([] {
        FMapGame Map;
        GEvents.clear();
        // With the script bodies replaced, the commands leave only a record and no travel begins.
        Record(Map.Info(), ENGINE_ServerTravel, HeardServerTravel);
        Record(Map.Info(), ENGINE_BroadcastMessage, HeardBroadcast);
        UBOOL Handled = 1;
        Map.Exec("SAY hello all", &Handled);
        EXPECT_FALSE(Handled);
        Map.Exec("SERVERTRAVEL TestMap", &Handled);
        EXPECT_FALSE(Handled);
        EXPECT_TRUE(GEvents.empty());

        // Clearing the client flag is what turns this process into a dedicated server for the two
        // commands.
        GIsClient = 0;
        Map.Exec("say hello all", &Handled);
        EXPECT_TRUE(Handled);
        Map.Exec("ServerTravel TestMap?Game=X", &Handled);
        EXPECT_TRUE(Handled);
        // The whole rest of the line is passed on, spaces and URL options included. SAY asks for
        // the beep (1), SERVERTRAVEL does not carry items (0).
        EXPECT_EQ(GEvents, (std::vector<std::string>{"BroadcastMessage hello all 1", "ServerTravel TestMap?Game=X 0"}));
        // Set again before Map is torn down at the end of this block.
        GIsClient = 1;
    });
}

TEST(GameEngineExec, TickRatesAndWhatGoesOnToTheEngineBase)
{
    RunInFreshProcess([] {
        FMapGame Map;
        Map.AddViewport();
        // Two different rates, so that neither command can pass by reporting the other's value:
        // the maximum comes from the client, the current rate from the engine.
        Map.Engine->Client->MaxFrameRate = 60.0f;
        Map.Engine->CurrentTickRate = 42.5f;
        EXPECT_EQ(Map.Exec("GETMAXTICKRATE"), "60.000000");
        EXPECT_EQ(Map.Exec("getcurrenttickrate"), "42.500000");
        UBOOL Handled = 0;
        // KILLSOUND prints nothing, so Handled alone tells it from an unknown command such as the
        // last one here.
        EXPECT_EQ(Map.Exec("KILLSOUND", &Handled), "");
        EXPECT_TRUE(Handled);
        EXPECT_NE(Map.Exec("CRACKURL TestMap?Name=X", &Handled).find("Map: TestMap"), std::string::npos);
        EXPECT_TRUE(Handled);
        Map.Exec("NOSUCHCOMMAND", &Handled);
        EXPECT_FALSE(Handled);
    });
}

TEST(GameEngineExec, CancelWithoutAPendingLevelClearsTheProgressLines)
{
    RunInFreshProcess([] {
        FMapGame Map;
        Map.AddViewport();
        auto* Player = static_cast<APlayerPawn*>(Map.Level->SpawnActor(APlayerPawn::StaticClass()));
        ASSERT_NE(Player, nullptr);
        // CANCEL finds the player whose lines it clears through the viewport.
        Map.Viewport()->Actor = Player;
        Player->ProgressMessage[0] = "Connecting";
        Player->ProgressMessage[1] = "to a server";
        // Far ahead of the level's clock, so the lines would stay up for long if CANCEL did not
        // bring the time-out back to now.
        Player->ProgressTimeOut = 1000.0f;
        UBOOL Handled = 0;
        Map.Exec("CANCEL", &Handled);
        // CANCEL counts as handled even though there is no pending level to drop.
        EXPECT_TRUE(Handled);
        EXPECT_STREQ(*Player->ProgressMessage[0], "");
        EXPECT_STREQ(*Player->ProgressMessage[1], "");
        EXPECT_EQ(Player->ProgressTimeOut, Player->Level->TimeSeconds);
        EXPECT_EQ(Map.Engine->GPendingLevel, nullptr);
    });
}

TEST(GameEngineExec, EitherCheatFlagReachesThePlayersCheatBitEveryFrame)
{
    RunInFreshProcess([] {
        FMapGame Map;
        auto* Player = Cast<AZETH_PlayerPawn>(Map.Level->SpawnActor(AZETH_PlayerPawn::StaticClass()));
        ASSERT_NE(Player, nullptr);
        // No viewport is added here; the level info is what names the player.
        Map.Info()->Player = Player;
        struct FCase
        {
            UBOOL Level;
            int32_t Process;
            UBOOL Bit;
        };
        // One flag is enough: the level's alone or the process's alone sets the bit, and with
        // neither it is clear.
        for (const FCase Case : {FCase{0, 0, 0}, FCase{1, 0, 1}, FCase{0, 1, 1}})
        {
            Map.Level->bCheatsEnabled = Case.Level;
            GCheatsEnabled = Case.Process;
            // The test never writes the player's bit itself, so the value checked next is the one
            // that the tick left.
            Map.Engine->Tick(0.02f);
            EXPECT_EQ(Player->bCheatsEnabled, Case.Bit) << Case.Level << " " << Case.Process;
        }
    });
}
