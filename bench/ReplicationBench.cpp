// One actor's replication through its actor channel, in microseconds per call:
//
// - sending: ReplicateActor of an actor whose class adds 50 replicated integers (under one
//   condition that holds) to the Engine package's actor, one of them changed since the last
//   call; beside the reference of the same run, a memcmp of the actor's whole property block
//   with the copy last sent, and the copy of the changed block;
// - receiving: ProcessBunch of a client's channel for a bunch of ten of those values; beside
//   the reference of the same run, reading the same bits with FBitReader into the same places.
//
// Each measurement runs its rounds in turn with its reference on one processor and reports the
// least and the middle of the rounds' CPU time. The actors' class derives from the fixture
// game's Engine package, loaded from the fixture folder a test build writes (target
// FixturePackages): this build's, or the one the environment variable TARVEX_FIXTURE_DIR names.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/Core/Support/ScriptAssembler.h"
#include "FixtureEngineBench.h"
#include "SlotPackageMap.h"
#include "VoBunch.h"
#include "VoLevel.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t PROPERTIES = 50;
constexpr int32_t RECEIVED_VALUES = 10;
constexpr int32_t CALLS = 20000;
constexpr int32_t MAX_PACKET = 512;

template<class T> T* Make(UClass* Class = T::StaticClass())
{
    auto* Made = static_cast<T*>(UObject::ConstructObject(Class, GTransientPackage, NAME_None, 0, nullptr, GError));
    UObject::AddRootObject(Made);
    return Made;
}

struct FReplicationBench
{
    FScriptBuilder Builder{GTransientPackage};
    std::vector<std::string> Names;
    std::vector<UIntProperty*> Values;
    UClass* Class = nullptr;
    ULevel* Level = Make<ULevel>();
    ALevelInfo* Info = Make<ALevelInfo>();
    UStandInConnection* ToClient = nullptr; // the server's connection
    UStandInConnection* ToServer = nullptr; // the client's connection
    AActor* Source = nullptr;
    AActor* Copy = nullptr;
    UActorChannel* Sender = nullptr;
    UActorChannel* Receiver = nullptr;
    std::vector<uint8_t> Sent;     // the reference's copy of the property block
    FBitWriter Received{MAX_PACKET * 8};
    int32_t Changed = 0;
    int32_t PacketNumber = 1;

