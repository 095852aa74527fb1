// One frame of 100 skeletal actors (3000 vertices on two bones each, a second group tweening):
// the once-a-tick update plus the skinned vertices for the renderer, beside the library's
// SkinIntoBuffer alone on the same states in the same run; a second update within the same
// tick, which must return at its time test; and the heap allocations of a warm frame (the
// goal is none).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "Anim/Y3DSkinning.h"
#include "BenchSupport.h"
#include "CountingNew.h"
#include "VoActor.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "Y3DBenchSkeleton.h"
#include "Y3DEngine.h"

namespace
{
using namespace Y3DBench;

constexpr int32_t ACTORS = 100;
constexpr int32_t FRAMES = 20;
constexpr double FRAME_TIME = 1.0 / 60.0;

template<class T> T* Make(const char* Name, UObject* Outer = UObject::GetTransientPackage())
{
    return static_cast<T*>(UObject::ConstructObject(T::StaticClass(), Outer, FName(Name), 0, nullptr, GError));
}

struct FScene
{
    FScene()
    {
        Level = Make<ULevel>("BenchLevel");
        Mesh = Make<UMesh>("BenchMesh");
        Mesh->SkeletalMesh = new Y3DMESH;
        BuildMesh(*Mesh->SkeletalMesh);
        Mesh->SkeletalFlag = 1;
        Mesh->VertsPerFrame = Vertices;
        for (int32_t i = 0; i < ACTORS; i++)
            Actors.push_back(MakeActor(i));
        Buffer.resize(static_cast<size_t>(Vertices) * Stride);
    }

    AActor* MakeActor(int32_t Index)
    {
        auto* Actor = Make<AActor>(*FString::Printf("BenchActor%d", Index));
        Actor->XLevel = Level;
        Actor->Mesh = Mesh;
        Actor->DrawScale = 1.0f;
        Actor->AxisScale = FVector(1.0f, 1.0f, 1.0f);
        Actor->Location = FVector(10.0f * Index, 0.0f, 0.0f);
        Actor->AnimSequence = FName("Run");
        Actor->AnimFrame = 0.01f * Index;
        Actor->Y3DOurMeshState = Make<UY3DMESHSTATE>(*FString::Printf("BenchState%d", Index), Actor);
        Y3DRelinkMeshState(Actor);
        Y3DANIMGROUPSTATE& Upper = Actor->Y3DOurMeshState->GroupStates[1];
        Upper.AnimName = "Run";
        Upper.AnimIndex = 0;
        Upper.AnimType = Y3DANIM_Skeletal;
        Upper.PlayMode = Y3DPLAY_TweenThenLoop;
        Upper.TweenLength = 1000.0f; // keeps tweening for the whole run
        return Actor;
    }

    void NextTick()
    {
        Level->TimeSeconds += FRAME_TIME;
        Level->NoPauseTimeSeconds += FRAME_TIME;
        for (AActor* Actor : Actors)
        {
            Actor->AnimFrame += 0.01f;
            if (Actor->AnimFrame >= 1.0f)
                Actor->AnimFrame -= 1.0f;
            Actor->Y3DOurMeshState->TickGroup(1, static_cast<float>(FRAME_TIME));
        }
    }

    // The engine's frame: the update, then the vertices the renderer asks for.
    void EngineFrame()
    {
        NextTick();
        for (AActor* Actor : Actors)
        {
            Y3DUpdateAnimationState(Actor);
            FCoords Coords = GMath.UnitCoords;
            int32_t Count = 0;
            Y3DBuildSkinnedVerts(Mesh, Actor, Coords, reinterpret_cast<FVector*>(Buffer.data()), Stride,
                Actor->Y3DOurMeshState, 0, &Count);
            benchmark::DoNotOptimize(Buffer.data());
        }
    }

    // The reference: the library's skinning of the same posed states into the same buffer.
    void SkinOnly()
    {
        for (AActor* Actor : Actors)
        {
            UY3DMESHSTATE& State = *Actor->Y3DOurMeshState;
            for (int32_t v = 0; v < Vertices; v++)
                *reinterpret_cast<FVector*>(Buffer.data() + static_cast<size_t>(v) * Stride) = FVector(0, 0, 0);
            Y3DBOX3 Bounds;
            Mesh->SkeletalMesh->RootBone.SkinIntoBuffer(State.RootNode, 0, Vertices - 1, Y3DTRMATRIX(), Buffer.data(),
                Stride, Y3DTRMATRIX(), &Bounds);
            benchmark::DoNotOptimize(Buffer.data());
        }
    }

    ULevel* Level = nullptr;
    UMesh* Mesh = nullptr;
    std::vector<AActor*> Actors;
    std::vector<uint8_t> Buffer;
};
} // namespace

int main()
{
    std::printf("no peer: the skeletal actors' frame is this engine's own; the yardstick is the library's "
                "skinning alone.\n");
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    StayOnThisProcessor();
    FScene Scene;
    Scene.EngineFrame();

    const FSpread Engine = CpuSpread([&] {
        for (int32_t f = 0; f < FRAMES; f++)
            Scene.EngineFrame();
    });
    const FSpread Library = CpuSpread([&] {
        for (int32_t f = 0; f < FRAMES; f++)
            Scene.SkinOnly();
    });
    std::printf("%d actors of %d vertices, %d frames a round, %d rounds (CPU time, ms per frame)\n", ACTORS, Vertices,
        FRAMES, COMPARISON_ROUNDS);
    PrintComparison("update and skinned vertices", Engine, "SkinIntoBuffer alone", Library, 1e3 / FRAMES, "ms");

    // A second update in the same tick returns at its time test.
    constexpr int32_t REPEATS = 1000000;
    AActor* Actor = Scene.Actors[0];
    const auto Start = std::chrono::steady_clock::now();
    for (int32_t i = 0; i < REPEATS; i++)
        Y3DUpdateAnimationState(Actor);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("second update in the same tick: %.1f ns\n", Seconds * 1e9 / REPEATS);

    const int64_t Before = GAllocations.load();
    for (int32_t f = 0; f < FRAMES; f++)
        Scene.EngineFrame();
    std::printf("heap allocations per frame on the skeletal path: %.2f\n",
        static_cast<double>(GAllocations.load() - Before) / FRAMES);
    return 0;
}
