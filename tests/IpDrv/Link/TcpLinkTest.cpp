// The TCP link against peers on 127.0.0.1: connecting to a python3 server and trading lines,
// the send queue and Close, listening for socat clients with and without AcceptClass, the ends
// of a connection, and the peer's bytes handed to script in bounded pieces.
#include <chrono>

#include "LinkSceneSupport.h"

namespace
{
// Fails the test naming the Debian package when socat is missing.
void RequireSocat()
{
    ASSERT_EQ(std::system("command -v socat >/dev/null 2>&1"), 0) << "socat is missing: install the Debian package socat";
}

// A socat client of the link's port: Input feeds socat's standard input, what socat received
// from the link is its output, and "SOCAT-END" follows when socat has ended.
std::string SocatClient(int32_t Port, const std::string& Input, double Wait = 1.0)
{
    return "(" + Input + ") | (socat -t " + std::to_string(Wait) + " - TCP:127.0.0.1:" + std::to_string(Port) +
           "; echo; echo SOCAT-END)";
}

// How long the client took to end from Started: the connection's close ended it, not its input.
std::chrono::steady_clock::duration EndedAfter(FPeerProcess& Client, std::chrono::steady_clock::time_point Started)
{
    for (int32_t i = 0; i < 50 && Client.Line() != "SOCAT-END"; i++)
    {
    }
    return std::chrono::steady_clock::now() - Started;
}

// A bound link that began to connect to the peer's port.
ARecordingTcpLink* Opening(FLinkScene& Scene, int32_t Port)
{
    ARecordingTcpLink* Link = Scene.Tcp();
    EXPECT_GT(Scene.BindPort(Link, 0), 0);
    EXPECT_TRUE(Scene.Call<UBOOL>(Link, "intATcpLinkexecOpen", Scene.Loopback(Link, Port)));
    return Link;
}

// A link listening on a port of the system's choice; the port.
int32_t Listening(FLinkScene& Scene, ATcpLink* Link)
{
    const int32_t Port = Scene.BindPort(Link, 0);
    EXPECT_GT(Port, 0);
    EXPECT_TRUE(Scene.Call<UBOOL>(Link, "intATcpLinkexecListen"));
    EXPECT_EQ(Link->LinkState, LINK_Listening);
    return Port;
}

int32_t SendText(FLinkScene& Scene, ATcpLink* Link, const char* Text)
{
    return Scene.Call<int32_t>(Link, "intATcpLinkexecSendText", FScriptAssembler().StringConst(Text));
}
} // namespace

// The link connects, sends two lines (the second empty: CR LF alone, 2 bytes) and hears the
// server's answer and its close.
TEST(TcpLink, AnOpeningLinkTradesLinesWithAPythonServer)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        FPeerProcess Peer(FPeerProcess::Python("tcp-lines 2"));
        const int32_t Port = Peer.Port();
        ASSERT_GT(Port, 0);
        ARecordingTcpLink* Link = Opening(Scene, Port);
        EXPECT_EQ(Link->LinkState, LINK_Opening);
        ASSERT_TRUE(Scene.TickUntil([&] { return Link->LinkState == LINK_Connected; }));
        EXPECT_EQ(Scene.Events("Opened", Link).size(), 1u);
        EXPECT_TRUE(Scene.Call<UBOOL>(Link, "intATcpLinkexecIsConnected"));
        Link->LinkMode = LINKMODE_Line;
        EXPECT_EQ(SendText(Scene, Link, "hello"), 7);
        EXPECT_EQ(SendText(Scene, Link, ""), 2);
        ASSERT_TRUE(Scene.TickUntil([&] { return !Scene.Events("Closed", Link).empty(); }));
        std::string Heard;
        for (const FRecordedEvent& Event : Scene.Events("ReceivedLine", Link))
            Heard += Event.Texts.at(0);
        EXPECT_EQ(Heard, "ok 2 lines");
        EXPECT_EQ(Link->LinkState, LINK_Idle);
        EXPECT_EQ(Link->Socket, INVALID_SOCKET_HANDLE);
        EXPECT_FALSE(Scene.Call<UBOOL>(Link, "intATcpLinkexecIsConnected"));
        EXPECT_EQ(Peer.Finish(), (std::vector<std::string>{"PORT " + std::to_string(Port), "LINE hello", "LINE "}));
    });
}

