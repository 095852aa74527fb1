// Surface light maps: the shadow-bit filter against a direct tent filter, and the life of the
// static, dynamic and fog maps of one surface of the box room through SetupForSurface.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include <unistd.h>

#include "WorldTestSupport.h"
#include "Light/VoIllumTimer.h"
#include "State/VoRenderStats.h"
#include "ToolSupport.h"
#include "VoBrushClasses.h"
#include "VoCache.h"
#include "VoMovingBrushTracker.h"

namespace
{
// The filter written out: per lattice point the sum over the three rows around it of each
// row's truncated tent value, edge rows and edge bits repeated.
std::vector<uint8_t> TentFilter(const std::vector<uint8_t>& Bits, int32_t UClamp, int32_t VClamp)
{
    // The filter works on whole bytes of bits, so a row of output is as wide as its bytes: UClamp
    // 13 gives 2 bytes and 16 outputs, the last 3 past the lattice. They are filtered like the
    // rest, and the test compares them too.
    const int32_t RowBytes = (UClamp + 7) / 8, Width = 8 * RowBytes;
    // Bits are read lowest first within a byte. Clamping t makes the neighbour of the first or
    // last bit that bit itself, which is the repeated edge.
    auto Bit = [&](int32_t k, int32_t t) {
        t = std::clamp(t, 0, Width - 1);
        return (Bits[k * RowBytes + t / 8] >> (t % 8)) & 1;
    };
    // The rows of weights sum to 88, 144 and 88, together 320, the divisor below. The table reads
    // the same upside down, so handing a row's share out to its neighbours gives the same sum as
    // gathering from them.
    const int32_t Kernel[3][3] = {{24, 40, 24}, {40, 64, 40}, {24, 40, 24}};
    std::vector<uint8_t> Out(Width * VClamp, 0);
    for (int32_t k = 0; k < VClamp; k++)
        for (int32_t r = 0; r < 3; r++)
        {
            const int32_t Target = std::clamp(k - 1 + r, 0, VClamp - 1);
            // A share that would fall above the first or below the last row stays on row k, as if
            // that row were repeated. With one row all three shares land on it.
            const int32_t Row = (k - 1 + r < 0 || k - 1 + r >= VClamp) ? k : Target;
            for (int32_t u = 0; u < Width; u++)
            {
                const int32_t h = Kernel[r][0] * Bit(k, u - 1) + Kernel[r][1] * Bit(k, u) + Kernel[r][2] * Bit(k, u + 1);
                // Each row's share is cut to a whole number before it is added, and the expected
                // bytes depend on that. With all bits set the shares are 88 * 255 / 320 = 70, then
                // 114, then 70, which makes 254 and not 255. That is also the largest sum, so the
                // byte can't overflow.
                Out[Row * Width + u] = static_cast<uint8_t>(Out[Row * Width + u] + h * 255 / 320);
            }
        }
    return Out;
}

// Sets the lattice size and nothing else, which is what the filter tests vary.
FTextureInfo MapOf(int32_t UClamp, int32_t VClamp)
{
    FTextureInfo Map;
    Map.UClamp = UClamp;
    Map.VClamp = VClamp;
    return Map;
}

// A quarter of the ambient colour, as every texel of an unlit static map holds it.
FColor AmbientTexel(const AZoneInfo& Zone)
{
    const FPlane A = MakeHueSatColor(Zone.AmbientHue, Zone.AmbientSaturation, Zone.AmbientBrightness);
    // A component of 1.0 becomes 0.25 * 256 = 64 and one of 0.5 becomes 32, rounded down. The
    // clamp keeps values out of range from wrapping in the byte.
    auto Q = [](float c) { return static_cast<uint8_t>(std::clamp(RoundDown(c * 0.25 * 256.0), 0, 255)); };
    // The components go in as Z, Y, X. A test with a coloured ambient notices a swapped channel,
    // one with a grey ambient would not.
    return FColor(Q(A.Z), Q(A.Y), Q(A.X), 127);
}

// Builds the light manager's tables for the plain tests, which make no world scene. The static
// local runs Init on the first call only, whichever test comes first, so each test can call this
// without regard to order.
void InitLightTablesForTest()
{
    static const bool Built = [] {
        GLightManager->Init();
        return true;
    }();
    (void)Built;
}

// The link is built in place on the render item stack, so nobody deletes it. Next is null: a
// caller that wants more than one light chains the links itself, as the modulating light test
// does.
FLightLink* LinkOf(AActor* Light)
{
    return new (GRenderItemStack.PushBytes(sizeof(FLightLink), 8)) FLightLink{Light, nullptr};
}
}

