// The net driver: its settings, its connections' time-outs and release, its listing of them,
// its end, and a whole conversation of two drivers over the memory pair.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../FixtureActorSupport.h"
#include "FileTestSupport.h"
#include "NetTestSupport.h"
#include "VoPawnClasses.h"
#include "VoProp.h"

namespace
{
UTestConnection* MakeClient(UTestNetDriver* Driver, const char* Name)
{
    auto* Connection = static_cast<UTestConnection*>(UObject::ConstructObject(
        UTestConnection::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError));
    Connection->InitConnection(Driver, 512, USOCK_Open);
    Driver->ClientConnections.AddItem(Connection);
    return Connection;
}

std::vector<std::string> Listing(UNetDriver* Driver)
{
    FKeepingDevice Out;
    EXPECT_TRUE(Driver->Exec("SOCKETS", Out));
    return Out.Texts;
}

// The client opens its control channel, at index 0, and greets the server over it.
void Greet(FConnectionPair& Pair)
{
    UChannel::ChannelClasses[CHTYPE_Control] = UControlChannel::StaticClass();
    Pair.Client->CreateChannel(CHTYPE_Control, 1, 0);
    Pair.Client->Logf("HELLO");
    Pair.Exchange();
}
} // namespace

// The ten settings are configuration properties of category "Client"; a driver takes the
// values of its class's ini section, and MaxClientRate is 25000 where the ini says nothing.
TEST(NetDriver, SettingsComeFromTheDriverClassesIniSection)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run("[NetTest.TestNetDriver]\nKeepAliveTime=0.3\nNetServerMaxTickRate=20\n"
                             "AllowDownloads=True\nRelevantTimeout=5.0\n");
        UObject::InitObjectSubsystem();
        RegisterNetTestClasses();
        const char* Settings[] = {"ConnectionTimeout", "InitialConnectTimeout", "KeepAliveTime", "RelevantTimeout",
                                  "SpawnPrioritySeconds", "ServerTravelPause", "MaxClientRate",
                                  "NetServerMaxTickRate", "LanServerMaxTickRate", "AllowDownloads"};
        int32_t Count = 0;
        for (UProperty* Property = UNetDriver::StaticClass()->PropertyLink; Property;
             Property = Property->PropertyLinkNext, Count++)
        {
            ASSERT_LT(Count, 10);
            EXPECT_STREQ(Property->GetName(), Settings[Count]);
            EXPECT_EQ(Property->PropertyFlags & CPF_Config, CPF_Config);
            EXPECT_STREQ(*Property->Category, "Client");
        }
        EXPECT_EQ(Count, 10);
        auto* Driver = static_cast<UTestNetDriver*>(UObject::ConstructObject(
            UTestNetDriver::StaticClass(), UObject::GetTransientPackage(), FName("Configured"), 0, nullptr, GError));
        EXPECT_FLOAT_EQ(Driver->KeepAliveTime, 0.3f);
        EXPECT_EQ(Driver->NetServerMaxTickRate, 20);
        EXPECT_EQ(Driver->AllowDownloads, 1);
        EXPECT_FLOAT_EQ(Driver->RelevantTimeout, 5.0f);
        EXPECT_EQ(Driver->MaxClientRate, 25000);
        EXPECT_EQ(Driver->LanServerMaxTickRate, 0);
    });
}

