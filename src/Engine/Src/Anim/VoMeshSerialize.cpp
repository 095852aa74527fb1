// The stored forms of vertex meshes, level-of-detail meshes and their records.
#include "VoMesh.h"

#include "CoreGlobals.h"
#include "VoArchive.h"
#include "VoLinker.h"
#include "VoMeshIndexVerdict.h"
#include "VoOutputDevice.h"
#include "VoTexture.h"
#include "Y3DMesh.h"

namespace
{
// Version 65 ends a mesh with one word that nothing reads; 66 on store the extra values.
constexpr int32_t DROPPED_WORD_VERSION = 65;
constexpr int32_t EXTRA_VALUES_VERSION = 66;

// A mesh's lazy array: in a package file attached to the reader and, unless lazy loading is
// on, loaded at once (at every version). Returns the number of elements stored, which a
// lazily loaded array has not read yet: the count in front of the data, checked to fit
// before the array's end.
template<class T> int32_t SerializeMeshArray(FArchive& Ar, TLazyArray<T>& Array)
{
    if (!Ar.IsLoading())
    {
        Ar << Array;
        return Array.Num();
    }
    Array.Empty();
    UBOOL Unused = 0;
    const int32_t SkipTo = appBeginLazyArrayLoad(Ar, Array, Unused);
    if (Array.SavedArchive != &Ar)
    {
        Ar << static_cast<TArray<T>&>(Array);
        return Array.Num();
    }
    const int32_t DataStart = Array.SavedPosition;
    int32_t Count = 0;
    Ar.SerializePackedIndex(Count);
    const bool HasOffset = Ar.PackageVersion >= PACKAGE_LAZY_OFFSET_VERSION;
    if (HasOffset && (Count < 0 || int64_t(Count) * int64_t(sizeof(T)) > int64_t(SkipTo) - Ar.Tell()))
        appThrowf("Lazy array at %i: %i elements of %i bytes do not fit before %i", DataStart, Count,
                  int32_t(sizeof(T)), SkipTo);
    Ar.Seek(DataStart);
    if (!GLazyLoad)
        Array.Load();
    appEndLazyArrayLoad(Ar, Array, SkipTo, sizeof(T));
    return Count;
}

// An array of textures: a packed count, then each reference. A loaded reference to anything
// but a texture is a load error: the mesh hands its skins out as textures.
void SerializeSkins(FArchive& Ar, TArray<UTexture*>& Skins, const UMesh* Mesh)
{
    int32_t Count = Skins.Num();
    Ar.SerializePackedIndex(Count);
    if (Ar.IsLoading())
    {
        if (!Ar.IsLoadedCountSound(Count, 1))
            appThrowf("Mesh %s holds %i skins, more than its data", Mesh->GetPathText(), Count);
        Skins.Empty(Count);
        Skins.AddZeroed(Count);
    }
    for (int32_t i = 0; i < Skins.Num(); i++)
    {
        Ar << reinterpret_cast<UObject*&>(Skins(i));
        UObject* Skin = Skins(i);
        if (Ar.IsLoading() && Skin && !Skin->IsA(UTexture::StaticClass()))
            appThrowf("Mesh %s names %s as a skin", Mesh->GetPathText(), Skin->GetPathText());
    }
}

// The stream names alternative meshes by text; once linked they are objects this mesh uses,
// which a reference walk (the garbage collector's) must see: an alternative mesh that only
// this mesh names would otherwise be collected under its pointer. A reference the walk clears
// takes the linked data with it.
void PassAltMeshObjects(FArchive& Ar, Y3DMESH& SkeletalMesh)
{
    for (int32_t i = 0; i < SkeletalMesh.AltMeshes.Count; i++)
    {
        Y3DALTMESH& Alt = SkeletalMesh.AltMeshes[i];
        if (!Alt.MeshObject)
            continue;
        UObject* Linked = Alt.MeshObject;
        Ar << Linked;
        if (!Linked)
        {
            Alt.MeshObject = nullptr;
            Alt.MeshData = nullptr;
        }
    }
}

void SerializeSkeletalMesh(FArchive& Ar, Y3DMESH*& SkeletalMesh)
{
    if (Ar.IsLoading())
    {
        delete SkeletalMesh;
        SkeletalMesh = new Y3DMESH;
    }
    if (!SkeletalMesh)
        return;
    Ar << *SkeletalMesh;
    if (!Ar.IsLoading() && !Ar.IsSaving())
        PassAltMeshObjects(Ar, *SkeletalMesh);
}
}

FArchive& operator<<(FArchive& Ar, FMeshVert& Vert)
{
    return Ar << Vert.Packed;
}

FArchive& operator<<(FArchive& Ar, FMeshTri& Tri)
{
    Ar << Tri.VertexIndex[0] << Tri.VertexIndex[1] << Tri.VertexIndex[2];
    for (FMeshUV& Tex : Tri.Tex)
        Ar << Tex.U << Tex.V;
    return Ar << Tri.PolyFlags << Tri.TextureIndex;
}

