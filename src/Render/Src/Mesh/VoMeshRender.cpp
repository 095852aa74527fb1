// RenderMeshActor: a vertex mesh posed for its actor's frame, culled against the view, its
// visible triangles' vertices lit once each, and the triangles drawn in one or two passes with
// the actor's skins and style; particle meshes, wire views, the traced scene and the shadow
// set-up branch off on the way.
#include <algorithm>
#include <cstddef>
#include <cstring>

#include <immintrin.h>

#include "Light/VoLight.h"
#include "Mesh/VoMeshDraw.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderStats.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "Dynamic/VoDynamic.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"
#include "Y3DEngineFrames.h"
#include "Y3DMesh.h"
#include "Y3DMeshState.h"
#include "Y3DMeshStateObject.h"

namespace
{
constexpr int32_t DEBUG_CollisionBoxes = 0x20;
constexpr int32_t DEBUG_AttachPoints = 0x40;
constexpr float ATTACH_AXIS_LENGTH = 10.0f;

// The boxes of the level info's debug switch (the owner's level info: the frame's level's).
void DrawDebugBoxes(FSceneFrame* Frame, AActor& Owner)
{
    const ALevelInfo* Info = Owner.Level;
    if (!Info || !(Info->UnHideFlag & DEBUG_CollisionBoxes))
        return;
    Frame->Viewport->RenDev->SetColorScale(1.0f);
    const FVector Extent(Owner.CollisionRadius, Owner.CollisionRadius, Owner.CollisionHeight);
    DrawWireBox(Frame, Owner.Location - Extent, Owner.Location + Extent, FPlane(0.0f, 1.0f, 0.0f, 0.0f));
    const FBox Box = Owner.Mesh->GetRenderBoundingBox(&Owner, 0);
    DrawWireBox(Frame, Box.Min, Box.Max, FPlane(0.5f, 0.0f, 1.0f, 0.0f));
}

// Each attach point of the owner's animation-library mesh as three short axes (red, green and
// blue) and its name beside them, in the pose of the owner's mesh state; without a state a
// triangle point sits in mesh space.
void DrawAttachPoints(FSceneFrame* Frame, AActor& Owner)
{
    const ALevelInfo* Info = Owner.Level;
    const Y3DMESH* Skeletal = Owner.Mesh->SkeletalMesh;
    if (!Info || !(Info->UnHideFlag & DEBUG_AttachPoints) || !Skeletal)
        return;
    static const Y3DMESHSTATE NoState;
    const Y3DMESHSTATE& State = Owner.Y3DOurMeshState ? *Owner.Y3DOurMeshState : NoState;
    Y3DTRMATRIX WorldToModel, ModelToWorld;
    Y3DGetActorMatrix(&WorldToModel, Y3DActorPlacement(Owner));
    Y3DTRMATRIX::Inverse(&ModelToWorld, WorldToModel);
    URenderDevice* Device = Frame->Viewport->RenDev;
    UCanvas* Canvas = Frame->Viewport->Canvas;
    const float L = ATTACH_AXIS_LENGTH;
    const Y3DVECT3 Axes[4] = {{0, 0, 0}, {L, 0, 0}, {0, L, 0}, {0, 0, L}};
    const FPlane Colors[3] = {FPlane(1, 0, 0, 0), FPlane(0, 1, 0, 0), FPlane(0, 0, 1, 0)};
    for (int32_t i = 0; i < Skeletal->AttachPoints.Count; i++)
    {
        const Y3DATTACHPT& Point = Skeletal->AttachPoints[i];
        Y3DTRMATRIX Local;
        Point.GetTransform(*Skeletal, State, &Local);
        const Y3DTRMATRIX ToWorld = Local * ModelToWorld;
        FVector Ends[4];
        for (int32_t k = 0; k < 4; k++)
        {
            Y3DVECT3 World;
            Y3DTRMATRIX::TransformPoint(&World, Axes[k], ToWorld);
            Ends[k] = FVector(World.x, World.y, World.z);
        }
        for (int32_t k = 0; k < 3; k++)
            Device->Draw3DLine(Frame, Colors[k], 2, Ends[0], Ends[k + 1]);
        if (!Canvas || !Canvas->RenderPtr)
            continue;
        float X = 0.0f, Y = 0.0f, Scale = 1.0f;
        Canvas->RenderPtr->Project(Frame, Ends[0], X, Y, &Scale);
        Canvas->PenX = X + 5.0f;
        Canvas->PenY = Y;
        Canvas->TintColor.R = Canvas->TintColor.G = Canvas->TintColor.B = 255;
        if (Canvas->PresetFonts[0]) // the canvas's script sets its fonts; a debug view must not assert
            Canvas->DrawWrappedTextf(Canvas->PresetFonts[0], 0, "%s", Point.Name.Text ? Point.Name.Text : "");
    }
}

// Every triangle edge as a world-space line; an edge that two triangles of opposite winding
// share is drawn by one of them.
void DrawWireTriangles(FSceneFrame* Frame, AActor& Owner, UMesh& Mesh, const FTransVertex* Verts)
{
    const FPlane Color = WireColor(Owner);
    URenderDevice* Device = Frame->Viewport->RenDev;
    for (int32_t t = 0; t < Mesh.Triangles.Num(); t++)
    {
        const FMeshTri& Tri = Mesh.Triangles(t);
        const FVector& A = Verts[Tri.VertexIndex[0]].ViewPoint;
        const FVector& B = Verts[Tri.VertexIndex[1]].ViewPoint;
        const FVector& C = Verts[Tri.VertexIndex[2]].ViewPoint;
        const FVector* Edges[3][2] = {{&C, &A}, {&A, &B}, {&B, &C}};
        for (const auto& Edge : Edges)
            if ((Tri.PolyFlags & PF_TwoSided) || Edge[0]->X >= Edge[1]->X)
                Device->Draw3DLine(Frame, Color, 2, *Edge[0], *Edge[1]);
    }
}

void AddTrianglesToTraceScene(FSceneFrame* Frame, AActor& Owner, UMesh& Mesh, const FTransVertex* Verts,
                              uint32_t Flags)
{
    const int32_t Count = Mesh.Triangles.Num();
    auto* Tris = new (GMem.PushBytes(static_cast<int32_t>(sizeof(FTraceTriangle)) * std::max(Count, 1),
                                     alignof(FTraceTriangle))) FTraceTriangle[std::max(Count, 1)];
    for (int32_t t = 0; t < Count; t++)
    {
        const FMeshTri& Tri = Mesh.Triangles(t);
        FTraceTriangle& Out = Tris[t];
        Out.PolyFlags = Flags | Tri.PolyFlags;
        Out.Texture = (Out.PolyFlags & (PF_Masked | PF_Environment)) == PF_Masked
                          ? GetTraceSkinTexture(Frame, &Owner, &Mesh, Tri.TextureIndex)
                          : nullptr;
        for (int32_t k = 0; k < 3; k++)
        {
            Out.Indices[k] = Tri.VertexIndex[k];
            Out.U[k] = Tri.Tex[k].U / 256.0f;
            Out.V[k] = Tri.Tex[k].V / 256.0f;
        }
    }
    AddMeshToTraceScene(Frame, &Owner, Verts, Mesh.VertsPerFrame, Tris, Count);
}

// The frame's four side slopes, each in every lane. Read once before a loop: its stores into
// the vertex records might change the frame for all the compiler knows.
struct FFourSlopes
{
    __m128 Left, Right, Top, Bottom;

