// One visible surface to the device: its texture panned by the zone and the clock, its detail
// and macro layers, its light and fog maps, its mapping frame in view space, the flat colour of
// a debug mode, a hit proxy while picking, then its decals.
#include <cmath>
#include <cstring>

#include "Light/VoLight.h"
#include "State/VoRenderStats.h"
#include "View/VoView.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoDrawList.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoSurfaceInfo.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"
#include "World/VoWorld.h"

namespace
{
// Turns one draw list entry into a device draw call. DrawSurfaceEntry resolves the texture to its
// current frame, locks it with its optional layers, and describes the surface in an FSurfaceInfo
// and an FSurfaceFacet. Lighting is set up while the mapping frame is still in world space; the
// frame is then moved into view space for the device. Decals follow the surface, and the locks are
// released last. The two helpers for resolving and locking textures are shared with the decal
// code.
constexpr uint32_t PF_AutoUPan = 0x200;
constexpr uint32_t PF_AutoVPan = 0x400;
constexpr uint32_t PF_SmallWavy = 0x2000;
constexpr uint32_t PF_NoDetail = 0x4000000;
constexpr int32_t REN_DynLight = 5;
constexpr uint8_t DETAIL_HIGH = 0;

// The zone's panning at time t: speed x 35 texels a second, in 1/256 steps wrapping at 1024.
float AutoPan(float t, float Speed)
{
    // The mask keeps 18 bits, which is 1024 * 256 steps. At speed 1, 30 seconds give 1050 texels,
    // or 268800 steps, which wrap to 6656 and so to 26 texels. A negative speed wraps into the
    // same positive range.
    return static_cast<float>(appTrunc(t * Speed * 35.0f * 256.0f) & 0x3FFFF) / 256.0f;
}

void PanOf(const FSceneFrame& Frame, const FDrawListEntry& Entry, const FBspSurf& Surf, float& PanU, float& PanV)
{
    PanU = Surf.PanU;
    PanV = Surf.PanV;
    const float t = Frame.Level->GetLevelInfo()->TimeSeconds;
    // Read only under the two auto-pan flags, so an entry whose surface has either flag needs a
    // zone.
    const AZoneInfo* Zone = Entry.ZoneInfo;
    if (Surf.PolyFlags & PF_AutoUPan)
        PanU += AutoPan(t, Zone->TexUPanSpeed);
    if (Surf.PolyFlags & PF_AutoVPan)
        PanV += AutoPan(t, Zone->TexVPanSpeed);
    // Two waves of different speed are added, so the sway stays within 12 texels either way on
    // each axis. It comes on top of any zone panning.
    if (Surf.PolyFlags & PF_SmallWavy)
    {
        const double T = t;
        PanU = static_cast<float>(PanU + std::cos(2.3 * T) * 4.0 + std::sin(T) * 8.0);
        PanV = static_cast<float>(PanV + std::sin(2.3 * T) * 4.0 + std::cos(T) * 8.0);
    }
}

UClient* ClientOf(const FSceneFrame& Frame)
{
    return Cast<UClient>(Frame.Viewport->GetOuter());
}

// The layers a surface's texture brings: its detail texture only at the client's high detail.
void LockLayers(const FSceneFrame& Frame, const FDrawListEntry& Entry, UTexture& Texture, FTextureInfo& Detail,
                FTextureInfo& Macro, FSurfaceInfo& Info)
{
    const UClient* Client = ClientOf(Frame);
    // Without a client the detail layer is left out, while the macro layer below depends on the
    // texture alone.
    if (Texture.DetailTexture && !(Entry.PolyFlags & PF_NoDetail) && Client && Client->TextureDetail == DETAIL_HIGH)
    {
        LockSurfaceTexture(Frame, *Texture.DetailTexture, Detail);
        // The pointer is set only after a lock, and DrawSurfaceEntry later uses it to decide what
        // to unlock.
        Info.DetailTexture = &Detail;
    }
    if (Texture.MacroTexture)
    {
        LockSurfaceTexture(Frame, *Texture.MacroTexture, Macro);
        Info.MacroTexture = &Macro;
    }
}

FCoords MapCoordsOf(const UModel& Model, const FBspSurf& Surf)
{
    // The origin is the surface's base point and the axes are its texture U, texture V and normal
    // vectors, all in world space.
    return FCoords(Model.Points(Surf.BasePoint), Model.Vectors(Surf.TextureU), Model.Vectors(Surf.TextureV),
                   Model.Vectors(Surf.Normal));
}

bool IsLit(const FSceneFrame& Frame, const FBspSurf& Surf, const UModel& Model)
{
    const UClient* Client = ClientOf(Frame);
    // A LightMap of -1 means the surface has no light map. NoLighting can switch lighting off only
    // when there is a client to ask.
    return Surf.LightMap != -1 && Frame.Viewport->Actor->RendMap == REN_DynLight && Model.LightMaps.Num() > 0 &&
           !(Client && Client->NoLighting);
}

void DrawTimed(FSceneFrame& Frame, FSurfaceInfo& Info, FSurfaceFacet& Facet)
{
    // The timer's scope is this function, so it covers the device call and none of the setup
    // around it.
    FRenderTimer Timer(GRenderStats.PolyVTime);
    Frame.Viewport->RenDev->DrawSurface(&Frame, Info, Facet);
}
}

