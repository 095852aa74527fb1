/*
 * Fallback package map: serialising an object reports an error, and every index lookup gives -1.
 */
#include "VoPackageMap.h"

UBOOL UPackageMap::SerializeObject(FArchive&, UClass*, UObject*&)
{
    GError->Logf("Unexpected UPackageMap::SerializeObject");
    return 1;
}

int32_t UPackageMap::ObjectToIndex(UObject*)
{
    return -1;
}
