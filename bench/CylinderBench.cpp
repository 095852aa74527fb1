// The collision cylinder's point and line checks over 10^6 random segments around one actor,
// beside their peer, Bullet (libbullet-dev, benchmark builds only) answering the same questions
// of a Z-axis cylinder of the same size: a ray test, the same box swept along the segment, and
// the box's overlap found by GJK. The floor is the slab test of the cylinder's box on the same
// segments, the cheapest test a collision query can make, which the line check's own rejection
// begins with.
//
// The actor and the primitive are built in static storage rather than by the object system:
// the checks read only the owner's location and cylinder, and a bench needs no packages.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include <cstdio>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "VoActor.h"
#include "VoPrimitive.h"

namespace
{
constexpr int32_t SEGMENTS = 1000000;

struct FSegment
{
    FVector Start, End;
};

// Segments from a box three times the cylinder's size around it: about a third hit.
const std::vector<FSegment>& Segments()
{
    static const std::vector<FSegment> Made = [] {
        std::mt19937 Random(27);
        std::uniform_real_distribution<float> Unit(-150.0f, 150.0f);
        std::vector<FSegment> Result(SEGMENTS);
        for (FSegment& Segment : Result)
            Segment = {{Unit(Random), Unit(Random), Unit(Random)}, {Unit(Random), Unit(Random), Unit(Random)}};
        return Result;
    }();
    return Made;
}

struct FScene
{
    alignas(AActor) uint8_t OwnerMemory[sizeof(AActor)] = {};
    alignas(UPrimitive) uint8_t PrimitiveMemory[sizeof(UPrimitive)] = {};
    AActor* Owner = ConstructInPlace<AActor>(OwnerMemory);
    UPrimitive* Primitive = ConstructInPlace<UPrimitive>(PrimitiveMemory);

