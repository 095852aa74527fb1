// The actor channel between a server and a client: the first bunch spawns the client's copy,
// values arrive under their conditions and in order, lost values go again, remote calls run on
// the other side, and a bunch that only a broken or hostile sender makes is dropped whole, its
// sequence left to the peer's own bunch, the connection kept.
//
// Both ends live in one level over the memory pair: the server's actor and the copy the
// client's channel spawns stand side by side, each side's channel telling by its driver
// whether it is the server's or the client's.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "../Actor/SpawnTestSupport.h"
#include "../Anim/MeshTestSupport.h"
#include "Level/World/VoCollisionHashPrivate.h"
#include "NetTestSupport.h"
#include "VoMem.h"
#include "VoTexture.h"

namespace
{
int32_t GConditionRuns = 0;
std::vector<std::string> GCalls;
// What the next run of the counted condition does to its actor, as script in it may.
std::function<void(AActor*)> GInCondition;

// The condition that counts how often it is asked; it holds.
void CountedCondition(UObject* Context, FFrame& Stack, void* Result)
{
    P_FINISH;
    GConditionRuns++;
    if (const auto Run = std::exchange(GInCondition, nullptr))
        Run(static_cast<AActor*>(Context));
    *static_cast<UBOOL*>(Result) = 1;
}

// The parameter block of Heard(int A, bool B, string S).
struct FHeardParms
{
    int32_t A;
    UBOOL B;
    FString S;
};

// A received call: "Receiver Function A B S".
void RecordCall(UObject* Context, FFrame& Stack, void*)
{
    auto* Function = static_cast<UFunction*>(Stack.Node);
    std::string Line = std::string(Context->GetName()) + " " + Function->GetName();
    if (Function->ParmsSize)
    {
        const auto& Parms = *reinterpret_cast<const FHeardParms*>(Stack.Locals);
        Line += " " + std::to_string(Parms.A) + " " + std::to_string(Parms.B) + " '" + *Parms.S + "'";
    }
    GCalls.push_back(Line);
}

// Script code of the test class's conditions, by offset.
constexpr uint16_t CONDITION_TRUE = 0;
constexpr uint16_t CONDITION_FALSE = 1;
constexpr uint16_t CONDITION_COUNTED = 2;

struct FActorChannelScene : FSpawnScene
{
    bool Registered = (RegisterNetTestClasses(), true);
    FConnectionPair Pair{FPairOptions{.bInFixtureGame = true}};
    UTestClient* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    UTestViewport* Viewport = MakeTestHostObject<UTestViewport>(Client, "Viewport");
    UClass* Replicated = nullptr;
    UIntProperty* Counter = nullptr;  // counted condition, shared with Label
    UStrProperty* Label = nullptr;
    UIntProperty* Pair2 = nullptr;    // two elements
    UIntProperty* Hidden = nullptr;   // its condition is false
    UIntProperty* Setting = nullptr;  // a config value
    UStruct* Shape = nullptr;         // a net field that is neither a property nor a function
    UFunction* Stray = nullptr;       // a net field the class's actors have no function for
    UFunction* Heard = nullptr;
    UFunction* Refused = nullptr;     // its condition is false
    APlayerPawn* OwnerPawn = MakeFixtureObject<APlayerPawn>("OwnerPawn");

    FActorChannelScene()
    {
        GConditionRuns = 0;
        GCalls.clear();
        BuildReplicated();
        Level->NetDriver = Pair.ServerDriver;
        Level->Engine->Client = Client;
        Info->NetMode = NM_DedicatedServer;
        Pair.ServerDriver->Notify = Level;
        Pair.ClientDriver->Notify = Level;
        OwnerPawn->Player = Pair.Server;
        // Ample net-speed credit: the budget is not under test here.
        Pair.Server->QueuedByteCount = Pair.Client->QueuedByteCount = -1000000;
        // Both ends stand connected: each has its control channel 0.
        Pair.Open(Pair.Client, 0);
        Pair.Open(Pair.Server, 0);
    }

    void BuildReplicated()
    {
        Replicated = Builder.Class("Replicated", AActor::StaticClass());
        Replicated->ClassConstructor = AActor::StaticClass()->ClassConstructor;
        Counter = Builder.Property<UIntProperty>(Replicated, "Counter", CPF_Net);
        Label = Builder.Property<UStrProperty>(Replicated, "Label", CPF_Net);
        Pair2 = Builder.Property<UIntProperty>(Replicated, "Pair", CPF_Net, 2);
        Hidden = Builder.Property<UIntProperty>(Replicated, "Hidden", CPF_Net);
        Setting = Builder.Property<UIntProperty>(Replicated, "Setting", CPF_Net | CPF_Config);
        Shape = Builder.Structure(Replicated, "Shape");
        Heard = Builder.Function(Replicated, "Heard", FUNC_Net);
        Builder.Parm<UIntProperty>(Heard, "A");
        Builder.Parm<UBoolProperty>(Heard, "B");
        Builder.Parm<UStrProperty>(Heard, "S");
        Builder.Finish(Heard, FScriptAssembler().Return().Nothing());
        Refused = Builder.Function(Replicated, "Refused", FUNC_Net);
        Builder.Finish(Refused, FScriptAssembler().Return().Nothing());
        UFunction* Counted = Builder.Function(Replicated, "Counted");
        Builder.Parm<UIntProperty>(Counted, "ReturnValue", CPF_ReturnParm);
        Builder.Finish(Counted, FScriptAssembler().Return().Nothing());
        Heard->Func = RecordCall;
        Refused->Func = RecordCall;
        // Bound here (no package has its symbol), and run by a proxy too: a server asks it with
        // the roles swapped.
        Counted->FunctionFlags |= FUNC_Native | FUNC_Simulated;
        Counted->Func = CountedCondition;
        // The conditions are in place before the class links: linking groups the properties
        // whose conditions are the same code (Counter and Label) under one owner.
        FScriptAssembler().True().False().FinalFunction(Counted).EndParms().InstallInto(Replicated);
        Counter->RepOffset = Label->RepOffset = CONDITION_COUNTED;
        Pair2->RepOffset = Setting->RepOffset = CONDITION_TRUE;
        Hidden->RepOffset = CONDITION_FALSE;
        Heard->RepOffset = CONDITION_TRUE;
        Refused->RepOffset = CONDITION_FALSE;
        Builder.LinkClass(Replicated);
        Replicated->NetFields.AddItem(Shape);
        Replicated->NetFields.AddItem(Stray = StrayFunction());
        // The server sets the roles it sends; a config value counts as changed on the first
        // replication even when it equals its default.
        DefaultOf<uint8_t>("Role") = ROLE_Authority;
        DefaultOf<uint8_t>("RemoteRole") = ROLE_None;
        DefaultOf<int32_t>("Setting") = 9;
    }