    explicit FFourSlopes(const FSceneFrame& Frame)
        : Left(_mm_set1_ps(Frame.SlopeLeft)), Right(_mm_set1_ps(Frame.SlopeRight)), Top(_mm_set1_ps(Frame.SlopeTop)),
          Bottom(_mm_set1_ps(Frame.SlopeBottom))
    {
    }
};

// ViewOutcode of four points in lanes: each side's distance by the same product and sum, its
// sign bit the side's bit.
__m128i FourOutcodes(const FFourSlopes& Slopes, __m128 X, __m128 Y, __m128 Z)
{
    const auto Side = [](__m128 Distance, int32_t Code) {
        return _mm_and_si128(_mm_srai_epi32(_mm_castps_si128(Distance), 31), _mm_set1_epi32(Code));
    };
    const __m128i Left = Side(_mm_add_ps(_mm_mul_ps(Z, Slopes.Left), X), OUT_Left);
    const __m128i Right = Side(_mm_sub_ps(_mm_mul_ps(Z, Slopes.Right), X), OUT_Right);
    const __m128i Top = Side(_mm_add_ps(_mm_mul_ps(Z, Slopes.Top), Y), OUT_Top);
    const __m128i Bottom = Side(_mm_sub_ps(_mm_mul_ps(Z, Slopes.Bottom), Y), OUT_Bottom);
    return _mm_or_si128(_mm_or_si128(Left, Right), _mm_or_si128(Top, Bottom));
}

// Every posed vertex's out-code, into its record and Compact with its position, and its light
// marked unplaced; the out-codes of all of them ANDed. Four vertices at a time: each position is
// loaded whole with the out-code word behind it, stored whole into Compact, and the code put in
// its fourth word.
uint8_t MarkPosedVertices(const FSceneFrame& Frame, FTransVertex* Verts, int32_t Count, FCompactPoint* Compact)
{
    uint8_t AllOut = OUT_AllSides;
    const FFourSlopes Slopes(Frame);
    int32_t i = 0;
    for (; i + 4 <= Count; i += 4)
    {
        __m128 P[4];
        for (int32_t k = 0; k < 4; k++)
            P[k] = _mm_loadu_ps(&Verts[i + k].ViewPoint.X);
        __m128 X = P[0], Y = P[1], Z = P[2], W = P[3];
        _MM_TRANSPOSE4_PS(X, Y, Z, W);
        alignas(16) int32_t Codes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(Codes), FourOutcodes(Slopes, X, Y, Z));
        for (int32_t k = 0; k < 4; k++)
        {
            FTransVertex& V = Verts[i + k];
            V.Outcode = static_cast<uint8_t>(Codes[k]);
            V.Light.X = -1.0f;
            _mm_storeu_ps(&Compact[i + k].X, P[k]);
            Compact[i + k].Code = V.Outcode;
            AllOut &= V.Outcode;
        }
    }
    for (; i < Count; i++)
    {
        Verts[i].Light.X = -1.0f;
        ComputeOutCode(Verts[i], Frame);
        AllOut &= Verts[i].Outcode;
        const FVector& P = Verts[i].ViewPoint;
        Compact[i] = {P.X, P.Y, P.Z, Verts[i].Outcode};
    }
    return AllOut;
}

