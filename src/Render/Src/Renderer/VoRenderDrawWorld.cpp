// The world of one frame: the level's settings that drawing reads, the animation states, the
// visibility pass, the light pass and the surface draw, all on memory that is given back when
// it returns.
#include <algorithm>

#include "CoreGlobals.h"
#include "Dynamic/VoDynamic.h"
#include "Light/VoLight.h"
#include "Occlusion/VoOcclusion.h"
#include "State/VoRenderMemory.h"
#include "VoCache.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoPlatform.h"
#include "VoPawnClasses.h"
#include "VoSceneFrame.h"
#include "VoRenderDevice.h"
#include "VoZoneClasses.h"
#include "Y3DEngine.h"

// -1 until the first DrawWorld: the device's last answer to UnclampedLightMaps.
static int32_t GUnclampedLightMapsSeen = -1;

namespace
{
constexpr float LOD_PRESSURE_STEP = 0.1f;
constexpr float MAX_LOD_PRESSURE = 1.6f;

// Light maps made for the other brightness range are stale when the device changes its answer.
void CheckUnclampedLightMaps(URenderDevice& Device)
{
    const int32_t Unclamped = Device.UnclampedLightMaps() ? 1 : 0;
    if (Unclamped != GUnclampedLightMapsSeen && GUnclampedLightMapsSeen != -1)
        GCache.Flush(0, 0xFFFFFFFFu);
    GUnclampedLightMapsSeen = Unclamped;
}

// A level that asks for the lit view on a player who may not choose shows it lit.
void ForceLitView(UViewport& Viewport, const ALevelInfo& Info)
{
    APlayerPawn* Actor = Viewport.Actor;
    if (Actor->bAdmin || !Info.bForceLitMode || GIsEditor)
        return;
    Actor->RendMap = 5;
    if (auto* Client = Cast<UClient>(Viewport.GetOuter()))
        Client->NoLighting = 0;
}

template <class F> void ForEachDynamicActor(ULevel& Level, F&& Visit)
{
    for (int32_t i = Level.FirstTickedIndex; i < Level.Actors.Num(); i++)
    {
        AActor* Actor = Level.Actors(i);
        if (Actor && !Actor->bDeleteMe)
            Visit(*Actor);
    }
}

// The actors the visibility pass placed are posed before anything draws them: a frame's
// children first (recursively), then its own sprites. An actor seen twice is updated once, as
// the update keeps to one a level time.
void UpdateSeenAnimations(const FSceneFrame& Frame)
{
    for (const FSceneFrame* Child = Frame.FirstChild; Child; Child = Child->NextSibling)
        UpdateSeenAnimations(*Child);
    for (const FDynamicSprite* Sprite = Frame.SpriteList; Sprite; Sprite = Sprite->NextSprite)
    {
        if (Sprite->Actor)
            Y3DUpdateAnimationState(Sprite->Actor);
    }
}

void AfterVisibility(AActor& Actor)
{
    if (Actor.bY3DPreRender)
    {
        if (UFunction* Event = Actor.FindFunction(ENGINE_Y3DPreRender))
            Actor.CallEvent(Event, nullptr);
    }
    Actor.ScriptCycles = static_cast<float>(Actor.ScriptCycles * GSecondsPerCycle * 1000.0);
    Actor.AveScriptCycles = Actor.AveScriptCycles * 0.98f + Actor.ScriptCycles * 0.02f;
}
}

void URender::DrawWorld(FSceneFrame* Frame)
{
    GWorldDrawCount++;
    FMemoryMark Mem(GMem), Items(GRenderItemStack), Frames(GRenderFrameStack), Points(GRenderPointStack);
    ULevel& Level = *Frame->Level;
    ALevelInfo& Info = *Level.GetLevelInfo();
    URenderDevice& Device = *Frame->Viewport->RenDev;
    CheckUnclampedLightMaps(Device);
    ForceLitView(*Frame->Viewport, Info);
    if (!GIsEditor && GAudio)
        GAudio->UpdateZoneEnvironment(Frame);
    LodPressure = Info.bDropDetail ? LodPressure + LOD_PRESSURE_STEP
                                   : (LodPressure > 1.0f ? LodPressure - LOD_PRESSURE_STEP : LodPressure);
    LodPressure = std::clamp(LodPressure, 1.0f, MAX_LOD_PRESSURE);
    ForEachDynamicActor(Level, [](AActor& Actor) { Y3DValidateMeshState(&Actor); });
    if (Level.Model && Level.Model->Nodes.Num() > 0 && IsModelDrawable(Level))
        VisibilityPass(Frame);
    UpdateSeenAnimations(*Frame);
    ForEachDynamicActor(Level, AfterVisibility);
    if (Device.TracedShadowsActive())
        FLightManager::LightFrame(this, Frame);
    if (Frame->Viewport->Actor->ShowFlags & 0x8000)
        DrawFrameWorld(Frame);
    DrawPaths(Frame);
    Points.Pop();
    Frames.Pop();
    Items.Pop();
    Mem.Pop();
}
