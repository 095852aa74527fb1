// The weather's natives: intensity and the drops it emits, each drop's life to the ground or a
// shelter, the block search, indoor weather and the frozen field.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectNativeCall.h"

namespace
{
constexpr int32_t WEATHER_TICK = ENGINE_NATIVE_AZETH_Weather_WeatherTick;
constexpr int32_t INITIAL_SET_UP = ENGINE_NATIVE_AZETH_Weather_InitialSetUp;

// Weather with no wind, no spread of sizes or speeds, drops appearing 300 above the seed and
// falling at 100 a second, no block search due.
AZETH_Weather* MakeWeather(FEffectScene& Scene, bool bPool = true)
{
    auto* Weather = Scene.Effect<AZETH_Weather>(PHYS_None, bPool);
    if (!Weather)
        return nullptr;
    Weather->SeedLocation = Weather->Location;
    Weather->SpawnRange = 400.0f;
    Weather->DropHeight = 300.0f;
    Weather->DropVelocity = FVector(0.0f, 0.0f, -100.0f);
    Weather->DestWind = Weather->DropVelocity;
    Weather->FallRate = -100.0f;
    Weather->Size = 1.0f;
    Weather->StartScaleGlow = 0.3f;
    Weather->WaitCheckBlocks = 1000.0f;
    Weather->Intensity = 0.25f;
    Weather->MaxIntensity = 0.25f;
    Weather->bBuildUp = 1;
    return Weather;
}

size_t LiveDrops(const AZETH_Weather* Weather)
{
    return FEffectScene::Live(Weather).size();
}

// A block of the weather's list.
FWeatherBlock Cylinder(float X, float Y, float Z, float Radius, float Height)
{
    FWeatherBlock Made{};
    Made.BlockX = X, Made.BlockY = Y, Made.BlockZ = Z, Made.BlockRadius = Radius, Made.BlockHeight = Height;
    return Made;
}
FWeatherBlock Box(float X, float Y, float Z, float SizeX, float SizeY, float SizeZ)
{
    FWeatherBlock Made{};
    Made.BlockX = X, Made.BlockY = Y, Made.BlockZ = Z, Made.bBox = 1;
    Made.BoxX = SizeX, Made.BoxY = SizeY, Made.BoxZ = SizeZ;
    return Made;
}
FWeatherBlock Square(float X, float Y, float Z, float Half, float Height)
{
    FWeatherBlock Made = Cylinder(X, Y, Z, Half, Height);
    Made.bBox = 1;
    return Made;
}
}

// Intensity x 2000 drops a second, each tick's count whole, through the single-precision gap
// between drops: 0.5 over 0.01 s is 9, not 10. At 0.01 or below nothing falls.
PHYSICS_TEST(EffectWeatherNatives, TickEmitsItsShareOfDrops)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    const struct
    {
        float Intensity, DeltaTime;
        size_t Drops;
    } Cases[] = {{0.25f, 0.1f, 50}, {0.5f, 0.01f, 9}, {1.0f, 1.0f / 60.0f, 33}, {0.01f, 1.0f, 0}, {0.0101f, 0.1f, 2}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Intensity);
        AZETH_Weather* Weather = MakeWeather(Scene);
        ASSERT_NE(Weather, nullptr);
        Weather->Intensity = Weather->MaxIntensity = Case.Intensity;
        Natives.Tick(Weather, WEATHER_TICK, Case.DeltaTime);
        EXPECT_EQ(LiveDrops(Weather), Case.Drops);
        EXPECT_FALSE(Weather->bStopped);
    }
}

// Building up moves toward MaxIntensity by dt x rate and stays once there (a step past it turns
// back); dying down falls to 0, where the weather stops; never above 1. Steps of 1/8 are exact.
PHYSICS_TEST(EffectWeatherNatives, IntensityFollowsItsTarget)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    const struct
    {
        const char* What;
        bool bBuildUp;
        float Start, Max;
        std::vector<float> After;
    } Cases[] = {
        {"above the target it comes down", true, 0.875f, 0.5f, {0.75f, 0.625f, 0.5f, 0.5f}},
        {"below it goes up", true, 0.25f, 0.5f, {0.375f, 0.5f, 0.5f}},
        {"overshooting turns back", true, 0.4375f, 0.5f, {0.5625f, 0.4375f, 0.5625f}},
        {"never above 1", true, 0.9375f, 3.0f, {1.0f, 1.0f}},
        {"without build-up it dies down", false, 0.3125f, 0.9f, {0.1875f, 0.0625f, 0.0f, 0.0f}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        AZETH_Weather* Weather = MakeWeather(Scene);
        ASSERT_NE(Weather, nullptr);
        Weather->bBuildUp = Case.bBuildUp;
        Weather->Intensity = Case.Start;
        Weather->MaxIntensity = Case.Max;
        Weather->DeltaIntensityRate = 1.0f;
        for (const float Expected : Case.After)
        {
            Natives.Tick(Weather, WEATHER_TICK, 0.125f);
            EXPECT_EQ(Weather->Intensity, Expected);
        }
        EXPECT_EQ(Weather->bStopped, Case.bBuildUp ? 0u : 1u);
    }
}