// Compares the shipped filter with the slow one above on random bits. The sizes cover a
// part-filled byte (5, 1), a single row that is both top and bottom edge (8 x 1), a row running
// into its second byte (13) and whole bytes only (24).
TEST(LightMapShadowBits, MatchTheTentFilterWrittenOut)
{
    InitLightTablesForTest();
    // A fixed seed gives the same bits in each run, so a failure can be repeated.
    std::mt19937 Random(7);
    const struct
    {
        int32_t UClamp, VClamp;
    } Sizes[] = {{5, 3}, {8, 1}, {13, 4}, {1, 2}, {24, 6}};
    for (const auto& Size : Sizes)
    {
        const int32_t RowBytes = (Size.UClamp + 7) / 8;
        std::vector<uint8_t> Bits(RowBytes * Size.VClamp);
        for (uint8_t& Byte : Bits)
            Byte = static_cast<uint8_t>(Random());
        // The 0xCD fill makes an output byte that the filter leaves unwritten, or only adds to,
        // show up as a difference.
        std::vector<uint8_t> Out(8 * RowBytes * Size.VClamp, 0xCD);
        ExpandShadowBits(MapOf(Size.UClamp, Size.VClamp), Bits.data(), Out.data());
        EXPECT_EQ(Out, TentFilter(Bits, Size.UClamp, Size.VClamp)) << Size.UClamp << " x " << Size.VClamp;
    }
}

TEST(LightMapShadowBits, FullBitsGive254AndNoBits127)
{
    InitLightTablesForTest();
    const FTextureInfo Map = MapOf(5, 3); // one byte a row, 8 outputs a row, 3 of them past the lattice
    std::vector<uint8_t> Bits(3, 0xFF);
    std::vector<uint8_t> Out(24, 0);
    ExpandShadowBits(Map, Bits.data(), Out.data());
    EXPECT_EQ(Out, std::vector<uint8_t>(24, 254));
    // Null bits stand for a light without stored shadows and give a flat 127. The buffer still
    // holds 254 from the call before, so each byte has to be overwritten for this to pass.
    ExpandShadowBits(Map, nullptr, Out.data());
    EXPECT_EQ(Out, std::vector<uint8_t>(24, 127));
}

// The size 5 x 3 is no power of two on purpose: the map must come out as 8 x 4. The cache ID is
// read in two parts, the low byte for the kind of map and the upper 32 bits for the index of the
// model that owns it. Flag 0x10 is set when the call built the map and clear when the cached one
// was served.
RENDER_TEST(LightMap, NoLightsGivePureAmbientAndOneLookupAFrame)
{
    FWorldScene World(Game);
    World.Zone()->AmbientBrightness = 96;
    World.Zone()->AmbientHue = 40;
    World.Zone()->AmbientSaturation = 100;
    FDrawListEntry* Entry = World.Entry();
    World.AddLightMap(Entry->SurfIndex, 5, 3, {});
    const FDrawnSurface First = World.Light(Entry);
    ASSERT_TRUE(First.Lit);
    EXPECT_EQ(First.LightMap.CacheID & 0xFF, 0x18u) << "the static map, no dynamic one";
    EXPECT_EQ(First.LightMap.CacheID >> 32, static_cast<uint64_t>(World.Model().GetIndex()));
    EXPECT_EQ(First.LightMap.Flags & 0x14, 0x14u);
    EXPECT_EQ(First.LightMap.USize, 8);
    EXPECT_EQ(First.LightMap.VSize, 4);
    EXPECT_EQ(First.LightMap.Format, 1);
    for (const FColor& Texel : First.Texels)
        EXPECT_TRUE(Texel == AmbientTexel(*World.Zone()));
    // Nothing changed between the two calls, so the second must come back without the 0x10 flag.
    const FDrawnSurface Second = World.Light(Entry);
    EXPECT_EQ(Second.LightMap.Flags & 0x10, 0u) << "unchanged: the cached map as it is";
    EXPECT_EQ(Second.Texels.size(), First.Texels.size());
}

