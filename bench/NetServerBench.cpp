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

#include "BenchNetServer.h"
#include "FixtureEngineBench.h"

namespace
{
constexpr int32_t CLIENTS = 16;

FBenchServer& Server(bool bLevelMap = false)
{
    static FBenchServer* Made[2] = {};
    if (!Made[bLevelMap])
        Made[bLevelMap] = new FBenchServer(bLevelMap, CLIENTS);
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
    return RunNetServerBenchmarks(argc, argv);
}
