// RenderLodMeshActor: a level-of-detail mesh drawn with the vertex count its size on screen
// calls for. Faces name their corners through wedges; a wedge whose vertex is dropped follows
// its collapse chain to one that survives, once per draw (ResolvedWedges). Vertices near the
// cut may morph toward their collapse targets. From the lit vertices on it draws as the
// vertex mesh does.
#include <algorithm>
#include <cmath>

#include "Light/VoLight.h"
#include "Mesh/VoMeshDraw.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderStats.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"

namespace
{
constexpr uint8_t STY_Sorted = 7;

// Arrays kept between draws: they grow to the largest mesh and then cost no allocation.
TArray<uint32_t> GResolvedWedges; // vertex | U << 16 | V << 24, 0 while unresolved
TArray<FMeshSortKey> GVisibleFaces;

// One draw's view of the mesh.
struct FLodDraw
{
    ULodMesh& Mesh;
    AActor& Owner;
    FTransVertex* Model = nullptr; // the model vertices, after the special ones
    int32_t Count = 0;             // LodVertCount
    int32_t MorphStart = 0;        // T
    bool Morphing = false;
    bool LodUsed = false;
};

bool FaceExists(const FLodDraw& Draw, int32_t Face)
{
    return !Draw.LodUsed || Draw.Mesh.FaceLevels(Face) <= Draw.Count;
}

// The morph: vertices from T + 1 move toward their collapse targets, fully at T + share x A.
void MorphVertices(FLodDraw& Draw, float A)
{
    // A damaged switch share past 1 would start the morph before the first vertex: it starts
    // at vertex 0 then, which never moves.
    const float Start = (1.0f - Draw.Mesh.LodSwitch) * A;
    // A near actor's start lies past the last vertex, maybe past what an integer holds: it is
    // bounded by the count before rounding, which leaves it switched off all the same.
    Draw.MorphStart = Start > 0.0f ? appRoundHalfEven(std::min(Start, static_cast<float>(Draw.Count))) : 0;
    if (Draw.MorphStart >= Draw.Count)
    {
        Draw.Morphing = false;
        return;
    }
    const float G = 1.0f / (Draw.Mesh.LodSwitch * A);
    for (int32_t i = Draw.Count - 1; i > Draw.MorphStart; i--)
    {
        FTransVertex& V = Draw.Model[i];
        const int32_t j = Draw.Mesh.CollapsePoints(i);
        V.U = 0.0f;
        if (j == 0 || j >= Draw.Count)
            continue;
        const float w = std::min(1.0f, (i - Draw.MorphStart) * G);
        V.ViewPoint = V.ViewPoint + (Draw.Model[j].ViewPoint - V.ViewPoint) * w;
        V.U = w;
    }
}

// The resolved entry of one wedge (vertex, U, V), morphed toward the next wedge's coordinates
// while its vertex morphs; 0xFFFFFFFF when the chain is damaged.
uint32_t ResolveEntry(const FLodDraw& Draw, int32_t Wedge)
{
    const int32_t w = ResolveWedge(Draw.Mesh, Wedge, Draw.Count);
    if (w < 0)
        return 0xFFFFFFFFu;
    const FLodWedge& Resolved = Draw.Mesh.Wedges(w);
    uint32_t U = Resolved.Tex.U, V = Resolved.Tex.V;
    const int32_t v = Resolved.VertexIndex;
    if (Draw.Morphing && v > Draw.MorphStart && Draw.Model[v].U != 0.0f)
    {
        const int32_t Next = Draw.Mesh.CollapseWedges(w);
        const FLodWedge& To = Draw.Mesh.Wedges(Next);
        if (Next != w && (To.Tex.U != U || To.Tex.V != V))
        {
            const float Weight = Draw.Model[v].U;
            U = static_cast<uint32_t>(appRoundHalfEven((float(To.Tex.U) - float(U)) * Weight + float(U)));
            V = static_cast<uint32_t>(appRoundHalfEven((float(To.Tex.V) - float(V)) * Weight + float(V)));
        }
    }
    return static_cast<uint32_t>(v) | (U << 16) | (V << 24);
}

// The face's three resolved entries through the draw's table; false for a damaged chain.
bool ResolveFace(const FLodDraw& Draw, const FLodFace& Face, uint32_t Out[3])
{
    for (int32_t k = 0; k < 3; k++)
    {
        uint32_t& Entry = GResolvedWedges(Face.WedgeIndex[k]);
        if (Entry == 0)
            Entry = ResolveEntry(Draw, Face.WedgeIndex[k]);
        if (Entry == 0xFFFFFFFFu)
            return false;
        Out[k] = Entry;
    }
    return true;
}

// Resolution without the table or morphing: the wire view and the traced scene.
bool ResolveFacePlain(const FLodDraw& Draw, const FLodFace& Face, int32_t Wedges[3])
{
    for (int32_t k = 0; k < 3; k++)
        if ((Wedges[k] = ResolveWedge(Draw.Mesh, Face.WedgeIndex[k], Draw.Count)) < 0)
            return false;
    return true;
}

void DrawWireFaces(FSceneFrame* Frame, const FLodDraw& Draw, const FTransVertex* Special)
{
    const FPlane Color = WireColor(Draw.Owner);
    URenderDevice* Device = Frame->Viewport->RenDev;
    const auto DrawEdges = [&](const FVector& A, const FVector& B, const FVector& C) {
        Device->Draw3DLine(Frame, Color, 2, C, A);
        Device->Draw3DLine(Frame, Color, 2, A, B);
        Device->Draw3DLine(Frame, Color, 2, B, C);
    };
    for (int32_t f = 0; f < Draw.Mesh.Faces.Num(); f++)
    {
        int32_t W[3];
        if (Draw.Mesh.FaceLevels(f) > Draw.Count || !ResolveFacePlain(Draw, Draw.Mesh.Faces(f), W))
            continue;
        DrawEdges(Draw.Model[Draw.Mesh.Wedges(W[0]).VertexIndex].ViewPoint,
                  Draw.Model[Draw.Mesh.Wedges(W[1]).VertexIndex].ViewPoint,
                  Draw.Model[Draw.Mesh.Wedges(W[2]).VertexIndex].ViewPoint);
    }
    for (int32_t f = 0; f < Draw.Mesh.SpecialFaces.Num(); f++)
    {
        const FLodFace& Face = Draw.Mesh.SpecialFaces(f);
        DrawEdges(Special[Face.WedgeIndex[0]].ViewPoint, Special[Face.WedgeIndex[1]].ViewPoint,
                  Special[Face.WedgeIndex[2]].ViewPoint);
    }
}

void AddFacesToTraceScene(FSceneFrame* Frame, const FLodDraw& Draw, uint32_t Flags)
{
    ULodMesh& Mesh = Draw.Mesh;
    auto* Tris = new (GMem.PushBytes(static_cast<int32_t>(sizeof(FTraceTriangle)) * std::max(Mesh.Faces.Num(), 1),
                                     alignof(FTraceTriangle))) FTraceTriangle[std::max(Mesh.Faces.Num(), 1)];
    int32_t Count = 0;
    for (int32_t f = 0; f < Mesh.Faces.Num(); f++)
    {
        const FLodFace& Face = Mesh.Faces(f);
        int32_t W[3];
        if (!FaceExists(Draw, f) || !ResolveFacePlain(Draw, Face, W))
            continue;
        const FLodWedge* Corner[3] = {&Mesh.Wedges(W[0]), &Mesh.Wedges(W[1]), &Mesh.Wedges(W[2])};
        if (Corner[0]->VertexIndex == Corner[1]->VertexIndex || Corner[1]->VertexIndex == Corner[2]->VertexIndex ||
            Corner[0]->VertexIndex == Corner[2]->VertexIndex)
            continue;
        const FLodMaterial& Material = Mesh.Materials(Face.MaterialIndex);
        FTraceTriangle& Out = Tris[Count++];
        Out.PolyFlags = Flags | Material.PolyFlags;
        if (Draw.Owner.Style == STY_Sorted)
            if (UTexture* Skin = GetTraceSkinTexture(Frame, &Draw.Owner, &Mesh, Material.TextureIndex))
                Out.PolyFlags |= Skin->PolyFlags;
        Out.Texture = (Out.PolyFlags & (PF_Masked | PF_Environment)) == PF_Masked
                          ? GetTraceSkinTexture(Frame, &Draw.Owner, &Mesh, Material.TextureIndex)
                          : nullptr;
        for (int32_t k = 0; k < 3; k++)
        {
            Out.Indices[k] = Corner[k]->VertexIndex;
            Out.U[k] = Corner[k]->Tex.U / 256.0f;
            Out.V[k] = Corner[k]->Tex.V / 256.0f;
        }
    }
    AddMeshToTraceScene(Frame, &Draw.Owner, Draw.Model, Draw.Count, Tris, Count);
}

// The visible faces into GVisibleFaces; every existing face's normal summed into its corners.
void CollectVisibleFaces(FSceneFrame* Frame, const FLodDraw& Draw, uint32_t Flags, bool Keyed)
{
    ULodMesh& Mesh = Draw.Mesh;
    for (int32_t f = 0; f < Mesh.Faces.Num(); f++)
    {
        const FLodFace& Face = Mesh.Faces(f);
        uint32_t Entry[3];
        if (!FaceExists(Draw, f) || !ResolveFace(Draw, Face, Entry))
            continue;
        FTransVertex* C[3] = {&Draw.Model[Entry[0] & 0xFFFF], &Draw.Model[Entry[1] & 0xFFFF],
                              &Draw.Model[Entry[2] & 0xFFFF]};
        const FVector N = MeshFaceNormal(C[0]->ViewPoint, C[1]->ViewPoint, C[2]->ViewPoint, 0.001f);
        for (FTransVertex* V : C)
            V->Normal = FPlane(FVector(V->Normal.X, V->Normal.Y, V->Normal.Z) + N, V->Normal.W);
        if (C[0]->Outcode & C[1]->Outcode & C[2]->Outcode)
            continue;
        const uint32_t G = Flags | Mesh.Materials(Face.MaterialIndex).PolyFlags;
        if (!(G & PF_TwoSided) && !(Dot(N, C[0]->ViewPoint) * Frame->MirrorSign < 0.0f))
            continue;
        for (FTransVertex* V : C)
            V->Light.X = -1.0f;
        const int32_t Key =
            Keyed ? appRoundHalfEven(static_cast<double>(C[1]->ViewPoint.Z + C[0]->ViewPoint.Z + C[2]->ViewPoint.Z))
                  : 0;
        GVisibleFaces.AddItem({&Face, Key});
    }
}

// Normal, fatness, light, fog and projection of every vertex a visible face uses: each vertex
// placed, then all of them lit and fogged in one call, as the vertex mesh does.
void LightVisibleVertices(FSceneFrame* Frame, const FLodDraw& Draw, float Fat, uint32_t Flags)
{
    FRenderTimer Timer(GRenderStats.MeshLightTime);
    const int32_t Most = std::max(Draw.Count, 1);
    auto** Used = new (GMem.PushBytes(static_cast<int32_t>(sizeof(FTransVertex*)) * Most, alignof(FTransVertex*)))
        FTransVertex*[Most];
    const bool Fatten = Draw.Owner.Fatness != 128;
    int32_t Placed = 0;
    for (int32_t i = 0; i < Draw.Count; i++)
    {
        FTransVertex& V = Draw.Model[i];
        if (V.Light.X != -1.0f)
            continue;
        const FVector Sum(V.Normal.X, V.Normal.Y, V.Normal.Z);
        V.Normal = FPlane(Sum * FastInvSqrt(Dot(Sum, Sum) + 0.001f), 0.0f);
        PlaceMeshVertex(Frame, V, Fat, Fatten);
        Used[Placed++] = &V;
    }
    LightVertices(Used, Placed, Flags);
    FogVertices(Used, Placed, Flags);
    ProjectMeshVertices(Used, Placed, *Frame);
}

void DrawVisibleFaces(FSceneFrame* Frame, const FLodDraw& Draw, FSpanBuffer* Span, uint32_t Flags, bool EnviroPass)
{
    FRenderTimer Timer(GRenderStats.MeshTmapTime);
    ULodMesh& Mesh = Draw.Mesh;
    FMeshTriangleOutput Output(Frame, Span);
    int32_t Material = -1;
    uint32_t G = 0;
    FTextureInfo* Info = nullptr;
    for (int32_t k = 0; k < GVisibleFaces.Num(); k++)
    {
        const auto& Face = *static_cast<const FLodFace*>(GVisibleFaces(k).Item);
        if (Face.MaterialIndex != Material)
        {
            Material = Face.MaterialIndex;
            const FLodMaterial& M = Mesh.Materials(Material);
            G = Flags | M.PolyFlags;
            const int32_t Skin = M.TextureIndex;
            if (Draw.Owner.Style == STY_Sorted && Skin >= 0 && Skin < std::min(Mesh.Skins.Num(), MAX_MESH_SKINS) &&
                GMeshDraw.SkinTextures[Skin])
                G |= GMeshDraw.SkinTextures[Skin]->PolyFlags;
            Info = &MeshTriangleTexture(Mesh, Skin, G, EnviroPass);
            SetTexScale(*Info);
        }
        FTransVertex* Corners[3];
        for (int32_t c = 0; c < 3; c++)
        {
            const uint32_t Entry = GResolvedWedges(Face.WedgeIndex[c]);
            Corners[c] = &Draw.Model[Entry & 0xFFFF];
            Corners[c]->U = ((Entry >> 16) & 0xFF) * GMeshDraw.UTexScale;
            Corners[c]->V = (Entry >> 24) * GMeshDraw.VTexScale;
        }
        if (Frame->MirrorSign == -1.0f)
            std::swap(Corners[0], Corners[2]);
        Output.Draw(*Info, Corners, G);
    }
}

void DrawPasses(FSceneFrame* Frame, FDynamicSprite* Sprite, const FLodDraw& Draw, FSpanBuffer* Span, uint32_t Flags,
                float Fat1)
{
    FMeshPasses Passes;
    Passes.Fat1 = Fat1;
    while (Passes.Pass < 2)
    {
        BeginMeshPass(Frame, Draw.Owner, Flags, Passes, Draw.Model, Draw.Count, Draw.Owner.bSingleAlphaPass);
        if (Draw.Owner.bMultiTexture && Passes.Pass == 0 && (Flags & (PF_Translucent | PF_AlphaBlend)))
            Flags |= PF_FirstAlphaPass;
        DrawVisibleFaces(Frame, Draw, Span, Flags, Passes.EnviroPass);
        if (ShadowAfterPass(Draw.Owner, Passes))
            SetupActorShadow(Sprite, Frame, Draw.Model, GResolvedWedges.GetData());
        Passes.Pass++;
    }
}
} // namespace