// Walks one light through its states in order, each step relying on the map the step before left
// in the cache. The surface is lit at time 5, so a light last drawn at 6 counts as changed since,
// and one last drawn at 0 does not.
RENDER_TEST(LightMap, AChangedOrEditedLightRebuildsTheStaticMap)
{
    FWorldScene World(Game);
    FDrawListEntry* Entry = World.Entry();
    const FBspSurf& Surf = World.Model().Surfs(Entry->SurfIndex);
    ALight* Light = World.NewLight("Lamp", World.Model().Points(Surf.BasePoint) + World.Model().Vectors(Surf.Normal) * 32.0f);
    World.AddLightMap(Entry->SurfIndex, 8, 8, {Light});
    World.Scene.Scene.Info->TimeSeconds = 5.0f;
    EXPECT_NE(World.Light(Entry).LightMap.Flags & 0x10, 0u);
    EXPECT_EQ(World.Light(Entry).LightMap.Flags & 0x10, 0u);
    Light->LastRenderTime = 6.0f; // after the surface's last lighting at 5
    EXPECT_NE(World.Light(Entry).LightMap.Flags & 0x10, 0u);
    // With the draw time back before the surface's, the map just rebuilt must be served again: one
    // rebuild is enough and doesn't repeat.
    Light->LastRenderTime = 0.0f;
    EXPECT_EQ(World.Light(Entry).LightMap.Flags & 0x10, 0u);
    Light->bLightingDirty = 1;
    EXPECT_NE(World.Light(Entry).LightMap.Flags & 0x10, 0u);
}

// A surface whose lights are all unchanged static ones takes its cached map without listing
// them; each change below must still reach its map. The reference texels are built with traced
// shadows on, which always lists the lights first.
RENDER_TEST(LightMap, ASurfaceUnderUnchangedLightsStillSeesEveryChange)
{
    struct FCase
    {
        const char* Name;
        void (*Change)(ALight& Light);
        // Rebuilt is the expected 0x10 flag of the call after the change. Kind is the low byte of
        // its cache ID: 0x18 for the static map, 0x31 when the light has turned the surface's map
        // into a dynamic one.
        bool Rebuilt;
        uint64_t Kind;
    };
    const FCase Cases[] = {
        {"nothing changed", [](ALight&) {}, false, 0x18},
        {"the map evicted", [](ALight&) { GCache.Flush(); }, true, 0x18},
        {"drawn since the surface", [](ALight& Light) { Light.LastRenderTime = 6.0f; }, true, 0x18},
        {"edited", [](ALight& Light) { Light.bLightingDirty = 1; }, true, 0x18},
        {"a changing effect", [](ALight& Light) { Light.LightEffect = 1; }, true, 0x31},
        {"no longer static", [](ALight& Light) { Light.bStatic = 0; Light.bMovingLight = 1; }, true, 0x31},
        {"lighting no surface", [](ALight& Light) { Light.LightEffect = 15; }, false, 0x18},
        {"switched off", [](ALight& Light) { Light.LightType = 0; }, false, 0x18},
    };
    FWorldScene World(Game);
    World.Scene.Scene.Info->TimeSeconds = 5.0f;
    FDrawListEntry* Entry = World.Entry();
    const FBspSurf& Surf = World.Model().Surfs(Entry->SurfIndex);
    for (const FCase& Case : Cases)
    {
        // Each case gets a light and a light map record of its own, so the changes made by one
        // case don't carry over into the map of the next.
        ALight* Light = World.NewLight(Case.Name, World.Model().Points(Surf.BasePoint) +
                                                      World.Model().Vectors(Surf.Normal) * 32.0f);
        // 0xF7 has bit 3 clear, which puts one shadowed column in each row. The texels then depend
        // on the stored bits, and a map built without them would differ from the reference.
        World.AddLightMap(Entry->SurfIndex, 8, 8, {Light}, std::vector<uint8_t>(8, 0xF7));
        World.Scene.Device->bTraceShadows = 1;
        const FDrawnSurface Reference = World.Light(Entry);
        World.Scene.Device->bTraceShadows = 0;
        ASSERT_NE(Reference.LightMap.Flags & 0x10, 0u) << Case.Name;
        // Without this the case could pass for the wrong reason: the change has to hit a surface
        // that is being served from its cache.
        ASSERT_EQ(World.Light(Entry).LightMap.Flags & 0x10, 0u) << Case.Name << ": served from the cache";
        Case.Change(*Light);
        const FDrawnSurface After = World.Light(Entry);
        EXPECT_EQ(After.LightMap.Flags & 0x10, Case.Rebuilt ? 0x10u : 0u) << Case.Name;
        EXPECT_EQ(After.LightMap.CacheID & 0xFF, Case.Kind) << Case.Name;
        // Only a static map can be held against the reference, since a dynamic one is built from
        // the changed light.
        if (Case.Kind == 0x18)
        {
            EXPECT_TRUE(After.Texels == Reference.Texels) << Case.Name;
        }
        Light->LastRenderTime = 0.0f;
        Light->bLightingDirty = 0;
    }
}

