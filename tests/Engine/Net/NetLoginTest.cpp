// The server's side of the login over an in-memory pair of connections: the client's lines
// reach the level through the control channel, the level's answers come back the same way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../Actor/SpawnTestSupport.h"
#include "NetTestSupport.h"
#include "VoChallengeResponse.h"
#include "VoLocalizedText.h"
#include "VoNavigationClasses.h"
#include "VoTestGameClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
// The client's side: keeps every line the server sends.
class FLineNotify : public FTestNotify
{
public:
    void NotifyReceivedText(UNetConnection*, const char* Text) override { Lines.emplace_back(Text); }

    std::vector<std::string> Lines;
};

// Each scene's objects get names of their own: a second object of one name would replace the first.
template<class T> T* Make(const char* Name)
{
    static int32_t Made = 0;
    const std::string Unique = std::string(Name) + std::to_string(Made++);
    return static_cast<T*>(KeepForTest(UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(),
                                                                FName(Unique.c_str()), 0, nullptr, GError)));
}

// A server level with its driver, and a client connected to it with control channels.
struct FLoginScene
{
    ULevel* Level;
    ALevelInfo* Info;
    UTestNetDriver* ServerDriver;
    UTestNetDriver* ClientDriver;
    UTestConnection* Server;
    UTestConnection* Client;
    FLineNotify ClientNotify;

    // Serves InLevel when given, else a bare level of its own.
    explicit FLoginScene(ULevel* InLevel = nullptr)
    {
        RegisterNetTestClasses();
        UChannel::ChannelClasses[CHTYPE_Control] = UControlChannel::StaticClass();
        Level = InLevel ? InLevel : Make<ULevel>("ServerLevel");
        if (!InLevel)
            Level->Actors.AddItem(Make<ALevelInfo>("ServerInfo"));
        Info = Level->GetLevelInfo();
        ServerDriver = Make<UTestNetDriver>("ServerDriver");
        ClientDriver = Make<UTestNetDriver>("ClientDriver");
        ServerDriver->Notify = Level;
        ClientDriver->Notify = &ClientNotify;
        ServerDriver->MasterMap = Make<UTestPackageMap>("MasterMap");
        Level->NetDriver = ServerDriver;
        Server = Make<UTestConnection>("Server");
        Client = Make<UTestConnection>("Client");
        Server->InitConnection(ServerDriver, 512, USOCK_Open);
        Client->InitConnection(ClientDriver, 512, USOCK_Open);
        Server->PackageMap = Make<UTestPackageMap>("ServerMap");
        Client->PackageMap = Make<UTestPackageMap>("ClientMap");
        Client->CreateChannel(CHTYPE_Control, 1, 0);
    }

    // The client sends the line; both sides deliver what they have. The server's answers.
    std::vector<std::string> Say(const char* Line)
    {
        ClientNotify.Lines.clear();
        Client->Log(Line);
        for (int32_t Round = 0; Round < 2; Round++)
        {
            Client->FlushPacket();
            Server->FlushPacket();
            Deliver(Client, Server);
            Deliver(Server, Client);
        }
        return ClientNotify.Lines;
    }

    static void Deliver(UTestConnection* From, UTestConnection* To)
    {
        std::deque<FDatagram> Batch;
        Batch.swap(From->InFlight);
        for (FDatagram& Datagram : Batch)
            To->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
    }
};

using FLines = std::vector<std::string>;

// The test game's script, for its native Login; loaded before the scene's classes derive from it.
struct FTestGameLoaded
{
    FTestGameLoaded() { UObject::LoadPackage(nullptr, "TestGame", 0); }
};

// A level of the test game served to one client: a player start of a pawn class, and the test
// game's package in the server's map, so that the client's sandbox may load that class.
struct FJoinScene : FTestGameLoaded, FSpawnScene
{
    UClass* Hero = Recording(APlayerPawn::StaticClass(), "Hero");
    FLoginScene Net{Level};

