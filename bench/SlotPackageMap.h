// A package map for the network benchmarks whose objects travel as their slot in the object
// table: every object has a net index, so a class made by the benchmark itself has its field
// numbering too. Each benchmark is one program, so one of its files includes this.
#pragma once

#include "NetStandInClasses.h"
#include "VoNetClasses.h"

class UBenchPackageMap : public UPackageMap
{
    DECLARE_CLASS(UBenchPackageMap, UPackageMap)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    static constexpr uint32_t MAP_MAX = 1u << 20;

    UBOOL SerializeObject(FArchive& Ar, UClass*, UObject*& Object) override
    {
        uint32_t Slot = Object && !Ar.IsLoading() ? static_cast<uint32_t>(Object->GetIndex()) + 1 : 0;
        Ar.SerializeInt(Slot, MAP_MAX);
        if (Ar.IsLoading()) // a demo's playback reads what the recording wrote
            Object = Slot && Slot <= static_cast<uint32_t>(GObjObjects.Num()) ? GObjObjects(Slot - 1) : nullptr;
        return 1;
    }
    UBOOL CanSerializeObject(UObject*) override { return 1; }
    int32_t ObjectToIndex(UObject* Object) override { return Object ? Object->GetIndex() : INDEX_NONE; }
};
VO_CLASS_SCHEMA_OF(UBenchPackageMap, VO_NO_PROPERTIES)

VO_IMPLEMENT_CLASS(GNetStandInPackage, UBenchPackageMap, UPackageMap, 0, UObject, System, Default)
