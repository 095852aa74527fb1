// The test host's stand-ins: the client, viewport, renderer, render device, console and audio that
// the game engine runs on before the real ones exist, named only by the ini's class keys
// ("ViewportManager", "Render", "Console" of section "Engine.Engine"). The viewport has no
// window and takes its input from the harness; the renderer and the device record what they
// are asked, so that tests and the harness see each frame. Main thread only.
#pragma once

#include <vector>

#include "VoClientClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"

// Each viewport of the test client draws at this size.
inline constexpr int32_t TEST_VIEWPORT_X = 320;
inline constexpr int32_t TEST_VIEWPORT_Y = 240;

class UTestClient : public UClient
{
    DECLARE_CLASS(UTestClient, UClient)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // Every viewport redraws through the engine.
    void Tick() override;
    // A viewport with a canvas, an input and a test render device.
    UViewport* NewViewport(FName Name) override;
};
VO_CLASS_SCHEMA_OF(UTestClient, VO_NO_PROPERTIES)

class UTestViewport : public UViewport
{
    DECLARE_CLASS(UTestViewport, UViewport)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // The lock hands its values to the render device; RefuseLock makes it fail.
    UBOOL Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t RenderLockFlags, uint8_t* HitData,
               int32_t* HitSize) override;
    void Unlock(UBOOL Blit) override;
    UBOOL IsFullscreen() override { return 0; }
    void OpenWindow(void*, UBOOL, int32_t, int32_t, int32_t, int32_t) override { WindowOpened = 1; }
    void SetMouseCapture(UBOOL Capture, UBOOL, UBOOL) override;
    // Names the screenshots it was asked for in ScreenShots.
    void SaveScreenShot(const char* Filename) override;

    int32_t WindowOpened = 0;
    int32_t RefuseLock = 0;
    int32_t Locks = 0;
    int32_t CaptureCalls = 0;
    int32_t Captured = 0;
    TArray<FString> ScreenShots;
};
VO_CLASS_SCHEMA_OF(UTestViewport, VO_NO_PROPERTIES)

// A renderer that draws nothing: it makes one scene frame of the viewport's size and counts
// the calls of each frame.
class UTestRender : public URenderBase
{
    DECLARE_CLASS(UTestRender, URenderBase)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    void PreRender(FSceneFrame*) override { PreRenders++; }
    void PostRender(FSceneFrame*) override { PostRenders++; }
    FSceneFrame* CreateMasterFrame(UViewport* Viewport, const FVector& Location, const FRotator& Rotation,
                                   void* Parent) override;
    void FinishMasterFrame() override { Finishes++; }
    void DrawWorld(FSceneFrame*) override { WorldDraws++; }
    // The level info: the stand-in knows no fog zones.
    AZoneInfo* GetFogZoneInfo(ULevel* Level, int32_t Zone) override;
    void Precache(UViewport*) override { Precaches++; }

    FSceneFrame Frame;
    FVector LastLocation;
    int32_t PreRenders = 0;
    int32_t PostRenders = 0;
    int32_t Finishes = 0;
    int32_t WorldDraws = 0;
    int32_t Precaches = 0;
};
VO_CLASS_SCHEMA_OF(UTestRender, VO_NO_PROPERTIES)

