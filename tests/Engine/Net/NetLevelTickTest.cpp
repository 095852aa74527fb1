// The level tick drives its net driver: the receive and the client's side before the actors,
// the server's replication and every connection's packet after them; a client whose server or
// demo is gone travels its first viewport away.
#include <gtest/gtest.h>

#include <string>

#include "../FixtureTickSupport.h"
#include "FileTestSupport.h"
#include "NetTestSupport.h"
#include "VoEngine.h"

namespace
{
// A level of the fixture game with a net driver, and the test host's client with one viewport.
struct FNetLevelScene : FTickScene
{
    // Runs before the members below are initialised, since they make objects of the registered
    // test classes.
    bool Registered = (RegisterNetTestClasses(), true);
    UTestNetDriver* Driver = MakeFixtureObject<UTestNetDriver>("Driver");
    UTestClient* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    UTestViewport* Viewport = MakeTestHostObject<UTestViewport>(Client, "Viewport");
    FKeepingDevice Log;
    // Taken while GLog still holds the earlier device, because the constructor body replaces it
    // only after all members are initialised.
    FOutputDevice* SavedLog = GLog;

    FNetLevelScene()
    {
        // Has to be set before Connect, which creates a control channel on each connection.
        UChannel::ChannelClasses[CHTYPE_Control] = UControlChannel::StaticClass();
        Level->Engine = MakeFixtureObject<UGameEngine>("Engine");
        Level->Engine->Client = Client;
        Level->NetDriver = Driver;
        // The level is the driver's listener, so lines received on a connection reach the level's
        // own handling.
        Driver->Notify = Level;
        GLog = &Log;
    }
    // The destructor body runs before Log is destroyed, so GLog never points at a dead device.
    ~FNetLevelScene() { GLog = SavedLog; }

    // An open connection of the driver with a control line waiting to be sent.
    UTestConnection* Connect(const char* Name, EConnectionState State = USOCK_Open)
    {
        auto* Connection = MakeFixtureObject<UTestConnection>(Name);
        Connection->InitConnection(Driver, 512, State);
        Connection->PackageMap = MakeFixtureObject<UTestPackageMap>((std::string(Name) + "Map").c_str());
        // The control channel sits at index 0, where the control line test looks it up. It is made
        // before the line is logged so that the line has a channel to wait in.
        Connection->CreateChannel(CHTYPE_Control, 1, 0);
        Connection->Log("waiting");
        return Connection;
    }

    // Part of a line is enough here, so a test can look for a count such as "(2 clients)" without
    // knowing the text around it.
    bool Logged(const std::string& Part) const
    {
        for (const std::string& Text : Log.Texts)
            if (Text.find(Part) != std::string::npos)
                return true;
        return false;
    }
};
}

FRESH_ENGINE_TEST(NetLevelTick, AServerReceivesDropsItsClosedClientsReplicatesAndSends)
{
    FNetLevelScene Scene;
    UTestConnection* First = Scene.Connect("First");
    UTestConnection* Gone = Scene.Connect("Gone");
    UTestConnection* Last = Scene.Connect("Last");
    // The connection that closes stands in the middle, so dropping it must neither skip Last nor
    // change the order of the others.
    for (UTestConnection* Connection : {First, Gone, Last})
        Scene.Driver->ClientConnections.AddItem(Connection);
    Gone->State = USOCK_Closed;
    Scene.Spawn("Ticked");

    Scene.Level->Tick(TICKTYPE_All, 1.0f);
    EXPECT_DOUBLE_EQ(Scene.Driver->Time, 1.0) << "the receive takes the frame's own time";
    ASSERT_EQ(Scene.Driver->ClientConnections.Num(), 2);
    EXPECT_EQ(Scene.Driver->ClientConnections(0), First);
    EXPECT_EQ(Scene.Driver->ClientConnections(1), Last);
    EXPECT_EQ(NotesOf("Ticked Tick"), 1);
    // The count is 2 and not 3, which also shows that the closed connection was dropped before
    // replication ran.
    EXPECT_TRUE(Scene.Logged("(2 clients)")) << "the server's replication ran on the second's turn";
    EXPECT_FALSE(First->Carried.empty()) << "every connection sent its packet";
    EXPECT_FALSE(Last->Carried.empty());
}

