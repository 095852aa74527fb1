// Channels over a pair of connections: reliable bunches in order exactly once, merging, the
// full reliable window, opening, closing, resends, and a long run over a bad wire.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <random>

#include "../FixtureGameSupport.h"
#include "NetTestSupport.h"

namespace
{
// Drives real connections with datagrams passed by hand, and checks what each channel queues,
// delivers, acknowledges, resends or refuses. A bunch goes from SendBunch into the sender's
// current packet, FlushPacket turns that packet into a datagram in InFlight, and the test then
// delivers, reorders, repeats or drops it; what the other end accepts ends up in its Delivered
// list. Most tests start from FOpenChannelPair, whose set-up has already used the first reliable
// sequence of channel 1, so their counts are relative to that state. Some packets are instead
// encoded from JSON text, which allows sequences and packet numbers that the sending code would
// not produce. Test bodies run through RunInFreshProcess, so state changed in one is not carried
// to the next.
std::vector<int32_t> SequencesOf(const std::vector<FDelivered>& Delivered)
{
    std::vector<int32_t> Sequences;
    for (const FDelivered& Bunch : Delivered)
        Sequences.push_back(Bunch.ChSequence);
    return Sequences;
}

// A pair whose channel 1 is open on both sides, with reliable sequences given up to 4.
struct FOpenChannelPair : FConnectionPair
{
    // Opens channel 0 and then channel 1, each with one reliable bunch. The first Exchange carries
    // the openings and the second brings their acknowledgements back, so a test starts with
    // nothing waiting in the sender's window. Channel 1 has then used sequence 1, and its next
    // reliable bunch is 2.
    FOpenChannelPair()
    {
        Control = Open(Client, 0);
        FOutBunch Hello = MakeBunch(Control, true);
        Control->SendBunch(&Hello, 0);
        Sender = Open(Client, 1);
        FOutBunch Opening = MakeBunch(Sender, true);
        Sender->SendBunch(&Opening, 0);
        Exchange();
        Exchange();
        // The server makes its end of the channel when the opening bunch arrives, so this lookup
        // must come after the exchanges.
        Receiver = Server->Channels[1];
        // Dropping what the openings delivered lets each test count only its own bunches.
        Client->Delivered.clear();
        Server->Delivered.clear();
    }

    // Sends a reliable bunch of one byte on channel 1, alone in its packet; the datagram.
    FDatagram SendAlone(uint8_t Byte)
    {
        // Flushing right after the send keeps the next bunch out of this packet. Clearing InFlight
        // takes the datagram off the wire: unless the caller hands it to Receive it counts as
        // lost, while the bunch stays in the sender's window for a resend.
        FOutBunch Bunch = MakeBunch(Sender, true, {Byte});
        Sender->SendBunch(&Bunch, 0);
        Client->FlushPacket();
        FDatagram Datagram = Client->InFlight.back();
        Client->InFlight.clear();
        return Datagram;
    }

    // Goes straight to the server's packet handling, past InFlight, so a test chooses the order of
    // arrival and can hand over the same datagram twice.
    void Receive(const FDatagram& Datagram)
    {
        Server->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));
    }

    // These three point at channels the connections delete when a channel closes, so none may be
    // used after its slot has become null.
    UChannel* Control = nullptr;
    UChannel* Sender = nullptr;
    UChannel* Receiver = nullptr;
};

// Sequence 5 is next and is delivered at once; 7 has to wait for 6, and its second copy must not
// take another place in the queue. When 6 arrives, both 6 and 7 are delivered in the same call.
TEST(NetChannel, EarlyReliableBunchesWaitForTheMissingOne)
{
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        // Both ends have to be moved together: with only the sender at 4, the server would still
        // wait for 2 and would deliver none of the bunches below.
        Pair.Client->OutReliable[1] = 4;
        Pair.Server->InReliable[1] = 4;
        const FDatagram Five = Pair.SendAlone(5);
        const FDatagram Six = Pair.SendAlone(6);
        const FDatagram Seven = Pair.SendAlone(7);

        Pair.Receive(Five);
        Pair.Receive(Seven);
        Pair.Receive(Seven); // a second copy of a queued bunch
        EXPECT_EQ(Pair.Receiver->NumInRec, 1);
        EXPECT_EQ(SequencesOf(Pair.Server->Delivered), (std::vector<int32_t>{5}));
        Pair.Receive(Six);
        EXPECT_EQ(SequencesOf(Pair.Server->Delivered), (std::vector<int32_t>{5, 6, 7}));
        EXPECT_EQ(Pair.Receiver->NumInRec, 0);
        EXPECT_EQ(Pair.Server->InReliable[1], 7);
        // The server's counter stands at 7, so 5 is recognised as already delivered and is neither
        // queued nor delivered again.
        Pair.Receive(Five); // outdated
        EXPECT_EQ(Pair.Server->Delivered.size(), 3u);
    });
}

