// The UDP net driver on 127.0.0.1: binding, receiving from known and new senders, and a
// client's connection to a dotted address or a host name.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../IpDrvTestSupport.h"
#include "VoChallengeResponse.h"
#include "VoPacketFraming.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoLevel.h"
#include "VoZoneClasses.h"

namespace
{
// A server driver of the run on a port of the system's choice (its URL's port 0), which it
// names in LocalAddr.
struct FServer
{
    explicit FServer(FIpDrvRun& Run) : Driver(Run.MakeDriver(Notify))
    {
        FTravelURL URL;
        URL.Port = 0;
        FString Error;
        Opened = Driver->InitServer(&Notify, URL, Error);
        Port = Driver->LocalAddr.Port();
    }

    FTestNotify Notify;
    UTcpNetDriver* Driver;
    UBOOL Opened = 0;
    int32_t Port = 0;
};

// A client driver of the run connected to Host:Port.
UTcpNetDriver* MakeClient(FIpDrvRun& Run, FTestNotify& Notify, const char* Host, int32_t Port)
{
    UTcpNetDriver* Client = Run.MakeDriver(Notify);
    FTravelURL URL;
    URL.Host = Host;
    URL.Port = Port;
    FString Error;
    EXPECT_TRUE(Client->InitClient(&Notify, URL, Error)) << *Error;
    return Client;
}

// The client's greeting: a line on its control channel, in its next packet.
void Greet(UTcpNetDriver* Client, const char* Line = "HELLO REVISION=0 MINVER=338 VER=338")
{
    Client->ServerConnection->Logf("%s", Line);
    Client->ServerConnection->FlushPacket();
}

// A client's greeting as it goes on the wire: its first packet.
FBytes GreetingDatagram(FIpDrvRun& Run)
{
    FUdpPeer Catcher;
    FTestNotify Notify;
    Greet(MakeClient(Run, Notify, "127.0.0.1", Catcher.Port));
    return Catcher.Receive().value_or(FBytes());
}

// The server's clients that await their login, by the port of each.
std::vector<int32_t> AwaitingPorts(UTcpNetDriver* Server)
{
    std::vector<int32_t> Ports;
    for (int32_t i = 0; i < Server->ClientConnections.Num(); i++)
    {
        auto* Connection = static_cast<UTcpipConnection*>(Server->ClientConnections(i));
        if (Connection->AwaitsLogin() && Connection->State != USOCK_Closed)
            Ports.push_back(Connection->RemoteAddr.Port());
    }
    return Ports;
}

// The challenge of a gate's reply, or 0.
int32_t ChallengeIn(const FBytes& Reply)
{
    FControlPacket Packet;
    if (!ReadControlPacket(Reply.data(), static_cast<int32_t>(Reply.size()), 512, Packet) || !Packet.Lines.Num())
        return 0;
    int32_t Challenge = 0;
    Parse(*Packet.Lines(0), "CHALLENGE=", Challenge);
    return Challenge;
}

// The packet a client sends once challenged: its second (number 1), acknowledging the reply
// (number 0), with NETSPEED and the LOGIN that answers the challenge in its second reliable
// bunch.
FBytes LoginDatagram(int32_t Challenge)
{
    FBitWriter Text(512 * 8);
    FString Lines[] = {FString("NETSPEED 10000"),
                       FString::Printf("LOGIN RESPONSE=%i URL=SampleMap", ChallengeResponse(Challenge))};
    for (FString& Line : Lines)
        Text << Line;
    FBitWriter Out(512 * 8);
    Out.WriteInt(1, MAX_PACKETID);
    Out.WriteBit(1);
    Out.WriteInt(0, MAX_PACKETID);
    Out.WriteBit(0);
    Out.WriteBit(0);
    Out.WriteBit(1);
    Out.WriteInt(0, MAX_CHANNELS);
    Out.WriteInt(2, MAX_CHSEQUENCE);
    Out.WriteInt(CHTYPE_Control, CHTYPE_MAX);
    Out.WriteInt(static_cast<uint32_t>(Text.GetNumBits()), 512 * 8);
    Out.SerializeBits(Text.GetData(), Text.GetNumBits());
    Out.WriteBit(1);
    while (Out.GetNumBits() & 7)
        Out.WriteBit(0);
    return FBytes(Out.GetData(), Out.GetData() + Out.GetNumBytes());
}

// The server's receive ticks of Delta until something arrived, for at most a second.
void ReceiveUntil(UTcpNetDriver* Server, const std::function<bool()>& Done, float Delta = 0.01f)
{
    for (int32_t i = 0; i < 100 && !Done(); i++)
    {
        Server->TickReceive(Delta);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// A peer's greeting and, once the gate's reply came, the login that answers it: the challenge,
// 0 when no reply came.
int32_t LogInFrom(const FUdpPeer& Peer, FServer& Server, const FBytes& Greeting, float Delta = 0.01f)
{
    Peer.SendTo(Server.Port, Greeting);
    std::optional<FBytes> Reply;
    ReceiveUntil(Server.Driver, [&] { return (Reply = Peer.Receive(0)).has_value(); }, Delta);
    const int32_t Challenge = Reply ? ChallengeIn(*Reply) : 0;
    if (Challenge)
        Peer.SendTo(Server.Port, LoginDatagram(Challenge));
    return Challenge;
}

// The sum of the driver's reports of one count: "Answered 3 greetings" for What "greetings".
int32_t ReportedCount(const FIpDrvRun& Run, const std::string& What)
{
    int32_t Sum = 0;
    for (const std::string& Text : Run.Run.Log.Texts)
    {
        for (size_t At = Text.find(" " + What); At != std::string::npos; At = Text.find(" " + What, At + 1))
        {
            const size_t Number = Text.rfind(' ', At - 1);
            if (Number != std::string::npos)
                Sum += std::atoi(Text.c_str() + Number + 1);
        }
    }
    return Sum;
}

// A client driver's side: its receive ticks while the server's run, until it has a line.
void ExchangeUntil(UTcpNetDriver* Server, UTcpNetDriver* Client, const std::function<bool()>& Done)
{
    ReceiveUntil(Server, [&] {
        Client->TickReceive(0.01f);
        return Done();
    });
}

} // namespace

TEST(TcpNetDriver, AServerLogsItsSocketAndPort)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        ASSERT_TRUE(Server.Opened);
        EXPECT_TRUE(Run.Run.Logged("TcpNetDriver on port " + std::to_string(Server.Port)));
        bool Queue = false;
        for (const std::string& Line : Run.Run.Log.Texts)
            Queue |= Line.rfind("WinSock: Socket queue ", 0) == 0;
        EXPECT_TRUE(Queue);
        delete Server.Driver;
        EXPECT_TRUE(Run.Run.Logged("WinSock shut down"));
    });
}