TEST(NetDriver, AServerReleasesItsClosedClientsAtTheNextReceiveTickAndAClientNone)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        UTestConnection* First = Pair.Server;
        UTestConnection* Second = MakeClient(Pair.ServerDriver, "Second");
        UTestConnection* Third = MakeClient(Pair.ServerDriver, "Third");
        Second->State = USOCK_Closed;
        Pair.ServerDriver->TickReceive(0.1f);
        ASSERT_EQ(Pair.ServerDriver->ClientConnections.Num(), 2);
        EXPECT_EQ(Pair.ServerDriver->ClientConnections(0), First);
        EXPECT_EQ(Pair.ServerDriver->ClientConnections(1), Third);
        EXPECT_DOUBLE_EQ(Pair.ServerDriver->Time, static_cast<double>(0.1f)); // the level's float step

        Pair.Client->State = USOCK_Closed;
        UTestConnection* Listed = MakeClient(Pair.ClientDriver, "Listed");
        Listed->State = USOCK_Closed;
        Pair.ClientDriver->TickReceive(0.1f);
        EXPECT_EQ(Pair.ClientDriver->ServerConnection, Pair.Client);
        EXPECT_EQ(Pair.ClientDriver->ClientConnections.Num(), 1);
    });
}

TEST(NetDriver, SocketsListsEveryConnectionWithItsOpenChannels)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        Pair.Open(Pair.Server, 0);
        Pair.Open(Pair.Server, 9)->SetClosing();
        EXPECT_EQ(Listing(Pair.ServerDriver),
                  (std::vector<std::string>{"Connections:", "   Client in-memory pair", "      Channel 0: State=open",
                                            "      Channel 9: State=closing"}));
        EXPECT_EQ(Listing(Pair.ClientDriver), (std::vector<std::string>{"Connections:", "   Server in-memory pair"}));
        Pair.ClientDriver->ServerConnection = nullptr;
        EXPECT_EQ(Listing(Pair.ClientDriver), (std::vector<std::string>{"Connections:"}));
        FKeepingDevice Out;
        EXPECT_FALSE(Pair.ClientDriver->Exec("SOCKET", Out));
        EXPECT_TRUE(Out.Texts.empty());
    });
}

// Each connection leaves the lists as it goes, before the transport closes.
TEST(NetDriver, DestroyingADriverEndsItsConnectionsThenItsTransport)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        Pair.Open(Pair.Server, 0);
        MakeClient(Pair.ServerDriver, "Second");
        FString Error;
        Pair.ServerDriver->InitServer(&Pair.ServerNotify, FTravelURL(), Error);
        ASSERT_NE(Pair.ServerDriver->MasterMap, nullptr);
        const std::vector<std::string> Lines = LogTextsOf([&] { delete Pair.ServerDriver; });
        EXPECT_EQ(UTestNetDriver::ConnectionsLeftAtClose, 0);
        ASSERT_EQ(Lines.size(), 2u);
        EXPECT_EQ(Lines[0].rfind("Close Server ", 0), 0u);
        EXPECT_EQ(Lines[1].rfind("Close Second ", 0), 0u);
    });
}

