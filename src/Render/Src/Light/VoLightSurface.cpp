// Surface lighting: SetupForSurface gathers the lights of one BSP surface into the light list,
// hands the device what traced shadows need, builds the fog map, then takes the static light
// map from the cache (or rebuilds it) and the dynamic one over it when changing or dynamic
// lights are listed. Everything is valid until FinishSurface. A surface under unchanged static
// lights alone, with its static map cached, leaves the list empty: nothing would read it. That
// its lights are unchanged is proved once and then kept by the light watch (VoLightWatch.h)
// until one of them changes, and what a call asks of its frame and device is asked once a
// master frame, so such a surface does little beyond its map's cache lookup and the record the
// device reads (its lighting time is sampled: VoIllumTimer.h). The next call of a surface found
// quiet serves the same map from what the call kept, without the lookup (VoKeptSurface.h).
//
// A surface's light-map record, light runs and shadow bits are package data: an index or a
// block outside its array makes the surface unlit or the light one without stored shadows.
#include <bit>
#include <cstring>

#include "Light/VoIllumTimer.h"
#include "Light/VoKeptSurface.h"
#include "Light/VoLight.h"
#include "Light/VoLightList.h"
#include "Light/VoLightWatch.h"
#include "State/VoRenderStats.h"
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoClientClasses.h"
#include "VoDrawList.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoMovingBrushTracker.h"
#include "VoPawnClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"