// Each received packet and bunch is traced to the null device: a device installed there hears
// every line, and a suppressed category reaches nobody.
TEST(NetChannel, ReceivedPacketsAndBunchesAreTracedToTheNullDevice)
{
    // One packet holding a reliable and an unreliable bunch is received twice over, first with the
    // category heard and then with it suppressed. Each round expects one line for the packet and
    // one for each bunch, or none at all.
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        std::vector<std::string>& Traced = Pair.Run->Null.Texts;
        const auto Lines = [&](auto Matches) { return std::count_if(Traced.begin(), Traced.end(), Matches); };
        // The prefix is captured by value because the returned predicate outlives this function's
        // parameter.
        const auto Starting = [](std::string Start) {
            return [Start](const std::string& Line) { return Line.starts_with(Start); };
        };
        // The heard round must come first: the suppress flag is set on the shared name and is not
        // cleared again, so it would silence a later round.
        for (const bool bSuppressed : {false, true})
        {
            SCOPED_TRACE(bSuppressed ? "suppressed" : "heard");
            if (bSuppressed)
                FName(NAME_DevNetTraffic).SetFlags(RF_Suppress);
            // Both bunches are sent with 0 as the second argument, so they are not merged and each
            // gives a trace line of its own.
            FOutBunch Reliable = FConnectionPair::MakeBunch(Pair.Sender, true, {0x11});
            Pair.Sender->SendBunch(&Reliable, 0);
            FOutBunch Unreliable = FConnectionPair::MakeBunch(Pair.Sender, false, {0x22});
            Pair.Sender->SendBunch(&Unreliable, 0);
            Pair.Client->FlushPacket();
            const FDatagram Datagram = Pair.Client->InFlight.back();
            Pair.Client->InFlight.clear();
            // Cleared after the sending and just before the receipt, so that only lines traced
            // while receiving are counted.
            Traced.clear();
            Pair.Receive(Datagram);
            const std::string Received = ": Received " + std::to_string(Datagram.size());
            // Allows exactly three characters before the fixed text. For a datagram of 20 bytes
            // the ending is ": Received 20", 13 characters, so the whole line must have 16.
            const auto ReceivedLine = [&](const std::string& Line) {
                return Line.size() == Received.size() + 3 && Line.ends_with(Received);
            };
            EXPECT_EQ(Lines(ReceivedLine), bSuppressed ? 0 : 1);
            EXPECT_EQ(Lines(Starting("   Reliable Bunch, Channel 1 Sequence ")), bSuppressed ? 0 : 1);
            EXPECT_EQ(Lines(Starting("   Unreliable Bunch, Channel 1: Size ")), bSuppressed ? 0 : 1);
        }
    });
}

// An honest peer keeps at most 127 reliable bunches unacknowledged; one that sends further
// ahead fills the queue, and what comes beyond is dropped instead of ending the program. (Every
// other packet is lost, so that the bunches between may be in one of them.)
TEST(NetChannel, AFullQueueDropsFurtherEarlyBunches)
{
    // The packets are encoded from text because the sender's own window refuses an ordinary
    // reliable bunch once 127 are waiting, and so could never get this far ahead.
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        std::string Packets = "[";
        // Sequences 4 to 204 make 201 packets, numbered 108, 110 and so on up to 508. Stepping by
        // two leaves a missing packet before each one, without which a bunch ahead of its sequence
        // would be refused instead of queued.
        for (int32_t Sequence = 4; Sequence <= 204; Sequence++)
            Packets += (Sequence > 4 ? "," : "") + std::string(R"({"number": )") + std::to_string(100 + 2 * Sequence) +
                       R"(, "items": [["bunch", {"ch": 1, "reliable": 1, "type": 1, "seq": )" +
                       std::to_string(Sequence) + R"(, "data": "00"}]]})";
        const std::vector<FDatagram> Datagrams = EncodePackets(Packets + "]");
        ASSERT_EQ(Datagrams.size(), 201u);
        for (const FDatagram& Datagram : Datagrams)
            Pair.Receive(Datagram);
        // The server waits for 2, which never comes. The 128 places are filled by sequences 4 to
        // 131, so 132 is the first to be dropped, and the channel's counter stays at 1.
        EXPECT_EQ(Pair.Receiver->NumInRec, RELIABLE_BUFFER);
        EXPECT_TRUE(Pair.Run->Logged("Channel 1 dropped bunch 132: 128 bunches already wait for 2"));
        EXPECT_EQ(Pair.Server->InReliable[1], 1);
    });
}