// A render device that records its lock and screen flash and reads back one solid colour.
class UTestRenderDevice : public URenderDevice
{
    DECLARE_CLASS(UTestRenderDevice, URenderDevice)

public:
    static constexpr FColor SOLID_COLOR{0x33, 0x66, 0x99, 0xff};

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    UBOOL Init(UViewport*, int32_t, int32_t, int32_t, UBOOL) override { return 1; }
    UBOOL SetRes(int32_t, int32_t, int32_t, UBOOL) override { return 1; }
    void Exit() override {}
    void Flush(UBOOL) override { Flushes++; }
    void Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t LockFlags, uint8_t*,
              int32_t*) override;
    void Unlock(UBOOL) override { Unlocks++; }
    void DrawSurface(FSceneFrame*, FSurfaceInfo&, FSurfaceFacet&) override {}
    void DrawGouraudPolygon(FSceneFrame*, FTextureInfo&, FTransVertex**, int32_t, uint32_t, FSpanBuffer*) override {}
    void DrawTile(FSceneFrame*, FTextureInfo&, float, float, float, float, float, float, float, float, FSpanBuffer*,
                  float, FPlane, FPlane, uint32_t) override
    {
    }
    void Draw3DLine(FSceneFrame*, FPlane, uint32_t, FVector, FVector) override {}
    void Draw2DClippedLine(FSceneFrame*, FPlane, uint32_t, FVector, FVector) override {}
    void Draw2DLine(FSceneFrame*, FPlane, uint32_t, FVector, FVector) override {}
    void Draw2DPoint(FSceneFrame*, FPlane, uint32_t, float, float, float, float, float) override {}
    void ClearDepth(FSceneFrame*) override {}
    void PushHit(const uint8_t*, int32_t) override {}
    void PopHit(int32_t, UBOOL) override {}
    void GetStats(char* Result) override { *Result = 0; }
    // Every pixel of the viewport in SOLID_COLOR.
    void ReadPixels(FColor* Pixels) override;
    void DrawScreenFlash() override { ScreenFlashes++; }
    void EnableDistanceFog(UBOOL, UBOOL) override {}
    UBOOL SetDistanceFog(float, FPlane) override { return 0; }
    UBOOL SetColorScale(float) override { return 1; }
    UBOOL QueryValue(float) override { return 0; }
    UBOOL SetBlendMode(int32_t) override { return 1; }

    FPlane LastFlashScale;
    FPlane LastFlashFog;
    FPlane LastClear;
    uint32_t LastLockFlags = 0;
    int32_t Unlocks = 0;
    int32_t Flushes = 0;
    int32_t ScreenFlashes = 0;
};
VO_CLASS_SCHEMA_OF(UTestRenderDevice, VO_NO_PROPERTIES)

// A console with the four operations of the real one, recording that they ran.
class UTestConsole : public UConsole
{
    DECLARE_CLASS(UTestConsole, UConsole)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    void PreRender(FSceneFrame*) override { PreRenders++; }
    void PostRender(FSceneFrame*) override { PostRenders++; }
    UBOOL ShouldDrawWorld() override { return !bHideWorld; }

    int32_t bHideWorld = 0;
    int32_t PreRenders = 0;
    int32_t PostRenders = 0;
};
VO_CLASS_SCHEMA_OF(UTestConsole, VO_NO_PROPERTIES)

// An audio device that plays nothing: it records what it was asked to play and, with
// bKeepRecords, keeps a sound record in the level of the actor playing it, as a real device does.
// Every play call is taken (true). The listener viewport is kept; the other operations do nothing.
class UTestAudio : public UAudioSubsystem
{
    DECLARE_CLASS(UTestAudio, UAudioSubsystem)

public:
    struct FPlayed
    {
        AActor* Actor;
        int32_t Id;
        USound* Sound;
        FVector Location;
        float Volume, Radius, Pitch, StartTime;
    };

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    UBOOL Init() override { return 1; }
    void SetViewport(UViewport* InViewport) override { Viewport = InViewport; }
    void Update(FPointRegion, FCoords&) override {}
    void RegisterMusic(UMusic*) override {}
    void RegisterSound(USound*) override {}
    void UnregisterSound(USound*) override {}
    void UnregisterMusic(UMusic*) override {}
    UBOOL PlaySound(AActor* Actor, int32_t Id, USound* Sound, FVector Location, float Volume, float Radius,
                    float Pitch, float StartTime) override;
    void StopSound(AActor*) override {}
    UBOOL GetLowSoundQuality() override { return 0; }
    UViewport* GetViewport() override { return Viewport; }
    void UpdateZoneEnvironment(FSceneFrame*) override {}
    void PostRender(FSceneFrame*) override {}
    UBOOL CenterAudioAroundPlayer() const override { return bCenter; }

    std::vector<FPlayed> Played;
    UBOOL bCenter = 1;
    UBOOL bKeepRecords = 0;
    UViewport* Viewport = nullptr;
};
VO_CLASS_SCHEMA_OF(UTestAudio, VO_NO_PROPERTIES)