TEST(TcpNetDriver, TheSettingsComeFromTheDriversOwnSection)
{
    RunInFreshProcess([] {
        FIpDrvRun Run("Tarvex", "[IpDrv.TcpNetDriver]\r\nConnectionTimeout=15.5\r\nMaxClientRate=9000\r\n"
                                "AllowDownloads=True\r\n[Engine.NetDriver]\r\nConnectionTimeout=3.0\r\n");
        FTestNotify Notify;
        UTcpNetDriver* Driver = Run.MakeDriver(Notify);
        EXPECT_EQ(Driver->ConnectionTimeout, 15.5f);
        EXPECT_EQ(Driver->MaxClientRate, 9000);
        EXPECT_TRUE(Driver->AllowDownloads);
        EXPECT_EQ(Driver->InitialConnectTimeout, 0.0f);
    });
}

TEST(TcpNetDriver, ATakenPortGivenOnTheCommandLineFailsAtOnce)
{
    FUdpPeer Holder;
    const std::string CmdLine = "Tarvex PORT=" + std::to_string(Holder.Port);
    RunInFreshProcess([&] {
        FIpDrvRun Run(CmdLine);
        FTestNotify Notify;
        UTcpNetDriver* Driver = Run.MakeDriver(Notify);
        FString Error;
        EXPECT_FALSE(Driver->InitServer(&Notify, FTravelURL(), Error));
        EXPECT_EQ(std::string(*Error),
                  "WinSock: binding to port " + std::to_string(Holder.Port) +
                      " failed (WSAEADDRINUSE): Address already in use");
    });
}