// A blind sender knows a player's address at most: a packet is taken only when its number lies
// just after the last one received, and a reliable bunch only at its channel's next sequence or,
// when it does not close the channel and a packet before its own is missing (which could hold
// the bunches between), a little ahead; a close of the whole connection only in a packet near the
// last one taken. A packet not taken is neither heard nor acknowledged, and changes nothing.
struct FFlowCase
{
    const char* What;
    int32_t NumberAhead;   // of the highest packet received
    int32_t SequenceAhead; // of the channel's next sequence
    // Whether the bunch closes its channel, or the whole connection when Channel is 0.
    bool bClose;
    // Whether the packet is accepted: it then renews the time last heard and is not counted as out
    // of flow.
    bool bTaken;
    // Whether the bunch is processed at once. A case with bTaken true and this false is one where
    // the bunch waits in the queue.
    bool bDelivered;
    double Silence = 0.001; // seconds since the last packet received
    int32_t Channel = 1;    // 0 closes the whole connection
};

TEST(NetChannel, APacketIsTakenOnlyInItsFlowAndABunchOnlyNearItsSequence)
{
    // The cases come in pairs on either side of a limit: 256 packets ahead is taken and 257 is
    // not, 128 behind is taken and 129 is not, a bunch 255 ahead waits and 256 is refused. The
    // case with a silent second shows that the packet limit widens with silence, since 601 ahead
    // is then taken.
    for (const FFlowCase& Case : {FFlowCase{"the next packet and bunch", 1, 0, false, true, true},
                                      FFlowCase{"the next one closing", 1, 0, true, true, true},
                                      FFlowCase{"after 255 packets lost", 256, 0, false, true, true},
                                      FFlowCase{"after 256 lost", 257, 0, false, false, false},
                                      FFlowCase{"after 600 lost in a silent second", 601, 0, false, true, true, 1.0},
                                      FFlowCase{"reordered", -128, 0, false, true, true},
                                      FFlowCase{"older than the reordering", -129, 0, false, false, false},
                                      FFlowCase{"a bunch ahead waits", 2, 2, false, true, false},
                                      FFlowCase{"the farthest ahead that waits", 2, 255, false, true, false},
                                      FFlowCase{"too far ahead", 2, 256, false, false, false},
                                      FFlowCase{"a bunch ahead where no packet is missing", 1, 2, false, false, false},
                                      FFlowCase{"a close ahead", 2, 1, true, false, false},
                                      FFlowCase{"the connection's close", 1, 0, true, true, true, 0.001, 0},
                                      FFlowCase{"the connection's close after 7 lost", 8, 0, true, true, true, 0.001, 0},
                                      FFlowCase{"the connection's close after 8 lost", 9, 0, true, false, false, 0.001, 0},
                                      FFlowCase{"the connection's close 9 behind", -9, 0, true, false, false, 0.001, 0},
                                      FFlowCase{"its control line after 8 lost", 9, 0, false, true, true, 0.001, 0}})
    {
        SCOPED_TRACE(Case.What);
        RunInFreshProcess([&Case] {
            FOpenChannelPair Pair;
            auto& Server = *Pair.Server;
            const int32_t Highest = Server.HighestInPacket;
            // The counter holds the last sequence delivered, so the next one expected is one
            // higher; for channel 1 after the set-up that is 2.
            const int32_t Next = Server.InReliable[Case.Channel] + 1;
            // MAX_PACKETID is added before the remainder because the sum can be negative, and C++
            // would keep the minus sign. With Highest at 2 and NumberAhead at -128 the number sent
            // is MAX_PACKETID - 126.
            const int32_t Number = (Highest + Case.NumberAhead + MAX_PACKETID) % MAX_PACKETID; // as sent
            const std::string Packet = R"([{"number": )" + std::to_string(Number) +
                                       R"(, "items": [["bunch", {"ch": )" + std::to_string(Case.Channel) +
                                       R"(, "reliable": 1, "type": 1, "close": )" + std::to_string(Case.bClose) + R"(, "seq": )" +
                                       std::to_string(Next + Case.SequenceAhead) + R"(, "data": "00"}]]}])";
            // The clock must move by at least a little before the packet arrives: otherwise a
            // taken packet would set TimeLastReceived to the value it already had, and the check
            // below could not tell it from a refused one.
            Server.Driver->Time += Case.Silence;
            const double Heard = Server.TimeLastReceived;
            const int32_t Refused = Server.Driver->PacketsOutOfFlow;
            Pair.Receive(EncodePackets(Packet).at(0));
            EXPECT_EQ(Server.Driver->PacketsOutOfFlow == Refused, Case.bTaken);
            EXPECT_EQ(Server.TimeLastReceived != Heard, Case.bTaken);
            EXPECT_EQ(Server.Delivered.size(), Case.bDelivered ? 1u : 0u);
            // Only a taken packet from ahead raises the highest number; one that arrives late,
            // such as 128 behind, is taken but leaves it where it was.
            EXPECT_EQ(Server.HighestInPacket, Case.bTaken && Case.NumberAhead > 0 ? Highest + Case.NumberAhead : Highest);
            // A bunch that only waits does not advance the counter, so the counter moves exactly
            // when the bunch is delivered.
            EXPECT_EQ(Server.InReliable[Case.Channel], Case.bDelivered ? Next : Next - 1);
        });
    }
}

