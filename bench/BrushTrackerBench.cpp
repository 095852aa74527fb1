// The moving-brush tracker as a mover that moves every tick asks it: a 50-polygon mover (a
// twelve-sided prism of four bands, with its caps) circling and turning among the pillars of
// a builder hall of about 10,000 nodes, re-inserted once a tick.
//
// The yardstick, timed alike in the same run: the sphere classification of the level's tree
// that every update begins with, for the same mover's spheres. Figures are per update. The
// allocations of a warm round are counted, through operator new and through GMalloc both.
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchSupport.h"
#include "BspBuilder.h"
#include "CountingNew.h"
#include "FMallocAnsi.h"
#include "VoBrushClasses.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoModel.h"
#include "VoMovingBrushTracker.h"

namespace
{
constexpr int32_t HALL_NODES = 10000;
constexpr int32_t SIDES = 12;
constexpr int32_t BANDS = 4;
constexpr float RADIUS = 48.0f;
constexpr float BAND_HEIGHT = 16.0f;
constexpr int32_t TICKS = 2000; // one round
constexpr float PATH_RADIUS = 700.0f;

// The plain allocator, counting what it hands out.
class FCountingMalloc : public FMallocAnsi
{
public:
    int64_t Allocations = 0;
    void* Malloc(uint32_t Count, const char* Tag) override
    {
        Allocations++;
        return FMallocAnsi::Malloc(Count, Tag);
    }
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override
    {
        Allocations++;
        return FMallocAnsi::Realloc(Ptr, NewCount, Tag);
    }
};

template<class T> T* Make(const char* Name)
{
    return static_cast<T*>(
        UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError));
}

void AddPolygon(UPolys& Polys, const FVector& Normal, const std::vector<FVector>& Corners)
{
    FPoly& Poly = Polys.Polygons(Polys.Polygons.AddZeroed());
    Poly.NumVertices = static_cast<int32_t>(Corners.size());
    for (int32_t i = 0; i < Poly.NumVertices; i++)
        Poly.Vertices[i] = Corners[i];
    Poly.Base = Corners[0];
    Poly.Normal = Normal;
    Poly.TextureU = Corners[1] - Corners[0];
}

// The prism's 48 side quads and two caps, around the origin.
UPolys* PrismPolygons()
{
    auto* Polys = Make<UPolys>("PrismPolys");
    const auto Rim = [](int32_t Side, float Z) {
        const double A = 2.0 * M_PI * Side / SIDES;
        return FVector(static_cast<float>(RADIUS * std::cos(A)), static_cast<float>(RADIUS * std::sin(A)), Z);
    };
    const float Bottom = -BAND_HEIGHT * BANDS / 2;
    for (int32_t Band = 0; Band < BANDS; Band++)
    {
        const float Z0 = Bottom + BAND_HEIGHT * Band, Z1 = Z0 + BAND_HEIGHT;
        for (int32_t Side = 0; Side < SIDES; Side++)
        {
            const double A = 2.0 * M_PI * (Side + 0.5) / SIDES;
            const FVector Normal(static_cast<float>(std::cos(A)), static_cast<float>(std::sin(A)), 0.0f);
            AddPolygon(*Polys, Normal, {Rim(Side, Z0), Rim(Side + 1, Z0), Rim(Side + 1, Z1), Rim(Side, Z1)});
        }
    }
    std::vector<FVector> Top, Under;
    for (int32_t Side = 0; Side < SIDES; Side++)
    {
        Top.push_back(Rim(Side, -Bottom));
        Under.push_back(Rim(SIDES - 1 - Side, Bottom));
    }
    AddPolygon(*Polys, FVector(0, 0, 1), Top);
    AddPolygon(*Polys, FVector(0, 0, -1), Under);
    return Polys;
}

struct FScene
{
    ULevel* Level = Make<ULevel>("Hall");
    AMover* Mover = Make<AMover>("Prism");
    std::vector<FVector> Places;
    std::vector<FRotator> Turns;
    std::vector<FSphere> Spheres; // the mover's sphere at each place
    int32_t TreeNodes = 0;

    FScene()
    {
        Level->Model = Make<UModel>("HallModel");
        BuildRoomModel(*Level->Model, PillarHall(HALL_NODES));
        TreeNodes = Level->Model->Nodes.Num();
        Mover->Brush = Make<UModel>("PrismBrush");
        Mover->Brush->Polys = PrismPolygons();
        Mover->MainScale = Mover->PostScale = FScale(FVector(1, 1, 1), 0.0f, 0);
        Mover->bStatic = 0;
        Mover->XLevel = Level;
        Level->Actors.AddItem(Mover);
        for (int32_t i = 0; i < TICKS; i++)
        {
            const double A = 2.0 * M_PI * i / TICKS;
            Places.push_back(FVector(static_cast<float>(PATH_RADIUS * std::cos(A)),
                                     static_cast<float>(PATH_RADIUS * std::sin(A)), 40.0f));
            Turns.push_back(FRotator(0, i * 64, 0));
            Mover->Location = Places.back();
            Mover->Rotation = Turns.back();
            const FCoords ToWorld = Mover->LocalToWorldCoords();
            std::vector<FVector> Points;
            for (int32_t p = 0; p < Mover->Brush->Polys->Polygons.Num(); p++)
            {
                const FPoly& Poly = Mover->Brush->Polys->Polygons(p);
                for (int32_t v = 0; v < Poly.NumVertices; v++)
                    Points.push_back(Poly.Vertices[v].TransformPointBy(ToWorld));
            }
            Spheres.push_back(FSphere(Points.data(), static_cast<int32_t>(Points.size())));
        }
        Mover->Location = Places[0];
        Mover->Rotation = Turns[0];
        Level->SetBrushTracker(NewMovingBrushTracker(Level));
    }

    void MoveRound()
    {
        for (int32_t i = 0; i < TICKS; i++)
        {
            Mover->Location = Places[i];
            Mover->Rotation = Turns[i];
            Level->BrushTracker->UpdateMovingBrush(Mover);
        }
    }

    void ClassifyRound()
    {
        for (int32_t i = 0; i < TICKS; i++)
            Level->Model->ClassifyNodesBySphere(Spheres[i]);
    }
};
}

int main()
{
    std::printf("no peer: tracking a mover in the level's own BSP tree has no counterpart outside this engine; "
                "the yardstick is the sphere classification each update begins with.\n");
    static FCountingMalloc Malloc;
    StartObjectBench(Malloc);
    GMem.Init(65536);
    FScene Scene;
    Scene.MoveRound(); // warm: the pools' free lists and the memory stacks' chunks

    // Counted outside the timing, whose own bookkeeping allocates.
    const int64_t NewBefore = GAllocations.load(), MallocBefore = Malloc.Allocations;
    Scene.MoveRound();
    const int64_t NewCalls = GAllocations.load() - NewBefore, MallocCalls = Malloc.Allocations - MallocBefore;
    const FSpread Updates = CpuSpread([&] { Scene.MoveRound(); });
    const FSpread Classifies = CpuSpread([&] { Scene.ClassifyRound(); });

    PrintComparison("UpdateMovingBrush, 50-polygon mover, pillar hall", Updates, "ClassifyNodesBySphere", Classifies,
                    1e6 / TICKS, "us");
    std::printf("tree %d nodes, pool %d; allocations in %d warm updates: %lld new, %lld GMalloc\n", Scene.TreeNodes,
                Scene.Level->Model->Nodes.Num() - Scene.TreeNodes, TICKS,
                static_cast<long long>(NewCalls), static_cast<long long>(MallocCalls));
    return 0;
}
