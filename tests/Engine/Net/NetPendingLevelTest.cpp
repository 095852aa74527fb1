// The client's login through a net pending level on the map tool's TestMap: the server's lines
// handed to the pending level, what it answers on its connection (read back through a server
// connection in memory), its downloads, and the game engine's handling of a failed or ready one.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../Level/MapGameSupport.h"
#include "FileTestSupport.h"
#include "NetTestSupport.h"
#include "Level/GameEngine/VoGameEnginePending.h"
#include "VoChallengeResponse.h"
#include "VoEngineEvents.h"
#include "VoLocalizedText.h"
#include "VoPackage.h"
#include "VoPawnClasses.h"
#include "VoStack.h"

namespace
{
const char* const HOST_URL = "10.1.2.3/Map1?Name=Bob?game=TestGame.TestGameInfo";
int32_t GUpgradeMenus = 0;

void HeardUpgradeMenu(UObject*, FFrame&, void*)
{
    GUpgradeMenus++;
}

// The texts a server would see: the pending level's connection delivers to a peer in memory.
struct FPendingScene
{
    FMapGame Map;
    bool Registered = (RegisterNetTestClasses(), UChannel::ChannelClasses[CHTYPE_Control] = UControlChannel::StaticClass(), true);
    APlayerPawn* Player = nullptr;
    UNetPendingLevel* Pending = nullptr;
    UNetConnection* Link = nullptr;
    FTestNotify PeerNotify;
    UTestNetDriver* PeerDriver = MakeFixtureObject<UTestNetDriver>("PeerDriver");
    UTestConnection* Peer = MakeFixtureObject<UTestConnection>("Peer");

    explicit FPendingScene(const char* URLText = HOST_URL)
    {
        Map.AddViewport();
        Player = static_cast<APlayerPawn*>(Map.Level->SpawnActor(APlayerPawn::StaticClass()));
        Map.Viewport()->Actor = Player;
        GConfig->SetString("Engine.Engine", "NetworkDevice", "NetTest.TestNetDriver");
        Pending = UNetPendingLevel::Create(Map.Engine, FTravelURL(nullptr, URLText, TRAVEL_Fresh));
        Map.Engine->GPendingLevel = Pending;
        Link = Pending->NetDriver->ServerConnection;
        Link->CurrentNetSpeed = 20000;
        Pending->NetDriver->AllowDownloads = 1;
        PeerDriver->Notify = &PeerNotify;
        Peer->InitConnection(PeerDriver, 512, USOCK_Open);
    }

    void Say(const char* Line) { Pending->NotifyReceivedText(Link, Line); }

    // What the pending level sent since the last call.
    std::vector<std::string> Sent()
    {
        Link->FlushPacket();
        auto* Wire = static_cast<UTestConnection*>(Link);
        for (const FDatagram& Datagram : Wire->InFlight)
            Peer->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
        Wire->InFlight.clear();
        std::vector<std::string> Lines;
        Lines.swap(PeerNotify.Texts);
        return Lines;
    }

    std::string Uses(const char* Name, const char* Flags = "1", const char* Guid = "0123456789ABCDEF0123456789ABCDEF")
    {
        return std::string("USES GUID=") + Guid + " PKG=" + Name + " FLAGS=" + Flags + " SIZE=100 GEN=1";
    }

    int32_t FileChannels() const
    {
        int32_t Count = 0;
        for (int32_t i = 0; i < Link->OpenChannels.Num(); i++)
            Count += Link->OpenChannels(i)->IsA(UFileChannel::StaticClass());
        return Count;
    }
};

// Longer than any wait for the player.
constexpr float DAY_SECONDS = 86400.0f;

// The game folder's Engine.int as the program reads it: texts with the places a line fills
// (a started program reads them; before its start a lookup gives the key).
void LocaliseProgressLines()
{
    GIsStarted = 1;
    GConfig->SetString("Progress", "RetryConnect", "To try again: OPEN %s", "Engine.int");
    GConfig->SetString("Progress", "ConnectingURL", "tarvex://%s/%s", "Engine.int");
}

// The line of the commands that try a failed connection again.
std::string RetryLine(const char* HostAndPort)
{
    return std::string("To try again: OPEN ") + HostAndPort;
}

bool Contains(const FString& Text, const char* Part)
{
    return appStrstr(*Text, Part) != nullptr;
}

// The host and port that the player's lines name.
FString Address(const FPendingScene& Scene)
{
    return FString::Printf("10.1.2.3:%i", Scene.Pending->URL.Port);
}

// Each scene in a process of its own: the map game runs the object system once a process.
void InPendingScene(const std::function<void(FPendingScene&)>& Body, const char* URLText = HOST_URL)
{
    RunInFreshProcess([&] {
        FPendingScene Scene(URLText);
        Body(Scene);
    });
}
} // namespace