// A window state and whether making one more bunch overflows it. The last place is kept for the
// closing bunch: at 127 waiting an ordinary bunch fails and a closing one still fits, and at 128
// the closing one fails too.
struct FWindowCase
{
    int32_t NumOutRec;
    bool bClose;
    bool Overflowed;
};

// The limit is checked when the bunch is constructed, so the error shows before anything is
// written or sent.
TEST(NetChannel, AFullReliableWindowRefusesAllButTheClosingBunch)
{
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        for (const FWindowCase& Case : {FWindowCase{126, false, false}, FWindowCase{127, false, true},
                                        FWindowCase{127, true, false}, FWindowCase{128, true, true}})
        {
            // Only the count is set, with no bunches behind it, which is enough for the
            // constructor and IsReadyToSend but must not last beyond the loop.
            Pair.Sender->NumOutRec = Case.NumOutRec;
            FOutBunch Bunch(Pair.Sender, Case.bClose);
            EXPECT_EQ(Bunch.IsError() != 0, Case.Overflowed) << Case.NumOutRec << " " << Case.bClose;
            // IsReadyToSend knows nothing of closing, so it turns false at 127 even where a
            // closing bunch would still be accepted.
            EXPECT_EQ(Pair.Sender->IsReadyToSend(1) != 0, Case.NumOutRec < 127) << Case.NumOutRec;
        }
        // Restores the true count, as the set-up left nothing unacknowledged, before the pair is
        // torn down.
        Pair.Sender->NumOutRec = 0;
    });
}

// Fills the window with real bunches, where the test above only sets the count. One more ordinary
// bunch is refused, and two exchanges, there and back, empty the window.
TEST(NetChannel, ReliableBunchesWaitInTheWindowUntilAcknowledged)
{
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        for (int32_t i = 0; i < 127; i++)
        {
            FOutBunch Bunch = FConnectionPair::MakeBunch(Pair.Sender, true, {static_cast<uint8_t>(i)});
            ASSERT_FALSE(Bunch.IsError()) << i;
            Pair.Sender->SendBunch(&Bunch, 0);
        }
        EXPECT_EQ(Pair.Sender->NumOutRec, 127);
        EXPECT_TRUE(FOutBunch(Pair.Sender, false).IsError());
        Pair.Exchange();
        Pair.Exchange();
        EXPECT_EQ(Pair.Sender->NumOutRec, 0);
        EXPECT_EQ(Pair.Server->Delivered.size(), 127u);
    });
}

// Two bunches sent one after the other and what is left of them. NumOutRec is both the number of
// bunches waiting for acknowledgement and the number of sequences used, since a merged pair shares
// one sequence.
struct FMergeCase
{
    const char* Name;
    bool FirstReliable;
    bool SecondReliable;
    bool AckBetween;
    size_t BunchesInPacket;
    int32_t NumOutRec;
};

// Passing 1 as SendBunch's second argument permits merging. If either half is reliable, the merged
// bunch is reliable as a whole.
TEST(NetChannel, BunchesOfOneChannelMergeInTheirPacket)
{
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        const FMergeCase Cases[] = {
            {"both unreliable", false, false, false, 1, 0},
            {"reliable first", true, false, false, 1, 1},
            {"reliable second", false, true, false, 1, 1},
            {"ack between", true, true, true, 2, 2},
        };
        for (const FMergeCase& Case : Cases)
        {
            // The cases share one pair and the sequence counter keeps growing, so each case
            // measures from its own start.
            const int32_t Before = Pair.Client->OutReliable[1];
            FOutBunch First = FConnectionPair::MakeBunch(Pair.Sender, Case.FirstReliable, {0x11, 0x22});
            Pair.Sender->SendBunch(&First, 1);
            // The ack is written into the packet after the first bunch, so the second no longer
            // follows it directly and has to stay a bunch of its own.
            if (Case.AckBetween)
                Pair.Client->SendAck(Pair.Client->HighestInPacket, 0);
            FOutBunch Second = FConnectionPair::MakeBunch(Pair.Sender, Case.SecondReliable, {0x33});
            Pair.Sender->SendBunch(&Second, 1);
            EXPECT_EQ(Pair.Sender->NumOutRec, Case.NumOutRec) << Case.Name;
            EXPECT_EQ(Pair.Client->OutReliable[1], Before + Case.NumOutRec) << Case.Name;
            if (Case.NumOutRec == 1)
            {
                EXPECT_EQ(Pair.Sender->OutRec->ChSequence, Before + 1) << Case.Name;
                // 24 bits are the three bytes of both halves: the bunch kept for a resend must
                // hold the merged data, even when only one half was sent as reliable.
                EXPECT_EQ(Pair.Sender->OutRec->GetNumBits(), 24) << Case.Name;
            }
            Pair.Client->FlushPacket();
            // The datagram is only looked at here and stays in InFlight, so that the exchange
            // below can still deliver it.
            const std::vector<std::string> Decoded = DecodePackets({Pair.Client->InFlight.back()});
            ASSERT_EQ(Decoded.size(), 1u);
            size_t Bunches = 0;
            for (size_t At = Decoded[0].find("\"bunch\""); At != std::string::npos;
                 At = Decoded[0].find("\"bunch\"", At + 1))
                Bunches++;
            EXPECT_EQ(Bunches, Case.BunchesInPacket) << Case.Name << ": " << Decoded[0];
            Pair.Server->Delivered.clear();
            Pair.Exchange();
            Pair.Exchange();
            std::vector<uint8_t> Received;
            // Joining the payloads makes the expected bytes the same whether they came as one
            // bunch or two.
            for (const FDelivered& Bunch : Pair.Server->Delivered)
                Received.insert(Received.end(), Bunch.Payload.begin(), Bunch.Payload.end());
            EXPECT_EQ(Received, (std::vector<uint8_t>{0x11, 0x22, 0x33})) << Case.Name;
            EXPECT_EQ(Pair.Sender->NumOutRec, 0) << Case.Name;
        }
    });
}