    // A remote function of another class: in the replicated class's numbering, on no actor of it.
    UFunction* StrayFunction()
    {
        UClass* Elsewhere = Builder.Class("Elsewhere", AActor::StaticClass());
        Elsewhere->ClassConstructor = AActor::StaticClass()->ClassConstructor;
        UFunction* Function = Builder.Function(Elsewhere, "Stray", FUNC_Net);
        Builder.Finish(Function, FScriptAssembler().Return().Nothing());
        Builder.LinkClass(Elsewhere);
        return Function;
    }

    template<class T> T& DefaultOf(const char* Name)
    {
        return *reinterpret_cast<T*>(Replicated->Defaults.GetData() + Replicated->FindPropertyByName(Name)->Offset);
    }
    template<class T> static T& ValueOf(AActor* Actor, UProperty* Property, int32_t Element = 0)
    {
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Actor) + Property->Offset +
                                     Element * Property->ElementSize);
    }

    // The server's actor at Location, owned by the client's pawn.
    AActor* Source(const FVector& Location = FVector(100.0f, 200.0f, 300.0f))
    {
        AActor* Actor = Spawn(Replicated, Location);
        Actor->Role = ROLE_Authority;
        Actor->RemoteRole = ROLE_SimulatedProxy;
        Actor->Owner = OwnerPawn;
        return Actor;
    }

    UActorChannel* Open(AActor* Actor)
    {
        auto* Channel = static_cast<UActorChannel*>(Pair.Server->CreateChannel(CHTYPE_Actor, 1));
        Channel->SetActor(Actor);
        return Channel;
    }

    // One replication, its packet sent and (unless Lost) delivered.
    void Replicate(UActorChannel* Channel, bool Lost = false)
    {
        Channel->ReplicateActor();
        Pair.Server->FlushPacket();
        Pair.Deliver(Pair.Server, [&](std::vector<FDatagram>& Batch) {
            if (Lost)
                Batch.clear();
        });
    }

    // Both sides acknowledge what they received.
    void Acknowledge()
    {
        Pair.Exchange();
        Pair.Exchange();
    }

    // The server's actor, replicated once with its opening acknowledged, and the client's copy.
    struct FReplicated
    {
        AActor* Source;
        UActorChannel* Channel;
        AActor* Received;
    };
    FReplicated Connected()
    {
        AActor* Actor = Source();
        UActorChannel* Channel = Open(Actor);
        Replicate(Channel);
        Acknowledge();
        UActorChannel* Received = Copy(Channel);
        return {Actor, Channel, Received ? Received->Actor : nullptr};
    }

    // The client's channel at the server channel's index.
    UActorChannel* Copy(UActorChannel* Channel) const
    {
        return static_cast<UActorChannel*>(Pair.Client->Channels[Channel->ChIndex]);
    }

    UActorChannel::FSlotHistory& History(UActorChannel* Channel, UProperty* Property, int32_t Element = 0)
    {
        return Channel->SlotHistory(Property->RepIndex + Element);
    }

    int32_t NetIndexOf(UNetConnection* Connection, UField* Field)
    {
        return Connection->PackageMap->GetClassCache(Replicated)->FindField(Field)->NetIndex;
    }
    int32_t MaxIndex(UNetConnection* Connection)
    {
        return Connection->PackageMap->GetClassCache(Replicated)->GetMaxIndex();
    }

    // A bunch as the peer of Channel's connection would write it.
    static FInBunch Written(UActorChannel* Channel, const std::function<void(FBitWriter&)>& Write,
                            int32_t PacketNumber, bool bOpen, bool bReliable)
    {
        FBitWriter Out(4096);
        Write(Out);
        FBitReader Bits(Out.GetData(), Out.GetNumBits());
        FInBunch In(Channel->Connection);
        In.SetData(Bits, Out.GetNumBits());
        In.PacketNumber = PacketNumber;
        In.bOpen = bOpen;
        In.bReliable = bReliable;
        In.ChIndex = Channel->ChIndex;
        In.ChType = CHTYPE_Actor;
        return In;
    }
    // Such a bunch handed straight to Channel.
    void Receive(UActorChannel* Channel, const std::function<void(FBitWriter&)>& Write, int32_t PacketNumber = 1,
                 bool bOpen = false, bool bReliable = true)
    {
        FInBunch In = Written(Channel, Write, PacketNumber, bOpen, bReliable);
        Channel->ProcessBunch(In);
    }
    // A reliable bunch at Sequence, as the connection hands it to Channel after its checks.
    void ReceiveReliable(UActorChannel* Channel, int32_t Sequence, const std::function<void(FBitWriter&)>& Write,
                         int32_t PacketNumber, bool bOpen = false)
    {
        FInBunch In = Written(Channel, Write, PacketNumber, bOpen, true);
        In.ChSequence = Sequence;
        Channel->ProcessRawBunch(In);
    }
    // One packet of one bunch, next in To's flow, as its peer (or one who forges its address)
    // writes it.
    void ReceivePacket(UNetConnection* To, const FWireBunch& Header, const std::function<void(FBitWriter&)>& Write)
    {
        ASSERT_TRUE(ReceiveWirePacket(To, Header, Write));
    }
    // The first bunch of a channel: the reference it names, then a spawn location.
    void WriteFirst(FBitWriter& Out, UObject* Named, float Coordinate = 1.0f)
    {
        UObject* Reference = Named;
        Pair.Client->PackageMap->SerializeObject(Out, UObject::StaticClass(), Reference);
        Out << Coordinate << Coordinate << Coordinate;
    }
    // A property value: its index, the element byte of an array, the value.
    void WriteValue(FBitWriter& Out, UNetConnection* Connection, UProperty* Property, int32_t Value,
                    uint8_t Element = 0)
    {
        Out.WriteInt(NetIndexOf(Connection, Property), MaxIndex(Connection));
        if (Property->ArrayDim != 1)
            Out << Element;
        Out << Value;
    }
    void WriteCall(FBitWriter& Out, UNetConnection* Connection, UFunction* Function)
    {
        Out.WriteInt(NetIndexOf(Connection, Function), MaxIndex(Connection));
    }

    // Channel Index of the client, opened by the server's first bunch, not yet received.
    UActorChannel* ClientChannel(int32_t Index)
    {
        return static_cast<UActorChannel*>(Pair.Client->CreateChannel(CHTYPE_Actor, 0, Index));
    }

    bool Logged(const std::string& Part) const
    {
        for (const std::string& Text : Log.Texts)
            if (Text.find(Part) != std::string::npos)
                return true;
        return false;
    }
};
} // namespace

