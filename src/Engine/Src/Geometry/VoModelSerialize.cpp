// The stored forms of the BSP model, its records and the database objects of old packages.
#include "VoModel.h"

#include "VoActor.h"
#include "VoArchive.h"
#include "VoOutputDevice.h"
#include "VoText.h"

namespace
{
// Packages up to this version keep the big arrays in database objects.
constexpr int32_t LAST_DATABASE_VERSION = 61;

// The reference is read as a plain object, so nothing here proves that it is a T. A caller that
// depends on the class has to check it afterwards, as UModel::Serialize does for Polys.
template<class T> FArchive& SerializeObject(FArchive& Ar, T*& Object)
{
    return Ar << reinterpret_cast<UObject*&>(Object);
}

FArchive& SerializeIndex(FArchive& Ar, int32_t& Value)
{
    Ar.SerializePackedIndex(Value);
    return Ar;
}

// The count of a database object's array, then its records: the array emptied and filled
// with fresh elements when loading.
template<class T> void SerializeDatabaseItems(FArchive& Ar, TArray<T>& Items, int32_t ShortestRecord,
                                              const UObject* Owner)
{
    int32_t Count = Items.Num();
    int32_t Ignored = Count;
    // Two counts are stored; the second is read only to move past it.
    Ar << Count << Ignored;
    // Checked before any room is reserved, so that a damaged count cannot ask for a huge
    // allocation. ShortestRecord is the fewest bytes one record can take up in the package.
    if (!Ar.IsLoadedCountSound(Count, ShortestRecord))
        appThrowf("%s holds %i records, more than its data", Owner->GetPathText(), Count);
    Items.Empty(Count);
    for (int32_t i = 0; i < Count; i++)
        Ar << *new (Items) T();
}

void SerializeZones(FArchive& Ar, int32_t NumZones, FZoneRecord (&Zones)[MAX_ZONES])
{
    // Records from NumZones on are not stored and keep the values they had, normally those of
    // ResetZoneRecords.
    for (int32_t i = 0; i < NumZones; i++)
        Ar << Zones[i];
}

void CheckZoneCount(int32_t NumZones, const UObject* Owner)
{
    // The zone table is a fixed array, so a larger count would run past its end. Zero and
    // MAX_ZONES itself are both accepted.
    if (NumZones < 0 || NumZones > MAX_ZONES)
        appThrowf("%s has %i zones, more than %i", Owner->GetPathText(), NumZones, MAX_ZONES);
}

// The database object a reference of an old package names, of the class it must have.
template<class T> T* DatabaseOf(FArchive& Ar, UObject* Object, const UModel* Model)
{
    if (!Object)
        return nullptr;
    // Must come before the cast below: an object of another class would have its bytes taken for
    // array headers.
    if (!Object->IsA(T::StaticClass()))
        appThrowf("Model %s names %s where its arrays should be", Model->GetPathText(), Object->GetPathText());
    // The object's own data has to be read first, or its arrays could still be empty when the
    // model takes them.
    Ar.Preload(Object);
    return static_cast<T*>(Object);
}

// An array of object references: a packed count, then each reference.
template<class T> void SerializeObjects(FArchive& Ar, TArray<T*>& Objects)
{
    int32_t Count = Objects.Num();
    Ar.SerializePackedIndex(Count);
    if (Ar.IsLoading())
    {
        // An unsound count gives an empty list here, where the database arrays stop the load with
        // an error.
        if (!Ar.IsLoadedCountSound(Count, 1))
            Count = 0;
        Objects.Empty(Count);
        // Each slot is null until its reference has been read.
        Objects.AddZeroed(Count);
    }
    for (int32_t i = 0; i < Objects.Num(); i++)
        SerializeObject(Ar, Objects(i));
}

template<class T> void TakeItems(TArray<T>& Into, TArray<T>& From)
{
    // Only the array headers trade places, so no element is copied and each block of memory keeps
    // a single owner. The database object is left holding whatever the model's array held before.
    appMemswap(&Into, &From, sizeof(FArray));
}
}

