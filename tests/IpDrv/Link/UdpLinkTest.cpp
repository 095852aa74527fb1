// The UDP link against python3 peers on 127.0.0.1: datagrams both ways with the senders'
// addresses in host order, one event a tick, reads bounded by their arrays, and the reads of a
// link whose bind failed.
#include "LinkSceneSupport.h"

namespace
{
ARecordingUdpLink* Bound(FLinkScene& Scene, int32_t& Port)
{
    ARecordingUdpLink* Link = Scene.Udp();
    Port = Scene.BindPort(Link, 0);
    EXPECT_GT(Port, 0);
    return Link;
}

// Starts a python3 peer that sends each datagram to Port at once; its own port.
int32_t SendFromPython(FPeerProcess& Peer)
{
    const int32_t Port = Peer.Port();
    Peer.Finish();
    return Port;
}

UBOOL SendText(FLinkScene& Scene, ARecordingUdpLink* Link, int32_t Port, const char* Text)
{
    FScriptAssembler Arguments = Scene.Loopback(Link, Port);
    Arguments.StringConst(Text);
    return Scene.Call<UBOOL>(Link, "intAUdpLinkexecSendText", Arguments);
}

// ReadBinary(BroadcastAddr, Count, Bytes).
int32_t ReadBinary(FLinkScene& Scene, ARecordingUdpLink* Link, int32_t Count)
{
    FScriptAssembler Arguments;
    Arguments.Instance(Link->GetClass()->FindPropertyByName("BroadcastAddr")).IntConst(Count).Local(Scene.BytesLocal);
    return Scene.Call<int32_t>(Link, "intAUdpLinkexecReadBinary", Arguments);
}
} // namespace

// Text out (an empty text is an empty datagram), the echoes back as events that name the
// sender in host order.
TEST(UdpLink, TradesDatagramsWithAPythonPeer)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        FPeerProcess Peer(FPeerProcess::Python("udp-echo 2"));
        const int32_t PeerPort = Peer.Port();
        int32_t Port = 0;
        ARecordingUdpLink* Link = Bound(Scene, Port);
        EXPECT_TRUE(SendText(Scene, Link, PeerPort, "ping"));
        EXPECT_TRUE(SendText(Scene, Link, PeerPort, ""));
        ASSERT_TRUE(Scene.TickUntil([&] { return Scene.Events("ReceivedText", Link).size() == 2; }));
        const std::vector<FRecordedEvent> Echoes = Scene.Events("ReceivedText", Link);
        EXPECT_EQ(Echoes[0].Texts.at(0), "echo:ping");
        EXPECT_EQ(Echoes[1].Texts.at(0), "echo:");
        for (const FRecordedEvent& Echo : Echoes)
        {
            EXPECT_EQ(Echo.Parm<FIpAddr>("Addr").Addr, 0x7F000001);
            EXPECT_EQ(Echo.Parm<FIpAddr>("Addr").Port, PeerPort);
        }
        const std::string From = "FROM " + std::to_string(Port) + " ";
        EXPECT_EQ(Peer.Finish(), (std::vector<std::string>{"PORT " + std::to_string(PeerPort), From + "70696e67", From}));
    });
}

// Two datagrams waiting at once: one event a tick.
TEST(UdpLink, TwoDatagramsOfOneFrameRaiseTwoEventsOnTwoTicks)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        int32_t Port = 0;
        ARecordingUdpLink* Link = Bound(Scene, Port);
        Link->LinkMode = LINKMODE_Line;
        FPeerProcess Peer(FPeerProcess::Python("udp-send " + std::to_string(Port) + " 6f6e65 74776f"));
        SendFromPython(Peer);
        Link->ReceiveMode = RECEIVE_Manual;
        ASSERT_TRUE(Scene.TickUntil([&] { return Link->DataPending != 0; }));
        EXPECT_TRUE(Scene.Events("ReceivedLine", Link).empty()) << "manual mode raises nothing";
        Link->ReceiveMode = RECEIVE_Event;
        Scene.Tick();
        ASSERT_EQ(Scene.Events("ReceivedLine", Link).size(), 1u);
        Scene.Tick();
        const std::vector<FRecordedEvent> Lines = Scene.Events("ReceivedLine", Link);
        ASSERT_EQ(Lines.size(), 2u);
        EXPECT_EQ(Lines[0].Texts.at(0), "one");
        EXPECT_EQ(Lines[1].Texts.at(0), "two");
    });
}