    FJoinScene() : FSpawnScene(ATestGameInfo::StaticClass(), UObject::FindOrCreatePackage(nullptr, "TestGame"))
    {
        Game();
        auto* Start = Spawn<AZETH_PlayerStart>(Recording(AZETH_PlayerStart::StaticClass(), "RecStart"),
                                               FVector(100, 0, 0));
        Start->Player = Hero;
        Start->bAnyPortal = 1;
        UPackageMap* Master = Net.ServerDriver->MasterMap;
        UObject::BeginLoad();
        Master->AddLinker(
            UObject::OpenPackageLinker(UObject::FindOrCreatePackage(nullptr, "TestGame"), nullptr, 0, nullptr, nullptr));
        UObject::EndLoad();
        Master->Compute();
    }
};
}

FRESH_ENGINE_TEST(NetLogin, HelloNegotiatesTheVersionOrAsksForAnUpgrade)
{
    struct FCase
    {
        const char* Hello;
        bool Accepted;
    };
    const FCase Cases[] = {
        {"HELLO MINVER=300 VER=400", true},
        {"HELLO MINVER=338 VER=338", true},
        {"HELLO MINVER=300 VER=337", false},
        {"HELLO MINVER=339 VER=400", false},
        {"HELLO", false}, // counts as version 219
    };
    for (const FCase& Case : Cases)
    {
        FLoginScene Scene;
        const FLines Answer = Scene.Say(Case.Hello);
        if (Case.Accepted)
        {
            EXPECT_EQ(Answer, FLines{"CHALLENGE VER=338 CHALLENGE=" + std::to_string(Scene.Server->ChallengeNumber)})
                << Case.Hello;
            EXPECT_EQ(Scene.Server->PeerVersion, 338);
            EXPECT_EQ(Scene.Server->State, USOCK_Open);
        }
        else
        {
            EXPECT_EQ(Answer, FLines{"UPGRADE MINVER=338 VER=338"}) << Case.Hello;
            EXPECT_EQ(Scene.Server->State, USOCK_Closed);
        }
    }
}

FRESH_ENGINE_TEST(NetLogin, NetSpeedUserFlagAndHave)
{
    FLoginScene Scene;
    Scene.Server->CurrentNetSpeed = 2600;
    Scene.Say("NETSPEED 499");
    EXPECT_EQ(Scene.Server->CurrentNetSpeed, 2600);
    Scene.Say("NETSPEED 100000");
    EXPECT_EQ(Scene.Server->CurrentNetSpeed, Scene.ServerDriver->MaxClientRate);
    Scene.Say("NETSPEED 10000");
    EXPECT_EQ(Scene.Server->CurrentNetSpeed, 10000);

    Scene.Say("USERFLAG 7");
    EXPECT_EQ(Scene.Server->UserFlag, 7);

    FPackageInfo& Info = Scene.Server->PackageMap->List(Scene.Server->PackageMap->List.AddItem(FPackageInfo()));
    Info.Guid = FGuid{0x01234567, 0x89ABCDEF, 0, 0xFFFFFFFF};
    Scene.Say("HAVE GUID=0123456789ABCDEF00000000FFFFFFFF GEN=5");
    EXPECT_EQ(Info.RemoteGeneration, 5);
    Scene.Say("HAVE GUID=0123456789ABCDEF00000000FFFFFFFF");
    EXPECT_EQ(Info.RemoteGeneration, 5);
}