TEST(TcpNetDriver, ATakenPortOfTheURLMovesUpToTheNextFreeOne)
{
    FUdpPeer Holder;
    RunInFreshProcess([&] {
        FIpDrvRun Run;
        FTestNotify Notify;
        UTcpNetDriver* Driver = Run.MakeDriver(Notify);
        FTravelURL URL;
        URL.Port = Holder.Port;
        FString Error;
        ASSERT_TRUE(Driver->InitServer(&Notify, URL, Error)) << *Error;
        EXPECT_GT(Driver->LocalAddr.Port(), Holder.Port);
        EXPECT_LE(Driver->LocalAddr.Port(), Holder.Port + 19);
    });
}

// A stranger's greeting costs the server nothing it keeps: the gate answers it, as the
// connection would have, and forgets it. The login that answers the challenge makes the
// connection, which takes the conversation up from there in both directions.
TEST(TcpNetDriver, AGreetingIsAnsweredWithNothingKeptAndTheLoginThatAnswersItMakesTheConnection)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        FTestNotify ClientNotify;
        UTcpNetDriver* Client = MakeClient(Run, ClientNotify, "127.0.0.1", Server.Port);
        Greet(Client);
        ExchangeUntil(Server.Driver, Client, [&] { return !ClientNotify.Texts.empty(); });
        ASSERT_EQ(ClientNotify.Texts.size(), 1u);
        int32_t Challenge = 0;
        ASSERT_TRUE(Parse(ClientNotify.Texts[0].c_str(), "CHALLENGE=", Challenge));
        EXPECT_EQ(ClientNotify.Texts[0], "CHALLENGE VER=338 CHALLENGE=" + std::to_string(Challenge));
        EXPECT_EQ(Server.Notify.Offers, 0);
        EXPECT_EQ(Server.Driver->ClientConnections.Num(), 0);

        const std::string Login = "LOGIN RESPONSE=" + std::to_string(ChallengeResponse(Challenge));
        Client->ServerConnection->Logf("NETSPEED 10000");
        Greet(Client, Login.c_str());
        ReceiveUntil(Server.Driver, [&] { return Server.Driver->ClientConnections.Num() > 0; });
        ASSERT_EQ(Server.Driver->ClientConnections.Num(), 1);
        UNetConnection* Connection = Server.Driver->ClientConnections(0);
        EXPECT_EQ(Server.Notify.Accepted, std::vector<UNetConnection*>{Connection});
        EXPECT_EQ(Server.Notify.Texts, (std::vector<std::string>{"NETSPEED 10000", Login}));
        EXPECT_EQ(Connection->ChallengeNumber, Challenge);
        EXPECT_EQ(Connection->State, USOCK_Open);
        EXPECT_EQ(std::string(*Connection->GetRemoteAddressText()),
                  "127.0.0.1:" + std::to_string(Client->LocalAddr.Port()));
        EXPECT_EQ(std::string(*Connection->URL.Host), "127.0.0.1");
        EXPECT_EQ(Connection->MaxPacket, 512);
        EXPECT_EQ(Connection->PacketOverhead, 32);

        Connection->Logf("WELCOME LEVEL=SampleMap LONE=0");
        Connection->FlushPacket();
        ExchangeUntil(Server.Driver, Client, [&] { return ClientNotify.Texts.size() > 1; });
        EXPECT_EQ(ClientNotify.Texts.back(), "WELCOME LEVEL=SampleMap LONE=0");
        Greet(Client, "JOIN");
        ReceiveUntil(Server.Driver, [&] { return Server.Notify.Texts.size() > 2; });
        EXPECT_EQ(Server.Notify.Texts.back(), "JOIN");
    });
}

TEST(TcpNetDriver, ALoginTheLevelRefusesIsDroppedWithoutAReply)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        Server.Notify.Accept = ACCEPTC_Reject;
        FUdpPeer Peer;
        ASSERT_NE(LogInFrom(Peer, Server, GreetingDatagram(Run)), 0);
        ReceiveUntil(Server.Driver, [&] { return Server.Notify.Offers > 0; });
        EXPECT_EQ(Server.Notify.Offers, 1);
        EXPECT_EQ(Server.Driver->ClientConnections.Num(), 0);
        Server.Driver->TickConnections();
        EXPECT_FALSE(Peer.Receive(100));
    });
}

