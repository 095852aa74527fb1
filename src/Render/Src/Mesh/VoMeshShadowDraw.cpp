// The projected shadow drawn right after its actor: the light placed high enough above the
// caster, the light-facing faces of the vertex copy projected from it onto the floor plane,
// faces that reach below the floor cut at the floor line, and every piece drawn darkening what
// lies under it.
#include <algorithm>
#include <cmath>

#include "Light/VoLight.h"
#include "Mesh/VoMeshDraw.h"
#include "Mesh/VoMeshShadow.h"
#include "State/VoRenderStats.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "Dynamic/VoDynamic.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"

namespace
{
constexpr uint8_t STY_AlphaBlend = 5;

// 1 when the vertex is not below the light, 2 when it lies under the floor plane, else 0;
// ViewPoint and Fog receive the projected point (Fog.W: the height above the floor).
uint8_t ProjectShadowVertex(FTransVertex& V)
{
    const FVector D = V.ViewPoint - GShadow.LightPos;
    const float g = Dot(D, GShadow.PlaneNormal);
    if (g >= 0.0f)
        return 1;
    const FVector P = GShadow.LightPos - D * (GShadow.PlaneDist / g);
    V.ViewPoint = P;
    V.Fog = FPlane(P, GShadow.PlaneDist + g);
    return g < -GShadow.PlaneDist ? UNDER_FLOOR : 0;
}

// The darkening of a projected point: stronger the nearer it lies to the caster's distance.
float Darkening(const FVector& P, float Limit)
{
    const FVector D = P - GShadow.LightPos;
    return 1.0f - std::min(Limit, GShadow.Alpha / std::fabs(FastSqrt(Dot(D, D)) - GShadow.LightDist));
}

void SetShadowLight(FTransVertex& V, float c)
{
    V.Light = FPlane(c, c, c, V.Light.W);
}

void FinishShadowVertex(FTransVertex& V, const FSceneFrame& Frame)
{
    ComputeOutCode(V, Frame);
    if (V.Outcode == 0)
        ProjectVertex(V, Frame);
}

// X moved to where its edge toward O meets the floor plane.
void ClampShadowVertex(FTransVertex& X, const FTransVertex& O, const FSceneFrame& Frame)
{
    const float t = O.Fog.W / (O.Fog.W - X.Fog.W);
    const FVector From(O.Fog.X, O.Fog.Y, O.Fog.Z);
    X.ViewPoint = From + (FVector(X.Fog.X, X.Fog.Y, X.Fog.Z) - From) * t;
    SetShadowLight(X, Darkening(X.ViewPoint, 1.0f));
    FinishShadowVertex(X, Frame);
    X.Outcode |= UNDER_FLOOR;
}

void DrawShadowPolygon(FSceneFrame* Frame, FTextureInfo& Info, FTransVertex** Corners, uint32_t Flags)
{
    GRenderStats.ShadowTris++;
    static FTransVertex* Stages[5][MAX_CLIPPED_CORNERS];
    int32_t Count = 3;
    FTransVertex** Polygon =
        ClipToFrame(Frame, Corners, Count, Corners[0]->Outcode | Corners[1]->Outcode | Corners[2]->Outcode, Stages);
    if (Polygon)
        Frame->Viewport->RenDev->DrawGouraudPolygon(Frame, Info, Polygon, Count, Flags | PF_Selected, nullptr);
}

void DrawShadowCorners(FSceneFrame* Frame, uint32_t Flags, FTransVertex* A, FTransVertex* B, FTransVertex* C)
{
    FTransVertex* Corners[3] = {A, B, C};
    if (Frame->MirrorSign == -1.0f)
        std::swap(Corners[0], Corners[2]);
    DrawShadowPolygon(Frame, GMeshDraw.EnviroInfo, Corners, Flags);
}

void DrawShadowTriangle(FSceneFrame* Frame, uint32_t Flags, FTransVertex* A, FTransVertex* B, FTransVertex* C)
{
    if (!(A->Outcode & B->Outcode & C->Outcode))
        DrawShadowCorners(Frame, Flags, A, B, C);
}

void DrawShadowFace(FSceneFrame* Frame, uint32_t Flags, FTransVertex* A, FTransVertex* B, FTransVertex* C)
{
    FTransVertex* Corner[3] = {A, B, C};
    int32_t Under = 0, K = 0;
    for (int32_t i = 0; i < 3; i++)
        if (Corner[i]->Outcode & UNDER_FLOOR)
            Under++, K = i;
    if (Under == 1)
    {
        // The face becomes the quadrilateral cut off at the floor line, drawn as two triangles.
        FTransVertex* Next = Corner[(K + 1) % 3];
        FTransVertex* Prev = Corner[(K + 2) % 3];
        FTransVertex* Cut = Corner[K];
        ClampShadowVertex(*Cut, *Next, *Frame);
        DrawShadowTriangle(Frame, Flags, A, B, C);
        FTransVertex First = *Cut;
        ClampShadowVertex(*Cut, *Prev, *Frame);
        if (Cut->Outcode & First.Outcode & Prev->Outcode)
            return;
        if (K == 0)
            DrawShadowCorners(Frame, Flags, Cut, &First, C);
        else if (K == 1)
            DrawShadowCorners(Frame, Flags, A, Cut, &First);
        else
            DrawShadowCorners(Frame, Flags, &First, B, Cut);
        return;
    }
    if ((A->Outcode & UNDER_FLOOR) && (B->Outcode & UNDER_FLOOR))
    {
        ClampShadowVertex(*A, *C, *Frame);
        ClampShadowVertex(*B, *C, *Frame);
    }
    if ((C->Outcode & UNDER_FLOOR) && (A->Outcode & UNDER_FLOOR))
    {
        ClampShadowVertex(*A, *B, *Frame);
        ClampShadowVertex(*C, *B, *Frame);
    }
    if ((C->Outcode & UNDER_FLOOR) && (B->Outcode & UNDER_FLOOR))
    {
        ClampShadowVertex(*B, *A, *Frame);
        ClampShadowVertex(*C, *A, *Frame);
    }
    DrawShadowTriangle(Frame, Flags, A, B, C);
}

// The shadow table's vertex of a face corner at the shadow's count; a corner the mesh draw
// never resolved (0) or resolved above the count is resolved from the mesh's wedges.
bool ShadowCorner(const ULodMesh& Mesh, uint32_t* Wedges, int32_t Wedge, int32_t Count, int32_t& Vertex)
{
    uint32_t& Entry = Wedges[Wedge];
    if (Entry == 0 || static_cast<int32_t>(Entry & 0xFFFF) >= Count)
    {
        const int32_t Resolved = ResolveWedge(Mesh, Wedge, Count);
        if (Resolved < 0)
            return false;
        const FLodWedge& W = Mesh.Wedges(Resolved);
        Entry = W.VertexIndex | (uint32_t(W.Tex.U) << 16) | (uint32_t(W.Tex.V) << 24);
    }
    Vertex = static_cast<int32_t>(Entry & 0xFFFF);
    return true;
}

void ProjectShadowCorner(FTransVertex& V, const FSceneFrame& Frame)
{
    if (!(V.U < 0.0f))
        return;
    V.Outcode = ProjectShadowVertex(V);
    if (V.Outcode == 0)
    {
        SetShadowLight(V, Darkening(V.ViewPoint, 0.8f));
        ComputeOutCode(V, Frame);
        GShadow.PlaneDist += 0.001f; // each later vertex lands a little farther from the light
        if (V.Outcode == 0)
            ProjectVertex(V, Frame);
    }
    V.U = V.V = 0.0f;
}

void DrawShadowMesh(FSceneFrame* Frame, uint32_t Flags, FTransVertex* V, const ULodMesh& Mesh, uint32_t* Wedges)
{
    // Fewer vertices than the mesh: none for meshes of 900 vertices or more.
    const int32_t Count =
        static_cast<int32_t>(std::trunc((0.9 - Mesh.ModelVertCount * 0.001) * GMeshDraw.LodVertCount));
    GMeshDraw.LodVertCount = std::max(Count, 0);
    if (Count <= 0)
        return;
    for (int32_t i = 0; i < Count; i++)
        V[i].U = -1.0f;
    for (int32_t f = 0; f < Mesh.Faces.Num(); f++)
    {
        if (Mesh.FaceLevels(f) > Count)
            continue;
        const FLodFace& Face = Mesh.Faces(f);
        int32_t Index[3];
        if (!ShadowCorner(Mesh, Wedges, Face.WedgeIndex[0], Count, Index[0]) ||
            !ShadowCorner(Mesh, Wedges, Face.WedgeIndex[1], Count, Index[1]) ||
            !ShadowCorner(Mesh, Wedges, Face.WedgeIndex[2], Count, Index[2]))
            continue;
        FTransVertex& A = V[Index[0]];
        FTransVertex& B = V[Index[1]];
        FTransVertex& C = V[Index[2]];
        const FVector Facing = Cross(A.ViewPoint - B.ViewPoint, C.ViewPoint - A.ViewPoint);
        if (!(Dot(A.ViewPoint - GShadow.LightPos, Facing) < 0.0f))
            continue;
        ProjectShadowCorner(A, *Frame);
        ProjectShadowCorner(B, *Frame);
        ProjectShadowCorner(C, *Frame);
        if (!(A.Outcode & B.Outcode & C.Outcode))
            DrawShadowFace(Frame, Flags, &A, &B, &C);
    }
}

// The light above the caster: lifted along the floor normal until it stands at least twice
// the caster's size (or half its horizontal distance) above it.
FVector PlaceShadowLight(const AActor& Caster, const FVector& Light, const FVector& FloorPoint, const FVector& N)
{
    GShadow.PlaneDist = Dot(Light - FloorPoint, N);
    const float d = GShadow.PlaneDist - Dot(Caster.Location - FloorPoint, N);
    const FVector ToLight = Light - Caster.Location;
    const float h = 0.5f * FastSqrt(std::max(0.0f, Dot(ToLight, ToLight) - d * d));
    const float q = std::max(2.0f * std::max(Caster.CollisionHeight, Caster.CollisionRadius), h);
    if (!(d < q))
        return Light;
    GShadow.PlaneDist += q - d;
    return Light + N * (q - d);
}
} // namespace