FRESH_ENGINE_TEST(NetLogin, LoginNeedsTheChallengeAnswerAndIsWelcomed)
{
    {
        FLoginScene Scene;
        Scene.Say("HELLO MINVER=338 VER=338");
        EXPECT_EQ(Scene.Say("LOGIN URL=Map?Name=Bob"), FLines{"FAILURE CHALLENGE"});
        EXPECT_EQ(Scene.Server->State, USOCK_Closed);
    }
    {
        FLoginScene Scene;
        Scene.Say("HELLO MINVER=338 VER=338");
        const int32_t Wrong = ChallengeResponse(Scene.Server->ChallengeNumber) + 1;
        EXPECT_EQ(Scene.Say(("LOGIN RESPONSE=" + std::to_string(Wrong) + " URL=Map").c_str()),
                  FLines{"FAILURE CHALLENGE"});
    }
    FLoginScene Scene;
    FPackageInfo& Package =
        Scene.ServerDriver->MasterMap->List(Scene.ServerDriver->MasterMap->List.AddItem(FPackageInfo()));
    Package.Parent = UObject::GetTransientPackage();
    Package.Guid = FGuid{1, 2, 3, 0xABCDEF01};
    Package.FileSize = 1234;
    Package.LocalGeneration = 2;
    Scene.Info->bLonePlayer = 1;
    Scene.Say("HELLO MINVER=338 VER=338");
    const int32_t Right = ChallengeResponse(Scene.Server->ChallengeNumber);
    EXPECT_EQ(Scene.Say(("LOGIN RESPONSE=" + std::to_string(Right) + " URL=Map?Name=Bob").c_str()),
              (FLines{"USES GUID=000000010000000200000003ABCDEF01 PKG=Transient FLAGS=0 SIZE=1234 GEN=2",
                      "WELCOME LEVEL=Transient LONE=1"}));
    EXPECT_EQ(std::string(*Scene.Server->LoginURL), "Map?Name=Bob");
    EXPECT_EQ(Scene.Server->State, USOCK_Open);

    // A player that already has a pawn joins once.
    Scene.Server->Actor = Make<APlayerPawn>("Joined");
    EXPECT_EQ(Scene.Say("JOIN"), FLines{});
    EXPECT_EQ(Scene.Server->State, USOCK_Open);
}

// Only the answer to this connection's own CHALLENGE logs in, once: a peer that skips HELLO (whose
// challenge would be 0) and one that replays another connection's answer are each refused and
// closed; once welcomed, a second LOGIN or HELLO changes nothing and is counted for the report.
FRESH_ENGINE_TEST(NetLogin, OnlyTheAnswerToThisConnectionsChallengeLogsInOnce)
{
    const auto LoginWith = [](int32_t Response) { return "LOGIN RESPONSE=" + std::to_string(Response) + " URL=Map"; };
    {
        FLoginScene Scene;
        EXPECT_EQ(Scene.Say(LoginWith(ChallengeResponse(0)).c_str()), FLines{"FAILURE CHALLENGE"}) << "no HELLO";
        EXPECT_EQ(Scene.Server->State, USOCK_Closed);
    }
    {
        FLoginScene Other;
        Other.Say("HELLO MINVER=338 VER=338");
        FLoginScene Scene;
        Scene.Say("HELLO MINVER=338 VER=338");
        ASSERT_NE(Scene.Server->ChallengeNumber, Other.Server->ChallengeNumber);
        EXPECT_EQ(Scene.Say(LoginWith(ChallengeResponse(Other.Server->ChallengeNumber)).c_str()),
                  FLines{"FAILURE CHALLENGE"}) << "another connection's answer";
        EXPECT_EQ(Scene.Server->State, USOCK_Closed);
    }
    FLoginScene Scene;
    Scene.Say("HELLO MINVER=338 VER=338");
    const std::string Login = LoginWith(ChallengeResponse(Scene.Server->ChallengeNumber));
    const FLines Welcome = Scene.Say(Login.c_str());
    ASSERT_FALSE(Welcome.empty());
    EXPECT_EQ(Welcome.back(), "WELCOME LEVEL=Transient LONE=0");
    for (const char* Again : {Login.c_str(), "HELLO MINVER=1 VER=1", "LOGIN RESPONSE=1 URL=Map"})
    {
        EXPECT_EQ(Scene.Say(Again), FLines{}) << Again;
        EXPECT_EQ(Scene.Server->State, USOCK_Open) << Again;
    }
    EXPECT_EQ(Scene.Server->Driver->LoginLinesOfWelcomed, 3);
    EXPECT_EQ(std::string(*Scene.Server->LoginURL), "Map");
}

