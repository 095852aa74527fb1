// The server's replication pass over one client: which actors fall due, which are relevant,
// and how long a channel outlives its actor's relevancy.
#include <gtest/gtest.h>

#include <set>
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
        UChannel::ChannelClasses[CHTYPE_Control] = UControlChannel::StaticClass();
        RegisterEngineEventNames();
        BuildRoomModel(*Model, BoxRoom());
        Level->Model = Model;
        Level->Actors.AddItem(Info);
        Level->FirstTickedIndex = 1;
        Level->NetDriver = Driver;
        Info->Level = Info;
        Driver->Notify = Level;
        Driver->RelevantTimeout = 5.0f;
        Driver->ClientConnections.AddItem(Server);
        Server->InitConnection(Driver, 512, USOCK_Open);
        Server->PackageMap = Make<UTestPackageMap>("TickMap");
        Server->CreateChannel(CHTYPE_Control, 1, 0);
        UClass* ViewerClass = Builder.Class("Viewer", APlayerPawn::StaticClass());
        ViewerClass->ClassConstructor = APlayerPawn::StaticClass()->ClassConstructor;
        Builder.Finish(Builder.Function(ViewerClass, "PlayerCalcView"), FScriptAssembler().Return().Nothing());
        Builder.LinkClass(ViewerClass);
        Viewer = static_cast<APlayerPawn*>(Builder.Object(ViewerClass, "Viewer", false));
        Place(Viewer, FVector(0, 0, 0));
        Viewer->Player = Server;
        Server->Actor = Viewer;
    }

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
        Driver->Time += DeltaSeconds;
        Server->QueuedByteCount = -1000000; // the net-speed budget is the connection's business
        const int32_t Replicated = Level->ServerTickClient(Server, static_cast<float>(DeltaSeconds));
        Server->FlushPacket();
        Server->InFlight.clear();
        return Replicated;
    }

    bool Considered(const AActor* Actor) const { return Actor->NetTag == Level->NetTagCounter; }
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
    Owned->Owner = Scene.Viewer;
    Blocking->bBlockPlayers = 1;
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
    Scene.Frame(0.2);
    UActorChannel* Channel = Scene.ChannelOf(Fading);
    ASSERT_NE(Channel, nullptr);
    Fading->bHidden = 1;
    for (int32_t Frame = 0; Frame < 20; Frame++) // 4 seconds: within the grace
        Scene.Frame(0.2);
    EXPECT_EQ(Scene.ChannelOf(Fading), Channel);
    EXPECT_FALSE(Channel->Closing);
    for (int32_t Frame = 0; Frame < 10; Frame++)
        Scene.Frame(0.2);
    EXPECT_EQ(Scene.ChannelOf(Fading), nullptr) << "closed after the time-out";
}