// The greeting went at once; the challenge is answered with the net speed and a login whose URL
// has no host but both options, and the pending URL loses its "game=" option.
TEST(NetPendingLevel, AChallengeIsAnsweredWithNetSpeedAndLogin)
{
    InPendingScene([](FPendingScene& Scene) {
    ASSERT_STRNE(*Scene.Pending->URL.Host, "");
    EXPECT_EQ(Scene.Sent(), std::vector<std::string>{"HELLO REVISION=0 MINVER=338 VER=338"});
    Scene.Say("CHALLENGE VER=338 CHALLENGE=4242");
    const std::vector<std::string> Lines = Scene.Sent();
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_EQ(Lines[0], "NETSPEED 20000");
    const std::string Login = "LOGIN RESPONSE=" + std::to_string(ChallengeResponse(4242)) + " URL=";
    ASSERT_EQ(Lines[1].rfind(Login, 0), 0u) << Lines[1];
    const std::string URL = Lines[1].substr(Login.size());
    EXPECT_EQ(URL.find("10.1.2.3"), std::string::npos) << URL;
    EXPECT_NE(URL.find("Map1?Name=Bob?game=TestGame.TestGameInfo"), std::string::npos) << URL;
    EXPECT_EQ(Scene.Link->ChallengeNumber, 4242);
    for (int32_t i = 0; i < Scene.Pending->URL.Options.Num(); i++)
        EXPECT_FALSE(Contains(Scene.Pending->URL.Options(i), "game=")) << *Scene.Pending->URL.Options(i);
    });
}

// The login URL is the server's own: a host's port goes with the host.
TEST(NetPendingLevel, TheLoginURLLosesTheHostsPort)
{
    InPendingScene(
        [](FPendingScene& Scene) {
            Scene.Sent();
            Scene.Say("CHALLENGE VER=338 CHALLENGE=7");
            const std::vector<std::string> Lines = Scene.Sent();
            ASSERT_EQ(Lines.size(), 2u);
            const std::string URL = Lines[1].substr(Lines[1].find(" URL=") + 5);
            EXPECT_EQ(URL, "Map1?Name=Bob");
        },
        "10.1.2.3:7790/Map1?Name=Bob");
}

// A server too old is shown as outdated; a newer one raises the upgrade menu; FAILURE shows the
// server's text for 10 seconds.
TEST(NetPendingLevel, UpgradeAndFailureLinesReachTheProgress)
{
    InPendingScene([](FPendingScene& Scene) {
    UFunction* Menu = Scene.Player->FindFunctionOrFail(ENGINE_ShowUpgradeMenu);
    Menu->FunctionFlags |= FUNC_Native;
    Menu->Func = HeardUpgradeMenu;
    struct FCase
    {
        const char* Line;
        bool bMenu;
    };
    for (const FCase& Case : {FCase{"UPGRADE MINVER=338 VER=338", false}, FCase{"UPGRADE MINVER=339 VER=340", true},
                              FCase{"UPGRADE", false}})
    {
        GUpgradeMenus = 0;
        Scene.Player->ProgressMessage[1] = "";
        Scene.Say(Case.Line);
        EXPECT_EQ(GUpgradeMenus, Case.bMenu ? 1 : 0) << Case.Line;
        EXPECT_EQ(Contains(Scene.Player->ProgressMessage[1], "ServerOutdated"), !Case.bMenu) << Case.Line;
    }
    Scene.Say("FAILURE Wrong password");
    EXPECT_STREQ(*Scene.Player->ProgressMessage[0], "Rejected By Server");
    EXPECT_STREQ(*Scene.Player->ProgressMessage[1], "Wrong password");
    EXPECT_FLOAT_EQ(Scene.Player->ProgressTimeOut, Scene.Player->Level->TimeSeconds + 10.0f);
    });
}

