// The mesh block: its parts in the layout of the archive's data version, and what reading an
// old layout derives afterwards.
#include "Y3DMesh.h"

#include "Y3DMeshCheck.h"
#include "Y3DStreamVersion.h"

Y3DMESH::Y3DMESH()
{
    Groups.Init(Groups.GrowBy, 1);
    Groups[0].Name = "FullBody";
    FxVertIndices.Unique = 1;
}

namespace
{
// Opens a part of the block: its tag (which no archive stores) and its section.
class FPart
{
public:
    FPart(FArchive& Ar, const char* Tag) : Section(Ar, Y3DSectionNameOf<Y3DMESH>())
    {
        Ar.SectionTag(Y3DSTRING(Tag));
    }

private:
    FY3DSection Section;
};

template<class T> void SerializePart(FArchive& Ar, const char* Tag, T& Value)
{
    FPart Part(Ar, Tag);
    Ar << Value;
}

// The FX-vertex list stores `Unique` first and keeps its growth step as stored, even 0.
void SerializeFxVertIndices(FArchive& Ar, Y3DTARRAY<int32_t>& List)
{
    FPart Part(Ar, "FXVI");
    Ar << List.Unique;
    List.Serialize(Ar, Y3DTARRAY<int32_t>::StoredGrowBy);
}

void AddUnique(Y3DTARRAY<int32_t>& List, int32_t Value)
{
    if (List.Unique)
        for (int32_t i = 0; i < List.Count; i++)
            if (List[i] == Value)
                return;
    List.Add(Value);
}

// Data version 7 and below: the FX vertices are the corners of the attach points' triangles,
// and every vertex key gets their positions unpacked. A key with fewer packed values than
// the list needs gets positions only up to the first missing one (the lists run side by side).
void DeriveFxVertices(Y3DMESH& Mesh)
{
    Mesh.FxVertIndices.Empty();
    for (int32_t i = 0; i < Mesh.AttachPoints.Count; i++)
    {
        const Y3DTRI& Triangle = Mesh.Triangles[Mesh.AttachPoints[i].Triangle];
        for (int32_t Corner : Triangle.Corners)
            AddUnique(Mesh.FxVertIndices, Mesh.TriVertices[Corner].Vertex);
    }
    const float StepXY = Mesh.KeyScale * 0.125f, StepZ = Mesh.KeyScale * 0.25f;
    for (int32_t Anim = 0; Anim < Mesh.AnimInfos.Count; Anim++)
    {
        Y3DTARRAY<Y3DMESHKEY>& Keys = Mesh.MeshAnims[Anim].Keys;
        for (int32_t k = 0; k < Keys.Count; k++)
        {
            Y3DMESHKEY& Key = Keys[k];
            Key.FxPositions.Empty();
            for (int32_t j = 0; j < Mesh.FxVertIndices.Count && Mesh.FxVertIndices[j] < Key.Packed.Count; j++)
            {
                const Y3DVECT3 Steps = Y3DUnpackPosition(Key.Packed[Mesh.FxVertIndices[j]]);
                Key.FxPositions.Add({Steps.x * StepXY, Steps.y * StepXY, Steps.z * StepZ});
            }
        }
    }
}

// Data version 4 and below: every material gets a texture of its own, made from its reference.
void DeriveTextures(Y3DMESH& Mesh)
{
    for (int32_t i = 0; i < Mesh.Materials.Count; i++)
    {
        Y3DMATERIAL& Material = Mesh.Materials[i];
        Y3DTEXTURE Texture;
        Texture.Name = Material.Name;
        Texture.Group = Material.Group;
        Texture.TexValue = Material.TexValue;
        Material.TextureIndex = Mesh.Textures.Add(Texture);
    }
}

// The parts before the bones. Versions 4 to 17 carry a vector after the key scale; before
// version 7 there are no skin animations, and one empty one stands for each vertex animation.
void SerializeMeshParts(FArchive& Ar, Y3DMESH& Mesh, int32_t Version)
{
    Ar << Mesh.Name << Mesh.VertexCount << Mesh.KeyScale;
    if (Version >= 4 && Version <= 17)
        Y3DSkipStored<Y3DVECT3>(Ar);
    if (Version >= 5)
        SerializePart(Ar, "TXTR", Mesh.Textures);
    SerializePart(Ar, "MTRL", Mesh.Materials);
    SerializePart(Ar, "TRIS", Mesh.Triangles);
    SerializePart(Ar, "TRVS", Mesh.TriVertices);
    SerializePart(Ar, "TEXC", Mesh.TexCoords);
    SerializePart(Ar, "AINF", Mesh.AnimInfos);
    SerializePart(Ar, "MANS", Mesh.MeshAnims);
    if (Version >= 7)
        SerializePart(Ar, "SANS", Mesh.SkinAnims);
    else
        Mesh.SkinAnims.Init(4, Mesh.MeshAnims.Count);
    if (Version >= 8)
        SerializeFxVertIndices(Ar, Mesh.FxVertIndices);
}

// The bones and what follows them. Versions 13 to 17 carry an int32 where the animation
// scale now stands, before the attach presets.
void SerializeSkeletonParts(FArchive& Ar, Y3DMESH& Mesh, int32_t Version)
{
    SerializePart(Ar, "BONS", Mesh.RootBone);
    SerializePart(Ar, "GRPL", Mesh.Groups);
    if (Version >= 2)
        SerializePart(Ar, "EVNT", Mesh.Events);
    SerializePart(Ar, "IKCL", Mesh.IKChains);
    SerializePart(Ar, "ATCH", Mesh.AttachPoints);
    if (Version >= 11)
        SerializePart(Ar, "ALTM", Mesh.AltMeshes);
    if (Version >= 13 && Version <= 17)
    {
        FPart Part(Ar, "CHSC");
        Y3DSkipStored<int32_t>(Ar);
    }
    if (Version >= 14)
        SerializePart(Ar, "PRAT", Mesh.AttachPresets);
    if (Version >= 19)
        SerializePart(Ar, "CHSC", Mesh.AnimScale);
}
}

FArchive& operator<<(FArchive& Ar, Y3DMESH& Mesh)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DMESH>());
    const int32_t Version = Y3DStreamVersion(Ar);
    SerializeMeshParts(Ar, Mesh, Version);
    SerializeSkeletonParts(Ar, Mesh, Version);
    if (!Ar.IsLoading() || !Y3DCheckMeshIndices(Ar, Mesh, Version))
        return Ar;
    if (Version <= 7)
        DeriveFxVertices(Mesh);
    if (Version <= 4)
        DeriveTextures(Mesh);
    return Ar;
}
