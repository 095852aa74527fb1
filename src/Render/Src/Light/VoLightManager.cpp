// The light manager's light list: adding a light, filling an entry from its actor with its
// cached colour palettes, and the finish calls that give back a lighting call's memory and
// cache locks.
#include <algorithm>
#include <cstring>

#include "Light/VoLight.h"
#include "Light/VoLightList.h"
#include "Light/VoLightWatch.h"
#include "State/VoRenderStats.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoMarkerClasses.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "VoZoneClasses.h"

FLightState GLight;

static FLightManager GLightManagerInstance;
FLightManagerBase* GLightManager = &GLightManagerInstance;

namespace
{
// VoLightMapBuild.cpp keeps its own constant of this value to choose multiplying over adding, so
// the two must change together.
constexpr uint8_t EFFECT_MODULATE = 20;
constexpr int32_t PALETTE_TAG = 23;
constexpr int32_t VOLUME_PALETTE_TAG = 32;
constexpr int32_t PALETTE_ENTRIES = 256;

// A colour ramp cached in GCache: the colour it was made for, then 256 BGRA entries.
template <int32_t Channels> struct TPaletteItem
{
    float Color[Channels];
    FColor Entries[PALETTE_ENTRIES];
};
// No padding may creep in: 3 or 4 floats (12 or 16 bytes) and 256 entries of 4 bytes give 1036 and
// 1040.
static_assert(sizeof(TPaletteItem<3>) == 1036 && sizeof(TPaletteItem<4>) == 1040);

// The cached ramp of the light under Tag, locked for the call; Fresh is set when it must be
// (re)filled because it was missing, made for another colour or the light was edited.
template <int32_t Channels>
TPaletteItem<Channels>* CachedPalette(AActor& Light, int32_t Tag, const float* Color, UBOOL& Fresh)
{
    // The tag fills the low byte, so a light's two ramps never share an id: index 5 gives 1303 for
    // tag 23 and 1312 for tag 32.
    const uint64_t Id = (static_cast<uint64_t>(Light.GetIndex()) << 8) + Tag;
    FResourceItem* Item = nullptr;
    auto* Palette = reinterpret_cast<TPaletteItem<Channels>*>(GCache.Get(Id, Item, 8));
    if (!Palette)
    {
        Palette = reinterpret_cast<TPaletteItem<Channels>*>(
            GCache.Create(Id, Item, sizeof(TPaletteItem<Channels>), 8, 0));
        Fresh = 1;
    }
    else
        Fresh = std::memcmp(Palette->Color, Color, sizeof(Palette->Color)) != 0 || Light.bLightingDirty;
    GLight.LockStack.Push(Item);
    // The new colour is stored before the entries are made, so a caller that sees Fresh must fill
    // them at once; otherwise the next call would match the colour and use a stale ramp.
    if (Fresh)
        std::memcpy(Palette->Color, Color, sizeof(Palette->Color));
    return Palette;
}

// One channel's 16.16 step: the intensity i gives (i x step) >> 16.
int32_t RampStep(float Channel)
{
    // A channel of 0.5 gives a step of 32768, and entry 255 then comes to 127.
    return RoundDown(static_cast<float>(Channel * 65536.0f));
}

uint8_t RampByte(int32_t i, int32_t Step, int32_t Cap)
{
    // The product is taken unsigned so that an overflow wraps instead of being undefined, then
    // shifted as a signed value.
    const int32_t Value = static_cast<int32_t>(static_cast<uint32_t>(i) * static_cast<uint32_t>(Step)) >> 16;
    return static_cast<uint8_t>(std::min(Cap, Value));
}

void FillLightPalette(FColor* Entries, const FPlane& Color, int32_t Cap)
{
    const int32_t R = RampStep(Color.X), G = RampStep(Color.Y), B = RampStep(Color.Z);
    for (int32_t i = 0; i < PALETTE_ENTRIES; i++)
        Entries[i] = FColor(RampByte(i, B, Cap), RampByte(i, G, Cap), RampByte(i, R, Cap), 255);
}

// Unlike the light map's ramp, the fourth channel is a ramp too, made from the fog share in
// Color.W.
void FillVolumePalette(FColor* Entries, const FPlane& Color)
{
    constexpr int32_t VOLUME_CAP = 127;
    const int32_t R = RampStep(Color.X), G = RampStep(Color.Y), B = RampStep(Color.Z), A = RampStep(Color.W);
    for (int32_t i = 0; i < PALETTE_ENTRIES; i++)
        Entries[i] = FColor(RampByte(i, B, VOLUME_CAP), RampByte(i, G, VOLUME_CAP), RampByte(i, R, VOLUME_CAP),
                            RampByte(i, A, VOLUME_CAP));
}

void ComputePalettes(FLightEntry& Entry, AActor& Light, UBOOL bLightMap)
{
    FRenderTimer Timer(GRenderStats.ExTime);
    if (bLightMap)
    {
        const float Color[3] = {Entry.Color.X, Entry.Color.Y, Entry.Color.Z};
        UBOOL Fresh = 0;
        TPaletteItem<3>* Palette = CachedPalette<3>(Light, PALETTE_TAG, Color, Fresh);
        // Additive ramps may use the whole byte on an unclamped map. Effect 20 stays at 127
        // because ModulateByte takes the palette byte as a signed 16-bit factor, and 128 x 257
        // would already turn negative.
        if (Fresh)
            FillLightPalette(Palette->Entries, Entry.Color,
                             GLight.Unclamped && Light.LightEffect != EFFECT_MODULATE ? 255 : 127);
        Entry.Palette = Palette->Entries;
    }
    if (Entry.IsVolumetric)
    {
        const float Color[4] = {Entry.VolColor.X, Entry.VolColor.Y, Entry.VolColor.Z, Entry.VolColor.W};
        UBOOL Fresh = 0;
        TPaletteItem<4>* Palette = CachedPalette<4>(Light, VOLUME_PALETTE_TAG, Color, Fresh);
        if (Fresh)
            FillVolumePalette(Palette->Entries, Entry.VolColor);
        Entry.VolPalette = Palette->Entries;
    }
}

// Needs the entry's Color, Brightness and view-space Location set first. The added 1 keeps the
// radius above zero for its reciprocal: a VolumeRadius of 0 gives 25, one of 3 gives 100.
void ComputeVolume(FLightEntry& Entry, const AActor& Light)
{
    Entry.VolColor = FPlane(Entry.Color.X, Entry.Color.Y, Entry.Color.Z, Light.VolumeFog * 0.003921569f);
    Entry.VolRadius = (Light.VolumeRadius + 1) * 25.0f;
    Entry.RVolRadius = 1.0f / Entry.VolRadius;
    Entry.VolRadiusSquared = Entry.VolRadius * Entry.VolRadius;
    Entry.RVolRadiusSquared = Entry.RVolRadius * Entry.RVolRadius;
    Entry.LocationSizeSquared =
        Entry.Location.X * Entry.Location.X + Entry.Location.Y * Entry.Location.Y + Entry.Location.Z * Entry.Location.Z;
    // Location is relative to the view's origin, so this tells whether the viewer stands inside
    // the volume's sphere.
    Entry.VolInside = Entry.VolRadiusSquared > Entry.LocationSizeSquared;
    Entry.VolBrightness = Light.VolumeBrightness * Entry.Brightness * 0.015625f;
}
}