// Lighting time: a surface that only finds its cached map is timed one in SAMPLE, each of the
// others after it counting what that one took; a call that does more is timed in full on top, even
// when it turns busy only after its start (its map evicted) and is not one of the sampled ones.
RENDER_TEST(LightMap, EverySurfaceCountsTowardTheLightingTime)
{
    constexpr uint32_t SAMPLE = FIllumTimer::QUIET_SAMPLE;
    struct FCase
    {
        const char* Name;
        void (*Make)(FDrawListEntry& Entry, ALight& Moving);
    };
    const FCase BusyCases[] = {
        {"the map evicted", [](FDrawListEntry&, ALight&) { GCache.Flush(); }},
        {"a dynamic light", [](FDrawListEntry& Entry, ALight& Moving) { Entry.DynamicLights = LinkOf(&Moving); }},
    };
    FWorldScene World(Game);
    World.Scene.Scene.Info->TimeSeconds = 5.0f;
    FDrawListEntry* Entry = World.Entry();
    const FBspSurf& Surf = World.Model().Surfs(Entry->SurfIndex);
    const FVector Above = World.Model().Points(Surf.BasePoint) + World.Model().Vectors(Surf.Normal) * 32.0f;
    ALight* Lamp = World.NewLight("Lamp", Above);
    ALight* Moving = World.NewLight("Moving", Above);
    Moving->bStatic = 0;
    Moving->bMovingLight = 1;
    World.AddLightMap(Entry->SurfIndex, 8, 8, {Lamp}, std::vector<uint8_t>(8, 0xF7));
    // Returns what one call added to the running total. The subtraction is unsigned, so it stays
    // right even if the counter wraps between the two reads.
    auto Timed = [&] {
        const uint32_t Before = GRenderStats.IllumTime;
        World.Light(Entry);
        return GRenderStats.IllumTime - Before;
    };
    // The first call builds the map and is busy, so it is kept out of the quiet series below.
    ASSERT_GT(Timed(), 0u) << "the map built";

    std::vector<uint32_t> Quiet;
    // Two full periods, so that whatever the sampler's position at the start, each place in the
    // period is seen twice.
    for (uint32_t i = 0; i < 2 * SAMPLE; i++)
        Quiet.push_back(Timed());
    // The timed call of each SAMPLE is the one whose followers (those seen) count the same.
    auto FollowedAlike = [&](uint32_t t) {
        // The second bound matters for a timed call late in the series, whose followers run past
        // its end: only those seen are compared.
        for (uint32_t k = 1; k < SAMPLE && t + k < Quiet.size(); k++)
            if (Quiet[t + k] != Quiet[t])
                return false;
        return true;
    };
    // SAMPLE itself means no phase found. With a period of 4 and the series a a b b b b c c, p = 2
    // is the first to fit: calls 2 to 5 are alike, and so are 6 and 7.
    uint32_t Phase = SAMPLE;
    for (uint32_t p = 0; p < SAMPLE && Phase == SAMPLE; p++)
        if (FollowedAlike(p) && FollowedAlike(p + SAMPLE))
            Phase = p;
    ASSERT_LT(Phase, SAMPLE) << "one quiet call in SAMPLE timed, the others counting its time";
    for (const uint32_t Cycles : Quiet)
        EXPECT_GT(Cycles, 0u);

    // The index of the next call, counted from the first quiet one. It starts above Phase, so the
    // unsigned difference below can't go under zero. Each later call must be counted here, busy
    // ones too, or the phase is lost.
    uint32_t Calls = 2 * SAMPLE;
    for (const FCase& Case : BusyCases)
    {
        // Up to the first call after a timed one: what a quiet call would count is its time.
        while ((Calls - Phase) % SAMPLE != 1)
        {
            Timed();
            Calls++;
        }
        // This call follows the timed one and so counts that one's time, which is what a quiet
        // call in place of the busy one would count as well. With a period of 4 and phase 2 the
        // loop stops at call 11, and the busy call is 12, not a sampled one.
        const uint32_t QuietCycles = Timed();
        Calls++;
        Case.Make(*Entry, *Moving);
        // The busy call adds its own time to the quiet share, so it must come out strictly
        // greater.
        EXPECT_GT(Timed(), QuietCycles) << Case.Name << ": its work timed on top";
        Calls++;
        // Makes the surface quiet again, as the loop at the top of the next case needs.
        Entry->DynamicLights = nullptr;
    }
}

