// The two light maps of a surface. The static map (ambient light and the unchanging static
// lights, with their stored shadows) lives in the cache and is rebuilt only when a listed light
// changed, or a bDynamicLightMover mover moved, turned or changed leaf. The dynamic map copies it
// and adds the changing and dynamic lights every frame; a second draw in the same frame reuses
// it. A changing light whose pattern stands still keeps its lattice in the cache and only
// re-applies it with its current palette.
#include <algorithm>
#include <cstring>

#include "Light/VoIllumTimer.h"
#include "Light/VoLight.h"
#include "VoActor.h"
#include "VoBrushClasses.h"
#include "VoClientClasses.h"
#include "VoDrawList.h"
#include "VoLevel.h"
#include "VoModel.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"

namespace
{
constexpr uint32_t MAP_REBUILT = 0x10;
constexpr uint8_t KIND_STATIC = 0x18;
constexpr uint8_t KIND_DYNAMIC = 0x31;
constexpr uint32_t SHADOW_TAG = 0x15;
constexpr uint32_t LATTICE_TAG = 0x16;
constexpr uint8_t EFFECT_MODULATE = 20;
constexpr uint8_t FULL_ALPHA = 127;
constexpr FColor NO_MAX_COLOR(0xFF, 0xFF, 0xFF, 0xFF);

// What the static map's item stores of a bDynamicLightMover mover when the map was built.
struct FMoverStamp
{
    int32_t Leaf;
    FVector Location;
    FRotator Rotation;
};
static_assert(sizeof(FMoverStamp) == STATIC_MAX_COLOR && STATIC_TEXELS == STATIC_MAX_COLOR + 4);
constexpr int32_t STATIC_HEADER = STATIC_TEXELS; // the mover's stamp, then MaxColor
constexpr int32_t DYNAMIC_HEADER = 12; // the frame time, then MaxColor

FMoverStamp StampOf(const AMover& Mover)
{
    return FMoverStamp{Mover.Region.iLeaf, Mover.Location, Mover.Rotation};
}

bool SameStamp(const FMoverStamp& A, const FMoverStamp& B)
{
    return A.Leaf == B.Leaf && A.Location.X == B.Location.X && A.Location.Y == B.Location.Y &&
           A.Location.Z == B.Location.Z && A.Rotation.Pitch == B.Rotation.Pitch && A.Rotation.Yaw == B.Rotation.Yaw &&
           A.Rotation.Roll == B.Rotation.Roll;
}

int32_t MapBytes(const FTextureInfo& Map)
{
    return Map.USize * Map.VClamp * 4;
}

int32_t MapPad(const FTextureInfo& Map)
{
    return (Map.VSize - Map.VClamp) * Map.USize * 4;
}

int32_t ShadowBytes(const FTextureInfo& Map)
{
    return 8 * ((Map.UClamp + 7) / 8) * Map.VClamp;
}

int32_t LatticeBytes(const FTextureInfo& Map)
{
    return (Map.VClamp + 1) * Map.UClamp + 1;
}

// A cache item, found or created, locked for the call; Created tells which.
uint8_t* LockedItem(uint64_t Id, int32_t Size, int32_t Pad, bool& Created)
{
    FResourceItem* Item = nullptr;
    uint8_t* Data = GCache.Get(Id, Item, 8);
    Created = Data == nullptr;
    if (Created)
        Data = GCache.Create(Id, Item, Size, 8, Pad);
    GLight.LockStack.Push(Item);
    return Data;
}

uint64_t LightSurfaceId(const AActor& Light, const FDrawListEntry& Entry, uint32_t Tag)
{
    return (static_cast<uint64_t>(Light.GetIndex()) << 32) + ((static_cast<uint32_t>(Entry.SurfIndex) << 16) + Tag);
}

// GMem given back after each light, unless the lock stack spilled onto it meanwhile.
class FLightScratch
{
public:
    FLightScratch() : Mark(GMem), bGrown(GLight.LockStack.HasGrown()) {}
    ~FLightScratch()
    {
        if (GLight.LockStack.HasGrown() == bGrown)
            Mark.Pop();
    }
    FLightScratch(const FLightScratch&) = delete;
    FLightScratch& operator=(const FLightScratch&) = delete;

private:
    FMemoryMark Mark;
    bool bGrown;
};

uint8_t* PushShadows(const FTextureInfo& Map, const uint8_t* Bits)
{
    uint8_t* Shadows = GMem.PushBytes(ShadowBytes(Map), 8);
    ExpandShadowBits(Map, Bits, Shadows);
    return Shadows;
}

void RunEffect(FTextureInfo& Map, FLightEntry& Entry, const uint8_t* Shadows, uint8_t* Lattice)
{
    Entry.Lattice = Lattice;
    Entry.EffectRoutine(Map, Entry, Shadows, Lattice);
}

void FillAmbient(const FTextureInfo& Map, FColor* Texels)
{
    const AZoneInfo& Zone = *GLight.Zone;
    const FPlane Ambient = MakeHueSatColor(Zone.AmbientHue, Zone.AmbientSaturation, Zone.AmbientBrightness);
    auto Quarter = [](float Channel) {
        return static_cast<uint8_t>(std::clamp(RoundDown(static_cast<double>(Channel) * 0.25 * 256.0), 0, 255));
    };
    const FColor Texel(Quarter(Ambient.Z), Quarter(Ambient.Y), Quarter(Ambient.X), FULL_ALPHA);
    for (int32_t v = 0; v < Map.VClamp; v++)
        std::fill_n(Texels + v * Map.USize, Map.UClamp, Texel);
}

void ApplyEntry(FTextureInfo& Map, FLightEntry& Entry, FColor* Texels)
{
    if (Entry.Modulates)
        ModulateLattice(Map, Entry, Texels, Texels);
    else
        ApplyLattice(Map, Entry.Actor->LightEffect, 0, Entry, Texels, Texels);
}

void RebuildStatic(const FSurfaceLightCall& Call, uint8_t* Data)
{
    FTextureInfo& Map = GLight.LightMapInfo;
    if (Call.Mover)
    {
        const FMoverStamp Stamp = StampOf(*Call.Mover);
        std::memcpy(Data, &Stamp, sizeof(Stamp));
    }
    auto* Texels = reinterpret_cast<FColor*>(Data + STATIC_HEADER);
    FillAmbient(Map, Texels);
    for (FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        if (Entry->Opt != 0)
            continue;
        FLightScratch Scratch;
        Entry->ComputeFromActor(&Map, Call.Frame);
        const uint8_t* Shadows = PushShadows(Map, Entry->ShadowBits);
        RunEffect(Map, *Entry, Shadows, GMem.PushBytes(LatticeBytes(Map), 8));
        ApplyLattice(Map, Entry->Actor->LightEffect, 0, *Entry, Texels, Texels);
    }
    Map.Flags |= MAP_REBUILT;
}

// A changing static light whose lattice moves with time: its expanded shadows are cached.
void ShadeMovingPattern(const FSurfaceLightCall& Call, FLightEntry& Entry)
{
    FTextureInfo& Map = GLight.LightMapInfo;
    bool Created = false;
    uint8_t* Shadows = LockedItem(LightSurfaceId(*Entry.Actor, *Call.Entry, SHADOW_TAG), ShadowBytes(Map), 0, Created);
    if (Created)
        ExpandShadowBits(Map, Entry.ShadowBits, Shadows);
    RunEffect(Map, Entry, Shadows, GMem.PushBytes(LatticeBytes(Map), 8));
}

// A changing static light whose lattice stands still: the lattice itself is cached.
void ShadeStillPattern(const FSurfaceLightCall& Call, FLightEntry& Entry)
{
    FTextureInfo& Map = GLight.LightMapInfo;
    bool Created = false;
    uint8_t* Lattice = LockedItem(LightSurfaceId(*Entry.Actor, *Call.Entry, LATTICE_TAG), LatticeBytes(Map), 0, Created);
    if (!Created && !Entry.Actor->bLightingDirty)
    {
        Entry.Lattice = Lattice;
        Entry.Modulates = Entry.Actor->LightEffect == EFFECT_MODULATE;
        return;
    }
    RunEffect(Map, Entry, PushShadows(Map, Entry.ShadowBits), Lattice);
}

void AddChangingLight(const FSurfaceLightCall& Call, FLightEntry& Entry, FColor* Texels)
{
    FTextureInfo& Map = GLight.LightMapInfo;
    FLightScratch Scratch;
    Entry.ComputeFromActor(&Map, Call.Frame);
    if (Entry.Opt == 2)
        RunEffect(Map, Entry, PushShadows(Map, nullptr), GMem.PushBytes(LatticeBytes(Map), 8));
    else if (Entry.EffectFlags[0])
        ShadeMovingPattern(Call, Entry);
    else
        ShadeStillPattern(Call, Entry);
    ApplyEntry(Map, Entry, Texels);
}
}

