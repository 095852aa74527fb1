// The natives that connect script to the engine around it, called from hand-assembled argument
// code on the map tool's TestMap: console commands with their output, client travel with its
// checksum (checked against md5sum), the level's and the players' addresses from a test net
// driver and connection, the clipboard through SDL under Xvfb (checked with xclip), the time
// demo's "fps.txt", kill messages and the power function.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <SDL3/SDL.h>
#include <spawn.h>
#include <unistd.h>

#include "../../Level/MapGameSupport.h"
#include "../../Net/NetTestSupport.h"
#include "FileTestSupport.h"
#include "ScriptAssembler.h"
#include "VoEngineNatives.h"
#include "VoInfoClasses.h"
#include "VoNativeTable.h"
#include "VoPawnClasses.h"

namespace
{
// Calls natives of the Engine package on objects of the map, with argument code and a string
// result.
class FNativeCaller
{
public:
    FNativeCaller()
    {
        FScriptBuilder Builder(UObject::GetTransientPackage());
        UClass* Host = Builder.Class("ConsoleNativeHost");
        Function = Builder.Function(Host, "Run");
        Builder.Finish(Function, FScriptAssembler());
        Builder.LinkClass(Host);
    }

    // The native bound by name "int<Class>exec<Name>".
    std::string Call(UObject* Object, const char* Symbol, FScriptAssembler Arguments = {})
    {
        auto* Handler = static_cast<FNativeHandler*>(
            FindNativeExport(static_cast<UPackage*>(AActor::StaticClass()->GetOuter()), Symbol, 1));
        EXPECT_NE(Handler, nullptr) << Symbol;
        Arguments.EndParms();
        std::vector<uint8_t> Code = Arguments.Bytes();
        FFrame Stack(Object, Function, Code.data(), nullptr);
        FString Result;
        (*Handler)(Object, Stack, &Result);
        EXPECT_EQ(Stack.Code, Code.data() + Code.size()) << Symbol;
        return *Result;
    }

    UFunction* Function = nullptr;
};

std::string CommandOutput(const std::string& Command)
{
    std::string Output;
    if (FILE* Pipe = popen(Command.c_str(), "r"))
    {
        char Buffer[256];
        while (std::fgets(Buffer, sizeof(Buffer), Pipe))
            Output += Buffer;
        pclose(Pipe);
    }
    return Output;
}

std::string Md5Sum(const std::string& Text)
{
    return CommandOutput("printf '%s' '" + Text + "' | md5sum").substr(0, 32);
}

// The map with a player pawn of the first viewport, whose replication info names it.
struct FPlayerMap
{
    FMapGame Map;
    APlayerPawn* Pawn = nullptr;

    FPlayerMap()
    {
        Map.AddViewport();
        Pawn = static_cast<APlayerPawn*>(Map.Level->SpawnActor(APlayerPawn::StaticClass()));
        Pawn->PlayerReplicationInfo =
            static_cast<APlayerReplicationInfo*>(Map.Level->SpawnActor(APlayerReplicationInfo::StaticClass()));
        Pawn->PlayerReplicationInfo->PlayerName = "abc";
        Pawn->Player = Map.Viewport();
        Map.Viewport()->Actor = Pawn;
    }
};
}

TEST(ActorConsoleNatives, ConsoleCommandReturnsWhatTheCommandPrinted)
{
    RunInFreshProcess([] {
        FMapGame Map;
        FNativeCaller Caller;
        AActor* Actor = Map.Level->Actors(2);
        Map.Engine->CurrentTickRate = 30.0f;
        EXPECT_EQ(Caller.Call(Actor, "intAActorexecConsoleCommand", FScriptAssembler().StringConst("GetCurrentTickRate")),
                  "30.000000");
        EXPECT_EQ(Caller.Call(Actor, "intAActorexecConsoleCommand", FScriptAssembler().StringConst("TONICUM")), "");
        EXPECT_EQ(GCheatsEnabled, 1);
        // An actor outside a level reaches no engine.
        EXPECT_EQ(Caller.Call(MakeFixtureObject<AActor>("Loose"), "intAActorexecConsoleCommand",
                              FScriptAssembler().StringConst("GetCurrentTickRate")),
                  "");
    });
}