// A drop lives as long as its fall to the actor's height takes; one that starts below it, or
// never falls (no vertical speed), ends at once instead of living for ever.
PHYSICS_TEST(EffectWeatherNatives, DropLifeIsItsFall)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    const struct
    {
        const char* What;
        float DropHeight, FallSpeed, Life;
    } Cases[] = {
        {"from above, falling", 300.0f, -100.0f, 3.0f},
        {"from below", -50.0f, -100.0f, 0.0001f},
        {"rising from above", 300.0f, 100.0f, 0.0001f},
        {"no vertical speed", 300.0f, 0.0f, 0.0001f},
        {"no height and no speed", 0.0f, 0.0f, 0.0001f},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        AZETH_Weather* Weather = MakeWeather(Scene);
        ASSERT_NE(Weather, nullptr);
        Weather->DropHeight = Case.DropHeight;
        Weather->DropVelocity = Weather->DestWind = FVector(0.0f, 0.0f, Case.FallSpeed);
        Natives.Tick(Weather, WEATHER_TICK, 0.1f);
        ASSERT_EQ(LiveDrops(Weather), 50u);
        for (const UZETH_MultiMesh* Drop : FEffectScene::Live(Weather))
        {
            EXPECT_FLOAT_EQ(Drop->LifeSpan, Case.Life);
            EXPECT_FLOAT_EQ(Drop->Location.Z, Weather->SeedLocation.Z + Case.DropHeight);
            EXPECT_EQ(Drop->Style, Weather->Style);
            EXPECT_FLOAT_EQ(Drop->ScaleGlow, 0.3f);
            EXPECT_LE(std::fabs(Drop->Location.X - Weather->SeedLocation.X), 200.0f);
        }
    }
}

// Indoor weather emits nothing, and sets up nothing, while no block is in range; with a block
// in range but an empty check list a drop keeps its ordinary place (no remainder by 0).
PHYSICS_TEST(EffectWeatherNatives, IndoorWeatherNeedsABlockInRange)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_Weather* Weather = MakeWeather(Scene);
    ASSERT_NE(Weather, nullptr);
    Weather->bBlocksOnly = 1;
    Natives.Run(Weather, INITIAL_SET_UP);
    Natives.Tick(Weather, WEATHER_TICK, 0.1f, 3);
    EXPECT_EQ(LiveDrops(Weather), 0u);

    Weather->bNearCheckBlock = 1;
    Weather->NumCheckBlocks = 0;
    Natives.Tick(Weather, WEATHER_TICK, 0.1f);
    ASSERT_EQ(LiveDrops(Weather), 50u);
    for (const UZETH_MultiMesh* Drop : FEffectScene::Live(Weather))
        EXPECT_FLOAT_EQ(Drop->LifeSpan, 3.0f);

    // A check entry naming no filled block is passed over; a good one places the drop inside.
    AZETH_Weather* Indoor = MakeWeather(Scene);
    ASSERT_NE(Indoor, nullptr);
    Indoor->bBlocksOnly = 1;
    Indoor->Block[0] = Box(-512.0f, 0.0f, 100.0f, 200.0f, 100.0f, 80.0f);
    Indoor->NumBlocks = 1;
    Indoor->WaitCheckBlocks = 0.0f;
    Natives.Tick(Indoor, WEATHER_TICK, 0.1f);
    ASSERT_EQ(Indoor->NumCheckBlocks, 1);
    Indoor->CheckBlock[1] = 7;
    Indoor->CheckBlock[2] = -1;
    Indoor->NumCheckBlocks = 3;
    Indoor->WaitCheckBlocks = 1000.0f;
    Natives.Tick(Indoor, WEATHER_TICK, 0.1f);
    int32_t Inside = 0;
    for (const UZETH_MultiMesh* Drop : FEffectScene::Live(Indoor))
        if (Drop->Location.Z == 140.0f)
        {
            Inside++;
            EXPECT_LE(std::fabs(Drop->Location.X + 512.0f), 200.0f);
            EXPECT_LE(std::fabs(Drop->Location.Y), 100.0f);
            EXPECT_FLOAT_EQ(Drop->LifeSpan, 0.8f);
            EXPECT_FLOAT_EQ(Drop->Velocity.X, 0.0f);
        }
        else
            EXPECT_FLOAT_EQ(Drop->LifeSpan, 3.0f);
    EXPECT_GT(Inside, 0);
    EXPECT_LT(Inside, 100);
}

