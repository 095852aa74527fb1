// The test settings of the command line, which a connection applies to its own packets: loss,
// duplication, added lag and reordering. Every datagram they let through decodes in the
// independent packet tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "NetTestSupport.h"
#include "VoText.h"

namespace
{
// The packet numbers of the datagrams as the independent tool decodes them; a datagram it finds
// a fault in fails the test.
std::vector<int32_t> DecodedNumbers(const std::vector<FDatagram>& Datagrams)
{
    std::vector<int32_t> Numbers;
    const std::regex Number("\"number\": (\\d+)");
    for (const std::string& Line : DecodePackets(Datagrams))
    {
        EXPECT_NE(Line.find("\"fault\": null"), std::string::npos) << Line;
        std::smatch Match;
        if (std::regex_search(Line, Match, Number))
            Numbers.push_back(std::stoi(Match[1]));
    }
    EXPECT_EQ(Numbers.size(), Datagrams.size());
    return Numbers;
}

// Count reliable bunches of one byte from the client, one packet each.
void SendPackets(FConnectionPair& Pair, UChannel* Channel, int32_t Count)
{
    for (int32_t i = 0; i < Count; i++)
    {
        FOutBunch Bunch = FConnectionPair::MakeBunch(Channel, true, {static_cast<uint8_t>(i)});
        Channel->SendBunch(&Bunch, 0);
        Pair.Client->FlushPacket();
    }
}

std::vector<int32_t> Sequence(int32_t Count)
{
    std::vector<int32_t> Numbers(static_cast<size_t>(Count));
    for (int32_t i = 0; i < Count; i++)
        Numbers[static_cast<size_t>(i)] = i;
    return Numbers;
}
} // namespace

TEST(NetTestSettings, TheCommandLineSetsThemAndWithoutItNoneIsOn)
{
    struct FCase
    {
        const char* CmdLine;
        int32_t Loss, Order, Dup, Lag;
    };
    const FCase Cases[] = {
        {"Tarvex", 0, 0, 0, 0},
        {"Tarvex PktLoss=25 PktDup=10", 25, 0, 10, 0},
        {"Tarvex -log PktOrder=1 PktLag=250", 0, 1, 0, 250},
    };
    for (const FCase& Case : Cases)
    {
        RunInFreshProcess([&] {
            FConnectionPair Pair(FPairOptions{.CmdLine = Case.CmdLine});
            EXPECT_EQ(Pair.Client->PktLoss, Case.Loss);
            EXPECT_EQ(Pair.Client->PktOrder, Case.Order);
            EXPECT_EQ(Pair.Client->PktDup, Case.Dup);
            EXPECT_EQ(Pair.Client->PktLag, Case.Lag);
        });
    }
}

TEST(NetTestSettings, FullLossSendsNothingWhileTheNumbersAndCountersAdvance)
{
    RunInFreshProcess([] {
        FConnectionPair Pair(FPairOptions{.CmdLine = "Tarvex PktLoss=100"});
        SendPackets(Pair, Pair.Open(Pair.Client, 0), 50);
        EXPECT_TRUE(Pair.Client->Carried.empty());
        EXPECT_EQ(Pair.Client->NextOutPacket, 50);
        EXPECT_EQ(Pair.Client->OutPacketCount, 50);
        EXPECT_GT(Pair.Client->OutByteCount, 50 * 2);
    });
}

TEST(NetTestSettings, FullDuplicationSendsEachPacketTwice)
{
    RunInFreshProcess([] {
        FConnectionPair Pair(FPairOptions{.CmdLine = "Tarvex PktDup=100"});
        SendPackets(Pair, Pair.Open(Pair.Client, 0), 5);
        EXPECT_EQ(DecodedNumbers(Pair.Client->Carried), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3, 4, 4}));
        Pair.Deliver(Pair.Client);
        EXPECT_EQ(Pair.Server->Delivered.size(), 5u);
        EXPECT_EQ(Pair.Server->InOrderCount, 5);
    });
}

// Held packets wait for the program's clock, which a harness run fixes.
TEST(NetTestSettings, AddedLagReleasesEachPacketAfterItsTime)
{
    RunInFreshProcess([] {
        FConnectionPair Pair(FPairOptions{.CmdLine = "Tarvex PktLag=100"});
        Pair.ClientDriver->KeepAliveTime = 1.0e9f;
        GFixedClockOn = 1;
        GFixedClock = 50.0;
        SendPackets(Pair, Pair.Open(Pair.Client, 0), 2);
        EXPECT_TRUE(Pair.Client->Carried.empty());
        EXPECT_EQ(Pair.Client->LaggedPackets.Num(), 2);

        GFixedClock = 50.09;
        Pair.Client->Tick();
        EXPECT_TRUE(Pair.Client->Carried.empty());
        GFixedClock = 50.11;
        Pair.Client->Tick();
        EXPECT_EQ(DecodedNumbers(Pair.Client->Carried), (std::vector<int32_t>{0, 1}));
        EXPECT_EQ(Pair.Client->LaggedPackets.Num(), 0);
    });
}

// With a fixed seed the order changes and no packet is lost or doubled; the channel delivers
// every bunch once, in order.
TEST(NetTestSettings, ReorderingShufflesPacketsAndLosesNone)
{
    RunInFreshProcess([] {
        FConnectionPair Pair(FPairOptions{.CmdLine = "Tarvex PktOrder=1"});
        appRandSeed(20261215);
        constexpr int32_t Count = 40;
        SendPackets(Pair, Pair.Open(Pair.Client, 0), Count);
        Pair.ClientDriver->KeepAliveTime = -1.0f;
        for (int32_t Flush = 0; Flush < 100 && Pair.Client->LaggedPackets.Num(); Flush++)
            Pair.Client->FlushPacket();
        ASSERT_EQ(Pair.Client->LaggedPackets.Num(), 0);

        const std::vector<int32_t> Numbers = DecodedNumbers(Pair.Client->Carried);
        std::vector<int32_t> Bunched; // the keep-alives come after
        std::copy_if(Numbers.begin(), Numbers.end(), std::back_inserter(Bunched),
                     [](int32_t Number) { return Number < Count; });
        EXPECT_FALSE(std::is_sorted(Bunched.begin(), Bunched.end()));
        std::sort(Bunched.begin(), Bunched.end());
        EXPECT_EQ(Bunched, Sequence(Count));

        Pair.Deliver(Pair.Client);
        ASSERT_EQ(Pair.Server->Delivered.size(), static_cast<size_t>(Count));
        for (int32_t i = 0; i < Count; i++)
            EXPECT_EQ(Pair.Server->Delivered[static_cast<size_t>(i)].Payload[0], i);
    });
}