FRESH_ENGINE_TEST(ActorChannel, TheFirstBunchSpawnsTheCopyWithWhatDiffersFromTheDefaults)
{
    FActorChannelScene Scene;
    AActor* Source = Scene.Source();
    Scene.ValueOf<int32_t>(Source, Scene.Counter) = 5;
    Scene.ValueOf<FString>(Source, Scene.Label) = "hi";
    Scene.ValueOf<int32_t>(Source, Scene.Pair2, 1) = 7;
    Scene.ValueOf<int32_t>(Source, Scene.Hidden) = 3;
    UActorChannel* Channel = Scene.Open(Source);
    Scene.Replicate(Channel);

    const std::vector<std::string> Packets = DecodePackets(Scene.Pair.Server->Carried);
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_NE(Packets[0].find("\"open\": 1"), std::string::npos) << Packets[0];
    EXPECT_NE(Packets[0].find("\"reliable\": 1"), std::string::npos) << Packets[0];
    EXPECT_EQ(Packets[0].find("\"close\": 1"), std::string::npos) << Packets[0];
    EXPECT_EQ(GConditionRuns, 1) << "Counter and Label share one condition, asked once";

    UActorChannel* Copy = Scene.Copy(Channel);
    ASSERT_NE(Copy, nullptr);
    AActor* Received = Copy->Actor;
    ASSERT_NE(Received, nullptr);
    EXPECT_NE(Received, Source);
    EXPECT_EQ(Received->GetClass(), Scene.Replicated);
    EXPECT_EQ(XYZ(Received->Location), XYZ(Source->Location));
    EXPECT_EQ(Scene.ValueOf<int32_t>(Received, Scene.Counter), 5);
    EXPECT_EQ(std::string(*Scene.ValueOf<FString>(Received, Scene.Label)), "hi");
    EXPECT_EQ(Scene.ValueOf<int32_t>(Received, Scene.Pair2, 0), 0);
    EXPECT_EQ(Scene.ValueOf<int32_t>(Received, Scene.Pair2, 1), 7);
    EXPECT_EQ(Scene.ValueOf<int32_t>(Received, Scene.Hidden), 0) << "a false condition sends nothing";
    EXPECT_EQ(Received->Role, ROLE_SimulatedProxy) << "the roles arrive swapped";
    EXPECT_EQ(Received->RemoteRole, ROLE_Authority);

    const int32_t Packet = Scene.History(Channel, Scene.Counter).LastOutPacket;
    EXPECT_NE(Packet, INDEX_NONE);
    EXPECT_EQ(Scene.History(Channel, Scene.Setting).LastOutPacket, Packet) << "config values always go first";
    EXPECT_EQ(Scene.History(Channel, Scene.Hidden).LastOutPacket, INDEX_NONE);
    EXPECT_EQ(Scene.History(Channel, Scene.Pair2, 0).LastOutPacket, INDEX_NONE) << "an unchanged element stays";
    EXPECT_EQ(Scene.History(Channel, Scene.Counter).SentReliably, 1);
    EXPECT_EQ(Scene.History(Copy, Scene.Counter).LastInPacket, Scene.Pair.Client->HighestInPacket);
    EXPECT_NE(std::string(*Copy->Describe()).find("Actor=" + std::string(Received->GetQualifiedName()) +
                                                   " (Role=2 RemoteRole=4) "),
              std::string::npos)
        << *Copy->Describe();

    // The channel's end takes the copy with it (the server's channel goes once that is acknowledged).
    const int32_t Index = Channel->ChIndex;
    Scene.Acknowledge();
    Channel->Close();
    Scene.Acknowledge();
    EXPECT_EQ(Scene.Pair.Client->Channels[Index], nullptr);
    EXPECT_TRUE(Received->bDeleteMe);
    EXPECT_FALSE(Source->bDeleteMe);
}

// A server holds a channel of every player for every other: what one keeps beside its actor is
// as long as the class makes it, with no room to grow (the copy of the actor as sent, a record
// per replication slot, a result per condition), and stays so through replications.
FRESH_ENGINE_TEST(ActorChannel, AChannelKeepsNoRoomBeyondWhatItsClassNeeds)
{
    FActorChannelScene Scene;
    UActorChannel* Channel = Scene.Open(Scene.Source());
    for (int32_t Replication = 0; Replication < 2; Replication++)
    {
        SCOPED_TRACE(Replication);
        ASSERT_GT(Channel->LastSentValues.Num(), 0);
        EXPECT_EQ(Channel->LastSentValues.Num(), Scene.Replicated->Defaults.Num());
        EXPECT_EQ(Channel->LastSentValues.Max(), Channel->LastSentValues.Num());
        EXPECT_EQ(Channel->SlotHistory.Num(), Scene.Replicated->ClassReps.Num());
        EXPECT_EQ(Channel->SlotHistory.Max(), Channel->SlotHistory.Num());
        ASSERT_GT(Channel->ConditionResults.Num(), 0);
        EXPECT_EQ(Channel->ConditionResults.Max(), Channel->ConditionResults.Num());
        Scene.ValueOf<int32_t>(Channel->Actor, Scene.Counter) = 5 + Replication;
        Scene.Replicate(Channel);
    }
}