// One corner of four triangles as X, Y and Z lanes: each point loaded whole, its out-code in
// the fourth word, which the transposition leaves in W.
struct FFourPoints
{
    __m128 X, Y, Z;
};
FFourPoints LoadCorners(const FCompactPoint* Points, const FMeshTri* Tris, int32_t Corner)
{
    __m128 P0 = _mm_loadu_ps(&Points[Tris[0].VertexIndex[Corner]].X);
    __m128 P1 = _mm_loadu_ps(&Points[Tris[1].VertexIndex[Corner]].X);
    __m128 P2 = _mm_loadu_ps(&Points[Tris[2].VertexIndex[Corner]].X);
    __m128 W = _mm_loadu_ps(&Points[Tris[3].VertexIndex[Corner]].X);
    _MM_TRANSPOSE4_PS(P0, P1, P2, W);
    return {P0, P1, P2};
}

// Four normals from X, Y and Z lanes into Normals[0..3], each store writing the next record's X
// too, which the next store (or, after the last, a later one or the spare record) overwrites.
void StoreNormals(__m128 X, __m128 Y, __m128 Z, FVector* Normals)
{
    __m128 W = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(X, Y, Z, W);
    _mm_storeu_ps(&Normals[0].X, X);
    _mm_storeu_ps(&Normals[1].X, Y);
    _mm_storeu_ps(&Normals[2].X, Z);
    _mm_storeu_ps(&Normals[3].X, W);
}

