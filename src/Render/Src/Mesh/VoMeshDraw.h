// Mesh drawing: vertex meshes and level-of-detail meshes posed for their actor, lit, styled and
// handed triangle by triangle to the render device; particle meshes as sprites, wire frames in
// the wire views, the traced-shadow scene and the projected floor shadows.
//
// One mesh draw at a time, on the main thread: the per-draw state below (GMeshDraw) is valid
// from a draw's set-up to its end and shared by both draws, the triangle output and the shadow
// code. Vertex records live on GMem between a draw's mark and its release; arrays that must
// outlive one draw (resolved wedges, visible faces) are kept between draws and only grow, and
// shadow copies sit on GRenderItemStack until the frame ends: nothing here takes heap memory
// per frame once the arrays have grown.
#pragma once

#include <bit>
#include <cstdint>

#include "Light/VoLight.h"
#include "Occlusion/VoOcclusion.h"
#include "Raster/VoRaster.h"
#include "State/VoRenderStats.h"
#include "VoClientClasses.h"
#include "VoRenderDevice.h"
#include "VoMath.h"
#include "VoMem.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "VoTraceRecords.h"
#include "VoTransformedPoint.h"

class AActor;
class UMesh;
class ULodMesh;
class URender;
class UTexture;
struct FDynamicSprite;
struct FLodFace;
struct FMeshTri;
struct FSpanBuffer;

// PolyFlags bits as mesh drawing uses them, besides the surfaces' (PF_Invisible: a triangle
// never drawn and never culled; PF_Masked, PF_Translucent, PF_Modulated: styles 2, 3, 4;
// PF_TwoSided: no back-face culling).
inline constexpr uint32_t PF_Environment = 0x00000010;
inline constexpr uint32_t PF_MeshDraw = 0x00004000;    // set on every mesh draw; back faces culled
inline constexpr uint32_t PF_AlphaBlend = 0x00020000;  // style 5
inline constexpr uint32_t PF_Unlit = 0x00400000;
inline constexpr uint32_t PF_Selected = 0x02000000;    // on entry; on every polygon out
inline constexpr uint32_t PF_FlatShade = 0x40000000;   // debug render modes
inline constexpr uint32_t PF_Style6 = 0x20000000;
inline constexpr uint32_t PF_FirstAlphaPass = 0x80000000;
inline constexpr uint32_t PF_ShadowDraw = 0xA0004000;

inline constexpr int32_t MAX_MESH_SKINS = 16;
inline constexpr int32_t MAX_CLIPPED_CORNERS = 8; // 3, plus one per frustum side and the portal

// The per-draw state of the mesh draws.
struct FMeshDrawState
{
    FVector UnlitColor;
    UTexture* SkinTextures[MAX_MESH_SKINS] = {};
    FTextureInfo SkinInfos[MAX_MESH_SKINS];
    UTexture* EnviroTexture = nullptr;
    FTextureInfo EnviroInfo;
    float UTexScale = 0.0f, VTexScale = 0.0f;
    int32_t LodVertCount = 0;
};
extern FMeshDrawState GMeshDraw;

