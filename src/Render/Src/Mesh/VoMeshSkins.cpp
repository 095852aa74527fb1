// The textures of one mesh draw: each skin slot locked once, the environment texture, and the
// texture each triangle is drawn with; the unlit colour from the owner's glow, and the small
// rules both draws share.
#include <algorithm>

#include "CoreGlobals.h"
#include "Mesh/VoMeshDraw.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoMesh.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"

namespace
{
// Meshes already warned about for their skin count (compared, never followed).
TArray<const UMesh*> GWarnedMeshes;

int32_t SlotsOf(const UMesh& Mesh)
{
    return std::min(Mesh.Skins.Num(), MAX_MESH_SKINS);
}

// Skins past the slots are package data a level may carry: they draw as a slot without a skin
// does, with the environment texture, and the mesh is named once.
void WarnTooManySkins(const UMesh& Mesh)
{
    if (Mesh.Skins.Num() <= MAX_MESH_SKINS)
        return;
    for (int32_t i = 0; i < GWarnedMeshes.Num(); i++)
        if (GWarnedMeshes(i) == &Mesh)
            return;
    GWarnedMeshes.AddItem(&Mesh);
    GLog->Logf(NAME_Warning, "Mesh %s has %i skins; those from %i on draw with the environment texture",
               Mesh.GetName(), Mesh.Skins.Num(), MAX_MESH_SKINS);
}

UTexture* EnvironmentTextureOf(AActor& Owner)
{
    if (Owner.bMultiTexture)
        return Owner.MultiTextureTwo;
    if (Owner.Texture)
        return Owner.Texture;
    if (Owner.Region.Zone && Owner.Region.Zone->EnvironmentMap)
        return Owner.Region.Zone->EnvironmentMap;
    return Owner.Level ? Owner.Level->EnvironmentMap : nullptr;
}
} // namespace

bool IsWireMap(int32_t RendMap)
{
    return RendMap == 1 || RendMap == 13 || RendMap == 14 || RendMap == 15;
}

FPlane WireColor(const AActor& Owner)
{
    return Owner.bEdSelected ? FPlane(0.2f, 0.8f, 0.1f, 0.0f) : FPlane(0.6f, 0.4f, 0.1f, 0.0f);
}

bool TracingShadows(FSceneFrame* Frame)
{
    return !GRenderTraceOff && Frame->Viewport->RenDev->TracedShadowsActive();
}

FVector GlowColor(const FVector& Color, float ScaleGlow)
{
    if (ScaleGlow == 1.0f)
        return Color;
    const FVector Scaled = Color * ScaleGlow;
    return FVector(std::min(Scaled.X, 1.0f), std::min(Scaled.Y, 1.0f), std::min(Scaled.Z, 1.0f));
}

void SetupUnlitColor(AActor& Owner, uint32_t Flags)
{
    const float Glow = Clamp(Owner.AmbientGlow / 256.0f + Owner.ScaleGlow * 0.5f, 0.0f, 1.0f);
    GMeshDraw.UnlitColor = Owner.ColorFilter * Glow;
    if (GIsEditor && (Flags & PF_Selected))
        GMeshDraw.UnlitColor = GMeshDraw.UnlitColor * 0.4f + FVector(0.0f, 0.6f, 0.0f);
}

bool LockMeshTextures(FSceneFrame* Frame, AActor& Owner, UMesh& Mesh)
{
    WarnTooManySkins(Mesh);
    const double Time = Frame->Viewport->CurrentTime;
    URenderDevice* Device = Frame->Viewport->RenDev;
    UTexture* Fallback = nullptr;
    for (int32_t i = 0; i < SlotsOf(Mesh); i++)
    {
        UTexture* Texture = i < 8 && Owner.MultiSkins[i] ? Owner.MultiSkins[i] : Mesh.GetSkinTexture(i, &Owner);
        GMeshDraw.SkinTextures[i] = nullptr;
        if (!Texture)
            continue;
        Texture->Update(Time);
        if (Texture->CurrentAnimFrame)
            Texture = Texture->CurrentAnimFrame;
        GMeshDraw.SkinTextures[i] = Texture;
        Texture->Lock(GMeshDraw.SkinInfos[i], Time, -1, Device);
        Fallback = Texture;
    }
    GMeshDraw.EnviroTexture = EnvironmentTextureOf(Owner);
    if (!GMeshDraw.EnviroTexture)
        GMeshDraw.EnviroTexture = Fallback;
    if (!GMeshDraw.EnviroTexture)
        return false; // no skin was locked either
    GMeshDraw.EnviroTexture->Lock(GMeshDraw.EnviroInfo, Time, -1, Device);
    return true;
}

void UnlockMeshTextures(UMesh& Mesh)
{
    for (int32_t i = 0; i < SlotsOf(Mesh); i++)
        if (GMeshDraw.SkinTextures[i])
            GMeshDraw.SkinTextures[i]->Unlock(GMeshDraw.SkinInfos[i]);
    GMeshDraw.EnviroTexture->Unlock(GMeshDraw.EnviroInfo);
}

FTextureInfo& MeshTriangleTexture(UMesh& Mesh, int32_t Index, uint32_t Flags, bool EnviroPass)
{
    if (Index >= 0 && Index < SlotsOf(Mesh) && GMeshDraw.SkinTextures[Index] && !(Flags & PF_Environment) &&
        !EnviroPass)
        return GMeshDraw.SkinInfos[Index];
    return GMeshDraw.EnviroInfo;
}