// The viewport's CurrentTime tells one frame from the next here. Two calls at 1.0 share the
// dynamic map, and the call at 2.0 has to build it again although the light has not changed.
RENDER_TEST(LightMap, ADynamicLightMakesADynamicMapReusedWithinAFrame)
{
    FWorldScene World(Game);
    FDrawListEntry* Entry = World.Entry();
    const FBspSurf& Surf = World.Model().Surfs(Entry->SurfIndex);
    ALight* Moving = World.NewLight("Moving", World.Model().Points(Surf.BasePoint) + World.Model().Vectors(Surf.Normal) * 32.0f);
    Moving->bStatic = 0;
    Moving->bMovingLight = 1;
    World.AddLightMap(Entry->SurfIndex, 8, 8, {});
    Entry->DynamicLights = LinkOf(Moving);
    World.Scene.Viewport->CurrentTime = 1.0;
    const FDrawnSurface First = World.Light(Entry, 0);
    EXPECT_EQ(First.LightMap.CacheID & 0xFF, 0x31u);
    EXPECT_NE(First.LightMap.Flags & 0x10, 0u);
    const FDrawnSurface Again = World.Light(Entry, 0);
    EXPECT_EQ(Again.LightMap.Flags & 0x10, 0u) << "the same frame: the dynamic map is reused";
    EXPECT_EQ(Again.Texels.size(), First.Texels.size());
    for (size_t i = 0; i < First.Texels.size(); i++)
        EXPECT_TRUE(Again.Texels[i] == First.Texels[i]);
    World.Scene.Viewport->CurrentTime = 2.0;
    EXPECT_NE(World.Light(Entry, 0).LightMap.Flags & 0x10, 0u) << "the next frame rebuilds it";
    // The light adds to the ambient somewhere on the map.
    const FColor Ambient = AmbientTexel(*World.Zone());
    // One texel above the ambient is enough, as the light need not reach the whole map.
    bool Brighter = false;
    for (const FColor& Texel : First.Texels)
        Brighter |= Texel.R > Ambient.R;
    EXPECT_TRUE(Brighter);
}

RENDER_TEST(LightMap, FogMapsOnlyInVolumetricFogZonesAndNeverWithFlag4)
{
    struct FCase
    {
        const char* Name;
        bool FogZone;
        uint32_t PolyFlags;
        bool Fogged;
    };
    // Each of the two cases without fog differs from the first in one thing only, the flag or the
    // zone, so a failure names its cause. The volume light stays linked through all three.
    const FCase Cases[] = {{"fog zone", true, 0, true}, {"flag 0x4", true, 0x4, false}, {"no fog zone", false, 0, false}};
    FWorldScene World(Game);
    FDrawListEntry* Entry = World.Entry();
    ALight* Light = World.NewLight("Volume", FVector(0, 0, 0));
    Light->VolumeRadius = 20;
    Light->VolumeBrightness = 255;
    Light->VolumeFog = 128;
    World.AddLightMap(Entry->SurfIndex, 8, 8, {});
    Entry->VolumeLights = LinkOf(Light);
    for (const FCase& Case : Cases)
    {
        Entry->PolyFlags = Case.PolyFlags;
        World.Zone()->bVolumetricFogZone = Case.FogZone;
        EXPECT_EQ(World.Light(Entry).Fogged, Case.Fogged) << Case.Name;
    }
}

