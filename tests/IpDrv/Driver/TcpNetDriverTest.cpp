// The UDP net driver on 127.0.0.1: binding, receiving from known and new senders, and a
// client's connection to a dotted address or a host name.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "../IpDrvTestSupport.h"
#include "VoPacketFraming.h"

namespace
{
// A server driver of the run on a port found free (the peer that found it lets it go).
struct FServer
{
    explicit FServer(FIpDrvRun& Run) : Driver(Run.MakeDriver(Notify))
    {
        const int32_t Free = FUdpPeer().Port;
        FTravelURL URL;
        URL.Port = Free;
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

// The server's receive ticks until something arrived, for at most a second.
void ReceiveUntil(UTcpNetDriver* Server, const std::function<bool()>& Done)
{
    for (int32_t i = 0; i < 100 && !Done(); i++)
    {
        Server->TickReceive(0.01f);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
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

TEST(TcpNetDriver, TwoDatagramsOfANewSenderMakeOneConnectionThatGetsBoth)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        FTestNotify ClientNotify;
        UTcpNetDriver* Client = MakeClient(Run, ClientNotify, "127.0.0.1", Server.Port);
        Greet(Client);
        Greet(Client, "SECOND");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Server.Driver->TickReceive(0.01f);
        ASSERT_EQ(Server.Driver->ClientConnections.Num(), 1);
        UNetConnection* Connection = Server.Driver->ClientConnections(0);
        EXPECT_EQ(Server.Notify.Accepted, std::vector<UNetConnection*>{Connection});
        EXPECT_EQ(Connection->InPacketCount, 2);
        EXPECT_EQ(Connection->State, USOCK_Open);
        EXPECT_EQ(std::string(*Connection->GetRemoteAddressText()),
                  "127.0.0.1:" + std::to_string(Client->LocalAddr.Port()));
        EXPECT_EQ(std::string(*Connection->URL.Host), "127.0.0.1");
        EXPECT_EQ(Connection->MaxPacket, 512);
        EXPECT_EQ(Connection->PacketOverhead, 32);
    });
}

TEST(TcpNetDriver, ARefusedSenderIsDroppedWithoutAReply)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        Server.Notify.Accept = ACCEPTC_Reject;
        FTestNotify ClientNotify;
        UTcpNetDriver* Client = MakeClient(Run, ClientNotify, "127.0.0.1", Server.Port);
        Greet(Client);
        ReceiveUntil(Server.Driver, [&] { return Server.Notify.Offers > 0; });
        EXPECT_EQ(Server.Notify.Offers, 1);
        EXPECT_EQ(Server.Driver->ClientConnections.Num(), 0);
        Server.Driver->TickConnections();
        pollfd Waiting{Client->Socket, POLLIN, 0};
        EXPECT_EQ(poll(&Waiting, 1, 100), 0);
    });
}

// Stray bytes never cost a connection: only a packet that opens control channel 0 is offered.
TEST(TcpNetDriver, GarbageMakesNoConnection)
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
            FBytes(600, 0x5A),
        };
        for (const FBytes& Bytes : Garbage)
            Sender.SendTo(Server.Port, Bytes);
        FTestNotify ClientNotify;
        UTcpNetDriver* Client = MakeClient(Run, ClientNotify, "127.0.0.1", Server.Port);
        Greet(Client);
        ReceiveUntil(Server.Driver, [&] { return Server.Driver->ClientConnections.Num() > 0; });
        Server.Driver->TickReceive(0.01f);
        EXPECT_EQ(Server.Notify.Offers, 1);
        ASSERT_EQ(Server.Driver->ClientConnections.Num(), 1);
        EXPECT_EQ(static_cast<UTcpipConnection*>(Server.Driver->ClientConnections(0))->RemoteAddr.Port(),
                  Client->LocalAddr.Port());
    });
}