namespace
{
constexpr uint32_t MAP_REBUILT = 0x10;
constexpr uint32_t MAP_LIGHT_TEXELS = 0x4;
constexpr uint8_t KIND_FOG = 0x26;
constexpr int32_t OPT_NO_LIGHT = 3;
constexpr uint32_t PF_NO_FOG = 0x4;
// The largest map whose bytes (and the cache item's header) a 32-bit size still counts.
constexpr int64_t MAX_MAP_BYTES = int64_t{1} << 30;

// Resets a map record to a fresh one-mip light texture, field by field: SetupMapInfo writes
// the sizes, pan, scales and cache id before the record is handed out, and the mips past the
// first are never written, so a whole-record clear (a 200-byte fill on every surface) would
// only repeat what is already there.
void ResetMapInfo(FTextureInfo& Info, FTextureMip& Mip)
{
    Mip.DataPtr = nullptr;
    Info.Texture = nullptr;
    Info.PaletteCacheID = 0;
    Info.MaxColor = nullptr;
    Info.Format = 1;
    Info.NumMips = 1;
    Info.LOD = 0;
    Info.Palette = nullptr;
    Info.Flags = MAP_LIGHT_TEXELS;
    Info.Mips[0] = &Mip;
}

// The bits of a map side of Clamp (1 or more) texels: appCeilLogTwo, by one instruction
// rather than a call and a table on every surface.
int32_t MapBits(int32_t Clamp)
{
    return std::bit_width(static_cast<uint32_t>(Clamp) - 1);
}

// Visits the lights of a run of Lights from Start to its null entry (or the array's end).
template <class F> void ForEachRunLight(const UModel& Model, int32_t Start, F&& Visit)
{
    if (Start < 0)
        return;
    for (int32_t i = Start; i < Model.Lights.Num() && Model.Lights(i); i++)
        Visit(Model.Lights(i), i - Start);
}

// The k-th block of stored shadow bits of the record, or null when it is not wholly stored.
uint8_t* ShadowBlock(UModel& Model, const FSurfLightMap& Record, int32_t k)
{
    const int64_t Bytes = ShadowBlockBytes(Record);
    const int64_t Start = Record.BitsOffset + static_cast<int64_t>(k) * Bytes;
    if (Record.BitsOffset < 0 || Start + Bytes > Model.LightBits.Num())
        return nullptr;
    return &Model.LightBits(static_cast<int32_t>(Start));
}

// Lists the light as lighting volumetric fog: its entry when listed, else a new one of no light.
void MarkVolumetric(AActor* Light)
{
    for (FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        if (Entry->Actor == Light)
        {
            Entry->IsVolumetric = 1;
            return;
        }
    }
    if (GLight.LastLight >= GLight.LightList + FLightState::MAX_LIGHTS)
        return;
    FLightEntry& Entry = *GLight.LastLight++;
    Entry.Actor = Light;
    Entry.Opt = OPT_NO_LIGHT;
    Entry.IsVolumetric = 1;
    Entry.ShadowBits = nullptr;
    Entry.Shadowed = 0;
}

void MarkVolumeLights(const FDrawListEntry& Entry)
{
    for (FLightLink* Link = Entry.VolumeLights; Link; Link = Link->Next)
        MarkVolumetric(Link->Light);
}

void GatherMoverLights(const FSurfaceLightCall& Call)
{
    AMover& Mover = *Call.Mover;
    UModel& LevelModel = *Call.Frame->Level->Model;
    const FCoords& Map = GLight.SurfaceCoords;
    const int32_t Leaf = Mover.Region.iLeaf;
    if (Leaf >= 0 && Leaf < LevelModel.Leaves.Num())
    {
        ForEachRunLight(LevelModel, LevelModel.Leaves(Leaf).ActorLights, [&](AActor* Light, int32_t) {
            const FVector ToLight = Light->Location - Map.Origin;
            const float Facing = ToLight.X * Map.ZAxis.X + ToLight.Y * Map.ZAxis.Y + ToLight.Z * Map.ZAxis.Z;
            if (Facing > 0.0f && Light->bSpecialLit == Mover.bSpecialLit)
                FLightManager::AddLight(nullptr, Light);
        });
    }
    for (FLightLink* Link = Call.Entry->DynamicLights; Link; Link = Link->Next)
    {
        if (Link->Light->bSpecialLit == Mover.bSpecialLit)
            FLightManager::AddLight(&Mover, Link->Light);
    }
    MarkVolumeLights(*Call.Entry);
}

void GatherSurfaceLights(const FSurfaceLightCall& Call)
{
    FLightListWriter Writer;
    ForEachRunLight(*Call.Model, Call.Record->FirstLight, [&](AActor* Light, int32_t k) {
        if (Writer.Add(nullptr, Light))
            Writer.LastEntry().ShadowBits = ShadowBlock(*Call.Model, *Call.Record, k);
    });
    for (FLightLink* Link = Call.Entry->DynamicLights; Link; Link = Link->Next)
        Writer.Add(nullptr, Link->Light);
    Writer.Commit();
}

// Whether the surface's run offers only lights that leave a cached static map as it is
// (FLightListWriter::IsQuiet). The watch answers for a surface proved quiet under lights none
// of which changed since; the run is walked only for the others.
bool IsQuietRun(const FSurfaceLightCall& Call)
{
    const FSurfLightMap& Record = *Call.Record;
    if (GLightWatch.IsProvedQuiet(*Call.Model, Call.LightMapIndex, Record.FirstLight, GLight.SurfaceStamp))
        return true;
    bool Quiet = true;
    ForEachRunLight(*Call.Model, Record.FirstLight,
                    [&](AActor* Light, int32_t) { Quiet = Quiet && FLightListWriter::IsQuiet(*Light); });
    if (Quiet)
        GLightWatch.NoteQuiet(*Call.Model, Call.LightMapIndex, Record.FirstLight, GLight.SurfaceStamp);
    return Quiet;
}

// The surface's lights to a device that traces shadows, for the draw that follows.
void BeginTraceFrame(const FSurfaceLightCall& Call)
{
    URenderDevice& Device = *Call.Frame->Viewport->RenDev;
    const int32_t Listed = static_cast<int32_t>(GLight.LastLight - GLight.LightList);
    auto* Records = reinterpret_cast<FTraceSurfaceLight*>(
        GMem.PushBytes(Listed * static_cast<int32_t>(sizeof(FTraceSurfaceLight)) + 1, 8));
    int32_t Count = 0;
    for (FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        if (Entry->Opt != OPT_NO_LIGHT)
            Records[Count++] = FTraceSurfaceLight{Entry->Actor, Entry->ShadowBits ? 1 : 0};
    }
    UModel& LevelModel = *Call.Frame->Level->Model;
    AActor* Mover = Call.Model == &LevelModel ? nullptr : LevelModel.Surfs(Call.Entry->SurfIndex).Actor;
    Device.BeginTraceFrame(Call.Frame, Mover, Call.Entry->ZoneNumber, Records, Count);
}

bool WantsFogMap(const FDrawListEntry& Entry)
{
    return Entry.VolumeLights && Entry.ZoneInfo && Entry.ZoneInfo->bVolumetricFogZone && !(Entry.PolyFlags & PF_NO_FOG);
}

void SetupFogMap(const FSurfaceLightCall& Call, FTextureInfo*& FogMapSlot)
{
    const FDrawListEntry& Entry = *Call.Entry;
    if (!WantsFogMap(Entry))
        return;
    MarkVolumeLights(Entry);
    FTextureInfo& FogMap = GLight.FogMapInfo;
    ResetMapInfo(FogMap, GLight.FogMapMip);
    SetupMapInfo(FogMap, Call, KIND_FOG);
    FogMap.Flags |= MAP_REBUILT;
    if (BuildFogMap(*Call.Frame, FogMap))
        FogMapSlot = &FogMap;
}

// What a surface's lighting asks of its frame and device, asked once a frame: the frame it was
// asked for and the master frame it belongs to (frames reuse addresses from one master frame
// to the next).
struct FSurfaceFrameFacts
{
    const FSceneFrame* Frame = nullptr;
    uint32_t MasterFrame = 0;
    ALevelInfo* LevelInfo = nullptr;
    UBOOL Animate = 0;
    UBOOL Unclamped = 0;
    UBOOL Traced = 0;
};
FSurfaceFrameFacts GFrameFacts;

// Out of line: asked once a frame, it keeps the device's calls out of every surface's path.
[[gnu::noinline]] const FSurfaceFrameFacts& AskFrameFacts(FSceneFrame* Frame)
{
    FSurfaceFrameFacts& Facts = GFrameFacts;
    URenderDevice& Device = *Frame->Viewport->RenDev;
    Facts.Frame = Frame;
    Facts.MasterFrame = GLight.MasterFrame;
    Facts.LevelInfo = Frame->Level->GetLevelInfo();
    Facts.Animate = (Frame->Viewport->Actor->ShowFlags & 0x800) != 0;
    Facts.Unclamped = Device.UnclampedLightMaps() ? 1 : 0;
    Facts.Traced = Device.TracedShadowsActive();
    return Facts;
}

const FSurfaceFrameFacts& FrameFacts(FSceneFrame* Frame)
{
    if (GFrameFacts.Frame == Frame && GFrameFacts.MasterFrame == GLight.MasterFrame)
        return GFrameFacts;
    return AskFrameFacts(Frame);
}

// Inline in both paths: a call of its own would cost the kept path a fifth of its time.
[[gnu::always_inline]] inline void StartCall(FSceneFrame* Frame, const FSurfaceFrameFacts& Facts,
                                             const FCoords& SurfaceCoords, FDrawListEntry* Entry)
{
    ResetMapInfo(GLight.LightMapInfo, GLight.LightMapMip);
    MarkLightMemory();
    GLight.Frame = Frame;
    GLight.Level = Frame->Level;
    GLight.LevelInfo = Facts.LevelInfo;
    GLight.Time = Facts.LevelInfo->TimeSeconds;
    GLight.Animate = Facts.Animate;
    GLight.Unclamped = Facts.Unclamped;
    GLight.bSurfaceGeometry = 0;
    GLight.LastLight = GLight.LightList;
    GLight.LastVolumetric = GLight.VolumetricList;
    GLight.OptCounts[0] = GLight.OptCounts[1] = GLight.OptCounts[2] = 0;
    GLight.LightsChanged = 0;
    GLight.SurfaceCoords = SurfaceCoords;
    GLight.Zone = Entry->ZoneInfo;
    GLight.Actor = nullptr;
    GLight.LightMap = &GLight.LightMapInfo;
}

// What the surface's last quiet call kept, when it was made for the same model, record and
// zone as this call's and this call could be quiet too; null otherwise.
const FKeptSurface* KeptFor(ULevel& Level, const FBspSurf& Surf, const FDrawListEntry& Entry)
{
    const FKeptSurface* Kept = GKeptSurfaces.Find(Entry.SurfIndex);
    if (!Kept)
        return nullptr;
    const UModel& Model = *Level.Model;
    const int32_t Index = Surf.LightMap;
    const bool Same = Kept->Model == &Model && Kept->LightMapIndex == Index && Kept->Zone == Entry.ZoneInfo &&
                      Index < Model.LightMaps.Num() && Kept->Record == &Model.LightMaps(Index);
    if (!Same || Entry.DynamicLights || WantsFogMap(Entry) || !(Surf.RenderStamp >= Kept->Stamp))
        return nullptr;
    if (Level.BrushTracker && Level.BrushTracker->IsDynamicSurface(Entry.SurfIndex))
        return nullptr;
    return Kept;
}

// Serves the kept static map when no light of the model changed, the frame traces no shadows
// and the cache still holds the map: what the full path would find. False, before the call's
// state is touched, otherwise.
bool ServeKept(const FKeptSurface& Kept, FSceneFrame* Frame, const FCoords& SurfaceCoords, FDrawListEntry& Entry,
               FBspSurf& Surf)
{
    const FSurfaceFrameFacts& Facts = FrameFacts(Frame);
    if (Facts.Traced || GLightWatch.ModelRevision(*Kept.Model) != Kept.Revision)
        return false;
    uint8_t* Data = GCache.GetKept(Kept.CacheID, Kept.Item, Kept.CacheSession, 8);
    if (!Data)
        return false;
    StartCall(Frame, Facts, SurfaceCoords, &Entry);
    GLight.SurfaceStamp = Surf.RenderStamp;
    FTextureInfo& Map = GLight.LightMapInfo;
    FillMapInfo(Map, *Kept.Record, Kept.CacheID);
    GLight.LockStack.Push(Kept.Item);
    Map.MaxColor = reinterpret_cast<FColor*>(Data + STATIC_MAX_COLOR);
    GLight.LightMapMip.DataPtr = Data + STATIC_TEXELS;
    GLight.LatticeTexels = Kept.Record->UClamp * Kept.Record->VClamp;
    Surf.RenderStamp = Facts.LevelInfo->TimeSeconds;
    return true;
}

// Keeps what a quiet call found for the surface's next call.
void KeepQuiet(const FSurfaceLightCall& Call, FResourceItem* Item)
{
    FKeptSurface Kept;
    Kept.Model = Call.Model;
    Kept.Record = Call.Record;
    Kept.Zone = Call.Entry->ZoneInfo;
    Kept.Item = Item;
    Kept.CacheID = GLight.LightMapInfo.CacheID;
    Kept.CacheSession = GCache.Session();
    Kept.Revision = GLightWatch.ModelRevision(*Call.Model);
    Kept.Stamp = GLight.SurfaceStamp;
    Kept.LightMapIndex = Call.LightMapIndex;
    GKeptSurfaces.Keep(Call.Entry->SurfIndex, Kept);
}

// The full path of a surface with a usable light-map record, timed by Timer: gathers what the
// surface needs, finds (or rebuilds) its static map and adds the dynamic one over it. Out of
// line, so that the kept path's frame stays small.
[[gnu::noinline]] void LightThroughCache(FSurfaceLightCall& Call, FIllumTimer& Timer, const FCoords& SurfaceCoords,
                                         FTextureInfo*& LightMap, FTextureInfo*& FogMap, UBOOL Merged)
{
    FSceneFrame* Frame = Call.Frame;
    FDrawListEntry* Entry = Call.Entry;
    FBspSurf& Surf = Frame->Level->Model->Surfs(Entry->SurfIndex);
    Call.Timer = &Timer;
    const FSurfaceFrameFacts& Facts = FrameFacts(Frame);
    StartCall(Frame, Facts, SurfaceCoords, Entry);
    LightMap = &GLight.LightMapInfo;
    GLight.SurfaceStamp = Surf.RenderStamp;
    // Most surfaces of a frame sit under unchanged static lights with their map cached: the
    // list is only read to rebuild a map, make a dynamic or fog map or hand lights to the
    // device, so for those it is gathered only when the static map must be rebuilt.
    const UBOOL Traced = Facts.Traced;
    if (!Call.Mover && !Traced && !WantsFogMap(*Entry) && !Entry->DynamicLights && IsQuietRun(Call))
        Call.GatherLate = GatherSurfaceLights;
    else
    {
        Timer.Busy();
        if (Call.Mover)
            GatherMoverLights(Call);
        else
            GatherSurfaceLights(Call);
        if (Traced)
            BeginTraceFrame(Call);
        SetupFogMap(Call, FogMap);
    }

    FResourceItem* StaticItem = nullptr;
    const FColor* Texels = StaticLightMap(Call, StaticItem);
    if (Call.GatherLate && !GLight.LightsChanged && Call.Model == Frame->Level->Model)
        KeepQuiet(Call, StaticItem);
    if (GLight.OptCounts[1] + GLight.OptCounts[2] > 0)
    {
        Timer.Busy();
        Texels = DynamicLightMap(Call, Texels, Merged);
    }
    GLight.LightMapMip.DataPtr = reinterpret_cast<uint8_t*>(const_cast<FColor*>(Texels));
    GLight.LatticeTexels = Call.Record->UClamp * Call.Record->VClamp;
    Surf.RenderStamp = Facts.LevelInfo->TimeSeconds;
}
}