// A read takes at most 255 bytes whatever the count; an event of a longer datagram its first
// 255, the rest dropped with a line in the log.
TEST(UdpLink, BinaryReadsAndEventsTakeAtMost255Bytes)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        int32_t Port = 0;
        ARecordingUdpLink* Link = Bound(Scene, Port);
        Link->ReceiveMode = RECEIVE_Manual;
        std::vector<uint8_t> Long(300);
        for (size_t i = 0; i < Long.size(); i++)
            Long[i] = static_cast<uint8_t>(255 - i);
        FPeerProcess Peer(FPeerProcess::Python("udp-send " + std::to_string(Port) + " " + Hex(Long) + " " + Hex(Long)));
        const int32_t PeerPort = SendFromPython(Peer);
        ASSERT_TRUE(Scene.TickUntil([&] { return Link->DataPending != 0; }));
        EXPECT_EQ(ReadBinary(Scene, Link, 1000), 255);
        EXPECT_EQ(std::vector<uint8_t>(Scene.Bytes(), Scene.Bytes() + 255),
                  std::vector<uint8_t>(Long.begin(), Long.begin() + 255));
        EXPECT_EQ(Link->BroadcastAddr.Addr, 0x7F000001);
        EXPECT_EQ(Link->BroadcastAddr.Port, PeerPort);

        Link->ReceiveMode = RECEIVE_Event;
        Link->LinkMode = LINKMODE_Binary;
        ASSERT_TRUE(Scene.TickUntil([&] { return !Scene.Events("ReceivedBinary", Link).empty(); }));
        const FRecordedEvent Event = Scene.Events("ReceivedBinary", Link).at(0);
        EXPECT_EQ(Event.Parm<int32_t>("Count"), 255);
        EXPECT_EQ(BinaryOf(Event), std::vector<uint8_t>(Long.begin(), Long.begin() + 255));
        EXPECT_EQ(Event.Parm<FIpAddr>("Addr").Port, PeerPort);
        EXPECT_TRUE(Scene.Logged("UdpLink: 45 bytes of a datagram of 300 dropped"));
    });
}

// After a failed bind the link has no socket: reads give 0 and an empty text, sends report
// nothing sent as no failure.
TEST(UdpLink, ReadsAfterAFailedBindGiveNothing)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        FHeldPort Held(SOCK_DGRAM, 0);
        ASSERT_NE(Held.Port, 0);
        ARecordingUdpLink* Link = Scene.Udp();
        EXPECT_EQ(Scene.BindPort(Link, Held.Port), 0);
        EXPECT_EQ(Link->Socket, INVALID_SOCKET_HANDLE);
        Scene.Text() = "stale";
        FScriptAssembler Arguments;
        Arguments.Instance(Link->GetClass()->FindPropertyByName("BroadcastAddr")).Local(Scene.TextLocal);
        EXPECT_EQ(Scene.Call<int32_t>(Link, "intAUdpLinkexecReadText", Arguments), 0);
        EXPECT_STREQ(*Scene.Text(), "");
        EXPECT_EQ(ReadBinary(Scene, Link, 10), 0);
        EXPECT_TRUE(SendText(Scene, Link, Held.Port, "nobody"));
    });
}

// SendBinary keeps the sense the game's scripts know: false when sent, true when the send failed
// (to port 0, which no datagram may go to).
TEST(UdpLink, SendBinaryAnswersFalseWhenSentAndTrueWhenItFailed)
{
    RunInFreshProcess([] {
        FLinkScene Scene;
        FPeerProcess Peer(FPeerProcess::Python("udp-receive 1"));
        const int32_t PeerPort = Peer.Port();
        int32_t Port = 0;
        ARecordingUdpLink* Link = Bound(Scene, Port);
        for (int32_t i = 0; i < LINK_BINARY_BYTES; i++)
            Scene.Bytes()[i] = static_cast<uint8_t>(i);
        auto SendBinary = [&](int32_t To, int32_t Count) {
            FScriptAssembler Arguments = Scene.Loopback(Link, To);
            Arguments.IntConst(Count).Local(Scene.BytesLocal);
            return Scene.Call<UBOOL>(Link, "intAUdpLinkexecSendBinary", Arguments);
        };
        EXPECT_FALSE(SendBinary(PeerPort, 1000)) << "sent: the count held to 255";
        EXPECT_TRUE(SendBinary(0, 3));
        std::vector<uint8_t> All(LINK_BINARY_BYTES);
        for (int32_t i = 0; i < LINK_BINARY_BYTES; i++)
            All[i] = static_cast<uint8_t>(i);
        EXPECT_EQ(Peer.Finish().at(1), "DATAGRAM " + Hex(All));
        bool Warned = false;
        for (const std::string& Line : Scene.Game.Run.Log.Texts)
            Warned |= Line.find("SendBinary: sendto failed") != std::string::npos;
        EXPECT_TRUE(Warned);
    });
}