FRESH_ENGINE_TEST(ActorChannel, ATemporaryActorGoesInOneBunchAndOutlivesItsChannel)
{
    FActorChannelScene Scene;
    FSpawnScene::SetDefault(Scene.Replicated, "bReplicateOnce", "True"); // both ends know the class as temporary
    AActor* Source = Scene.Source();
    ASSERT_EQ(Source->bReplicateOnce, 1);
    Scene.ValueOf<int32_t>(Source, Scene.Counter) = 4;
    UActorChannel* Channel = Scene.Open(Source);
    const int32_t Index = Channel->ChIndex;
    const int32_t ActorsBefore = Scene.Level->Actors.Num();
    Scene.Replicate(Channel);

    const std::vector<std::string> Packets = DecodePackets(Scene.Pair.Server->Carried);
    ASSERT_EQ(Packets.size(), 1u);
    EXPECT_NE(Packets[0].find("\"open\": 1, \"close\": 1, \"reliable\": 0"), std::string::npos) << Packets[0];
    ASSERT_EQ(Scene.Pair.Server->TemporaryActorsSent.Num(), 1);
    EXPECT_EQ(Scene.Pair.Server->TemporaryActorsSent(0), Source);
    EXPECT_EQ(Scene.Pair.Client->Channels[Index], nullptr) << "its only bunch closed the channel";
    ASSERT_EQ(Scene.Level->Actors.Num(), ActorsBefore + 1);
    AActor* Received = Scene.Level->Actors(ActorsBefore);
    ASSERT_NE(Received, nullptr);
    EXPECT_EQ(Scene.ValueOf<int32_t>(Received, Scene.Counter), 4);
    EXPECT_FALSE(Received->bDeleteMe);
}

FRESH_ENGINE_TEST(ActorChannel, LostValuesGoAgainUnchanged)
{
    FActorChannelScene Scene;
    auto [Source, Channel, Received] = Scene.Connected();
    ASSERT_NE(Received, nullptr);

    // An unreliable value whose packet is lost.
    Scene.ValueOf<int32_t>(Source, Scene.Counter) = 6;
    Scene.Replicate(Channel, true);
    const int32_t LostPacket = Scene.History(Channel, Scene.Counter).LastOutPacket;
    EXPECT_EQ(Scene.History(Channel, Scene.Counter).SentReliably, 0);
    Channel->ProcessNak(LostPacket);
    ASSERT_EQ(Channel->ResendSlots.Num(), 1);
    EXPECT_EQ(Channel->ResendSlots(0), Scene.Counter->RepIndex);
    Channel->ProcessNak(LostPacket);
    EXPECT_EQ(Channel->ResendSlots.Num(), 1) << "a slot waits once";

    Scene.Replicate(Channel);
    EXPECT_EQ(Channel->ResendSlots.Num(), 0);
    EXPECT_GT(Scene.History(Channel, Scene.Counter).LastOutPacket, LostPacket);
    EXPECT_EQ(Scene.ValueOf<int32_t>(Received, Scene.Counter), 6);

    // A value sent in a packet that arrived is not sent again.
    const int32_t Delivered = Scene.History(Channel, Scene.Counter).LastOutPacket;
    Channel->ProcessNak(Delivered - 1);
    Scene.Replicate(Channel);
    EXPECT_EQ(Scene.History(Channel, Scene.Counter).LastOutPacket, Delivered);
}

FRESH_ENGINE_TEST(ActorChannel, ValuesSentBeforeTheOpeningWasAcknowledgedGoAgain)
{
    FActorChannelScene Scene;
    AActor* Source = Scene.Source();
    UActorChannel* Channel = Scene.Open(Source);
    Scene.Replicate(Channel);
    Scene.ValueOf<int32_t>(Source, Scene.Counter) = 8;
    Scene.Replicate(Channel);
    const int32_t Early = Scene.History(Channel, Scene.Counter).LastOutPacket;
    EXPECT_EQ(Channel->OpenAcknowledged, 0);
    EXPECT_EQ(Channel->OpenAckSeen, 0);

    Scene.Acknowledge();
    ASSERT_EQ(Channel->OpenAcknowledged, 1);
    Scene.Replicate(Channel);
    EXPECT_EQ(Channel->OpenAckSeen, 1);
    EXPECT_GT(Scene.History(Channel, Scene.Counter).LastOutPacket, Early);
    EXPECT_EQ(Channel->ResendSlots.Num(), 0);
    const int32_t Again = Scene.History(Channel, Scene.Counter).LastOutPacket;
    Scene.Replicate(Channel);
    EXPECT_EQ(Scene.History(Channel, Scene.Counter).LastOutPacket, Again) << "once only";
}

