// The test host's stand-ins: the client, viewport, renderer, render device, console and audio that
// the game engine runs on before the real ones exist, named only by the ini's class keys
// ("ViewportManager", "Render", "Console" of section "Engine.Engine"). The viewport has no
// window and takes its input from the harness; the renderer and the device record what they
// are asked, so that tests and the harness see each frame. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "VoClientClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoTestDrawFile.h"
#include "VoTraceRecords.h"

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

// A viewport without a window: every platform operation does nothing, and the harness or the
// test gives its input.
class UTestViewport : public UViewport
{
    DECLARE_CLASS(UTestViewport, UViewport)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // RefuseLock makes the lock fail before the device sees it.
    UBOOL Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t RenderLockFlags, uint8_t* HitData,
               int32_t* HitSize) override;
    UBOOL IsFullscreen() override { return 0; }
    // Notes {BlitFlags, X, Y, ColorBytes} in Resizes; RefuseResize makes it fail.
    UBOOL ResizeViewport(uint32_t NewBlitFlags, int32_t NewX, int32_t NewY, int32_t NewColorBytes) override
    {
        Resizes.push_back({int32_t(NewBlitFlags), NewX, NewY, NewColorBytes});
        return !RefuseResize;
    }
    void SetMouseCursor() override {}
    void UpdateWindowTitle() override {}
    void OpenWindow(void*, UBOOL, int32_t, int32_t, int32_t, int32_t) override { WindowOpened = 1; }
    void CloseWindow() override {}
    void UpdateInput(UBOOL) override {}
    void* GetWindow() override { return nullptr; }
    void SetMouseCapture(UBOOL Capture, UBOOL, UBOOL) override;
    void Repaint(UBOOL) override {}

    int32_t WindowOpened = 0;
    int32_t RefuseLock = 0;
    int32_t RefuseResize = 0;
    std::vector<std::vector<int32_t>> Resizes;
    int32_t Locks = 0;
    int32_t CaptureCalls = 0;
    int32_t Captured = 0;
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
    // No portals: the master frame again.
    FSceneFrame* CreateChildFrame(FSceneFrame*, FSpanBuffer*, ULevel*, int32_t, int32_t, float, const FPlane&,
                                  const FCoords&, const FScreenBox*) override
    {
        return &Frame;
    }
    void FinishMasterFrame() override { Finishes++; }
    // Every zone of the frame's level counts as seen now, as if the whole level were in view.
    void DrawWorld(FSceneFrame* InFrame) override;
    void DrawActor(FSceneFrame*, AActor*) override {}
    void SetupZoneFog(FSceneFrame*) override {}
    void ApplyZoneFog(FSceneFrame*) override {}
    // The level info: the stand-in knows no fog zones.
    AZoneInfo* GetFogZoneInfo(ULevel* Level, int32_t Zone) override;
    void DrawPaths(FSceneFrame*) override {}
    // Nothing is on screen.
    UBOOL Project(FSceneFrame*, const FVector&, float& X, float& Y, float*) override
    {
        X = Y = 0.0f;
        return 0;
    }
    UBOOL Deproject(FSceneFrame*, int32_t, int32_t, FVector&) override { return 0; }
    UBOOL IsBoxVisible(FSceneFrame*, const FBox&, const FSpanBuffer*, FScreenBox&) override { return 0; }
    void GatherVisibleFromPoint(UViewport*, TArray<int32_t>&) override {}
    void LightTypeBrightness(UBOOL, AActor*, float&, FPlane&) override {}
    void Precache(UViewport*) override { Precaches++; }
    void DrawCircle(FSceneFrame*, FPlane, uint32_t, const FVector&, float) override {}
    void DrawBox(FSceneFrame*, FPlane, uint32_t, const FVector&, const FVector&) override {}

    FSceneFrame Frame;
    FVector LastLocation;
    int32_t PreRenders = 0;
    int32_t PostRenders = 0;
    int32_t Finishes = 0;
    int32_t WorldDraws = 0;
    int32_t Precaches = 0;
};
VO_CLASS_SCHEMA_OF(UTestRender, VO_NO_PROPERTIES)

// The recording render device: every operation appends a record of itself (its name, the
// frame's origin and size, its arguments by value) and does nothing else; the line drawing
// of the base runs after its record. ReadPixels gives Pattern, row by row from the top, or the
// solid colour without one. The last lock's values and a few counts stay at hand as well.
// With -DRAWFILES on the command line, the screenshot of each harness shot also writes the
// frame as a draw file and texel record beside the shot (VoTestDrawFile.h).
class UTestRenderDevice : public URenderDevice
{
    DECLARE_CLASS(UTestRenderDevice, URenderDevice)

public:
    static constexpr FColor SOLID_COLOR{0x33, 0x66, 0x99, 0xff};