FRESH_ENGINE_TEST(NetLevelTick, AClientWaitsForItsServerAndLeavesWhenItCloses)
{
    FNetLevelScene Scene;
    UTestConnection* Server = Scene.Connect("Server", USOCK_Pending);
    // A server connection is what makes the driver a client's; the server test fills
    // ClientConnections instead.
    Scene.Driver->ServerConnection = Server;
    Scene.Spawn("Waiting");

    Scene.Level->Tick(TICKTYPE_All, 0.1f);
    EXPECT_EQ(NotesOf("Waiting Tick"), 0) << "no actor ticks while the server is opening";
    EXPECT_NEAR(Scene.Level->TimeSeconds, 0.1, 1e-6) << "the clocks run";
    EXPECT_FALSE(Server->Carried.empty());

    Server->State = USOCK_Open;
    Scene.Level->Tick(TICKTYPE_All, 0.1f);
    // The notes add up over the ticks, so 1 here means that only this second tick reached the
    // actor.
    EXPECT_EQ(NotesOf("Waiting Tick"), 1);
    // Still empty while the link is open, so the address found after the next tick can only come
    // from the closing.
    EXPECT_EQ(Scene.Viewport->TravelURL.Len(), 0);

    Server->State = USOCK_Closed;
    Scene.Level->Tick(TICKTYPE_All, 0.1f);
    EXPECT_EQ(std::string(*Scene.Viewport->TravelURL), "?failed");
    EXPECT_EQ(Scene.Viewport->TravelType, TRAVEL_Fresh);
    EXPECT_EQ(Scene.Viewport->bTravelItems, 0);
}

// Every line goes reliably, at the control channel's next sequence: a line in an unreliable
// bunch needs no sequence, so anyone who forges the peer's address could land one (a client's
// FAILURE sends the player away). It is dropped and counted, on either side.
FRESH_ENGINE_TEST(NetLevelTick, AControlLineIsTakenOnlyInAReliableBunch)
{
    struct FCase
    {
        const char* What;
        bool bToClient;
        const char* Line;
        bool bReliable;
        bool bTaken;
    };
    // The same USERFLAG line is sent unreliably and reliably to a server, so its two rows differ
    // only in how the bunch travels and whether it is taken.
    const FCase Cases[] = {
        {"a client's unreliable FAILURE", true, "FAILURE forged", false, false},
        {"a client's FAILURE at its sequence", true, "FAILURE Server full", true, true},
        {"a server's unreliable USERFLAG", false, "USERFLAG 7", false, false},
        {"a server's USERFLAG at its sequence", false, "USERFLAG 7", true, true},
        {"a client's unreliable USERFLAG", true, "USERFLAG 7", false, false},
    };
    // One scene serves all rows, but each row makes its own connection, so sequences and user
    // flags start afresh. The viewport's address and the driver's counter are shared and are
    // handled for each row below.
    FNetLevelScene Scene;
    int32_t Index = 0;
    for (const FCase& Case : Cases)
    {
        UTestConnection* Connection = Scene.Connect(("Peer" + std::to_string(Index++)).c_str());
        // With no server connection the driver acts as a server, so this one pointer decides which
        // side receives the line.
        Scene.Driver->ServerConnection = Case.bToClient ? Connection : nullptr;
        Scene.Viewport->TravelURL = "";
        // The counter keeps growing over the rows, so the check below compares against its value
        // from before the packet.
        const int32_t Dropped = Scene.Driver->MalformedBunches;
        // The sequence is the next one expected in every row, even the unreliable ones, so a
        // refusal cannot be put down to a wrong number.
        const FWireBunch Header{false, false, Case.bReliable, 0, Connection->InReliable[0] + 1, CHTYPE_Control};
        ASSERT_TRUE(ReceiveWirePacket(Connection, Header, [&](FBitWriter& Out) {
            // The line needs a named variable because the archive operator takes a reference it
            // could also read into.
            FString Line(Case.Line);
            Out << Line;
        })) << Case.What;
        const bool bFailure = std::string(Case.Line).starts_with("FAILURE");
        // A taken "USERFLAG 7" leaves 7. A dropped one leaves 0, and so does a FAILURE line,
        // whether taken or not.
        EXPECT_EQ(Connection->UserFlag, !bFailure && Case.bTaken ? 7 : 0) << Case.What;
        EXPECT_EQ(std::string(*Scene.Viewport->TravelURL), bFailure && Case.bTaken ? "?failed" : "") << Case.What;
        EXPECT_EQ(Scene.Driver->MalformedBunches - Dropped, Case.bTaken ? 0 : 1) << Case.What;
        // Dropping the bunch costs the peer only that line: the connection stays open and its
        // control channel stays in place.
        EXPECT_EQ(Connection->State, USOCK_Open) << Case.What;
        EXPECT_NE(Connection->Channels[0], nullptr) << Case.What;
    }
    EXPECT_TRUE(Scene.Logged("Control channel: an unreliable bunch from"));
}

