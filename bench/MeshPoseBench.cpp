// Posing a 1,000-vertex mesh for an owner, as the renderer asks for every mesh actor it draws:
// one stored frame as it is, a blend of two frames, and a tween from the cached pose toward a
// new sequence. The yardsticks, timed alike in the same run, are memcpy of the frame's packed
// vertices (what posing reads) and of the posed positions (what it writes). Figures are per
// vertex.
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "VoActor.h"
#include "VoCache.h"
#include "VoMesh.h"

namespace
{
constexpr int32_t VERTICES = 1000;
constexpr int32_t FRAMES = 10;
constexpr int32_t POSES = 20000;

UMesh* MakeMesh()
{
    auto* Mesh = static_cast<UMesh*>(UObject::ConstructObject(UMesh::StaticClass(), UObject::GetTransientPackage(),
                                                              FName("Bench"), 0, nullptr, GError));
    Mesh->VertsPerFrame = VERTICES;
    Mesh->FrameCount = FRAMES;
    for (int32_t i = 0; i < VERTICES * FRAMES; i++)
        Mesh->Vertices.AddItem(FMeshVert{uint32_t(i) * 2654435761u});
    FMeshSequence& Walk = *new (Mesh->Sequences) FMeshSequence;
    Walk.SeqName = FName("Walk");
    Walk.SeqFrameCount = FRAMES;
    Mesh->MeshOrigin = FVector(1.0f, 2.0f, 3.0f);
    return Mesh;
}

AActor* MakeOwner()
{
    auto* Owner = static_cast<AActor*>(UObject::ConstructObject(AActor::StaticClass(), UObject::GetTransientPackage(),
                                                                FName("Owner"), 0, nullptr, GError));
    Owner->DrawScale = 1.5f;
    Owner->AxisScale = FVector(1.0f, 1.0f, 1.0f);
    Owner->Location = FVector(100.0f, -40.0f, 8.0f);
    Owner->Rotation = FRotator(1000, 20000, 300);
    Owner->AnimSequence = FName("Walk");
    return Owner;
}
}

int main()
{
    std::printf("no peer: the vertex mesh's packed frames are this format's own; memcpy of what posing reads "
                "and writes is a floor.\n");
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    GCache.Init(8 << 20, 1024, nullptr, 0);
    UMesh* Mesh = MakeMesh();
    AActor* Owner = MakeOwner();
    std::vector<FVector> Result(VERTICES);

    const auto Poses = [&](auto FrameOf) {
        return CpuSpread([&] {
            for (int32_t i = 0; i < POSES; i++)
            {
                Owner->AnimFrame = FrameOf(i);
                FCoords Coords = GMath.UnitCoords;
                Mesh->GetFrameVerts(Result.data(), sizeof(FVector), Coords, Owner);
                benchmark::DoNotOptimize(Result.data());
            }
        });
    };
    const FSpread Plain = Poses([](int32_t) { return 0.0f; });
    const FSpread Blended = Poses([](int32_t) { return 0.05f; });
    // From -1 toward 0: every call moves the cached pose part of the way to the target.
    const FSpread Tweened = Poses([](int32_t i) { return -1.0f + float(i % 1000 + 1) / 1001.0f; });

    std::vector<uint8_t> Copy(VERTICES * sizeof(FVector));
    const auto Copies = [&](const void* From, size_t Bytes) {
        return CpuSpread([&] {
            for (int32_t i = 0; i < POSES; i++)
            {
                benchmark::DoNotOptimize(From);
                std::memcpy(Copy.data(), From, Bytes);
                benchmark::DoNotOptimize(Copy.data());
            }
        });
    };
    const FSpread Packed = Copies(Mesh->Vertices.GetData(), VERTICES * sizeof(FMeshVert));
    const FSpread Posed = Copies(Result.data(), VERTICES * sizeof(FVector));

    const double Nanoseconds = 1e9 / (double(POSES) * VERTICES);
    std::printf("GetFrameVerts, %d vertices, %d poses a round, %d rounds (CPU time, ns per vertex)\n", VERTICES,
                POSES, COMPARISON_ROUNDS);
    PrintComparison("one frame", Plain, "the floor, memcpy of the packed frame", Packed, Nanoseconds, "ns");
    PrintComparison("one frame", Plain, "the floor, memcpy of the posed vertices", Posed, Nanoseconds, "ns");
    PrintComparison("two frames blended", Blended, "the floor, memcpy of the posed vertices", Posed, Nanoseconds, "ns");
    PrintComparison("tween", Tweened, "the floor, memcpy of the posed vertices", Posed, Nanoseconds, "ns");
    GCache.Exit(1);
    return 0;
}
