#include "VoPackageMap.h"

UBOOL UPackageMap::SerializeObject(FArchive&, UClass*, UObject*&)
{
    appErrorf("Unexpected UPackageMap::SerializeObject");
}

int32_t UPackageMap::ObjectToIndex(UObject* Object)
{
    if (!Object || !Object->GetLinker() || Object->GetLinkerIndex() == INDEX_NONE)
        return INDEX_NONE;
    const int32_t* Found = LinkerMap.Find(Object->GetLinker());
    if (!Found)
        return INDEX_NONE;
    const FPackageInfo& Info = List(*Found);
    return Object->GetLinkerIndex() < Info.ObjectCount ? Info.ObjectBase + Object->GetLinkerIndex() : INDEX_NONE;
}

UBOOL UPackageMap::HasPackage(UObject* Package)
{
    for (int32_t i = 0; i < List.Num(); i++)
    {
        if (List(i).Parent == Package)
            return 1;
    }
    return 0;
}
