// The network package map: the package list and its numbering, object and name indices,
// and the class caches of replicated fields.
#include "VoPackageMap.h"

#include <algorithm>

#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoPackage.h"
#include "VoProp.h"

namespace
{
// Moves a linker reference through an object archive; a loaded reference that is not a
// linker reads as null.
void SerializeLinker(FArchive& Ar, ULinkerLoad*& Linker)
{
    // The archive takes a UObject reference, so the linker passes through a local; on saving, the
    // cast gives the same linker back.
    UObject* Object = Linker;
    Ar << Object;
    Linker = Cast<ULinkerLoad>(Object);
}

// A count of records about to be read or written.
int32_t SerializeCount(FArchive& Ar, int32_t Count)
{
    // A count being written passes through unchanged. A loaded count that the archive finds
    // unsound becomes 0, so the caller reads no records.
    Ar.SerializePackedIndex(Count);
    // Each record takes at least one byte.
    return !Ar.IsLoading() || Ar.IsLoadedCountSound(Count, 1) ? Count : 0;
}
}

// Each cache maps only its own class's fields, so inherited ones are found by walking up the
// SuperCache chain. Null when no class on the chain has the field.
FFieldCache* FClassCache::FindField(UField* Field)
{
    for (FClassCache* Cache = this; Cache; Cache = Cache->SuperCache)
    {
        if (FFieldCache** Found = Cache->EntryMap.Find(Field))
            return *Found;
    }
    return nullptr;
}

void UPackageMap::Destroy()
{
    Super::Destroy();
    FreeClassCaches();
}

// The map owns its caches. They point at each other through SuperCache and ComparedProperties, so
// they are freed together, and no FFieldCache pointer obtained from them may be used afterwards.
void UPackageMap::FreeClassCaches()
{
    for (int32_t i = 0; i < ClassCacheMap.Num(); i++)
        delete ClassCacheMap.ValueAt(i);
    ClassCacheMap.Empty();
}

UBOOL UPackageMap::CanSerializeObject(UObject*)
{
    GError->Logf("Unexpected UPackageMap::CanSerializeObject");
    return 1;
}

UBOOL UPackageMap::SerializeObject(FArchive&, UClass*, UObject*&)
{
    appErrorf("Unexpected UPackageMap::SerializeObject");
}

// Finds the record whose run holds a network index and leaves in Index the position within that
// record. With counts 10 and 5, index 12 gives record 1 and Index 2. Callers must rule out
// negative indices, which would match the first record with a positive count.
int32_t UPackageMap::RecordOf(int32_t& Index, int32_t FPackageInfo::*Count) const
{
    for (int32_t i = 0; i < List.Num(); i++)
    {
        if (Index < List(i).*Count)
            return i;
        Index -= List(i).*Count;
    }
    return INDEX_NONE;
}

UBOOL UPackageMap::SerializeName(FArchive& Ar, FName& Name)
{
    if (Ar.IsLoading())
    {
        uint32_t Value = 0;
        // The value MaxNameIndex stands for a name without a network index, so the range written
        // and read has one value more than there are numbered names.
        Ar.SerializeInt(Value, static_cast<uint32_t>(MaxNameIndex) + 1);
        Name = NAME_None;
        int32_t Index = static_cast<int32_t>(Value);
        // A failed read or the reserved value leaves Name at None, and loading still returns 1.
        if (Value < static_cast<uint32_t>(MaxNameIndex) && !Ar.IsError())
        {
            const int32_t Record = RecordOf(Index, &FPackageInfo::NameCount);
            if (Record != INDEX_NONE && List(Record).Linker && Index < List(Record).Linker->NameMap.Num())
                Name = List(Record).Linker->NameMap(Index);
        }
        return 1;
    }
    const int32_t Global = Name.GetIndex();
    // Names made after the table was built can have a global index past its end, so the range is
    // tested before the lookup.
    const bool Numbered = Global >= 0 && Global < NameIndices.Num() && NameIndices(Global) != INDEX_NONE;
    uint32_t Value = static_cast<uint32_t>(Numbered ? NameIndices(Global) : MaxNameIndex);
    Ar.SerializeInt(Value, static_cast<uint32_t>(MaxNameIndex) + 1);
    return Numbered;
}

