// The test host's stand-ins (VoTestHostClasses.h).
#include "VoTestHostClasses.h"

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoPackage.h"
#include "VoPawnClasses.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"

void UTestClient::Tick()
{
    for (int32_t i = 0; i < Viewports.Num(); i++)
        Engine->Draw(Viewports(i), 1, nullptr, nullptr);
}

UViewport* UTestClient::NewViewport(FName Name)
{
    auto* Viewport =
        static_cast<UTestViewport*>(ConstructObject(UTestViewport::StaticClass(), this, Name, 0, nullptr, GError));
    Viewport->SizeX = TEST_VIEWPORT_X;
    Viewport->SizeY = TEST_VIEWPORT_Y;
    Viewport->Canvas =
        static_cast<UCanvas*>(ConstructObject(UCanvas::StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr,
                                              GError));
    Viewport->Canvas->Viewport = Viewport;
    Viewport->Input = static_cast<UInput*>(
        ConstructObject(UInput::StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr, GError));
    Viewport->RenDev = static_cast<URenderDevice*>(ConstructObject(
        UTestRenderDevice::StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr, GError));
    Viewport->RenDev->Viewport = Viewport;
    Viewports.AddItem(Viewport);
    return Viewport;
}

UBOOL UTestViewport::Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t RenderLockFlags,
                          uint8_t* HitData, int32_t* HitSize)
{
    if (RefuseLock)
        return 0;
    Locks++;
    RenDev->Lock(FlashScale, FlashFog, ScreenClear, RenderLockFlags, HitData, HitSize);
    return 1;
}

void UTestViewport::Unlock(UBOOL Blit)
{
    RenDev->Unlock(Blit);
}

void UTestViewport::SetMouseCapture(UBOOL Capture, UBOOL, UBOOL)
{
    CaptureCalls++;
    Captured = Capture;
}

void UTestViewport::SaveScreenShot(const char* Filename)
{
    ScreenShots.AddItem(FString(Filename));
}

FSceneFrame* UTestRender::CreateMasterFrame(UViewport* Viewport, const FVector& Location, const FRotator& Rotation,
                                            void*)
{
    Frame = FSceneFrame();
    Frame.Viewport = Viewport;
    Frame.Level = Viewport->Actor->XLevel;
    Frame.X = Viewport->SizeX;
    Frame.Y = Viewport->SizeY;
    FSceneViewSettings View;
    View.ViewportSizeX = Viewport->SizeX;
    View.ViewportSizeY = Viewport->SizeY;
    Frame.SetupCoords(Location, Rotation, View);
    LastLocation = Location;
    return &Frame;
}

AZoneInfo* UTestRender::GetFogZoneInfo(ULevel* Level, int32_t)
{
    return Level->GetLevelInfo();
}

void UTestRenderDevice::Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t LockFlags, uint8_t*,
                             int32_t*)
{
    LastFlashScale = FlashScale;
    LastFlashFog = FlashFog;
    LastClear = ScreenClear;
    LastLockFlags = LockFlags;
}

void UTestRenderDevice::ReadPixels(FColor* Pixels)
{
    const int32_t Count = Viewport->SizeX * Viewport->SizeY;
    for (int32_t i = 0; i < Count; i++)
        Pixels[i] = SOLID_COLOR;
}

UBOOL UTestAudio::PlaySound(AActor* Actor, int32_t Id, USound* Sound, FVector Location, float Volume, float Radius,
                            float Pitch, float StartTime)
{
    Played.push_back({Actor, Id, Sound, Location, Volume, Radius, Pitch, StartTime});
    if (bKeepRecords && Actor && Actor->XLevel)
        AddSoundRecord(Actor->XLevel->SoundRecords, Actor, Id, Sound->GetPathText(), Volume, Radius, Pitch, StartTime);
    return 1;
}