// An 8 x 2 block takes one byte a row, so 2 bytes a light. Of the 3 bytes stored, Stored owns
// bytes 0 and 1, while Beyond would need 2 and 3 and must be handed over with Baked 0 and not read
// past the end.
RENDER_TEST(LightMap, TracedShadowsGetTheSurfaceLightsWithTheirStoredBits)
{
    FWorldScene World(Game);
    World.Scene.Device->bTraceShadows = 1;
    FDrawListEntry* Entry = World.Entry();
    ALight* Stored = World.NewLight("Stored", FVector(0, 0, 0));
    ALight* Beyond = World.NewLight("Beyond", FVector(0, 0, 0));
    // Two 8 x 2 blocks: the first light's is stored whole, the second's would run past the bytes.
    World.AddLightMap(Entry->SurfIndex, 8, 2, {Stored, Beyond}, {0xFF, 0xFF, 0xFF});
    std::vector<std::pair<AActor*, int32_t>> Seen;
    // Copies actor and Baked out during the call, so the test doesn't depend on how long the
    // device's light array lives. Seen grows with each call, so a second hand-over in the frame
    // would fail the comparison too.
    World.Scene.Device->OnBeginTraceFrame = [&](AActor* Mover, FTraceSurfaceLight* Lights, int32_t Count) {
        // The surface belongs to the level itself, so no mover comes with its lights.
        EXPECT_EQ(Mover, nullptr);
        for (int32_t i = 0; i < Count; i++)
            Seen.emplace_back(Lights[i].Actor, Lights[i].Baked);
    };
    World.Light(Entry);
    EXPECT_EQ(Seen, (std::vector<std::pair<AActor*, int32_t>>{{Stored, 1}, {Beyond, 0}}));
    Seen.clear();
    World.Scene.Device->bTraceShadows = 0;
    World.Light(Entry);
    EXPECT_TRUE(Seen.empty());
}

RENDER_TEST(LightMap, RecordsThatCannotBeSizedLeaveTheSurfaceUnlit)
{
    FWorldScene World(Game);
    FDrawListEntry* Entry = World.Entry();
    World.AddLightMap(Entry->SurfIndex, 4, 4, {});
    FBspSurf& Surf = World.Model().Surfs(Entry->SurfIndex);
    // Each case breaks one thing. For the index case record 0 is a valid 4 x 4, so only the index
    // can be to blame. The last asks for 2^20 * 2^20 = 2^40 points, more than 32 bits can count.
    const struct
    {
        const char* Name;
        int32_t Index, UClamp, VClamp;
    } Cases[] = {{"index past the records", 5, 4, 4}, {"UClamp 0", 0, 0, 4}, {"VClamp -3", 0, 4, -3},
                 {"too large to size", 0, 1 << 20, 1 << 20}};
    for (const auto& Case : Cases)
    {
        // All three values are written for each case, so none inherits a bad one from the case
        // before.
        Surf.LightMap = Case.Index;
        World.Model().LightMaps(0).UClamp = Case.UClamp;
        World.Model().LightMaps(0).VClamp = Case.VClamp;
        EXPECT_FALSE(World.Light(Entry).Lit) << Case.Name;
        // The same surface through the full draw: it must still be drawn, only without a light
        // map.
        World.DrawLists({{}, {Entry}, {}});
        ASSERT_FALSE(World.Drawn.empty()) << Case.Name;
        EXPECT_FALSE(World.Drawn.back().Lit) << Case.Name;
    }
}

