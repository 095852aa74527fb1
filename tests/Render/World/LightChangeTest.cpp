// What surface lighting asks once a frame, and the signals that tell it what changed since.
#include <gtest/gtest.h>

#include <cstring>

#include "WorldTestSupport.h"
#include "VoCache.h"

namespace
{
constexpr float NOW = 5.0f;
constexpr float EARLIER = 4.0f; // a light drawn before the surface was last lit

FVector AboveSurface(UModel& Model, const FDrawListEntry& Entry)
{
    const FBspSurf& Surf = Model.Surfs(Entry.SurfIndex);
    return Model.Points(Surf.BasePoint) + Model.Vectors(Surf.Normal) * 32.0f;
}

// A link of one light, which lives as long as the scene's draw entries.
FLightLink* LinkOf(AActor* Light)
{
    return new (GRenderItemStack.PushBytes(sizeof(FLightLink), 8)) FLightLink{Light, nullptr};
}

// The slot of the model's light runs that holds Light (the last one's when none does).
AActor*& RunSlotOf(UModel& Model, const AActor* Light)
{
    int32_t Slot = Model.Lights.Num() - 1;
    while (Slot > 0 && Model.Lights(Slot) != Light)
        Slot--;
    return Model.Lights(Slot);
}
}

// A surface found quiet under its lights keeps its cached static map without walking its run
// again until a light of the run changes: each change below must reach the surface as a full
// gather would see it, and the changes a static map does not follow must not rebuild it.
RENDER_TEST(LightMap, AQuietSurfaceSeesEveryChangeOfItsLightsInTheNextFrame)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FWorldScene& World, ALight& Light, FDrawListEntry* Entry);
        bool Rebuilt;
        uint64_t Kind;
    };
    const FCase Cases[] = {
        {"a new frame, nothing changed", [](FWorldScene&, ALight&, FDrawListEntry*) {}, false, 0x18},
        {"edited by script", [](FWorldScene&, ALight& Light, FDrawListEntry*) { Light.bLightingDirty = 1; }, true,
         0x18},
        {"drawn since", [](FWorldScene&, ALight& Light, FDrawListEntry*) { Light.LastRenderTime = NOW + 1.0f; },
         true, 0x18},
        {"given a changing effect", [](FWorldScene&, ALight& Light, FDrawListEntry*) { Light.LightEffect = 1; },
         true, 0x31},
        {"made a moving light",
         [](FWorldScene&, ALight& Light, FDrawListEntry*) {
             Light.bStatic = 0;
             Light.bMovingLight = 1;
         },
         true, 0x31},
        // A static map follows a light's edits, not its place: a move alone leaves it as it is.
        {"moved", [](FWorldScene&, ALight& Light, FDrawListEntry*) { Light.Location.Z += 16.0f; }, false, 0x18},
        {"switched off", [](FWorldScene&, ALight& Light, FDrawListEntry*) { Light.LightType = 0; }, false, 0x18},
        {"removed from its run",
         [](FWorldScene& World, ALight& Light, FDrawListEntry*) {
             RunSlotOf(World.Model(), &Light) = nullptr;
         },
         false, 0x18},
        {"replaced by a light drawn since",
         [](FWorldScene& World, ALight& Light, FDrawListEntry* Entry) {
             ALight* Other = World.NewLight("Other", AboveSurface(World.Model(), *Entry));
             Other->LastRenderTime = NOW + 1.0f;
             RunSlotOf(World.Model(), &Light) = Other;
         },
         true, 0x18},
        // The surface is lit once at an earlier time, so that the light's last draw (EARLIER)
        // is after the surface's stamp again.
        {"the level's time gone back",
         [](FWorldScene& World, ALight&, FDrawListEntry* Entry) {
             World.Scene.Scene.Info->TimeSeconds = EARLIER - 1.0f;
             World.Light(Entry);
             World.Scene.Scene.Info->TimeSeconds = NOW;
         },
         true, 0x18},
    };
    FWorldScene World(Game);
    World.Scene.Scene.Info->TimeSeconds = NOW;
    FDrawListEntry* Entry = World.Entry();
    for (const FCase& Case : Cases)
    {
        ALight* Light = World.NewLight(Case.Name, AboveSurface(World.Model(), *Entry));
        Light->LastRenderTime = EARLIER;
        World.AddLightMap(Entry->SurfIndex, 8, 8, {Light}, std::vector<uint8_t>(8, 0xF7));
        ASSERT_NE(World.Light(Entry).LightMap.Flags & 0x10, 0u) << Case.Name << ": built";
        const FDrawnSurface Cached = World.Light(Entry);
        ASSERT_EQ(Cached.LightMap.Flags & 0x10, 0u) << Case.Name << ": served from the cache";
        Case.Change(World, *Light, Entry);
        const FDrawnSurface After = World.Light(Entry);
        EXPECT_EQ(After.LightMap.Flags & 0x10, Case.Rebuilt ? 0x10u : 0u) << Case.Name;
        EXPECT_EQ(After.LightMap.CacheID & 0xFF, Case.Kind) << Case.Name;
        if (!Case.Rebuilt)
        {
            EXPECT_TRUE(After.Texels == Cached.Texels) << Case.Name;
        }
    }
}

