// One server frame of the network side for 16 clients and 2,000 actors: the drivers' receive,
// the replication pass over every client (due actors, priorities, relevancy traces, the
// replication of the changed ones) and every connection's flush, in milliseconds of CPU time
// per frame.
// The actors wander a box room at 10 updates a second, so about a third of them fall due each
// frame at 30 frames a second; the clients' pawns stand among them. The frame runs twice: with
// objects travelling as their slot in the object table, and with each client's own level
// package map over the Engine package as a server numbers it.
//
// The reference in the same run is the brute-force floor of any delta replication: for every
// client, every actor's state compared with that client's copy of it and copied where it
// changed. Each measurement takes its rounds in turn with the reference on one processor and
// reports the least and the middle of them.
//
// The pawns' PlayerCalcView event and the actors' classes are the fixture game's Engine package,
// loaded from the fixture folder a test build writes (target FixturePackages): this build's, or
// the one the environment variable TARVEX_FIXTURE_DIR names.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BenchNetServer.h"
#include "FixtureEngineBench.h"

namespace
{
constexpr int32_t CLIENTS = 16;
constexpr int32_t OPENING_FRAMES = 60;  // two seconds: the channels fill up within the first
constexpr int32_t STANDING_FRAMES = 30;

int64_t BytesSent(const FBenchServer& Bench)
{
    int64_t Sent = 0;
    for (const UStandInConnection* Client : Bench.Clients)
        Sent += Client->BytesSent;
    return Sent;
}

// Frames, each with the actors' step, and their CPU seconds.
double FramesOf(FBenchServer& Bench, int32_t Frames)
{
    return CpuSecondsOfRounds(Frames, [&] {
        Bench.Wander();
        Bench.Frame();
    });
}

// The reference: every actor's state held against each client's copy, copied where it
// changed, after the same step of the actors.
struct FBruteForce
{
    FBenchServer& Bench;
    std::vector<uint8_t> Copies = std::vector<uint8_t>(sizeof(AActor) * ACTORS * CLIENTS);

    void Frame()
    {
        Bench.Wander();
        const size_t Size = sizeof(AActor);
        uint8_t* Copy = Copies.data();
        for (int32_t Client = 0; Client < CLIENTS; Client++)
        {
            for (AActor* Actor : Bench.Actors)
            {
                const auto* Bytes = reinterpret_cast<const uint8_t*>(Actor);
                if (std::memcmp(Copy, Bytes, Size) != 0)
                    std::memcpy(Copy, Bytes, Size);
                Copy += Size;
            }
        }
        benchmark::DoNotOptimize(Copies.data());
    }
    double Round(int32_t Frames)
    {
        return CpuSecondsOfRounds(Frames, [&] { Frame(); });
    }
};

// A new server's opening, its first frames, which open the clients' channels and send every
// actor's first state: both kinds of server and the reference taken in turn, each round on new
// servers (kept: freeing 2,000 actors is no frame's work), so that what the earlier rounds
// leave behind (names, objects, the heap) weighs on both kinds alike; which goes first alternates.
void CompareOpenings(FBruteForce& Reference)
{
    std::vector<double> Rounds[2], References;
    int64_t Sent[2] = {};
    StayOnThisProcessor();
    for (int32_t Round = 0; Round < COMPARISON_ROUNDS; Round++)
    {
        for (const bool bSecond : {false, true})
        {
            const bool bLevelMap = bSecond != (Round % 2 == 1); // which goes first alternates
            FBenchServer& Fresh = *new FBenchServer(bLevelMap, CLIENTS);
            Rounds[bLevelMap].push_back(FramesOf(Fresh, OPENING_FRAMES));
            Sent[bLevelMap] += BytesSent(Fresh);
        }
        References.push_back(Reference.Round(OPENING_FRAMES));
    }
    for (const bool bLevelMap : {false, true})
    {
        const std::string What = "first " + std::to_string(OPENING_FRAMES) + " frames, " +
                                 (bLevelMap ? "level map" : "slot map");
        PrintComparison(What.c_str(), SpreadOf(Rounds[bLevelMap]), "compare every actor per client",
                        SpreadOf(References), 1e3 / OPENING_FRAMES, "ms a frame");
        std::printf("   %.0f bytes sent a frame\n",
                    static_cast<double>(Sent[bLevelMap]) / (COMPARISON_ROUNDS * OPENING_FRAMES));
    }
}

// A standing server's frames once every channel it can open is open (the clients' 1,023
// channels are fewer than the actors, and a simulated actor at a steady velocity sends nothing
// new), in turn with the reference.
void CompareStanding(bool bLevelMap)
{
    FBenchServer& Standing = *new FBenchServer(bLevelMap, CLIENTS);
    FramesOf(Standing, OPENING_FRAMES);
    FBruteForce Reference{Standing};
    Reference.Frame(); // the copies start equal to the actors
    const int64_t Before = BytesSent(Standing);
    CompareInTurn(
        bLevelMap ? "standing server, level map" : "standing server, slot map",
        [&] { return FramesOf(Standing, STANDING_FRAMES); }, "compare every actor per client",
        [&] { return Reference.Round(STANDING_FRAMES); }, 1e3 / STANDING_FRAMES, "ms a frame");
    std::printf("   %.0f bytes sent a frame\n",
                static_cast<double>(BytesSent(Standing) - Before) / (COMPARISON_ROUNDS * STANDING_FRAMES));
}
} // namespace

int main()
{
    std::printf("no peer: the server's replication is this engine's own; the yardstick is the brute-force floor "
                "of any delta replication.\n");
    StartFixtureEngine();
    UObject::FindOrCreatePackage(nullptr, GNetStandInPackage);
    std::printf("%i clients, %i actors, %i rounds each in turn with the reference, CPU time\n", CLIENTS, ACTORS,
                COMPARISON_ROUNDS);
    CompareStanding(false);
    CompareStanding(true);
    FBenchServer& ForReference = *new FBenchServer(false, CLIENTS);
    FBruteForce Reference{ForReference};
    Reference.Frame();
    CompareOpenings(Reference);
    return 0;
}
