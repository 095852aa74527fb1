// The test host's stand-ins (VoTestHostClasses.h).
#include "VoTestHostClasses.h"

#include <cstring>
#include <string>
#include <utility>

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoPackage.h"
#include "VoPawnClasses.h"
#include "VoTestHarness.h"
#include "VoResourceClasses.h"
#include "VoSurfaceInfo.h"
#include "VoZoneClasses.h"

// Draws go through the engine one viewport after another. The viewport count is read again on each
// pass, so a viewport added or removed during a draw changes where the loop ends.
void UTestClient::Tick()
{
    for (int32_t i = 0; i < Viewports.Num(); i++)
        Engine->Draw(Viewports(i), 1, nullptr, nullptr);
}

// The client is passed as the viewport's outer, while its device goes into the transient package.
// The device is linked here but not started: no Init call is made, so this method adds nothing to
// GTestDeviceStarts.
UViewport* UTestClient::NewViewport(FName Name)
{
    auto* Viewport =
        static_cast<UTestViewport*>(ConstructObject(UTestViewport::StaticClass(), this, Name, 0, nullptr, GError));
    // The size has to be in place before the first draw: CreateMasterFrame copies it into the
    // scene frame, and ReadPixels multiplies it into its pixel count, 320 * 240 = 76800.
    Viewport->SizeX = TEST_VIEWPORT_X;
    Viewport->SizeY = TEST_VIEWPORT_Y;
    Viewport->ColorBytes = 4;
    Viewport->RenDev = static_cast<URenderDevice*>(ConstructObject(
        UTestRenderDevice::StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr, GError));
    // ReadPixels reads the size through this back pointer, and a device that is never given a
    // viewport by Init has no other source for it here.
    Viewport->RenDev->Viewport = Viewport;
    return Viewport;
}

UBOOL UTestViewport::Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t RenderLockFlags,
                          uint8_t* HitData, int32_t* HitSize)
{
    if (RefuseLock)
        return 0;
    // Counts the locks handed on to the base, whatever the base then answers; a refused lock is
    // not counted.
    Locks++;
    return UViewport::Lock(FlashScale, FlashFog, ScreenClear, RenderLockFlags, HitData, HitSize);
}

void UTestViewport::SetMouseCapture(UBOOL Capture, UBOOL, UBOOL)
{
    CaptureCalls++;
    Captured = Capture;
}

// Hands out the one Frame member, so the pointer stays valid as long as the renderer does, but the
// next call overwrites what it points to. The viewport must have an actor, since the level is
// taken from it.
FSceneFrame* UTestRender::CreateMasterFrame(UViewport* Viewport, const FVector& Location, const FRotator& Rotation,
                                            void*)
{
    Frame = FSceneFrame();
    Frame.Viewport = Viewport;
    Frame.Level = Viewport->Actor->XLevel;
    Frame.X = Viewport->SizeX;
    Frame.Y = Viewport->SizeY;
    Frame.SetupCoords(Location, Rotation);
    LastLocation = Location;
    return &Frame;
}

void UTestRender::DrawWorld(FSceneFrame* InFrame)
{
    WorldDraws++;
    // A frame without a level, or a level without a model, still counts as a world draw but stamps
    // no zones.
    if (UModel* Model = InFrame->Level ? InFrame->Level->Model : nullptr)
    {
        for (FZoneRecord& Zone : Model->Zones)
            Zone.LastSeenTime = static_cast<float>(InFrame->Level->TimeSeconds);
    }
}

AZoneInfo* UTestRender::GetFogZoneInfo(ULevel* Level, int32_t)
{
    return Level->GetLevelInfo();
}

namespace
{
std::vector<double> PlaneArgs(const FPlane& P)
{
    return {P.X, P.Y, P.Z, P.W};
}

// Joins argument lists in order.
std::vector<double> Joined(std::initializer_list<std::vector<double>> Parts)
{
    // The parts lose their borders, so a test finds a value by its position. DrawTile gives 9 + 4
    // + 4 + 1 = 18 numbers: Color starts at index 9, Fog at 13, and PolyFlags is at 17.
    std::vector<double> All;
    for (const std::vector<double>& Part : Parts)
        All.insert(All.end(), Part.begin(), Part.end());
    return All;
}

std::vector<double> VectorArgs(const FVector& V)
{
    return {V.X, V.Y, V.Z};
}
}

// Slot is kept as a pointer, not copied, so it must outlive Records; the callers pass string
// literals.
void UTestRenderDevice::Record(const char* Slot, const FSceneFrame* Frame, std::vector<double> Args)
{
    FRecord Made{Slot, 0, 0, 0, 0, std::move(Args)};
    // The frame's values are copied because the renderer reuses its frame; a stored pointer would
    // show later values in old records.
    if (Frame)
    {
        Made.OriginX = Frame->OriginX;
        Made.OriginY = Frame->OriginY;
        Made.X = Frame->X;
        Made.Y = Frame->Y;
    }
    Records.push_back(std::move(Made));
}