// Four triangles' face normals (as MeshFaceNormal gives them, lane by lane in the same order of
// operations) into Normals, and a bit for each whose first corner lies behind its plane as the
// mirror sign turns it, that is, which faces away.
uint32_t FourFaceNormals(const FCompactPoint* Points, const FMeshTri* Tris, float MirrorSign, FVector* Normals)
{
    const FFourPoints A = LoadCorners(Points, Tris, 0), B = LoadCorners(Points, Tris, 1),
                      C = LoadCorners(Points, Tris, 2);
    const __m128 Ex = _mm_sub_ps(A.X, B.X), Ey = _mm_sub_ps(A.Y, B.Y), Ez = _mm_sub_ps(A.Z, B.Z);
    const __m128 Fx = _mm_sub_ps(C.X, A.X), Fy = _mm_sub_ps(C.Y, A.Y), Fz = _mm_sub_ps(C.Z, A.Z);
    __m128 Nx = _mm_sub_ps(_mm_mul_ps(Ey, Fz), _mm_mul_ps(Ez, Fy));
    __m128 Ny = _mm_sub_ps(_mm_mul_ps(Ez, Fx), _mm_mul_ps(Ex, Fz));
    __m128 Nz = _mm_sub_ps(_mm_mul_ps(Ex, Fy), _mm_mul_ps(Ey, Fx));
    const __m128 Length = _mm_add_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(Nx, Nx), _mm_mul_ps(Ny, Ny)), _mm_mul_ps(Nz, Nz)), _mm_set1_ps(0.001f));
    alignas(16) float Lengths[4];
    _mm_store_ps(Lengths, Length);
    const __m128 Inverse = _mm_setr_ps(FastInvSqrt(Lengths[0]), FastInvSqrt(Lengths[1]), FastInvSqrt(Lengths[2]),
                                       FastInvSqrt(Lengths[3]));
    Nx = _mm_mul_ps(Nx, Inverse);
    Ny = _mm_mul_ps(Ny, Inverse);
    Nz = _mm_mul_ps(Nz, Inverse);
    StoreNormals(Nx, Ny, Nz, Normals);
    const __m128 Along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Nx, A.X), _mm_mul_ps(Ny, A.Y)), _mm_mul_ps(Nz, A.Z));
    const __m128 Facing = _mm_mul_ps(Along, _mm_set1_ps(MirrorSign));
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(Facing, _mm_setzero_ps()))) ^ 0xFu;
}

// One triangle's verdict: Visible[Count] takes it, with its depth key when Keyed (only a sort
// reads keys), and the count advances past it unless it lies beyond one side or is a back face
// that is culled. Without branches on the verdicts: which triangles of a round mesh face the
// eye is as good as random to the processor.
struct FTriangleVerdicts
{
    const FCompactPoint* Points;
    uint32_t Flags;
    bool Keyed;
    FMeshSortKey* Visible;
    int32_t Count = 0;

    void Add(const FMeshTri& Tri, bool Away)
    {
        const uint16_t a = Tri.VertexIndex[0], b = Tri.VertexIndex[1], c = Tri.VertexIndex[2];
        const bool Outside = (Points[a].Code & Points[b].Code & Points[c].Code) != 0;
        const bool Culls = ((Flags | Tri.PolyFlags) & (PF_MeshDraw | PF_TwoSided | PF_Invisible)) == PF_MeshDraw;
        const bool Back = Culls & Away;
        Visible[Count] = {&Tri, Key(Tri)};
        Count += !(Outside | Back);
    }
    // A triangle already judged visible.
    void Take(const FMeshTri& Tri) { Visible[Count++] = {&Tri, Key(Tri)}; }

    int32_t Key(const FMeshTri& Tri) const
    {
        const uint16_t a = Tri.VertexIndex[0], b = Tri.VertexIndex[1], c = Tri.VertexIndex[2];
        return Keyed ? appRoundHalfEven(static_cast<double>(Points[c].Z + Points[b].Z + Points[a].Z)) : 0;
    }
};

// The visible triangles into Visible; every triangle's face normal into Normals (one spare
// record at the end). Sixteen at a time where the processor can (JudgeFacesBySixteen), the rest
// four at a time, each four judged while their corners are at hand.
int32_t CollectVisibleTriangles(FSceneFrame* Frame, UMesh& Mesh, const FCompactPoint* Points, uint32_t Flags,
                                bool Keyed, FVector* Normals, FMeshSortKey* Visible)
{
    FRenderTimer Timer(GRenderStats.MeshProcessTime);
    const FMeshTri* Triangles = Mesh.Triangles.GetData();
    const int32_t Num = Mesh.Triangles.Num();
    const float MirrorSign = Frame->MirrorSign;
    FTriangleVerdicts Verdicts{Points, Flags, Keyed, Visible};
    FMemoryMark Mark(GMem);
    auto* Judged = new (GMem.PushBytes(static_cast<int32_t>(sizeof(int32_t)) * std::max(Num, 1), alignof(int32_t)))
        int32_t[std::max(Num, 1)];
    int32_t Shown = 0;
    int32_t t = JudgeFacesBySixteen({Points, Triangles, Flags, MirrorSign}, Num, Normals, Judged, Shown);
    for (int32_t i = 0; i < Shown; i++)
        Verdicts.Take(Triangles[Judged[i]]);
    Mark.Pop();
    for (; t + 4 <= Num; t += 4)
    {
        const uint32_t Away = FourFaceNormals(Points, Triangles + t, MirrorSign, Normals + t);
        for (int32_t k = 0; k < 4; k++)
            Verdicts.Add(Triangles[t + k], (Away >> k) & 1u);
    }
    for (; t < Num; t++)
    {
        const FMeshTri& Tri = Triangles[t];
        const FVector A = Points[Tri.VertexIndex[0]].Point();
        Normals[t] = MeshFaceNormal(A, Points[Tri.VertexIndex[1]].Point(), Points[Tri.VertexIndex[2]].Point(), 0.001f);
        Verdicts.Add(Tri, !(Dot(Normals[t], A) * MirrorSign < 0.0f));
    }
    return Verdicts.Count;
}