// Writes the inputs of one static map and its texels to a text file, and has a script work the map
// out again from those inputs. Colours, bits and light position are chosen so that hue, shadow and
// distance all matter to the result.
RENDER_TEST(LightMap, AStaticMapEqualsTheNumpyRecomputation)
{
    FWorldScene World(Game);
    World.Zone()->AmbientHue = 40;
    World.Zone()->AmbientSaturation = 100;
    World.Zone()->AmbientBrightness = 96;
    FDrawListEntry* Entry = World.Entry();
    UModel& Model = World.Model();
    const FBspSurf& Surf = Model.Surfs(Entry->SurfIndex);
    const FVector Origin = Model.Points(Surf.BasePoint), U = Model.Vectors(Surf.TextureU),
                  V = Model.Vectors(Surf.TextureV), N = Model.Vectors(Surf.Normal);
    auto Dot = [](const FVector& A, const FVector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; };
    // Adding U * (40 / U·U) raises the dot product with U by exactly 40 whatever U's length, so
    // the light stands 40 and 72 texture units from the base point, then off the wall along the
    // normal. This takes U and V to be at right angles.
    ALight* Light = World.NewLight("Lamp", Origin + U * (40.0f / Dot(U, U)) + V * (72.0f / Dot(V, V)) + N * 48.0f);
    Light->LightHue = 30;
    Light->LightSaturation = 200;
    Light->LightBrightness = 200;
    std::mt19937 Random(11);
    std::vector<uint8_t> Bits(8);
    for (uint8_t& Byte : Bits)
        Byte = static_cast<uint8_t>(Random() | Random()); // mostly lit
    World.AddLightMap(Entry->SurfIndex, 8, 8, {Light}, Bits);
    const FDrawnSurface Seen = World.Light(Entry);
    ASSERT_EQ(Seen.Texels.size(), 64u);

    // The process ID in the name keeps test processes that run at the same time from writing to
    // one file.
    const std::string Path = (std::filesystem::temp_directory_path() /
                              ("lightmap_case_" + std::to_string(getpid()) + ".txt")).string();
    std::FILE* Out = std::fopen(Path.c_str(), "w");
    ASSERT_NE(Out, nullptr);
    // The values go out as one line of bare numbers without names, so their order is the format: a
    // value added or moved here has to be added or moved in the script as well.
    std::fprintf(Out, "%d %d %d %d %d %d %d", World.Zone()->AmbientHue, World.Zone()->AmbientSaturation,
                 World.Zone()->AmbientBrightness, Light->LightHue, Light->LightSaturation, Light->LightBrightness,
                 Light->LightRadius);
    // Nine significant digits bring a float back exactly, so the script starts from the same
    // numbers as the renderer.
    std::fprintf(Out, " %.9g %.9g %.9g %.9g", Light->Location.X, Light->Location.Y, Light->Location.Z,
                 World.Scene.Scene.Info->Brightness);
    for (const FVector& P : {Origin, U, V, N})
        std::fprintf(Out, " %.9g %.9g %.9g", P.X, P.Y, P.Z);
    const FSurfLightMap& Record = Model.LightMaps(Surf.LightMap);
    std::fprintf(Out, " %.9g %.9g %.9g %.9g %d %d", Record.Pan.X, Record.Pan.Y, Record.UScale, Record.VScale,
                 Record.UClamp, Record.VClamp);
    for (uint8_t Byte : Bits)
        std::fprintf(Out, " %d", Byte);
    for (const FColor& Texel : Seen.Texels)
        std::fprintf(Out, " %d %d %d %d", Texel.R, Texel.G, Texel.B, Texel.A);
    std::fprintf(Out, "\n");
    // Closing comes before the script runs, as the text may still sit in the stream's buffer until
    // then.
    std::fclose(Out);
    // Silence means agreement: anything the script prints becomes the failure text.
    EXPECT_EQ(RunTool("lightmap_oracle.py", "'" + Path + "'"), "");
    std::filesystem::remove(Path);
}

RENDER_TEST(LightMap, AModulatingLightGoesBeforeTheOtherChangingLights)
{
    FWorldScene World(Game);
    World.Zone()->AmbientBrightness = 128;
    World.Zone()->AmbientSaturation = 255; // grey: every channel lit
    FDrawListEntry* Entry = World.Entry();
    UModel& Model = World.Model();
    const FBspSurf& Surf = Model.Surfs(Entry->SurfIndex);
    const FVector U = Model.Vectors(Surf.TextureU), V = Model.Vectors(Surf.TextureV);
    auto Dot = [](const FVector& A, const FVector& B) { return A.X * B.X + A.Y * B.Y + A.Z * B.Z; };
    const FVector Near = Model.Points(Surf.BasePoint) + U * (56.0f / Dot(U, U)) + V * (56.0f / Dot(V, V)) +
                         Model.Vectors(Surf.Normal) * 32.0f;
    auto MovingLight = [&](const char* Name, uint8_t Effect) {
        ALight* Light = World.NewLight(Name, Near);
        Light->bStatic = 0;
        Light->bMovingLight = 1;
        // The sum checked below only holds while no channel is clipped, so a much brighter light
        // could break the test without any mistake in the order.
        Light->LightBrightness = 48;
        Light->LightEffect = Effect;
        return Light;
    };
    ALight* Plain = MovingLight("Plain", 0);
    ALight* Modulating = MovingLight("Modulating", 20);
    World.AddLightMap(Entry->SurfIndex, 8, 8, {});
    auto Lit = [&](const std::vector<AActor*>& Lights) {
        Entry->DynamicLights = nullptr;
        // Each link is put in front of the list, so walking backwards keeps the given order: for
        // {Plain, Modulating} the second is linked first and Plain ends up at the head.
        for (auto It = Lights.rbegin(); It != Lights.rend(); ++It)
        {
            FLightLink* Link = LinkOf(*It);
            Link->Next = Entry->DynamicLights;
            Entry->DynamicLights = Link;
        }
        return World.Light(Entry).Texels;
    };
    const std::vector<FColor> Ambient = Lit({}), Modulated = Lit({Modulating}), Added = Lit({Plain});
    const std::vector<FColor> Both = Lit({Plain, Modulating}); // listed after the plain light
    ASSERT_EQ(Both.size(), Ambient.size());
    bool Differs = false;
    // What Plain adds is Added - Ambient, and that must come on top of the modulated ambient. Say
    // the ambient is 32, modulation halves it and Plain adds 10: modulating first gives 16 + 10 =
    // 26, the listed order would give (32 + 10) / 2 = 21.
    for (size_t i = 0; i < Both.size(); i++)
    {
        // Modulated first, then the plain light's palette bytes added on top.
        EXPECT_EQ(Both[i].R, Modulated[i].R + Added[i].R - Ambient[i].R) << i;
        EXPECT_EQ(Both[i].G, Modulated[i].G + Added[i].G - Ambient[i].G) << i;
        EXPECT_EQ(Both[i].B, Modulated[i].B + Added[i].B - Ambient[i].B) << i;
        Differs |= Modulated[i].R != Ambient[i].R || Modulated[i].G != Ambient[i].G;
    }
    // If modulation left the ambient as it was, both orders would give the same sums and the loop
    // above would prove nothing.
    EXPECT_TRUE(Differs) << "the modulating light changes the map";
}