// Bytes queued while the connect is under way wait; Close sends all 2000 and then shuts the
// connection down, so the peer reads them and then the end of the stream.
TEST(TcpLink, CloseSendsTheQueueAndThenShutsDown)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        FPeerProcess Peer(FPeerProcess::Python("tcp-read"));
        const int32_t Port = Peer.Port();
        ARecordingTcpLink* Link = Opening(Scene, Port);
        std::string Sent;
        for (int32_t i = 0; i < 8; i++)
        {
            const std::string Piece(250, static_cast<char>('a' + i));
            EXPECT_EQ(SendText(Scene, Link, Piece.c_str()), 250);
            Sent += Piece;
        }
        EXPECT_EQ(Link->SendFIFO.Num(), 2000);
        EXPECT_TRUE(Scene.Call<UBOOL>(Link, "intATcpLinkexecClose"));
        EXPECT_EQ(Link->LinkState, LINK_Closing);
        ASSERT_TRUE(Scene.TickUntil([&] { return Link->LinkState == LINK_ShutDown || Link->LinkState == LINK_Idle; }));
        EXPECT_EQ(Link->SendFIFO.Num(), 0);
        const std::vector<std::string> Output = Peer.Finish();
        ASSERT_EQ(Output.size(), 2u);
        EXPECT_EQ(Output[1], "READ 2000 " + Hex(std::vector<uint8_t>(Sent.begin(), Sent.end())));
        ASSERT_TRUE(Scene.TickUntil([&] { return Link->LinkState == LINK_Idle; }));
        EXPECT_EQ(Scene.EventNames(Link), std::vector<std::string>{"Closed"});
    });
}

// The flush's pieces, seen one by one through a socket pair that keeps each send a record of
// its own: at most 512 bytes each.
TEST(TcpLink, AFlushSendsPiecesOfAtMost512Bytes)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        int Pair[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, Pair), 0);
        ARecordingTcpLink* Link = Scene.Tcp();
        Link->Socket = Pair[0];
        Link->LinkState = LINK_Connected;
        Link->SendFIFO.Add(2000);
        EXPECT_TRUE(Link->FlushSendFIFO());
        std::vector<ssize_t> Pieces;
        uint8_t Record[4096];
        for (ssize_t Got; Pieces.size() < 10 && (Got = recv(Pair[1], Record, sizeof(Record), MSG_DONTWAIT)) > 0;)
            Pieces.push_back(Got);
        EXPECT_EQ(Pieces, (std::vector<ssize_t>{512, 512, 512, 464}));
        close(Pair[1]);
    });
}

// In event mode the peer's close raises an empty ReceivedText (ReceivedBinary with count 0 in
// binary mode) and then Closed, in the same tick.
TEST(TcpLink, APeersCloseRaisesAnEmptyEventBeforeClosed)
{
    for (const ELinkMode Mode : {LINKMODE_Text, LINKMODE_Binary})
    {
        RunInFreshProcess([Mode] {
            FLinkScene Scene;
            FPeerProcess Peer(FPeerProcess::Python("tcp-send '' 0.3"));
            ARecordingTcpLink* Link = Opening(Scene, Peer.Port());
            Link->LinkMode = Mode;
            ASSERT_TRUE(Scene.TickUntil([&] { return !Scene.Events("Closed", Link).empty(); }));
            const char* Empty = Mode == LINKMODE_Text ? "ReceivedText" : "ReceivedBinary";
            EXPECT_EQ(Scene.EventNames(Link), (std::vector<std::string>{"Opened", Empty, "Closed"}));
            const std::vector<FRecordedEvent> Received = Scene.Events(Empty, Link);
            const bool Empty0 = Mode == LINKMODE_Text ? Received.at(0).Texts.at(0).empty()
                                                      : Received.at(0).Parm<int32_t>("Count") == 0;
            EXPECT_TRUE(Empty0);
            EXPECT_EQ(Received.at(0).Time, Scene.Events("Closed", Link).at(0).Time);
        });
    }
}