// The first exchange takes the bunch to the server and the second brings the acknowledgement,
// which deletes the client's channel. Temporary must not be used after that; the two channels of
// the set-up remain.
TEST(NetChannel, AnUnreliablyOpenedChannelGoesOnceItsPacketIsAcknowledged)
{
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        UChannel* Temporary = Pair.Open(Pair.Client, 2);
        FOutBunch Bunch = FConnectionPair::MakeBunch(Temporary, false, {1});
        Temporary->SendBunch(&Bunch, 0);
        EXPECT_TRUE(Temporary->OpenedUnreliably);
        Pair.Exchange();
        EXPECT_EQ(Pair.Client->Channels[2], Temporary);
        Pair.Exchange();
        EXPECT_EQ(Pair.Client->Channels[2], nullptr);
        EXPECT_EQ(Pair.Client->OpenChannels.Num(), 2);
    });
}

TEST(NetChannel, ClosingDeletesBothEndsInTurn)
{
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        // The receiver closes: what still arrives advances its sequence unprocessed.
        Pair.Receiver->Close();
        EXPECT_TRUE(Pair.Receiver->Closing);
        // The server's closing bunch is thrown away, both before and after the flush, so the
        // client does not learn of the close and its channel can still send.
        Pair.Server->InFlight.clear();
        Pair.Server->FlushPacket();
        Pair.Server->InFlight.clear();
        const int32_t Before = Pair.Server->InReliable[1];
        // The sequence has to advance although the data is ignored; otherwise the sender's later
        // closing bunch would look like one ahead of its turn.
        Pair.Receive(Pair.SendAlone(9));
        EXPECT_EQ(Pair.Server->InReliable[1], Before + 1);
        EXPECT_TRUE(Pair.Server->Delivered.empty());

        // The sender closes: its closing bunch deletes the receiver's channel at once, and the
        // sender's goes when the closing bunch is acknowledged.
        Pair.Sender->Close();
        Pair.Client->FlushPacket();
        Pair.Deliver(Pair.Client);
        EXPECT_EQ(Pair.Server->Channels[1], nullptr);
        EXPECT_EQ(Pair.Client->Channels[1], Pair.Sender);
        // The acknowledgement of the closing bunch leaves with this flush, and until it arrives
        // the client's channel keeps its slot.
        Pair.Server->FlushPacket();
        Pair.Deliver(Pair.Server);
        EXPECT_EQ(Pair.Client->Channels[1], nullptr);
    });
}

// The loss is found from acknowledgements and not by a timer: the server acknowledges a later
// packet without the earlier one, and the client at once writes the bunch again.
TEST(NetChannel, ALostPacketIsResentAtOnceInANewPacket)
{
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        const FDatagram Lost = Pair.SendAlone(1);
        const int32_t LostNumber = Pair.Sender->OutRec->PacketNumber;
        // No time has passed and nothing is waiting to be written, so no packet goes out; after a
        // second without sending, the same call produces the keep-alive.
        Pair.Client->FlushPacket(); // nothing to send
        Pair.AdvanceTime(1.0);
        Pair.Client->FlushPacket(); // a keep-alive that arrives
        Pair.Deliver(Pair.Client);
        Pair.Server->FlushPacket();
        Pair.Deliver(Pair.Server); // its ack reveals the loss
        // Has to stop the test on failure, because the lines below read through OutRec, which
        // needs a waiting bunch.
        ASSERT_EQ(Pair.Sender->NumOutRec, 1);
        EXPECT_GT(Pair.Sender->OutRec->PacketNumber, LostNumber);
        // The resent bunch already carries the number of the packet being built, and the bits in
        // Out show that this packet is not flushed yet. The exchange below sends it.
        EXPECT_EQ(Pair.Sender->OutRec->PacketNumber, Pair.Client->NextOutPacket);
        EXPECT_GT(Pair.Client->Out.GetNumBits(), 0);
        Pair.Exchange();
        EXPECT_EQ(SequencesOf(Pair.Server->Delivered), (std::vector<int32_t>{Pair.Client->OutReliable[1]}));
    });
}