int32_t UPackageMap::ObjectToIndex(UObject* Object)
{
    if (!Object || !Object->GetLinker() || Object->GetLinkerIndex() == INDEX_NONE)
        return INDEX_NONE;
    const int32_t* Found = LinkerMap.Find(Object->GetLinker());
    if (!Found)
        return INDEX_NONE;
    const FPackageInfo& Info = List(*Found);
    // An export's network index is its package's base plus its place in the export table: with
    // base 100 and count 40, export 7 is 107 and export 40 has none.
    return Object->GetLinkerIndex() < Info.ObjectCount ? Info.ObjectBase + Object->GetLinkerIndex() : INDEX_NONE;
}

UObject* UPackageMap::IndexToObject(int32_t Index, UBOOL Load)
{
    if (Index < 0)
        return nullptr;
    const int32_t Record = RecordOf(Index, &FPackageInfo::ObjectCount);
    ULinkerLoad* Linker = Record != INDEX_NONE ? List(Record).Linker : nullptr;
    // RecordOf has turned Index into a place in this package's export table, which is what
    // CreateExport and the log message below take as well.
    if (!Linker || Index >= Linker->ExportMap.Num())
        return nullptr;
    UObject* Object = Linker->ExportMap(Index)._Object;
    // Without Load, only an object that already exists is returned; a null result then does not
    // mean that the index is bad.
    if (Object || !Load)
        return Object;
    // The index comes from a peer: a damaged export is no object, not the end of the game.
    BeginLoad();
    try
    {
        Object = Linker->CreateExport(Index);
    }
    catch (const char* Error)
    {
        FCaughtText Text(Error);
        // BeginLoad has already run, so the failure path must end the load too before it returns.
        EndLoad();
        GLog->Logf(NAME_DevNet, "Export %i of %s not created: %s", Index, *Linker->Filename, *Text);
        return nullptr;
    }
    EndLoad();
    return Object;
}

// Adds a linker's package and, depth first, the loaded packages it imports; returns its place in
// List. A package marked PKG_NoNetwork gets no record, and its imports are not visited from here.
// New records stay unnumbered until Compute runs.
int32_t UPackageMap::AddLinker(ULinkerLoad* Linker)
{
    if (Linker->Summary.PackageFlags & PKG_NoNetwork)
        return INDEX_NONE;
    for (int32_t i = 0; i < List.Num(); i++)
    {
        // Besides keeping the list free of duplicates, this ends the recursion when packages
        // import each other, because a record is added before its imports are followed.
        if (List(i).Parent == Linker->LinkerRoot)
            return i;
    }
    const int32_t Index = List.Num();
    FPackageInfo& Info = *new (List) FPackageInfo;
    if (Linker->Summary.PackageFlags & PKG_Downloadable)
        Info.Url = Linker->Filename;
    Info.Linker = Linker;
    Info.Parent = Linker->LinkerRoot;
    Info.Guid = Linker->Summary.Guid;
    Info.FileSize = Linker->Loader->TotalSize();
    Info.PackageFlags = Linker->Summary.PackageFlags;
    // The loaded packages it imports come after it (Info may move from here on).
    for (int32_t i = 0; i < Linker->ImportMap.Num(); i++)
    {
        const FImportEntry& Import = Linker->ImportMap(i);
        // Only imports that are themselves top-level packages matter here; classes and objects
        // inside packages are passed over.
        if (Import.ClassName != NAME_Package || Import.PackageIndex != 0)
            continue;
        for (int32_t j = 0; j < GObjLoaders.Num(); j++)
        {
            ULinkerLoad* Loader = GetLoader(j);
            if (Loader->LinkerRoot->GetFName() == Import.ObjectName)
                AddLinker(Loader);
        }
    }
    return Index;
}

