// Decals on a surface: each clipped onto every polygon the traversal kept of the surface and
// drawn as a gouraud polygon over it. A drawn decal keeps its actor alive ten more seconds.
#include "Clip/VoClip.h"
#include "Light/VoLightWatch.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoDrawList.h"
#include "VoEffectClasses.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"
#include "World/VoWorld.h"

namespace
{
constexpr uint32_t PF_DecalPolygon = 0x2000040;
constexpr float DECAL_KEEP_SECONDS = 10.0f;

bool DrawsDecals(const FSceneFrame& Frame)
{
    const auto* Client = Cast<UClient>(Frame.Viewport->GetOuter());
    return Frame.Viewport->RenDev->CapabilityWords[0] == 0 && Client && Client->Decals;
}

void DrawDecal(FSceneFrame& Frame, FDrawListEntry& Entry, const UModel& Model, const FBspSurf& Surf,
               const FSurfaceDecal& Decal)
{
    check(Decal.Actor);
    UTexture* Texture = ResolveSurfaceTexture(Frame, Decal.Actor->Texture);
    if (!Texture)
        return; // neither the decal nor the level has a texture to lock
    FTextureInfo Info;
    LockSurfaceTexture(Frame, *Texture, Info);
    for (FSavedPolygon* Poly = Entry.SavedPolys; Poly; Poly = Poly->Next)
    {
        FTransVertex** Points = nullptr;
        const int32_t Count = ClipDecal(Frame, Decal, Model, Surf, Poly->Points(), Poly->NumPts, Points);
        if (!Count)
            continue;
        Decal.Actor->LastRenderTime = Decal.Actor->Level->TimeSeconds + DECAL_KEEP_SECONDS;
        GLightWatch.NoteWritten(*Decal.Actor);
        Frame.Viewport->RenDev->DrawGouraudPolygon(&Frame, Info, Points, Count, PF_DecalPolygon, &Entry.Spans);
    }
    Texture->Unlock(Info);
}
}

void DrawSurfaceDecals(FSceneFrame& Frame, FDrawListEntry& Entry)
{
    if (!DrawsDecals(Frame))
        return;
    const UModel& Model = *Frame.Level->Model;
    const FBspSurf& Surf = Model.Surfs(Entry.SurfIndex);
    for (int32_t i = 0; i < Surf.Decals.Num(); i++)
        DrawDecal(Frame, Entry, Model, Surf, Surf.Decals(i));
}