// A bunch is sent on channel 0 and on channel 1 and both are lost. Without acknowledgements only
// channel 0 sends again as time passes, while the bunch on channel 1 keeps the number of its first
// packet.
TEST(NetChannel, OnlyTheControlChannelResendsOnTime)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        UChannel* Control = Pair.Open(Pair.Client, 0);
        UChannel* Other = Pair.Open(Pair.Client, 1);
        for (UChannel* Channel : {Control, Other})
        {
            FOutBunch Bunch = FConnectionPair::MakeBunch(Channel, true, {7});
            Channel->SendBunch(&Bunch, 0);
        }
        Pair.Client->FlushPacket();
        const int32_t FirstPacket = Other->OutRec->PacketNumber;
        int32_t LastSent = Control->OutRec->PacketNumber;
        // Step and whether channel 0 resends after it; everything sent is lost.
        for (const auto& [Step, Resends] : {std::pair{0.9, false}, {0.2, true}, {0.5, false}, {0.6, true}})
        {
            Pair.AdvanceTime(Step);
            Pair.Client->Tick();
            EXPECT_EQ(Control->OutRec->PacketNumber != LastSent, Resends) << Pair.ClientDriver->Time;
            LastSent = Control->OutRec->PacketNumber;
            EXPECT_EQ(Other->OutRec->PacketNumber, FirstPacket);
            Pair.Client->InFlight.clear();
        }

        // Once the opening arrives and is acknowledged, the resends stop; the other channel's
        // bunch is resent on the loss its acknowledgements reveal.
        Pair.AdvanceTime(1.1);
        Pair.Client->Tick();
        // Several round trips are needed: the opening and its acknowledgement, then the resend of
        // channel 1 and the acknowledgement of that.
        for (int32_t i = 0; i < 4; i++)
            Pair.Exchange();
        EXPECT_TRUE(Control->OpenAcknowledged);
        EXPECT_EQ(Pair.Server->Delivered.size(), 2u);
        EXPECT_EQ(Control->NumOutRec, 0);
        EXPECT_EQ(Other->NumOutRec, 0);
    });
}

// With AcceptChannels at 0 the server turns down the channel it is offered and answers with a
// closing bunch. Since the channel is number 0, its refusal closes the server's connection as
// well.
TEST(NetChannel, ARefusedChannelIsClosedAndARefusedControlChannelEndsTheConnection)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        Pair.ServerNotify.AcceptChannels = 0;
        UChannel* Control = Pair.Open(Pair.Client, 0);
        FOutBunch Bunch = FConnectionPair::MakeBunch(Control, true, {7});
        Control->SendBunch(&Bunch, 0);
        Pair.Exchange();
        EXPECT_EQ(Pair.ServerNotify.Offered, (std::vector<int32_t>{0}));
        EXPECT_EQ(Pair.Server->Channels[0], nullptr);
        EXPECT_EQ(Pair.Server->State, USOCK_Closed);
        EXPECT_EQ(Pair.Client->Channels[0], nullptr); // its closing bunch arrived
        // The exchange has already removed the client's channel; a Tick is run before the client's
        // connection is expected to be closed.
        Pair.Client->Tick();
        EXPECT_EQ(Pair.Client->State, USOCK_Closed); // the control channel was used and is gone
    });
}

// The table of channel classes is filled when the object subsystem starts, so that must happen
// before it is read.
TEST(NetChannel, TheKindsEnterThemselvesUnderTheirTypes)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        EXPECT_EQ(UChannel::ChannelClasses[CHTYPE_Control], UControlChannel::StaticClass());
        EXPECT_EQ(UChannel::ChannelClasses[CHTYPE_Actor], UActorChannel::StaticClass());
        EXPECT_EQ(UChannel::ChannelClasses[CHTYPE_File], UFileChannel::StaticClass());
        // Runs from -1 up to and including CHTYPE_MAX, so values outside the table are asked about
        // and must be answered with false.
        for (int32_t Type = -1; Type <= CHTYPE_MAX; Type++)
            EXPECT_EQ(UChannel::IsKnownChannelType(Type), Type >= CHTYPE_Control && Type <= CHTYPE_File) << Type;
    });
}