// The sum of the face normals a vertex links to, in link order from zero, each component added
// as FVector's sum adds it, in one vector add a link: X, Y and Z in the first three lanes. A
// load takes the next normal's X as well: the normals have one spare record at the end.
__m128 LinkedNormalSum(const FVector* Normals, const int32_t* Link, int32_t Count)
{
    __m128 Sum = _mm_setzero_ps();
    for (int32_t l = 0; l < Count; l++)
        Sum = _mm_add_ps(Sum, _mm_loadu_ps(&Normals[Link[l]].X));
    return Sum;
}

// The sum's unit normal into the vertex, then PlaceMeshVertex: one vertex at a time.
void PlaceOneVertex(FSceneFrame* Frame, FTransVertex& V, __m128 Sum, float Fat, bool Fatten)
{
    alignas(16) float Out[4];
    _mm_store_ps(Out, Sum);
    FVector N(Out[0], Out[1], Out[2]);
    N = N * FastInvSqrt(Dot(N, N));
    V.Light.X = 0.0f; // placed; lit later
    V.Normal.X = N.X; // field by field: a whole plane built on the stack stalled its store
    V.Normal.Y = N.Y;
    V.Normal.Z = N.Z;
    PlaceMeshVertex(Frame, V, Fat, Fatten);
}

// PlaceOneVertex of four vertices in lanes, each lane taking its single operations in the same
// order: the unit normal, its plane's W along the point, and with fatness the moved point and
// its out-code. Each record's position is loaded whole with the out-code word behind it and
// stored back whole, the new code then put in. The points and normals also go to the light's
// lanes at Lane.
void PlaceFourVertices(FTransVertex* const* V, const __m128* Sums, float Fat, bool Fatten, const FFourSlopes& Slopes,
                       const FVertexLanes& Lanes, int32_t Lane)
{
    __m128 Nx = Sums[0], Ny = Sums[1], Nz = Sums[2], Nw = Sums[3];
    _MM_TRANSPOSE4_PS(Nx, Ny, Nz, Nw);
    alignas(16) float Lengths[4];
    _mm_store_ps(Lengths, _mm_add_ps(_mm_add_ps(_mm_mul_ps(Nx, Nx), _mm_mul_ps(Ny, Ny)), _mm_mul_ps(Nz, Nz)));
    const __m128 Inverse = _mm_setr_ps(FastInvSqrt(Lengths[0]), FastInvSqrt(Lengths[1]), FastInvSqrt(Lengths[2]),
                                       FastInvSqrt(Lengths[3]));
    Nx = _mm_mul_ps(Nx, Inverse);
    Ny = _mm_mul_ps(Ny, Inverse);
    Nz = _mm_mul_ps(Nz, Inverse);
    __m128 Px = _mm_loadu_ps(&V[0]->ViewPoint.X), Py = _mm_loadu_ps(&V[1]->ViewPoint.X),
           Pz = _mm_loadu_ps(&V[2]->ViewPoint.X), Pw = _mm_loadu_ps(&V[3]->ViewPoint.X);
    _MM_TRANSPOSE4_PS(Px, Py, Pz, Pw);
    __m128 Planes[4] = {Nx, Ny, Nz,
                        _mm_add_ps(_mm_add_ps(_mm_mul_ps(Nx, Px), _mm_mul_ps(Ny, Py)), _mm_mul_ps(Nz, Pz))};
    _MM_TRANSPOSE4_PS(Planes[0], Planes[1], Planes[2], Planes[3]);
    for (int32_t k = 0; k < 4; k++)
    {
        _mm_storeu_ps(&V[k]->Normal.X, Planes[k]);
        V[k]->Light.X = 0.0f; // placed; lit later
    }
    _mm_storeu_ps(Lanes.N[0] + Lane, Nx);
    _mm_storeu_ps(Lanes.N[1] + Lane, Ny);
    _mm_storeu_ps(Lanes.N[2] + Lane, Nz);
    if (Fatten)
    {
        const __m128 Move = _mm_set1_ps(Fat);
        Px = _mm_add_ps(Px, _mm_mul_ps(Nx, Move));
        Py = _mm_add_ps(Py, _mm_mul_ps(Ny, Move));
        Pz = _mm_add_ps(Pz, _mm_mul_ps(Nz, Move));
    }
    _mm_storeu_ps(Lanes.P[0] + Lane, Px);
    _mm_storeu_ps(Lanes.P[1] + Lane, Py);
    _mm_storeu_ps(Lanes.P[2] + Lane, Pz);
    if (!Fatten)
        return;
    alignas(16) int32_t Codes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(Codes), FourOutcodes(Slopes, Px, Py, Pz));
    _MM_TRANSPOSE4_PS(Px, Py, Pz, Pw);
    const __m128 Points[4] = {Px, Py, Pz, Pw};
    for (int32_t k = 0; k < 4; k++)
    {
        _mm_storeu_ps(&V[k]->ViewPoint.X, Points[k]);
        V[k]->Outcode = static_cast<uint8_t>(Codes[k]);
    }
}