FArchive& operator<<(FArchive& Ar, FBspNode& Node)
{
    Ar << Node.Plane << Node.ZoneMask << Node.NodeFlags;
    if (Ar.IsLoading())
        Node.NodeFlags &= NF_LOADED_MASK;
    // The order of this list is the stored order, Back before Front; changing it would misread
    // existing packages. Each index is packed and takes at least one byte.
    for (int32_t* Index : {&Node.VertPool, &Node.Surf, &Node.Back, &Node.Front, &Node.Coplanar,
                           &Node.CollisionBound, &Node.RenderBound})
        SerializeIndex(Ar, *Index);
    return Ar << Node.BackZone << Node.FrontZone << Node.NumVertices << Node.BackLeaf << Node.FrontLeaf;
}

FArchive& operator<<(FArchive& Ar, FBspSurf& Surf)
{
    SerializeObject(Ar, Surf.Texture) << Surf.PolyFlags;
    if (Ar.IsLoading())
        Surf.PolyFlags &= ~FPoly::PF_TRANSIENT;
    for (int32_t* Index : {&Surf.BasePoint, &Surf.Normal, &Surf.TextureU, &Surf.TextureV, &Surf.LightMap,
                           &Surf.BrushPoly})
        SerializeIndex(Ar, *Index);
    Ar << Surf.PanU << Surf.PanV;
    SerializeObject(Ar, Surf.Actor);
    // A reference collector sees the decals' actors too.
    if (!Ar.IsLoading() && !Ar.IsSaving())
    {
        for (int32_t i = 0; i < Surf.Decals.Num(); i++)
            SerializeObject(Ar, Surf.Decals(i).Actor);
    }
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FVert& Vert)
{
    return SerializeIndex(SerializeIndex(Ar, Vert.PointIndex), Vert.SideIndex);
}

FArchive& operator<<(FArchive& Ar, FSurfLightMap& LightMap)
{
    Ar << LightMap.BitsOffset << LightMap.Pan;
    SerializeIndex(SerializeIndex(Ar, LightMap.UClamp), LightMap.VClamp);
    return Ar << LightMap.UScale << LightMap.VScale << LightMap.FirstLight;
}

FArchive& operator<<(FArchive& Ar, FBspLeaf& Leaf)
{
    SerializeIndex(SerializeIndex(SerializeIndex(Ar, Leaf.IndexA), Leaf.ActorLights), Leaf.ViewLights);
    return Ar << Leaf.Mask;
}

FArchive& operator<<(FArchive& Ar, FZoneRecord& Zone)
{
    if (Ar.IsLoading())
        Zone.LastSeenTime = 0.0f;
    return SerializeObject(Ar, Zone.ZoneActor) << Zone.Connectivity << Zone.Visibility;
}

// Version 61 and older store five references to database objects where newer packages store the
// arrays, shared side count and zones in place. The rest is common to both, apart from two extra
// references after the lights in the old form. The order of the steps is the stored format.
void UModel::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    const bool Databases = Ar.PackageVersion <= LAST_DATABASE_VERSION;
    UObject* DatabaseRefs[5] = {};
    if (!Databases)
    {
        if (!Ar.SkipBulkData)
            Ar << Vectors << Points << Nodes << Surfs << Verts;
        // The count is checked before the model takes it: a model whose load stops here is
        // still walked through its zone table (by the collector) until it is purged.
        int32_t ZoneCount = NumZones;
        Ar << NumSharedSides << ZoneCount;
        if (Ar.IsLoading())
            CheckZoneCount(ZoneCount, this);
        NumZones = ZoneCount;
        SerializeZones(Ar, NumZones, Zones);
    }
    else
    {
        for (UObject*& Reference : DatabaseRefs)
            Ar << Reference;
    }
    SerializeObject(Ar, Polys);
    if (Polys && !Polys->IsA(UPolys::StaticClass()))
        appThrowf("Model %s names %s as its polygons", GetPathText(), Polys->GetPathText());
    if (Databases && Ar.IsLoading())
        TakeDatabaseArrays(Ar, DatabaseRefs);
    if (Polys && !Ar.SkipBulkData)
        Ar.Preload(Polys);
    Ar << LightMaps << LightBits << Bounds << LeafHulls << Leaves;
    SerializeObjects(Ar, Lights);
    if (Databases)
    {
        // Old packages hold two more references here. They are read and thrown away, since
        // otherwise RootOutside would be read from the wrong bytes.
        UObject* Dropped[2] = {};
        Ar << Dropped[0] << Dropped[1];
    }
    Ar << RootOutside << SavedWord;
    // Comes last, when the arrays that index one another have all been read.
    if (Ar.IsLoading())
        ValidateLoaded();
}