// Builds by hand what a moving brush looks like to surface lighting: a mover with its own brush
// and light map record, and a surface in the level's model that names the mover as its actor. The
// map is then expected to follow the mover's place, rotation and leaf, and to be served from the
// cache while these stand still.
RENDER_TEST(LightMap, ADynamicLightMoverRebuildsWhenItMovesTurnsOrChangesLeaf)
{
    FWorldScene World(Game);
    ULevel& Level = *World.Scene.Scene.Level;
    ASSERT_NE(Level.BrushTracker, nullptr);
    UModel& Model = World.Model();
    AMover* Mover = MakeFixtureObject<AMover>("Lift");
    Mover->bDynamicLightMover = 1;
    Mover->Level = World.Scene.Scene.Info;
    Mover->XLevel = &Level;
    Mover->Region.iLeaf = 0;
    Mover->Brush = MakeFixtureObject<UModel>("LiftBrush");
    Mover->Brush->LightMaps.AddItem(FSurfLightMap{0, -1, FVector(), 16.0f, 16.0f, 4, 4});
    // The surface the tracker adds for the mover: past the level's own, lit from the brush.
    const int32_t iWall = World.Entry()->SurfIndex;
    // Taken before the surface is added, so it is the index the new one will get.
    const int32_t iSurf = Model.Surfs.Num();
    new (Model.Surfs) FBspSurf(); // may move the array: both are found by index after it
    const FBspSurf& Wall = Model.Surfs(iWall);
    FBspSurf& Surf = Model.Surfs(iSurf);
    Surf.Texture = Wall.Texture;
    Surf.BasePoint = Wall.BasePoint;
    Surf.Normal = Wall.Normal;
    Surf.TextureU = Wall.TextureU;
    Surf.TextureV = Wall.TextureV;
    Surf.Actor = Mover;
    // Index 0 means the record added to the mover's brush above, not one of the level's; the cache
    // ID check below proves which was used.
    Surf.LightMap = 0;
    ASSERT_TRUE(Level.BrushTracker->IsDynamicSurface(iSurf));
    FDrawListEntry* Entry = World.Entry(iSurf);
    Entry->SurfIndex = iSurf;

    const FDrawnSurface First = World.Light(Entry);
    ASSERT_TRUE(First.Lit);
    EXPECT_EQ(First.LightMap.CacheID >> 32, static_cast<uint64_t>(Mover->Brush->GetIndex())) << "the brush's map";
    EXPECT_NE(First.LightMap.Flags & 0x10, 0u);
    EXPECT_EQ(World.Light(Entry).LightMap.Flags & 0x10, 0u) << "the mover stood still";
    const struct
    {
        const char* Name;
        void (*Change)(AMover&);
    } Changes[] = {{"moved", [](AMover& M) { M.Location.X += 0.25f; }},
                   {"turned", [](AMover& M) { M.Rotation.Yaw += 1; }},
                   {"changed leaf", [](AMover& M) { M.Region.iLeaf += 1; }}};
    // The changes add up, each starting from where the last one left the mover. The second call in
    // each round shows that the new state was remembered, so that one change costs one rebuild.
    for (const auto& Change : Changes)
    {
        Change.Change(*Mover);
        EXPECT_NE(World.Light(Entry).LightMap.Flags & 0x10, 0u) << Change.Name;
        EXPECT_EQ(World.Light(Entry).LightMap.Flags & 0x10, 0u) << Change.Name << ", then still";
    }
    // Takes the added surface out again, so the model is left with the surfaces it had before.
    Model.Surfs.Remove(iSurf);
}