// A peer's bytes in binary event mode come at most 255 a tick: nothing is lost and no event
// carries more than its array holds.
TEST(TcpLink, BinaryEventsCarryAtMost255BytesAndLoseNothing)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        std::vector<uint8_t> Sent(1000);
        for (size_t i = 0; i < Sent.size(); i++)
            Sent[i] = static_cast<uint8_t>(i * 7 + 3);
        FPeerProcess Peer(FPeerProcess::Python("tcp-send " + Hex(Sent)));
        ARecordingTcpLink* Link = Opening(Scene, Peer.Port());
        Link->LinkMode = LINKMODE_Binary;
        ASSERT_TRUE(Scene.TickUntil([&] { return !Scene.Events("Closed", Link).empty(); }));
        std::vector<uint8_t> Received;
        for (const FRecordedEvent& Event : Scene.Events("ReceivedBinary", Link))
        {
            EXPECT_LE(Event.Parm<int32_t>("Count"), 255);
            const std::vector<uint8_t> Piece = BinaryOf(Event);
            Received.insert(Received.end(), Piece.begin(), Piece.end());
        }
        EXPECT_EQ(Received, Sent);
    });
}

// Manual mode: the tick only tells whether data waits; ReadText and ReadBinary take it, at most
// 255 bytes a read whatever the count asks.
TEST(TcpLink, ManualModeSetsDataPendingAndRaisesNothing)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        std::vector<uint8_t> Sent = {'a', 'b', 'c', 0};
        while (Sent.size() < 300)
            Sent.push_back(static_cast<uint8_t>(Sent.size()));
        FPeerProcess Peer(FPeerProcess::Python("tcp-send " + Hex(Sent) + " 1.0"));
        ARecordingTcpLink* Link = Opening(Scene, Peer.Port());
        Link->ReceiveMode = RECEIVE_Manual;
        ASSERT_TRUE(Scene.TickUntil([&] { return Link->DataPending != 0; }));
        EXPECT_TRUE(Scene.Call<UBOOL>(Link, "intAInternetLinkexecIsDataPending"));
        EXPECT_EQ(Scene.EventNames(Link), std::vector<std::string>{"Opened"});
        EXPECT_EQ(Scene.Call<int32_t>(Link, "intATcpLinkexecReadText", Scene.TextArg()), 255);
        EXPECT_STREQ(*Scene.Text(), "abc");
        FScriptAssembler Arguments;
        Arguments.IntConst(1000).Local(Scene.BytesLocal);
        EXPECT_EQ(Scene.Call<int32_t>(Link, "intATcpLinkexecReadBinary", Arguments), 45);
        EXPECT_EQ(std::vector<uint8_t>(Scene.Bytes(), Scene.Bytes() + 45),
                  std::vector<uint8_t>(Sent.begin() + 255, Sent.end()));
    });
}

// A peer that has gone: sends to it fail quietly instead of ending the process.
TEST(TcpLink, WritingToAPeerThatClosedNeverEndsTheProcess)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        FPeerProcess Peer(FPeerProcess::Python("tcp-send '' 0.2"));
        ARecordingTcpLink* Link = Opening(Scene, Peer.Port());
        Link->ReceiveMode = RECEIVE_Manual;
        ASSERT_TRUE(Scene.TickUntil([&] { return Link->LinkState == LINK_Connected; }));
        Peer.Finish();
        for (int32_t i = 0; i < 20; i++)
        {
            SendText(Scene, Link, "into the void");
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        SUCCEED();
    });
}