FVector LightDirection(AActor& Light)
{
    const APawn* Pawn = Cast<APawn>(&Light);
    return (GMath.UnitCoords / (Pawn ? Pawn->ViewRotation : Light.Rotation)).XAxis;
}

// The class becomes the entry's Opt: 0 is baked into the static map, 1 is added to the dynamic map
// with its stored shadows, and 2 is added there with none.
int32_t LightChangeClass(AActor& Light)
{
    if (Light.bStatic || Light.IsA(ATriggerLight::StaticClass()))
        return IsUnchangingLight(Light) ? 0 : 1;
    if (Light.bMovingLight)
        return 2;
    return Light.bNoDelete ? 1 : 2;
}

void FLockStack::PushGrown(FResourceItem* Item)
{
    // Grown holds only the items past the first FIXED, so it is indexed by Count - FIXED. Its room
    // starts at FIXED and doubles; the outgrown block stays on GMem until the pop.
    if (Count - FIXED >= GrownMax)
    {
        // Past the fixed room: a larger block on GMem, which the call's finish pops.
        const int32_t NewMax = GrownMax ? GrownMax * 2 : FIXED;
        auto* NewGrown = reinterpret_cast<FResourceItem**>(
            GMem.PushBytes(NewMax * static_cast<int32_t>(sizeof(FResourceItem*)), alignof(FResourceItem*)));
        if (GrownMax)
            std::memcpy(NewGrown, Grown, GrownMax * sizeof(FResourceItem*));
        Grown = NewGrown;
        GrownMax = NewMax;
    }
    Grown[Count - FIXED] = Item;
    Count++;
}