// USES records: a GUID of 31 digits is zero; a name that is not a plain file name, or a list past
// its bound, fails the login and closes the connection.
TEST(NetPendingLevel, UsesLinesAreCheckedAndBounded)
{
    InPendingScene([](FPendingScene& Scene) {
        Scene.Say(Scene.Uses("Core", "0", "0123456789ABCDEF0123456789ABCDE").c_str());
        ASSERT_EQ(Scene.Link->PackageMap->List.Num(), 1);
        EXPECT_TRUE(Scene.Link->PackageMap->List(0).Guid == FGuid());
        EXPECT_STREQ(Scene.Link->PackageMap->List(0).Parent->GetName(), "Core");
        EXPECT_EQ(Scene.Link->PackageMap->List(0).FileSize, 100);
        EXPECT_EQ(Scene.Link->PackageMap->List(0).RemoteGeneration, 1);
    });
    for (const char* Name : {"..", "a/b", "C:x", "..\\System\\Core"})
    {
        InPendingScene([&](FPendingScene& Scene) {
            Scene.Say(Scene.Uses(Name).c_str());
            EXPECT_EQ(Scene.Link->State, USOCK_Closed) << Name;
            EXPECT_TRUE(Contains(Scene.Pending->FailureText, Name)) << Name;
            EXPECT_EQ(Scene.Link->PackageMap->List.Num(), 0) << Name;
        });
    }
    InPendingScene([](FPendingScene& Scene) {
        for (int32_t i = 0; i < UNetPendingLevel::MAX_PACKAGES; i++)
            Scene.Say(Scene.Uses(("P" + std::to_string(i)).c_str()).c_str());
        EXPECT_EQ(Scene.Link->State, USOCK_Pending);
        Scene.Say(Scene.Uses("OneTooMany").c_str());
        EXPECT_EQ(Scene.Link->State, USOCK_Closed);
        EXPECT_NE(Scene.Pending->FailureText.Len(), 0);
    });
}

// Of three packages only the second is missing and may be downloaded: it alone is needed and
// asked for, and once it arrived nothing more is; a second welcome asks for nothing again.
TEST(NetPendingLevel, AWelcomeAsksForTheMissingPackageOnly)
{
    InPendingScene([](FPendingScene& Scene) {
        Scene.Say(Scene.Uses("Core").c_str());
        Scene.Say(Scene.Uses("TestDownload").c_str());
        Scene.Say(Scene.Uses("Engine").c_str());
        Scene.Say("WELCOME LEVEL=TestMap LONE=0");
        const TArray<FPackageInfo>& List = Scene.Link->PackageMap->List;
        EXPECT_TRUE(Scene.Pending->LoginSucceeded);
        EXPECT_EQ(Scene.Pending->PackagesMissing, 1);
        EXPECT_EQ(List(0).PackageFlags & PKG_Need, 0u);
        EXPECT_NE(List(1).PackageFlags & PKG_Need, 0u);
        EXPECT_EQ(List(2).PackageFlags & PKG_Need, 0u);
        EXPECT_STREQ(*Scene.Pending->URL.Map, "TestMap");
        ASSERT_EQ(Scene.FileChannels(), 1);
        EXPECT_EQ(static_cast<UFileChannel*>(Scene.Link->OpenChannels.Last())->PackageIndex, 1);
        Scene.Say("WELCOME LEVEL=TestMap LONE=0");
        EXPECT_EQ(Scene.FileChannels(), 1);
        EXPECT_EQ(Scene.Pending->PackagesMissing, 1);
        Scene.Pending->NotifyReceivedFile(Scene.Link, 1, "");
        EXPECT_EQ(Scene.Pending->PackagesMissing, 0);
        EXPECT_EQ(List(1).PackageFlags & PKG_Need, 0u);
        EXPECT_EQ(Scene.FileChannels(), 1);
    });
}

// A package compiled into the program (here the tests' own package) needs no file.
TEST(NetPendingLevel, ACompiledInPackageCountsAsPresent)
{
    InPendingScene([](FPendingScene& Scene) {
        Scene.Say(Scene.Uses("NetTest", "0").c_str());
        Scene.Say("WELCOME LEVEL=TestMap LONE=0");
        EXPECT_TRUE(Scene.Pending->LoginSucceeded);
        EXPECT_EQ(Scene.Pending->PackagesMissing, 0);
        EXPECT_EQ(Scene.Pending->FailureText.Len(), 0);
    });
}