    FReplicationBench()
    {
        BuildClass();
        Info->Level = Info;
        Info->XLevel = Level;
        Level->Actors.AddItem(Info);
        ToClient = Connect(false);
        ToServer = Connect(true);
        Source = Place(ROLE_Authority, ROLE_SimulatedProxy);
        Copy = Place(ROLE_SimulatedProxy, ROLE_Authority);
        Sender = static_cast<UActorChannel*>(ToClient->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE));
        Sender->SetActor(Source);
        Sender->ReplicateActor(); // the opening: the class, the location and the first values
        Receiver = static_cast<UActorChannel*>(ToServer->CreateChannel(CHTYPE_Actor, 0, Sender->ChIndex));
        Receiver->SetActor(Copy);
        Sent.assign(Bytes(Source), Bytes(Source) + Class->GetPropertiesSize());
        WriteReceivedBunch();
    }

    // The Engine actor with 50 replicated integers, all under the condition "true".
    void BuildClass()
    {
        Class = Builder.Class("Replicated", AActor::StaticClass());
        Class->ClassConstructor = AActor::StaticClass()->ClassConstructor;
        for (int32_t i = 0; i < PROPERTIES; i++)
            Names.push_back("Value" + std::to_string(i));
        for (const std::string& Name : Names)
            Values.push_back(Builder.Property<UIntProperty>(Class, Name.c_str(), CPF_Net));
        FScriptAssembler().True().InstallInto(Class);
        for (UIntProperty* Value : Values)
            Value->RepOffset = 0;
        Builder.LinkClass(Class);
    }

    UStandInConnection* Connect(bool bClient)
    {
        auto* Driver = Make<UStandInNetDriver>();
        Driver->ConnectionTimeout = Driver->InitialConnectTimeout = 1e9f;
        auto* Connection = Make<UStandInConnection>();
        Connection->InitConnection(Driver, MAX_PACKET, USOCK_Open);
        Connection->PackageMap = Make<UBenchPackageMap>(UBenchPackageMap::StaticClass());
        Connection->CreateChannel(CHTYPE_Control, 1, 0);
        if (bClient)
            Driver->ServerConnection = Connection;
        else
            Driver->ClientConnections.AddItem(Connection);
        return Connection;
    }

    AActor* Place(uint8_t Role, uint8_t RemoteRole)
    {
        auto* Actor = static_cast<AActor*>(Make<AActor>(Class));
        Actor->Level = Info;
        Actor->XLevel = Level;
        Actor->Role = Role;
        Actor->RemoteRole = RemoteRole;
        Level->Actors.AddItem(Actor);
        return Actor;
    }

    static uint8_t* Bytes(AActor* Actor) { return reinterpret_cast<uint8_t*>(Actor); }
    int32_t& ValueOf(AActor* Actor, int32_t i) { return *reinterpret_cast<int32_t*>(Bytes(Actor) + Values[i]->Offset); }

    // One value changes, in turn over the 50, as a game changes one thing between updates.
    int32_t ChangeOne()
    {
        const int32_t Which = Changed++ % PROPERTIES;
        ValueOf(Source, Which)++;
        return Which;
    }

    void Replicate()
    {
        ChangeOne();
        Sender->ReplicateActor();
    }

    // The reference: the whole property block held against the copy last sent, and the copy.
    void CompareBlock()
    {
        ChangeOne();
        const size_t Size = Sent.size();
        if (std::memcmp(Sent.data(), Bytes(Source), Size) != 0)
            std::memcpy(Sent.data(), Bytes(Source), Size);
        benchmark::DoNotOptimize(Sent.data());
    }

    // The first ten values as a server writes them: index, value.
    void WriteReceivedBunch()
    {
        FClassCache* Cache = ToServer->PackageMap->GetClassCache(Class);
        for (int32_t i = 0; i < RECEIVED_VALUES; i++)
        {
            Received.WriteInt(Cache->FindField(Values[i])->NetIndex, Cache->GetMaxIndex());
            int32_t Value = 1000 + i;
            Received << Value;
        }
    }

    void Receive()
    {
        FBitReader Bits(Received.GetData(), Received.GetNumBits());
        FInBunch In(ToServer);
        In.SetData(Bits, Received.GetNumBits());
        In.PacketNumber = PacketNumber++;
        In.bReliable = 1;
        Receiver->ProcessBunch(In);
    }

    // The reference: the same bits read by FBitReader into the same places.
    void ReadBits()
    {
        FClassCache* Cache = ToServer->PackageMap->GetClassCache(Class);
        FBitReader Bits(Received.GetData(), Received.GetNumBits());
        for (int32_t i = 0; i < RECEIVED_VALUES; i++)
        {
            const uint32_t Index = Bits.ReadInt(static_cast<uint32_t>(Cache->GetMaxIndex()));
            benchmark::DoNotOptimize(Index);
            Bits << ValueOf(Copy, i);
        }
    }
};

template<class TCall> double RoundOf(TCall Call)
{
    return CpuSecondsOfRounds(CALLS, Call);
}
} // namespace

int main()
{
    std::printf("no peer: an actor channel's replication is this engine's own; the yardsticks are a memcmp and "
                "a bit reader on the same bytes.\n");
    StartFixtureEngine();
    UObject::FindOrCreatePackage(nullptr, GNetStandInPackage);
    FReplicationBench Bench;
    std::printf("%i calls a round, %i rounds each in turn with the reference, CPU time\n", CALLS, COMPARISON_ROUNDS);
    const int64_t SentBefore = Bench.ToClient->BytesSent + Bench.ToClient->Out.GetNumBytes();
    CompareInTurn(
        "ReplicateActor, 50 replicated values, one changed", [&] { return RoundOf([&] { Bench.Replicate(); }); },
        "memcmp of the property block", [&] { return RoundOf([&] { Bench.CompareBlock(); }); }, 1e6 / CALLS, "us");
    const int64_t Sent = Bench.ToClient->BytesSent + Bench.ToClient->Out.GetNumBytes() - SentBefore;
    std::printf("   %.2f bytes sent a call\n", static_cast<double>(Sent) / (CALLS * COMPARISON_ROUNDS));
    CompareInTurn(
        "ProcessBunch of ten values", [&] { return RoundOf([&] { Bench.Receive(); }); },
        "FBitReader of the same bits", [&] { return RoundOf([&] { Bench.ReadBits(); }); }, 1e6 / CALLS, "us");
    if (Bench.ValueOf(Bench.Copy, RECEIVED_VALUES - 1) != 1000 + RECEIVED_VALUES - 1)
        std::printf("the received values did not arrive\n");
    return 0;
}