int32_t ResolveWedge(const ULodMesh& Mesh, int32_t Wedge, int32_t Count)
{
    // A chain may not be longer than the mesh has wedges: a longer one loops.
    for (int32_t Steps = 0; Mesh.Wedges(Wedge).VertexIndex >= Count; Steps++)
    {
        if (Steps >= Mesh.Wedges.Num())
            return -1;
        Wedge = Mesh.CollapseWedges(Wedge);
    }
    return Wedge;
}

void URender::RenderLodMeshActor(FDynamicSprite* Sprite, FSceneFrame* Frame, AActor* Owner, FSpanBuffer* SpanBuffer,
                                 FCoords* Coords, FVolumetricLink* LeafLights, FLightLink* VolumeLights,
                                 uint32_t ExtraFlags)
{
    FRenderTimer MeshTimer(GRenderStats.MeshTime);
    FMemoryMark Mark(GMem);
    uint32_t Flags = ExtraFlags | PF_MeshDraw;
    ULodMesh& Mesh = *static_cast<ULodMesh*>(Owner->Mesh);
    FLodDraw Draw{Mesh, *Owner};
    float A = 0.0f;
    Draw.Count = ChooseLodVertCount(*this, Frame, *Owner, Mesh, *Coords, A, Draw.LodUsed, Draw.Morphing);
    const bool Wire = IsWireMap(Frame->Viewport->Actor->RendMap);

    const int32_t Special = Mesh.SpecialVertCount;
    const int32_t Records = std::max(Special + Draw.Count, 1);
    auto* Verts = new (GMem.PushBytes(static_cast<int32_t>(sizeof(FTransVertex)) * Records, alignof(FTransVertex)))
        FTransVertex[Records];
    {
        FRenderTimer Timer(GRenderStats.MeshGetFrameTime);
        FCoords Pose = Wire ? GMath.UnitCoords : *Coords;
        Mesh.GetCachedFrame(&Verts[0].ViewPoint, sizeof(FTransVertex), Pose, Owner, Draw.Count);
    }
    Draw.Model = Verts + Special;
    GMeshDraw.LodVertCount = Draw.Count;
    if (Draw.Morphing)
        MorphVertices(Draw, A);
    if (!Draw.Morphing && Draw.Count == Mesh.ModelVertCount)
        Draw.LodUsed = false;

    uint8_t AllOut = OUT_AllSides;
    for (int32_t i = 0; i < Special + Draw.Count; i++)
    {
        Verts[i].Normal = FPlane();
        if (i >= Special)
            Verts[i].Light.X = 0.0f;
        ComputeOutCode(Verts[i], *Frame);
        if (i >= Special)
            AllOut &= Verts[i].Outcode;
    }
    if (Wire)
    {
        DrawWireFaces(Frame, Draw, Verts);
        Mark.Pop();
        return;
    }
    SetupUnlitColor(*Owner, Flags);
    if (Owner->bMeshParticles)
    {
        // Script can take the texture away; a particle mesh without one has nothing to draw.
        if (Owner->Texture)
            DrawMeshParticles(Frame, *Owner, SpanBuffer, Draw.Model, Draw.Count, Flags);
        Mark.Pop();
        return;
    }
    if (TracingShadows(Frame))
        AddFacesToTraceScene(Frame, Draw, Flags);

    GResolvedWedges.Empty(GResolvedWedges.Max());
    GResolvedWedges.AddZeroed(Mesh.Wedges.Num());
    GVisibleFaces.Empty(GVisibleFaces.Max());
    URenderDevice* Device = Frame->Viewport->RenDev;
    const bool Sorted = Device->CapabilityWords[0] != 0 || Owner->Style == STY_Sorted;
    if (!AllOut)
        CollectVisibleFaces(Frame, Draw, Flags, Sorted);
    if (GVisibleFaces.Num())
    {
        if (Sorted)
            SortTrianglesByDepth(GVisibleFaces.GetData(), GVisibleFaces.Num());
        if (!LockMeshTextures(Frame, *Owner, Mesh))
        {
            Mark.Pop();
            return;
        }
        const float Fat1 = MeshFatness(*Owner);
        {
            FRenderTimer Timer(GRenderStats.MeshLightSetTime);
            Flags |= GLightManager->SetupForActor(Frame, Owner, LeafLights, VolumeLights);
            if (TracingShadows(Frame))
                GLightManager->SetupActorTrace(Owner);
        }
        LightVisibleVertices(Frame, Draw, Fat1, Flags);
        GRenderStats.MeshPolyCount += GVisibleFaces.Num();
        DrawPasses(Frame, Sprite, Draw, SpanBuffer, Flags, Fat1);
        GLightManager->FinishActor();
        UnlockMeshTextures(Mesh);
    }
    GRenderStats.MeshCount++;
    Mark.Pop();
}