// Two drivers over a wire that loses every fifth datagram: every line arrives once and in
// order, both sides measure the lag and the loss, and once the wire is cut the server's link
// times out and goes at its next receive tick while the client keeps its own.
TEST(NetDriver, TwoDriversTalkOverALossyWireMeasureItAndTimeOutWhenItIsCut)
{
    RunInFreshProcess([] {
        FConnectionPair Pair(FPairOptions{.bLevelMap = true});
        UChannel::ChannelClasses[CHTYPE_Control] = UControlChannel::StaticClass();
        for (UTestNetDriver* Driver : {Pair.ClientDriver, Pair.ServerDriver})
        {
            Driver->InitialConnectTimeout = 5.0f;
            Driver->ConnectionTimeout = 5.0f;
        }
        Pair.Client->CurrentNetSpeed = Pair.Server->CurrentNetSpeed = 20000;
        Pair.Client->CreateChannel(CHTYPE_Control, 1, 0);
        int32_t Carried = 0;
        const FWirePolicy EveryFifthLost = [&](std::vector<FDatagram>& Batch) {
            std::vector<FDatagram> Kept;
            for (const FDatagram& Datagram : Batch)
            {
                if (++Carried % 5)
                    Kept.push_back(Datagram);
            }
            Batch = Kept;
        };
        constexpr int32_t Lines = 30;
        for (int32_t Frame = 0; Frame < Lines; Frame++)
        {
            Pair.Client->Logf("HELLO %i", Frame);
            if (Pair.Server->Channels[0])
                Pair.Server->Logf("WELCOME %i", Frame);
            Pair.TickDrivers(0.1, EveryFifthLost);
        }
        for (int32_t Frame = 0; Frame < 20; Frame++)
            Pair.TickDrivers(0.1, EveryFifthLost);

        ASSERT_EQ(Pair.ServerNotify.Texts.size(), static_cast<size_t>(Lines));
        for (int32_t i = 0; i < Lines; i++)
            EXPECT_EQ(Pair.ServerNotify.Texts[static_cast<size_t>(i)], "HELLO " + std::to_string(i));
        ASSERT_FALSE(Pair.ClientNotify.Texts.empty());
        EXPECT_EQ(Pair.ClientNotify.Texts.back(), "WELCOME " + std::to_string(Lines - 1));
        for (UTestConnection* Side : {Pair.Client, Pair.Server})
        {
            EXPECT_GT(Side->AverageLag, 0.0f);
            EXPECT_LT(Side->AverageLag, 1.0f);
            EXPECT_GT(Side->InLossPercent + Side->OutLossPercent, 0.0f);
        }
        EXPECT_EQ(Pair.Client->PackageMap->GetClass(), UPackageMapLevel::StaticClass());

        const FWirePolicy Cut = [](std::vector<FDatagram>& Batch) { Batch.clear(); };
        for (int32_t Frame = 0; Frame < 60 && Pair.Server; Frame++)
            Pair.TickDrivers(0.1, Cut);
        EXPECT_EQ(Pair.Server, nullptr);
        EXPECT_EQ(Pair.ServerDriver->ClientConnections.Num(), 0);
        EXPECT_EQ(Pair.ClientDriver->ServerConnection, Pair.Client);
        EXPECT_EQ(Pair.Client->State, USOCK_Closed);
    });
}

// The shutdown's purge destroys objects in no set order (a freed slot is taken again): a
// client whose control channel went before its connection sent no close, and its server waited
// out the time-out instead. Whichever goes first, the server hears the close at once; a channel
// the peer closed sends nothing back.
TEST(NetDriver, AControlChannelDestroyedBeforeItsConnectionStillClosesTheLink)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        Greet(Pair);
        ASSERT_NE(Pair.Server->Channels[0], nullptr);
        const int32_t ServerSent = Pair.Server->OutReliable[0];
        delete Pair.Client->Channels[0];
        Pair.Deliver(Pair.Client);
        EXPECT_EQ(Pair.Server->Channels[0], nullptr);
        EXPECT_EQ(Pair.Server->OutReliable[0], ServerSent) << "the server answered the client's close";
    });
}

// A client's close arrived in the frame that made an actor relevant to it: the server opened
// the actor's channel in the slot the control channel had left, and the link, no longer
// without a channel 0, stayed open until it timed out. Whatever opens after the close, the
// link ends at its next tick.
TEST(NetDriver, AChannelOpenedAfterTheControlChannelClosedLeavesItsSlotAndTheLinkEnds)
{
    RunInFreshProcess([] {
        FConnectionPair Pair;
        Greet(Pair);
        ASSERT_NE(Pair.Server->Channels[0], nullptr);
        Pair.Client->Channels[0]->Close();
        Pair.Client->FlushPacket();
        Pair.Deliver(Pair.Client);
        ASSERT_EQ(Pair.Server->Channels[0], nullptr);

        const UChannel* Opened = Pair.Server->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE);
        ASSERT_NE(Opened, nullptr);
        EXPECT_NE(Opened->ChIndex, 0);
        Pair.Server->Tick();
        EXPECT_EQ(Pair.Server->State, USOCK_Closed);
    });
}