FRESH_ENGINE_TEST(NetLevelTick, AFailureLineOrAnEndedDemoTravelsTheFirstViewport)
{
    FNetLevelScene Scene;
    UTestConnection* Server = Scene.Connect("Server");
    Scene.Driver->ServerConnection = Server;
    // The line is handed straight to the level, without a packet, so this checks only what the
    // level does with it.
    Scene.Level->NotifyReceivedText(Server, "FAILURE Server full");
    EXPECT_EQ(std::string(*Scene.Viewport->TravelURL), "?failed");

    Scene.Viewport->TravelURL = "";
    // Without a net driver the level has only its demo driver left, so the travel below must come
    // from the playback.
    Scene.Level->NetDriver = nullptr;
    auto* Demo = MakeFixtureObject<UTestNetDriver>("Demo");
    Scene.Level->DemoRecDriver = Demo;
    UTestConnection* Playback = Scene.Connect("Playback", USOCK_Closed);
    // Connect attaches each connection to the scene's own driver, so the playback has to be moved
    // to the demo driver by hand.
    Playback->Driver = Demo;
    Demo->ServerConnection = Playback;
    Scene.Level->TickDemoPlayback(0.1f);
    // An ended demo leads to the entry level, while a lost server or a FAILURE line gives
    // "?failed".
    EXPECT_EQ(std::string(*Scene.Viewport->TravelURL), "?entry");
    EXPECT_EQ(Scene.Viewport->TravelType, TRAVEL_Fresh);

    // Travelling needs a first viewport. With none left, the tick stops with a fatal error that
    // quotes the failed condition.
    Scene.Client->Viewports.Empty();
    const std::string Fatal = FatalErrorOf([&] { Scene.Level->TickDemoPlayback(0.1f); });
    EXPECT_NE(Fatal.find("Engine->Client->Viewports.Num()"), std::string::npos) << Fatal;
}

// The driver holds its connections and master map against the garbage collector.
FRESH_ENGINE_TEST(NetLevelTick, TheDriverKeepsItsConnectionsAndMap)
{
    RegisterNetTestClasses();
    auto* Driver = static_cast<UTestNetDriver*>(UObject::ConstructObject(
        UTestNetDriver::StaticClass(), UObject::GetTransientPackage(), FName("HeldDriver"), 0, nullptr, GError));
    // Only the driver is rooted. The objects made below get no flags and no root of their own, so
    // those that survive do so through the driver's references.
    UObject::AddRootObject(Driver);
    auto Make = [](UClass* Class, const char* Name) {
        return UObject::ConstructObject(Class, UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError);
    };
    Driver->ClientConnections.AddItem(static_cast<UNetConnection*>(Make(UTestConnection::StaticClass(), "HeldClient")));
    Driver->ServerConnection = static_cast<UNetConnection*>(Make(UTestConnection::StaticClass(), "HeldServer"));
    Driver->MasterMap = static_cast<UPackageMap*>(Make(UTestPackageMap::StaticClass(), "HeldMap"));
    // Nothing refers to this one. Its disappearance shows that the collection really ran and that
    // the others were not kept by chance.
    Make(UTestConnection::StaticClass(), "Loose");
    UObject::GarbageCollect(RF_Native);
    for (const char* Name : {"HeldClient", "HeldServer", "HeldMap"})
        EXPECT_NE(UObject::FindObject(UObject::StaticClass(), UObject::GetTransientPackage(), Name), nullptr) << Name;
    EXPECT_EQ(UObject::FindObject(UObject::StaticClass(), UObject::GetTransientPackage(), "Loose"), nullptr);
    // Releases the driver, and with it the objects it holds, to later collections.
    UObject::RemoveRootObject(Driver);
}
