// SampleBody: the body the other players see of a sample pawn, a box around its collision
// cylinder (so that what a player sees of another is what it walks into) with its front, the
// way the pawn faces, in a colour of its own (so that a turn shows). A level-of-detail mesh,
// drawn whole at every distance: that kind of mesh casts the renderer's projected shadow.
#include "VoSampleGame.h"

#include <string>

#include "CoreGlobals.h"
#include "VoMesh.h"
#include "VoTexture.h"

namespace
{
// Corner i of the box: bit 0 its +X side, bit 1 its +Y, bit 2 its top. Each face's two
// triangles wind as the sample room's cube's do; the last two make the +X face, the front.
constexpr int32_t BODY_CORNERS = 8;
constexpr uint16_t BODY_TRIANGLES[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                                           {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
constexpr int32_t FRONT_TRIANGLES = 2;
// The skins: the body's, and its front's.
constexpr uint8_t BODY_COLORS[2][3] = {{200, 90, 40}, {250, 235, 90}};
constexpr uint8_t SKIN_BITS = 4; // 16 x 16 texels of one colour

UTexture* BuildSkin(UObject* Package, const char* Name, const uint8_t (&Color)[3])
{
    const FName PaletteName((std::string(Name) + "Palette").c_str());
    auto* Palette = static_cast<UPalette*>(
        UObject::ConstructObject(UPalette::StaticClass(), Package, PaletteName, RF_Public, nullptr, GError));
    Palette->Colors.AddZeroed(NUM_PAL_COLORS);
    Palette->Colors(1) = FColor(Color[0], Color[1], Color[2], 255);
    auto* Skin = static_cast<UTexture*>(
        UObject::ConstructObject(UTexture::StaticClass(), Package, FName(Name), RF_Public, nullptr, GError));
    Skin->Format = TEXF_P8;
    Skin->Palette = Palette;
    Skin->USize = Skin->UClamp = Skin->VSize = Skin->VClamp = 1 << SKIN_BITS;
    Skin->UBits = Skin->VBits = SKIN_BITS;
    FTextureMip* Mip = new (Skin->Mips) FTextureMip(SKIN_BITS, SKIN_BITS);
    for (int32_t i = 0; i < Skin->USize * Skin->VSize; i++)
        Mip->Data(i) = 1;
    Skin->MipZero = Palette->Colors(1);
    return Skin;
}

void AddCorners(ULodMesh& Mesh, int32_t HalfWidth, int32_t HalfHeight)
{
    for (int32_t i = 0; i < BODY_CORNERS; i++)
    {
        const int32_t X = i & 1 ? HalfWidth : -HalfWidth, Y = i & 2 ? HalfWidth : -HalfWidth;
        const int32_t Z = i & 4 ? HalfHeight : -HalfHeight;
        Mesh.Vertices.AddItem(FMeshVert{(uint32_t(X) & 0x7FF) | (uint32_t(Y) & 0x7FF) << 11 | uint32_t(Z) << 22});
        FLodWedge Wedge;
        Wedge.VertexIndex = static_cast<uint16_t>(i);
        Mesh.Wedges.AddItem(Wedge);
        Mesh.CollapseWedges.AddItem(static_cast<uint16_t>(i)); // never collapsed
    }
    FBox Box;
    Box.Min = FVector(-HalfWidth, -HalfWidth, -HalfHeight);
    Box.Max = FVector(HalfWidth, HalfWidth, HalfHeight);
    Box.IsValid = 1;
    Mesh.FrameBoxes.AddItem(Box);
    Mesh.FrameSpheres.AddItem(FSphere());
    // The whole mesh's box: a pawn whose animation tweens (as the others' copies of it do) is
    // culled by it rather than by its frame's.
    Mesh.BoundingBox = Box;
}

void AddFaces(ULodMesh& Mesh)
{
    constexpr int32_t Count = sizeof(BODY_TRIANGLES) / sizeof(BODY_TRIANGLES[0]);
    for (int32_t t = 0; t < Count; t++)
    {
        FLodFace Face;
        for (int32_t k = 0; k < 3; k++)
            Face.WedgeIndex[k] = BODY_TRIANGLES[t][k];
        Face.MaterialIndex = t >= Count - FRONT_TRIANGLES ? 1 : 0;
        Mesh.Faces.AddItem(Face);
        Mesh.FaceLevels.AddItem(BODY_CORNERS);
    }
    for (int32_t Skin = 0; Skin < 2; Skin++)
    {
        FLodMaterial Material;
        Material.TextureIndex = Skin;
        Mesh.Materials.AddItem(Material);
    }
}
}

ULodMesh* BuildSampleBody(UObject* Package)
{
    auto* Mesh = static_cast<ULodMesh*>(
        UObject::ConstructObject(ULodMesh::StaticClass(), Package, FName("SampleBody"), RF_Public, nullptr, GError));
    const int32_t HalfWidth = static_cast<int32_t>(SAMPLE_PAWN_RADIUS);
    const int32_t HalfHeight = static_cast<int32_t>(SAMPLE_PAWN_HALF_HEIGHT);
    Mesh->VertsPerFrame = Mesh->ModelVertCount = BODY_CORNERS;
    Mesh->FrameCount = 1;
    AddCorners(*Mesh, HalfWidth, HalfHeight);
    FMeshSequence& Still = *new (Mesh->Sequences) FMeshSequence;
    Still.SeqName = FName("Still");
    Still.SeqFrameCount = 1;
    AddFaces(*Mesh);
    Mesh->Skins.AddItem(BuildSkin(Package, "SampleBodySkin", BODY_COLORS[0]));
    Mesh->Skins.AddItem(BuildSkin(Package, "SampleBodyFront", BODY_COLORS[1]));
    // No level of detail: a body drawn with fewer corners would no longer be the box.
    Mesh->LodFactor = 0.0f;
    Mesh->LodRadius = 1.0f;
    Mesh->LodMinVerts = BODY_CORNERS;
    return Mesh;
}
