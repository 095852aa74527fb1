// A full garbage collection over 10000, 100000 and 1000000 objects holding ten object
// references each, on the pooled allocator, against Lua 5.4's full collection of as many
// tables holding as many references.
//
// Every object holds ten references: the first to the next object (so that one root reaches
// them all and the collection frees nothing), the other nine spread over the whole set. Each
// iteration tags every object and reference from the roots and runs the purge's passes. One
// population lives at a time: a collection walks every object there is. The Lua program
// builds the same graph of tables, keeps only the first, and times collectgarbage('collect')
// with os.clock after one untimed collection, as ours is timed after one; main compares the two
// CPU time against CPU time (see BenchSupport.h).
//
// The collector's passes are fixed: every object's and every name's flags set first, the
// walk from the roots reading each reference's object, two passes over every object and one
// over every name to purge. A collection is then compared with its floor, those passes done
// as plain loops over the same objects and names: flags set, the graph walked from the root
// with a stack (each reference's object read and, when first met, its flags and its name's
// flag cleared), and every object's flags read twice and every name's once. Lua touches a
// table once to mark it and once to sweep it, and has no names to keep.
//
// The passes step over the empty slots of the object and name tables as the collector's do,
// a word of 64 slots at a time. A last row collects the smallest population after the largest
// was made and freed, which leaves both tables as large as they ever were and nearly empty:
// what a collection costs after a big level is gone.
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "FMallocWindows.h"
#include "Object/VoObjPrivate.h"
#include "VoClass.h"
#include "VoPackage.h"
#include "VoProp.h"

namespace
{
constexpr int32_t REFERENCES_PER_OBJECT = 10;
constexpr int32_t POPULATION_SIZES[] = {10000, 100000, 1000000};

// The i-th object's k-th reference, as an index into the population: in 64 bits, since i and
// the multipliers overflow 32 from about 270000 objects.
int32_t ReferencedIndex(int64_t i, int64_t k, int64_t Count)
{
    return int32_t(k == 0 ? (i + 1) % Count : (i * 7919 + k * 104729) % Count);
}

// The class of the objects, made once and rooted.
struct FLinkedClass
{
    UClass* Class = nullptr;
    UObjectProperty* Refs = nullptr;

    FLinkedClass()
    {
        UPackage* Package = UObject::FindOrCreatePackage(nullptr, "GarbageBench");
        Class = static_cast<UClass*>(
            UObject::ConstructObject(UClass::StaticClass(), Package, FName("Linked"), 0, nullptr, GError));
        Class->SuperField = UObject::StaticClass();
        Class->ClassConstructor = UObject::ClassConstructor;
        Class->FriendlyName = Class->GetFName();
        Refs = static_cast<UObjectProperty*>(
            UObject::ConstructObject(UObjectProperty::StaticClass(), Class, FName("Refs"), 0, nullptr, GError));
        Refs->ArrayDim = REFERENCES_PER_OBJECT;
        Refs->PropertyClass = UObject::StaticClass();
        Class->Children = Refs;
        FArchive Plain;
        Class->Link(Plain, 1);
        Class->Defaults.AddZeroed(Class->GetPropertiesSize());
        UObject::InitClassDefaults(Class->Defaults.GetData(), Class);
        UObject::AddRootObject(Class);
    }

    UObject*& Reference(UObject* Object, int32_t k) const
    {
        return reinterpret_cast<UObject**>(reinterpret_cast<uint8_t*>(Object) + Refs->Offset)[k];
    }
};

const FLinkedClass& Linked()
{
    static const FLinkedClass Made;
    return Made;
}

// Count objects reachable from one root while it lives; its end lets a collection free them.
class FPopulation
{
public:
    explicit FPopulation(int32_t Count)
    {
        UPackage* Package = UObject::FindOrCreatePackage(nullptr, "GarbageBench");
        std::vector<UObject*> Objects(size_t(Count), nullptr);
        for (UObject*& Object : Objects)
            Object = UObject::ConstructObject(Linked().Class, Package, FName(), 0, nullptr, GError);
        for (int32_t i = 0; i < Count; i++)
            for (int32_t k = 0; k < REFERENCES_PER_OBJECT; k++)
                Linked().Reference(Objects[size_t(i)], k) = Objects[size_t(ReferencedIndex(i, k, Count))];
        Root = Objects[0];
        UObject::AddRootObject(Root);
    }
    UObject* GetRoot() const { return Root; }

