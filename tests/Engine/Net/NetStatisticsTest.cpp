// What a connection measures of its link: the receive and loss counts of its packets and
// acknowledgements, the interval's rates and loss, the lag of acknowledged packets, and the
// console commands that show them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FileTestSupport.h"
#include "NetTestSupport.h"

namespace
{
// Count keep-alive packets of the client at one time, acknowledged together by the server's
// next packet Lag seconds later: Count samples of Lag, none repeated.
void AcknowledgeTogether(FConnectionPair& Pair, int32_t Count, double Lag)
{
    Pair.AdvanceTime(1.0);
    const float KeepAlive = Pair.ClientDriver->KeepAliveTime;
    Pair.ClientDriver->KeepAliveTime = -1.0f;
    for (int32_t i = 0; i < Count; i++)
        Pair.Client->FlushPacket();
    Pair.ClientDriver->KeepAliveTime = KeepAlive;
    Pair.Deliver(Pair.Client);
    Pair.AdvanceTime(Lag);
    Pair.Server->FlushPacket();
    Pair.Deliver(Pair.Server);
}

std::string ExecText(UNetConnection* Connection, const char* Command)
{
    FKeepingDevice Out;
    EXPECT_TRUE(Connection->Exec(Command, Out));
    return Out.Texts.empty() ? std::string() : Out.Texts[0];
}
} // namespace

TEST(NetStatistics, APacketReceivedTwiceCountsOutOfOrderIsAcknowledgedAgainAndNotDeliveredAgain)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        UChannel* Channel = Pair.Open(Pair.Client, 0);
        FOutBunch Bunch = FConnectionPair::MakeBunch(Channel, true, {42});
        Channel->SendBunch(&Bunch, 0);
        Pair.Client->FlushPacket();
        ASSERT_EQ(Pair.Client->InFlight.size(), 1u);
        const FDatagram Datagram = Pair.Client->InFlight.front();
        for (int32_t Copy = 0; Copy < 2; Copy++)
            Pair.Server->ProcessRawPacket(Datagram.data(), static_cast<int32_t>(Datagram.size()));

        EXPECT_EQ(Pair.Server->InPacketCount, 2);
        EXPECT_EQ(Pair.Server->InOrderCount, 1);
        EXPECT_EQ(Pair.Server->InLostCount, 0);
        EXPECT_EQ(Pair.Server->InBunchCount, 1);
        EXPECT_EQ(Pair.Server->Delivered.size(), 1u);
        ASSERT_EQ(Pair.Server->AcksInThisPacket.Num(), 2);
        EXPECT_EQ(Pair.Server->AcksInThisPacket(0), 0);
        EXPECT_EQ(Pair.Server->AcksInThisPacket(1), 0);
    });
}

// An acknowledgement that skips packets reports them lost: each is a nak on every open channel,
// from the last opened to the first. One of a number never sent, or below 0, is ignored.
TEST(NetStatistics, AcknowledgementsReportTheSkippedPacketsLostAndIgnoreThoseNeverSent)
{
    struct FCase
    {
        const char* Name;
        int32_t HighestAcked;
        int32_t NextOut;
        int32_t Ack; // as the peer writes it, below 16384
        int32_t LostAfter;
        int32_t HighestAfter;
        std::vector<std::pair<int32_t, int32_t>> Naks; // channel, packet
    };
    const FCase Cases[] = {
        {"skips 8 and 9", 7, 11, 10, 2, 10, {{5, 8}, {3, 8}, {5, 9}, {3, 9}}},
        {"the next one", 7, 11, 8, 0, 8, {}},
        {"an old one again", 7, 11, 6, 0, 7, {}},
        {"the one being sent", 7, 11, 11, 0, 7, {}},
        {"far ahead, never sent", 7, 11, 8000, 0, 7, {}},
        {"widens to -1", -1, 3, 16383, 0, -1, {}},
        {"widens below 0 from 5", 5, 9, 16380, 0, 5, {}},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        RunInFreshProcess([&] {
            FConnectionPair Pair;
            Pair.Open(Pair.Client, 3);
            Pair.Open(Pair.Client, 5);
            Pair.Client->HighestAckedPacket = Case.HighestAcked;
            Pair.Client->NextOutPacket = Case.NextOut;
            Pair.Server->SendAck(Case.Ack, 0);
            Pair.Server->FlushPacket();
            Pair.Deliver(Pair.Server);
            EXPECT_EQ(Pair.Client->OutLostCount, Case.LostAfter);
            EXPECT_EQ(Pair.Client->HighestAckedPacket, Case.HighestAfter);
            EXPECT_EQ(Pair.Client->Naks, Case.Naks);
        });
    }
}