    struct FRecord
    {
        const char* Slot;
        int32_t OriginX, OriginY, X, Y; // the frame's; 0 without one
        std::vector<double> Args;
    };

    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    UBOOL Init(UViewport*, int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen) override;
    UBOOL SetRes(int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen) override;
    void Exit() override
    {
        Record("Exit", nullptr, {});
        if (OnExit)
            OnExit();
    }
    void Flush(UBOOL AllowPrecache) override;
    void Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t LockFlags, uint8_t* HitData,
              int32_t* HitSize) override;
    void Unlock(UBOOL Blit) override;
    void DrawSurface(FSceneFrame* Frame, FSurfaceInfo& Surface, FSurfaceFacet& Facet) override
    {
        Record("DrawSurface", Frame, {});
        if (bDrawFiles)
            AddDrawFileSurface(*Frame, Surface, Facet);
        if (OnDrawSurface)
            OnDrawSurface(Frame, Surface, Facet);
    }
    void DrawGouraudPolygon(FSceneFrame* Frame, FTextureInfo& Info, FTransVertex** Pts, int32_t NumPts,
                            uint32_t PolyFlags, FSpanBuffer* Span) override
    {
        Record("DrawGouraudPolygon", Frame, {double(NumPts), double(PolyFlags)});
        if (bDrawFiles)
            DrawFile.AddGouraud(*Frame, Info, Pts, NumPts, PolyFlags);
        if (OnDrawGouraudPolygon)
            OnDrawGouraudPolygon(Info, Pts, NumPts, PolyFlags, Span);
    }
    void DrawTile(FSceneFrame* Frame, FTextureInfo&, float X, float Y, float XL, float YL, float U, float V, float UL,
                  float VL, FSpanBuffer*, float Z, FPlane Color, FPlane Fog, uint32_t PolyFlags) override;
    void Draw3DLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2) override;
    void Draw2DClippedLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2) override;
    void Draw2DLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2) override;
    void Draw2DPoint(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, float X1, float Y1, float X2, float Y2,
                     float Z) override;
    void ClearDepth(FSceneFrame* Frame) override { Record("ClearDepth", Frame, {}); }
    void PushHit(const uint8_t*, int32_t Count) override { Record("PushHit", nullptr, {double(Count)}); }
    void PopHit(int32_t Count, UBOOL Force) override { Record("PopHit", nullptr, {double(Count), double(Force)}); }
    void GetStats(char* Result) override;
    void ReadPixels(FColor* Pixels) override;
    void DrawScreenFlash() override;
    void EnableDistanceFog(UBOOL Enable, UBOOL FogToBlack) override
    {
        Record("EnableDistanceFog", nullptr, {double(Enable), double(FogToBlack)});
    }
    UBOOL SetDistanceFog(float FogEnd, FPlane FogColor) override;
    UBOOL SetColorScale(float Scale) override;
    UBOOL QueryValue(float Value) override;
    UBOOL SetBlendMode(int32_t Type) override;
    void FrameHook(FSceneFrame* Frame) override { Record("FrameHook", Frame, {}); }
    void EndHook() override { Record("EndHook", nullptr, {}); }
    // Each precached texture with its flags; the frame lights of each SetTraceLevel, kept by value.
    void PrecacheTexture(FTextureInfo& Info, uint32_t PolyFlags) override;
    UBOOL TracedShadowsActive() override { return bTraceShadows; }
    void SetTraceLevel(FSceneFrame* Frame, FTraceLightInfo* Lights, int32_t Count) override;
    void SetTraceLights(FSceneFrame* Frame, FTraceMeshLighting* Lighting) override
    {
        Record("SetTraceLights", Frame, {});
        if (OnSetTraceLights)
            OnSetTraceLights(Lighting);
    }
    void AddTraceMesh(FSceneFrame* Frame, AActor*, FVector*, int32_t Points, FTraceTriangle*, int32_t Triangles) override
    {
        Record("AddTraceMesh", Frame, {double(Points), double(Triangles)});
    }
    UBOOL UnclampedLightMaps() override { return bUnclamped; }
    void BeginTraceFrame(FSceneFrame* Frame, AActor* Mover, int32_t Zone, FTraceSurfaceLight* Lights,
                         int32_t Count) override
    {
        Record("BeginTraceFrame", Frame, {double(Zone), double(Count)});
        if (OnBeginTraceFrame)
            OnBeginTraceFrame(Mover, Lights, Count);
    }

    // The records of the operation named Slot, in order.
    std::vector<FRecord> RecordsOf(const char* Slot) const;

    std::vector<FRecord> Records;
    std::vector<FColor> Pattern;
    FPlane LastFlashScale;
    FPlane LastFlashFog;
    FPlane LastClear;
    uint32_t LastLockFlags = 0;
    int32_t Unlocks = 0;
    int32_t Flushes = 0;
    int32_t ScreenFlashes = 0;
    UBOOL bTraceShadows = 0;
    UBOOL bUnclamped = 0;
    UBOOL bRefuseColorScale = 0; // SetColorScale answers 0
    std::vector<std::pair<UTexture*, uint32_t>> Precached;
    std::vector<FTraceLightInfo> TraceLights; // of the last SetTraceLevel
    // What a test looks at of the surfaces, polygons and surface trace lights it is handed.
    std::function<void(FSceneFrame*, FSurfaceInfo&, FSurfaceFacet&)> OnDrawSurface;
    std::function<void(FTextureInfo&, FTransVertex**, int32_t, uint32_t, FSpanBuffer*)> OnDrawGouraudPolygon;
    std::function<void(AActor*, FTraceSurfaceLight*, int32_t)> OnBeginTraceFrame;
    std::function<void(FTraceMeshLighting*)> OnSetTraceLights; // null when the lights are withdrawn
    std::function<void()> OnExit;
    UBOOL bDrawFiles = 0; // set by -DRAWFILES
    FTestDrawFile DrawFile;

