// Filing a frame's actors into the BSP: which actors get sprites (one, one per effect element,
// or none) and which are dynamic lights whose spheres reach the view.
#include <cmath>
#include <new>

#include "CoreGlobals.h"
#include "Dynamic/VoDynamic.h"
#include "Occlusion/VoOcclusion.h"
#include "State/VoRenderMemory.h"
#include "State/VoRenderStats.h"
#include "VoBrushClasses.h"
#include "VoLevel.h"
#include "VoMovingBrushTracker.h"
#include "VoNavigationClasses.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t SHOW_Actors = 0x8;
constexpr int32_t SHOW_HiddenNavigation = 0x1000;
// How far an owner chain is followed: script can make one that loops.
constexpr int32_t MAX_OWNER_STEPS = 1024;

// What a frame's filing reads once.
struct FFilingView
{
    FSceneFrame& Frame;
    APlayerPawn& Viewer;
    AActor* Excluded;
    bool SpanOnly;
    bool AllDetail;
};

bool OwnedByViewer(const AActor& Actor, const APlayerPawn& Viewer)
{
    const AActor* Owner = &Actor;
    for (int32_t Step = 0; Owner && Step < MAX_OWNER_STEPS; Owner = Owner->Owner, Step++)
        if (Owner == &Viewer)
            return true;
    return false;
}

bool IsSkippedForDetail(const FFilingView& View, const AActor& Actor)
{
    const uint8_t Detail = Actor.RenderDetail;
    return (!View.AllDetail && Detail != 2 && Detail != 3) || (View.SpanOnly && (Detail == 0 || Detail == 2)) ||
           (View.Frame.PortalDepth == 0 && !View.Viewer.bBehindView && &Actor == View.Viewer.ViewTarget);
}

bool IsHidden(const FFilingView& View, const AActor& Actor)
{
    if (View.Frame.Level->GetLevelInfo()->UnHideFlag & 1)
        return false;
    const bool Hidden = GIsEditor ? Actor.bHiddenEd || (Actor.bHidden && !(View.Viewer.ShowFlags & SHOW_Actors))
                                  : Actor.bHidden;
    return Hidden && !((View.Viewer.ShowFlags & SHOW_HiddenNavigation) && Actor.IsA(ANavigationPoint::StaticClass()));
}

// Beyond the visibility radius of the actor or its zone: squares in float, the root in double.
bool IsBeyondReach(const FSceneFrame& Frame, const AActor& Actor)
{
    float Reach = Actor.ActorVisibilityRadius;
    if (Actor.Region.Zone)
        Reach = std::max(Reach, Actor.Region.Zone->ActorVisibilityRadius);
    if (!(Reach > 0.0f))
        return false;
    const FVector D = Actor.Location - Frame.WorldToView.Origin;
    return !(static_cast<float>(std::sqrt(static_cast<double>(D.X * D.X + D.Y * D.Y + D.Z * D.Z))) < Reach);
}

// The tests that leave an actor without a sprite; a moving brush is put back into the tree on
// the way, and drawn with the level's surfaces.
bool GetsNoSprite(const FFilingView& View, AActor& Actor)
{
    if (&Actor == View.Excluded || IsHidden(View, Actor) || (View.Frame.ParentFrame && Actor.bNotInChildFrames))
        return true;
    if (Actor.MultiMesh && !Actor.MultiMesh->Next && !Actor.bSingleAlphaPass)
        return true;
    const bool Owned = (Actor.bOnlyOwnerSee || Actor.bOwnerNoSee) && OwnedByViewer(Actor, View.Viewer);
    if (Actor.bOnlyOwnerSee && !(Owned && View.Viewer.bBehindView))
        return true;
    if (Actor.bOwnerNoSee && Owned && !View.Viewer.bBehindView)
        return true;
    if (IsBeyondReach(View.Frame, Actor))
        return true;
    if (Actor.Brush && Actor.IsA(ABrush::StaticClass()) && !Actor.bStatic)
    {
        if (View.Frame.Level->BrushTracker)
            View.Frame.Level->BrushTracker->UpdateMovingBrush(&Actor);
        return true;
    }
    return false;
}

FDynamicSprite* NewSprite(FSceneFrame& Frame, AActor& Actor, UZETH_MultiMesh* Element)
{
    return new (GRenderItemStack.PushBytes(sizeof(FDynamicSprite), 8)) FDynamicSprite(Frame, 0, &Actor, Element);
}

void MakeSprites(FSceneFrame& Frame, AActor& Actor)
{
    if (!HasEffectPieces(Actor) || !Actor.bPoolBit0)
    {
        NewSprite(Frame, Actor, nullptr);
        return;
    }
    if (Actor.bSingleAlphaPass)
        NewSprite(Frame, Actor, nullptr);
    FActorPoseSave Saved(Actor);
    for (UZETH_MultiMesh* Piece = FirstPiece(Actor); Piece; Piece = NextPiece(*Piece))
    {
        Saved.TakeFrom(*Piece);
        NewSprite(Frame, Actor, Piece);
    }
}

// Whether a plane of the view volume has the whole sphere on its outer side.
bool OutsideView(const FSceneFrame& Frame, const FVector& Center, float Radius)
{
    for (const FPlane& Side : Frame.SidePlanes)
        if (Dot(Side, Center) - Side.W < -Radius)
            return true;
    return false;
}

void MakeLight(FSceneFrame& Frame, AActor& Actor)
{
    if (!Actor.LightType || !Actor.LightBrightness || !Actor.LightRadius ||
        ((Actor.bStatic || Actor.bNoDelete) && !Actor.bMovingLight))
        return;
    const float Volume = static_cast<float>((Actor.VolumeRadius + 1) * 25.0);
    if (OutsideView(Frame, Actor.Location, std::max(Actor.LightRadiusInUnits(), Volume)))
        return;
    const int32_t InVolume = Actor.Region.Zone && Actor.Region.Zone->bVolumetricFogZone && Actor.VolumeRadius &&
                             Actor.VolumeBrightness && !OutsideView(Frame, Actor.Location, Volume);
    new (GRenderItemStack.PushBytes(sizeof(FDynamicLight), 8)) FDynamicLight(0, &Actor, InVolume, 0);
    GRenderStats.DynamicLights++;
}
}

void URender::SetupDynamics(FSceneFrame* Frame, AActor* ExcludedActor)
{
    GPlayerSpriteDepth = -1;
    UModel& Model = *Frame->Level->Model;
    APlayerPawn& Viewer = *Frame->Viewport->Actor;
    if (Model.Nodes.Num() == 0 || (!GIsEditor && !(Viewer.ShowFlags & SHOW_Actors)))
        return;
    // A sky zone's view shows no actors: sky zones have no flag that asks for them.
    if (Cast<ASkyZoneInfo>(Model.Zones[Frame->StartZone].ZoneActor))
        return;
    FRenderTimer Timer(GRenderStats.FilterTime);
    const FFilingView View{*Frame, Viewer, ExcludedActor,
                           !GIsEditor && Frame->Viewport->RenDev->CapabilityWords[0] != 0,
                           GIsEditor || Frame->Level->GetLevelInfo()->bHighDetailMode};
    TArray<AActor*>& Actors = Frame->Level->Actors;
    for (int32_t i = 0; i < Actors.Num(); i++)
    {
        AActor* Actor = Actors(i);
        if (!Actor || IsSkippedForDetail(View, *Actor))
            continue;
        if (!GetsNoSprite(View, *Actor))
            MakeSprites(*Frame, *Actor);
        MakeLight(*Frame, *Actor);
    }
}
