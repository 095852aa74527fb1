// Finding objects among 10000, 100000 and 1000000, and making and destroying objects among
// 100000, on the pooled allocator, beside the peer from GLib (libglib2.0-dev, benchmark builds
// only): string-keyed hash tables holding the same objects by name in their group and by
// dotted path, and a GObject made, entered by name, taken out and freed. The scan for an
// object in any outer has no peer.
//
// The objects lie in groups of 1000 in one package, as a loaded level's do. The object
// hash and the name table are chained bins (newest first) that double as entries come, so
// each lookup is also printed beside its floor (HashChainFloor.h): the name's bin and the
// object's bin walked link by link to what the lookup finds, each member looked at once; for
// a missing name the name's bin to its end; for making and destroying an object, its bin
// walked to the end (the search for a namesake) and the allocator's block of its size taken
// and given back. The benchmarks run among 100000 objects. Then each lookup, and the making and
// destroying of an object, is timed again in rounds taken in turn with the peer's and with its
// floor's, which give the ratios, at each size: the population grows from one size to the next,
// so that the tables hold as many objects as the lookups pick from, and the peer and the floor
// are made again for each.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FMallocWindows.h"
#include "HashChainFloor.h"
#include "Peers/ObjectPeer.h"
#include "VoClass.h"
#include "VoPackage.h"

namespace
{
constexpr int32_t GROUP_SIZE = 1000;
constexpr int32_t POPULATION_SIZES[] = {10000, 100000, 1000000};
constexpr int32_t BENCHMARKED_SIZE = 100000;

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

    // Adds groups of objects until there are Count.
    void GrowTo(int32_t Count)
    {
        for (int32_t Group = int32_t(Groups.size()); Group < Count / GROUP_SIZE; Group++)
        {
            const std::string GroupName = "Group" + std::to_string(Group);
            UPackage* Outer = UObject::FindOrCreatePackage(Package, GroupName.c_str());
            Groups.push_back(Outer);
            for (int32_t i = 0; i < GROUP_SIZE; i++)
            {
                const std::string Name = "Thing" + std::to_string(Group * GROUP_SIZE + i);
                UObject::ConstructObject(Class, Outer, FName(Name.c_str()), 0, nullptr, GError);
                Names.push_back(Name);
                Paths.push_back("Bench." + GroupName + "." + Name);
            }
        }
    }
};

FPopulation& GrowingPopulation()
{
    static FPopulation Made = [] {
        FPopulation Result;
        Result.Package = UObject::FindOrCreatePackage(nullptr, "Bench");
        Result.Class = static_cast<UClass*>(
            UObject::ConstructObject(UClass::StaticClass(), Result.Package, FName("BenchThing"), 0, nullptr, GError));
        Result.Class->SuperField = UObject::StaticClass();
        Result.Class->ClassConstructor = InternalConstructor<UBenchThing>;
        Result.Class->PropertiesSize = sizeof(UBenchThing);
        return Result;
    }();
    return Made;
}

const FPopulation& Population()
{
    return GrowingPopulation();
}

// How many objects the lookups pick from: all there are.
size_t GPickedCount = 0;

// A spread of objects, visited in an order that hops between groups: the Counter-th pick is
// Counter * 7919 modulo the count, stepped without a division.
size_t Pick(size_t& Next)
{
    const size_t Picked = Next;
    Next += 7919 % GPickedCount;
    if (Next >= GPickedCount)
        Next -= GPickedCount;
    return Picked;
}

const UObject* FindInItsOuter(size_t i)
{
    const FPopulation& Objects = Population();
    return UObject::FindObject(Objects.Class, Objects.Groups[i / GROUP_SIZE], Objects.Names[i].c_str());
}

const UObject* FindByDottedPath(size_t i)
{
    const FPopulation& Objects = Population();
    return UObject::FindObject(Objects.Class, nullptr, Objects.Paths[i].c_str());
}