// What a client's channel does with the server's values, and a server's with a client's.
FRESH_ENGINE_TEST(ActorChannel, ReceivedValuesAndCalls)
{
    FActorChannelScene Scene;
    auto [Source, Channel, Received] = Scene.Connected();
    ASSERT_NE(Received, nullptr);
    UActorChannel* Copy = Scene.Copy(Channel);
    UNetConnection* Client = Scene.Pair.Client;
    UNetConnection* Server = Scene.Pair.Server;
    auto Counter = [&](AActor* Actor) { return Scene.ValueOf<int32_t>(Actor, Scene.Counter); };

    // A newer packet's value, then an older one's.
    Scene.Receive(Copy, [&](FBitWriter& Out) { Scene.WriteValue(Out, Client, Scene.Counter, 11); }, 20);
    EXPECT_EQ(Counter(Received), 11);
    Scene.Receive(Copy, [&](FBitWriter& Out) { Scene.WriteValue(Out, Client, Scene.Counter, 12); }, 19);
    EXPECT_EQ(Counter(Received), 11) << "out of date";
    Scene.Receive(Copy, [&](FBitWriter& Out) { Scene.WriteValue(Out, Client, Scene.Counter, 13); }, 21);
    EXPECT_EQ(Counter(Received), 13);

    // An element beyond the array ends the bunch; so does a cut index.
    Scene.Receive(Copy, [&](FBitWriter& Out) {
        Scene.WriteValue(Out, Client, Scene.Pair2, 5, 1);
        Scene.WriteValue(Out, Client, Scene.Pair2, 6, 2);
        Scene.WriteValue(Out, Client, Scene.Counter, 14);
    }, 22);
    EXPECT_EQ(Scene.ValueOf<int32_t>(Received, Scene.Pair2, 1), 5);
    EXPECT_EQ(Counter(Received), 13);
    Scene.Receive(Copy, [&](FBitWriter& Out) {
        Scene.WriteValue(Out, Client, Scene.Counter, 15);
        Out.WriteBit(1);
    }, 23);
    EXPECT_EQ(Counter(Received), 15);

    // A field that is no property or function ignores the rest.
    Scene.Receive(Copy, [&](FBitWriter& Out) {
        Out.WriteInt(Scene.NetIndexOf(Client, Scene.Shape), Scene.MaxIndex(Client));
        Scene.WriteValue(Out, Client, Scene.Counter, 16);
    }, 24);
    EXPECT_EQ(Counter(Received), 15);
    EXPECT_EQ(Client->State, USOCK_Open);

    // A server takes a value of an owned actor under a holding condition only.
    Scene.Receive(Channel, [&](FBitWriter& Out) { Scene.WriteValue(Out, Server, Scene.Counter, 31); }, 30);
    EXPECT_EQ(Counter(Source), 31);
    Scene.Receive(Channel, [&](FBitWriter& Out) { Scene.WriteValue(Out, Server, Scene.Hidden, 32); }, 31);
    EXPECT_EQ(Scene.ValueOf<int32_t>(Source, Scene.Hidden), 0) << "its condition is false";
    Source->Owner = nullptr;
    Scene.Receive(Channel, [&](FBitWriter& Out) { Scene.WriteValue(Out, Server, Scene.Counter, 33); }, 32);
    EXPECT_EQ(Counter(Source), 31) << "the client does not own the actor";
    Scene.Receive(Channel, [&](FBitWriter& Out) { Scene.WriteCall(Out, Server, Scene.Heard); }, 33);
    EXPECT_TRUE(GCalls.empty());
    EXPECT_TRUE(Scene.Logged("Received unwanted function Heard in "));
    Source->Owner = Scene.OwnerPawn;
    Scene.Log.Texts.clear();
    Scene.Receive(Channel, [&](FBitWriter& Out) { Scene.WriteCall(Out, Server, Scene.Refused); }, 34);
    EXPECT_TRUE(GCalls.empty());
    EXPECT_TRUE(Scene.Logged("Received unwanted function Refused in "));
    EXPECT_EQ(Server->State, USOCK_Open);
}

// A call of a reliable function always travels in a reliable bunch: one in an unreliable bunch,
// which needs no sequence and so may be a stranger's, is read and not made, on either side.
FRESH_ENGINE_TEST(ActorChannel, AReliableCallInAnUnreliableBunchIsNotMade)
{
    FActorChannelScene Scene;
    auto [Source, Channel, Received] = Scene.Connected();
    ASSERT_NE(Received, nullptr);
    Scene.Heard->FunctionFlags |= FUNC_NetReliable;
    struct FCase
    {
        const char* Side;
        UActorChannel* Receiving;
        UNetConnection* Receiver;
        UNetDriver* Driver;
    };
    const FCase Cases[] = {
        {"the client", Scene.Copy(Channel), Scene.Pair.Client, Scene.Pair.ClientDriver},
        {"the server", Channel, Scene.Pair.Server, Scene.Pair.ServerDriver},
    };
    int32_t Packet = 60;
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Side);
        GCalls.clear();
        const auto Call = [&](FBitWriter& Out) {
            Scene.WriteCall(Out, Case.Receiver, Scene.Heard);
            Out.WriteBit(0);
            Out.WriteBit(0);
            Out.WriteBit(0);
            Scene.WriteValue(Out, Case.Receiver, Scene.Counter, 23);
        };
        Scene.Receive(Case.Receiving, Call, Packet++, false, false);
        EXPECT_TRUE(GCalls.empty());
        EXPECT_EQ(Case.Driver->MalformedBunches, 1);
        EXPECT_TRUE(Scene.Logged("Received reliable function Heard in an unreliable bunch in "));
        EXPECT_EQ(Scene.ValueOf<int32_t>(Case.Receiving->Actor, Scene.Counter), 23) << "the rest is read as before";
        Scene.Receive(Case.Receiving, Call, Packet++);
        ASSERT_EQ(GCalls.size(), 1u) << "a reliable bunch's call is made";
        EXPECT_EQ(Case.Receiver->State, USOCK_Open);
    }
}

// Calls both ways through the senders; their parameters (a string among them) are freed after
// the call, which the leak check of the sanitizer build sees.
FRESH_ENGINE_TEST(ActorChannel, RemoteCallsRunOnTheOtherSide)
{
    FActorChannelScene Scene;
    auto [Source, Channel, Received] = Scene.Connected();
    ASSERT_NE(Received, nullptr);

    FHeardParms Parms{7, 1, FString("to the client")};
    ASSERT_EQ(Source->TryRemoteCall(Scene.Heard, &Parms, nullptr), 1);
    Scene.Pair.Server->FlushPacket();
    Scene.Pair.Deliver(Scene.Pair.Server);
    FHeardParms Zero{};
    ASSERT_EQ(Source->TryRemoteCall(Scene.Heard, &Zero, nullptr), 1);
    Scene.Pair.Server->FlushPacket();
    Scene.Pair.Deliver(Scene.Pair.Server);
    ASSERT_EQ(GCalls.size(), 2u);
    EXPECT_EQ(GCalls[0], std::string(Received->GetName()) + " Heard 7 1 'to the client'");
    EXPECT_EQ(GCalls[1], std::string(Received->GetName()) + " Heard 0 0 ''");
    EXPECT_EQ(Received->bNetCallReceived, 1);

    // The client's call, sent as a client level sends it.
    Scene.Level->NetDriver = Scene.Pair.ClientDriver;
    Scene.Info->NetMode = NM_Client;
    FHeardParms Back{-3, 0, FString("to the server")};
    Received->Role = ROLE_AutonomousProxy;
    ASSERT_EQ(Received->TryRemoteCall(Scene.Heard, &Back, nullptr), 1);
    Scene.Level->NetDriver = Scene.Pair.ServerDriver;
    Scene.Info->NetMode = NM_DedicatedServer;
    Scene.Pair.Client->FlushPacket();
    Scene.Pair.Deliver(Scene.Pair.Client);
    ASSERT_EQ(GCalls.size(), 3u);
    EXPECT_EQ(GCalls[2], std::string(Source->GetName()) + " Heard -3 0 'to the server'");
}