void FLockStack::UnlockGrown()
{
    while (Count > FIXED)
    {
        // Count drops first, since the last item lies one below it.
        Count--;
        Grown[Count - FIXED]->Unlock();
    }
    // The block is about to be popped with the call's memory, so the next overflow must allocate
    // afresh.
    Grown = nullptr;
    GrownMax = 0;
}

void FLightManager::BeginMasterFrame()
{
    GLight.MasterFrame++;
    GLightWatch.NewRound();
}

UBOOL FLightManager::AddLight(AActor* Actor, AActor* Light)
{
    FLightListWriter Writer;
    const UBOOL Added = Writer.Add(Actor, Light);
    Writer.Commit();
    return Added;
}

// Later steps read what earlier ones set: the brightness feeds the colour, the colour feeds the
// volume, and both colours key the palettes, which therefore come last.
void FLightEntry::ComputeFromActor(FTextureInfo* LightMap, FSceneFrame* Frame)
{
    Radius = Actor->LightRadiusInUnits();
    // The floor of 1 keeps a zero radius from dividing by zero.
    RRadius = static_cast<float>(1.0 / std::max(1.0f, Radius));
    // A squared distance times this reaches 4093 at the light's radius, for radii of 1 and up.
    RRadiusMult = static_cast<float>(static_cast<double>(RRadius) * RRadius * 4093.0);
    Location = Actor->Location.TransformPointBy(Frame->WorldToView);
    // A ghost light can still be listed when it has just changed, so that the map is rebuilt; it
    // then starts from zero brightness.
    Brightness = Actor->bIsGhost ? 0.0f : Actor->LightBrightness / 255.0f;
    const FLightEffect& Effect = LightEffectOf(Actor->LightEffect);
    EffectRoutine = Effect.Routine;
    EffectFlags[0] = Effect.bLatticeChanges;
    EffectFlags[1] = Effect.bApplyChanges;
    const UBOOL Animate = (Frame->Viewport->Actor->ShowFlags & 0x800) != 0;
    GRender->LightTypeBrightness(Animate, Actor, Brightness, Color);
    const float Scale = Brightness * Actor->Level->Brightness;
    // The level's brightness is part of the palette's key, so a change of it refills the ramp
    // while a cached lattice stays valid.
    Color = FPlane(Color.X * Scale, Color.Y * Scale, Color.Z * Scale, Color.W);
    if (LightMap)
        LightSurfaceStep(*this, *LightMap, *Frame);
    if (IsVolumetric)
        ComputeVolume(*this, *Actor);
    ComputePalettes(*this, *Actor, LightMap != nullptr);
}

// The locks go first: past its fixed room the lock stack lies in the memory that is popped.
void FLightManager::FinishSurface()
{
    GLight.LockStack.UnlockAll();
    PopLightMemory();
    GRenderStats.LightMapTexels += GLight.LatticeTexels;
    GRenderStats.LightMapBytes += 4 * GLight.LatticeTexels;
}

void FLightManager::FinishActor()
{
    // The flag limits the reset to calls that gave the device trace lights.
    if (GLight.bTraceLightsSet)
    {
        GLight.Frame->Viewport->RenDev->SetTraceLights(GLight.Frame, nullptr);
        GLight.bTraceLightsSet = 0;
    }
    GLight.LockStack.UnlockAll();
    PopLightMemory();
}