FKeptSurfaces GKeptSurfaces;

UModel* LightModelOf(ULevel& Level, int32_t iSurf)
{
    if (!Level.BrushTracker || !Level.BrushTracker->IsDynamicSurface(iSurf))
        return Level.Model;
    const AActor* Owner = Level.Model->Surfs(iSurf).Actor;
    return Owner ? Owner->Brush : nullptr;
}

const FSurfLightMap* UsableLightMap(const UModel& Model, int32_t LightMapIndex)
{
    if (LightMapIndex < 0 || LightMapIndex >= Model.LightMaps.Num())
        return nullptr;
    const FSurfLightMap& Record = Model.LightMaps(LightMapIndex);
    if (Record.UClamp < 1 || Record.VClamp < 1)
        return nullptr;
    const int64_t USize = int64_t{1} << MapBits(Record.UClamp);
    const int64_t VSize = int64_t{1} << MapBits(Record.VClamp);
    return 4 * USize * VSize <= MAX_MAP_BYTES ? &Record : nullptr;
}

int32_t ShadowBlockBytes(const FSurfLightMap& Record)
{
    return (Record.UClamp + 7) / 8 * Record.VClamp;
}

uint64_t LightMapCacheID(const FSurfaceLightCall& Call, uint8_t Kind)
{
    const AZoneInfo* Zone = Call.Entry->ZoneInfo;
    const uint32_t ZoneNumber = Zone ? Zone->Region.ZoneNumber : 255;
    const uint32_t Low = (static_cast<uint32_t>(Call.LightMapIndex) << 16) + (ZoneNumber << 8) + Kind;
    return (static_cast<uint64_t>(Call.Model->GetIndex()) << 32) + Low;
}

