// BSP checks on a hall of 500 nodes (the test builder's pillar hall): rays and swept
// boxes of random segments, and box point checks against the worst hull, a convex solid of 64
// sloped faces whose edge planes the box tests all use (kept from the first check on). A
// yardstick is the tree-less work for one segment: both ends dotted with every node plane,
// printed beside each check of the hall.
// The peer, after the Google Benchmarks, in turn with our rays on one processor by CPU time
// (BenchSupport.h): Bullet's ray test (libbullet-dev) of the same segments in a collision world
// holding the hall's triangles (the faces of its room and pillars) under Bullet's bounding
// volume tree, the nearest hit of each, with the number of hits on both sides.
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "ComparedRows.h"
#include "BspBuilder.h"
#include "FMallocAnsi.h"
#include "VoModel.h"

namespace
{
constexpr int32_t SEGMENTS = 100000;

struct FSegment
{
    FVector Start, End;
};

const std::vector<FSegment>& Segments(float Half)
{
    static std::vector<FSegment> Made;
    Made.assign(SEGMENTS, {});
    std::mt19937 Random(28);
    std::uniform_real_distribution<float> Unit(-Half, Half);
    std::uniform_real_distribution<float> Height(-120.0f, 120.0f);
    for (FSegment& Segment : Made)
        Segment = {{Unit(Random), Unit(Random), Height(Random)}, {Unit(Random), Unit(Random), Height(Random)}};
    return Made;
}

// A model outside the object system, in static storage: the checks read only its arrays.
UModel* NewModel()
{
    static FMallocAnsi Malloc;
    static const bool Started = [] {
        Malloc.Init();
        GMalloc = &Malloc;
        return true;
    }();
    (void)Started;
    static std::vector<std::vector<uint8_t>> Storage;
    Storage.emplace_back(sizeof(UModel) + alignof(UModel));
    void* Memory = Storage.back().data();
    size_t Space = Storage.back().size();
    UModel* Model = ConstructInPlace<UModel>(std::align(alignof(UModel), sizeof(UModel), Memory, Space));
    Model->ConstructFields();
    return Model;
}

UModel* Hall()
{
    static UModel* Made = [] {
        UModel* Model = NewModel();
        BuildRoomModel(*Model, PillarHall(500));
        return Model;
    }();
    return Made;
}

UModel* WorstHull()
{
    static UModel* Made = [] {
        UModel* Model = NewModel();
        FBox Box;
        Box.Min = FVector(-200, -200, -200);
        Box.Max = FVector(200, 200, 200);
        BuildConvexSolidModel(*Model, SpherePlanes(MAX_HULL_PLANES, 100.0f), Box);
        return Model;
    }();
    return Made;
}

template<class TCheck> void RunChecks(benchmark::State& State, const std::vector<FSegment>& Segments, TCheck Check)
{
    int32_t Hits = 0;
    for (auto _ : State)
    {
        Hits = 0;
        for (const FSegment& Segment : Segments)
            Hits += Check(Segment);
    }
    State.counters["ns/check"] = benchmark::Counter(static_cast<double>(State.iterations()) * Segments.size(),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    State.counters["hits"] = Hits;
}

void LineChecks(benchmark::State& State, UModel* Model, float Half, const FVector& Extent)
{
    State.counters["nodes"] = Model->Nodes.Num();
    RunChecks(State, Segments(Half), [&](const FSegment& Segment) {
        FCollisionHit Hit;
        const UBOOL Clear = Model->LineCheck(Hit, nullptr, Segment.End, Segment.Start, Extent, 0);
        benchmark::DoNotOptimize(Hit);
        return Clear ? 0 : 1;
    });
}

void BM_HallRay(benchmark::State& State)
{
    LineChecks(State, Hall(), 600.0f, FVector());
}
BENCHMARK(BM_HallRay)->Unit(benchmark::kMillisecond);

void BM_HallSweptBox(benchmark::State& State)
{
    LineChecks(State, Hall(), 600.0f, FVector(16, 16, 24));
}
BENCHMARK(BM_HallSweptBox)->Unit(benchmark::kMillisecond);

void BM_HallBoxPoint(benchmark::State& State)
{
    UModel* Model = Hall();
    State.counters["nodes"] = Model->Nodes.Num();
    RunChecks(State, Segments(600.0f), [&](const FSegment& Segment) {
        FCollisionHit Hit;
        return Model->PointCheck(Hit, nullptr, Segment.Start, FVector(16, 16, 24), 0) ? 0 : 1;
    });
}
BENCHMARK(BM_HallBoxPoint)->Unit(benchmark::kMillisecond);

void BM_WorstHullSweptBox(benchmark::State& State)
{
    LineChecks(State, WorstHull(), 250.0f, FVector(16, 16, 16));
}
BENCHMARK(BM_WorstHullSweptBox)->Unit(benchmark::kMillisecond);

void BM_WorstHullBoxPoint(benchmark::State& State)
{
    UModel* Model = WorstHull();
    RunChecks(State, Segments(150.0f), [&](const FSegment& Segment) {
        FCollisionHit Hit;
        return Model->PointCheck(Hit, nullptr, Segment.Start, FVector(16, 16, 16), 0) ? 0 : 1;
    });
}
BENCHMARK(BM_WorstHullBoxPoint)->Unit(benchmark::kMillisecond);

// The reference: both ends of the segment against every plane of the hall.
void BM_ReferenceAllPlanes(benchmark::State& State)
{
    UModel* Model = Hall();
    RunChecks(State, Segments(600.0f), [&](const FSegment& Segment) {
        int32_t Crossed = 0;
        for (int32_t i = 0; i < Model->Nodes.Num(); i++)
        {
            const FPlane& P = Model->Nodes(i).Plane;
            const float A = P.X * Segment.Start.X + P.Y * Segment.Start.Y + P.Z * Segment.Start.Z - P.W;
            const float B = P.X * Segment.End.X + P.Y * Segment.End.Y + P.Z * Segment.End.Z - P.W;
            Crossed += (A > 0) != (B > 0);
        }
        return Crossed > 0;
    });
}
BENCHMARK(BM_ReferenceAllPlanes)->Unit(benchmark::kMillisecond);

// The hall as Bullet holds a level: the faces of its boxes (the room's inside, each pillar's
// outside) as triangles of one static mesh under a bounding volume tree, in a collision world.
class FBulletHall
{
public:
    explicit FBulletHall(const FBspRoom& Room)
        : Dispatcher(&Configuration), World(&Dispatcher, &Broadphase, &Configuration)
    {
        for (const FBspBox& Box : Room.Boxes)
            AddBoxFaces(Box.Min, Box.Max);
        Shape = std::make_unique<btBvhTriangleMeshShape>(&Triangles, true);
        Object.setCollisionShape(Shape.get());
        World.addCollisionObject(&Object);
    }

    FBulletHall(const FBulletHall&) = delete;
    FBulletHall& operator=(const FBulletHall&) = delete;

    ~FBulletHall() { World.removeCollisionObject(&Object); }

    int32_t TriangleCount() const { return Triangles.getNumTriangles(); }

    bool Hits(const FSegment& Segment)
    {
        const btVector3 From(Segment.Start.X, Segment.Start.Y, Segment.Start.Z);
        const btVector3 To(Segment.End.X, Segment.End.Y, Segment.End.Z);
        btCollisionWorld::ClosestRayResultCallback Nearest(From, To);
        World.rayTest(From, To, Nearest);
        benchmark::DoNotOptimize(Nearest.m_hitPointWorld);
        return Nearest.hasHit();
    }

private:
    void AddBoxFaces(const FVector& Min, const FVector& Max)
    {
        const auto Corner = [&](int32_t i) {
            return btVector3(i & 1 ? Max.X : Min.X, i & 2 ? Max.Y : Min.Y, i & 4 ? Max.Z : Min.Z);
        };
        // Each face as two triangles of its four corners, by corner number (bit 0 X, 1 Y, 2 Z).
        static const int32_t Faces[6][4] = {{0, 2, 6, 4}, {1, 5, 7, 3}, {0, 4, 5, 1},
                                            {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 6, 7, 5}};
        for (const auto& Face : Faces)
        {
            Triangles.addTriangle(Corner(Face[0]), Corner(Face[1]), Corner(Face[2]));
            Triangles.addTriangle(Corner(Face[0]), Corner(Face[2]), Corner(Face[3]));
        }
    }

    btDefaultCollisionConfiguration Configuration;
    btCollisionDispatcher Dispatcher;
    btDbvtBroadphase Broadphase;
    btCollisionWorld World;
    btTriangleMesh Triangles;
    std::unique_ptr<btBvhTriangleMeshShape> Shape;
    btCollisionObject Object;
};

template<class TCheck> double RaysSeconds(const std::vector<FSegment>& Rays, int32_t& Hits, TCheck Check)
{
    return CpuSecondsOf([&] {
        Hits = 0;
        for (const FSegment& Ray : Rays)
            Hits += Check(Ray);
    });
}

void CompareWithBullet()
{
    UModel* Model = Hall();
    FBulletHall Peer(PillarHall(500));
    const std::vector<FSegment>& Rays = Segments(600.0f);
    int32_t OurHits = 0, TheirHits = 0;
    CompareInTurn("rays on the 500-node hall", [&] {
        return RaysSeconds(Rays, OurHits, [&](const FSegment& Ray) {
            FCollisionHit Hit;
            return Model->LineCheck(Hit, nullptr, Ray.End, Ray.Start, FVector(), 0) ? 0 : 1;
        });
    }, "Bullet's ray test on its triangles", [&] {
        return RaysSeconds(Rays, TheirHits, [&](const FSegment& Ray) { return Peer.Hits(Ray) ? 1 : 0; });
    }, 1e9 / SEGMENTS, "ns a ray");
    std::printf("  rays that hit: ours %d, Bullet's %d of %d; Bullet's mesh %d triangles\n", OurHits, TheirHits,
                SEGMENTS, Peer.TriangleCount());
}
}

int main(int argc, char** argv)
{
    constexpr double NS_A_CHECK = 1e9 / SEGMENTS;
    RunComparedRows(argc, argv,
                    {{"rays on the 500-node hall", "BM_HallRay", "every plane at both ends", "BM_ReferenceAllPlanes",
                      NS_A_CHECK, "ns a check"},
                     {"swept boxes on the 500-node hall", "BM_HallSweptBox", "every plane at both ends",
                      "BM_ReferenceAllPlanes", NS_A_CHECK, "ns a check"},
                     {"box point checks on the 500-node hall", "BM_HallBoxPoint", "every plane at both ends",
                      "BM_ReferenceAllPlanes", NS_A_CHECK, "ns a check"}});
    CompareWithBullet();
    return 0;
}