// Normals, fatness, light, fog and projection of every vertex a visible triangle uses. The
// visible triangles mark their corners in a byte a vertex, which stays in the first-level
// cache; the marked vertices are then placed in index order, walking the vertex records and
// their links forward instead of in the triangles' order, and lit and fogged in one call. Each
// vertex's values depend on that vertex alone, so the order changes none of them.
void LightVisibleVertices(FSceneFrame* Frame, AActor& Owner, UMesh& Mesh, FTransVertex* Verts,
                          const FVector* Normals, const FMeshSortKey* Visible, int32_t Count, float Fat,
                          uint32_t Flags)
{
    FRenderTimer Timer(GRenderStats.MeshLightTime);
    const int32_t Vertices = Mesh.VertsPerFrame;
    const int32_t Most = std::max(Vertices, 1);
    auto* Marked = static_cast<uint8_t*>(GMem.PushBytes(Most, 1));
    std::fill_n(Marked, Most, uint8_t{0});
    for (int32_t t = 0; t < Count; t++)
        for (uint16_t v : static_cast<const FMeshTri*>(Visible[t].Item)->VertexIndex)
            Marked[v] = 1;
    auto** Used = new (GMem.PushBytes(static_cast<int32_t>(sizeof(FTransVertex*)) * Most, alignof(FTransVertex*)))
        FTransVertex*[Most];
    int32_t Placed = 0;
    for (int32_t v = 0; v < Vertices; v++) // without a branch on the marks, which are as good as random
    {
        Used[Placed] = &Verts[v];
        Placed += Marked[v];
    }
    const FMeshVertConnect* Connections = Mesh.Connections.GetData();
    const int32_t* Links = Mesh.VertexLinks.GetData();
    const bool Fatten = Owner.Fatness != 128;
    const FFourSlopes Slopes(*Frame);
    const auto SumOf = [&](const FTransVertex* V) {
        const FMeshVertConnect& Connect = Connections[V - Verts];
        return LinkedNormalSum(Normals, Links + Connect.ConnectValueB, Connect.ConnectValueA);
    };
    const FVertexLanes Lanes = MakeVertexLanes(Placed);
    int32_t i = 0;
    for (; i + 4 <= Placed; i += 4)
    {
        const __m128 Sums[4] = {SumOf(Used[i]), SumOf(Used[i + 1]), SumOf(Used[i + 2]), SumOf(Used[i + 3])};
        PlaceFourVertices(Used + i, Sums, Fat, Fatten, Slopes, Lanes, i);
    }
    for (; i < Placed; i++)
    {
        PlaceOneVertex(Frame, *Used[i], SumOf(Used[i]), Fat, Fatten);
        Lanes.Put(i, *Used[i]);
    }
    for (; i < Lanes.Padded; i++) // the last lanes repeat the last vertex
        Lanes.Put(i, *Used[Placed - 1]);
    LightVertexLanes(Used, Placed, Lanes, Flags);
    if (VerticesTakeFog(Flags)) // else the records keep the clear fog they were made with
        FogVertices(Used, Placed, Flags);
    ProjectMeshVertexLanes(Used, Placed, Lanes, *Frame);
}