FColor* StaticLightMap(const FSurfaceLightCall& Call, FResourceItem*& Item)
{
    FTextureInfo& Map = GLight.LightMapInfo;
    SetupMapInfo(Map, Call, KIND_STATIC);
    uint8_t* Data = GCache.Get(Map.CacheID, Item, 8);
    if (!Data)
    {
        // Making the item starts a rebuild: timed with it (a mover's stale stamp, the other
        // cause, comes from a call already busy gathering the mover's lights).
        Call.Timer->Busy();
        Data = GCache.Create(Map.CacheID, Item, STATIC_HEADER + MapBytes(Map), 8, MapPad(Map));
        GLight.LightsChanged = 1;
    }
    else if (Call.Mover)
    {
        FMoverStamp Stored;
        std::memcpy(&Stored, Data, sizeof(Stored));
        if (!SameStamp(Stored, StampOf(*Call.Mover)))
            GLight.LightsChanged = 1;
    }
    GLight.LockStack.Push(Item);
    Map.MaxColor = reinterpret_cast<FColor*>(Data + STATIC_MAX_COLOR);
    if (GLight.LightsChanged)
    {
        if (Call.GatherLate)
            Call.GatherLate(Call);
        *Map.MaxColor = NO_MAX_COLOR;
        RebuildStatic(Call, Data);
    }
    return reinterpret_cast<FColor*>(Data + STATIC_HEADER);
}

