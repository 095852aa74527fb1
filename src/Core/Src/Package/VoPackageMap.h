// The network package map: how object references travel on a connection's bit stream.
//
// Both ends of a connection load the same packages, so the exports and names of the packages
// in the map's list are numbered identically on both sides: a package's exports take the
// network indices from its record's ObjectBase on. Core holds the base class with the list
// and the lookups that need no traffic; the networking code fills and numbers the list and
// derives the per-connection map that carries references.
#pragma once

#include "VoClass.h"
#include "VoLinker.h"

struct FClassCache;

// One package of the map.
struct FPackageInfo
{
    FString Url;                 // the file name of a downloadable package, else empty
    ULinkerLoad* Linker = nullptr;
    UObject* Parent = nullptr;   // the package object
    FGuid Guid;
    int32_t FileSize = 0;
    int32_t ObjectBase = INDEX_NONE; // network index of the first export; -1 until numbered
    int32_t ObjectCount = INDEX_NONE;
    int32_t NameBase = INDEX_NONE;
    int32_t NameCount = INDEX_NONE;
    int32_t LocalGeneration = 0;
    int32_t RemoteGeneration = 0;
    uint32_t PackageFlags = 0;
};

class UPackageMap : public UObject
{
    DECLARE_CLASS(UPackageMap, UObject)

public:
    UPackageMap() {}

    // Writes or reads one reference of class Class; whether it was fully expressed. The base
    // map carries no traffic: calling it is a fatal error.
    virtual UBOOL SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object);
    // The object's network index: -1 for null, for an object not loaded from a package of
    // the list, and for an export beyond its package's numbered count.
    virtual int32_t ObjectToIndex(UObject* Object);
    // Whether a package of the list is this package object.
    virtual UBOOL HasPackage(UObject* Package);

    TArray<FPackageInfo> List; // the order defines the numbering
    TMap<ULinkerLoad*, int32_t> LinkerMap; // linker to its index in List
    TMap<UClass*, FClassCache*> ClassCacheMap;
    TArray<int32_t> NameIndices; // by global name index: network name index or -1
    int32_t MaxObjectIndex;
    int32_t MaxNameIndex;
};

static_assert(sizeof(UPackageMap) == 176);