// Each channel takes its type from its class's default object.
TEST(NetChannel, ChannelsCarryTheirTypeAndDescribeTheirState)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        // INDEX_NONE lets the connection choose the slot, so the two channels get 0 and 1.
        UChannel* Actor = Pair.Client->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE);
        UChannel* File = Pair.Client->CreateChannel(CHTYPE_File, 1, INDEX_NONE);
        EXPECT_EQ(Actor->ChType, CHTYPE_Actor);
        EXPECT_EQ(Actor->ChIndex, 0);
        EXPECT_EQ(File->ChType, CHTYPE_File);
        EXPECT_EQ(File->ChIndex, 1);
        EXPECT_STREQ(*Actor->Describe(), "Actor=None State=open");
        // A file channel names its file and its progress before the state.
        EXPECT_STREQ(*File->Describe(), "File='', Received=0/0 State=open");
        File->Close();
        EXPECT_STREQ(*File->Describe(), "File='', Received=0/0 State=closing");
    });
}

// A new channel takes the lowest free slot; with every slot taken there is none until one goes.
TEST(NetChannel, ANewChannelTakesTheLowestFreeSlot)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        for (int32_t i = 0; i < MAX_CHANNELS; i++)
        {
            UChannel* Made = Pair.Client->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE);
            ASSERT_NE(Made, nullptr) << i;
            ASSERT_EQ(Made->ChIndex, i);
        }
        EXPECT_EQ(Pair.Client->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE), nullptr);
        // Deleting a channel also frees its slot. 500 is freed before 7, yet 7 is filled first, so
        // slots are not reused in the order they were released.
        for (const int32_t Gone : {500, 7})
            delete Pair.Client->Channels[Gone];
        for (const int32_t Expected : {7, 500})
        {
            UChannel* Made = Pair.Client->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE);
            ASSERT_NE(Made, nullptr) << Expected;
            EXPECT_EQ(Made->ChIndex, Expected);
        }
        EXPECT_EQ(Pair.Client->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE), nullptr);
    });
}

// An assignment that released the old buffer before copying would lose the data when both sides
// are the same bunch. The copy made afterwards must own its bits: one more bit written to the
// first bunch leaves the copy at 16.
TEST(NetChannel, AssigningABunchToItselfKeepsItsBuffer)
{
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        FOutBunch Bunch = FConnectionPair::MakeBunch(Pair.Sender, true, {0xAB, 0xCD});
        FOutBunch& Same = Bunch;
        Bunch = Same;
        EXPECT_EQ(Bunch.GetNumBits(), 16);
        EXPECT_EQ(Bunch.GetData()[0], 0xAB);
        EXPECT_EQ(Bunch.GetData()[1], 0xCD);
        FOutBunch Copy(Bunch);
        Bunch.WriteBit(1);
        EXPECT_EQ(Copy.GetNumBits(), 16);
    });
}

TEST(NetChannel, ObjectsTravelThroughTheConnectionsPackageMap)
{
    RunInFreshProcess([] {
        FOpenChannelPair Pair;
        FOutBunch Bunch(Pair.Sender, false);
        Bunch.bReliable = 1;
        // The server's connection object serves as a sample. Both ends live in one process, so the
        // pointer read back can be compared with the one sent.
        UObject* Sent = Pair.Server;
        UObject* None = nullptr;
        Bunch << Sent << None;
        Pair.Sender->SendBunch(&Bunch, 0);
        Pair.Exchange();
        ASSERT_EQ(Pair.Server->Delivered.size(), 1u);
        const FDelivered& Got = Pair.Server->Delivered[0];
        // The reading bunch is built for the server's connection, so the object is looked up
        // through the receiving end's package map.
        FInBunch In(Pair.Server);
        // The length is passed in bits, as a payload need not end on a whole byte.
        FBitReader Payload(Got.Payload.data(), Got.PayloadBits);
        In.SetData(Payload, Got.PayloadBits);
        UObject* Read = nullptr;
        // Starts as a real object, so the null expected below can only come from the read.
        UObject* ReadNone = Pair.Client;
        In << Read << ReadNone;
        EXPECT_EQ(Read, Pair.Server);
        EXPECT_EQ(ReadNone, nullptr);
        EXPECT_FALSE(In.IsError());
    });
}