FColor* DynamicLightMap(const FSurfaceLightCall& Call, const FColor* Static, UBOOL Merged)
{
    FTextureInfo& Map = GLight.LightMapInfo;
    Map.CacheID = LightMapCacheID(Call, KIND_DYNAMIC);
    uint8_t* MaxColorAt = nullptr;
    if (Merged)
        MaxColorAt = GMem.PushBytes(4 + 4 * Map.USize * Map.VSize, 8);
    else
    {
        bool Created = false;
        uint8_t* Data = LockedItem(Map.CacheID, DYNAMIC_HEADER + MapBytes(Map), MapPad(Map), Created);
        const double Now = Call.Frame->Viewport->CurrentTime;
        double Stored = 0.0;
        std::memcpy(&Stored, Data, sizeof(Stored));
        MaxColorAt = Data + sizeof(double);
        if (!Created && Stored == Now)
        {
            Map.MaxColor = reinterpret_cast<FColor*>(MaxColorAt);
            return reinterpret_cast<FColor*>(MaxColorAt + 4);
        }
        std::memcpy(Data, &Now, sizeof(Now));
    }
    Map.MaxColor = reinterpret_cast<FColor*>(MaxColorAt);
    *Map.MaxColor = NO_MAX_COLOR;
    auto* Texels = reinterpret_cast<FColor*>(MaxColorAt + 4);
    for (int32_t v = 0; v < Map.VClamp; v++)
        std::memcpy(Texels + v * Map.USize, Static + v * Map.USize, Map.UClamp * sizeof(FColor));
    Map.Flags |= MAP_REBUILT;
    for (int32_t Pass = 0; Pass < 2; Pass++)
    {
        for (FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
        {
            const bool Modulating = Entry->Actor->LightEffect == EFFECT_MODULATE;
            if ((Entry->Opt == 1 || Entry->Opt == 2) && Modulating == (Pass == 0))
                AddChangingLight(Call, *Entry, Texels);
        }
    }
    return Texels;
}