// Gives each package a consecutive run of object and name indices in list order: export counts 10
// and 5 give bases 0 and 10 and a MaxObjectIndex of 15. It must run again after the list changes,
// and every record needs a linker.
void UPackageMap::Compute()
{
    for (int32_t i = 0; i < List.Num(); i++)
        check(List(i).Linker);
    LinkerMap.Empty();
    MaxObjectIndex = 0;
    MaxNameIndex = 0;
    for (int32_t i = 0; i < List.Num(); i++)
    {
        FPackageInfo& Info = List(i);
        ULinkerLoad* Linker = Info.Linker;
        Info.ObjectBase = MaxObjectIndex;
        Info.NameBase = MaxNameIndex;
        Info.ObjectCount = Linker->ExportMap.Num();
        Info.NameCount = Linker->NameMap.Num();
        Info.LocalGeneration = Linker->Summary.Generations.Num();
        // The peer's count comes off the wire: a negative one names no generation.
        if (Info.RemoteGeneration < 0)
        {
            GLog->Logf(NAME_DevNet, "Package %s: remote generation %i ignored, using the local %i",
                       Info.Parent ? Info.Parent->GetName() : "None", Info.RemoteGeneration, Info.LocalGeneration);
            Info.RemoteGeneration = 0;
        }
        // Zero means that no remote generation was given, so the local one is assumed and the full
        // counts stand.
        if (Info.RemoteGeneration == 0)
            Info.RemoteGeneration = Info.LocalGeneration;
        // Generations are counted from 1 but stored from 0: a peer at 2 against a local 3 is
        // limited by Generations(1). A peer with a newer file leaves the local counts as they are.
        if (Info.RemoteGeneration < Info.LocalGeneration)
        {
            // An older peer file shares what its generation had (a damaged count, nothing).
            const FGenerationInfo& Generation = Linker->Summary.Generations(Info.RemoteGeneration - 1);
            Info.ObjectCount = std::clamp(Generation.ExportCount, 0, Info.ObjectCount);
            Info.NameCount = std::clamp(Generation.NameCount, 0, Info.NameCount);
        }
        MaxObjectIndex += Info.ObjectCount;
        MaxNameIndex += Info.NameCount;
        LinkerMap.Add(Linker, i);
    }
    // Needs the NameBase and NameCount of every record, so it comes after the loop.
    NumberNames();
}

// The table reaches only as far as the list's names do: the name table also holds every name
// made up since the packages loaded (a server's connections and channels make thousands a
// player), and a table over all of them would cost each connection 4 bytes for each.
void UPackageMap::NumberNames()
{
    // The first pass finds the table's size. With no names at all Highest stays -1 and the table
    // is empty.
    int32_t Highest = INDEX_NONE;
    for (int32_t i = 0; i < List.Num(); i++)
        for (int32_t j = 0; j < List(i).NameCount; j++)
            Highest = std::max(Highest, List(i).Linker->NameMap(j).GetIndex());
    NameIndices.Empty(Highest + 1);
    for (int32_t i = 0; i <= Highest; i++)
        NameIndices.AddItem(INDEX_NONE);
    for (int32_t i = 0; i < List.Num(); i++)
    {
        const FPackageInfo& Info = List(i);
        for (int32_t j = 0; j < Info.NameCount; j++)
        {
            const int32_t Global = Info.Linker->NameMap(j).GetIndex();
            // A name that several packages hold keeps its first index. If it is 3 in one package
            // and 52 in a later one, 3 is written, though reading 52 would still give the same
            // name.
            if (NameIndices(Global) == INDEX_NONE)
                NameIndices(Global) = Info.NameBase + j;
        }
    }
}

FClassCache* UPackageMap::GetClassCache(UClass* Class)
{
    if (FClassCache** Found = ClassCacheMap.Find(Class))
        return *Found;
    // A class without a network index gets null and no entry in the map, so it is looked at again
    // on the next call.
    return ObjectToIndex(Class) != INDEX_NONE ? BuildClassCache(Class) : nullptr;
}

