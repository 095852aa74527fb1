// Finding objects among 100000, and making and destroying objects, on the pooled allocator,
// beside the peer from GLib (libglib2.0-dev, benchmark builds only): string-keyed hash tables
// holding the same objects by name in their group and by dotted path, and a GObject made,
// entered by name, taken out and freed. The scan for an object in any outer has no peer.
//
// The objects lie in 100 groups of 1000 in one package, as a loaded level's do; the object
// hash has 4096 bins, so its chains hold about 25 objects each.
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FMallocWindows.h"
#include "Peers/ObjectPeer.h"
#include "VoClass.h"
#include "VoPackage.h"

namespace
{
constexpr int32_t GROUP_COUNT = 100;
constexpr int32_t GROUP_SIZE = 1000;

class UBenchThing : public UObject
{
public:
    UBenchThing() {}
    int32_t Value;
};

struct FPopulation
{
    UPackage* Package = nullptr;
    UClass* Class = nullptr;
    std::vector<UPackage*> Groups;
    std::vector<std::string> Names; // object i lies in group i / GROUP_SIZE
    std::vector<std::string> Paths;
};

const FPopulation& Population()
{
    static const FPopulation Made = [] {
        FPopulation Result;
        Result.Package = UObject::FindOrCreatePackage(nullptr, "Bench");
        Result.Class = static_cast<UClass*>(
            UObject::ConstructObject(UClass::StaticClass(), Result.Package, FName("BenchThing"), 0, nullptr, GError));
        Result.Class->SuperField = UObject::StaticClass();
        Result.Class->ClassConstructor = InternalConstructor<UBenchThing>;
        Result.Class->PropertiesSize = sizeof(UBenchThing);
        for (int32_t Group = 0; Group < GROUP_COUNT; Group++)
        {
            const std::string GroupName = "Group" + std::to_string(Group);
            UPackage* Outer = UObject::FindOrCreatePackage(Result.Package, GroupName.c_str());
            Result.Groups.push_back(Outer);
            for (int32_t i = 0; i < GROUP_SIZE; i++)
            {
                const std::string Name = "Thing" + std::to_string(Group * GROUP_SIZE + i);
                UObject::ConstructObject(Result.Class, Outer, FName(Name.c_str()), 0, nullptr, GError);
                Result.Names.push_back(Name);
                Result.Paths.push_back("Bench." + GroupName + "." + Name);
            }
        }
        return Result;
    }();
    return Made;
}

// A spread of objects, visited in an order that hops between groups.
size_t Pick(size_t& Counter)
{
    return (Counter++ * 7919) % (GROUP_COUNT * GROUP_SIZE);
}

void BM_FindObjectInItsOuter(benchmark::State& State)
{
    const FPopulation& Objects = Population();
    size_t Counter = 0;
    for (auto _ : State)
    {
        const size_t i = Pick(Counter);
        benchmark::DoNotOptimize(
            UObject::FindObject(Objects.Class, Objects.Groups[i / GROUP_SIZE], Objects.Names[i].c_str()));
    }
}
BENCHMARK(BM_FindObjectInItsOuter);

void BM_FindObjectByDottedPath(benchmark::State& State)
{
    const FPopulation& Objects = Population();
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(UObject::FindObject(Objects.Class, nullptr, Objects.Paths[Pick(Counter)].c_str()));
}
BENCHMARK(BM_FindObjectByDottedPath);

void BM_FindObjectMissingName(benchmark::State& State)
{
    const FPopulation& Objects = Population();
    for (auto _ : State)
        benchmark::DoNotOptimize(UObject::FindObject(Objects.Class, Objects.Groups[0], "NoSuchThing"));
}
BENCHMARK(BM_FindObjectMissingName);

// In any outer, an object that is not top-level is found only by the scan of the table.
void BM_FindObjectInAnyOuter(benchmark::State& State)
{
    const FPopulation& Objects = Population();
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(UObject::FindObject(Objects.Class, OUTER_ANY, Objects.Names[Pick(Counter)].c_str()));
}
BENCHMARK(BM_FindObjectInAnyOuter);

// One object made and destroyed per iteration, among the 100000, reusing 1024 names.
void BM_ConstructAndDestroy(benchmark::State& State)
{
    const FPopulation& Objects = Population();
    std::vector<FName> Names;
    for (int32_t i = 0; i < 1024; i++)
        Names.push_back(FName(("Temp" + std::to_string(i)).c_str()));
    size_t Counter = 0;
    for (auto _ : State)
    {
        UObject* Object = UObject::ConstructObject(Objects.Class, Objects.Package, Names[Counter++ % Names.size()],
                                                   0, nullptr, GError);
        delete Object;
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ConstructAndDestroy);

FObjectPeer& Peer()
{
    static FObjectPeer Made(Population().Names, GROUP_SIZE, Population().Paths);
    return Made;
}

void BM_PeerFindInItsGroup(benchmark::State& State)
{
    const FPopulation& Objects = Population();
    size_t Counter = 0;
    for (auto _ : State)
    {
        const size_t i = Pick(Counter);
        benchmark::DoNotOptimize(Peer().FindInGroup(i / GROUP_SIZE, Objects.Names[i].c_str()));
    }
}
BENCHMARK(BM_PeerFindInItsGroup);

void BM_PeerFindByDottedPath(benchmark::State& State)
{
    const FPopulation& Objects = Population();
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(Peer().FindByPath(Objects.Paths[Pick(Counter)].c_str()));
}
BENCHMARK(BM_PeerFindByDottedPath);

void BM_PeerFindMissingName(benchmark::State& State)
{
    for (auto _ : State)
        benchmark::DoNotOptimize(Peer().FindInGroup(0, "NoSuchThing"));
}
BENCHMARK(BM_PeerFindMissingName);

void BM_PeerMakeAndFreeGObject(benchmark::State& State)
{
    std::vector<std::string> Names;
    for (int32_t i = 0; i < 1024; i++)
        Names.push_back("Temp" + std::to_string(i));
    size_t Counter = 0;
    for (auto _ : State)
        Peer().MakeAndFree(Names[Counter++ % Names.size()].c_str());
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_PeerMakeAndFreeGObject);

} // namespace

int main(int argc, char** argv)
{
    std::printf("peer: GLib's hash tables holding the same objects, and GObject's making and freeing of an object.\n");
    static FMallocWindows Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    StartCompiledInObjects();
    RunRegisteredBenchmarks(argc, argv);
    return 0;
}