    ~FPopulation()
    {
        UObject::RemoveRootObject(Root);
        UObject::GarbageCollect(RF_Native);
    }
    FPopulation(const FPopulation&) = delete;
    FPopulation& operator=(const FPopulation&) = delete;

private:
    UObject* Root = nullptr;
};

int32_t LiveObjects()
{
    int32_t Count = 0;
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
        Count += GObjObjects(i) != nullptr;
    return Count;
}

void BM_FullCollection(benchmark::State& State)
{
    const int32_t Count = int32_t(State.range(0));
    const FPopulation Population(Count);
    const int32_t ObjectsBefore = LiveObjects();
    for (auto _ : State)
        UObject::GarbageCollect(RF_Native);
    if (LiveObjects() != ObjectsBefore || GGarbageRefs < int64_t(Count) * REFERENCES_PER_OBJECT)
        State.SkipWithError("the collection freed live objects or missed references");
    State.counters["refs"] = double(GGarbageRefs);
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_FullCollection)->Arg(POPULATION_SIZES[0])->Arg(POPULATION_SIZES[1])->Arg(POPULATION_SIZES[2])
    ->Unit(benchmark::kMillisecond);

FNameEntry* EntryOf(const UObject* Object)
{
    return FName::GetEntry(Object->GetFName().GetIndex());
}

// Flags every object and every name as a collection starts.
void FlagAllAsUnreached()
{
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
        GObjObjects(i)->SetFlags(RF_Unreachable | RF_GarbageTag);
    for (int32_t i = FName::NextEntryFrom(0); i < FName::GetMaxNames(); i = FName::NextEntryFrom(i + 1))
        FName::GetEntry(i)->Flags |= RF_Unreachable;
}

// Clears the flags of what the root reaches, depth first with a stack of objects to walk.
void WalkFrom(UObject* Root, std::vector<UObject*>& Stack)
{
    Root->ClearFlags(RF_Unreachable);
    Stack.assign(1, Root);
    while (!Stack.empty())
    {
        UObject* Object = Stack.back();
        Stack.pop_back();
        EntryOf(Object)->Flags &= ~uint32_t(RF_Unreachable);
        for (int32_t k = 0; k < REFERENCES_PER_OBJECT; k++)
        {
            UObject* Referenced = Linked().Reference(Object, k);
            if (Referenced && (Referenced->GetFlags() & RF_Unreachable))
            {
                Referenced->ClearFlags(RF_Unreachable);
                Stack.push_back(Referenced);
            }
        }
    }
}

// The unreached objects (read twice, as the purge's two passes do) and names.
int32_t CountUnreached()
{
    int32_t Count = 0;
    for (int32_t Pass = 0; Pass < 2; Pass++)
    {
        for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
        {
            const UObject* Object = GObjObjects(i);
            Count += (Object->GetFlags() & RF_Unreachable) && !(Object->GetFlags() & RF_Native);
        }
    }
    for (int32_t i = FName::NextEntryFrom(0); i < FName::GetMaxNames(); i = FName::NextEntryFrom(i + 1))
    {
        const FNameEntry* Entry = FName::GetEntry(i);
        Count += (Entry->Flags & RF_Unreachable) && !(Entry->Flags & RF_Native);
    }
    return Count;
}

// The CPU seconds of the floor of one collection of the population.
double FloorSeconds(UObject* Root)
{
    std::vector<UObject*> Stack;
    Stack.reserve(size_t(GObjObjects.Num()));
    int32_t Unreached = 0;
    const double Seconds = CpuSecondsOf([&] {
        FlagAllAsUnreached();
        WalkFrom(Root, Stack);
        Unreached = CountUnreached();
    });
    benchmark::DoNotOptimize(Unreached);
    return Seconds;
}

// The same graph of Count tables in Lua, after one of FreedBefore tables was made and freed;
// the program writes the seconds of one full collection.
std::string LuaCollectionProgram(int32_t Count, int32_t FreedBefore)
{
    return "local function build(n) local t = {} "
           "  for i = 1, n do t[i] = {} end "
           "  for i = 0, n - 1 do local o = t[i + 1] o[1] = t[(i + 1) % n + 1] "
           "    for k = 1, 9 do o[k + 1] = t[(i * 7919 + k * 104729) % n + 1] end end "
           "  return t[1] end "
           "build(" + std::to_string(FreedBefore) + ") collectgarbage('collect') "
           "local root = build(" + std::to_string(Count) + ") collectgarbage('collect') "
           "local c = os.clock() collectgarbage('collect') io.write(os.clock() - c) "
           "assert(root[1])";
}

// A collection of Count objects, after a population of FreedBefore objects (none when 0) was
// made and freed, beside Lua's and beside its floor.
void CompareCollection(int32_t Count, int32_t FreedBefore)
{
    if (FreedBefore)
        FPopulation{FreedBefore}; // made, and freed as it ends
    const FPopulation Population(Count);
    std::string What = "full collection of " + std::to_string(Count) + " objects";
    if (FreedBefore)
        What += " after " + std::to_string(FreedBefore) + " were freed";
    // The Lua program collects once before the collection it times, whose heap is then in the
    // caches; ours does the same, or it would time a heap that the Lua process just pushed out.
    const auto Ours = [] {
        UObject::GarbageCollect(RF_Native);
        return CpuSecondsOf([] { UObject::GarbageCollect(RF_Native); });
    };
    CompareInTurn(
        What.c_str(), Ours, "lua5.4", [=] { return LuaSeconds(LuaCollectionProgram(Count, FreedBefore)); },
        1e9 / Count, "ns/object");
    CompareInTurn(What.c_str(), Ours, "its floor", [&Population] { return FloorSeconds(Population.GetRoot()); },
                  1e9 / Count, "ns/object");
}

void CompareWithLua()
{
    for (const int32_t Count : POPULATION_SIZES)
        CompareCollection(Count, 0);
    CompareCollection(POPULATION_SIZES[0], POPULATION_SIZES[2]);
}
} // namespace

int main(int argc, char** argv)
{
    static FMallocWindows Malloc;
    StartObjectBench(Malloc);
    RunRegisteredBenchmarks(argc, argv);
    CompareWithLua();
    return 0;
}