FArchive& operator<<(FArchive& Ar, FMeshVertConnect& Connect)
{
    return Ar << Connect.ConnectValueA << Connect.ConnectValueB;
}

FArchive& operator<<(FArchive& Ar, FMeshNotify& Notify)
{
    return Ar << Notify.Time << Notify.Function;
}

// Rate comes last, after the notifies.
FArchive& operator<<(FArchive& Ar, FMeshSequence& Sequence)
{
    Ar << Sequence.SeqName << Sequence.SeqGroup << Sequence.FirstFrame << Sequence.SeqFrameCount;
    return Ar << Sequence.Notifies << Sequence.Rate;
}

FArchive& operator<<(FArchive& Ar, FLodFace& Face)
{
    return Ar << Face.WedgeIndex[0] << Face.WedgeIndex[1] << Face.WedgeIndex[2] << Face.MaterialIndex;
}

FArchive& operator<<(FArchive& Ar, FLodWedge& Wedge)
{
    return Ar << Wedge.VertexIndex << Wedge.Tex.U << Wedge.Tex.V;
}

FArchive& operator<<(FArchive& Ar, FLodMaterial& Material)
{
    return Ar << Material.PolyFlags << Material.TextureIndex;
}

int32_t UMesh::SerializeMesh(FArchive& Ar)
{
    // A load brings new indices; a level-of-detail mesh empties its triangles to save.
    if (Ar.IsLoading() || Ar.IsSaving())
        ForgetMeshIndexVerdict(*this);
    Super::Serialize(Ar);
    const int32_t StoredVertices = SerializeMeshArray(Ar, Vertices);
    SerializeMeshArray(Ar, Triangles);
    Ar << Sequences;
    SerializeMeshArray(Ar, Connections);
    Ar << BoundingBox << BoundingSphere;
    SerializeMeshArray(Ar, VertexLinks);
    SerializeSkins(Ar, Skins, this);
    Ar << SkeletalFlag;
    if (SkeletalFlag)
        SerializeSkeletalMesh(Ar, SkeletalMesh);
    Ar << FrameBoxes << FrameSpheres;
    Ar << VertsPerFrame << FrameCount << AndPolyFlags << OrPolyFlags << MeshScale << MeshOrigin << MeshRotation
       << EditPoly << EditVertex;
    if (Ar.PackageVersion == DROPPED_WORD_VERSION)
    {
        int32_t Dropped = 0;
        Ar << Dropped;
    }
    if (Ar.PackageVersion >= EXTRA_VALUES_VERSION)
        Ar << ExtraValues;
    return StoredVertices;
}

void UMesh::Serialize(FArchive& Ar)
{
    const int32_t StoredVertices = SerializeMesh(Ar);
    if (Ar.IsLoading())
        ValidateLoaded(StoredVertices);
}

void ULodMesh::Serialize(FArchive& Ar)
{
    if (Ar.IsSaving())
        Triangles.Empty();
    int32_t StoredVertices = SerializeMesh(Ar);
    Ar << CollapsePoints << FaceLevels << Faces << CollapseWedges << Wedges << Materials << SpecialFaces;
    Ar << ModelVertCount << SpecialVertCount << LodRadius << LodExtra << LodFactor << LodMinVerts << LodSwitch
       << LodDistanceOffset;
    Ar << AnimVertRemap << StoredFrameVerts;
    if (!Ar.IsLoading())
        return;
    if (AnimVertRemap.Num() > 0)
    {
        Vertices.Load();
        ValidateRemap();
        RemapAnimVerts();
        StoredVertices = Vertices.Num();
    }
    ValidateLoaded(StoredVertices);
    ValidateLodLoaded();
}

// The remapped list no longer mirrors the file, so it leaves the reader: a later unload and
// load would bring back the stored order. Frames without vertices are not visited: nothing
// bounds their count when no vertex is stored, so it must not set the work.
void ULodMesh::RemapAnimVerts()
{
    const int32_t Count = FrameCount * VertsPerFrame; // checked by ValidateRemap to fit an array
    TArray<FMeshVert> Posed;
    Posed.Empty(Count);
    Posed.AddZeroed(Count);
    for (int32_t Frame = 0; Count > 0 && Frame < FrameCount; Frame++)
    {
        for (int32_t j = 0; j < VertsPerFrame; j++)
            Posed(Frame * VertsPerFrame + j) = Vertices(Frame * StoredFrameVerts + AnimVertRemap(j));
    }
    appMemswap(static_cast<TArray<FMeshVert>*>(&Vertices), &Posed, sizeof(FArray));
    if (Vertices.SavedArchive)
        Vertices.SavedArchive->DetachLazyLoader(&Vertices);
    AnimVertRemap.Empty();
}