// A missing package that may not be downloaded, or a driver that allows no downloads, ends the
// login; so does a map name that is not a plain name.
TEST(NetPendingLevel, AWelcomeThatCannotBeFollowedFailsTheLogin)
{
    struct FCase
    {
        const char* Flags;
        UBOOL bAllow;
        const char* Welcome;
        const char* Failure;
    };
    const FCase Cases[] = {
        {"0", 1, "WELCOME LEVEL=TestMap", "Downloading 'TestDownload' not allowed"},
        {"1", 0, "WELCOME LEVEL=TestMap", "Downloading 'TestDownload' not allowed"},
        {"1", 1, "WELCOME LEVEL=..\\Maps\\TestMap", "..\\Maps\\TestMap"},
    };
    for (const FCase& Case : Cases)
    {
        InPendingScene([&](FPendingScene& Scene) {
            Scene.Pending->NetDriver->AllowDownloads = Case.bAllow;
            Scene.Say(Scene.Uses("TestDownload", Case.Flags).c_str());
            Scene.Say(Case.Welcome);
            EXPECT_TRUE(Contains(Scene.Pending->FailureText, Case.Failure)) << *Scene.Pending->FailureText;
            EXPECT_EQ(Scene.Link->State, USOCK_Closed);
            EXPECT_EQ(Scene.FileChannels(), 0);
        });
    }
}

// Two failed downloads keep the first text; a download without a free channel fails the same
// way. (The tests' localisation has no texts, so a localised format shows its key only.)
TEST(NetPendingLevel, TheFirstDownloadFailureIsKept)
{
    InPendingScene([](FPendingScene& Scene) {
        Scene.Say(Scene.Uses("TestDownload").c_str());
        Scene.Pending->NotifyReceivedFile(Scene.Link, 0, "first reason");
        const FString First = Scene.Pending->FailureText;
        Scene.Pending->NotifyReceivedFile(Scene.Link, 0, "second reason");
        EXPECT_TRUE(Contains(Scene.Pending->FailureText, "DownloadFailed"));
        EXPECT_STREQ(*Scene.Pending->FailureText, *First);
        EXPECT_FALSE(Contains(Scene.Pending->FailureText, "second reason"));
    });
    InPendingScene([](FPendingScene& Scene) {
        Scene.Say(Scene.Uses("TestDownload").c_str());
        for (int32_t i = 1; i < MAX_CHANNELS; i++)
            Scene.Link->CreateChannel(CHTYPE_Control, 1, i);
        Scene.Say("WELCOME LEVEL=TestMap");
        EXPECT_TRUE(Contains(Scene.Pending->FailureText, "DownloadFailed"));
    });
}

// The engine's side: a driver that cannot start, a connection that closed.
TEST(NetPendingLevel, TheEngineReportsAFailedDriverOrConnection)
{
    RunInFreshProcess([] {
        FMapGame Map;
        Map.AddViewport();
        auto* Player = static_cast<APlayerPawn*>(Map.Level->SpawnActor(APlayerPawn::StaticClass()));
        Map.Viewport()->Actor = Player;
        RegisterNetTestClasses();
        GConfig->SetString("Engine.Engine", "NetworkDevice", "NetTest.TestNetDriver");
        UTestNetDriver::RefuseInitWith = "no sockets here";
        FString Error;
        Map.Engine->Browse(FTravelURL(nullptr, HOST_URL, TRAVEL_Fresh), nullptr, Error);
        EXPECT_EQ(Map.Engine->GPendingLevel, nullptr);
        EXPECT_STREQ(*Player->ProgressMessage[0], "Networking Failed");
        EXPECT_STREQ(*Player->ProgressMessage[1], "no sockets here");
        EXPECT_FLOAT_EQ(Player->ProgressTimeOut, Player->Level->TimeSeconds + 6.0f);
    });
    RunInFreshProcess([] {
        FPendingScene Scene;
        LocaliseProgressLines();
        const FString Server = Address(Scene);
        Scene.Link->State = USOCK_Closed;
        const std::vector<std::string> Lines = LogTextsOf([&] { Scene.Map.Engine->Tick(0.01f); });
        EXPECT_EQ(Scene.Map.Engine->GPendingLevel, nullptr);
        const std::string Failed = LocalizeError("ConnectionFailed", "Engine");
        EXPECT_EQ(std::string(*Scene.Player->ProgressMessage[0]), Failed);
        EXPECT_EQ(std::string(*Scene.Player->ProgressMessage[1]), Failed);
        EXPECT_EQ(std::string(*Scene.Player->ProgressMessage[2]), RetryLine(*Server));
        EXPECT_GT(Scene.Player->ProgressTimeOut, Scene.Player->Level->TimeSeconds + DAY_SECONDS);
        const std::string Pending = LocalizeError("Pending", "Engine");
        EXPECT_TRUE(std::any_of(Lines.begin(), Lines.end(), [&](const std::string& Line) {
            return Line.find(Pending.substr(0, Pending.find('%'))) != std::string::npos;
        }));
    });
}