TEST(TcpNetDriver, DatagramsAreReadUpTo576Bytes)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        FTestNotify ClientNotify;
        UTcpNetDriver* Client = MakeClient(Run, ClientNotify, "127.0.0.1", Server.Port);
        Greet(Client);
        ReceiveUntil(Server.Driver, [&] { return Server.Driver->ClientConnections.Num() > 0; });
        ASSERT_EQ(Server.Driver->ClientConnections.Num(), 1);
        UNetConnection* Connection = Server.Driver->ClientConnections(0);
        const int32_t Before = Connection->InByteCount;
        uint8_t Big[700] = {};
        Big[699] = 1;
        Client->ServerConnection->SendPacketBytes(Big, sizeof(Big));
        ReceiveUntil(Server.Driver, [&] { return Connection->InByteCount != Before; });
        EXPECT_EQ(Connection->InByteCount - Before, 576 + 32);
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

// A forged greeting may bear anyone's address: past the bound of one address, a newcomer from
// it takes the place of that address's client heard from longest ago, never the other way
// round; each such drop is counted, and told once its second is over.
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
            Peers.back()->SendTo(Server.Port, Greeting);
            ReceiveUntil(Server.Driver, [&] { return Server.Notify.Offers == i + 1; });
        }
        std::vector<int32_t> Expected;
        for (int32_t i = 2; i < Bound + 2; i++)
            Expected.push_back(Peers[static_cast<size_t>(i)]->Port);
        EXPECT_EQ(AwaitingPorts(Server.Driver), Expected);
        EXPECT_TRUE(Run.Run.Logged("Dropped 1 clients that awaited their login, the last from 127.0.0.1"));
        Server.Driver->TickReceive(1.0f);
        EXPECT_TRUE(Run.Run.Logged("Dropped 1 clients that awaited their login, the last from 127.0.0.1"));
        const auto& Texts = Run.Run.Log.Texts;
        EXPECT_EQ(std::count_if(Texts.begin(), Texts.end(), [](const std::string& Text) { return Text.rfind("Dropped ", 0) == 0; }), 2);
    });
}

// Greetings of many addresses fill the table: the next newcomer takes the place of the client
// heard from longest ago.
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
            Peers.back()->SendTo(Server.Port, Greeting);
            if (i % 64 == 0 || i == Bound)
                ReceiveUntil(Server.Driver, [&] { return Server.Notify.Offers == i + 1; });
        }
        const std::vector<int32_t> Awaiting = AwaitingPorts(Server.Driver);
        ASSERT_EQ(Awaiting.size(), static_cast<size_t>(Bound));
        EXPECT_EQ(Awaiting.front(), Peers[1]->Port);
        EXPECT_EQ(Awaiting.back(), Peers.back()->Port);
        EXPECT_TRUE(Run.Run.Logged("Dropped 1 clients that awaited their login, the last from 127.0.1.1"));
    });
}

TEST(TcpNetDriver, AClientSilentBeforeItsLoginIsDropped)
{
    RunInFreshProcess([] {
        FIpDrvRun Run;
        FServer Server(Run);
        FUdpPeer Peer;
        Peer.SendTo(Server.Port, GreetingDatagram(Run));
        ReceiveUntil(Server.Driver, [&] { return Server.Driver->ClientConnections.Num() == 1; });
        Server.Driver->TickReceive(static_cast<float>(UTcpNetDriver::AWAITED_LOGIN_SILENCE) - 0.5f);
        EXPECT_EQ(AwaitingPorts(Server.Driver), std::vector<int32_t>{Peer.Port});
        Server.Driver->TickReceive(1.0f);
        EXPECT_TRUE(AwaitingPorts(Server.Driver).empty());
        EXPECT_TRUE(Run.Run.Logged("Dropped 1 clients that awaited their login, the last from 127.0.0.1"));
        Server.Driver->TickReceive(0.01f);
        EXPECT_EQ(Server.Driver->ClientConnections.Num(), 0);
    });
}