const UObject* FindMissingName(size_t /*i*/)
{
    const FPopulation& Objects = Population();
    return UObject::FindObject(Objects.Class, Objects.Groups[0], "NoSuchThing");
}

// A lookup of the objects in Pick's order, one per iteration.
template<class TLookup> void RunLookups(benchmark::State& State, TLookup Lookup)
{
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(Lookup(Pick(Counter)));
}

void BM_FindObjectInItsOuter(benchmark::State& State)
{
    RunLookups(State, FindInItsOuter);
}
BENCHMARK(BM_FindObjectInItsOuter);

void BM_FindObjectByDottedPath(benchmark::State& State)
{
    RunLookups(State, FindByDottedPath);
}
BENCHMARK(BM_FindObjectByDottedPath);

void BM_FindObjectMissingName(benchmark::State& State)
{
    RunLookups(State, FindMissingName);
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

// The 1024 names that the objects made and destroyed take in turn.
constexpr size_t TEMP_NAMES = 1024;

const std::vector<std::string>& TempTexts()
{
    static const std::vector<std::string> Made = [] {
        std::vector<std::string> Texts;
        for (size_t i = 0; i < TEMP_NAMES; i++)
            Texts.push_back("Temp" + std::to_string(i));
        return Texts;
    }();
    return Made;
}

FName TempName(size_t i)
{
    static const std::vector<FName> Made = [] {
        std::vector<FName> Names;
        for (const std::string& Text : TempTexts())
            Names.push_back(FName(Text.c_str()));
        return Names;
    }();
    return Made[i % TEMP_NAMES];
}

// An object made in the package and destroyed, named by the i-th of the names.
const UObject* MakeAndDestroy(size_t i)
{
    const FPopulation& Objects = Population();
    UObject* Object = UObject::ConstructObject(Objects.Class, Objects.Package, TempName(i), 0, nullptr, GError);
    delete Object;
    return Object;
}

// One object made and destroyed per iteration, among the 100000, reusing 1024 names.
void BM_ConstructAndDestroy(benchmark::State& State)
{
    size_t Counter = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(MakeAndDestroy(Counter++));
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_ConstructAndDestroy);

// What the floors walk to: each object's name entry and the object itself, and for each
// dotted path its three parts' texts, entries and objects.
struct FFloorTargets
{
    FNameBinHeads NameHeads;
    std::vector<const FNameEntry*> Entries;
    std::vector<const UObject*> Objects;
    const FNameEntry* PackageEntry = nullptr;
    std::vector<const FNameEntry*> GroupEntries;
    std::vector<std::string> GroupTexts;
};

FFloorTargets& FloorTargets()
{
    static FFloorTargets Made;
    return Made;
}

// The floor's targets among the objects there are now.
void MakeFloorTargets()
{
    const FPopulation& Objects = Population();
    FFloorTargets Result;
    for (size_t i = 0; i < Objects.Names.size(); i++)
    {
        Result.Entries.push_back(FName::GetEntry(FName(Objects.Names[i].c_str(), FNAME_Find).GetIndex()));
        Result.Objects.push_back(
            UObject::FindObject(Objects.Class, Objects.Groups[i / GROUP_SIZE], Objects.Names[i].c_str()));
    }
    Result.PackageEntry = FName::GetEntry(Objects.Package->GetFName().GetIndex());
    for (const UPackage* Group : Objects.Groups)
    {
        Result.GroupEntries.push_back(FName::GetEntry(Group->GetFName().GetIndex()));
        Result.GroupTexts.push_back(Group->GetName());
    }
    FloorTargets() = std::move(Result);
}

const UObject* BucketHead(const FNameEntry* Entry, const UObject* Outer)
{
    return GObjHash.HeadOf(Entry->Hash, Outer ? Outer->GetIndex() : 0);
}

// A name looked up and its object found in its outer, as the walks of the chains.
const UObject* WalkToObject(const char* Text, const FNameEntry* Entry, const UObject* Outer, const UObject* Object,
                            uint32_t& Seen)
{
    FloorTargets().NameHeads.WalkTo(Text, Entry, Seen);
    return WalkObjectChainTo(BucketHead(Entry, Outer), Object, Seen);
}

const UObject* FloorFindInItsOuter(size_t i, uint32_t& Seen)
{
    const FPopulation& Objects = Population();
    const FFloorTargets& Targets = FloorTargets();
    return WalkToObject(Objects.Names[i].c_str(), Targets.Entries[i], Objects.Groups[i / GROUP_SIZE],
                        Targets.Objects[i], Seen);
}

// The package, the group and the object in turn; the texts of the first two are as short as
// the path's parts, which a lookup copies out of the path before it hashes them. The last part
// is hashed where it lies in the path, as a lookup hashes it: the path is what it is given.
const UObject* FloorFindByDottedPath(size_t i, uint32_t& Seen)
{
    const FPopulation& Objects = Population();
    const FFloorTargets& Targets = FloorTargets();
    const size_t Group = i / GROUP_SIZE;
    WalkToObject("Bench", Targets.PackageEntry, nullptr, Objects.Package, Seen);
    WalkToObject(Targets.GroupTexts[Group].c_str(), Targets.GroupEntries[Group], Objects.Package,
                 Objects.Groups[Group], Seen);
    const char* Name = std::strrchr(Objects.Paths[i].c_str(), '.') + 1;
    return WalkToObject(Name, Targets.Entries[i], Objects.Groups[Group], Targets.Objects[i], Seen);
}

const FNameEntry* FloorFindMissingName(size_t /*i*/, uint32_t& Seen)
{
    return FloorTargets().NameHeads.WalkTo("NoSuchThing", nullptr, Seen);
}

// A floor's walks in Pick's order, one per iteration.
template<class TFloor> void RunFloor(benchmark::State& State, TFloor Floor)
{
    size_t Counter = 0;
    uint32_t Seen = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(Floor(Pick(Counter), Seen));
    benchmark::DoNotOptimize(Seen);
}

void BM_FloorFindObjectInItsOuter(benchmark::State& State)
{
    RunFloor(State, FloorFindInItsOuter);
}
BENCHMARK(BM_FloorFindObjectInItsOuter);

void BM_FloorFindObjectByDottedPath(benchmark::State& State)
{
    RunFloor(State, FloorFindByDottedPath);
}
BENCHMARK(BM_FloorFindObjectByDottedPath);

void BM_FloorFindObjectMissingName(benchmark::State& State)
{
    RunFloor(State, FloorFindMissingName);
}
BENCHMARK(BM_FloorFindObjectMissingName);

const void* FloorMakeAndDestroy(size_t i, uint32_t& Seen)
{
    const FPopulation& Objects = Population();
    const FName Name = TempName(i);
    WalkObjectChainTo(GObjHash.Head(Name, Objects.Package->GetIndex()), nullptr, Seen);
    void* Block = appMalloc(uint32_t(Objects.Class->GetPropertiesSize()), *Name);
    benchmark::DoNotOptimize(Block);
    appFree(Block);
    return Block;
}

void BM_FloorConstructAndDestroy(benchmark::State& State)
{
    size_t Counter = 0;
    uint32_t Seen = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(FloorMakeAndDestroy(Counter++, Seen));
    benchmark::DoNotOptimize(Seen);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_FloorConstructAndDestroy);

std::unique_ptr<FObjectPeer>& PeerMade()
{
    static std::unique_ptr<FObjectPeer> Made;
    return Made;
}

FObjectPeer& Peer()
{
    return *PeerMade();
}

// The population grown to Count objects, and the peer and the floor's targets made again for
// it (the peer's keys are the population's strings, which move as its arrays grow).
void GrowTo(int32_t Count)
{
    PeerMade().reset();
    GrowingPopulation().GrowTo(Count);
    GPickedCount = Population().Names.size();
    PeerMade() = std::make_unique<FObjectPeer>(Population().Names, GROUP_SIZE, Population().Paths);
    MakeFloorTargets();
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

const void* PeerMakeAndFree(size_t i)
{
    Peer().MakeAndFree(TempTexts()[i % TEMP_NAMES].c_str());
    return nullptr;
}

void BM_PeerMakeAndFreeGObject(benchmark::State& State)
{
    size_t Counter = 0;
    for (auto _ : State)
        PeerMakeAndFree(Counter++);
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_PeerMakeAndFreeGObject);

// The lookups' chains are memory-bound: figures taken one benchmark after another swing with
// what the caches and the memory held at the time. Each lookup is also timed in rounds taken
// in turn with its floor's, a round asking for every object once (and making and destroying as
// many objects).
template<class TLookup> double LookupRound(TLookup Lookup)
{
    return CpuSecondsOf([&] {
        size_t Counter = 0;
        for (size_t n = 0; n < GPickedCount; n++)
            benchmark::DoNotOptimize(Lookup(Pick(Counter)));
    });
}

const void* PeerFindInItsGroup(size_t i)
{
    return Peer().FindInGroup(i / GROUP_SIZE, Population().Names[i].c_str());
}

const void* PeerFindByDottedPath(size_t i)
{
    return Peer().FindByPath(Population().Paths[i].c_str());
}

const void* PeerFindMissingName(size_t /*i*/)
{
    return Peer().FindInGroup(0, "NoSuchThing");
}

void CompareLookupsWithPeersAndFloors()
{
    uint32_t Seen = 0;
    const double Scale = 1e9 / double(GPickedCount);
    const std::string Among = " among " + std::to_string(GPickedCount) + " objects";
    const auto InTurn = [&](const char* Lookup, auto Ours, const char* PeerName, auto PeerLookup, auto Floor) {
        const std::string What = Lookup + Among;
        const auto OursRound = [&] { return LookupRound(Ours); };
        const auto Peers = [&] { return LookupRound(PeerLookup); };
        const auto Floors = [&] { return LookupRound([&](size_t i) { return Floor(i, Seen); }); };
        // A round of each first, not counted: the first rounds of a lookup meet its objects,
        // names and texts out of the caches, which later rounds do not, and took up to half
        // as long again as those.
        OursRound();
        Peers();
        Floors();
        CompareInTurn(What.c_str(), OursRound, PeerName, Peers, Scale, "ns");
        CompareInTurn(What.c_str(), OursRound, "its floor", Floors, Scale, "ns");
    };
    const char* Table = "GLib hash table";
    InTurn("find an object in its outer", FindInItsOuter, Table, PeerFindInItsGroup, FloorFindInItsOuter);
    InTurn("find an object by dotted path", FindByDottedPath, Table, PeerFindByDottedPath, FloorFindByDottedPath);
    InTurn("find a missing name", FindMissingName, Table, PeerFindMissingName, FloorFindMissingName);
    InTurn("make and destroy an object", MakeAndDestroy, "GObject", PeerMakeAndFree, FloorMakeAndDestroy);
    benchmark::DoNotOptimize(Seen);
}
} // namespace

int main(int argc, char** argv)
{
    std::printf("peer: GLib's hash tables holding the same objects, and GObject's making and freeing of an object; "
                "floor: the name table's and the object hash's chains walked to the same entries and objects.\n");
    static FMallocWindows Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    StartCompiledInObjects();
    for (const int32_t Count : POPULATION_SIZES)
    {
        GrowTo(Count);
        if (Count == BENCHMARKED_SIZE)
            RunRegisteredBenchmarks(argc, argv);
        CompareLookupsWithPeersAndFloors();
    }
    return 0;
}
