// The game engine's rules one by one: the frame-time corrections after a load and a save, the
// file names a URL may bring, the screen flash, the hub depth of a loaded level and the zone
// hops.
#include <gtest/gtest.h>

#include "Level/GameEngine/VoGameEnginePrivate.h"
#include "VoTravelURL.h"

TEST(GameEngineRules, TwoFramesAfterALoadAreCappedAt20Milliseconds)
{
    int32_t Frames = 2;
    // The counter is passed by reference and drops with each call, also when the time is under the
    // cap: 0.05 is cut to 0.02, 0.01 passes, and both frames are used up. At 0 it stays there and
    // times pass unchanged.
    EXPECT_FLOAT_EQ(FrameTimeAfterLoad(0.05f, Frames), 0.02f);
    EXPECT_FLOAT_EQ(FrameTimeAfterLoad(0.01f, Frames), 0.01f);
    EXPECT_EQ(Frames, 0);
    EXPECT_FLOAT_EQ(FrameTimeAfterLoad(0.05f, Frames), 0.05f);
    EXPECT_EQ(Frames, 0);
}

TEST(GameEngineRules, TheFrameAfterASaveLosesTheSavesTimeOnce)
{
    struct FCase
    {
        float Delta;
        double Save;
        float Expected;
    };
    // The save's time is subtracted and the rest held between 0.01 and 0.1: 0.35 - 0.3 = 0.05, 0.2
    // - 0.3 is raised to 0.01, and 1.0 - 0.3 = 0.7 is lowered to 0.1. Without a save 0.04 stays.
    for (const FCase& Case : {FCase{0.35f, 0.3, 0.05f}, FCase{0.2f, 0.3, 0.01f}, FCase{1.0f, 0.3, 0.1f},
                              FCase{0.04f, 0.0, 0.04f}})
    {
        // A copy, because the call sets it to 0 so that the next frame is not corrected again.
        double Save = Case.Save;
        EXPECT_NEAR(FrameTimeAfterSave(Case.Delta, Save), Case.Expected, 1e-6) << Case.Delta << " " << Case.Save;
        EXPECT_EQ(Save, 0.0);
    }
}

TEST(GameEngineRules, OnlyPlainFileNamesPass)
{
    for (const char* Good : {"QuickSave.vxs", "training.tarvex", "Ops_Center-125.vxs", "a.b.c"})
        EXPECT_TRUE(IsPlainFileName(Good)) << Good;
    // A separator of either kind, a colon or two dots in a row refuse the name wherever they
    // stand; single dots are fine.
    for (const char* Bad : {"", "..", "..\\System\\Default.ini", "Save/Other.vxs", "C:evil.vxs", "x\\y.vxs",
                            "a..b", "/etc/passwd"})
        EXPECT_FALSE(IsPlainFileName(Bad)) << Bad;
    EXPECT_FALSE(IsPlainFileName(nullptr));
}

TEST(GameEngineRules, TheScreenFlashIsHalvedAndClampedOnlyWithFlashesOn)
{
    FPlane Scale;
    FPlane Fog;
    // The scale is halved before it is clamped to 0..1: 2.0 gives 1.0, where clamping first would
    // give 0.5. The fog is clamped but not halved.
    ScreenFlash(1, FVector(2.0f, 2.0f, 2.0f), FVector(0.25f, -1.0f, 3.0f), Scale, Fog);
    EXPECT_EQ(Scale.X, 1.0f);
    EXPECT_EQ(Scale.Y, 1.0f);
    EXPECT_EQ(Scale.Z, 1.0f);
    EXPECT_EQ(Fog.X, 0.25f);
    EXPECT_EQ(Fog.Y, 0.0f);
    EXPECT_EQ(Fog.Z, 1.0f);
    ScreenFlash(1, FVector(0.4f, -2.0f, 1.0f), FVector(), Scale, Fog);
    EXPECT_FLOAT_EQ(Scale.X, 0.2f);
    EXPECT_EQ(Scale.Y, 0.0f);
    EXPECT_FLOAT_EQ(Scale.Z, 0.5f);
    // With flashes off the inputs are ignored: the scale is 0.5, the same as a scale of 1 gives
    // with flashes on, and the fog is 0.
    ScreenFlash(0, FVector(2.0f, 2.0f, 2.0f), FVector(1.0f, 1.0f, 1.0f), Scale, Fog);
    EXPECT_EQ(Scale.X, 0.5f);
    EXPECT_EQ(Scale.Z, 0.5f);
    EXPECT_EQ(Fog.X, 0.0f);
    EXPECT_EQ(Fog.Z, 0.0f);
}

TEST(GameEngineRules, TheHubDepthFollowsTheURLsOptions)
{
    struct FCase
    {
        const char* URL;
        int32_t Loaded;
        int32_t Kept;
        int32_t Expected;
    };
    // Push adds one to the kept depth, pop takes one off but stops at 0, and peer keeps it. Only a
    // saved game uses the loaded level's own depth, and a plain URL starts again at 0.
    for (const FCase& Case : {FCase{"Map?push", 5, 1, 2}, FCase{"Map?pop", 5, 0, 0}, FCase{"Map?pop", 5, 2, 1},
                              FCase{"Map?peer", 5, 3, 3}, FCase{"Save.vxs?load", 4, 1, 4}, FCase{"Map", 5, 3, 0}})
    {
        const FTravelURL URL(nullptr, Case.URL, TRAVEL_Fresh);
        EXPECT_EQ(NewHubStackLevel(URL, Case.Loaded, Case.Kept), Case.Expected) << Case.URL;
    }
}

TEST(GameEngineRules, ZoneHopsCountTheBoundariesAlongAChain)
{
    // Zones 0 - 1 - 2 in a chain, each also connected to itself; zone 3 alone.
    FZoneRecord Zones[MAX_ZONES] = {};
    // Bit n says that the zone connects to zone n: 0b0011 is zones 0 and 1.
    Zones[0].Connectivity = 0b0011;
    Zones[1].Connectivity = 0b0111;
    Zones[2].Connectivity = 0b0110;
    Zones[3].Connectivity = 0b1000;
    uint8_t Hops[MAX_ZONES][MAX_ZONES];
    ComputeZoneHops(Zones, Hops);
    EXPECT_EQ(Hops[0][0], 0);
    EXPECT_EQ(Hops[0][1], 1);
    EXPECT_EQ(Hops[1][0], 1);
    EXPECT_EQ(Hops[0][2], 2);
    EXPECT_EQ(Hops[2][0], 2);
    EXPECT_EQ(Hops[1][2], 1);
    // 255 means that no chain of zones leads there.
    EXPECT_EQ(Hops[0][3], 255);
    EXPECT_EQ(Hops[3][3], 0);
    EXPECT_EQ(Hops[5][6], 255);
    // Without zone records the table is still filled: the earlier 1 between zones 0 and 1 becomes
    // 255, and a zone remains 0 hops from itself.
    ComputeZoneHops(nullptr, Hops);
    EXPECT_EQ(Hops[0][1], 255);
    EXPECT_EQ(Hops[7][7], 0);
}
