// Distance fog of a frame: the zone whose fog applies, the depth clip it sets, and its hand-over
// to the device, which may refuse it for good.
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoRenderDevice.h"
#include "VoZoneClasses.h"

// The zone's own actor wins only while its DistanceFogging is non-zero. A zone number out of
// range, a level without a model, a zone without an actor or one with no fog all fall back to the
// level info.
AZoneInfo* URender::GetFogZoneInfo(ULevel* Level, int32_t Zone)
{
    AZoneInfo* Info = Level->Model && Zone >= 0 && Zone < MAX_ZONES ? Level->Model->Zones[Zone].ZoneActor : nullptr;
    return Info && Info->DistanceFogging != 0.0f ? Info : Level->GetLevelInfo();
}

void URender::SetupZoneFog(FSceneFrame* Frame)
{
    const AZoneInfo* Zone = GetFogZoneInfo(Frame->Level, Frame->StartZone);
    const auto* Client = Frame->Viewport ? Cast<UClient>(Frame->Viewport->GetOuter()) : nullptr;
    // Written only when fog applies, so callers clear DepthClip first. With DistanceFogging 2000
    // the plane is (0, 0, -1, -2000), which holds the points at view Z 2000.
    if (Client && Client->DistanceFogging && Zone->DistanceFogging > 0.0f && !Zone->IsA(ASkyZoneInfo::StaticClass()))
        Frame->DepthClip = FPlane(0.0f, 0.0f, -1.0f, -Zone->DistanceFogging);
}

void URender::ApplyZoneFog(FSceneFrame* Frame)
{
    const ALevelInfo* Info = Frame->Level->GetLevelInfo();
    if (const auto* Player = Cast<AZETH_PlayerPawn>(Info->Player); Player && Player->Camera)
        Player->Camera->LightType = 0;
    AZoneInfo* Zone = GetFogZoneInfo(Frame->Level, Frame->StartZone);
    const FColor Color = Zone->DistanceFogColor;
    const FPlane FogColor(Color.R / 255.0f, Color.G / 255.0f, Color.B / 255.0f, 0.0f);
    URenderDevice* Device = Frame->Viewport->RenDev;
    if (!Device->SetDistanceFog(-Frame->DepthClip.W, FogColor) && Frame->DepthClip.W != 0.0f)
    {
        Frame->DepthClip = FPlane();
        // Later frames then find no fog here: SetupZoneFog needs a value above 0, and
        // GetFogZoneInfo passes over a zone whose value is 0.
        Zone->DistanceFogging = 0.0f;
    }
}