// While its level is about to change a server lets no one in: a greeting is not answered, as a
// challenge of this driver's gate would be one that the next level's does not know. The greeting
// that comes again once the change is over is answered.
TEST(TcpNetDriver, NoGreetingIsAnsweredWhileTheLevelIsAboutToChange)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        auto* Level = static_cast<ULevel*>(UObject::ConstructObject(
            ULevel::StaticClass(), UObject::GetTransientPackage(), FName("ServedLevel"), 0, nullptr, GError));
        auto* Info = static_cast<ALevelInfo*>(UObject::ConstructObject(
            ALevelInfo::StaticClass(), UObject::GetTransientPackage(), FName("ServedInfo"), 0, nullptr, GError));
        Level->Actors.AddItem(Info);
        Server.Notify.Level = Level;
        Info->NextURL = "NextMap";
        FUdpPeer Peer;
        const FBytes Greeting = GreetingDatagram(Run);
        Peer.SendTo(Server.Port, Greeting);
        ReceiveUntil(Server.Driver, [] { return false; });
        EXPECT_FALSE(Peer.Receive(0));
        EXPECT_EQ(ReportedCount(Run, "greetings"), 0);

        Info->NextURL = "";
        EXPECT_NE(LogInFrom(Peer, Server, Greeting), 0);
        Server.Notify.Level = nullptr;
    });
}

// Stray bytes, a login without a greeting and a wrong answer cost nothing and draw nothing:
// only a greeting is answered, and only its answer makes a connection.
TEST(TcpNetDriver, GarbageAndWrongAnswersMakeNoConnectionAndNoReply)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        FUdpPeer Sender;
        const FBytes Garbage[] = {
            {},                         // empty
            {0x12, 0x00},               // no end bit
            {0x01},                     // a packet number cut off
            {0x00, 0x00, 0x60},         // a bunch header cut off
            {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x01},
            FBytes(500, 0x5A),
            LoginDatagram(12345),       // an answer to a challenge never given
        };
        for (const FBytes& Bytes : Garbage)
            Sender.SendTo(Server.Port, Bytes);
        ReceiveUntil(Server.Driver, [] { return false; });
        EXPECT_FALSE(Sender.Receive(0));
        EXPECT_EQ(Server.Notify.Offers, 0);

        FUdpPeer Honest;
        ASSERT_NE(LogInFrom(Honest, Server, GreetingDatagram(Run)), 0);
        ReceiveUntil(Server.Driver, [&] { return Server.Driver->ClientConnections.Num() > 0; });
        EXPECT_EQ(Server.Notify.Offers, 1);
        ASSERT_EQ(Server.Driver->ClientConnections.Num(), 1);
        EXPECT_EQ(static_cast<UTcpipConnection*>(Server.Driver->ClientConnections(0))->RemoteAddr.Port(), Honest.Port);
    });
}

// A datagram longer than a packet is not the packet its first bytes make: a cut greeting would
// draw a challenge, a cut packet of a connection would be parsed as another. It is dropped
// whole and counted in the report.
TEST(TcpNetDriver, DatagramsOverThePacketSizeAreDroppedNotCut)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        FUdpPeer Peer;
        const FBytes Greeting = GreetingDatagram(Run);
        ASSERT_NE(LogInFrom(Peer, Server, Greeting), 0);
        ReceiveUntil(Server.Driver, [&] { return Server.Driver->ClientConnections.Num() > 0; });
        ASSERT_EQ(Server.Driver->ClientConnections.Num(), 1);
        UNetConnection* Connection = Server.Driver->ClientConnections(0);
        struct FCase
        {
            size_t Size;
            int32_t Counted; // bytes the connection takes, with the transport's 32
        };
        const FCase Cases[] = {{576, 576 + 32}, {577, 0}, {700, 0}, {65000, 0}};
        for (const FCase& Case : Cases)
        {
            FBytes Big(Case.Size, 0);
            Big.back() = 1;
            const int32_t Before = Connection->InByteCount;
            Peer.SendTo(Server.Port, Big);
            ReceiveUntil(Server.Driver, [&] { return Connection->InByteCount != Before; });
            EXPECT_EQ(Connection->InByteCount - Before, Case.Counted) << Case.Size;
        }
        FUdpPeer Stranger;
        FBytes CutGreeting = Greeting;
        CutGreeting.resize(65000, 0xFF);
        Stranger.SendTo(Server.Port, CutGreeting);
        ReceiveUntil(Server.Driver, [] { return false; });
        EXPECT_FALSE(Stranger.Receive(0));
        Server.Driver->TickReceive(1.0f);
        EXPECT_EQ(ReportedCount(Run, "datagrams longer than 576 bytes, the last from 127.0.0.1"), 4);
    });
}