// The references come in a fixed order: vectors, points, nodes, surfaces, vertices. The first two
// share one class, so only their position tells them apart. A null reference leaves its array as
// it was.
void UModel::TakeDatabaseArrays(FArchive& Ar, UObject* const (&Databases)[5])
{
    if (UVectors* Items = DatabaseOf<UVectors>(Ar, Databases[0], this))
        TakeItems(Vectors, Items->Items);
    if (UVectors* Items = DatabaseOf<UVectors>(Ar, Databases[1], this))
        TakeItems(Points, Items->Items);
    if (UBspNodes* Items = DatabaseOf<UBspNodes>(Ar, Databases[2], this))
    {
        TakeItems(Nodes, Items->Items);
        NumZones = Items->NumZones;
        // The count stays within the table because UBspNodes::Serialize checked it when DatabaseOf
        // loaded the object.
        for (int32_t i = 0; i < NumZones; i++)
            Zones[i] = Items->Zones[i];
    }
    if (UBspSurfs* Items = DatabaseOf<UBspSurfs>(Ar, Databases[3], this))
        TakeItems(Surfs, Items->Items);
    if (UVerts* Items = DatabaseOf<UVerts>(Ar, Databases[4], this))
    {
        TakeItems(Verts, Items->Items);
        NumSharedSides = Items->NumSharedSides;
    }
}

void UBspNodes::ConstructFields()
{
    // Makes an empty array without releasing anything the header held before.
    __builtin_memset(static_cast<void*>(&Items), 0, sizeof(Items));
    NumZones = 0;
    ResetZoneRecords(Zones);
}

void UBspNodes::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    if (!Ar.IsLoading())
        return;
    // The shortest node takes 43 bytes: 16 for the plane, 8 for the zone mask, 1 for the flags, 7
    // for seven packed indices, 3 for the two zones and the vertex count, and 8 for the two
    // leaves. A count of 100 therefore needs at least 4300 bytes.
    SerializeDatabaseItems(Ar, Items, 4 * 4 + 8 + 1 + 7 + 3 + 8, this);
    int32_t ZoneCount = 0;
    Ar.SerializePackedIndex(ZoneCount);
    CheckZoneCount(ZoneCount, this);
    NumZones = ZoneCount;
    SerializeZones(Ar, NumZones, Zones);
}

void UBspSurfs::ConstructFields()
{
    __builtin_memset(static_cast<void*>(&Items), 0, sizeof(Items));
}

void UBspSurfs::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    if (Ar.IsLoading())
        SerializeDatabaseItems(Ar, Items, 1 + 4 + 6 + 4 + 1, this);
}

void UVectors::ConstructFields()
{
    __builtin_memset(static_cast<void*>(&Items), 0, sizeof(Items));
}

void UVectors::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    if (Ar.IsLoading())
        SerializeDatabaseItems(Ar, Items, 12, this);
}

void UVerts::ConstructFields()
{
    __builtin_memset(static_cast<void*>(&Items), 0, sizeof(Items));
    NumSharedSides = 0;
}

void UVerts::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    // A vertex is two packed indices, each at least one byte long.
    if (Ar.IsLoading())
        SerializeDatabaseItems(Ar, Items, 2, this);
    Ar.SerializePackedIndex(NumSharedSides);
}