// A drop over a roof ends on its top; one born inside a footprint below its top ends at once;
// a drifting drop beside a shelter meets its side or lands on its top; for every shape.
PHYSICS_TEST(EffectWeatherNatives, ShelterEndsTheFall)
{
    FEffectScene Scene(Game);
    const FVector Down(0.0f, 0.0f, -100.0f);
    const struct
    {
        const char* What;
        FWeatherBlock Shelter;
        FVector At, Velocity;
        float Life;
    } Cases[] = {
        {"over a cylinder", Cylinder(0.0f, 0.0f, 0.0f, 100.0f, 150.0f), {10.0f, 20.0f, 350.0f}, Down, 2.0f},
        {"inside a cylinder", Cylinder(0.0f, 0.0f, 0.0f, 100.0f, 150.0f), {10.0f, 20.0f, 100.0f}, Down, 0.0001f},
        {"beside a cylinder", Cylinder(0.0f, 0.0f, 0.0f, 100.0f, 150.0f), {130.0f, 0.0f, 350.0f}, Down, 4.0f},
        {"over a box", Box(0.0f, 0.0f, 100.0f, 300.0f, 100.0f, 100.0f), {140.0f, -40.0f, 350.0f}, Down, 2.0f},
        {"inside a box", Box(0.0f, 0.0f, 100.0f, 300.0f, 100.0f, 100.0f), {140.0f, -40.0f, 149.0f}, Down, 0.0001f},
        {"beside a box", Box(0.0f, 0.0f, 100.0f, 300.0f, 100.0f, 100.0f), {160.0f, 0.0f, 350.0f}, Down, 4.0f},
        {"over a square", Square(0.0f, 0.0f, 50.0f, 60.0f, 100.0f), {-50.0f, 55.0f, 350.0f}, Down, 2.0f},
        {"inside a square", Square(0.0f, 0.0f, 50.0f, 60.0f, 100.0f), {-50.0f, 55.0f, 120.0f}, Down, 0.0001f},
        {"into a cylinder's side", Cylinder(0.0f, 0.0f, 0.0f, 100.0f, 300.0f), {200.0f, 0.0f, 250.0f},
         {-50.0f, 0.0f, -10.0f}, 2.0f},
        {"onto a cylinder's top", Cylinder(0.0f, 0.0f, 0.0f, 100.0f, 100.0f), {200.0f, 0.0f, 250.0f},
         {-50.0f, 0.0f, -50.0f}, 3.0f},
        {"into a box's face", Box(0.0f, 0.0f, 0.0f, 200.0f, 200.0f, 600.0f), {-150.0f, 0.0f, 250.0f},
         {25.0f, 0.0f, -10.0f}, 2.0f},
        {"onto a box's top", Box(0.0f, 0.0f, 0.0f, 200.0f, 200.0f, 200.0f), {-150.0f, 0.0f, 250.0f},
         {25.0f, 0.0f, -50.0f}, 3.0f},
        {"too far to reach it", Box(0.0f, 0.0f, 0.0f, 200.0f, 200.0f, 200.0f), {-150.0f, 900.0f, 250.0f},
         {25.0f, 0.0f, -50.0f}, 4.0f},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        AZETH_Weather* Weather = MakeWeather(Scene);
        ASSERT_NE(Weather, nullptr);
        Weather->MaxLateralMove = 60.0f;
        Weather->Block[0] = Case.Shelter;
        Weather->Block[0].bInRange = 1;
        Weather->NumBlocks = 1;
        Weather->CheckBlock[0] = 0;
        Weather->NumCheckBlocks = 1;
        UZETH_MultiMesh* Drop = FEffectScene::Piece(Weather, 4.0f);
        Drop->Location = Case.At;
        Drop->Velocity = Case.Velocity;
        Weather->ClipDropAgainstBlocks(*Drop);
        EXPECT_FLOAT_EQ(Drop->LifeSpan, Case.Life);
    }
}