TEST(TcpNetDriver, AClientOfADottedAddressSendsAtItsFirstFlush)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FUdpPeer Server;
        FTestNotify Notify;
        UTcpNetDriver* Client = MakeClient(Run, Notify, "127.0.0.1", Server.Port);
        EXPECT_TRUE(Run.Run.Logged("Game client on port " + std::to_string(Client->LocalAddr.Port()) + ", rate " +
                                   std::to_string(Client->ServerConnection->CurrentNetSpeed)));
        EXPECT_EQ(Client->ServerConnection->State, USOCK_Pending);
        ASSERT_NE(Client->ServerConnection->Channels[0], nullptr);
        Greet(Client);
        const std::optional<FBytes> Greeting = Server.Receive();
        ASSERT_TRUE(Greeting);
        EXPECT_TRUE(OpensControlChannel(Greeting->data(), static_cast<int32_t>(Greeting->size()), 512));
        EXPECT_EQ(std::string(*Client->ServerConnection->DescribeLink()),
                  "127.0.0.1 127.0.0.1:" + std::to_string(Server.Port) + " state: Pending");
    });
}

TEST(TcpNetDriver, AClientOfAHostNameSendsOnlyOnceItIsResolved)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FUdpPeer Server;
        FTestNotify Notify;
        UTcpNetDriver* Client = MakeClient(Run, Notify, "localhost", Server.Port);
        auto* Connection = static_cast<UTcpipConnection*>(Client->ServerConnection);
        ASSERT_NE(Connection->ResolveInfo, nullptr);
        EXPECT_TRUE(Run.Run.Logged("Resolving localhost..."));
        ASSERT_TRUE(WaitFor([&] { return Connection->ResolveInfo->IsDone(); }));
        Greet(Client); // the lookup is done: this packet goes
        EXPECT_EQ(Connection->ResolveInfo, nullptr);
        EXPECT_TRUE(Run.Run.Logged("Resolved localhost (127.0.0.1)"));
        EXPECT_TRUE(Server.Receive());
    });
}

// The lookup's thread is done with its record once Done is set, so the test can make the
// connection see it running again: what it sends then is dropped, and the next packet goes.
TEST(TcpNetDriver, NothingIsSentWhileTheLookupRuns)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FUdpPeer Server;
        FTestNotify Notify;
        UTcpNetDriver* Client = MakeClient(Run, Notify, "localhost", Server.Port);
        auto* Connection = static_cast<UTcpipConnection*>(Client->ServerConnection);
        FResolveInfo* Info = Connection->ResolveInfo;
        ASSERT_TRUE(WaitFor([&] { return Info->IsDone(); }));
        Info->Done.store(0);
        Greet(Client);
        EXPECT_FALSE(Server.Receive(100));
        EXPECT_EQ(Connection->ResolveInfo, Info);
        EXPECT_FALSE(Run.Run.Logged("Resolved localhost (127.0.0.1)"));
        Info->Done.store(1);
        Greet(Client, "AGAIN");
        EXPECT_TRUE(Run.Run.Logged("Resolved localhost (127.0.0.1)"));
        EXPECT_TRUE(Server.Receive());
    });
}

