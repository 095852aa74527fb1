// Drawing a viewport: the camera from the player's script, the screen flash and clearing, the
// world through the renderer, the overlays of the player and the console, precaching; and the
// loading screen and the connecting lines.
#include <algorithm>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoCollisionHit.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoFrameTimeStats.h"
#include "VoGameEnginePending.h"
#include "VoGameEngineEvents.h"
#include "VoGameEnginePrivate.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoSceneFrame.h"
#include "VoTestHarness.h"
#include "VoZoneClasses.h"

namespace
{
// The level action of a frame that precaches the level's textures.
constexpr uint8_t LEVACT_Precaching = 4;
// The lock flag of a frame whose screen is cleared first.
constexpr uint32_t LOCKR_ClearScreen = 1;
// The connecting lines stay this long unless a newer message replaces them.
constexpr float PROGRESS_SECONDS = 60.0f;
// The audio update's own cost, which its cycle count leaves out.
constexpr int32_t AUDIO_CYCLES_OVERHEAD = 34;

template<class T> void SendEvent(UObject* Target, FName Event, T& Parms)
{
    Target->CallEvent(Target->FindFunctionOrFail(Event), &Parms);
}

float Unit(float Value)
{
    return std::clamp(Value, 0.0f, 1.0f);
}

// Whether the camera's screen is cleared: it stands in solid space, or its zone has distance
// fog switched on.
UBOOL ClearsScreen(ULevel* Level, AZoneInfo* Zone, const FVector& Camera)
{
    FCollisionHit Hit;
    const UBOOL Solid = Level->Model && !Level->Model->PointCheck(Hit, nullptr, Camera, FVector(), 0);
    return Solid || (Zone->bDistanceFog && Zone->DistanceFogging > 0.0f);
}

// A player who records a movie saves each drawn frame's picture as the next numbered file.
void SaveMovieFrame(UViewport* Viewport, ALevelInfo* Info)
{
    auto* Player = Cast<AZETH_PlayerPawn>(Info->Player);
    if (!Player || !Player->bRecordMovie)
        return;
    const int32_t Frame = Player->MovieFrame;
    Player->MovieFrame = Frame + 1;
    Viewport->SaveScreenShot(*FString::Printf("Movie%4i.bmp", Frame));
}

// The listener is the player's own frame when the audio centres on a player without a view
// target, else the camera's; the update's cycles count as the level's audio time.
void UpdateAudio(UAudioSubsystem* Audio, ULevel* Level, APlayerPawn* Player, AActor* ViewActor, FSceneFrame* Frame)
{
    const uint32_t Start = appCycles();
    FCoords Listener = Frame->WorldToView;
    if (Audio->IsAudioCenteredOnPlayer() && !Player->ViewTarget)
    {
        Listener = GMath.UnitCoords / Player->Rotation;
        Listener.Origin = Player->Location;
    }
    Audio->Update(ViewActor->Region, Listener);
    Level->Stats.AudioCycles += static_cast<int32_t>(appCycles() - Start) - AUDIO_CYCLES_OVERHEAD;
    Audio->PostRender(Frame);
}
}

void ScreenFlash(UBOOL bScreenFlashes, const FVector& PlayerScale, const FVector& PlayerFog, FPlane& Scale,
                 FPlane& Fog)
{
    const FVector FlashScale = bScreenFlashes ? PlayerScale * 0.5f : FVector(0.5f, 0.5f, 0.5f);
    const FVector FlashFog = bScreenFlashes ? PlayerFog : FVector(0.0f, 0.0f, 0.0f);
    Scale = FPlane(Unit(FlashScale.X), Unit(FlashScale.Y), Unit(FlashScale.Z), 0.0f);
    Fog = FPlane(Unit(FlashFog.X), Unit(FlashFog.Y), Unit(FlashFog.Z), 0.0f);
}