// The nearness tests are strict: a block exactly at the margin is not in range.
PHYSICS_TEST(EffectWeatherNatives, BlockSearchIsStrict)
{
    FEffectScene Scene(Game);
    // Margin: CheckBlockRange 100 + max(1300, BlockRange) / 2 = 750.
    const struct
    {
        const char* What;
        FWeatherBlock Shelter;
        bool bNear;
    } Cases[] = {
        {"cylinder at the margin", Cylinder(1000.0f, 0.0f, 0.0f, 250.0f, 10.0f), false},
        {"cylinder within it", Cylinder(999.0f, 0.0f, 0.0f, 250.0f, 10.0f), true},
        {"box at the margin", Box(950.0f, 0.0f, 0.0f, 400.0f, 20.0f, 10.0f), false},
        {"box within it", Box(949.0f, 0.0f, 0.0f, 400.0f, 20.0f, 10.0f), true},
        {"box at the margin across", Box(0.0f, -800.0f, 0.0f, 20.0f, 100.0f, 10.0f), false},
        {"square at the margin", Square(0.0f, 1000.0f, 0.0f, 250.0f, 10.0f), false},
        {"square within it", Square(0.0f, 999.0f, 0.0f, 250.0f, 10.0f), true},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        AZETH_Weather* Weather = MakeWeather(Scene);
        ASSERT_NE(Weather, nullptr);
        Weather->SeedLocation = FVector();
        Weather->CheckBlockRange = 100.0f;
        Weather->Block[0] = Case.Shelter;
        Weather->Block[0].bInRange = 1;
        Weather->NumBlocks = 1;
        Weather->bStopped = 1;
        Weather->FindBlocksInRange();
        EXPECT_EQ(Weather->bNearCheckBlock, Case.bNear ? 1u : 0u);
        EXPECT_EQ(Weather->Block[0].bInRange, Case.bNear ? 1 : 0);
        EXPECT_EQ(Weather->NumCheckBlocks, Case.bNear ? 1 : 0);
        EXPECT_EQ(Weather->bStopped, 0u);
        EXPECT_FLOAT_EQ(Weather->SpawnRange, 1300.0f);
        EXPECT_FLOAT_EQ(Weather->WaitCheckBlocks, 0.4f);
    }
    // A block's own larger spawn range widens its margin.
    AZETH_Weather* Weather = MakeWeather(Scene);
    ASSERT_NE(Weather, nullptr);
    Weather->SeedLocation = FVector();
    Weather->Block[0] = Cylinder(1000.0f, 0.0f, 0.0f, 250.0f, 10.0f);
    Weather->Block[0].BlockRange = 1600.0f;
    Weather->NumBlocks = 1;
    Weather->FindBlocksInRange();
    EXPECT_EQ(Weather->NumCheckBlocks, 1);
}

// Script fills the list: a count past the 60 blocks is taken as 60, a negative one as none.
PHYSICS_TEST(EffectWeatherNatives, BlockCountsStayWithinTheLists)
{
    FEffectScene Scene(Game);
    for (const int32_t Count : {1000, -4})
    {
        SCOPED_TRACE(Count);
        AZETH_Weather* Weather = MakeWeather(Scene);
        ASSERT_NE(Weather, nullptr);
        for (FWeatherBlock& Each : Weather->Block)
            Each = Cylinder(Weather->SeedLocation.X, Weather->SeedLocation.Y, 0.0f, 10.0f, 10.0f);
        Weather->NumBlocks = Count;
        Weather->FindBlocksInRange();
        EXPECT_EQ(Weather->NumCheckBlocks, Count > 0 ? WEATHER_MAX_BLOCKS : 0);
        Weather->NumCheckBlocks = Count;
        UZETH_MultiMesh* Drop = FEffectScene::Piece(Weather, 4.0f);
        Drop->Location = Weather->SeedLocation + FVector(0.0f, 0.0f, 200.0f);
        Drop->Velocity = FVector(0.0f, 0.0f, -100.0f);
        Weather->ClipDropAgainstBlocks(*Drop);
        EXPECT_FLOAT_EQ(Drop->LifeSpan, Count > 0 ? 3.9f : 4.0f);
    }
}