TEST(TcpNetDriver, AFailedLookupClosesTheConnection)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FTestNotify Notify;
        const std::string Name = std::string(64, 'x') + ".test";
        UTcpNetDriver* Client = MakeClient(Run, Notify, Name.c_str(), 7777);
        auto* Connection = static_cast<UTcpipConnection*>(Client->ServerConnection);
        ASSERT_TRUE(WaitFor([&] { return Connection->ResolveInfo->IsDone(); }));
        Greet(Client);
        EXPECT_EQ(Connection->State, USOCK_Closed);
        EXPECT_TRUE(Run.Run.Logged("Can't find host " + Name));
        // The pending level shows the player why.
        EXPECT_EQ(std::string(*Connection->CloseReason).rfind("Can't find host " + Name, 0), 0u);
    });
}

// Forged greetings, however many and whoever's address they bear, the challenged client's own
// included, make no connection, keep nothing and evict no one: the client that answers its
// challenge is let in through the flood. The gate's answers are told once a second.
TEST(TcpNetDriver, NoFloodOfGreetingsKeepsOutTheClientThatAnswersItsChallenge)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        const FBytes Greeting = GreetingDatagram(Run);
        FUdpPeer Honest;
        Honest.SendTo(Server.Port, Greeting);
        std::optional<FBytes> Reply;
        ReceiveUntil(Server.Driver, [&] { return (Reply = Honest.Receive(0)).has_value(); });
        ASSERT_TRUE(Reply);
        constexpr int32_t Forged = 1000;
        std::vector<std::unique_ptr<FUdpPeer>> Forgers;
        for (int32_t i = 0; i < 64; i++)
            Forgers.push_back(std::make_unique<FUdpPeer>(0, i % 2 ? "127.0.0.1" : ("127.0.2." + std::to_string(1 + i)).c_str()));
        for (int32_t i = 0; i < Forged; i++)
        {
            Forgers[static_cast<size_t>(i) % Forgers.size()]->SendTo(Server.Port, Greeting);
            if (i % 100 == 99)
                Server.Driver->TickReceive(0.001f);
        }
        ReceiveUntil(Server.Driver, [] { return false; });
        EXPECT_EQ(Server.Driver->ClientConnections.Num(), 0);
        EXPECT_EQ(Server.Notify.Offers, 0);
        Honest.SendTo(Server.Port, LoginDatagram(ChallengeIn(*Reply)));
        ReceiveUntil(Server.Driver, [&] { return Server.Driver->ClientConnections.Num() > 0; });
        ASSERT_EQ(Server.Driver->ClientConnections.Num(), 1);
        EXPECT_EQ(static_cast<UTcpipConnection*>(Server.Driver->ClientConnections(0))->RemoteAddr.Port(), Honest.Port);
        Server.Driver->TickReceive(1.0f);
        EXPECT_EQ(ReportedCount(Run, "greetings"), Forged + 1);
    });
}

// A flood faster than the server reads waits in the socket's queue, not in the kernel's drop
// count: the queue holds a quarter second of 20,000 small datagrams a second, and each receive
// tick reads for its budget and no longer.
TEST(TcpNetDriver, TheQueueHoldsABurstAndATickReadsItForItsBudget)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        int Queue = 0;
        socklen_t Size = sizeof(Queue);
        getsockopt(Server.Driver->Socket, SOL_SOCKET, SO_RCVBUF, &Queue, &Size);
        ASSERT_GE(Queue, 4 * 1024 * 1024) << "the receive queue is bounded by net.core.rmem_max: raise it to 4194304, "
                                             "or run the tests with CAP_NET_ADMIN";
        const FBytes Greeting = GreetingDatagram(Run);
        constexpr int32_t Burst = 5000;
        FUdpPeer Forger;
        for (int32_t i = 0; i < Burst; i++)
            Forger.SendTo(Server.Port, Greeting);
        const double Begin = appSeconds();
        Server.Driver->TickReceive(0.01f);
        EXPECT_LT(appSeconds() - Begin, UTcpNetDriver::RECEIVE_BUDGET_SECONDS + 0.05);
        for (int32_t i = 0; i < 100; i++)
            Server.Driver->TickReceive(0.01f);
        Server.Driver->TickReceive(1.0f);
        EXPECT_EQ(ReportedCount(Run, "greetings"), Burst);
    });
}

