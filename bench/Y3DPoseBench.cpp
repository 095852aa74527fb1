// Posing and skinning one skeletal mesh instance: 100 bones with 30 position and 30 rotation
// keys a track, 3000 vertices on two bones each, two groups of which one tweens in.
// PoseSkeleton is reported per bone, SkinIntoBuffer (stride 32) per weighted vertex beside a
// memcpy of the same output bytes in the same run (a floor, not a peer); the last case counts
// heap allocations per update once the state is warm (the goal is none). After the Google
// Benchmarks, main compares the skinning with its peer, a numpy model of linear-blend skinning
// of as many vertices on two of as many bones (numpy_models.py), in turn on one processor by
// CPU time (BenchSupport.h).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "ComparedRows.h"
#include "CountingNew.h"
#include "NumpyModels.h"
#include "Y3DBenchSkeleton.h"
#include "Y3DMeshState.h"

namespace
{
using namespace Y3DBench;

struct FScene
{
    FScene()
    {
        BuildMesh(Mesh);
        State.SetMesh(&Mesh);
        for (int32_t g = 0; g < 2; g++)
        {
            Y3DANIMGROUPSTATE& Group = State.GroupStates[g];
            Group.AnimName = "Run";
            Group.AnimIndex = 0;
            Group.AnimType = Y3DANIM_Skeletal;
            Group.PlayMode = g == 0 ? Y3DPLAY_Loop : Y3DPLAY_TweenThenLoop;
            Group.TweenLength = 1000.0f; // keeps tweening for the whole run
        }
        Buffer.resize(static_cast<size_t>(Vertices) * Stride);
    }

    void Advance()
    {
        State.TickGroup(0, 0.001f);
        State.TickGroup(1, 0.0001f);
    }

    Y3DMESH Mesh;
    Y3DMESHSTATE State;
    std::vector<uint8_t> Buffer;
};

void BM_PoseSkeleton(benchmark::State& Run)
{
    FScene Scene;
    for (auto _ : Run)
    {
        Scene.Advance();
        Scene.State.PoseSkeleton();
        benchmark::DoNotOptimize(Scene.State.RootNode.LocalTransform);
    }
    Run.counters["ns_per_bone"] =
        benchmark::Counter(static_cast<double>(Run.iterations()) * Bones, benchmark::Counter::kIsRate |
            benchmark::Counter::kInvert);
}
BENCHMARK(BM_PoseSkeleton);

void BM_SkinIntoBuffer(benchmark::State& Run)
{
    FScene Scene;
    Scene.State.PoseSkeleton();
    Y3DBOX3 Bounds;
    for (auto _ : Run)
    {
        std::memset(Scene.Buffer.data(), 0, Scene.Buffer.size());
        Scene.Mesh.RootBone.SkinIntoBuffer(Scene.State.RootNode, 0, Vertices - 1, Y3DTRMATRIX(), Scene.Buffer.data(),
            Stride, Y3DTRMATRIX(), &Bounds);
        benchmark::DoNotOptimize(Scene.Buffer.data());
    }
    Run.counters["ns_per_weighted_vertex"] = benchmark::Counter(static_cast<double>(Run.iterations()) * Vertices * 2,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SkinIntoBuffer);

// The floor, not a peer: copying the bytes the skinning writes.
void BM_FloorMemcpyOutput(benchmark::State& Run)
{
    std::vector<uint8_t> From(static_cast<size_t>(Vertices) * Stride, 1), To(From.size());
    for (auto _ : Run)
    {
        std::memcpy(To.data(), From.data(), From.size());
        benchmark::DoNotOptimize(To.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorMemcpyOutput);

void BM_AllocationsPerUpdate(benchmark::State& Run)
{
    FScene Scene;
    Y3DBOX3 Bounds;
    const auto Update = [&] {
        Scene.Advance();
        Scene.State.PoseSkeleton();
        Scene.State.UpdateVertices();
        Scene.Mesh.RootBone.SkinIntoBuffer(Scene.State.RootNode, 0, Vertices - 1, Y3DTRMATRIX(), Scene.Buffer.data(),
            Stride, Y3DTRMATRIX(), &Bounds);
    };
    Update();
    const int64_t Before = GAllocations.load();
    int64_t Updates = 0;
    for (auto _ : Run)
    {
        Update();
        Updates++;
    }
    Run.counters["allocations_per_update"] = static_cast<double>(GAllocations.load() - Before) / Updates;
}
BENCHMARK(BM_AllocationsPerUpdate);

constexpr int32_t SKINS_PER_ROUND = 200;

void CompareWithModel()
{
    FScene Scene;
    Scene.State.PoseSkeleton();
    Y3DBOX3 Bounds;
    CompareInTurn("SkinIntoBuffer, 3000 vertices on two bones", [&] {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < SKINS_PER_ROUND; i++)
                Scene.Mesh.RootBone.SkinIntoBuffer(Scene.State.RootNode, 0, Vertices - 1, Y3DTRMATRIX(),
                    Scene.Buffer.data(), Stride, Y3DTRMATRIX(), &Bounds);
            benchmark::DoNotOptimize(Scene.Buffer.data());
        });
    }, "numpy linear-blend skinning", [] { return NumpyModelSeconds("skin", SKINS_PER_ROUND); },
        1e9 / (double(SKINS_PER_ROUND) * Vertices * 2), "ns a weighted vertex");
}
}

int main(int argc, char** argv)
{
    StartPlainAllocator();
    RunComparedRows(argc, argv,
                    {{"SkinIntoBuffer, 3000 vertices on two bones", "BM_SkinIntoBuffer", "memcpy of its output floor",
                      "BM_FloorMemcpyOutput", 1e6, "us"}});
    CompareWithModel();
    return 0;
}
