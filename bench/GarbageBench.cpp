// A full garbage collection over 100000 objects holding 1000000 object references, on the
// pooled allocator.
//
// Every object holds ten references: the first to the next object (so that one root reaches
// them all and the collection frees nothing), the other nine spread over the whole set. Each
// iteration tags every object and reference from the roots and runs the purge's passes.
#include "BenchSupport.h"
#include "FMallocWindows.h"
#include "Object/VoObjPrivate.h"
#include "VoClass.h"
#include "VoPackage.h"
#include "VoProp.h"

namespace
{
constexpr int32_t OBJECT_COUNT = 100000;
constexpr int32_t REFERENCES_PER_OBJECT = 10;

struct FPopulation
{
    UClass* Class = nullptr;
    UObjectProperty* Refs = nullptr;
};

UObject*& Reference(UObject* Object, const FPopulation& Population, int32_t k)
{
    return reinterpret_cast<UObject**>(reinterpret_cast<uint8_t*>(Object) + Population.Refs->Offset)[k];
}

FPopulation MakePopulation()
{
    FPopulation Result;
    UPackage* Package = UObject::FindOrCreatePackage(nullptr, "GarbageBench");
    Result.Class = static_cast<UClass*>(
        UObject::ConstructObject(UClass::StaticClass(), Package, FName("Linked"), 0, nullptr, GError));
    Result.Class->SuperField = UObject::StaticClass();
    Result.Class->ClassConstructor = UObject::ClassConstructor;
    Result.Class->FriendlyName = Result.Class->GetFName();
    Result.Refs = static_cast<UObjectProperty*>(
        UObject::ConstructObject(UObjectProperty::StaticClass(), Result.Class, FName("Refs"), 0, nullptr, GError));
    Result.Refs->ArrayDim = REFERENCES_PER_OBJECT;
    Result.Refs->PropertyClass = UObject::StaticClass();
    Result.Class->Children = Result.Refs;
    FArchive Plain;
    Result.Class->Link(Plain, 1);
    Result.Class->Defaults.AddZeroed(Result.Class->GetPropertiesSize());
    UObject::InitClassDefaults(Result.Class->Defaults.GetData(), Result.Class);
    UObject::AddRootObject(Result.Class);

    UObject** Objects = new UObject*[OBJECT_COUNT];
    for (int32_t i = 0; i < OBJECT_COUNT; i++)
        Objects[i] = UObject::ConstructObject(Result.Class, Package, FName(), 0, nullptr, GError);
    for (int32_t i = 0; i < OBJECT_COUNT; i++)
    {
        Reference(Objects[i], Result, 0) = Objects[(i + 1) % OBJECT_COUNT];
        for (int32_t k = 1; k < REFERENCES_PER_OBJECT; k++)
            Reference(Objects[i], Result, k) = Objects[(i * 7919 + k * 104729) % OBJECT_COUNT];
    }
    UObject::AddRootObject(Objects[0]);
    delete[] Objects;
    return Result;
}

int32_t LiveObjects()
{
    int32_t Count = 0;
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
        Count += GObjObjects(i) != nullptr;
    return Count;
}

void BM_FullCollection(benchmark::State& State)
{
    [[maybe_unused]] static const FPopulation Population = MakePopulation(); // made once, kept alive by its roots
    const int32_t ObjectsBefore = LiveObjects();
    for (auto _ : State)
        UObject::GarbageCollect(RF_Native);
    if (LiveObjects() != ObjectsBefore || GGarbageRefs < OBJECT_COUNT * REFERENCES_PER_OBJECT)
        State.SkipWithError("the collection freed live objects or missed references");
    State.counters["refs"] = GGarbageRefs;
    State.SetItemsProcessed(State.iterations() * OBJECT_COUNT);
}
BENCHMARK(BM_FullCollection)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    static FMallocWindows Malloc;
    StartObjectBench(Malloc);
    RunRegisteredBenchmarks(argc, argv);
    return 0;
}