// At the end of an interval of driver time the counters become rates by the interval's length,
// loss percentages and the mean lag, and start again from 0.
TEST(NetStatistics, AnIntervalTurnsTheCountersIntoRatesAndLoss)
{
    struct FCase
    {
        double Seconds;
        int32_t InPackets, OutPackets, InLost, OutLost, InBytes, InOrder;
        float InPacketsPerSecond, InBytesPerSecond, InLossPercent, OutLossPercent, InOrderPerSecond;
    };
    const FCase Cases[] = {
        {2.0, 30, 20, 10, 5, 3000, 4, 15.0f, 1500.0f, 40.0f, 50.0f, 2.0f},
        {1.25, 0, 1, 0, 3, 0, 0, 0.0f, 0.0f, 0.0f, 300.0f, 0.0f}, // fewer than one packet a second
        {1.5, 3, 0, 6, 0, 150, 3, 2.0f, 100.0f, 75.0f, 0.0f, 2.0f},
    };
    for (const FCase& Case : Cases)
    {
        RunInFreshProcess([&] {
            FConnectionPair Pair;
            UTestConnection* Link = Pair.Server;
            Pair.ServerDriver->KeepAliveTime = 1.0e9f;
            Link->InPacketCount = Case.InPackets;
            Link->OutPacketCount = Case.OutPackets;
            Link->InLostCount = Case.InLost;
            Link->OutLostCount = Case.OutLost;
            Link->InByteCount = Case.InBytes;
            Link->InOrderCount = Case.InOrder;
            Pair.AdvanceTime(Case.Seconds);
            Link->Tick();
            EXPECT_FLOAT_EQ(Link->InPacketsPerSecond, Case.InPacketsPerSecond);
            EXPECT_FLOAT_EQ(Link->InBytesPerSecond, Case.InBytesPerSecond);
            EXPECT_FLOAT_EQ(Link->InLossPercent, Case.InLossPercent);
            EXPECT_FLOAT_EQ(Link->OutLossPercent, Case.OutLossPercent);
            EXPECT_FLOAT_EQ(Link->InOrderPerSecond, Case.InOrderPerSecond);
            EXPECT_EQ(Link->OutOrderPerSecond, 0.0f);
            EXPECT_EQ(Link->InPacketCount + Link->InLostCount + Link->OutLostCount + Link->InOrderCount, 0);
            EXPECT_EQ(Link->StatPeriodBegin, Pair.ServerDriver->Time);
        });
    }
}

// Traffic over one second of driver frames: the tenth frame's tick (its clock past 1 s in the
// drivers' float steps) closes the interval, with the tenth bunch still on the wire.
TEST(NetStatistics, DriverFramesCountTheTrafficOfEachSecond)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        UChannel* Channel = Pair.Open(Pair.Client, 0);
        for (int32_t Frame = 0; Frame < 10; Frame++)
        {
            FOutBunch Bunch = FConnectionPair::MakeBunch(Channel, true, {static_cast<uint8_t>(Frame)});
            Channel->SendBunch(&Bunch, 0);
            Pair.TickDrivers(0.1);
        }
        EXPECT_EQ(Pair.Server->Delivered.size(), 9u);
        EXPECT_NEAR(Pair.Client->OutBunchesPerSecond, 10.0f, 1e-4f);
        EXPECT_NEAR(Pair.Client->OutPacketsPerSecond, 9.0f, 1e-4f); // the tick counts before it flushes
        EXPECT_NEAR(Pair.Server->InBunchesPerSecond, 9.0f, 1e-4f);
        EXPECT_EQ(Pair.Client->OutLossPercent, 0.0f);
        EXPECT_EQ(Pair.Server->InLossPercent, 0.0f);
        EXPECT_GT(Pair.Client->AverageLag, 0.0f);
        EXPECT_LT(Pair.Client->AverageLag, 1.0f); // repeated acknowledgements are samples too
        Pair.TickDrivers(0.1);
        EXPECT_EQ(Pair.Server->Delivered.size(), 10u);
    });
}

// A sample counts when it is below 1.25 times the last interval's mean; before the first
// interval with samples every sample counts.
TEST(NetStatistics, LagSamplesFarAboveTheReferenceAreNotCounted)
{
    struct FCase
    {
        float Reference;
        double Lag;
        int32_t Counted;
    };
    const FCase Cases[] = {
        {UNetConnection::UNMEASURED_LAG, 5.0, 1},
        {0.3f, 0.5, 0},
        {0.3f, 0.3, 1},
        {0.3f, 0.36, 1},
    };
    for (const FCase& Case : Cases)
    {
        RunInFreshProcess([&] {
            FConnectionPair Pair;
            Pair.Client->LagReference = Case.Reference;
            AcknowledgeTogether(Pair, 1, Case.Lag);
            EXPECT_EQ(Pair.Client->LagSampleCount, Case.Counted) << Case.Reference << " " << Case.Lag;
            EXPECT_FLOAT_EQ(Pair.Client->LagSum, Case.Counted ? static_cast<float>(Case.Lag) : 0.0f);
        });
    }
}

// The first interval's lag is the mean of its samples alone: the sum starts at 0, and lag and
// reference keep their unmeasured value until an interval has samples.
TEST(NetStatistics, ThePingOfTheFirstIntervalIsTheMeanOfItsSamples)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        UTestConnection* Link = Pair.Client;
        Pair.ClientDriver->KeepAliveTime = 1.0e9f;
        EXPECT_EQ(ExecText(Link, "GETPING"), " 9999000");
        Pair.AdvanceTime(1.5);
        Link->Tick();
        EXPECT_EQ(Link->AverageLag, UNetConnection::UNMEASURED_LAG);

        AcknowledgeTogether(Pair, 2, 0.1);
        EXPECT_EQ(Link->LagSampleCount, 2);
        Link->Tick();
        EXPECT_FLOAT_EQ(Link->AverageLag, 0.1f);
        EXPECT_EQ(ExecText(Link, "GETPING"), " 100");

        Link->InLostCount = 1;
        Link->InPacketCount = 0;
        Pair.AdvanceTime(1.5);
        Link->Tick();
        EXPECT_FLOAT_EQ(Link->AverageLag, 0.1f); // an interval without samples keeps it
        EXPECT_EQ(ExecText(Link, "GETLOSS"), " 100");
    });
}