bool HBspSurf::IsA(const char* Name)
{
    return std::strcmp(Name, "HBspSurf") == 0 || std::strcmp(Name, "HHitProxy") == 0;
}

UTexture* ResolveSurfaceTexture(const FSceneFrame& Frame, UTexture* Texture)
{
    // A surface without a texture falls back to the default of the viewport actor's level. Null
    // comes back only when that is missing too, and callers then skip the draw.
    if (!Texture)
        Texture = Frame.Viewport->Actor->Level ? Frame.Viewport->Actor->Level->DefaultTexture : nullptr;
    if (!Texture)
        return nullptr;
    // Update runs before CurrentAnimFrame is read, so the frame returned is the one chosen for the
    // viewport's current time.
    Texture->Update(Frame.Viewport->CurrentTime);
    return Texture->CurrentAnimFrame ? Texture->CurrentAnimFrame : Texture;
}

void LockSurfaceTexture(const FSceneFrame& Frame, UTexture& Texture, FTextureInfo& Info)
{
    Texture.Lock(Info, Frame.Viewport->CurrentTime, -1, Frame.Viewport->RenDev);
}

void DrawSurfaceEntry(FSceneFrame& Frame, FDrawListEntry& Entry, int32_t Pass)
{
    UModel& Model = *Frame.Level->Model;
    FBspSurf& Surf = Model.Surfs(Entry.SurfIndex);
    UTexture* Texture = ResolveSurfaceTexture(Frame, Surf.Texture);
    if (!Texture)
        return; // neither the surface nor the level has a texture to lock
    float PanU = 0.0f, PanV = 0.0f;
    PanOf(Frame, Entry, Surf, PanU, PanV);

    // Info keeps pointers to these locals, so they must stay in place until the device call is
    // over and the textures are unlocked.
    FTextureInfo Base, Detail, Macro;
    LockSurfaceTexture(Frame, *Texture, Base);
    Base.Pan = FVector(-PanU, -PanV, 0.0f);
    FSurfaceInfo Info;
    Info.PolyFlags = Entry.PolyFlags;
    Info.Level = Frame.Level;
    Info.Texture = &Base;
    LockLayers(Frame, Entry, *Texture, Detail, Macro, Info);

    FSurfaceFacet Facet;
    Facet.Span = &Entry.Spans;
    Facet.Polys = Entry.SavedPolys;
    Facet.MapCoords = MapCoordsOf(Model, Surf);
    // This must come before the change to view space below, since the light manager is handed the
    // world-space mapping frame.
    if (IsLit(Frame, Surf, Model))
        GLightManager->SetupForSurface(&Frame, Facet.MapCoords, &Entry, Info.LightMap, Info.FogMap, Pass == 0);
    const FCoords& View = Frame.WorldToView;
    // The origin is a point and is moved and turned by the view; the axes are directions and are
    // only turned, so the eye's position must not enter into them.
    Facet.MapCoords = FCoords(Facet.MapCoords.Origin.TransformPointBy(View), ViewDirectionOf(Facet.MapCoords.XAxis, View),
                              ViewDirectionOf(Facet.MapCoords.YAxis, View), ViewDirectionOf(Facet.MapCoords.ZAxis, View));
    if (IsDebugColorMode(Frame.Viewport->Actor->RendMap))
    {
        Info.FlatColor = DebugSurfaceColor(Frame, Entry);
        Info.PolyFlags |= PF_FlatShaded;
    }

    UViewport& Viewport = *Frame.Viewport;
    HBspSurf Hit(Entry.SurfIndex);
    // The proxy is on the viewport's hit stack only around the surface's own draw. The same
    // HitTesting test guards the pop, which keeps pushes and pops paired.
    if (Viewport.HitTesting)
        Viewport.PushHit(Hit, sizeof(HBspSurf));
    DrawTimed(Frame, Info, Facet);
    if (Viewport.HitTesting)
        Viewport.PopHit(0);
    // Drawn after the surface so that the decals land on top of it.
    DrawSurfaceDecals(Frame, Entry);

    Texture->Unlock(Base);
    // Texture is still the resolved frame that LockLayers was given, so these are the same layer
    // textures that were locked.
    if (Info.DetailTexture)
        Texture->DetailTexture->Unlock(Detail);
    if (Info.MacroTexture)
        Texture->MacroTexture->Unlock(Macro);
    // The light manager is told to finish only when the surface received a light or fog map.
    if (Info.LightMap || Info.FogMap)
        GLightManager->FinishSurface();
}