// What only a broken or hostile server sends as a channel's first bunch (or a stranger who
// forges the server's address): the bunch is dropped whole with a line in the log, the channel
// it opened goes unheard, and its sequence stays free, so that the server's own first bunch
// there still spawns the copy. The client stays connected and travels nowhere.
FRESH_ENGINE_TEST(ActorChannel, HostileFirstBunchesAreDroppedWhole)
{
    struct FCase
    {
        const char* Name;
        bool bOpen;
        std::function<UObject*(FActorChannelScene&)> Named;
        float Coordinate;
        const char* Logged;
    };
    const float NotANumber = std::numeric_limits<float>::quiet_NaN();
    const FCase Cases[] = {
        {"a first bunch that does not open", false, [](FActorChannelScene& S) -> UObject* { return S.Replicated; },
         1.0f, "New actor channel received non-open packet: 0/0/1"},
        {"no reference", true, [](FActorChannelScene&) -> UObject* { return nullptr; }, 1.0f,
         "the first reference is neither an actor nor an actor class"},
        {"a texture", true, [](FActorChannelScene&) -> UObject* { return MakeFixtureObject<UTexture>("Texture"); },
         1.0f, "the first reference is neither an actor nor an actor class"},
        {"a class that is no actor's", true, [](FActorChannelScene&) -> UObject* { return UTexture::StaticClass(); },
         1.0f, "the first reference is neither an actor nor an actor class"},
        {"an abstract class", true,
         [](FActorChannelScene& S) -> UObject* {
             UClass* Abstract = S.Builder.Class("Abstract", AActor::StaticClass());
             Abstract->ClassConstructor = AActor::StaticClass()->ClassConstructor;
             Abstract->ClassFlags |= CLASS_Abstract;
             S.Builder.LinkClass(Abstract);
             return Abstract;
         },
         1.0f, "SpawnActor failed because class Abstract is abstract"},
        {"a location that is not a number", true, [](FActorChannelScene& S) -> UObject* { return S.Replicated; },
         NotANumber, "the spawn location is not a number"},
        {"an actor that is not the map's own", true, [](FActorChannelScene& S) -> UObject* { return S.Source(); },
         1.0f, "is no actor of the map's own"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FActorChannelScene Scene;
        UNetConnection* Client = Scene.Pair.Client;
        const int32_t Index = 9;
        const int32_t Sequence = Client->InReliable[Index] + 1;
        const int32_t ActorsBefore = Scene.Level->Actors.Num();
        UObject* Named = Case.Named(Scene);
        const int32_t SpawnedByCase = Scene.Level->Actors.Num() - ActorsBefore;
        Scene.ReceiveReliable(Scene.ClientChannel(Index), Sequence,
                              [&](FBitWriter& Out) { Scene.WriteFirst(Out, Named, Case.Coordinate); }, 1,
                              Case.bOpen);
        EXPECT_EQ(Client->Channels[Index], nullptr) << "the channel it opened is gone";
        EXPECT_EQ(Client->InReliable[Index], Sequence - 1) << "its sequence is not taken";
        EXPECT_EQ(Scene.Level->Actors.Num(), ActorsBefore + SpawnedByCase) << "nothing is spawned";
        EXPECT_EQ(Client->State, USOCK_Open);
        EXPECT_EQ(Scene.Pair.Server->State, USOCK_Open);
        EXPECT_TRUE(Scene.Logged(std::string(Case.Logged) + "; the bunch from ")) <<
            (Scene.Log.Texts.empty() ? "" : Scene.Log.Texts.back());
        EXPECT_EQ(std::string(*Scene.Viewport->TravelURL), "") << "the client stays";
        EXPECT_EQ(Scene.Pair.ClientDriver->MalformedBunches, 1) << "the transport's report counts it";

        // The server's own opening at that sequence.
        Scene.ReceiveReliable(Scene.ClientChannel(Index), Sequence,
                              [&](FBitWriter& Out) { Scene.WriteFirst(Out, Scene.Replicated); }, 2, true);
        auto* Opened = static_cast<UActorChannel*>(Client->Channels[Index]);
        ASSERT_NE(Opened, nullptr);
        ASSERT_NE(Opened->Actor, nullptr);
        EXPECT_EQ(Opened->Actor->GetClass(), Scene.Replicated);
        EXPECT_EQ(Client->InReliable[Index], Sequence);
    }
}

// A call of a function the actor does not have comes only from a broken or hostile sender: on
// either side the whole bunch is dropped, the values and calls before the call too, and its
// sequence waits for the peer's own bunch, which lands. Neither connection closes.
FRESH_ENGINE_TEST(ActorChannel, ACallOfAFunctionTheActorLacksDropsItsBunchWhole)
{
    for (const bool bOnServer : {false, true})
    {
        SCOPED_TRACE(bOnServer ? "on the server" : "on the client");
        FActorChannelScene Scene;
        auto [Source, Channel, Received] = Scene.Connected();
        ASSERT_NE(Received, nullptr);
        UActorChannel* Receiving = bOnServer ? Channel : Scene.Copy(Channel);
        UNetConnection* Receiver = bOnServer ? Scene.Pair.Server : Scene.Pair.Client;
        UNetConnection* Peer = bOnServer ? Scene.Pair.Client : Scene.Pair.Server;
        const int32_t Sequence = Receiver->InReliable[Receiving->ChIndex] + 1;
        Scene.ReceiveReliable(Receiving, Sequence, [&](FBitWriter& Out) {
            Scene.WriteValue(Out, Receiver, Scene.Counter, 17);
            Scene.WriteCall(Out, Receiver, Scene.Heard);
            Out.WriteBit(0);
            Out.WriteBit(0);
            Out.WriteBit(0);
            Scene.WriteCall(Out, Receiver, Scene.Stray);
            Scene.WriteValue(Out, Receiver, Scene.Counter, 18);
        }, 40);
        EXPECT_EQ(Receiver->State, USOCK_Open);
        EXPECT_EQ(Peer->State, USOCK_Open);
        EXPECT_TRUE(Scene.Logged("has no function Stray; the bunch from "));
        EXPECT_EQ(Scene.ValueOf<int32_t>(Receiving->Actor, Scene.Counter), 0) << "nothing of it is applied";
        EXPECT_TRUE(GCalls.empty()) << "the call before the fault is not made";
        EXPECT_EQ(Receiver->InReliable[Receiving->ChIndex], Sequence - 1);
        EXPECT_EQ(std::string(*Scene.Viewport->TravelURL), "");

        Scene.ReceiveReliable(Receiving, Sequence,
                              [&](FBitWriter& Out) { Scene.WriteValue(Out, Receiver, Scene.Counter, 19); }, 41);
        EXPECT_EQ(Scene.ValueOf<int32_t>(Receiving->Actor, Scene.Counter), 19) << "the peer's own bunch lands";
        EXPECT_EQ(Receiver->InReliable[Receiving->ChIndex], Sequence);
    }
}

// Early reliable bunches that claim one sequence: a forged one that arrives first does not push
// out the peer's own, which is delivered once the missing one comes; a copy of a waiting bunch
// is a resend and waits once.
FRESH_ENGINE_TEST(ActorChannel, AForgedEarlyBunchDoesNotDisplaceThePeersOwn)
{
    FActorChannelScene Scene;
    auto [Source, Channel, Received] = Scene.Connected();
    ASSERT_NE(Received, nullptr);
    UActorChannel* Copy = Scene.Copy(Channel);
    UNetConnection* Client = Scene.Pair.Client;
    const int32_t Next = Client->InReliable[Copy->ChIndex] + 1;
    auto Forged = [&](FBitWriter& Out) { Scene.WriteCall(Out, Client, Scene.Stray); };
    auto Value = [&](int32_t Counter) {
        return [&, Counter](FBitWriter& Out) { Scene.WriteValue(Out, Client, Scene.Counter, Counter); };
    };
    Scene.ReceiveReliable(Copy, Next + 1, Forged, 50);
    Scene.ReceiveReliable(Copy, Next + 1, Value(21), 55);
    Scene.ReceiveReliable(Copy, Next + 1, Value(21), 56);
    EXPECT_EQ(Copy->NumInRec, 2) << "the forged bunch and the peer's wait side by side, its copy not";
    Scene.ReceiveReliable(Copy, Next, Forged, 53);
    EXPECT_EQ(Client->InReliable[Copy->ChIndex], Next - 1) << "a forged bunch at the next sequence takes none";
    Scene.ReceiveReliable(Copy, Next, Value(20), 54);
    EXPECT_EQ(Client->InReliable[Copy->ChIndex], Next + 1);
    EXPECT_EQ(Scene.ValueOf<int32_t>(Received, Scene.Counter), 21);
    EXPECT_EQ(Copy->NumInRec, 0);
    EXPECT_EQ(Copy->InQueue, nullptr);
    EXPECT_EQ(Scene.Pair.ClientDriver->MalformedBunches, 2);
    EXPECT_EQ(Client->State, USOCK_Open);
}

// What the wire may close on a client: an unreliable close of a channel it has is no server's
// (one closes reliably) and is dropped, the channel and its actor kept; the reliable close of a
// channel it never had (the server refusing an opening a stranger made in the client's name)
// is taken quietly, its sequence with it.
FRESH_ENGINE_TEST(ActorChannel, OnlyAReliableCloseEndsAChannel)
{
    FActorChannelScene Scene;
    auto [Source, Channel, Received] = Scene.Connected();
    ASSERT_NE(Received, nullptr);
    UNetConnection* Client = Scene.Pair.Client;
    const int32_t Index = Channel->ChIndex;
    const auto NoData = [](FBitWriter&) {};

    Scene.ReceivePacket(Client, {true, true, false, Index, 0}, [&](FBitWriter& Out) { Scene.WriteFirst(Out, Scene.Replicated); });
    Scene.ReceivePacket(Client, {false, true, false, Index, 0}, NoData);
    EXPECT_EQ(Client->Channels[Index], Scene.Copy(Channel)) << "the channel stays";
    ASSERT_NE(Scene.Copy(Channel), nullptr);
    EXPECT_EQ(Scene.Copy(Channel)->Actor, Received);
    EXPECT_FALSE(Received->bDeleteMe);
    EXPECT_EQ(Scene.Pair.ClientDriver->MalformedBunches, 2);

    const int32_t Free = Index + 5;
    const int32_t Sequence = Client->InReliable[Free] + 1;
    Scene.ReceivePacket(Client, {false, true, true, Free, Sequence}, NoData);
    EXPECT_EQ(Client->Channels[Free], nullptr);
    EXPECT_EQ(Client->InReliable[Free], Sequence) << "the close took its sequence";
    EXPECT_FALSE(Scene.Logged("non-open packet"));
    EXPECT_EQ(Scene.Pair.ClientDriver->MalformedBunches, 2);
    EXPECT_EQ(Client->State, USOCK_Open);
    EXPECT_EQ(std::string(*Scene.Viewport->TravelURL), "");
}

// Whether a point query at the actor's place finds it.
bool HashedWhereItStands(ULevel* Level, AActor* Actor)
{
    FMemoryMark Mark(GMem);
    bool Found = false;
    for (FCollisionHit* Hit = Level->Hash->PointQuery(GMem, Actor->Location, FVector(1, 1, 1), 0); Hit; Hit = Hit->Next)
        Found = Found || Hit->Actor == Actor;
    Mark.Pop();
    return Found;
}

// A server asks a client's value's condition in the middle of the receive, which takes the
// actor out of the collision hash: script in the condition meets the actor in the hash where
// it stands, as everywhere else, and whether it moves the actor, resizes it or ends its
// collision, the actor ends hashed once where it stands, or not at all.
FRESH_ENGINE_TEST(ActorChannel, AConditionAskedOnReceiveMeetsTheActorHashedWhereItStands)
{
    struct FCase
    {
        const char* What;
        std::function<void(ULevel*, AActor*)> Run;
        bool bHashed;
    };
    const FCase Cases[] = {
        {"leaves it", [](ULevel*, AActor*) {}, true},
        {"teleports it", [](ULevel* Level, AActor* Actor) { Level->FarMoveActor(Actor, FVector(400, -200, 300)); }, true},
        {"resizes it", [](ULevel*, AActor* Actor) { Actor->SetCollisionSize(60.0f, 60.0f); }, true},
        {"ends its collision", [](ULevel*, AActor* Actor) { Actor->SetCollision(0, 0, 0); }, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        FActorChannelScene Scene;
        auto [Source, Channel, Received] = Scene.Connected();
        ASSERT_NE(Received, nullptr);
        Source->SetCollision(1, 0, 0);
        bool bMet = false;
        GInCondition = [&](AActor* Actor) {
            bMet = HashedWhereItStands(Scene.Level, Actor);
            Case.Run(Scene.Level, Actor);
        };
        Scene.Receive(Channel, [&](FBitWriter& Out) { Scene.WriteValue(Out, Scene.Pair.Server, Scene.Counter, 31); });
        EXPECT_EQ(Scene.ValueOf<int32_t>(Source, Scene.Counter), 31);
        EXPECT_FALSE(GInCondition) << "the condition ran";
        EXPECT_TRUE(bMet) << "the condition's script finds the actor in the hash";
        EXPECT_EQ(HashedWhereItStands(Scene.Level, Source), Case.bHashed);
        EXPECT_EQ(bool(Source->bCollideActors), Case.bHashed) << "the script's collision stands";
        const auto* Hash = static_cast<const FCollisionHash*>(Scene.Level->Hash);
        const auto LinksOfSource = [&] {
            int32_t Count = 0;
            for (const FCollisionLink* Bucket : Hash->Buckets)
                for (const FCollisionLink* Link = Bucket; Link; Link = Link->Next)
                    Count += Link->Actor == Source;
            return Count;
        };
        if (Source->bCollideActors)
            Scene.Level->Hash->UnhashActor(Source);
        EXPECT_EQ(LinksOfSource(), 0) << "no link left where it does not stand";
    }
}

namespace
{
// A client's login: the server's pawn of the client's player, made in the tick of its join,
// and the client's pending connection, whose first viewport (its input in place, which
// possession resets) has no pawn yet.
struct FJoinScene : FActorChannelScene
{
    FTestCache Cache; // resetting the input walks the pawn's input properties, listed in the resource cache
    APlayerPawn* Joined = nullptr;

    FJoinScene()
    {
        Viewport->Input = MakeFixtureObject<UInput>("Input");
        Viewport->Input->Init(Viewport);
        Pair.Client->State = USOCK_Pending;
        Joined = Spawn<APlayerPawn>(APlayerPawn::StaticClass(), FVector(10.0f, 20.0f, 30.0f));
        Joined->Role = ROLE_Authority;
        Joined->RemoteRole = ROLE_AutonomousProxy;
        Joined->Player = Pair.Server;
    }

    // The server's script calls Joined.ClientTravel(URL), which goes to the client.
    void ClientTravel(const char* URL)
    {
        UFunction* Travel = Joined->FindFunctionOrFail(FName("ClientTravel"));
        ASSERT_TRUE(Travel->FunctionFlags & FUNC_Net) << "the fixture game sends it";
        std::vector<uint8_t> Parms(Travel->ParmsSize, 0);
        auto* Place = Cast<UStrProperty>(Travel->Children);
        ASSERT_NE(Place, nullptr);
        Place->ImportText(URL, Parms.data() + Place->Offset, 0);
        Joined->CallEvent(Travel, Parms.data());
        Place->DestroyValue(Parms.data() + Place->Offset);
    }

    // The pawn's channel, opened and replicated by the level's tick, its bunch written.
    void ReplicateJoined()
    {
        Open(Joined)->ReplicateActor();
    }
};
} // namespace

// A travel the server sends to a player's pawn in the tick of the player's join reaches the
// player however the call and the pawn's opening bunch meet on the wire: merged into the
// opening bunch (the call opens the channel), or in a packet of its own that comes after it or
// before it. The pawn becomes the local player's before the call runs, and the client travels.
FRESH_ENGINE_TEST(ActorChannel, ATravelSentToAPawnInTheTickOfItsJoinReachesThePlayer)
{
    struct FCase
    {
        const char* Name;
        bool bChannelFirst;   // the level's tick opened the pawn's channel before the call
        bool bPacketBetween;  // the opening bunch left in a packet before the call's
        bool bReversed;       // the call's packet arrives first
        int32_t Bunches;      // bunches carried
    };
    const FCase Cases[] = {
        {"the call opens the channel, in the opening bunch", false, false, false, 1},
        {"the call joins the opening bunch in its packet", true, false, false, 1},
        {"the call in the next packet", true, true, false, 2},
        {"the call's packet first", true, true, true, 2},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FJoinScene Scene;
        if (Case.bChannelFirst)
            Scene.ReplicateJoined();
        if (Case.bPacketBetween)
            Scene.Pair.Server->FlushPacket();
        Scene.ClientTravel("TravelArrivalMap");
        Scene.Pair.Server->FlushPacket();
        int32_t Bunches = 0;
        for (const std::string& Packet : DecodePackets(Scene.Pair.Server->Carried))
            for (size_t At = Packet.find("[\"bunch\""); At != std::string::npos; At = Packet.find("[\"bunch\"", At + 1))
                Bunches++;
        EXPECT_EQ(Bunches, Case.Bunches);
        Scene.Pair.Deliver(Scene.Pair.Server, [&](std::vector<FDatagram>& Batch) {
            if (Case.bReversed)
                std::reverse(Batch.begin(), Batch.end());
        });

        ASSERT_NE(Scene.Viewport->Actor, nullptr);
        auto* Copy = Cast<APlayerPawn>(Scene.Viewport->Actor);
        ASSERT_NE(Copy, nullptr);
        EXPECT_NE(Copy, Scene.Joined);
        EXPECT_EQ(Copy->Player, Scene.Viewport);
        EXPECT_EQ(Scene.Pair.Client->State, USOCK_Open);
        EXPECT_EQ(std::string(*Scene.Viewport->TravelURL).rfind("TravelArrivalMap?Checksum=", 0), 0u)
            << "travel: '" << *Scene.Viewport->TravelURL << "'";
    }
}
