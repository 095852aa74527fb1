// The spark emitter's native: bursts thrown from a random point of its rectangle, their
// pieces taken from the pool in a fixed order of random draws, the light between bursts.
#include <gtest/gtest.h>

#include "EffectNativeCall.h"

namespace
{
constexpr int32_t SPARK_TICK = ENGINE_NATIVE_AZETH_Sparks_SparkTick;

// An emitter whose frame is turned away from the world's, its light on.
AZETH_Sparks* MakeEmitter(FEffectScene& Scene)
{
    auto* Sparks = Scene.Effect<AZETH_Sparks>(PHYS_None);
    if (!Sparks)
        return nullptr;
    Sparks->bMovable = 1;
    Sparks->SeedLocation = FVector(-500.0f, 10.0f, 220.0f);
    Sparks->XAxis = FVector(0.0f, 1.0f, 0.0f);
    Sparks->YAxis = FVector(0.0f, 0.0f, 1.0f);
    Sparks->ZAxis = FVector(1.0f, 0.0f, 0.0f);
    Sparks->RangeWidth = 16.0f;
    Sparks->RangeHeight = 8.0f;
    Sparks->Speed = 200.0f;
    Sparks->Size = 0.5f;
    Sparks->SizeVariance = 0.25f;
    Sparks->SparkLife = 1.0f;
    Sparks->SparkLifeVariance = 0.5f;
    Sparks->MaxScaleGlow = 0.9f;
    Sparks->MaxWaitTime = 2.0f;
    Sparks->MaxSparksPerBurst = 8;
    Sparks->Color = FVector(1.0f, 0.8f, 0.3f);
    Sparks->Texture = FEffectScene::Texture("SparkTexture");
    Sparks->Rotation = FRotator(100, 2000, 300);
    Sparks->LightType = 1;
    Sparks->saveLightType = 3;
    return Sparks;
}
}

// While a delay is left nothing is thrown, however often the native runs, and the light is
// off; it never counts the delay down itself.
PHYSICS_TEST(EffectSparkBurst, DelaySwitchesTheLightOffAndThrowsNothing)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_Sparks* Sparks = MakeEmitter(Scene);
    ASSERT_NE(Sparks, nullptr);
    Sparks->bRestoreLight = 1;
    Sparks->BurstDelay = 0.5f;
    const FVector Before = Sparks->Location;
    Natives.Tick(Sparks, SPARK_TICK, 0.1f, 12);
    EXPECT_EQ(Sparks->LightType, 0);
    EXPECT_FLOAT_EQ(Sparks->BurstDelay, 0.5f);
    EXPECT_TRUE(FEffectScene::Live(Sparks).empty());
    ExpectVectorEq(Sparks->Location, Before);
}

// A burst throws fewer sparks than MaxSparksPerBurst: at 1 none, and at 0 or below none too
// (instead of a remainder by 0, or a negative limit that would still throw); it moves and
// lights all the same.
PHYSICS_TEST(EffectSparkBurst, TooFewSparksPerBurstOnlyMoveAndLight)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    for (const int32_t Limit : {1, 0, -5})
    {
        SCOPED_TRACE(Limit);
        AZETH_Sparks* Sparks = MakeEmitter(Scene);
        ASSERT_NE(Sparks, nullptr);
        Sparks->MaxSparksPerBurst = Limit;
        Sparks->bRestoreLight = 1;
        Sparks->LightType = 0;
        const FVector Before = Sparks->Location;
        for (int32_t Burst = 0; Burst < 6; Burst++)
        {
            Sparks->BurstDelay = 0.0f;
            Natives.Tick(Sparks, SPARK_TICK, 0.1f);
            EXPECT_EQ(Sparks->LightType, 3);
            EXPECT_GE(Sparks->BurstDelay, 0.0f);
            EXPECT_LE(Sparks->BurstDelay, 2.0f);
        }
        EXPECT_TRUE(FEffectScene::Live(Sparks).empty());
        EXPECT_NE(Sparks->Location.Y, Before.Y);
    }
}