void SetupMapInfo(FTextureInfo& Info, const FSurfaceLightCall& Call, uint8_t Kind)
{
    FillMapInfo(Info, *Call.Record, LightMapCacheID(Call, Kind));
}

void FillMapInfo(FTextureInfo& Info, const FSurfLightMap& Record, uint64_t CacheID)
{
    FTextureMip& Mip = *Info.Mips[0];
    Info.CacheID = CacheID;
    Info.Pan = Record.Pan;
    Info.UScale = Record.UScale;
    Info.VScale = Record.VScale;
    Info.UClamp = Record.UClamp;
    Info.VClamp = Record.VClamp;
    // From locals: as far as the compiler knows the mip may overlap the record, so reading the
    // bits back from the mip would wait on the stores just made.
    const int32_t UBits = MapBits(Record.UClamp);
    const int32_t VBits = MapBits(Record.VClamp);
    Mip.UBits = static_cast<uint8_t>(UBits);
    Mip.VBits = static_cast<uint8_t>(VBits);
    Mip.USize = Info.USize = 1 << UBits;
    Mip.VSize = Info.VSize = 1 << VBits;
}

void FLightManager::SetupForSurface(FSceneFrame* Frame, const FCoords& SurfaceCoords, FDrawListEntry* Entry,
                                    FTextureInfo*& LightMap, FTextureInfo*& FogMap, UBOOL Merged)
{
    ULevel& Level = *Frame->Level;
    FBspSurf& Surf = Level.Model->Surfs(Entry->SurfIndex);
    FSurfaceLightCall Call;
    Call.Frame = Frame;
    Call.Entry = Entry;
    Call.LightMapIndex = Surf.LightMap;
    if (const FKeptSurface* Kept = KeptFor(Level, Surf, *Entry))
    {
        FIllumTimer Timer;
        if (ServeKept(*Kept, Frame, SurfaceCoords, *Entry, Surf))
        {
            LightMap = &GLight.LightMapInfo;
            return;
        }
        Call.Model = Level.Model;
        Call.Record = Kept->Record;
        LightThroughCache(Call, Timer, SurfaceCoords, LightMap, FogMap, Merged);
        return;
    }
    Call.Model = LightModelOf(Level, Entry->SurfIndex);
    Call.Record = Call.Model ? UsableLightMap(*Call.Model, Surf.LightMap) : nullptr;
    if (!Call.Record)
        return;
    auto* Mover = Cast<AMover>(Surf.Actor);
    if (Call.Model != Level.Model && Mover && Mover->bDynamicLightMover)
        Call.Mover = Mover;
    FIllumTimer Timer;
    LightThroughCache(Call, Timer, SurfaceCoords, LightMap, FogMap, Merged);
}