// Loss, duplication and reordering with a fixed seed: every reliable bunch arrives once, in
// order, and every datagram the wire carried decodes in the independent tool.
TEST(NetChannel, ReliableBunchesSurviveABadWire)
{
    // The client sends the numbers 0 to 1999 on channel 0 over a wire that damages both
    // directions, so acknowledgements are lost and repeated as well.
    RunInFreshProcess([] {
        FConnectionPair Pair;
        UChannel* Channel = Pair.Open(Pair.Client, 0);
        // The generator gives the same numbers for this seed on every platform, but the standard
        // leaves the workings of std::shuffle open, so the order of arrival may differ between
        // libraries.
        std::mt19937 Random(20261215);
        const FWirePolicy BadWire = [&](std::vector<FDatagram>& Batch) {
            std::vector<FDatagram> Out;
            for (const FDatagram& Datagram : Batch)
            {
                // Rolls 0 to 14 lose the datagram, 15 to 91 carry it once and 92 to 99 carry it
                // twice: 15, 77 and 8 in a hundred. The shuffle then reorders only within this
                // batch.
                const uint32_t Roll = Random() % 100;
                if (Roll < 15)
                    continue;
                Out.push_back(Datagram);
                if (Roll >= 92)
                    Out.push_back(Datagram);
            }
            std::shuffle(Out.begin(), Out.end(), Random);
            Batch = Out;
        };
        constexpr int32_t Count = 2000;
        int32_t Sent = 0;
        // The limit on rounds ends the loop even if the deliveries never reach the count, and the
        // checks below then decide.
        for (int32_t Round = 0; Round < 20000 && Pair.Server->Delivered.size() < size_t(Count); Round++)
        {
            // Sends at most three bunches a round, and only while the window has room. When
            // acknowledgements are lost the sending pauses, and Sent keeps its place.
            for (int32_t i = 0; i < 3 && Sent < Count && Channel->IsReadyToSend(1); i++)
            {
                FOutBunch Bunch(Channel, false);
                Bunch.bReliable = 1;
                Bunch << Sent;
                Channel->SendBunch(&Bunch, Random() % 2);
                Sent++;
            }
            Pair.Client->Tick();
            Pair.Server->Tick();
            Pair.Deliver(Pair.Client, BadWire);
            Pair.Deliver(Pair.Server, BadWire);
            Pair.AdvanceTime(0.05);
        }
        std::vector<int32_t> Values;
        for (const FDelivered& Bunch : Pair.Server->Delivered)
        {
            // A merged bunch carries several numbers, so the payload is cut into groups of four
            // bytes, lowest byte first: 2, 1, 0, 0 gives 2 + 256 = 258.
            for (size_t At = 0; At + 4 <= Bunch.Payload.size(); At += 4)
                Values.push_back(Bunch.Payload[At] | Bunch.Payload[At + 1] << 8 | Bunch.Payload[At + 2] << 16 |
                                 Bunch.Payload[At + 3] << 24);
        }
        // The exact size rules out missing and repeated numbers, and the loop after it confirms
        // their order.
        ASSERT_EQ(Values.size(), size_t(Count));
        for (int32_t i = 0; i < Count; i++)
            ASSERT_EQ(Values[i], i);

        // The client's datagrams are checked in the order they were sent, so the packet number
        // must equal the index, starting again from 0 at MAX_PACKETID.
        const std::vector<std::string> Decoded = DecodePackets(Pair.Client->Carried);
        ASSERT_EQ(Decoded.size(), Pair.Client->Carried.size());
        for (size_t i = 0; i < Decoded.size(); i++)
        {
            EXPECT_NE(Decoded[i].find("\"fault\": null"), std::string::npos) << Decoded[i];
            EXPECT_NE(Decoded[i].find("\"number\": " + std::to_string(i % MAX_PACKETID) + ","), std::string::npos)
                << Decoded[i];
        }
    });
}
} // namespace

namespace
{
// Reads the type directly from the bytes of the class's defaults, without making a channel. Class
// must be UChannel or derived from it, since the offset is that of UChannel's field. UChannel is
// not a standard-layout type, which GCC warns about for offsetof, so the warning is switched off
// for that one statement.
int32_t DefaultChType(UClass* Class)
{
    int32_t Type;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    std::memcpy(&Type, Class->Defaults.GetData() + offsetof(UChannel, ChType), sizeof(Type));
#pragma GCC diagnostic pop
    return Type;
}

// Loading the Engine package rebuilds every class's defaults from the package, without the
// types the kinds' registration put there: channels take the type they are made for.
TEST(NetChannel, ChannelsKeepTheirTypesWhenTheEnginePackageLoads)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        // Confirms the condition the test depends on: were the type still in the defaults, the
        // last check would pass without CreateChannel having set anything.
        EXPECT_EQ(DefaultChType(UActorChannel::StaticClass()), CHTYPE_None);
        RegisterNetTestClasses();
        UObject* Transient = UObject::GetTransientPackage();
        auto* Driver = static_cast<UNetDriver*>(
            UObject::ConstructObject(UTestNetDriver::StaticClass(), Transient, FName("Driver"), 0, nullptr, GError));
        auto* Connection = static_cast<UNetConnection*>(UObject::ConstructObject(
            UTestConnection::StaticClass(), Transient, FName("Connection"), 0, nullptr, GError));
        Connection->InitConnection(Driver, 512, USOCK_Open);
        // With no type in the defaults, each channel can only have it from the argument given to
        // CreateChannel.
        for (int32_t Type : {CHTYPE_Control, CHTYPE_Actor, CHTYPE_File})
            EXPECT_EQ(Connection->CreateChannel(Type, 1)->ChType, Type);
    });
}
} // namespace