// A failed connection's lines wait for the player: axis movements and releases leave them, a
// key press takes them away; newer lines replace them, the commands' line too.
TEST(NetPendingLevel, AFailureStaysUntilThePlayerActs)
{
    constexpr uint8_t KEY_RIGHT = 0x27;
    struct FCase
    {
        const char* What;
        std::function<void(FPendingScene&)> Act;
        bool bStays;
    };
    const FCase Cases[] = {
        {"an axis", [](FPendingScene& Scene) { Scene.Map.Engine->InputEvent(Scene.Map.Viewport(), 0xE4, IST_Axis, 3.0f); },
         true},
        {"a release", [](FPendingScene& Scene) { Scene.Map.Engine->InputEvent(Scene.Map.Viewport(), KEY_RIGHT, IST_Release); },
         true},
        {"a press", [](FPendingScene& Scene) { Scene.Map.Engine->InputEvent(Scene.Map.Viewport(), KEY_RIGHT, IST_Press); },
         false},
        {"newer lines", [](FPendingScene& Scene) { Scene.Map.Engine->SetProgress("Newer", "lines", 1.0f); }, false},
    };
    for (const FCase& Case : Cases)
    {
        InPendingScene([&](FPendingScene& Scene) {
            Scene.Link->State = USOCK_Closed;
            Scene.Map.Engine->Tick(0.01f);
            ASSERT_GT(Scene.Player->ProgressMessage[2].Len(), 0);
            Case.Act(Scene);
            EXPECT_EQ(Scene.Player->ProgressMessage[2].Len() == 0, !Case.bStays) << Case.What;
            EXPECT_EQ(Scene.Player->ProgressTimeOut > Scene.Player->Level->TimeSeconds + DAY_SECONDS, Case.bStays)
                << Case.What;
        });
    }
}

// Until the server's welcome names the map it serves, the connecting line names none: the
// URL's map is only what the player asked for.
TEST(NetPendingLevel, TheConnectingLineNamesTheMapTheServerServes)
{
    InPendingScene([](FPendingScene& Scene) {
        LocaliseProgressLines();
        FString Line1;
        FString Line2;
        PendingProgressLines(Scene.Pending, Line1, Line2);
        EXPECT_STREQ(*Line2, *(FString("tarvex://") + Address(Scene) + "/"));
        Scene.Say("WELCOME LEVEL=TestMap");
        ASSERT_TRUE(Scene.Pending->LoginSucceeded);
        PendingProgressLines(Scene.Pending, Line1, Line2);
        EXPECT_STREQ(*Line2, *(FString("tarvex://") + Address(Scene) + "/TestMap"));
    });
}

// "OPEN" of a server's address joins it without a cheat word, as "START" does; a local map
// still needs one.
TEST(NetPendingLevel, OpenJoinsAServerWithoutACheatWord)
{
    RunInFreshProcess([] {
        FMapGame Map;
        Map.AddViewport();
        Map.Viewport()->Actor = static_cast<APlayerPawn*>(Map.Level->SpawnActor(APlayerPawn::StaticClass()));
        RegisterNetTestClasses();
        GConfig->SetString("Engine.Engine", "NetworkDevice", "NetTest.TestNetDriver");
        UBOOL Handled = 0;
        Map.Exec("open TestMap", &Handled);
        EXPECT_FALSE(Handled);
        EXPECT_EQ(Map.Exec("open 10.1.2.3:7790", &Handled), "");
        EXPECT_TRUE(Handled);
        ASSERT_NE(Map.Engine->GPendingLevel, nullptr);
        EXPECT_STREQ(*Map.Engine->GPendingLevel->URL.Host, "10.1.2.3");
        EXPECT_EQ(Map.Engine->GPendingLevel->URL.Port, 7790);
        EXPECT_EQ(GCheatsEnabled, 0);
    });
}
