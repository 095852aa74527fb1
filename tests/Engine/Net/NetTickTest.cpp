// The server's replication pass over one client: which actors fall due, which are relevant,
// and how long a channel outlives its actor's relevancy.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "NetTestSupport.h"
#include "ScriptAssembler.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
// ConstructObject is asked for T's own class, which is what makes the unchecked cast of its result
// to T right.
template<class T> T* Make(const char* Name)
{
    return static_cast<T*>(KeepForTest(UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(),
                                                                FName(Name), 0, nullptr, GError)));
}

// A box room served to one client whose pawn stands at the origin looking along +X.
struct FTickScene
{
    // The test classes register before the first of them is made.
    bool Registered = (RegisterNetTestClasses(), true);
    // Members initialise in the order they are declared, so the objects below are built after
    // Registered has run. One moved above it would be made before its class is registered.
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    ULevel* Level = MakeFixtureObject<ULevel>("TickLevel");
    UModel* Model = MakeFixtureObject<UModel>("TickModel");
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("TickInfo");
    UTestNetDriver* Driver = Make<UTestNetDriver>("TickDriver");
    UTestConnection* Server = Make<UTestConnection>("TickServer");
    APlayerPawn* Viewer = nullptr;

    FTickScene()
    {
        RegisterNetTestClasses();
        // The table is static and has to hold the control class before CreateChannel below asks
        // for a CHTYPE_Control channel.
        UChannel::ChannelClasses[CHTYPE_Control] = UControlChannel::StaticClass();
        RegisterEngineEventNames();
        BuildRoomModel(*Model, BoxRoom());
        Level->Model = Model;
        Level->Actors.AddItem(Info);
        // The level info takes slot 0 of the actor list, so 1 is the index of the first actor that
        // Place appends, the viewer.
        Level->FirstTickedIndex = 1;
        Level->NetDriver = Driver;
        Info->Level = Info;
        Driver->Notify = Level;
        // The time-out test counts its frames against these five seconds.
        Driver->RelevantTimeout = 5.0f;
        Driver->ClientConnections.AddItem(Server);
        Server->InitConnection(Driver, 512, USOCK_Open);
        Server->PackageMap = Make<UTestPackageMap>("TickMap");
        Server->CreateChannel(CHTYPE_Control, 1, 0);
        // The viewer's class is a script subclass, so it borrows the native constructor of
        // APlayerPawn. Its PlayerCalcView returns at once and changes nothing, which leaves the
        // view to the pawn itself. The function is finished before the class is linked, and the
        // class is linked before an object of it is made.
        UClass* ViewerClass = Builder.Class("Viewer", APlayerPawn::StaticClass());
        ViewerClass->ClassConstructor = APlayerPawn::StaticClass()->ClassConstructor;
        Builder.Finish(Builder.Function(ViewerClass, "PlayerCalcView"), FScriptAssembler().Return().Nothing());
        Builder.LinkClass(ViewerClass);
        Viewer = static_cast<APlayerPawn*>(Builder.Object(ViewerClass, "Viewer", false));
        Place(Viewer, FVector(0, 0, 0));
        // Pawn and connection point at each other: the pawn names its client, the connection names
        // its viewer.
        Viewer->Player = Server;
        Server->Actor = Viewer;
    }

    // Gives the actor the server's authority and a frequency of 10, so it falls due about every
    // 0.1 seconds. It also appends the actor to the level's list, so call it once per actor.
    void Place(AActor* Actor, const FVector& Location)
    {
        Actor->Level = Info;
        Actor->XLevel = Level;
        Actor->Location = Location;
        Actor->Role = ROLE_Authority;
        Actor->RemoteRole = ROLE_SimulatedProxy;
        Actor->NetPriority = 1.0f;
        Actor->NetUpdateFrequency = 10.0f;
        Level->Actors.AddItem(Actor);
    }

    AActor* Add(const char* Name, const FVector& Location)
    {
        AActor* Actor = MakeFixtureObject<AActor>(Name);
        Place(Actor, Location);
        return Actor;
    }

    // One frame of DeltaSeconds: the driver's clock, then the pass over the client.
    int32_t Frame(double DeltaSeconds)
    {
        // The clock moves before the pass, so that due times are judged against the new time.
        Driver->Time += DeltaSeconds;
        Server->QueuedByteCount = -1000000; // the net-speed budget is the connection's business
        const int32_t Replicated = Level->ServerTickClient(Server, static_cast<float>(DeltaSeconds));
        Server->FlushPacket();
        // Nothing in this scene receives the packets, so they are dropped each frame instead of
        // piling up.
        Server->InFlight.clear();
        return Replicated;
    }