// With no rectangle every burst starts at the seed, and the emitter waits 20 along XAxis.
PHYSICS_TEST(EffectSparkBurst, ZeroRangesStartAtTheSeed)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_Sparks* Sparks = MakeEmitter(Scene);
    ASSERT_NE(Sparks, nullptr);
    Sparks->RangeWidth = Sparks->RangeHeight = 0.0f;
    size_t Thrown = 0;
    for (int32_t Burst = 0; Burst < 5; Burst++)
    {
        Sparks->BurstDelay = 0.0f;
        Natives.Tick(Sparks, SPARK_TICK, 0.1f);
        ExpectVectorEq(Sparks->Location, FVector(-500.0f, 30.0f, 220.0f));
        const std::vector<UZETH_MultiMesh*> Pieces = FEffectScene::Live(Sparks);
        for (size_t i = 0; i + Thrown < Pieces.size(); i++)
            ExpectVectorEq(Pieces[i]->Location, Sparks->SeedLocation);
        Thrown = Pieces.size();
    }
    EXPECT_GT(Thrown, 0u);
}

// Once a delay has switched the light off, a burst without bRestoreLight leaves it off.
PHYSICS_TEST(EffectSparkBurst, WithoutRestoreTheLightStaysOff)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_Sparks* Sparks = MakeEmitter(Scene);
    ASSERT_NE(Sparks, nullptr);
    Sparks->BurstDelay = 1.0f;
    Natives.Tick(Sparks, SPARK_TICK, 0.1f);
    Sparks->BurstDelay = 0.0f;
    Natives.Tick(Sparks, SPARK_TICK, 0.1f);
    EXPECT_EQ(Sparks->LightType, 0);
    EXPECT_GE(Sparks->BurstDelay, 0.0f);
}

// The draws in their order: the point across and up, the count, then six per spark (size,
// forward, side, up, life, phase), and the next delay. A piece taken first is first in the
// list, so the spark drawn last leads it.
PHYSICS_TEST(EffectSparkBurst, DrawsLandInTheirFieldsInOrder)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_Sparks* Sparks = MakeEmitter(Scene);
    ASSERT_NE(Sparks, nullptr);
    appRandSeed(4242);
    Natives.Tick(Sparks, SPARK_TICK, 0.1f);
    const std::vector<UZETH_MultiMesh*> Pieces = FEffectScene::Live(Sparks);
    const float SparksDelay = Sparks->BurstDelay;

    appRandSeed(4242);
    const float Across = 2.0f * appRandFloat() - 1.0f;
    const float Up = 2.0f * appRandFloat() - 1.0f;
    const FVector Point(-500.0f + 8.0f * Up, 10.0f, 220.0f + 16.0f * Across);
    const size_t Count = size_t(appRand() % 8);
    ASSERT_EQ(Pieces.size(), Count);
    ASSERT_GT(Count, 0u);
    for (size_t i = 0; i < Count; i++)
    {
        SCOPED_TRACE(i);
        const UZETH_MultiMesh& Spark = *Pieces[Count - 1 - i];
        const float R[6] = {appRandFloat(), appRandFloat(), appRandFloat(),
                            appRandFloat(), appRandFloat(), appRandFloat()};
        ExpectVectorEq(Spark.Acceleration, FVector(0.0f, 0.0f, -300.0f));
        ExpectVectorEq(Spark.Location, Point);
        EXPECT_FLOAT_EQ(Spark.DrawScale, R[0] * 0.25f + 0.5f);
        ExpectVectorEq(Spark.Velocity, FVector((R[3] - 0.5f) * 200.0f, (R[1] + 0.5f) * 200.0f, (R[2] - 0.5f) * 200.0f));
        EXPECT_FLOAT_EQ(Spark.ScaleGlow, 0.9f);
        EXPECT_EQ(Spark.Style, 3);
        EXPECT_FLOAT_EQ(Spark.LifeSpan, R[4] * 0.5f + 1.0f);
        EXPECT_EQ(Spark.Rotation.Yaw, 2000);
        ExpectVectorEq(Spark.ColorFilter, Sparks->Color);
        EXPECT_EQ(Spark.bNoSplit, 0u);
        EXPECT_EQ(Spark.Texture, Sparks->Texture);
        EXPECT_FLOAT_EQ(Spark.Angle, 0.0f);
        EXPECT_FLOAT_EQ(Spark.Phase, R[5] * 0.25f + 0.5f);
    }
    EXPECT_FLOAT_EQ(SparksDelay, appRandFloat() * 2.0f);
    ExpectVectorEq(Sparks->Location, Point + FVector(0.0f, 20.0f, 0.0f));
}