// The texel coordinates of a triangle's corners into their records (A, B, C in the triangle's
// order), corner by corner: the six bytes converted and scaled by (U, V, U, V) in two vector
// products, each lane the single conversion and product of one coordinate, so the values are
// those of one at a time. The eight bytes loaded end inside the triangle's record.
void SetCornerTexels(const FMeshTri& Tri, FTransVertex* A, FTransVertex* B, FTransVertex* C, __m128 Scales)
{
    static_assert(offsetof(FMeshTri, Tex) + sizeof(uint64_t) <= sizeof(FMeshTri));
    uint64_t Bytes;
    std::memcpy(&Bytes, reinterpret_cast<const uint8_t*>(&Tri) + offsetof(FMeshTri, Tex), sizeof(Bytes));
    const __m128i Zero = _mm_setzero_si128();
    const __m128i Words = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<int64_t>(Bytes)), Zero);
    const __m128 First = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(Words, Zero)), Scales);
    const __m128 Last = _mm_mul_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(Words, Zero)), Scales);
    _mm_storel_pi(reinterpret_cast<__m64*>(&A->U), First);
    _mm_storeh_pi(reinterpret_cast<__m64*>(&B->U), First);
    _mm_storel_pi(reinterpret_cast<__m64*>(&C->U), Last);
}

// The texel scales follow the texture, which runs of triangles share; they and the mirror sign
// are held in locals, which the device call (an opaque call that might change globals) does
// not make the loop load again.
void DrawVisibleTriangles(FSceneFrame* Frame, UMesh& Mesh, FSpanBuffer* Span, FTransVertex* Verts,
                          const FMeshSortKey* Visible, int32_t Count, uint32_t Flags, bool EnviroPass)
{
    FRenderTimer Timer(GRenderStats.MeshTmapTime);
    GRenderStats.MeshPolyCount += Count;
    FMeshTriangleOutput Output(Frame, Span);
    const FTextureInfo* Scaled = nullptr;
    // The texture follows the skin index and the environment bit alone, which runs of
    // triangles share: looked up again only when either changes.
    FTextureInfo* Info = nullptr;
    int32_t InfoIndex = 0;
    uint32_t InfoEnviro = 0;
    __m128 Scales = _mm_setzero_ps();
    const bool Mirrored = Frame->MirrorSign == -1.0f;
    for (int32_t t = 0; t < Count; t++)
    {
        const auto& Tri = *static_cast<const FMeshTri*>(Visible[t].Item);
        if (Tri.PolyFlags & PF_Invisible)
            continue;
        const uint32_t TriFlags = Flags | Tri.PolyFlags;
        if (!Info || Tri.TextureIndex != InfoIndex || (TriFlags & PF_Environment) != InfoEnviro)
        {
            Info = &MeshTriangleTexture(Mesh, Tri.TextureIndex, TriFlags, EnviroPass);
            InfoIndex = Tri.TextureIndex;
            InfoEnviro = TriFlags & PF_Environment;
        }
        if (Info != Scaled)
        {
            SetTexScale(*Info);
            Scaled = Info;
            Scales = _mm_setr_ps(GMeshDraw.UTexScale, GMeshDraw.VTexScale, GMeshDraw.UTexScale, GMeshDraw.VTexScale);
        }
        // In locals rather than the array the device is handed: the stores through them could
        // change that array for all the compiler knows.
        FTransVertex *A = &Verts[Tri.VertexIndex[0]], *B = &Verts[Tri.VertexIndex[1]], *C = &Verts[Tri.VertexIndex[2]];
        SetCornerTexels(Tri, A, B, C, Scales);
        FTransVertex* Corners[3] = {Mirrored ? C : A, B, Mirrored ? A : C};
        Output.Draw(*Info, Corners, TriFlags);
    }
}
} // namespace