// A surface found quiet is served next time from what that call found, without finding its
// map again (VoKeptSurface.h): each change below must reach it as the full path would see it.
// The eviction takes the whole cache for one new item, so that the map's record is released
// behind the item before it; the small item made first keeps every map from being that one.
RENDER_TEST(LightMap, AQuietSurfaceServedAsBeforeSeesEveryChangeOfItsInputs)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(FWorldScene& World, FDrawListEntry* Entry, ALight& Light);
        bool Rebuilt;
        uint64_t Kind;
        bool Fogged;
    };
    const FCase Cases[] = {
        {"a new frame, nothing changed", [](FWorldScene&, FDrawListEntry*, ALight&) {}, false, 0x18, false},
        {"its map evicted by a new item over the whole cache",
         [](FWorldScene&, FDrawListEntry*, ALight&) {
             FResourceItem* Item = nullptr;
             uint8_t* Data = GCache.Create(0x5EED, Item, 4 << 20, 8, 0);
             std::memset(Data, 0xAB, 4 << 20);
             Item->Unlock();
         },
         true, 0x18, false},
        {"the cache started again",
         [](FWorldScene&, FDrawListEntry*, ALight&) {
             GCache.Exit(1);
             GCache.Init(4 << 20, 1024, nullptr, 0);
         },
         true, 0x18, false},
        {"given another light map",
         [](FWorldScene& World, FDrawListEntry* Entry, ALight& Light) {
             World.AddLightMap(Entry->SurfIndex, 8, 8, {&Light}, std::vector<uint8_t>(8, 0xF7));
         },
         true, 0x18, false},
        {"reached by a dynamic light",
         [](FWorldScene& World, FDrawListEntry* Entry, ALight&) {
             ALight* Dynamic = World.NewLight("Dynamic", AboveSurface(World.Model(), *Entry));
             Dynamic->bStatic = 0;
             Entry->DynamicLights = LinkOf(Dynamic);
         },
         true, 0x31, false},
        {"in a zone filled with volumetric fog",
         [](FWorldScene& World, FDrawListEntry* Entry, ALight& Light) {
             Light.VolumeRadius = 20;
             Light.VolumeBrightness = 255;
             Light.VolumeFog = 128;
             Entry->VolumeLights = LinkOf(&Light);
             World.Zone()->bVolumetricFogZone = 1;
         },
         false, 0x18, true},
    };
    FWorldScene World(Game);
    World.Scene.Scene.Info->TimeSeconds = NOW;
    FResourceItem* First = nullptr;
    GCache.Create(0xF1257, First, 64, 8, 0);
    First->Unlock();
    for (const FCase& Case : Cases)
    {
        FDrawListEntry* Entry = World.Entry();
        ALight* Light = World.NewLight(Case.Name, AboveSurface(World.Model(), *Entry));
        Light->LastRenderTime = EARLIER;
        World.AddLightMap(Entry->SurfIndex, 8, 8, {Light}, std::vector<uint8_t>(8, 0xF7));
        const FDrawnSurface Built = World.Light(Entry);
        ASSERT_NE(Built.LightMap.Flags & 0x10, 0u) << Case.Name << ": built";
        ASSERT_EQ(World.Light(Entry).LightMap.Flags & 0x10, 0u) << Case.Name << ": served from the cache";
        ASSERT_EQ(World.Light(Entry).LightMap.Flags & 0x10, 0u) << Case.Name << ": served as before";
        Case.Change(World, Entry, *Light);
        const FDrawnSurface After = World.Light(Entry);
        World.Zone()->bVolumetricFogZone = 0;
        EXPECT_EQ(After.LightMap.Flags & 0x10, Case.Rebuilt ? 0x10u : 0u) << Case.Name;
        EXPECT_EQ(After.LightMap.CacheID & 0xFF, Case.Kind) << Case.Name;
        EXPECT_EQ(After.Fogged, Case.Fogged) << Case.Name;
        EXPECT_TRUE(After.Texels == Built.Texels || Case.Kind != 0x18) << Case.Name;
    }
}