std::vector<UTestRenderDevice::FRecord> UTestRenderDevice::RecordsOf(const char* Slot) const
{
    std::vector<FRecord> Found;
    for (const FRecord& Each : Records)
    {
        // Compares the text, since equal literals in different source files need not share an
        // address.
        if (std::strcmp(Each.Slot, Slot) == 0)
            Found.push_back(Each);
    }
    return Found;
}

UBOOL UTestRenderDevice::Init(UViewport* InViewport, int32_t NewX, int32_t NewY, int32_t NewColorBytes,
                              UBOOL Fullscreen)
{
    // A device the client starts reads its viewport's size back as the real ones do.
    if (InViewport)
        Viewport = InViewport;
    Record("Init", nullptr, {double(NewX), double(NewY), double(NewColorBytes), double(Fullscreen)});
    // Read at each start, so a device that was never started keeps the bDrawFiles value it was
    // given.
    bDrawFiles = ParseParam(appCmdLine(), "DRAWFILES");
    // The name comes from the object's own class, so a derived device that calls this Init is
    // noted under its own name, even if it then reports failure. A windowed start at 320 by 240
    // with 4 colour bytes appends "320 240 4 0" after the name.
    GTestDeviceStarts.push_back(std::string(GetClass()->GetName()) + " " + std::to_string(NewX) + " " +
                                std::to_string(NewY) + " " + std::to_string(NewColorBytes) + " " +
                                std::to_string(Fullscreen));
    return 1;
}

UBOOL UTestRenderDevice::SetRes(int32_t NewX, int32_t NewY, int32_t NewColorBytes, UBOOL Fullscreen)
{
    Record("SetRes", nullptr, {double(NewX), double(NewY), double(NewColorBytes), double(Fullscreen)});
    return 1;
}

void UTestRenderDevice::Flush(UBOOL AllowPrecache)
{
    Record("Flush", nullptr, {double(AllowPrecache)});
    Flushes++;
}

void UTestRenderDevice::Lock(FPlane FlashScale, FPlane FlashFog, FPlane ScreenClear, uint32_t LockFlags, uint8_t* HitData,
                             int32_t*)
{
    // Fourteen numbers: three planes of four, the flags at index 12, and at 13 only whether hit
    // data was given, not its address.
    Record("Lock", nullptr,
           Joined({PlaneArgs(FlashScale), PlaneArgs(FlashFog), PlaneArgs(ScreenClear),
                   {double(LockFlags), HitData ? 1.0 : 0.0}}));
    LastFlashScale = FlashScale;
    LastFlashFog = FlashFog;
    LastClear = ScreenClear;
    LastLockFlags = LockFlags;
    DrawFile.BeginFrame();
}

void UTestRenderDevice::Unlock(UBOOL Blit)
{
    Record("Unlock", nullptr, {double(Blit)});
    Unlocks++;
}

void UTestRenderDevice::DrawTile(FSceneFrame* Frame, FTextureInfo& Info, float X, float Y, float XL, float YL,
                                 float U, float V, float UL, float VL, FSpanBuffer*, float Z, FPlane Color, FPlane Fog,
                                 uint32_t PolyFlags)
{
    Record("DrawTile", Frame,
           Joined({{X, Y, XL, YL, U, V, UL, VL, Z}, PlaneArgs(Color), PlaneArgs(Fog), {double(PolyFlags)}}));
    if (bDrawFiles)
        DrawFile.AddTile(*Frame, Info, X, Y, XL, YL, Color, PolyFlags);
}

void UTestRenderDevice::Draw3DLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2)
{
    Record("Draw3DLine", Frame, Joined({PlaneArgs(Color), {double(LineFlags)}, VectorArgs(P1), VectorArgs(P2)}));
    // Runs after the record, so any device operation the base calls in turn is recorded behind
    // this one.
    URenderDevice::Draw3DLine(Frame, Color, LineFlags, P1, P2);
}

void UTestRenderDevice::Draw2DClippedLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2)
{
    Record("Draw2DClippedLine", Frame,
           Joined({PlaneArgs(Color), {double(LineFlags)}, VectorArgs(P1), VectorArgs(P2)}));
    URenderDevice::Draw2DClippedLine(Frame, Color, LineFlags, P1, P2);
}

void UTestRenderDevice::Draw2DLine(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, FVector P1, FVector P2)
{
    // Unlike the two line operations above, this does not call the base, so the record is all that
    // happens.
    Record("Draw2DLine", Frame, Joined({PlaneArgs(Color), {double(LineFlags)}, VectorArgs(P1), VectorArgs(P2)}));
}