// Only a client that answered its challenge takes a place among those that await the end of
// their login: past the bound of one address, a newcomer from it takes the place of that
// address's client heard from longest ago; each such drop is counted, and told once its second
// is over.
TEST(TcpNetDriver, ANewcomerFromAFullAddressTakesThePlaceOfItsQuietestClient)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        const FBytes Greeting = GreetingDatagram(Run);
        ASSERT_FALSE(Greeting.empty());
        constexpr int32_t Bound = UTcpNetDriver::MAX_AWAITING_LOGIN_PER_ADDRESS;
        std::vector<std::unique_ptr<FUdpPeer>> Peers;
        for (int32_t i = 0; i < Bound + 2; i++)
        {
            Peers.push_back(std::make_unique<FUdpPeer>());
            ASSERT_NE(LogInFrom(*Peers.back(), Server, Greeting), 0);
            ReceiveUntil(Server.Driver, [&] { return Server.Notify.Offers == i + 1; });
        }
        std::vector<int32_t> Expected;
        for (int32_t i = 2; i < Bound + 2; i++)
            Expected.push_back(Peers[static_cast<size_t>(i)]->Port);
        EXPECT_EQ(AwaitingPorts(Server.Driver), Expected);
        Server.Driver->TickReceive(1.0f);
        EXPECT_EQ(ReportedCount(Run, "clients that awaited their login, the last from 127.0.0.1"), 2);
    });
}

// Answered clients of many addresses fill the table: the next newcomer takes the place of the
// client heard from longest ago.
TEST(TcpNetDriver, ANewcomerToAFullTableTakesThePlaceOfTheQuietestClient)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        const FBytes Greeting = GreetingDatagram(Run);
        constexpr int32_t Bound = UTcpNetDriver::MAX_AWAITING_LOGIN;
        std::vector<std::unique_ptr<FUdpPeer>> Peers;
        for (int32_t i = 0; i <= Bound; i++)
        {
            const std::string Host = "127.0.1." + std::to_string(1 + i / 4);
            Peers.push_back(std::make_unique<FUdpPeer>(0, Host.c_str()));
            ASSERT_TRUE(Peers.back()->Bound);
            // Ticks of a millisecond: 513 logins in all stay within the silence a client may keep.
            ASSERT_NE(LogInFrom(*Peers.back(), Server, Greeting, 0.001f), 0);
            ReceiveUntil(Server.Driver, [&] { return Server.Notify.Offers == i + 1; }, 0.001f);
        }
        const std::vector<int32_t> Awaiting = AwaitingPorts(Server.Driver);
        ASSERT_EQ(Awaiting.size(), static_cast<size_t>(Bound));
        EXPECT_EQ(Awaiting.front(), Peers[1]->Port);
        EXPECT_EQ(Awaiting.back(), Peers.back()->Port);
        Server.Driver->TickReceive(1.0f);
        EXPECT_EQ(ReportedCount(Run, "clients that awaited their login, the last from 127.0.1.1"), 1);
    });
}

TEST(TcpNetDriver, AClientSilentBeforeItsLoginIsDropped)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        FUdpPeer Peer;
        ASSERT_NE(LogInFrom(Peer, Server, GreetingDatagram(Run)), 0);
        ReceiveUntil(Server.Driver, [&] { return Server.Driver->ClientConnections.Num() == 1; });
        Server.Driver->TickReceive(static_cast<float>(UTcpNetDriver::AWAITED_LOGIN_SILENCE) - 0.5f);
        EXPECT_EQ(AwaitingPorts(Server.Driver), std::vector<int32_t>{Peer.Port});
        Server.Driver->TickReceive(1.0f);
        EXPECT_TRUE(AwaitingPorts(Server.Driver).empty());
        Server.Driver->TickReceive(1.0f);
        EXPECT_EQ(ReportedCount(Run, "clients that awaited their login, the last from 127.0.0.1"), 1);
        Server.Driver->TickReceive(0.01f);
        EXPECT_EQ(Server.Driver->ClientConnections.Num(), 0);
    });
}