// Traced shadows are asked once a frame: a frame at the last one's address must ask again.
RENDER_TEST(LightMap, EachFrameAsksAgainWhetherShadowsAreTraced)
{
    FWorldScene World(Game);
    FDrawListEntry* Entry = World.Entry();
    ALight* Light = World.NewLight("Light", AboveSurface(World.Model(), *Entry));
    World.AddLightMap(Entry->SurfIndex, 8, 8, {Light}, std::vector<uint8_t>(8, 0xFF));
    int32_t Handed = 0;
    World.Scene.Device->OnBeginTraceFrame = [&](AActor*, FTraceSurfaceLight*, int32_t) { Handed++; };
    for (const UBOOL Traced : {0, 1, 1, 0, 1})
    {
        World.Scene.Device->bTraceShadows = Traced;
        Handed = 0;
        World.Light(Entry);
        EXPECT_EQ(Handed, Traced ? 1 : 0) << "traced " << Traced;
    }
}

// The renderer drawing a light is a change for the surfaces lit after it in the same frame:
// the second surface, last lit before the light was drawn, rebuilds its map.
RENDER_TEST(LightMap, ALightDrawnWithinAFrameReachesTheSurfacesLitAfterIt)
{
    FWorldScene World(Game);
    FDrawListEntry* First = World.Entry();
    FDrawListEntry* Second = nullptr;
    for (int32_t i = 0; i < World.Model().Surfs.Num() && !Second; i++)
    {
        if (i != First->SurfIndex)
            Second = World.Entry(i);
    }
    ASSERT_NE(Second, nullptr);
    ALight* Light = World.NewLight("Drawn", World.Scene.Eye + FVector(64.0f, 0.0f, 0.0f));
    Light->bHidden = 0;
    Light->DrawType = 1; // a sprite
    Light->DrawScale = 1.0f;
    Light->Texture = World.Texture;
    World.AddLightMap(First->SurfIndex, 8, 8, {Light});
    World.AddLightMap(Second->SurfIndex, 8, 8, {Light});
    World.Scene.Scene.Info->TimeSeconds = NOW;
    for (int32_t Pass = 0; Pass < 2; Pass++)
    {
        World.Light(First);
        World.Light(Second);
    }
    World.Scene.Scene.Info->TimeSeconds = World.Scene.Scene.Level->TimeSeconds = NOW + 1.0f;
    FSceneFrame* Frame = World.Scene.Master();
    EXPECT_EQ(World.LightInFrame(Frame, First).LightMap.Flags & 0x10, 0u) << "nothing drawn yet";
    World.Scene.Render->DrawActor(Frame, Light);
    ASSERT_EQ(Light->LastRenderTime, NOW + 1.0f) << "the light was drawn";
    EXPECT_NE(World.LightInFrame(Frame, Second).LightMap.Flags & 0x10, 0u);
    World.Scene.Render->FinishMasterFrame();
}