void URender::RenderMeshActor(FDynamicSprite* Sprite, FSceneFrame* Frame, AActor* Owner, FSpanBuffer* SpanBuffer,
                              FCoords* Coords, FVolumetricLink* LeafLights, FLightLink* VolumeLights,
                              uint32_t ExtraFlags)
{
    uint32_t Flags = ExtraFlags | PF_MeshDraw;
    DrawDebugBoxes(Frame, *Owner);
    DrawAttachPoints(Frame, *Owner);
    if (!MeshIndicesSound(*Owner->Mesh))
        return;
    if (Owner->Mesh->IsA(ULodMesh::StaticClass()))
        return RenderLodMeshActor(Sprite, Frame, Owner, SpanBuffer, Coords, LeafLights, VolumeLights, Flags);

    UMesh& Mesh = *Owner->Mesh;
    FRenderTimer MeshTimer(GRenderStats.MeshTime);
    FMemoryMark Mark(GMem);
    const int32_t Count = Mesh.VertsPerFrame;
    auto* Verts = new (GMem.PushBytes(static_cast<int32_t>(sizeof(FTransVertex)) * std::max(Count, 1),
                                      alignof(FTransVertex))) FTransVertex[std::max(Count, 1)];
    const bool Wire = IsWireMap(Frame->Viewport->Actor->RendMap);
    {
        FRenderTimer Timer(GRenderStats.MeshGetFrameTime);
        FCoords Pose = Wire ? GMath.UnitCoords : *Coords;
        Mesh.GetFrameVerts(&Verts[0].ViewPoint, sizeof(FTransVertex), Pose, Owner);
    }
    auto* Compact = new (GMem.PushBytes(static_cast<int32_t>(sizeof(FCompactPoint)) * std::max(Count, 1),
                                        alignof(FCompactPoint))) FCompactPoint[std::max(Count, 1)];
    const uint8_t AllOut = MarkPosedVertices(*Frame, Verts, Count, Compact);
    if (Wire)
    {
        DrawWireTriangles(Frame, *Owner, Mesh, Verts);
        Mark.Pop();
        return;
    }
    SetupUnlitColor(*Owner, Flags);
    if (Owner->bMeshParticles)
    {
        DrawMeshParticles(Frame, *Owner, SpanBuffer, Verts, Count, Flags);
        Mark.Pop();
        return;
    }
    if (TracingShadows(Frame))
        AddTrianglesToTraceScene(Frame, *Owner, Mesh, Verts, Flags);

    const bool Sorted = Frame->Viewport->RenDev->CapabilityWords[0] != 0;
    int32_t Visible = 0;
    FMeshSortKey* Keys = nullptr;
    FVector* Normals = nullptr;
    if (!AllOut)
    {
        const int32_t Tris = std::max(Mesh.Triangles.Num(), 1);
        Keys = new (GMem.PushBytes(static_cast<int32_t>(sizeof(FMeshSortKey)) * Tris, alignof(FMeshSortKey)))
            FMeshSortKey[Tris];
        // Left unset, as every triangle's normal is written before it is read; one spare record
        // past the last normal, clear: LinkedNormalSum loads four floats a normal.
        Normals = reinterpret_cast<FVector*>(
            GMem.PushBytes(static_cast<int32_t>(sizeof(FVector)) * (Tris + 1), alignof(FVector)));
        Normals[Mesh.Triangles.Num()] = FVector(0.0f, 0.0f, 0.0f);
        Visible = CollectVisibleTriangles(Frame, Mesh, Compact, Flags, Sorted, Normals, Keys);
    }
    if (Visible)
    {
        if (Sorted)
            SortTrianglesByDepth(Keys, Visible);
        if (!LockMeshTextures(Frame, *Owner, Mesh))
        {
            Mark.Pop();
            return;
        }
        FMeshPasses Passes;
        Passes.Fat1 = MeshFatness(*Owner);
        {
            FRenderTimer Timer(GRenderStats.MeshLightSetTime);
            Flags |= GLightManager->SetupForActor(Frame, Owner, LeafLights, VolumeLights);
            if (TracingShadows(Frame))
                GLightManager->SetupActorTrace(Owner);
        }
        LightVisibleVertices(Frame, *Owner, Mesh, Verts, Normals, Keys, Visible, Passes.Fat1, Flags);
        while (Passes.Pass < 2)
        {
            BeginMeshPass(Frame, *Owner, Flags, Passes, Verts, Count, false);
            DrawVisibleTriangles(Frame, Mesh, SpanBuffer, Verts, Keys, Visible, Flags, Passes.EnviroPass);
            if (ShadowAfterPass(*Owner, Passes))
                SetupActorShadow(Sprite, Frame, Verts, nullptr);
            Passes.Pass++;
        }
        GLightManager->FinishActor();
        UnlockMeshTextures(Mesh);
    }
    GRenderStats.MeshCount++;
    Mark.Pop();
}