void DrawActorShadow(FDynamicSprite* Sprite, FSceneFrame* Frame)
{
    GMeshDraw.LodVertCount = Sprite->ShadowVertCount;
    const FVector N = Sprite->ShadowFloorNormal;
    float Glow = 1.0f;
    GShadow.WereOff = false;
    AActor* Caster = Sprite->Actor;
    const auto* Weapon = Cast<AWeapon>(Caster);
    if (Weapon && Weapon->bCarried && Weapon->Owner)
    {
        if (!Weapon->Owner->ShadowLightActor)
        {
            GShadow.Frame = Frame;
            return;
        }
        Glow = Weapon->ScaleGlow;
        Caster = Weapon->Owner;
    }
    if (Caster->bMultiTexture && Caster->MultiTextureOneStyle == STY_AlphaBlend)
        Glow = Caster->MultiTextureOneScaleGlow;
    if (!Caster->ShadowLightActor)
        return;

    GShadow.PlaneNormal = N.TransformVectorBy(Frame->WorldToView);
    GShadow.PlanePoint = Sprite->ShadowFloorPoint.TransformPointBy(Frame->WorldToView);
    GRenderStats.ShadowNum++;
    const int32_t Later = GShadow.SetUp - GShadow.Drawn;
    GShadow.Drawn++;
    const float Bias = Later * 0.1f + GShadow.PlanePoint.Z * 0.005f;
    const FVector FloorPoint = Sprite->ShadowFloorPoint + N * Bias;
    const FVector Light = PlaceShadowLight(*Caster, Caster->ShadowLightActor->Location, FloorPoint, N);

    GShadow.Frame = Frame;
    FRenderTimer Timer(GRenderStats.ShadowTime);
    GShadow.Alpha = std::min(35.0f, Glow * Caster->ShadowBrightness * 50.0f);
    GShadow.LightDist = (Caster->Location - Light).Size();
    GShadow.LightPos = Light.TransformPointBy(Frame->WorldToView);

    UTexture* Black = Frame->Level->GetLevelInfo()->BlackTexture;
    if (!Black)
        return;
    URenderDevice* Device = Frame->Viewport->RenDev;
    Black->Lock(GMeshDraw.EnviroInfo, Frame->Viewport->CurrentTime, -1, Device);
    Device->SetBlendMode(1);
    UMesh* Mesh = Sprite->Actor->Mesh;
    if (Sprite->ShadowWedges && Mesh && Mesh->IsA(ULodMesh::StaticClass()))
    {
        FMemoryMark Mark(GMem); // corners made by clipping
        DrawShadowMesh(Frame, PF_ShadowDraw, Sprite->ShadowVerts, *static_cast<ULodMesh*>(Mesh), Sprite->ShadowWedges);
        Mark.Pop();
    }
    Device->SetBlendMode(2);
    Black->Unlock(GMeshDraw.EnviroInfo);
}