// Nobody listens (the port is held, unlistened, by the test's own socket, so that no other can
// take it): the connect never counts as made, whether the platform refuses it at once or
// reports the failure later as a writable socket with an error.
TEST(TcpLink, ARefusedConnectStaysOpening)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        const FHeldPort Unlistened(SOCK_STREAM, 0, false);
        const int32_t Port = Unlistened.Port;
        ASSERT_NE(Port, 0);
        ARecordingTcpLink* Link = Scene.Tcp();
        ASSERT_GT(Scene.BindPort(Link, 0), 0);
        const UBOOL Began = Scene.Call<UBOOL>(Link, "intATcpLinkexecOpen", Scene.Loopback(Link, Port));
        for (int32_t i = 0; i < 20; i++)
        {
            Scene.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(Began ? Link->LinkState == LINK_Opening
                          : Scene.Logged("Open: An error occured while attempting to connect: 10061"));
        EXPECT_TRUE(Scene.Events("Opened", Link).empty());
        EXPECT_FALSE(Scene.Call<UBOOL>(Link, "intATcpLinkexecIsConnected"));
    });
}

// Without AcceptClass the listener serves one connection itself; a second one is closed with
// two log lines, and the first one's close leaves the link listening.
TEST(TcpLink, AListenerWithoutAcceptClassServesOneSocatClient)
{
    RunInFreshProcess([] {
        RequireSocat();
        FLinkScene Scene;
        ARecordingTcpLink* Link = Scene.Tcp();
        const int32_t Port = Listening(Scene, Link);
        FPeerProcess First(SocatClient(Port, "printf 'first'; sleep 1.5"));
        ASSERT_TRUE(Scene.TickUntil([&] { return Link->RemoteSocket != INVALID_SOCKET_HANDLE; }));
        EXPECT_EQ(Link->RemoteAddr.Addr, 0x7F000001);
        EXPECT_GT(Link->RemoteAddr.Port, 0);
        const auto Started = std::chrono::steady_clock::now();
        FPeerProcess Second(SocatClient(Port, "sleep 3", 0.2));
        ASSERT_TRUE(Scene.TickUntil([&] { return Scene.Logged("Discarding redundant connection attempt."); }));
        EXPECT_TRUE(Scene.Logged("Current socket handle is " + std::to_string(Link->RemoteSocket)));
        EXPECT_EQ(SendText(Scene, Link, "reply"), 5);
        ASSERT_TRUE(Scene.TickUntil([&] { return !Scene.Events("Closed", Link).empty(); }));
        EXPECT_EQ(Link->LinkState, LINK_Listening);
        EXPECT_EQ(Link->RemoteSocket, INVALID_SOCKET_HANDLE);
        std::string Heard;
        for (const FRecordedEvent& Event : Scene.Events("ReceivedText", Link))
            Heard += Event.Texts.at(0);
        EXPECT_EQ(Heard, "first");
        EXPECT_EQ(First.Finish(), (std::vector<std::string>{"reply", "SOCAT-END"}));
        // The discarded connection was closed at once, not left to the client's three seconds.
        EXPECT_LT(EndedAfter(Second, Started), std::chrono::milliseconds(2800));
        EXPECT_EQ(Scene.Events("Accepted", Link).size(), 1u);
    });
}