void UTestRenderDevice::Draw2DPoint(FSceneFrame* Frame, FPlane Color, uint32_t LineFlags, float X1, float Y1, float X2,
                                    float Y2, float Z)
{
    Record("Draw2DPoint", Frame, Joined({PlaneArgs(Color), {double(LineFlags), X1, Y1, X2, Y2, Z}}));
}

void UTestRenderDevice::GetStats(char* Result)
{
    Record("GetStats", nullptr, {});
    *Result = 0;
}

void UTestRenderDevice::ReadPixels(FColor* Pixels)
{
    Record("ReadPixels", nullptr, {});
    WriteShotDrawFile();
    // The caller's buffer must hold this many pixels. The count follows the viewport, not Pattern:
    // a longer pattern is cut off, and one of 10 colours leaves pixels 10 and up solid.
    const int32_t Count = Viewport->SizeX * Viewport->SizeY;
    for (int32_t i = 0; i < Count; i++)
        Pixels[i] = i < static_cast<int32_t>(Pattern.size()) ? Pattern[i] : SOLID_COLOR;
}

void UTestRenderDevice::AddDrawFileSurface(FSceneFrame& Frame, FSurfaceInfo& Surface, FSurfaceFacet& Facet)
{
    // A surface without a texture or polygons is left out of the draw file, though DrawSurface has
    // already recorded it.
    if (Surface.Texture && Facet.Polys)
        DrawFile.AddSurface(Frame, Surface, Facet);
}

// The screenshot of a harness shot: the frame's draw file goes beside it, named as the shot.
void UTestRenderDevice::WriteShotDrawFile()
{
    const FTestHarness& Harness = GTestHarness;
    // ShotsTaken serves as the index of the next shot, so the range test must come before the
    // lookup below.
    if (!bDrawFiles || !Harness.bActive || Harness.ShotsTaken >= Harness.Shots.Num())
        return;
    const FHarnessShot& Shot = Harness.Shots(Harness.ShotsTaken);
    // Pixels read in a frame other than the shot's write no file.
    if (Shot.Frame != Harness.Frame)
        return;
    const FString& Dir = Harness.ShotDir;
    // The length test comes first, as an empty path has no last character to look at. With a shot
    // named "A", "Out" gives "Out\A", "Out\" also gives "Out\A", and an empty path gives just "A".
    const bool Separated = Dir.Len() == 0 || (*Dir)[Dir.Len() - 1] == '\\';
    DrawFile.Write(*FString::Printf(Separated ? "%s%s" : "%s\\%s", *Dir, Shot.Name));
}

void UTestRenderDevice::DrawScreenFlash()
{
    Record("DrawScreenFlash", nullptr, {});
    ScreenFlashes++;
}

UBOOL UTestRenderDevice::SetDistanceFog(float FogEnd, FPlane FogColor)
{
    Record("SetDistanceFog", nullptr, Joined({{FogEnd}, PlaneArgs(FogColor)}));
    return 0;
}

void UTestRenderDevice::PrecacheTexture(FTextureInfo& Info, uint32_t PolyFlags)
{
    Record("PrecacheTexture", nullptr, {double(PolyFlags)});
    Precached.emplace_back(Info.Texture, PolyFlags);
}

void UTestRenderDevice::SetTraceLevel(FSceneFrame* Frame, FTraceLightInfo* Lights, int32_t Count)
{
    Record("SetTraceLevel", Frame, {double(Count)});
    // Replaces the lights of the previous call; a Count of 0 leaves the list empty.
    TraceLights.assign(Lights, Lights + Count);
}

UBOOL UTestRenderDevice::SetColorScale(float Scale)
{
    Record("SetColorScale", nullptr, {Scale});
    return !bRefuseColorScale;
}

UBOOL UTestRenderDevice::QueryValue(float Value)
{
    Record("QueryValue", nullptr, {Value});
    return 0;
}

UBOOL UTestRenderDevice::SetBlendMode(int32_t Type)
{
    Record("SetBlendMode", nullptr, {double(Type)});
    return 1;
}

UBOOL UTestAudio::PlaySound(AActor* Actor, int32_t Id, USound* Sound, FVector Location, float Volume, float Radius,
                            float Pitch, float StartTime)
{
    // Noted before any test, so a sound without an actor or level is listed too.
    Played.push_back({Actor, Id, Sound, Location, Volume, Radius, Pitch, StartTime});
    // Sound is dereferenced only here, so it must not be null when records are kept and the actor
    // is in a level.
    if (bKeepRecords && Actor && Actor->XLevel)
        AddSoundRecord(Actor->XLevel->SoundRecords, Actor, Id, Sound->GetPathText(), Volume, Radius, Pitch, StartTime);
    return 1;
}