TEST(ActorConsoleNatives, ClientTravelAppendsTheChecksumOfNameAndSecret)
{
    RunInFreshProcess([] {
        FPlayerMap Player;
        FNativeCaller Caller;
        UViewport* Viewport = Player.Map.Viewport();
        Caller.Call(Player.Pawn, "intAPlayerPawnexecClientTravel",
                    FScriptAssembler().StringConst("TestMap?Name=abc").Nothing().Nothing());
        EXPECT_EQ(std::string(*Viewport->TravelURL), "TestMap?Name=abc?Checksum=" + Md5Sum("abc"));
        EXPECT_EQ(Viewport->TravelType, TRAVEL_Fresh);
        EXPECT_FALSE(Viewport->bTravelItems);

        Player.Pawn->ngWorldSecret = "s3cret";
        Caller.Call(Player.Pawn, "intAPlayerPawnexecClientTravel",
                    FScriptAssembler().StringConst("Other").ByteConst(TRAVEL_KeepOptions).True());
        EXPECT_EQ(std::string(*Viewport->TravelURL), "Other?Checksum=" + Md5Sum("abcs3cret"));
        EXPECT_EQ(Viewport->TravelType, TRAVEL_KeepOptions);
        EXPECT_TRUE(Viewport->bTravelItems);

        // A pawn without a player is left alone.
        Viewport->TravelURL = "";
        Player.Pawn->Player = nullptr;
        Caller.Call(Player.Pawn, "intAPlayerPawnexecClientTravel", FScriptAssembler().StringConst("Else"));
        EXPECT_STREQ(*Viewport->TravelURL, "");
    });
}