    // The pass stamps the actors it considers with its counter. The answer concerns the latest
    // pass alone, so ask before the next Frame.
    bool Considered(const AActor* Actor) const { return Actor->NetTag == Level->NetTagCounter; }
    // Find gives a pointer to the map's slot, or null without an entry; both are reduced to the
    // channel or null.
    UActorChannel* ChannelOf(AActor* Actor)
    {
        UActorChannel** Found = Server->ActorChannelMap.Find(Actor);
        return Found ? *Found : nullptr;
    }
};
}

FRESH_ENGINE_TEST(NetTick, NeighboursOfOneFrequencyFallDueInDifferentFrames)
{
    FTickScene Scene;
    AActor* First = Scene.Add("First", FVector(100, 0, 0));
    AActor* Second = Scene.Add("Second", FVector(100, 50, 0));
    std::set<int32_t> FirstFrames, SecondFrames;
    // One second in steps of 0.01: at a frequency of 10 each actor should fall due about ten
    // times, one more or less depending on where its first turn lands.
    for (int32_t Frame = 0; Frame < 100; Frame++)
    {
        Scene.Frame(0.01);
        if (Scene.Considered(First))
            FirstFrames.insert(Frame);
        if (Scene.Considered(Second))
            SecondFrames.insert(Frame);
    }
    EXPECT_NEAR(static_cast<double>(FirstFrames.size()), 10.0, 1.0);
    EXPECT_NEAR(static_cast<double>(SecondFrames.size()), 10.0, 1.0);
    for (int32_t Frame : FirstFrames)
        EXPECT_EQ(SecondFrames.count(Frame), 0u) << "both due in frame " << Frame;

    // Frequency 0: never due after the first consideration.
    First->NetUpdateFrequency = 0.0f;
    // Half a second would bring about five considerations at the old frequency, so a count of zero
    // shows that the new one took effect.
    int32_t Times = 0;
    for (int32_t Frame = 0; Frame < 50; Frame++)
    {
        Scene.Frame(0.01);
        Times += Scene.Considered(First);
    }
    EXPECT_EQ(Times, 0);
}

FRESH_ENGINE_TEST(NetTick, HiddenActorsAreRelevantOnlyToTheirOwnerOrWithSoundOrBlocking)
{
    FTickScene Scene;
    AActor* Hidden = Scene.Add("Hidden", FVector(100, 0, 0));
    AActor* Owned = Scene.Add("Owned", FVector(-100, 0, 0));
    AActor* Blocking = Scene.Add("Blocking", FVector(0, 100, 0));
    for (AActor* Actor : {Hidden, Owned, Blocking})
        Actor->bHidden = 1;
    // The owned actor stands behind the viewer, who looks along +X, so its place in view cannot be
    // what makes it relevant.
    Owned->Owner = Scene.Viewer;
    Blocking->bBlockPlayers = 1;
    // One second holds about ten due times, so a missing channel means that the actor was not
    // relevant, not that its turn never came.
    for (int32_t Frame = 0; Frame < 20; Frame++)
        Scene.Frame(0.05);
    EXPECT_EQ(Scene.ChannelOf(Hidden), nullptr);
    EXPECT_NE(Scene.ChannelOf(Owned), nullptr);
    EXPECT_NE(Scene.ChannelOf(Blocking), nullptr);
}

FRESH_ENGINE_TEST(NetTick, AChannelOutlivesRelevancyByTheTimeout)
{
    FTickScene Scene;
    AActor* Fading = Scene.Add("Fading", FVector(100, 0, 0));
    // A step of 0.2 exceeds the 0.1 between due times, so one frame is enough to open the channel.
    Scene.Frame(0.2);
    UActorChannel* Channel = Scene.ChannelOf(Fading);
    ASSERT_NE(Channel, nullptr);
    Fading->bHidden = 1;
    for (int32_t Frame = 0; Frame < 20; Frame++) // 4 seconds: within the grace
        Scene.Frame(0.2);
    // The same pointer is expected, since a channel closed and opened again would also be found in
    // the map.
    EXPECT_EQ(Scene.ChannelOf(Fading), Channel);
    EXPECT_FALSE(Channel->Closing);
    // Ten more frames bring the hidden time to 6 seconds, past the time-out of 5.
    for (int32_t Frame = 0; Frame < 10; Frame++)
        Scene.Frame(0.2);
    EXPECT_EQ(Scene.ChannelOf(Fading), nullptr) << "closed after the time-out";
}

