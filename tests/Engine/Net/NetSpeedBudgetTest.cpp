// A connection's net speed limits what it sends: each tick grants the speed's allowance, each
// packet sent costs its bytes and the transport's overhead, and optional data waits while the
// cost exceeds the allowance.
#include <gtest/gtest.h>

#include <vector>

#include "NetTestSupport.h"

namespace
{
// The server side of a memory pair at a net speed, without keep-alive packets in its counts.
struct FBudgetLink
{
    FConnectionPair Pair;
    UTestConnection* Link = Pair.Server;

    explicit FBudgetLink(int32_t NetSpeed)
    {
        Pair.ServerDriver->KeepAliveTime = 1.0e9f;
        Link->CurrentNetSpeed = NetSpeed;
    }

    void Tick(double Seconds)
    {
        Pair.AdvanceTime(Seconds);
        Link->Tick();
    }
};
}

TEST(NetSpeedBudget, TicksGrantTheAllowanceAndKeepAtMostTwoTicksOfCredit)
{
    RunInFreshProcess([] {
        FBudgetLink Budget(2000);
        std::vector<int32_t> Queued;
        for (int32_t Tick = 0; Tick < 4; Tick++)
        {
            Budget.Tick(0.1);
            Queued.push_back(Budget.Link->QueuedByteCount);
        }
        EXPECT_EQ(Queued, (std::vector<int32_t>{-200, -400, -400, -400}));
        EXPECT_TRUE(Budget.Link->IsReadyToSend(0));
    });
}

TEST(NetSpeedBudget, APacketCostsItsBytesAndOverheadUntilTheAllowanceCoversThem)
{
    RunInFreshProcess([] {
        FBudgetLink Budget(1000);
        UTestConnection* Link = Budget.Link;
        Link->PacketOverhead = 32;
        URecordingChannel* Channel = Budget.Pair.Open(Link, 1);
        FOutBunch Bunch = FConnectionPair::MakeBunch(Channel, false, std::vector<uint8_t>(100, 0x5a));
        Channel->SendBunch(&Bunch, 0);
        Link->FlushPacket();
        ASSERT_EQ(Link->Carried.size(), 1u);
        const int32_t Cost = static_cast<int32_t>(Link->Carried[0].size()) + 32;
        EXPECT_EQ(Link->QueuedByteCount, Cost);
        EXPECT_FALSE(Link->IsReadyToSend(0));

        Budget.Tick(0.1); // 100 bytes: not yet the packet's cost
        EXPECT_EQ(Link->QueuedByteCount, Cost - 100);
        EXPECT_FALSE(Link->IsReadyToSend(0));
        Budget.Tick(0.1);
        EXPECT_TRUE(Link->IsReadyToSend(0));
    });
}

// A server that stood still for longer than a day (a debugger, a suspended machine) owes its
// clients an allowance past 32 bits; the counter must not wrap into a debt that never clears.
TEST(NetSpeedBudget, ALongStallLeavesTheLinkReadyToSend)
{
    RunInFreshProcess([] {
        FBudgetLink Budget(25000);
        Budget.Tick(100000.0);
        for (int32_t Tick = 0; Tick < 3; Tick++)
        {
            Budget.Tick(0.05);
            EXPECT_LE(Budget.Link->QueuedByteCount, 0) << "tick " << Tick;
            EXPECT_TRUE(Budget.Link->IsReadyToSend(0)) << "tick " << Tick;
        }
    });
}