// The actor stands under a block when its head (70 above) is below the top and it is within
// the footprint, strictly.
PHYSICS_TEST(EffectWeatherNatives, InsideABlock)
{
    FEffectScene Scene(Game);
    AZETH_Weather* Weather = MakeWeather(Scene);
    ASSERT_NE(Weather, nullptr);
    const FVector At = Weather->Location;
    const struct
    {
        const char* What;
        FWeatherBlock Shelter;
        bool bInside;
    } Cases[] = {
        {"under a cylinder", Cylinder(At.X + 99.0f, At.Y, At.Z, 100.0f, 71.0f), true},
        {"at its rim", Cylinder(At.X + 100.0f, At.Y, At.Z, 100.0f, 71.0f), false},
        {"head at its top", Cylinder(At.X, At.Y, At.Z, 100.0f, 70.0f), false},
        {"under a box", Box(At.X + 49.0f, At.Y, At.Z, 100.0f, 10.0f, 142.0f), true},
        {"at its face", Box(At.X + 50.0f, At.Y, At.Z, 100.0f, 10.0f, 142.0f), false},
        {"under a square", Square(At.X, At.Y - 29.0f, At.Z, 30.0f, 71.0f), true},
        {"at its side", Square(At.X, At.Y - 30.0f, At.Z, 30.0f, 71.0f), false},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        Weather->Block[0] = Case.Shelter;
        Weather->NumBlocks = 1;
        EXPECT_EQ(Weather->IsInsideBlock(0), Case.bInside);
    }
    EXPECT_FALSE(Weather->IsInsideBlock(1));
    EXPECT_FALSE(Weather->IsInsideBlock(-1));
}

// A frozen field is 4000 still drops that stay 500 seconds, and it builds up to nothing.
PHYSICS_TEST(EffectWeatherNatives, FrozenFieldIsStill)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_Weather* Weather = MakeWeather(Scene);
    ASSERT_NE(Weather, nullptr);
    Weather->bFrozenField = 1;
    Weather->MaxIntensity = 0.7f;
    Weather->DropVelocity = FVector(30.0f, 20.0f, -100.0f);
    Natives.Run(Weather, INITIAL_SET_UP);
    const std::vector<UZETH_MultiMesh*> Drops = FEffectScene::Live(Weather);
    ASSERT_EQ(Drops.size(), 4000u);
    for (const UZETH_MultiMesh* Drop : Drops)
    {
        ExpectVectorEq(Drop->Velocity, FVector());
        ExpectVectorEq(Drop->Acceleration, FVector());
        ASSERT_FLOAT_EQ(Drop->LifeSpan, 500.0f);
    }
    EXPECT_FLOAT_EQ(Weather->MaxIntensity, 0.0f);
    ExpectVectorEq(Weather->DropVelocity, FVector(0.0f, 0.0f, -100.0f));
}

// Set-up makes a second's worth of drops (through the same single-precision gap: 499 at 0.25),
// each already part way down its fall.
PHYSICS_TEST(EffectWeatherNatives, SetUpStartsPartWayDown)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_Weather* Weather = MakeWeather(Scene);
    ASSERT_NE(Weather, nullptr);
    Weather->SeedLocation = FVector();
    Natives.Run(Weather, INITIAL_SET_UP);
    ExpectVectorEq(Weather->SeedLocation, Weather->Location);
    const std::vector<UZETH_MultiMesh*> Drops = FEffectScene::Live(Weather);
    ASSERT_EQ(Drops.size(), 499u);
    for (const UZETH_MultiMesh* Drop : Drops)
    {
        // Still on its fall: what is gone of the three seconds is what it has fallen.
        const float Fallen = Weather->Location.Z + 300.0f - Drop->Location.Z;
        EXPECT_NEAR(Fallen / 100.0f + Drop->LifeSpan, 3.0f, 1e-4f);
        EXPECT_GT(Drop->LifeSpan, 0.0f);
    }
}

// Without a pool every tick that would emit says so; one that would not, says nothing.
PHYSICS_TEST(EffectWeatherNatives, NoPoolIsLoggedOnEachEmittingTick)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_Weather* Weather = MakeWeather(Scene, false);
    ASSERT_NE(Weather, nullptr);
    Natives.Tick(Weather, WEATHER_TICK, 0.1f, 3);
    EXPECT_EQ(Scene.Logged("Weather bad MultiMesh"), 3);
    Weather->bBlocksOnly = 1;
    Natives.Tick(Weather, WEATHER_TICK, 0.1f, 2);
    Weather->bBlocksOnly = 0;
    Weather->Intensity = 0.0f;
    Weather->bBuildUp = 0;
    Natives.Tick(Weather, WEATHER_TICK, 0.1f);
    EXPECT_EQ(Scene.Logged("Weather bad MultiMesh"), 3);
    EXPECT_TRUE(Weather->bStopped);
}