// A travel that reaches no viewport warns with the pawn and the URL, and the game goes on: on a
// server the travel of a remote player goes to its client as a remote call, and one that runs
// on the server all the same (not sent) finds a network connection, no viewport to travel; a
// pawn without a player has no one to travel.
TEST(ActorConsoleNatives, ClientTravelThatReachesNoViewportWarns)
{
    struct FCase
    {
        const char* Name;
        bool bNetworkPlayer;
        const char* Why;
    };
    const FCase Cases[] = {
        {"a network player's, not sent", true, "is not a viewport"},
        {"a pawn without a player", false, "has no player"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        RunInFreshProcess([&] {
            FPlayerMap Player;
            FNativeCaller Caller;
            RegisterNetTestClasses();
            Player.Pawn->Player = Case.bNetworkPlayer ? MakeFixtureObject<UTestConnection>("Connection") : nullptr;
            const std::vector<std::string> Lines = LogTextsOf([&] {
                Caller.Call(Player.Pawn, "intAPlayerPawnexecClientTravel", FScriptAssembler().StringConst("NextMap?Game=X"));
            });
            bool bNamed = false;
            for (const std::string& Line : Lines)
                bNamed |= Line.find(Player.Pawn->GetName()) != std::string::npos &&
                          Line.find("ClientTravel to NextMap?Game=X") != std::string::npos &&
                          Line.find(Case.Why) != std::string::npos;
            EXPECT_TRUE(bNamed) << testing::PrintToString(Lines);
            EXPECT_STREQ(*Player.Map.Viewport()->TravelURL, "");
            Player.Pawn->Player = nullptr;
        });
    }
}

TEST(ActorConsoleNatives, AddressesComeFromTheLevelsURLDriverAndConnection)
{
    RunInFreshProcess([] {
        FPlayerMap Player;
        FNativeCaller Caller;
        ULevel* Level = Player.Map.Level;
        ALevelInfo* Info = Player.Map.Info();
        Level->URL.Host = "192.0.2.7";
        Level->URL.Port = 7777;
        EXPECT_EQ(Caller.Call(Info, "intALevelInfoexecGetAddressURL"), "192.0.2.7:7777");
        EXPECT_EQ(Caller.Call(Info, "intALevelInfoexecGetLocalURL"), *Level->URL.ToString());

        AGameInfo* Game = Info->Game;
        ASSERT_NE(Game, nullptr);
        EXPECT_EQ(Caller.Call(Game, "intAGameInfoexecGetNetworkNumber"), "");
        EXPECT_EQ(Caller.Call(Player.Pawn, "intAPlayerPawnexecGetPlayerNetworkAddress"), "");

        RegisterNetTestClasses();
        Level->NetDriver = MakeFixtureObject<UTestNetDriver>("Driver");
        EXPECT_EQ(Caller.Call(Game, "intAGameInfoexecGetNetworkNumber"), "memory:7777");
        Player.Pawn->Player = MakeFixtureObject<UTestConnection>("Connection");
        EXPECT_EQ(Caller.Call(Player.Pawn, "intAPlayerPawnexecGetPlayerNetworkAddress"), "memory");
        Level->NetDriver = nullptr;
        Player.Pawn->Player = nullptr;
    });
}

namespace
{
// An X server of our own on a free display, for SDL's clipboard and xclip.
class FXvfb
{
public:
    FXvfb()
    {
        int Pipe[2];
        if (pipe(Pipe) != 0)
            return;
        const std::string Fd = std::to_string(Pipe[1]);
        const char* Args[] = {"Xvfb", "-displayfd", Fd.c_str(), "-nolisten", "tcp", nullptr};
        if (posix_spawnp(&Pid, "Xvfb", nullptr, nullptr, const_cast<char* const*>(Args), environ) != 0)
            Pid = 0;
        close(Pipe[1]);
        char Number[16] = {};
        const ssize_t Read = Pid ? read(Pipe[0], Number, sizeof(Number) - 1) : 0;
        close(Pipe[0]);
        if (Read > 0)
            Display = ":" + std::to_string(std::stoi(Number));
    }
    ~FXvfb()
    {
        if (Pid)
            kill(Pid, SIGTERM);
    }

    pid_t Pid = 0;
    std::string Display;
};

// Runs a shell command while SDL answers the X server's selection requests.
std::string WhilePumping(const std::string& Command)
{
    auto Output = std::async(std::launch::async, [&] { return CommandOutput(Command); });
    while (Output.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        SDL_PumpEvents();
    return Output.get();
}
}

TEST(ActorConsoleNatives, TheClipboardIsTheDesktopsThroughSDL)
{
    RunInFreshProcess([] {
        FXvfb Server;
        ASSERT_FALSE(Server.Display.empty());
        setenv("DISPLAY", Server.Display.c_str(), 1);
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
        ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
        {
            FPlayerMap Player;
            FNativeCaller Caller;
            Caller.Call(Player.Pawn, "intAPlayerPawnexecCopyToClipboard",
                        FScriptAssembler().StringConst("Gr\xFC\xDF" "e 5"));
            // The X server may hear that SDL owns the clipboard a moment after the call: under
            // load xclip can ask first and find no text ("target STRING not available").
            std::string Copied;
            const auto CopyDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (Copied != "Gr\xC3\xBC\xC3\x9F" "e 5" && std::chrono::steady_clock::now() < CopyDeadline)
                Copied = WhilePumping("timeout 30 xclip -o -selection clipboard 2>/dev/null");
            EXPECT_EQ(Copied, "Gr\xC3\xBC\xC3\x9F" "e 5");

            WhilePumping("printf 'from xclip' | timeout 30 xclip -i -selection clipboard >/dev/null 2>&1");
            // xclip serves the selection from a background copy of itself: SDL hears that it lost the
            // clipboard, and xclip is ready to answer, a moment after the command returns. It serves
            // every request (SDL may ask for the targets first) until the X server goes at the end.
            std::string Pasted;
            const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (Pasted != "from xclip" && std::chrono::steady_clock::now() < Deadline)
            {
                SDL_PumpEvents();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                Pasted = Caller.Call(Player.Pawn, "intAPlayerPawnexecPasteFromClipboard",
                                     FScriptAssembler().StringConst("unused"));
            }
            EXPECT_EQ(Pasted, "from xclip");
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    });
}

TEST(ActorConsoleNatives, TheTimeDemoFileEndsLinesInCrLfAndIsReplaced)
{
    RunInFreshProcess([] {
        FMapGame Map;
        FNativeCaller Caller;
        FFileTestFolder Work;
        std::filesystem::current_path(Work.Path());
        auto* Demo = static_cast<ATimeDemo*>(Map.Level->SpawnActor(ATimeDemo::StaticClass()));
        ASSERT_NE(Demo, nullptr);
        // Without an open file writing and closing do nothing.
        Caller.Call(Demo, "intATimeDemoexecWriteToFile", FScriptAssembler().StringConst("lost"));
        Caller.Call(Demo, "intATimeDemoexecCloseFile");
        EXPECT_FALSE(std::filesystem::exists(Work / "fps.txt"));

        WriteFileBytes(Work / "fps.txt", "an older result");
        chmod((Work / "fps.txt").c_str(), 0444);
        Caller.Call(Demo, "intATimeDemoexecOpenFile");
        ASSERT_NE(static_cast<FArchive*>(Demo->FileAr), nullptr);
        Caller.Call(Demo, "intATimeDemoexecWriteToFile", FScriptAssembler().StringConst("first"));
        // A second open closes the first file (the sanitizer's leak check sees the rest).
        Caller.Call(Demo, "intATimeDemoexecOpenFile");
        Caller.Call(Demo, "intATimeDemoexecWriteToFile", FScriptAssembler().StringConst("Average 60.0"));
        Caller.Call(Demo, "intATimeDemoexecWriteToFile", FScriptAssembler().StringConst(""));
        Caller.Call(Demo, "intATimeDemoexecCloseFile");
        EXPECT_EQ(static_cast<FArchive*>(Demo->FileAr), nullptr);
        EXPECT_EQ(ReadFileBytes(Work / "fps.txt"), "Average 60.0\r\n\r\n");
    });
}

TEST(ActorConsoleNatives, KillMessagesTakeTheFirstOfEachMarker)
{
    RunInFreshProcess([] {
        FMapGame Map;
        FNativeCaller Caller;
        struct FCase
        {
            const char* Message;
            const char* Expected;
        };
        for (const FCase& Case : {FCase{"%k killed %o with %w.", "Kim killed Olo with a wrench."},
                                  FCase{"%w: %o by %k", "a wrench: Olo by Kim"},
                                  FCase{"%k and %k", "Kim and %k"},
                                  // A missing marker leaves the others to be filled in.
                                  FCase{"%o fell with %w", "Olo fell with a wrench"},
                                  FCase{"nothing to fill", "nothing to fill"}, FCase{"", ""},
                                  FCase{"%", "%"}, FCase{"%k%o%w", "KimOloa wrench"}})
        {
            const FScriptAssembler Arguments = FScriptAssembler()
                                                   .StringConst("Kim")
                                                   .StringConst("Olo")
                                                   .StringConst("a wrench")
                                                   .StringConst(Case.Message);
            EXPECT_EQ(Caller.Call(Map.Info()->Game, "intAGameInfoexecParseKillMessage", Arguments), Case.Expected)
                << Case.Message;
        }
    });
}

TEST(ActorConsoleNatives, PowerIsComputedInDoublePrecision)
{
    RunInFreshProcess([] {
        FMapGame Map;
        AActor* Actor = Map.Level->Actors(2);
        FScriptBuilder Builder(UObject::GetTransientPackage());
        UClass* Host = Builder.Class("PowerHost");
        UFunction* Node = Builder.Function(Host, "Run");
        Builder.Finish(Node, FScriptAssembler());
        Builder.LinkClass(Host);
        struct FCase
        {
            float A, B, Expected;
        };
        // 1.0001f to the 10000th: 2.718596935... in double, computed by python3 from the float's
        // exact value; a float pow would drift in the last digits.
        for (const FCase& Case : {FCase{2.0f, 10.0f, 1024.0f}, FCase{2.0f, -1.0f, 0.5f}, FCase{9.0f, 0.5f, 3.0f},
                                  FCase{0.0f, 0.0f, 1.0f}, FCase{1.0001f, 10000.0f, 2.718596935272217f},
                                  FCase{-8.0f, 1.0f / 3.0f, NAN}})
        {
            FScriptAssembler Code;
            Code.Native(ENGINE_NATIVE_AActor_Power).FloatConst(Case.A).FloatConst(Case.B).EndParms();
            std::vector<uint8_t> Bytes = Code.Bytes();
            FFrame Stack(Actor, Node, Bytes.data(), nullptr);
            float Result = 0.0f;
            Stack.Step(Actor, &Result);
            if (std::isnan(Case.Expected))
                EXPECT_TRUE(std::isnan(Result)) << Case.A << " " << Case.B;
            else
                EXPECT_EQ(Result, Case.Expected) << Case.A << " " << Case.B;
        }
    });
}
