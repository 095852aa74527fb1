// The stream forms of the mesh's records other than bones.
#include "Y3DMesh.h"
#include "Y3DStreamVersion.h"

Y3DVECT3 Y3DUnpackPosition(int32_t Packed)
{
    const auto X = static_cast<int32_t>(static_cast<uint32_t>(Packed) << 21) >> 21;
    const auto Y = static_cast<int32_t>(static_cast<uint32_t>(Packed) << 10) >> 21;
    const int32_t Z = Packed >> 22;
    return {static_cast<float>(X), static_cast<float>(Y), static_cast<float>(Z)};
}

FArchive& operator<<(FArchive& Ar, Y3DTEXTURE& Texture)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DTEXTURE>());
    return Ar << Texture.Name << Texture.Group << Texture.TexValue;
}

// Before data version 5 a material named its texture itself (the mesh's reader turns those
// into textures); version 5 lacks `Param3`.
FArchive& operator<<(FArchive& Ar, Y3DMATERIAL& Material)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DMATERIAL>());
    const int32_t Version = Y3DStreamVersion(Ar);
    if (Version <= 4)
        Ar << Material.Name << Material.Group << Material.TexValue;
    else
        Ar << Material.TextureIndex;
    Ar << Material.Param1 << Material.Param2 << Material.Label;
    if (Version >= 6)
        Ar << Material.Param3;
    return Ar;
}

FArchive& operator<<(FArchive& Ar, Y3DTRI& Triangle)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DTRI>());
    return Ar << Triangle.Corners[0] << Triangle.Corners[1] << Triangle.Corners[2] << Triangle.TriValue;
}

FArchive& operator<<(FArchive& Ar, Y3DTRIVERTEX& Corner)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DTRIVERTEX>());
    return Ar << Corner.Vertex << Corner.Index2;
}

FArchive& operator<<(FArchive& Ar, Y3DANIMINFO& Info)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DANIMINFO>());
    return Ar << Info.Name << Info.Length << Info.EndMode << Info.Group;
}

namespace
{
// The stored values are appended to the key's own array, which keeps its growth step. The
// storage those appends would end with is made at once, so reading copies nothing twice.
void LoadPacked(FArchive& Ar, Y3DTARRAY<int32_t>& Packed)
{
    int32_t Count = 0, Capacity = 0, GrowBy = 0;
    Ar << Count << Capacity << GrowBy;
    if (!Ar.IsLoadedCountSound(Count, sizeof(int32_t)) || Count == 0)
        return;
    const int32_t Final = Packed.Count + Count;
    const int32_t Step = Packed.GrowBy > 0 ? Packed.GrowBy : 1;
    if (Final > Packed.Capacity)
        Packed.Reserve(Packed.Capacity + (Final - Packed.Capacity + Step - 1) / Step * Step);
    Ar.Serialize(Packed.Data + Packed.Count, Count * static_cast<int32_t>(sizeof(int32_t)));
    Packed.Count = Final;
}

// Written with growth step 1, whatever the key's own step.
void SavePacked(FArchive& Ar, Y3DTARRAY<int32_t>& Packed)
{
    int32_t Count = Packed.Count, GrowBy = 1;
    Ar << Count << Count << GrowBy;
    if (Count > 0)
        Ar.Serialize(Packed.Data, Count * static_cast<int32_t>(sizeof(int32_t)));
}

// The box of the packed positions in key units.
void ComputeKeyBounds(Y3DMESHKEY& Key)
{
    Key.Bounds.Init();
    for (int32_t i = 0; i < Key.Packed.Count; i++)
        Key.Bounds.Extend(Y3DUnpackPosition(Key.Packed[i]));
}
}

// Data versions 3 to 7 store no FX positions, 2 and below no bounds either. Writing
// recomputes the bounds first.
FArchive& operator<<(FArchive& Ar, Y3DMESHKEY& Key)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DMESHKEY>());
    const int32_t Version = Y3DStreamVersion(Ar);
    Ar << Key.Time;
    {
        FY3DSection PackedSection(Ar, Y3DSectionNameOf<int32_t>());
        if (Ar.IsLoading())
            LoadPacked(Ar, Key.Packed);
        else
            SavePacked(Ar, Key.Packed);
    }
    if (Version >= 8)
        Ar << Key.FxPositions;
    if (Version >= 3)
    {
        if (!Ar.IsLoading())
            ComputeKeyBounds(Key);
        Ar << Key.Bounds;
    }
    return Ar;
}

FArchive& operator<<(FArchive& Ar, Y3DMESHANIM& Anim)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DMESHANIM>());
    return Ar << Anim.Keys;
}

FArchive& operator<<(FArchive& Ar, Y3DUNCOMPMESHKEY& Key)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DUNCOMPMESHKEY>());
    return Ar << Key.Time << Key.Positions;
}

namespace
{
// Skin keys of data version 20 and below were vertex keys: each becomes positions in key
// units, one per packed value, in an array of exactly that size with growth step 1.
void LoadVertexKeysAsSkinKeys(FArchive& Ar, Y3DSKINANIM& Anim)
{
    Y3DTARRAY<Y3DMESHKEY> Stored;
    Ar << Stored;
    Anim.Keys.Empty();
    for (int32_t i = 0; i < Stored.Count; i++)
    {
        const Y3DMESHKEY& Old = Stored[i];
        Y3DUNCOMPMESHKEY Key;
        Key.Time = Old.Time;
        Key.Positions.Init(1, Old.Packed.Count);
        for (int32_t j = 0; j < Old.Packed.Count; j++)
            Key.Positions[j] = Y3DUnpackPosition(Old.Packed[j]);
        Anim.Keys.Add(Key);
    }
}
}

FArchive& operator<<(FArchive& Ar, Y3DSKINANIM& Anim)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DSKINANIM>());
    Ar << Anim.AttachPoint << Anim.Vertices;
    if (Y3DStreamVersion(Ar) >= 21)
        Ar << Anim.Keys;
    else
        LoadVertexKeysAsSkinKeys(Ar, Anim);
    return Ar;
}

FArchive& operator<<(FArchive& Ar, Y3DANIMGROUP& Group)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DANIMGROUP>());
    return Ar << Group.Name;
}

FArchive& operator<<(FArchive& Ar, Y3DEVENT& Event)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DEVENT>());
    return Ar << Event.Name << Event.Arg1 << Event.Arg2 << Event.EventValue;
}

FArchive& operator<<(FArchive& Ar, Y3DIKITER& Step)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DIKITER>());
    return Ar << Step.Bone << Step.Axis;
}

FArchive& operator<<(FArchive& Ar, Y3DIKCHAIN& Chain)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DIKCHAIN>());
    Ar << Chain.Name << Chain.BaseBone << Chain.EndBone << Chain.Effector << Chain.Steps;
    return Ar << Chain.Iterations << Chain.Tolerance;
}

FArchive& operator<<(FArchive& Ar, Y3DATTACHPT& Point)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DATTACHPT>());
    return Ar << Point.Name << Point.Kind << Point.Triangle << Point.Offset;
}

FArchive& operator<<(FArchive& Ar, Y3DALTMESH& AltMesh)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DALTMESH>());
    return Ar << AltMesh.Name;
}

FArchive& operator<<(FArchive& Ar, Y3DATTACHPRE& Preset)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DATTACHPRE>());
    return Ar << Preset.Name << Preset.Transform;
}