// The connection's tick grants its net speed's allowance; the pass over the client stops at it.
FRESH_ENGINE_TEST(NetTick, AClientGetsWhatItsNetSpeedAllows)
{
    FTickScene Scene;
    // The crowd stands in 10 rows of 20 in front of the viewer. Number 47 gets x = 100 + 7 * 5 =
    // 135 and y = 2 * 10 - 50 = -30.
    for (int32_t i = 0; i < 200; i++)
        Scene.Add(("Crowd" + std::to_string(i)).c_str(),
                  FVector(100.0f + static_cast<float>(i % 20) * 5, static_cast<float>(i / 20) * 10 - 50, 0));
    // Runs the frames by hand because Scene.Frame would hand out a large credit each time and hide
    // the limit. The pass comes before Tick, so what Tick grants is spent by the pass of the next
    // frame.
    auto BytesInFrames = [&](int32_t NetSpeed, int32_t Frames) {
        Scene.Server->CurrentNetSpeed = NetSpeed;
        Scene.Server->Carried.clear();
        for (int32_t Frame = 0; Frame < Frames; Frame++)
        {
            Scene.Driver->Time += 0.1;
            Scene.Level->ServerTickClient(Scene.Server, 0.1f);
            Scene.Server->Tick();
            Scene.Server->InFlight.clear();
        }
        size_t Bytes = 0;
        for (const FDatagram& Datagram : Scene.Server->Carried)
            Bytes += Datagram.size();
        return Bytes;
    };
    // 100 bytes a frame; each frame may overrun by the one bunch that found it ready.
    const size_t Slow = BytesInFrames(1000, 5);
    // A speed of 1000 over 0.1 seconds is 100 bytes, so five frames allow 500. With 64 bytes of
    // overrun for each frame the upper bound is 820.
    EXPECT_GT(Slow, 300u);
    EXPECT_LE(Slow, 500u + 5 * 64u);
    const size_t Fast = BytesInFrames(1000000, 5);
    EXPECT_GT(Fast, 3 * Slow) << "what waited goes once the client is fast";
}

// A destroyed actor's channel closes on every client of the driver, and of a recording demo
// driver; a temporary actor leaves the lists of those already sent.
FRESH_ENGINE_TEST(NetTick, ADestroyedActorsChannelsCloseAndItsTemporaryRecordsGo)
{
    FTickScene Scene;
    AActor* Doomed = Scene.Add("Doomed", FVector(100, 0, 0));
    AActor* Flash = Scene.Add("Flash", FVector(0, 100, 0));
    Flash->bReplicateOnce = 1;
    Scene.Frame(0.2);
    UActorChannel* Channel = Scene.ChannelOf(Doomed);
    ASSERT_NE(Channel, nullptr);
    auto* Recorder = Make<UTestNetDriver>("Recorder");
    auto* Demo = Make<UTestConnection>("Demo");
    Demo->InitConnection(Recorder, 512, USOCK_Open);
    Recorder->ClientConnections.AddItem(Demo);
    // Listed twice on purpose, to show that removal does not stop at the first match.
    Demo->TemporaryActorsSent.AddItem(Flash);
    Demo->TemporaryActorsSent.AddItem(Flash);
    Scene.Level->DemoRecDriver = Recorder;
    // The frame above may have listed the actor already; emptying first leaves exactly one entry
    // to be removed.
    Scene.Server->TemporaryActorsSent.Empty();
    Scene.Server->TemporaryActorsSent.AddItem(Flash);

    ASSERT_TRUE(Scene.Level->DestroyActor(Doomed));
    EXPECT_TRUE(Channel->Closing);
    EXPECT_EQ(Scene.ChannelOf(Doomed), nullptr);
    ASSERT_TRUE(Scene.Level->DestroyActor(Flash));
    EXPECT_EQ(Scene.Server->TemporaryActorsSent.Num(), 0);
    EXPECT_EQ(Demo->TemporaryActorsSent.Num(), 0) << "every occurrence, on the recording's connection too";

    // A demo being played back holds the recorded actors: it is not told.
    AActor* Replayed = Scene.Add("Replayed", FVector(0, -100, 0));
    Replayed->bReplicateOnce = 1;
    Demo->TemporaryActorsSent.AddItem(Replayed);
    // With a server connection set, the recorder counts as playing back, so its connection's entry
    // has to survive the destruction.
    Recorder->ServerConnection = Demo;
    ASSERT_TRUE(Scene.Level->DestroyActor(Replayed));
    EXPECT_EQ(Demo->TemporaryActorsSent.Num(), 1);
    Recorder->ServerConnection = nullptr;
}
