// Inverse kinematics: a 3-joint position chain with 2 iterations and a 5-joint chain with 10,
// on a skeleton of 32 bones, solved from identity joints toward a goal they never quite reach
// (a tolerance of 1e-6), so every iteration runs. Each case reports microseconds per solve by
// the benchmark's steady clock and by the position-solve timer GenTime2 (appCycles), and their
// ratio, over the same batches of solves; the last case counts heap allocations per IK pass
// (the goal is none). After the Google Benchmarks, main compares each chain with its peer, a
// numpy model of cyclic coordinate descent over the same chain of single-axis joints toward
// the same goal (numpy_models.py), in turn on one processor by CPU time (BenchSupport.h).
#include <benchmark/benchmark.h>

#include <chrono>

#include "BenchSupport.h"
#include "CountingNew.h"
#include "NumpyModels.h"
#include "VoPlatform.h"
#include "Y3DIK.h"

namespace
{
constexpr int32_t SideBones = 24;
constexpr int32_t SolvesPerBatch = 1000;

Y3DBONE MakeBone(const Y3DSTRING& Name, float Z)
{
    Y3DBONE Bone;
    Bone.Name = Name;
    Bone.BindOffset.SetTranslation({0.0f, 0.0f, Z});
    for (float& Limit : Bone.JointLimits)
        Limit = Limit < 0.0f ? -1.0f : 1.0f;
    return Bone;
}

// Root with 24 side bones, then Joint0 → … → Joint5 → Tip, two units apart.
Y3DBONE MakeSkeleton()
{
    Y3DBONE Chain = MakeBone("Tip", 2.0f);
    for (int32_t i = 5; i >= 0; i--)
    {
        Y3DBONE Link = MakeBone(Y3DSTRING("Joint%d", i), i == 0 ? 0.5f : 2.0f);
        Link.Children.Add(Chain);
        Chain = Link;
    }
    Y3DBONE Root = MakeBone("Root", 0.0f);
    for (int32_t i = 0; i < SideBones; i++)
        Root.Children.Add(MakeBone(Y3DSTRING("Side%d", i), 1.0f));
    Root.Children.Add(Chain);
    return Root;
}

Y3DIKCHAIN MakeChain(int32_t Joints, int32_t Iterations)
{
    Y3DIKCHAIN Chain;
    Chain.BaseBone = Y3DSTRING("Joint%d", 6 - Joints);
    Chain.EndBone = "Tip";
    Chain.Effector.SetTranslation({0.5f, 0.0f, 0.5f});
    for (int32_t j = 0; j < Joints; j++)
    {
        Y3DIKITER Step;
        Step.Bone = Y3DSTRING("Joint%d", 6 - Joints + j);
        Step.Axis = j % 3;
        Chain.Steps.Add(Step);
    }
    Chain.Iterations = Iterations;
    Chain.Tolerance = 1e-6f;
    return Chain;
}

struct FScene
{
    FScene(int32_t Joints, int32_t Iterations)
    {
        Mesh.RootBone = MakeSkeleton();
        Mesh.IKChains.Add(MakeChain(Joints, Iterations));
        State.SetMesh(&Mesh);
        Y3DIKTARGET& Target = State.IKTargets[0];
        Target.Active = 1;
        Target.Target.SetTranslation({1.5f, 1.0f, 0.3f + 2.0f * Joints});
    }

    Y3DMESH Mesh;
    Y3DMESHSTATE State;
};

void SolveChain(benchmark::State& Run, int32_t Joints, int32_t Iterations)
{
    FScene Scene(Joints, Iterations);
    Y3DIKTARGET& Target = Scene.State.IKTargets[0];
    const Y3DIKCHAIN& Chain = Scene.Mesh.IKChains[0];
    double ClockSeconds = 0.0;
    uint64_t TimerCycles = 0; // GenTime2 wraps in 32 bits: summed batch by batch
    for (auto _ : Run)
    {
        GenTime2 = 0;
        const auto Start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < SolvesPerBatch; i++)
            Y3DSolveIKChain(Scene.State, Scene.Mesh, Chain, Target);
        ClockSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        TimerCycles += GenTime2;
        benchmark::DoNotOptimize(Scene.State.RootNode.LocalTransform);
    }
    const double Solves = static_cast<double>(Run.iterations()) * SolvesPerBatch;
    const double ClockMicroseconds = ClockSeconds * 1e6 / Solves;
    const double TimerMicroseconds = static_cast<double>(TimerCycles) * GSecondsPerCycle * 1e6 / Solves;
    Run.counters["us_per_solve"] = ClockMicroseconds;
    Run.counters["gentime2_us_per_solve"] = TimerMicroseconds;
    Run.counters["gentime2_over_clock"] = TimerMicroseconds / ClockMicroseconds;
}

void BM_Solve3Joints2Iterations(benchmark::State& Run)
{
    SolveChain(Run, 3, 2);
}
BENCHMARK(BM_Solve3Joints2Iterations);

void BM_Solve5Joints10Iterations(benchmark::State& Run)
{
    SolveChain(Run, 5, 10);
}
BENCHMARK(BM_Solve5Joints10Iterations);

void BM_AllocationsPerPass(benchmark::State& Run)
{
    FScene Scene(5, 10);
    Scene.State.SolveIK();
    const int64_t Before = GAllocations.load();
    int64_t Passes = 0;
    for (auto _ : Run)
    {
        Scene.State.SolveIK();
        Passes++;
    }
    Run.counters["allocations_per_pass"] = static_cast<double>(GAllocations.load() - Before) / Passes;
}
BENCHMARK(BM_AllocationsPerPass);

// The model's solves are python's: fewer a round keep its rounds under a second.
void CompareWithModel(const char* What, int32_t Joints, int32_t Iterations, const char* Model, int32_t Solves)
{
    FScene Scene(Joints, Iterations);
    Y3DIKTARGET& Target = Scene.State.IKTargets[0];
    const Y3DIKCHAIN& Chain = Scene.Mesh.IKChains[0];
    CompareInTurn(What, [&] {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < Solves; i++)
                Y3DSolveIKChain(Scene.State, Scene.Mesh, Chain, Target);
            benchmark::DoNotOptimize(Scene.State.RootNode.LocalTransform);
        });
    }, "numpy CCD", [&] { return NumpyModelSeconds(Model, Solves); }, 1e6 / Solves, "us a solve");
}
} // namespace

int main(int argc, char** argv)
{
    RunOnPlainAllocator(argc, argv);
    CompareWithModel("3 joints, 2 iterations", 3, 2, "ccd3", 1000);
    CompareWithModel("5 joints, 10 iterations", 5, 10, "ccd5", 100);
    return 0;
}