// With AcceptClass each connection lives in a new link of that class, connected, in the
// listener's mode; the listener stays listening and holds no connection.
TEST(TcpLink, AListenerWithAcceptClassSpawnsALinkPerSocatClient)
{
    RunInFreshProcess([] {
        RequireSocat();
        FLinkScene Scene;
        ARecordingTcpLink* Link = Scene.Tcp();
        Link->AcceptClass = ARecordingTcpLink::StaticClass();
        Link->LinkMode = LINKMODE_Line;
        const int32_t Port = Listening(Scene, Link);
        FPeerProcess Client(SocatClient(Port, "printf 'to the spawned link'; sleep 0.5"));
        ASSERT_TRUE(Scene.TickUntil([&] { return !Scene.Events("Accepted").empty(); }));
        auto* Spawned = static_cast<ARecordingTcpLink*>(Scene.Events("Accepted").at(0).Receiver);
        ASSERT_NE(Spawned, Link);
        EXPECT_EQ(Spawned->LinkState, LINK_Connected);
        EXPECT_EQ(Spawned->LinkMode, LINKMODE_Line);
        EXPECT_EQ(Spawned->Owner, Link);
        EXPECT_EQ(Spawned->RemoteAddr.Addr, 0x7F000001);
        EXPECT_EQ(Link->RemoteSocket, INVALID_SOCKET_HANDLE);
        ASSERT_TRUE(Scene.TickUntil([&] { return !Scene.Events("Closed", Spawned).empty(); }));
        EXPECT_EQ(Scene.Events("ReceivedLine", Spawned).at(0).Texts.at(0), "to the spawned link");
        EXPECT_EQ(Link->LinkState, LINK_Listening);
        EXPECT_TRUE(Scene.EventNames(Link).empty());
    });
}

// An AcceptClass that is no TcpLink: the connection is refused and closed at once.
TEST(TcpLink, AnAcceptClassThatIsNoTcpLinkClosesTheConnection)
{
    RunInFreshProcess([] {
        RequireSocat();
        FLinkScene Scene;
        ARecordingTcpLink* Link = Scene.Tcp();
        Link->AcceptClass = ARecordingUdpLink::StaticClass();
        const int32_t Port = Listening(Scene, Link);
        const auto Started = std::chrono::steady_clock::now();
        FPeerProcess Client(SocatClient(Port, "sleep 3", 0.2));
        ASSERT_TRUE(Scene.TickUntil([&] { return Scene.Logged("AcceptClass is not a TcpLink!"); }));
        EXPECT_LT(EndedAfter(Client, Started), std::chrono::milliseconds(2800));
        EXPECT_TRUE(Scene.Events("Accepted").empty());
        EXPECT_EQ(Link->LinkState, LINK_Listening);
    });
}

// Close on a listener: with a connection 5, that connection shut down (7) and then, as it reads
// as closed, 0 with Closed, the listening socket kept; without one 7, from which Listen resumes.
TEST(TcpLink, ClosingAListenerAndListeningAgain)
{
    RunInFreshProcess([] {
        RequireSocat();
        FLinkScene Scene;
        ARecordingTcpLink* Link = Scene.Tcp();
        const int32_t Port = Listening(Scene, Link);
        FPeerProcess Client(SocatClient(Port, "sleep 2", 0.2));
        ASSERT_TRUE(Scene.TickUntil([&] { return Link->RemoteSocket != INVALID_SOCKET_HANDLE; }));
        EXPECT_TRUE(Scene.Call<UBOOL>(Link, "intATcpLinkexecClose"));
        EXPECT_EQ(Link->LinkState, LINK_ClosingAccepted);
        ASSERT_TRUE(Scene.TickUntil([&] { return !Scene.Events("Closed", Link).empty(); }));
        EXPECT_EQ(Link->LinkState, LINK_Idle);
        EXPECT_EQ(Link->RemoteSocket, INVALID_SOCKET_HANDLE);
        EXPECT_NE(Link->Socket, INVALID_SOCKET_HANDLE);
        Client.Finish();

        ARecordingTcpLink* Quiet = Scene.Tcp();
        const int32_t QuietPort = Listening(Scene, Quiet);
        EXPECT_TRUE(Scene.Call<UBOOL>(Quiet, "intATcpLinkexecClose"));
        EXPECT_EQ(Quiet->LinkState, LINK_ListenClosed);
        EXPECT_TRUE(Scene.Call<UBOOL>(Quiet, "intATcpLinkexecListen"));
        EXPECT_EQ(Quiet->LinkState, LINK_Listening);
        FPeerProcess Again(SocatClient(QuietPort, "printf 'again'", 0.5));
        ASSERT_TRUE(Scene.TickUntil([&] { return !Scene.Events("Accepted", Quiet).empty(); }));
        Again.Finish();
    });
}
