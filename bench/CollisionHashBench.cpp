// The collision hash over 10,000 actors: a move (unhash, step, hash again) and a radius query,
// beside its peer, Bullet's dynamic bounding-volume tree broadphase (libbullet-dev) holding
// each actor's cylinder box, moved and queried the same way (the box of the query's sphere,
// each actor found tested against the sphere), and beside a brute-force scan of the same
// actors for the same query, the answer every query would give without an index. The tree
// finds no pairs as boxes move (its collisions deferred): the hash finds none either.
//
// The actors and their primitive are built in static storage rather than by the object
// system: the hash reads only their place, cylinder, flags and primitive.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <random>
#include <vector>

#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "VoActor.h"
#include "VoCollisionHash.h"
#include "VoMem.h"
#include "VoResourceClasses.h"

namespace
{
constexpr int32_t ACTORS = 10000;
constexpr float WORLD = 16000.0f;   // the side of the cube the actors stand in
constexpr float STEP = 40.0f;       // the largest move along an axis
constexpr float QUERY_RADIUS = 600.0f;
constexpr int32_t QUERIES = 1000;

// The link blocks and the memory stack's chunks come from the allocator.
FMalloc& StartMalloc()
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    GMem.Init(65536);
    return Malloc;
}

struct FWorld
{
    FMalloc& Malloc = StartMalloc();
    std::vector<uint8_t> ActorMemory = std::vector<uint8_t>(sizeof(AActor) * ACTORS + alignof(AActor));
    alignas(UMesh) uint8_t ShapeMemory[sizeof(UMesh)] = {};
    UMesh* Shape = ConstructInPlace<UMesh>(ShapeMemory);
    std::vector<AActor*> Actors;
    std::vector<FVector> QueryPoints;
    FCollisionHashBase* Hash = NewCollisionHash();
    std::mt19937 Random{17};

    FWorld()
    {
        std::uniform_real_distribution<float> Place(-WORLD / 2, WORLD / 2);
        auto* Memory = reinterpret_cast<uint8_t*>(
            (reinterpret_cast<uintptr_t>(ActorMemory.data()) + alignof(AActor) - 1) & ~(alignof(AActor) - 1));
        for (int32_t i = 0; i < ACTORS; i++)
        {
            AActor* Actor = ConstructInPlace<AActor>(Memory + i * sizeof(AActor));
            Actor->Mesh = Shape;
            Actor->bCollideActors = 1;
            Actor->CollisionRadius = 17.0f + static_cast<float>(i % 4) * 8.0f;
            Actor->CollisionHeight = 39.0f;
            Actor->Location = FVector(Place(Random), Place(Random), Place(Random) / 8);
            Hash->HashActor(Actor);
            Actors.push_back(Actor);
        }
        for (int32_t i = 0; i < QUERIES; i++)
            QueryPoints.push_back(FVector(Place(Random), Place(Random), Place(Random) / 8));
    }
};

FWorld& World()
{
    static FWorld* Made = new FWorld; // never destroyed: it was not made by the object system
    return *Made;
}