// The class's record joins the map before its super class is looked at; the super's numbering
// comes first, then this class's own replicated fields that have a network index.
FClassCache* UPackageMap::BuildClassCache(UClass* Class)
{
    auto* Cache = new FClassCache;
    Cache->Class = Class;
    ClassCacheMap.Add(Class, Cache);
    if (FClassCache* SuperCache = Class->GetSuperClass() ? GetClassCache(Class->GetSuperClass()) : nullptr)
    {
        Cache->SuperCache = SuperCache;
        // The copied pointers refer to entries that the super's cache owns; this class's own are
        // appended below.
        Cache->ComparedProperties = SuperCache->ComparedProperties;
        Cache->ConditionCount = SuperCache->ConditionCount;
        Cache->FirstFieldIndex = SuperCache->GetMaxIndex();
    }
    int32_t Numbered = 0;
    for (int32_t i = 0; i < Class->NetFields.Num(); i++)
        Numbered += ObjectToIndex(Class->NetFields(i)) != INDEX_NONE;
    Cache->Entries.Empty(Numbered);
    for (int32_t i = 0; i < Class->NetFields.Num(); i++)
    {
        UField* Field = Class->NetFields(i);
        if (ObjectToIndex(Field) == INDEX_NONE)
            continue;
        UProperty* Property = Cast<UProperty>(Field);
        // A property gets a condition slot of its own when it is its own RepOwner or when its
        // owner has no network index, as with a null owner. The others wait for the last loop.
        // Fields that are not properties keep INDEX_NONE.
        const bool OwnCondition =
            Property && (Property->RepOwner == Property || ObjectToIndex(Property->RepOwner) == INDEX_NONE);
        // The entry's index is worked out before it is appended: with FirstFieldIndex 6, the third
        // entry gets 8.
        Cache->Entries.AddItem(FFieldCache{Field, Cache->FirstFieldIndex + Cache->Entries.Num(),
                                           OwnCondition ? Cache->ConditionCount++ : INDEX_NONE});
    }
    // Pointers into Entries are taken only now that it is complete. Adding an entry later could
    // move the array and leave EntryMap and ComparedProperties dangling.
    for (int32_t i = 0; i < Cache->Entries.Num(); i++)
        Cache->EntryMap.Add(Cache->Entries(i).Field, &Cache->Entries(i));
    for (int32_t i = 0; i < Cache->Entries.Num(); i++)
    {
        FFieldCache& Entry = Cache->Entries(i);
        UProperty* Property = Cast<UProperty>(Entry.Field);
        if (!Property)
            continue;
        if (Entry.ConditionSlot == INDEX_NONE)
        {
            // The owner may stand later in NetFields than its dependants, so sharing waits until
            // all own slots are given. If the owner has slot 4, this property gets 4 too; an owner
            // found in no cache up the chain means a new slot.
            const FFieldCache* Owner = Cache->FindField(Property->RepOwner);
            Entry.ConditionSlot = Owner ? Owner->ConditionSlot : Cache->ConditionCount++;
        }
        // Properties of classes with CLASS_ReplicationList keep their index and slot but stay out
        // of the compared list.
        if (!(Property->OwningClass()->ClassFlags & CLASS_ReplicationList))
            Cache->ComparedProperties.AddItem(&Entry);
    }
    return Cache;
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

void UPackageMap::Copy(UPackageMap* Other)
{
    if (Other == this)
        return;
    List = Other->List;
    LinkerMap = Other->LinkerMap;
    MaxObjectIndex = Other->MaxObjectIndex;
    MaxNameIndex = Other->MaxNameIndex;
    NameIndices = Other->NameIndices;
    // The caches are dropped, not copied: they hold the old numbering, and two maps owning the
    // same pointers would delete them twice.
    FreeClassCaches();
}

// Goes through AddLinker instead of copying records, so new records start from the linkers' own
// data, without the other map's remote generations, and loaded imports join as well.
void UPackageMap::CopyLinkers(UPackageMap* Other)
{
    for (int32_t i = 0; i < Other->List.Num(); i++)
    {
        if (ULinkerLoad* Linker = Other->List(i).Linker)
            AddLinker(Linker);
    }
    Compute();
}

// Of each package only Parent and Linker travel. In a record read back the other fields keep their
// defaults, so its bases and counts are -1 until Compute runs.
void UPackageMap::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    const int32_t Records = SerializeCount(Ar, List.Num());
    if (Ar.IsLoading())
    {
        List.Empty(Records);
        for (int32_t i = 0; i < Records; i++)
            new (List) FPackageInfo;
    }
    for (int32_t i = 0; i < List.Num(); i++)
    {
        Ar << List(i).Parent;
        SerializeLinker(Ar, List(i).Linker);
    }

    const int32_t Linkers = SerializeCount(Ar, LinkerMap.Num());
    if (Ar.IsLoading())
        LinkerMap.Empty();
    for (int32_t i = 0; i < Linkers; i++)
    {
        ULinkerLoad* Linker = Ar.IsLoading() ? nullptr : LinkerMap.KeyAt(i);
        int32_t Index = Ar.IsLoading() ? 0 : LinkerMap.ValueAt(i);
        SerializeLinker(Ar, Linker);
        Ar << Index;
        if (Ar.IsLoading())
            LinkerMap.Add(Linker, Index);
    }

    // Only the classes travel; a map read back builds its caches again.
    const int32_t Caches = SerializeCount(Ar, ClassCacheMap.Num());
    if (Ar.IsLoading())
        FreeClassCaches();
    for (int32_t i = 0; i < Caches; i++)
    {
        UObject* Class = Ar.IsLoading() ? nullptr : ClassCacheMap.KeyAt(i);
        // The classes read are not kept, but they must be read to move the archive past them.
        Ar << Class;
    }
}
