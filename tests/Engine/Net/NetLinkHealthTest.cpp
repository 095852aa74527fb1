// How a connection judges its link: the time-out that closes a quiet one, and the pawn's
// poor-connection flag that each statistics interval sets from loss, lag, speed and packet rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "NetTestSupport.h"
#include "VoPawnClasses.h"

namespace
{
constexpr float CONNECTION_TIMEOUT = 10.0f;
constexpr float INITIAL_TIMEOUT = 30.0f;

// The server side of a pair in the fixture game, whose pawn the test gives or not.
struct FLinkScene
{
    bool Registered = (RegisterNetTestClasses(), true);
    FConnectionPair Pair{FPairOptions{.bInFixtureGame = true}};
    UTestConnection* Link = Pair.Server;
    APlayerPawn* Pawn = MakeFixtureObject<APlayerPawn>("Pawn");

    explicit FLinkScene(bool bWithPawn)
    {
        Pair.ServerDriver->ConnectionTimeout = CONNECTION_TIMEOUT;
        Pair.ServerDriver->InitialConnectTimeout = INITIAL_TIMEOUT;
        Pair.ServerDriver->KeepAliveTime = 1.0e9f;
        if (bWithPawn)
        {
            Link->Actor = Pawn;
            Pawn->Player = Link;
        }
    }

    // Seconds without a packet, then one tick; the log lines of the tick.
    std::vector<std::string> TickAfter(double Seconds)
    {
        Pair.AdvanceTime(Seconds);
        return LogTextsOf([&] { Link->Tick(); });
    }
};

size_t TimeOutLines(const std::vector<std::string>& Lines)
{
    return static_cast<size_t>(std::count_if(Lines.begin(), Lines.end(), [](const std::string& Line) {
        return Line.rfind("Connection timed out after ", 0) == 0;
    }));
}
} // namespace

// An open link with a pawn has the short limit; a pending link, or one without a pawn (also
// once open), the initial one.
FRESH_ENGINE_TEST(NetLinkHealth, AQuietLinkTimesOutAfterItsLimit)
{
    struct FCase
    {
        const char* Name;
        EConnectionState State;
        bool bWithPawn;
        double Quiet;
        bool Closed;
    };
    const FCase Cases[] = {
        {"open with a pawn, within", USOCK_Open, true, 9.5, false},
        {"open with a pawn, past", USOCK_Open, true, 10.5, true},
        {"pending with a pawn, past the short limit", USOCK_Pending, true, 10.5, false},
        {"pending, past the initial limit", USOCK_Pending, true, 30.5, true},
        {"open without a pawn, past the short limit", USOCK_Open, false, 10.5, false},
        {"open without a pawn, past the initial limit", USOCK_Open, false, 30.5, true},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FLinkScene Scene(Case.bWithPawn);
        Scene.Link->State = Case.State;
        const std::vector<std::string> Lines = Scene.TickAfter(Case.Quiet);
        EXPECT_EQ(Scene.Link->State == USOCK_Closed, Case.Closed);
        EXPECT_EQ(TimeOutLines(Lines), Case.Closed ? 1u : 0u);
    }
}

FRESH_ENGINE_TEST(NetLinkHealth, ATimeOutIsReportedOnceWithItsLimitAndTheQuietTime)
{
    FLinkScene Scene(true);
    const std::vector<std::string> First = Scene.TickAfter(12.0);
    ASSERT_EQ(TimeOutLines(First), 1u);
    EXPECT_NE(std::find(First.begin(), First.end(), "Connection timed out after 10.000000 seconds (12.000000)"),
              First.end());
    EXPECT_EQ(TimeOutLines(Scene.TickAfter(1.0)), 0u);
    EXPECT_EQ(Scene.Link->State, USOCK_Closed);
}

// The reason a player reads: a link that went quiet heard nothing; one that heard only packets
// outside its flow (another connection's, or a stale one's at its port) says so.
FRESH_ENGINE_TEST(NetLinkHealth, ATimeOutTellsWhetherOnlyPacketsOfNoConnectionCame)
{
    for (const bool bStrayPacket : {false, true})
    {
        SCOPED_TRACE(bStrayPacket ? "a stray packet" : "silence");
        FLinkScene Scene(true);
        Scene.Pair.AdvanceTime(5.0);
        if (bStrayPacket)
        {
            const std::vector<FDatagram> Stray = EncodePackets(R"([{"number": 9000, "items": [["ack", 0]]}])");
            Scene.Link->ProcessRawPacket(Stray.at(0).data(), static_cast<int32_t>(Stray.at(0).size()));
        }
        Scene.TickAfter(6.0);
        ASSERT_EQ(Scene.Link->State, USOCK_Closed);
        const std::string Reason(*Scene.Link->CloseReason);
        EXPECT_EQ(Reason.rfind(bStrayPacket ? "Only datagrams of no connection of ours heard from " : "Nothing heard from ", 0),
                  0u)
            << Reason;
    }
}

// One interval's figures, and whether they make the pawn's connection poor.
FRESH_ENGINE_TEST(NetLinkHealth, ThePawnIsFlaggedWhenItsLinkIsPoor)
{
    struct FCase
    {
        const char* Name;
        float Lag;
        int32_t InLost;
        int32_t InPackets; // over the interval of 1.25 s
        int32_t NetSpeed;
        bool bPawnChannel;
        UBOOL bAcksInternal;
        UBOOL Poor;
    };
    const FCase Cases[] = {
        {"a good link", 0.1f, 0, 25, 10000, true, 0, 0},
        {"lag over 0.8", 0.85f, 0, 25, 10000, true, 0, 1},
        {"loss and lag together over 0.8", 0.3f, 20, 25, 10000, true, 0, 1}, // 20/(20+20): 0.5*1.2+0.3
        {"loss and lag together under 0.8", 0.3f, 13, 25, 10000, true, 0, 0}, // 13/(13+20): 0.39*1.2+0.3
        {"a slow speed after loss", 0.1f, 2, 25, 2100, true, 0, 1},          // 2100*(1-2/22) < 2000
        {"a slow speed without loss", 0.1f, 0, 25, 2100, true, 0, 0},
        {"lag over 0.8 without a channel of the pawn", 0.85f, 0, 25, 10000, false, 0, 0},
        {"lag over 0.8 on a demo link", 0.85f, 0, 25, 10000, true, 1, 0},
        {"fewer than 2 packets a second", 0.1f, 0, 2, 10000, false, 0, 1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FLinkScene Scene(true);
        UTestConnection* Link = Scene.Link;
        Scene.Pawn->bPoorConnection = !Case.Poor;
        if (Case.bPawnChannel)
            Link->ActorChannelMap.Set(Scene.Pawn, nullptr);
        Link->AcksInternal = Case.bAcksInternal;
        Link->CurrentNetSpeed = Case.NetSpeed;
        Link->LagSum = Case.Lag;
        Link->LagSampleCount = 1;
        Link->InLostCount = Case.InLost;
        Link->InPacketCount = Case.InPackets;
        Scene.TickAfter(1.25);
        EXPECT_FLOAT_EQ(Link->AverageLag, Case.Lag);
        EXPECT_EQ(Scene.Pawn->bPoorConnection, Case.Poor);
    }
}