FRESH_ENGINE_TEST(NetLogin, ConnectionsChannelsAndFiles)
{
    FLoginScene Scene;
    EXPECT_EQ(Scene.Level->NotifyAcceptingConnection(), ACCEPTC_Accept);
    Scene.Info->NextURL = "NextMap";
    EXPECT_EQ(Scene.Level->NotifyAcceptingConnection(), ACCEPTC_Ignore) << "a level change is due";
    EXPECT_TRUE(Scene.Level->IsServer());
    EXPECT_TRUE(Scene.Level->NotifySendingFile(Scene.Server, FGuid()));

    struct FCase
    {
        int32_t Type;
        int32_t Index;
        UBOOL Server;
        UBOOL Client;
    };
    const FCase Cases[] = {
        {CHTYPE_Control, 0, 1, 0},
        {CHTYPE_Control, 3, 0, 0},
        {CHTYPE_File, 4, 1, 0},
        {CHTYPE_Actor, 5, 0, 1},
    };
    for (const FCase& Case : Cases)
    {
        UChannel* Channel = Scene.Server->CreateChannel(Case.Type, 0, Case.Index);
        ASSERT_NE(Channel, nullptr);
        EXPECT_EQ(Scene.Level->NotifyAcceptingChannel(Channel), Case.Server) << Case.Type << " " << Case.Index;
        Scene.ServerDriver->ServerConnection = Scene.Client;
        EXPECT_EQ(Scene.Level->NotifyAcceptingChannel(Channel), Case.Client) << Case.Type << " " << Case.Index;
        Scene.ServerDriver->ServerConnection = nullptr;
    }

    // A file that arrives drops its sender; the level serves on.
    Scene.Level->NotifyReceivedFile(Scene.Server, 0, "");
    EXPECT_EQ(Scene.Server->State, USOCK_Closed);

    Scene.ServerDriver->ServerConnection = Scene.Client;
    EXPECT_EQ(Scene.Level->NotifyAcceptingConnection(), ACCEPTC_Reject);
    EXPECT_FALSE(Scene.Level->IsServer());
    EXPECT_FALSE(Scene.Level->NotifySendingFile(Scene.Server, FGuid()));
    Scene.ServerDriver->ServerConnection = nullptr;
}

// A JOIN that skips the LOGIN is refused and its connection closed, as a bad login is.
FRESH_ENGINE_TEST(NetLogin, AJoinBeforeTheLoginIsRefused)
{
    FJoinScene Scene;
    UTestConnection* Server = Scene.Net.Server;
    EXPECT_EQ(Scene.Net.Say("JOIN"), FLines{"FAILURE JOIN BEFORE LOGIN"});
    EXPECT_EQ(Server->Actor, nullptr);
    EXPECT_EQ(Server->State, USOCK_Closed);
}

FRESH_ENGINE_TEST(NetLogin, JoinSpawnsTheWelcomedPlayerOnce)
{
    FJoinScene Scene;
    UTestConnection* Server = Scene.Net.Server;
    Server->LoginURL = "Map?Name=Kim";
    Scene.Level->WelcomePlayer(Server);
    Scene.Net.Say("JOIN");
    APlayerPawn* Pawn = Server->Actor;
    ASSERT_NE(Pawn, nullptr);
    EXPECT_TRUE(Pawn->IsA(Scene.Hero));
    EXPECT_EQ(Pawn->Player, Server);
    EXPECT_EQ(Pawn->Role, ROLE_Authority);
    EXPECT_EQ(Pawn->RemoteRole, ROLE_AutonomousProxy);
    EXPECT_FALSE(Pawn->bAdmin) << "a served level";
    EXPECT_EQ(Server->State, USOCK_Open);

    const int32_t Count = Scene.Level->Actors.Num();
    EXPECT_EQ(Scene.Net.Say("JOIN"), FLines{});
    EXPECT_EQ(Server->Actor, Pawn);
    EXPECT_EQ(Scene.Level->Actors.Num(), Count) << "a second join spawns nothing";

    // The client's connection closes: the driver lets it go, and its pawn with it.
    Scene.Net.ServerDriver->ClientConnections.AddItem(Server);
    Server->State = USOCK_Closed;
    GIsRunning = 1;
    Scene.Net.ServerDriver->TickReceive(0.1f);
    GIsRunning = 0;
    EXPECT_EQ(Scene.Net.ServerDriver->ClientConnections.Num(), 0);
    EXPECT_TRUE(Pawn->bDeleteMe);
    EXPECT_EQ(Pawn->Player, nullptr);
}