void UGameEngine::Draw(UViewport* Viewport, UBOOL Blit, uint8_t* HitData, int32_t* HitSize)
{
    if (!GIsRunning || FastForward)
        return;
    PaintProgress(Viewport);
    APlayerPawn* Player = Viewport->Actor;
    FPlayerCalcViewParms View{Player, Player->Location, Player->Rotation};
    SendEvent(Player, ENGINE_PlayerCalcView, View);
    check(View.ViewActor);
    ALevelInfo* Info = View.ViewActor->Level;
    int32_t Zone = 0;
    if (GTestHarness.GetCameraOverride(View.CameraLocation, View.CameraRotation) && GLevel->Model)
        Zone = GLevel->Model->ZoneRegionAt(GLevel->GetLevelInfo(), View.CameraLocation).ZoneNumber;
    const uint8_t SavedAction = Info->LevelAction;
    const UBOOL Precaching = Viewport->RenDev && Viewport->RenDev->PrecacheOnFlush &&
                             !(Viewport->MouseFlags & UViewport::MOUSE_NoPrecache);
    if (Precaching)
        Info->LevelAction = LEVACT_Precaching;
    check(Render);
    AZoneInfo* ZoneInfo = Render->GetFogZoneInfo(GLevel, Zone);
    const UBOOL Clear = ClearsScreen(GLevel, ZoneInfo, View.CameraLocation);
    FPlane FlashScale;
    FPlane FlashFog;
    ScreenFlash(Client->ScreenFlashes, Player->FlashScale, Player->FlashFog, FlashScale, FlashFog);
    const FColor FogColor = ZoneInfo->DistanceFogColor;
    const FPlane ClearColor(FogColor.R / 255.0f, FogColor.G / 255.0f, FogColor.B / 255.0f, 0.0f);
    if (Viewport->Lock(FlashScale, FlashFog, ClearColor, Clear ? LOCKR_ClearScreen : 0, HitData, HitSize))
    {
        FSceneFrame* Frame = Render->CreateMasterFrame(Viewport, View.CameraLocation, View.CameraRotation, nullptr);
        Render->PreRender(Frame);
        UCanvas* Canvas = Viewport->Canvas;
        Canvas->RenderPtr = Render;
        if (Viewport->Console)
            Viewport->Console->PreRender(Frame);
        Canvas->Update(Frame);
        FCanvasEventParms CanvasParms{Canvas};
        SendEvent(Player, ENGINE_PreRender, CanvasParms);
        if (Frame->X > 0 && Frame->Y > 0 && (!Viewport->Console || Viewport->Console->ShouldDrawWorld()))
            Render->DrawWorld(Frame);
        Viewport->RenDev->DrawScreenFlash();
        Canvas->ApplyMenusAt4By3(Player->bShowMenu);
        SendEvent(Player, ENGINE_PostRender, CanvasParms);
        Canvas->ApplyMenusAt4By3(0);
        if (UConsole* Console = Viewport->Console)
        {
            Console->PostRender(Frame);
            Canvas->UpdateGUIScale(Console);
            SendEvent(Console, ENGINE_PostRender, CanvasParms);
            Canvas->UpdateGUIScale(nullptr);
        }
        if (Audio)
            UpdateAudio(Audio, GLevel, Player, View.ViewActor, Frame);
        Canvas->RenderPtr = nullptr;
        Render->PostRender(Frame);
        Viewport->Unlock(Blit);
        Render->FinishMasterFrame();
        if (Viewport == Client->Viewports(0))
            GFrameTimeStats.Frame(appClockSeconds());
    }
    Info->LevelAction = SavedAction;
    if (Precaching)
    {
        Viewport->RenDev->PrecacheOnFlush = 0;
        Render->Precache(Viewport);
    }
    SaveMovieFrame(Viewport, Info);
}

void UGameEngine::PaintProgress(UViewport*)
{
    if (!GPendingLevel || !Client || !Client->Viewports.Num() || !Client->Viewports(0)->Actor)
        return;
    APlayerPawn* Player = Client->Viewports(0)->Actor;
    if (Player->Level->TimeSeconds <= Player->ProgressTimeOut)
        return;
    FString Line1;
    FString Line2;
    PendingProgressLines(GPendingLevel, Line1, Line2);
    SetProgress(*Line1, *Line2, PROGRESS_SECONDS);
}

void UGameEngine::DrawLoadingScreen()
{
    if (!Client || !Client->Viewports.Num() || !Client->Viewports(0)->Actor)
        return;
    UViewport* Viewport = Client->Viewports(0);
    APlayerPawn* Player = Viewport->Actor;
    const FVector SavedScale = Player->FlashScale;
    const FVector SavedFog = Player->FlashFog;
    Player->FlashScale = FVector(0.0f, 0.0f, 0.0f);
    Player->FlashFog = FVector(0.0f, 0.0f, 0.0f);
    Draw(Viewport, 1, nullptr, nullptr);
    Player->FlashScale = SavedScale;
    Player->FlashFog = SavedFog;
}
