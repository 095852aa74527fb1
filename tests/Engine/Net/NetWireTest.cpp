// The packet format as a connection writes and parses it: sizes of packets and items, the
// widening of numbers sent modulo their range, and the framing faults of received datagrams.
#include <gtest/gtest.h>

#include "NetTestSupport.h"

namespace
{
struct FWidening
{
    int32_t Number;
    int32_t Reference;
    int32_t Max;
    int32_t Widened;
};

TEST(NetWire, NumbersWidenToTheNearestValueOfTheirModulo)
{
    const FWidening Cases[] = {
        {0, 16383, MAX_PACKETID, 16384},                   // 16384 travelled as 0
        {0, -1, MAX_PACKETID, 0},                          // the first packet
        {(20000 - 8192) % 16384, 20000, MAX_PACKETID, 20000 - 8192}, // exactly half below stays below
        {(20000 - 8193) % 16384, 20000, MAX_PACKETID, 20000 + 8191}, // one more goes to the next cycle
        {7, 1030, MAX_CHSEQUENCE, 1031},                   // a sequence against InReliable
        {1023, 0, MAX_CHSEQUENCE, -1},
        {700, 100, MAX_CHSEQUENCE, 700 - 1024},
    };
    for (const FWidening& Case : Cases)
        EXPECT_EQ(WidenNumber(Case.Number, Case.Reference, Case.Max), Case.Widened)
            << Case.Number << " against " << Case.Reference;
}

TEST(NetWire, PacketsAndItemsTakeTheirBits)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        UTestConnection* Client = Pair.Client;

        // A keep-alive of packet 5: the number, the end bit and one padding bit.
        Client->NextOutPacket = 5;
        Pair.AdvanceTime(1.0);
        Client->FlushPacket();
        ASSERT_EQ(Client->Carried.size(), 1u);
        EXPECT_EQ(HexOf(Client->Carried[0]), "05 40");
        EXPECT_EQ(Client->NextOutPacket, 6);

        Client->SendAck(3);
        EXPECT_EQ(Client->Out.GetNumBits(), 14 + 15);
        Client->FlushPacket();

        // Unreliable bunches on channels that are open already: flags, reliable bit, index and
        // a 12-bit data length.
        struct FCase
        {
            int32_t ChIndex;
            int32_t HeaderBits;
        };
        for (const FCase& Case : {FCase{3, 25}, FCase{511, 24}, FCase{512, 25}})
        {
            UChannel* Channel = Client->CreateChannel(CHTYPE_Control, 0, Case.ChIndex);
            FOutBunch Bunch = FConnectionPair::MakeBunch(Channel, false);
            Channel->SendBunch(&Bunch, 0);
            EXPECT_EQ(Client->Out.GetNumBits(), 14 + Case.HeaderBits) << Case.ChIndex;
            Client->FlushPacket();
        }
    });
}

TEST(NetWire, ABunchHoldsAPacketLessItsHeaders)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        UChannel* Channel = Pair.Open(Pair.Client, 0);
        FOutBunch Full(Channel, false);
        EXPECT_EQ(Full.GetMaxBits(), 4015);
        std::vector<uint8_t> Bits(502, 0xA5);
        Full.SerializeBits(Bits.data(), 4015);
        EXPECT_FALSE(Full.IsError());
        Full.WriteBit(1);
        EXPECT_TRUE(Full.IsError());

        // The fullest bunch, reliable and opening, still fits one packet.
        FOutBunch Bunch(Channel, false);
        Bunch.bReliable = 1;
        Bunch.SerializeBits(Bits.data(), 4015);
        Channel->SendBunch(&Bunch, 0);
        Pair.Client->FlushPacket();
        ASSERT_EQ(Pair.Client->Carried.size(), 1u);
        Pair.Deliver(Pair.Client);
        ASSERT_EQ(Pair.Server->Delivered.size(), 1u);
        EXPECT_EQ(Pair.Server->Delivered[0].PayloadBits, 4015);
    });
}

// Hand-made datagrams from the independent tool: what comes before a fault is processed,
// nothing after it.
TEST(NetWire, FaultyDatagramsAreDroppedFromTheFault)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        UTestConnection* Server = Pair.Server;
        Server->NextOutPacket = 11; // the packets acknowledged below were sent
        const std::vector<FDatagram> Datagrams = EncodePackets(R"([
            {"raw": ""},
            {"raw": "0500"},
            {"number": 3, "items": [["ack", 0], ["ack", 1], ["ack", 2], ["ack", 3], ["ack", 4], ["ack", 5]]},
            {"number": 4, "items": [["ack", 6], ["bunch", {"ch": 1}]], "cut": 40},
            {"number": 5, "items": [["ack", 7], ["bunch", {"ch": 1, "data": "ff", "length": 100}], ["ack", 9]]},
            {"number": 6, "items": [["ack", 10]], "cut": 20}
        ])");
        ASSERT_EQ(Datagrams.size(), 6u);
        // Six acks after the number make 104 bits: the end bit is bit 0 of a last byte 0x01.
        EXPECT_EQ(Datagrams[2].size(), 14u);
        EXPECT_EQ(Datagrams[2].back(), 0x01);

        struct FStep
        {
            int32_t HighestIn;
            int32_t HighestAcked;
        };
        const FStep After[] = {{-1, -1}, {-1, -1}, {3, 5}, {4, 6}, {5, 7}, {6, 7}};
        for (size_t i = 0; i < Datagrams.size(); i++)
        {
            Server->ProcessRawPacket(Datagrams[i].data(), static_cast<int32_t>(Datagrams[i].size()));
            EXPECT_EQ(Server->HighestInPacket, After[i].HighestIn) << i;
            EXPECT_EQ(Server->HighestAckedPacket, After[i].HighestAcked) << i;
        }
        EXPECT_TRUE(Server->Delivered.empty());
        // Every packet that had a number is acknowledged, the dropped datagrams are not.
        EXPECT_EQ(Server->AcksInThisPacket.Num() + Server->AcksToRepeat.Num(), 4);
    });
}

// A cut-off packet number would acknowledge a packet the peer may never have had delivered.
TEST(NetWire, APacketWithoutItsWholeNumberIsDropped)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        const uint8_t Short[] = {0x85};
        Pair.Server->ProcessRawPacket(Short, 1);
        EXPECT_EQ(Pair.Server->HighestInPacket, -1);
        EXPECT_EQ(Pair.Server->Out.GetNumBits(), 0);
    });
}

// A server's clock passes 2^31 milliseconds after 24.8 days up; receiving must not care. The
// sanitizer build checks the conversion of the clock's milliseconds in the receiving code.
TEST(NetWire, APacketIsReceivedAfterAMonthUp)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        Pair.AdvanceTime(2147483.648 + 1.0);
        UChannel* Channel = Pair.Open(Pair.Client, 0);
        FOutBunch Bunch = FConnectionPair::MakeBunch(Channel, true, {0x5a});
        Channel->SendBunch(&Bunch, 0);
        Pair.Client->FlushPacket();
        const int32_t Sent = Pair.Client->NextOutPacket - 1;
        Pair.Deliver(Pair.Client);
        EXPECT_EQ(Pair.Server->HighestInPacket, Sent);
        ASSERT_EQ(Pair.Server->Delivered.size(), 1u);
        EXPECT_EQ(Pair.Server->Delivered[0].Payload, std::vector<uint8_t>{0x5a});
        EXPECT_EQ(Pair.Server->TimeLastReceived, Pair.ServerDriver->Time);
    });
}
} // namespace
