// One server frame of the network side for 16 clients and 2,000 actors: the drivers' receive,
// the replication pass over every client (due actors, priorities, relevancy traces, the
// replication of the changed ones) and every connection's flush, in microseconds per frame.
// The actors wander a box room at 10 updates a second, so about a third of them fall due each
// frame at 30 frames a second; the clients' pawns stand among them. The frame runs twice: with
// objects travelling as their slot in the object table, and with each client's own level
// package map over the Engine package as a server numbers it.
//
// The reference in the same run is the brute-force floor of any delta replication: for every
// client, every actor's state compared with that client's copy of it and copied where it
// changed.
//
// The pawns' PlayerCalcView event and the actors' classes are the fixture game's Engine package,
// loaded from the fixture folder a test build writes (target FixturePackages): this build's, or
// the one the environment variable TARVEX_FIXTURE_DIR names.
#include <cstring>
#include <vector>

#include "BspBuilder.h"
#include "FixtureEngineBench.h"
#include "SlotPackageMap.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t CLIENTS = 16;
constexpr int32_t ACTORS = 2000;
constexpr float FRAME_SECONDS = 1.f / 30.f;
constexpr float UPDATES_PER_SECOND = 10.f;
constexpr float ROOM_HALF = 240.f; // inside the box room's walls

template<class T> T* Make(UClass* Class = T::StaticClass(), UObject* Outer = GTransientPackage)
{
    auto* Made = static_cast<T*>(UObject::ConstructObject(Class, Outer, NAME_None, 0, nullptr, GError));
    UObject::AddRootObject(Made);
    return Made;
}

// The same scattering on every run.
float Scatter(uint32_t& Seed)
{
    Seed = Seed * 1664525u + 1013904223u;
    return (static_cast<float>(Seed >> 8) / static_cast<float>(1u << 24) * 2.f - 1.f) * ROOM_HALF;
}

struct FBenchServer
{
    const bool bLevelMap; // each client keeps its own level package map; else the slot map above
    ULevel* Level = Make<ULevel>();
    ALevelInfo* Info = Make<ALevelInfo>();
    UStandInNetDriver* Driver = Make<UStandInNetDriver>();
    std::vector<AActor*> Actors;
    std::vector<UStandInConnection*> Clients;
    uint32_t Seed = 1;

    explicit FBenchServer(bool bInLevelMap) : bLevelMap(bInLevelMap)
    {
        UModel* Model = Make<UModel>();
        BuildRoomModel(*Model, BoxRoom());
        Level->Model = Model;
        Info->Level = Info;
        Info->XLevel = Level;
        Info->TimeDilation = 1.f;
        Level->Actors.AddItem(Info);
        Level->FirstTickedIndex = 1;
        Level->NetDriver = Driver;
        Driver->Notify = Level;
        Driver->RelevantTimeout = 5.f;
        // The clients send nothing back: their links stay open for the whole run.
        Driver->ConnectionTimeout = 1e9f;
        Driver->InitialConnectTimeout = 1e9f;
        if (bLevelMap)
        {
            // The Engine package numbered as a server numbers its packages for its clients.
            Driver->MasterMap = Make<UPackageMap>();
            check(AActor::StaticClass()->GetLinker());
            Driver->MasterMap->AddLinker(AActor::StaticClass()->GetLinker());
            Driver->MasterMap->Compute();
        }
        for (int32_t i = 0; i < ACTORS; i++)
            Actors.push_back(Place(Make<AActor>()));
        for (int32_t i = 0; i < CLIENTS; i++)
            Clients.push_back(Connect());
    }

    AActor* Place(AActor* Actor)
    {
        Actor->Level = Info;
        Actor->XLevel = Level;
        Actor->Location = FVector(Scatter(Seed), Scatter(Seed), 0.f);
        Actor->Role = ROLE_Authority;
        Actor->RemoteRole = ROLE_SimulatedProxy;
        Actor->NetPriority = 1.f;
        Actor->NetUpdateFrequency = UPDATES_PER_SECOND;
        Level->Actors.AddItem(Actor);
        return Actor;
    }