// Whatever a client's login names, a join that finds no pawn class, or that the game refuses,
// is a refusal of that client alone.
FRESH_ENGINE_TEST(NetLogin, AJoinThatCannotSpawnIsRefusedAndClosed)
{
    {
        FLoginScene Scene; // no player start, no class in the URL, none of the fallback
        Scene.Server->LoginURL = "Map?Class=Nowhere.Nothing";
        Scene.Level->WelcomePlayer(Scene.Server);
        const FLines Answer = Scene.Say("JOIN");
        ASSERT_FALSE(Answer.empty());
        EXPECT_EQ(Answer.back(), std::string("FAILURE ") + LocalizeError("LoadPlayerClass", "Engine"));
        EXPECT_EQ(Scene.Server->State, USOCK_Closed);
        EXPECT_EQ(Scene.Server->Actor, nullptr);
    }
    FJoinScene Scene;
    Scene.Net.Server->LoginURL = "Map?Refuse";
    Scene.Level->WelcomePlayer(Scene.Net.Server);
    const FLines Answer = Scene.Net.Say("JOIN");
    ASSERT_FALSE(Answer.empty());
    EXPECT_EQ(Answer.back(), "FAILURE Refused by the test game");
    EXPECT_EQ(Scene.Net.Server->State, USOCK_Closed);
}

// The server keeps 1,023 characters of a login's URL: a longer one is refused, never cut into
// another player's request. (No packet holds such a line: it is handed to the level as a
// transport that could carry it would.)
FRESH_ENGINE_TEST(NetLogin, ALoginURLLongerThanTheServerKeepsIsRefused)
{
    const auto LoginFrom = [](FLoginScene& Scene, size_t NameLength)
    {
        const std::string Line = "LOGIN RESPONSE=" + std::to_string(ChallengeResponse(Scene.Server->ChallengeNumber)) +
                                 " URL=Map?Name=" + std::string(NameLength, 'N');
        Scene.ClientNotify.Lines.clear();
        Scene.Level->NotifyReceivedText(Scene.Server, Line.c_str());
        FLoginScene::Deliver(Scene.Server, Scene.Client);
        return Scene.ClientNotify.Lines;
    };
    constexpr size_t KEPT = 1023 - std::char_traits<char>::length("Map?Name=");
    {
        FLoginScene Scene;
        Scene.Say("HELLO MINVER=338 VER=338");
        EXPECT_EQ(LoginFrom(Scene, KEPT + 1), FLines{"FAILURE LOGIN URL TOO LONG"});
        EXPECT_EQ(Scene.Server->State, USOCK_Closed);
    }
    FLoginScene Scene;
    Scene.Say("HELLO MINVER=338 VER=338");
    const FLines Answer = LoginFrom(Scene, KEPT);
    ASSERT_FALSE(Answer.empty());
    EXPECT_EQ(Answer.back().rfind("WELCOME ", 0), 0u);
    EXPECT_EQ(Scene.Server->LoginURL.Len(), 1023);
}

// A peer's lines go to the log once each, and past a burst that holds a login's no faster than
// a few a second: a client that sends NETSPEED as fast as its link goes fills the log no
// faster, and the log tells how many lines it left out.
FRESH_ENGINE_TEST(NetLogin, APeersLinesAreLoggedOnceEachAndAtMostAFewASecond)
{
    FLoginScene Scene;
    constexpr int32_t Sent = 200;
    const std::vector<std::string> Texts = LogTextsOf([&] {
        for (int32_t i = 0; i < Sent; i++)
            Scene.Say("NETSPEED 10000");
        Scene.ServerDriver->Time += 10.0;
        Scene.Say("HAVE GUID=0123456789ABCDEF00000000FFFFFFFF");
    });
    const auto Count = [&](const std::string& Text) { return std::count(Texts.begin(), Texts.end(), Text); };
    EXPECT_EQ(Count("Level server received: NETSPEED 10000"), 0);
    EXPECT_EQ(Count("Client netspeed is 10000"), 64);
    const FLines Tail(Texts.end() - 2, Texts.end());
    EXPECT_EQ(Tail, (FLines{std::to_string(Sent - 64) + " lines of memory were not logged",
                            "Level server received: HAVE GUID=0123456789ABCDEF00000000FFFFFFFF"}));
}