    FScene()
    {
        Owner->CollisionRadius = 40.0f;
        Owner->CollisionHeight = 60.0f;
    }
};

FScene& Scene()
{
    static FScene* Made = new FScene; // never destroyed: it was not made by the object system
    return *Made;
}

void Report(benchmark::State& State, int32_t Hits)
{
    State.SetItemsProcessed(State.iterations() * SEGMENTS);
    State.counters["ns/check"] = benchmark::Counter(static_cast<double>(State.iterations()) * SEGMENTS,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["hits"] = Hits;
}

// Runs Check (1 for a hit) on every segment, once an iteration.
template<class TCheck> void RunChecks(benchmark::State& State, TCheck Check)
{
    int32_t Hits = 0;
    for (auto _ : State)
    {
        Hits = 0;
        for (const FSegment& Segment : Segments())
            Hits += Check(Segment);
    }
    Report(State, Hits);
}

// The cylinder's line check of a segment with Extent: 1 for a hit.
int32_t LineCheck(const FSegment& Segment, const FVector& Extent)
{
    FScene& S = Scene();
    FCollisionHit Hit;
    const UBOOL Missed = S.Primitive->LineCheck(Hit, S.Owner, Segment.End, Segment.Start, Extent, 0);
    benchmark::DoNotOptimize(Hit);
    return Missed ? 0 : 1;
}

const FVector BOX_EXTENT(20.0f, 20.0f, 30.0f);

// The cylinder's point check of a box at the segment's start: 1 for a hit.
int32_t PointCheck(const FSegment& Segment)
{
    FScene& S = Scene();
    FCollisionHit Hit;
    const UBOOL Missed = S.Primitive->PointCheck(Hit, S.Owner, Segment.Start, BOX_EXTENT, 0);
    benchmark::DoNotOptimize(Hit);
    return Missed ? 0 : 1;
}

void LineChecks(benchmark::State& State, const FVector& Extent)
{
    RunChecks(State, [&](const FSegment& Segment) { return LineCheck(Segment, Extent); });
}

void BM_CylinderLineCheck(benchmark::State& State)
{
    LineChecks(State, FVector(0.0f, 0.0f, 0.0f));
}
BENCHMARK(BM_CylinderLineCheck)->Unit(benchmark::kMillisecond);

void BM_CylinderBoxLineCheck(benchmark::State& State)
{
    LineChecks(State, BOX_EXTENT);
}
BENCHMARK(BM_CylinderBoxLineCheck)->Unit(benchmark::kMillisecond);

void BM_CylinderPointCheck(benchmark::State& State)
{
    RunChecks(State, PointCheck);
}
BENCHMARK(BM_CylinderPointCheck)->Unit(benchmark::kMillisecond);

// The peer: the same cylinder and box as Bullet's shapes, asked through its single-object queries
// (no broadphase: the engine's checks above have none either).
struct FBulletPeer
{
    btCylinderShapeZ Cylinder{btVector3(Scene().Owner->CollisionRadius, Scene().Owner->CollisionRadius,
                                        Scene().Owner->CollisionHeight)};
    btBoxShape Box{btVector3(20.0f, 20.0f, 30.0f)};
    btCollisionObject Object;
    btTransform Identity = btTransform::getIdentity();

    FBulletPeer() { Object.setCollisionShape(&Cylinder); }

    static btTransform At(const FVector& Point)
    {
        return btTransform(btQuaternion::getIdentity(), btVector3(Point.X, Point.Y, Point.Z));
    }

    bool RayHits(const FSegment& Segment)
    {
        btCollisionWorld::ClosestRayResultCallback Result(At(Segment.Start).getOrigin(), At(Segment.End).getOrigin());
        btCollisionWorld::rayTestSingle(At(Segment.Start), At(Segment.End), &Object, &Cylinder, Identity, Result);
        return Result.hasHit();
    }

    bool BoxSweepHits(const FSegment& Segment)
    {
        btCollisionWorld::ClosestConvexResultCallback Result(At(Segment.Start).getOrigin(), At(Segment.End).getOrigin());
        btCollisionWorld::objectQuerySingle(&Box, At(Segment.Start), At(Segment.End), &Object, &Cylinder, Identity,
                                            Result, 0.0f);
        return Result.hasHit();
    }

    bool BoxOverlaps(const FVector& Point)
    {
        btVoronoiSimplexSolver Simplex;
        btGjkEpaPenetrationDepthSolver Depth;
        btGjkPairDetector Detector(&Box, &Cylinder, &Simplex, &Depth);
        btGjkPairDetector::ClosestPointInput Input;
        Input.m_transformA = At(Point);
        Input.m_transformB = Identity;
        btPointCollector Output;
        Detector.getClosestPoints(Input, Output, nullptr);
        return Output.m_hasResult && Output.m_distance <= 0.0f;
    }
};

FBulletPeer& Peer()
{
    static FBulletPeer Made;
    return Made;
}

void BM_PeerBulletRayTest(benchmark::State& State)
{
    RunChecks(State, [](const FSegment& Segment) { return Peer().RayHits(Segment) ? 1 : 0; });
}
BENCHMARK(BM_PeerBulletRayTest)->Unit(benchmark::kMillisecond);

void BM_PeerBulletBoxSweep(benchmark::State& State)
{
    RunChecks(State, [](const FSegment& Segment) { return Peer().BoxSweepHits(Segment) ? 1 : 0; });
}
BENCHMARK(BM_PeerBulletBoxSweep)->Unit(benchmark::kMillisecond);

void BM_PeerBulletBoxOverlap(benchmark::State& State)
{
    RunChecks(State, [](const FSegment& Segment) { return Peer().BoxOverlaps(Segment.Start) ? 1 : 0; });
}
BENCHMARK(BM_PeerBulletBoxOverlap)->Unit(benchmark::kMillisecond);

// The floor: does the segment's box overlap the cylinder's box?
void BM_FloorBoxSlabTest(benchmark::State& State)
{
    const float R = Scene().Owner->CollisionRadius;
    const float H = Scene().Owner->CollisionHeight;
    const auto Apart = [](float A, float B, float Limit) {
        return (A > Limit && B > Limit) || (A < -Limit && B < -Limit);
    };
    RunChecks(State, [&](const FSegment& Segment) {
        const bool Overlap = !Apart(Segment.Start.X, Segment.End.X, R) &&
                             !Apart(Segment.Start.Y, Segment.End.Y, R) && !Apart(Segment.Start.Z, Segment.End.Z, H);
        benchmark::DoNotOptimize(Overlap);
        return Overlap ? 1 : 0;
    });
}
BENCHMARK(BM_FloorBoxSlabTest)->Unit(benchmark::kMillisecond);

constexpr int32_t SWEEPS_A_ROUND = 2;

// The CPU seconds of SWEEPS_A_ROUND runs of Check over every segment.
template<class TCheck> double CheckRound(TCheck Check)
{
    return CpuSecondsOf([&] {
        int32_t Hits = 0;
        for (int32_t i = 0; i < SWEEPS_A_ROUND; i++)
        {
            for (const FSegment& Segment : Segments())
                Hits += Check(Segment);
        }
        benchmark::DoNotOptimize(Hits);
    });
}

void CompareWithBullet()
{
    const double Scale = 1e9 / (static_cast<double>(SWEEPS_A_ROUND) * SEGMENTS);
    const FVector Zero(0.0f, 0.0f, 0.0f);
    CompareInTurn("cylinder line check",
                  [&] { return CheckRound([&](const FSegment& S) { return LineCheck(S, Zero); }); },
                  "Bullet's ray test",
                  [] { return CheckRound([](const FSegment& S) { return Peer().RayHits(S) ? 1 : 0; }); }, Scale,
                  "ns a check");
    CompareInTurn("cylinder box line check",
                  [] { return CheckRound([](const FSegment& S) { return LineCheck(S, BOX_EXTENT); }); },
                  "Bullet's box sweep",
                  [] { return CheckRound([](const FSegment& S) { return Peer().BoxSweepHits(S) ? 1 : 0; }); }, Scale,
                  "ns a check");
    CompareInTurn("cylinder point check", [] { return CheckRound(PointCheck); }, "Bullet's GJK box overlap",
                  [] { return CheckRound([](const FSegment& S) { return Peer().BoxOverlaps(S.Start) ? 1 : 0; }); },
                  Scale, "ns a check");
}
}

int main(int argc, char** argv)
{
    std::printf("peer: Bullet's ray test, box sweep and GJK overlap on a cylinder of the same size; floor: the slab "
                "test of the cylinder's box.\n");
    RunRegisteredBenchmarks(argc, argv);
    CompareWithBullet();
    return 0;
}