void PerItem(benchmark::State& State, int64_t Items, const char* Counter)
{
    State.SetItemsProcessed(State.iterations() * Items);
    State.counters[Counter] = benchmark::Counter(static_cast<double>(State.iterations()) * static_cast<double>(Items),
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A step of up to STEP along each axis for every actor.
std::vector<FVector> MakeSteps(FWorld& W)
{
    std::uniform_real_distribution<float> Step(-STEP, STEP);
    std::vector<FVector> Steps(ACTORS);
    for (FVector& Each : Steps)
        Each = FVector(Step(W.Random), Step(W.Random), Step(W.Random));
    return Steps;
}

// Every actor steps once, by Sign times its step.
void HashMoveAll(FWorld& W, const std::vector<FVector>& Steps, float Sign)
{
    for (int32_t i = 0; i < ACTORS; i++)
    {
        AActor* Actor = W.Actors[i];
        W.Hash->UnhashActor(Actor);
        Actor->Location = Actor->Location + Steps[i] * Sign;
        W.Hash->HashActor(Actor);
    }
}

// Every actor steps once an iteration, back and forth so that the world stays as it was.
void HashMove(benchmark::State& State)
{
    FWorld& W = World();
    const std::vector<FVector> Steps = MakeSteps(W);
    float Sign = 1.0f;
    for (auto _ : State)
    {
        HashMoveAll(W, Steps, Sign);
        Sign = -Sign;
    }
    PerItem(State, ACTORS, "ns/move");
}

int32_t Count(const FCollisionHit* Hit)
{
    int32_t Result = 0;
    for (; Hit; Hit = Hit->Next)
        Result++;
    return Result;
}

// Every query once; how many actors they found.
int64_t HashQueryAll(FWorld& W)
{
    int64_t Found = 0;
    for (const FVector& Point : W.QueryPoints)
    {
        FMemoryMark Mark(GMem);
        Found += Count(W.Hash->RadiusQuery(GMem, Point, QUERY_RADIUS));
        Mark.Pop();
    }
    return Found;
}

// Runs QueryAll (every query once, the actors found) an iteration.
template<class TQueryAll> void RadiusQueries(benchmark::State& State, TQueryAll QueryAll)
{
    FWorld& W = World();
    int64_t Found = 0;
    for (auto _ : State)
        Found = QueryAll(W);
    PerItem(State, QUERIES, "ns/query");
    State.counters["found"] = static_cast<double>(Found);
}

void HashRadiusQuery(benchmark::State& State)
{
    RadiusQueries(State, HashQueryAll);
}

// The same answers by testing every actor, into the same kind of list.
void BruteForceRadiusQuery(benchmark::State& State)
{
    FWorld& W = World();
    const float RadiusSquared = QUERY_RADIUS * QUERY_RADIUS;
    int64_t Found = 0;
    for (auto _ : State)
    {
        Found = 0;
        for (const FVector& Point : W.QueryPoints)
        {
            FMemoryMark Mark(GMem);
            FCollisionHit* Result = nullptr;
            for (AActor* Actor : W.Actors)
            {
                const FVector Offset = Actor->Location - Point;
                if (Offset.X * Offset.X + Offset.Y * Offset.Y + Offset.Z * Offset.Z < RadiusSquared)
                {
                    auto* Hit = new (GMem.PushBytes(sizeof(FCollisionHit), alignof(FCollisionHit))) FCollisionHit(1.0f, Result);
                    Hit->Actor = Actor;
                    Result = Hit;
                }
            }
            Found += Count(Result);
            Mark.Pop();
        }
    }
    PerItem(State, QUERIES, "ns/query");
    State.counters["found"] = static_cast<double>(Found);
}

// A brute-force world keeps no index: a move is the store of the new place alone (into a copy
// of the places, so that the hashed actors stay where the hash has them).
void BruteForceMove(benchmark::State& State)
{
    FWorld& W = World();
    std::vector<FVector> Places;
    for (AActor* Actor : W.Actors)
        Places.push_back(Actor->Location);
    float Sign = 1.0f;
    for (auto _ : State)
    {
        for (FVector& Place : Places)
        {
            Place.X += STEP * Sign;
            benchmark::DoNotOptimize(Place);
        }
        Sign = -Sign;
    }
    PerItem(State, ACTORS, "ns/move");
}
// The peer's index: every actor's cylinder box as a proxy of Bullet's broadphase tree.
struct FBulletIndex
{
    btDbvtBroadphase Broadphase;
    std::vector<btBroadphaseProxy*> Proxies;

    FBulletIndex()
    {
        Broadphase.m_deferedcollide = true;
        for (AActor* Actor : World().Actors)
        {
            btVector3 Min, Max;
            BoxOf(Actor, Actor->Location, Min, Max);
            Proxies.push_back(Broadphase.createProxy(Min, Max, BOX_SHAPE_PROXYTYPE, Actor, 1, 1, nullptr));
        }
    }

    static void BoxOf(const AActor* Actor, const FVector& At, btVector3& Min, btVector3& Max)
    {
        const btVector3 Half(Actor->CollisionRadius, Actor->CollisionRadius, Actor->CollisionHeight);
        Min = btVector3(At.X, At.Y, At.Z) - Half;
        Max = btVector3(At.X, At.Y, At.Z) + Half;
    }
};

// The actors of a query's box whose places lie inside its sphere, as the hash's query keeps them.
struct FSphereCallback : btBroadphaseAabbCallback
{
    FVector Center;
    float RadiusSquared = 0.0f;
    std::vector<const AActor*> Found;

    bool process(const btBroadphaseProxy* Proxy) override
    {
        const auto* Actor = static_cast<const AActor*>(Proxy->m_clientObject);
        const FVector Offset = Actor->Location - Center;
        if (Offset.X * Offset.X + Offset.Y * Offset.Y + Offset.Z * Offset.Z < RadiusSquared)
            Found.push_back(Actor);
        return true;
    }
};

FBulletIndex& BulletIndex()
{
    static FBulletIndex Made;
    return Made;
}

// The places the peer's proxies have moved to (the actors stay put).
std::vector<FVector>& BulletPlaces()
{
    static std::vector<FVector> Places = [] {
        std::vector<FVector> Made;
        for (AActor* Actor : World().Actors)
            Made.push_back(Actor->Location);
        return Made;
    }();
    return Places;
}

// The same steps as HashMoveAll, each a new box for the actor's proxy.
void BulletMoveAll(FWorld& W, const std::vector<FVector>& Steps, float Sign)
{
    FBulletIndex& Index = BulletIndex();
    std::vector<FVector>& Places = BulletPlaces();
    for (int32_t i = 0; i < ACTORS; i++)
    {
        Places[i] = Places[i] + Steps[i] * Sign;
        btVector3 Min, Max;
        FBulletIndex::BoxOf(W.Actors[i], Places[i], Min, Max);
        Index.Broadphase.setAabb(Index.Proxies[i], Min, Max, nullptr);
    }
}

void BulletBroadphaseMove(benchmark::State& State)
{
    FWorld& W = World();
    const std::vector<FVector> Steps = MakeSteps(W);
    float Sign = 1.0f;
    for (auto _ : State)
    {
        BulletMoveAll(W, Steps, Sign);
        Sign = -Sign;
    }
    PerItem(State, ACTORS, "ns/move");
}

// Every query once through the peer's tree; how many actors they found.
int64_t BulletQueryAll(FWorld& W)
{
    FBulletIndex& Index = BulletIndex();
    static FSphereCallback Query;
    Query.RadiusSquared = QUERY_RADIUS * QUERY_RADIUS;
    int64_t Found = 0;
    for (const FVector& Point : W.QueryPoints)
    {
        Query.Center = Point;
        Query.Found.clear();
        const btVector3 Center(Point.X, Point.Y, Point.Z), Reach(QUERY_RADIUS, QUERY_RADIUS, QUERY_RADIUS);
        Index.Broadphase.aabbTest(Center - Reach, Center + Reach, Query);
        Found += static_cast<int64_t>(Query.Found.size());
    }
    return Found;
}

void BulletBroadphaseRadiusQuery(benchmark::State& State)
{
    RadiusQueries(State, BulletQueryAll);
}

constexpr int32_t SWEEPS_A_ROUND = 20;

// The moves and the queries, each taken in turn with the peer's.
void CompareWithThePeer()
{
    FWorld& W = World();
    const std::vector<FVector> Steps = MakeSteps(W);
    // Out and back: an even number of steps leaves every actor, and every proxy, where it was.
    const auto Moves = [&](auto MoveAll) {
        return CpuSecondsOfRounds(SWEEPS_A_ROUND, [&, Sign = 1.0f]() mutable {
            MoveAll(W, Steps, Sign);
            Sign = -Sign;
        });
    };
    CompareInTurn("collision hash move, 10,000 actors", [&] { return Moves(HashMoveAll); },
                  "Bullet's broadphase", [&] { return Moves(BulletMoveAll); },
                  1e9 / (static_cast<double>(SWEEPS_A_ROUND) * ACTORS), "ns a move");
    const auto Queries = [&](auto QueryAll) {
        return CpuSecondsOfRounds(SWEEPS_A_ROUND, [&] { benchmark::DoNotOptimize(QueryAll(W)); });
    };
    CompareInTurn("collision hash radius query, 10,000 actors", [&] { return Queries(HashQueryAll); },
                  "Bullet's broadphase", [&] { return Queries(BulletQueryAll); },
                  1e9 / (static_cast<double>(SWEEPS_A_ROUND) * QUERIES), "ns a query");
}
}

BENCHMARK(HashMove)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BulletBroadphaseMove)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BruteForceMove)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(HashRadiusQuery)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BulletBroadphaseRadiusQuery)->Repetitions(5)->ReportAggregatesOnly(false);
BENCHMARK(BruteForceRadiusQuery)->Repetitions(5)->ReportAggregatesOnly(false);

int main(int argc, char** argv)
{
    RunRegisteredBenchmarks(argc, argv);
    CompareWithThePeer();
    return 0;
}