    UStandInConnection* Connect()
    {
        auto* Connection = Make<UStandInConnection>();
        Connection->InitConnection(Driver, 512, USOCK_Open);
        if (bLevelMap)
            Connection->PackageMap->Copy(Driver->MasterMap);
        else
            Connection->PackageMap = Make<UBenchPackageMap>(UBenchPackageMap::StaticClass(), Connection);
        Connection->CreateChannel(CHTYPE_Control, 1, 0);
        Connection->CurrentNetSpeed = Driver->MaxClientRate;
        auto* Pawn = static_cast<APlayerPawn*>(Place(Make<APlayerPawn>()));
        Pawn->RemoteRole = ROLE_AutonomousProxy;
        Pawn->Player = Connection;
        Connection->Actor = Pawn;
        Driver->ClientConnections.AddItem(Connection);
        return Connection;
    }

    // Every actor takes a small step, as a level's physics would move it between frames.
    void Wander()
    {
        for (AActor* Actor : Actors)
        {
            Actor->Location.X = Actor->Location.X > ROOM_HALF ? -ROOM_HALF : Actor->Location.X + 1.f;
            Actor->Velocity = FVector(30.f, 0.f, 0.f);
        }
    }

    // The network side of one server frame; each connection's tick grants its allowance.
    void Frame()
    {
        FMemoryMark Mark(GMem);
        Level->TimeSeconds += FRAME_SECONDS;
        Driver->TickReceive(FRAME_SECONDS);
        Level->TickNetServer(FRAME_SECONDS);
        Driver->TickConnections();
    }
};

FBenchServer& Server(bool bLevelMap = false)
{
    static FBenchServer* Made[2] = {};
    if (!Made[bLevelMap])
        Made[bLevelMap] = new FBenchServer(bLevelMap);
    return *Made[bLevelMap];
}

// Arg 0: objects travel as their slot (the figure recorded before the level map); arg 1: each
// client's own level package map, with its statistics and lag.
void BM_ServerFrame(benchmark::State& State)
{
    FBenchServer& Bench = Server(State.range(0) != 0);
    int64_t Sent = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Bench.Wander();
        State.ResumeTiming();
        Bench.Frame();
    }
    for (UStandInConnection* Client : Bench.Clients)
        Sent += Client->BytesSent;
    State.counters["bytes/frame"] = static_cast<double>(Sent) / static_cast<double>(State.iterations());
    State.SetLabel(Bench.bLevelMap ? "level map" : "slot map");
}
BENCHMARK(BM_ServerFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The reference: every actor's state held against each client's copy, copied where it changed.
void BM_CompareEveryActorPerClient(benchmark::State& State)
{
    FBenchServer& Bench = Server();
    const size_t Size = sizeof(AActor);
    std::vector<uint8_t> Copies(Size * ACTORS * CLIENTS);
    int64_t Changed = 0;
    for (auto _ : State)
    {
        State.PauseTiming();
        Bench.Wander();
        State.ResumeTiming();
        uint8_t* Copy = Copies.data();
        for (int32_t Client = 0; Client < CLIENTS; Client++)
        {
            for (AActor* Actor : Bench.Actors)
            {
                const auto* Bytes = reinterpret_cast<const uint8_t*>(Actor);
                if (std::memcmp(Copy, Bytes, Size) != 0)
                {
                    std::memcpy(Copy, Bytes, Size);
                    Changed++;
                }
                Copy += Size;
            }
        }
        benchmark::DoNotOptimize(Copies.data());
    }
    State.counters["changed/frame"] = static_cast<double>(Changed) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_CompareEveryActorPerClient)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    StartFixtureEngine();
    UObject::FindOrCreatePackage(nullptr, GNetStandInPackage);
    RunRegisteredBenchmarks(argc, argv);
    return 0;
}
