// The network package map: how object references and names travel on a connection.
//
// Both ends of a connection load the same packages, so the exports and names of the packages
// in the map's list are numbered identically on both sides: `Compute` gives each package's
// exports the network indices from its record's ObjectBase on, and its names those from
// NameBase on (a name in several packages takes the first one's index). A peer whose file of
// a package is older shares only the objects and names of its generation. The map also keeps,
// per class, the numbering of the class's replicated fields (`FClassCache`), which addresses
// properties and remote functions on the wire.
//
// A driver keeps one master map and gives each connection a copy; the base map carries no
// object traffic itself (its object operations are fatal errors), the level package map of
// the networking code does. Main thread only.
#pragma once

#include "VoClass.h"
#include "VoLinker.h"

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
    int32_t LocalGeneration = 0;  // generations of the local file
    int32_t RemoteGeneration = 0; // the peer's; 0 until received (then the local count holds)
    uint32_t PackageFlags = 0;
};

// One replicated field of a class: its network index among all fields of the class and its
// supers, and the slot of its replication condition (-1 for functions).
struct FFieldCache
{
    UField* Field = nullptr;
    int32_t NetIndex = INDEX_NONE;
    int32_t ConditionSlot = INDEX_NONE;
};

// The network numbering of one class's replicated fields, after all of its super class's.
struct FClassCache
{
    // The replicated properties compared generically, the super's first (entries of this
    // cache and of the super caches).
    TArray<FFieldCache*> ComparedProperties;
    int32_t FirstFieldIndex = 0;
    FClassCache* SuperCache = nullptr;
    int32_t ConditionCount = 0; // condition slots so far, the super's included
    UClass* Class = nullptr;
    TArray<FFieldCache> Entries; // own fields, exactly sized: EntryMap points into it
    TMap<UField*, FFieldCache*> EntryMap;

    // The maximum of field indices on the wire.
    int32_t GetMaxIndex() const { return FirstFieldIndex + Entries.Num(); }
    // The entry of a field of this class or a super class, or null.
    FFieldCache* FindField(UField* Field);
};

class UPackageMap : public UObject
{
    DECLARE_CLASS(UPackageMap, UObject)

public:
    UPackageMap() {}

    void Destroy() override;
    void Serialize(FArchive& Ar) override;

    // The object operations of the connection's map; calling them on the base map is fatal.
    virtual UBOOL CanSerializeObject(UObject* Object);
    virtual UBOOL SerializeObject(FArchive& Ar, UClass* Class, UObject*& Object);
    // Writes or reads a name as its network index below MaxNameIndex + 1, MaxNameIndex
    // standing for a name no package has. Writing: whether a real index went; reading
    // yields None for anything unnumbered.
    virtual UBOOL SerializeName(FArchive& Ar, FName& Name);
    // The object's network index: -1 for null, for an object not loaded from a package of
    // the list, and for an export beyond its package's numbered count.
    virtual int32_t ObjectToIndex(UObject* Object);
    // The object of a network index, or null; with Load set, an export not made yet is
    // created (not loaded: that happens at the end of the load bracket).
    virtual UObject* IndexToObject(int32_t Index, UBOOL Load);
    // Adds the package of the linker, with the loaded top-level packages it imports; the
    // record's index, or -1 for a package that is never shared. Compute must follow.
    virtual int32_t AddLinker(ULinkerLoad* Linker);
    // Numbers the exports and names of every package of the list, in order.
    virtual void Compute();
    virtual int32_t GetMaxObjectIndex() { return MaxObjectIndex; }
    // The class's field numbering, built on first use; null for a class without a network
    // index.
    virtual FClassCache* GetClassCache(UClass* Class);
    // Whether a package of the list is this package object.
    virtual UBOOL HasPackage(UObject* Package);

    // Takes over another map's list and numbering (not its class caches: this map builds its
    // own, so each map frees only what it made).
    void Copy(UPackageMap* Other);
    // Adds every package of another map and numbers the list.
    void CopyLinkers(UPackageMap* Other);

    TArray<FPackageInfo> List; // the order defines the numbering
    TMap<ULinkerLoad*, int32_t> LinkerMap; // linker to its index in List
    TMap<UClass*, FClassCache*> ClassCacheMap; // owns the records
    TArray<int32_t> NameIndices; // by global name index: network name index or -1
    int32_t MaxObjectIndex;
    int32_t MaxNameIndex;

private:
    // Frees every class cache and empties the map of them.
    void FreeClassCaches();
    FClassCache* BuildClassCache(UClass* Class);
    // NameIndices for the numbered list: the network index of each global name of its packages.
    void NumberNames();
    // The record holding network index Index of a numbering: the record's index with Index
    // made relative to it, or -1 past the end.
    int32_t RecordOf(int32_t& Index, int32_t FPackageInfo::*Count) const;
};

static_assert(sizeof(UPackageMap) == 176);