inline FVector Cross(const FVector& A, const FVector& B)
{
    return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

// The three below run once a triangle or a vertex of every draw: inline, so that the loops that
// call them keep their values in registers.
// The face normal of corners A, B, C: (A - B) x (C - A), scaled by the fast inverse square
// root of its squared length plus Epsilon.
inline FVector MeshFaceNormal(const FVector& A, const FVector& B, const FVector& C, float Epsilon)
{
    const FVector N = Cross(A - B, C - A);
    return N * FastInvSqrt(Dot(N, N) + Epsilon);
}
// The vertex's out-code by the frame's side slopes.
inline void ComputeOutCode(FTransVertex& Vertex, const FSceneFrame& Frame)
{
    Vertex.Outcode = ViewOutcode(Frame, Vertex.ViewPoint);
}
// The vertex's projection scale and screen position.
inline void ProjectVertex(FTransVertex& Vertex, const FSceneFrame& Frame)
{
    Vertex.ProjScale = Frame.Projection.Z / Vertex.ViewPoint.Z;
    ProjectTransformedPoint(Frame, Vertex);
}
// A screen coordinate with its sign bit set becomes 0, one above Limit becomes Limit; the
// bit patterns order non-negative floats as their values. Clamping twice changes nothing.
inline float ClampScreen(float Value, float Limit)
{
    const uint32_t Bits = std::bit_cast<uint32_t>(Value);
    const uint32_t Clamped = Bits > std::bit_cast<uint32_t>(Limit) ? std::bit_cast<uint32_t>(Limit) : Bits;
    return std::bit_cast<float>(Bits & 0x80000000u ? 0u : Clamped); // selects, not branches
}
// ProjectVertex, then the screen clamp every drawn corner takes: the vertex mesh's records are
// clamped once here, so that a triangle inside every side goes to the device as it is.
inline void ProjectMeshVertex(FTransVertex& Vertex, const FSceneFrame& Frame)
{
    ProjectVertex(Vertex, Frame);
    Vertex.PixelX = ClampScreen(Vertex.PixelX, Frame.FloatX);
    Vertex.PixelY = ClampScreen(Vertex.PixelY, Frame.FloatY);
}
// ProjectMeshVertex of each of the Count vertices that lies inside every side.
void ProjectMeshVertices(FTransVertex* const* Vertices, int32_t Count, const FSceneFrame& Frame);
// ProjectMeshVertices of vertices whose view points are also in Lanes, four lanes at a time.
void ProjectMeshVertexLanes(FTransVertex* const* Vertices, int32_t Count, const FVertexLanes& Lanes,
                            const FSceneFrame& Frame);
// The flags a triangle of PolyFlags goes to the device with: a translucent triangle drops the
// alpha blend and its first pass, and every one is marked selected.
inline uint32_t MeshDeviceFlags(uint32_t PolyFlags)
{
    if ((PolyFlags & (PF_Translucent | PF_AlphaBlend)) == (PF_Translucent | PF_AlphaBlend))
        PolyFlags &= ~(PF_AlphaBlend | PF_FirstAlphaPass);
    return PolyFlags | PF_Selected;
}
// Texel scale of the texture a triangle is drawn with: size x scale / 256.
void SetTexScale(const FTextureInfo& Info);

// A posed vertex's position and out-code in one record of four words, which one load takes
// whole: the triangles name their corners in no order, and these stay in the first-level cache
// where the whole vertex records do not.
struct FCompactPoint
{
    float X, Y, Z;
    uint32_t Code;

    FVector Point() const { return FVector(X, Y, Z); }
};
static_assert(sizeof(FCompactPoint) == 16);

// What the face normals and back-face verdicts of a vertex mesh read: the posed points, the
// triangles, the draw's flags and the frame's mirror sign.
struct FFaceInputs
{
    const FCompactPoint* Points;
    const FMeshTri* Triangles;
    uint32_t Flags;
    float MirrorSign;
};
// The face normals (as MeshFaceNormal with epsilon 0.001 gives them) of the first triangles of
// Num, sixteen at a time, into Normals, and the numbers of those that are neither beyond one side
// nor a culled back face appended in order to Visible at VisibleCount; the count judged, a
// multiple of sixteen: 0 on a processor without AVX-512, where the caller judges them all.
int32_t JudgeFacesBySixteen(const FFaceInputs& In, int32_t Num, FVector* Normals, int32_t* Visible,
                            int32_t& VisibleCount);

// Triangle output. The callers time their whole triangle loop into MeshTmapTime: a counter
// read costs more than clipping a triangle, so two a device call would cost more than the
// calls of a device that only records.
void DrawMeshTriangle(FSceneFrame* Frame, FTextureInfo& Info, FSpanBuffer* Span, FTransVertex* Corners[3],
                      uint32_t PolyFlags);
// Triangle output of one pass. A triangle inside every side, without the environment, unlit or
// two-sided steps, on a frame without a portal plane, goes straight to the device: its corners
// were clamped as they were projected (ProjectMeshVertex), so it needs none of the per-triangle
// work; the rest take DrawMeshTriangle. Most of a mesh's triangles take the short way.
class FMeshTriangleOutput
{
public:
    FMeshTriangleOutput(FSceneFrame* InFrame, FSpanBuffer* InSpan)
        : Frame(InFrame), Device(InFrame->Viewport->RenDev), Span(InSpan), Portal(InFrame->PortalPlane.W != 0.0f)
    {
    }
    FMeshTriangleOutput(const FMeshTriangleOutput&) = delete;
    FMeshTriangleOutput& operator=(const FMeshTriangleOutput&) = delete;
    ~FMeshTriangleOutput() { GRenderStats.MeshSubCount += Direct; }

    void Draw(FTextureInfo& Info, FTransVertex* Corners[3], uint32_t PolyFlags)
    {
        constexpr uint32_t OWN_STEPS = PF_Environment | PF_Unlit | PF_TwoSided;
        const uint8_t Outside = Corners[0]->Outcode | Corners[1]->Outcode | Corners[2]->Outcode;
        if (Portal || (PolyFlags & OWN_STEPS) || Outside)
            return DrawMeshTriangle(Frame, Info, Span, Corners, PolyFlags);
        Device->DrawGouraudPolygon(Frame, Info, Corners, 3, MeshDeviceFlags(PolyFlags), Span);
        Direct++;
    }

private:
    FSceneFrame* Frame;
    URenderDevice* Device;
    FSpanBuffer* Span;
    bool Portal;
    int32_t Direct = 0; // device calls made here, counted into MeshSubCount at the end
};
// One Sutherland-Hodgman stage: Src's Count corners against the plane whose signed distance of
// each corner is in Distance (inside when >= 0), into Dest; the new corner count.
int32_t ClipMeshPolygon(FSceneFrame* Frame, FTransVertex** Dest, FTransVertex* const* Src, int32_t Count,
                        const float* Distance);
// Frustum sides named by Outcodes, then the portal plane, then the screen clamp; the clipped
// polygon (Stages holds 5 x 8 pointers) or null with Count 0 when nothing is left.
FTransVertex** ClipToFrame(FSceneFrame* Frame, FTransVertex** Corners, int32_t& Count, uint8_t Outcodes,
                           FTransVertex* (*Stages)[MAX_CLIPPED_CORNERS]);

// A (triangle or face, key) pair for the back-to-front sort.
struct FMeshSortKey
{
    const void* Item;
    int32_t Key;
};
void SortPointsByDepth(FTransVertex** Points, int32_t Count);
void SortTrianglesByDepth(FMeshSortKey* Records, int32_t Count);

// The traced-shadow scene: view-space vertices handed over in world space.
void AddMeshToTraceScene(FSceneFrame* Frame, AActor* Owner, const FTransVertex* Vertices, int32_t VertexCount,
                         FTraceTriangle* Triangles, int32_t TriangleCount);
UTexture* GetTraceSkinTexture(FSceneFrame* Frame, AActor* Owner, UMesh* Mesh, int32_t Index);
void DrawWireBox(FSceneFrame* Frame, const FVector& Min, const FVector& Max, const FPlane& Color);

// Whether every index of the mesh's triangle, link, face and wedge data lies inside what it
// names; a mesh that fails is named once in the log and not drawn. Checked at the first draw
// after the data was loaded or changed, then answered from the mesh's kept verdict.
bool MeshIndicesSound(UMesh& Mesh);

// The pieces both mesh draws share.
// Whether the render mode poses meshes in world space and draws them as lines (RendMap 1, 13,
// 14 and 15).
bool IsWireMap(int32_t RendMap);
// The colour of a wire-frame mesh: the editor's selection green, else brown.
FPlane WireColor(const AActor& Owner);
// Whether the device's traced-shadow scene takes meshes now.
bool TracingShadows(FSceneFrame* Frame);
// Color scaled by a glow other than 1.0, each component at most 1.0.
FVector GlowColor(const FVector& Color, float ScaleGlow);
// Glow of the owner into UnlitColor (and the editor's selection tint).
void SetupUnlitColor(AActor& Owner, uint32_t Flags);
// Every vertex drawn as a sprite (particle meshes); Count posed vertices from Vertices.
void DrawMeshParticles(FSceneFrame* Frame, AActor& Owner, FSpanBuffer* Span, FTransVertex* Vertices, int32_t Count,
                       uint32_t Flags);
// Locks the skins into SkinInfos and the environment texture into EnviroInfo; false (nothing
// locked) when there is neither an environment texture nor a skin. Warns once per mesh that
// has more skins than the slots.
bool LockMeshTextures(FSceneFrame* Frame, AActor& Owner, UMesh& Mesh);
void UnlockMeshTextures(UMesh& Mesh);
// The texture a triangle with skin Index and flags is drawn with.
FTextureInfo& MeshTriangleTexture(UMesh& Mesh, int32_t Index, uint32_t Flags, bool EnviroPass);
// The owner's fatness as a move along the normal: -8 .. 7.9375, 0 for 128.
float MeshFatness(const AActor& Owner);
// Normal.W and fatness (with the new out-code) of one vertex whose Normal the caller summed;
// inline, as the vertex loops call it once a vertex.
inline void PlaceMeshVertex(FSceneFrame* Frame, FTransVertex& V, float Fat, bool Fatten)
{
    V.Normal.W = Dot(V.Normal, V.ViewPoint);
    if (Fatten)
    {
        V.ViewPoint = V.ViewPoint + FVector(V.Normal.X, V.Normal.Y, V.Normal.Z) * Fat;
        ComputeOutCode(V, *Frame);
    }
}

// The passes' flag and colour-scale rules. Begin sets up pass Pass (0 or 1) and may advance
// Pass; Vertices are the posed vertices the pass rescales or refattens.
struct FMeshPasses
{
    int32_t Pass = 0;
    bool EnviroPass = false;
    float Fat1 = 0.0f;
};
void BeginMeshPass(FSceneFrame* Frame, AActor& Owner, uint32_t& Flags, FMeshPasses& Passes, FTransVertex* Vertices,
                   int32_t Count, bool SingleAlphaPass);
// Whether the shadow is set up after the pass just drawn.
bool ShadowAfterPass(AActor& Owner, const FMeshPasses& Passes);

// Level-of-detail mesh draw.
// The vertex count the renderer's LOD choice picks for the owner seen through Coords; A receives the
// unrounded count (above the full count for a near actor), LodUsed whether the choice is on,
// Morphing whether vertices may morph.
int32_t ChooseLodVertCount(const URender& Render, FSceneFrame* Frame, AActor& Owner, ULodMesh& Mesh, const FCoords& Coords, float& A,
                           bool& LodUsed, bool& Morphing);

// Projected shadows.
void SetupActorShadow(FDynamicSprite* Sprite, FSceneFrame* Frame, FTransVertex* Vertices, uint32_t* Wedges);
void DrawActorShadow(FDynamicSprite* Sprite, FSceneFrame* Frame);
void FreeActorShadow(FDynamicSprite* Sprite);
// The wedge of Wedge's chain whose vertex is below Count; -1 when the chain is longer than the
// mesh has wedges (damaged data).
int32_t ResolveWedge(const ULodMesh& Mesh, int32_t Wedge, int32_t Count);