private:
    void Record(const char* Slot, const FSceneFrame* Frame, std::vector<double> Args);
    void WriteShotDrawFile();
    void AddDrawFileSurface(FSceneFrame& Frame, FSurfaceInfo& Surface, FSurfaceFacet& Facet);
};
VO_CLASS_SCHEMA_OF(UTestRenderDevice, VO_NO_PROPERTIES)

// Every start of a test render device, in order: "<class> <X> <Y> <colour bytes> <full screen>".
inline std::vector<std::string> GTestDeviceStarts;

// A test render device whose start always fails, as a device without its driver does.
class UTestRefusingRenderDevice : public UTestRenderDevice
{
    DECLARE_CLASS(UTestRefusingRenderDevice, UTestRenderDevice)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    UBOOL Init(UViewport* InViewport, int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen) override
    {
        UTestRenderDevice::Init(InViewport, NewX, NewY, NewColorBytes, Fullscreen);
        return 0;
    }
};
VO_CLASS_SCHEMA_OF(UTestRefusingRenderDevice, VO_NO_PROPERTIES)
// A console that records that its frame operations ran and leaves the frame alone.
class UTestConsole : public UConsole
{
    DECLARE_CLASS(UTestConsole, UConsole)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    void PreRender(FSceneFrame*) override { PreRenders++; }
    void PostRender(FSceneFrame*) override { PostRenders++; }

    int32_t PreRenders = 0;
    int32_t PostRenders = 0;
};
VO_CLASS_SCHEMA_OF(UTestConsole, VO_NO_PROPERTIES)

// An audio device that plays nothing: it records what it was asked to play and, with
// bKeepRecords, keeps a sound record in the level of the actor playing it, as a real device does,
// and notes the sounds it is told to let go.
// Every play call is taken (true). The listener viewport is kept, and each setting of it (which
// stops every sound) counted; the other operations do nothing.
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
    void SetViewport(UViewport* InViewport) override
    {
        Viewport = InViewport;
        ViewportSettings++;
    }
    void Update(FPointRegion, FCoords&) override {}
    void RegisterMusic(UMusic*) override {}
    void RegisterSound(USound*) override {}
    void UnregisterSound(USound* Sound) override { Unregistered.push_back(Sound); }
    void UnregisterMusic(UMusic*) override {}
    UBOOL PlaySound(AActor* Actor, int32_t Id, USound* Sound, FVector Location, float Volume, float Radius,
                    float Pitch, float StartTime) override;
    void StopSound(AActor*) override {}
    UBOOL GetLowSoundQuality() override { return 0; }
    UViewport* GetViewport() override { return Viewport; }
    void UpdateZoneEnvironment(FSceneFrame*) override {}
    void PostRender(FSceneFrame*) override {}
    UBOOL IsAudioCenteredOnPlayer() const override { return bCenter; }

    std::vector<FPlayed> Played;
    std::vector<USound*> Unregistered; // each sound as often as it was unregistered
    UBOOL bCenter = 1;
    UBOOL bKeepRecords = 0;
    UViewport* Viewport = nullptr;
    int32_t ViewportSettings = 0;
};
VO_CLASS_SCHEMA_OF(UTestAudio, VO_NO_PROPERTIES)
