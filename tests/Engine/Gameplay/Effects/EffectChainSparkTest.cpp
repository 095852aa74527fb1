// The chain spark's natives: growth, moving ends, fading and pulsing, the description they
// write onto the pool's anchor for the chain mode, and the pieces SpawnChain lays out.
#include <gtest/gtest.h>

#include <cmath>

#include "EffectNativeCall.h"

namespace
{
constexpr int32_t CHAIN_TICK = ENGINE_NATIVE_AZETH_ChainSpark_ChainSparkTick;
constexpr int32_t SPAWN_CHAIN = ENGINE_NATIVE_AZETH_ChainSpark_SpawnChain;
constexpr int32_t FORCE_UPDATE = ENGINE_NATIVE_AZETH_ChainSpark_ForceUpdate;

// A place no update writes, to tell whether the anchor was rewritten.
const FVector UNTOUCHED(-1.0f, -2.0f, -3.0f);

// A chain of four segments from (-600, 0, 200) to (-400, 40, 260), at rest.
AZETH_ChainSpark* MakeChain(FEffectScene& Scene, bool bPool = true)
{
    auto* Chain = Scene.Effect<AZETH_ChainSpark>(PHYS_None, bPool);
    if (!Chain)
        return nullptr;
    Chain->bMovable = 1;
    Chain->NumSegments = 4;
    Chain->StartLoc = FVector(-600.0f, 0.0f, 200.0f);
    Chain->FinishLoc = FVector(-400.0f, 40.0f, 260.0f);
    Chain->startPath = FVector(10.0f, 0.0f, 30.0f);
    Chain->FinishPath = FVector(0.0f, -20.0f, 5.0f);
    Chain->Growth = 1.0f;
    Chain->ScaleGlow = 1.0f;
    return Chain;
}
}

PHYSICS_TEST(EffectChainSpark, GrowthRewritesTheAnchorUntilItIsWhole)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_ChainSpark* Chain = MakeChain(Scene);
    ASSERT_NE(Chain, nullptr);
    Chain->bGrowing = 1;
    Chain->GrowthRate = 0.5f;
    Chain->Growth = 0.0f;
    // Eight ticks of a quarter second make two seconds: growth reaches 1 and the next stops it.
    for (int32_t Tick = 1; Tick <= 9; Tick++)
    {
        SCOPED_TRACE(Tick);
        Chain->MultiMesh->Location = UNTOUCHED;
        Chain->bRebuildChain = 0; // as the chain mode leaves it
        Natives.Tick(Chain, CHAIN_TICK, 0.25f);
        EXPECT_FLOAT_EQ(Chain->Growth, Tick < 8 ? 0.125f * Tick : 1.0f);
        EXPECT_EQ(Chain->bGrowing, Tick < 9 ? 1u : 0u);
        EXPECT_EQ(Chain->bRebuildChain, 1u);
        ExpectVectorEq(Chain->MultiMesh->Location, Chain->startPath);
        EXPECT_FLOAT_EQ(Chain->MultiMesh->Phase, Chain->Growth / 3.0f);
    }
    // Nothing to do: neither growth, nor moving ends, nor an update still asked for.
    Chain->MultiMesh->Location = UNTOUCHED;
    Chain->bRebuildChain = 0;
    Natives.Tick(Chain, CHAIN_TICK, 0.25f);
    ExpectVectorEq(Chain->MultiMesh->Location, UNTOUCHED);
    EXPECT_FLOAT_EQ(Chain->Growth, 1.0f);
    // An update asked for earlier is carried out on the next tick.
    Chain->bRebuildChain = 1;
    Natives.Tick(Chain, CHAIN_TICK, 0.25f);
    ExpectVectorEq(Chain->MultiMesh->Location, Chain->startPath);
}

// The anchor holds the curve from the start: its offsets, its first point and the share of
// growth per segment; the actor stands at the chain's midpoint.
PHYSICS_TEST(EffectChainSpark, UpdateWritesTheCurveAndMovesToTheMidpoint)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_ChainSpark* Chain = MakeChain(Scene);
    ASSERT_NE(Chain, nullptr);
    Natives.Run(Chain, FORCE_UPDATE);
    const UZETH_MultiMesh& Anchor = *Chain->MultiMesh;
    ExpectVectorEq(Anchor.Location, FVector(10.0f, 0.0f, 30.0f));
    ExpectVectorEq(Anchor.Velocity, FVector(200.0f, 20.0f, 65.0f));
    ExpectVectorEq(Anchor.Acceleration, FVector(200.0f, 40.0f, 60.0f));
    ExpectVectorEq(Anchor.Vect2, Chain->StartLoc);
    EXPECT_EQ(Anchor.bNoSplit, 0u);
    ExpectVectorEq(Chain->Location, FVector(-500.0f, 20.0f, 230.0f));

    // Moving ends move by their speeds and the actor follows their midpoint.
    Chain->bMovingEnds = 1;
    Chain->StartVelocity = FVector(10.0f, 0.0f, 0.0f);
    Chain->FinishVelocity = FVector(0.0f, 0.0f, -20.0f);
    Natives.Tick(Chain, CHAIN_TICK, 0.5f);
    ExpectVectorEq(Chain->StartLoc, FVector(-595.0f, 0.0f, 200.0f));
    ExpectVectorEq(Chain->FinishLoc, FVector(-400.0f, 40.0f, 250.0f));
    ExpectVectorEq(Chain->Location, FVector(-497.5f, 20.0f, 225.0f));
    EXPECT_EQ(Chain->bRebuildChain, 1u);
}

// The share of growth per segment; a chain of fewer than two pieces takes it whole instead of
// dividing by zero or a negative count.
PHYSICS_TEST(EffectChainSpark, PhaseIsGrowthPerSegment)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    const struct
    {
        int32_t NumSegments;
        float Phase;
    } Cases[] = {{4, 0.2f}, {2, 0.6f}, {7, 0.1f}, {1, 0.6f}, {0, 0.6f}, {-3, 0.6f}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.NumSegments);
        AZETH_ChainSpark* Chain = MakeChain(Scene);
        ASSERT_NE(Chain, nullptr);
        Chain->NumSegments = Case.NumSegments;
        Chain->Growth = 0.6f;
        Natives.Run(Chain, FORCE_UPDATE);
        EXPECT_FLOAT_EQ(Chain->MultiMesh->Phase, Case.Phase);
        EXPECT_TRUE(std::isfinite(Chain->MultiMesh->Phase));
    }
}

// The wave goes across the run from P1 to P3, Amplitude long, whatever the draws; the anchor
// carries it and its bit.
PHYSICS_TEST(EffectChainSpark, WaveIsAcrossTheRun)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    const FVector Runs[] = {{100.0f, 0.0f, 0.0f}, {30.0f, -40.0f, 120.0f}, {0.0f, 0.0f, -50.0f}, {-7.0f, 9.0f, 1.0f}};
    for (const FVector& Run : Runs)
    {
        SCOPED_TRACE(Run.X);
        AZETH_ChainSpark* Chain = MakeChain(Scene);
        ASSERT_NE(Chain, nullptr);
        Chain->bWave = 1;
        Chain->P1 = FVector(5.0f, 5.0f, 5.0f);
        Chain->P3 = Chain->P1 + Run;
        Chain->Amplitude = 12.0f;
        Chain->WaveLengths = 3;
        for (int32_t Draw = 0; Draw < 8; Draw++)
        {
            Natives.Run(Chain, FORCE_UPDATE);
            const FVector& Alter = Chain->Alter;
            const float Along = Alter.X * Run.X + Alter.Y * Run.Y + Alter.Z * Run.Z;
            // The frame turns by a whole rotator through the sine table: within a third of a degree.
            EXPECT_NEAR(Along / Run.Size(), 0.0f, 6e-3f);
            EXPECT_NEAR(Alter.Size(), 12.0f, 1e-4f);
        }
        EXPECT_FLOAT_EQ(Chain->SinScale, 18.84f);
        ExpectVectorEq(Chain->MultiMesh->AxisScale, Chain->Alter);
        EXPECT_FLOAT_EQ(Chain->MultiMesh->Angle, 18.84f);
        EXPECT_EQ(Chain->MultiMesh->bNoSplit, 1u);
    }
}

PHYSICS_TEST(EffectChainSpark, FadingBelowZeroDestroysTheActor)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_ChainSpark* Chain = MakeChain(Scene);
    ASSERT_NE(Chain, nullptr);
    Chain->bFadeOut = 1;
    Chain->FadeSpeed = 2.5f;
    Natives.Tick(Chain, CHAIN_TICK, 0.1f);
    EXPECT_FLOAT_EQ(Chain->ScaleGlow, 0.75f);
    EXPECT_EQ(Chain->LightBrightness, 75);
    EXPECT_FALSE(Chain->bDeleteMe);

    AZETH_ChainSpark* Dying = MakeChain(Scene);
    ASSERT_NE(Dying, nullptr);
    Dying->bFadeOut = 1;
    Dying->FadeSpeed = 1.0f;
    Dying->ScaleGlow = 0.05f;
    Dying->bRebuildChain = 1; // the update of the last tick finds no anchor left
    Natives.Tick(Dying, CHAIN_TICK, 0.1f);
    EXPECT_TRUE(Dying->bDeleteMe);
    EXPECT_FLOAT_EQ(Dying->ScaleGlow, -0.05f);
}

PHYSICS_TEST(EffectChainSpark, PulseStaysWithinItsLimits)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_ChainSpark* Chain = MakeChain(Scene);
    ASSERT_NE(Chain, nullptr);
    Chain->bPulse = 1;
    Chain->bPulseUp = 1;
    Chain->MinGlow = 0.2f;
    Chain->MaxGlow = 0.8f;
    Chain->FadeSpeed = 1.0f;
    Chain->ScaleGlow = 0.5f;
    int32_t Turns = 0;
    uint32_t WasUp = Chain->bPulseUp;
    for (int32_t Tick = 0; Tick < 40; Tick++)
    {
        Natives.Tick(Chain, CHAIN_TICK, 0.15f);
        EXPECT_GE(Chain->ScaleGlow, 0.2f);
        EXPECT_LE(Chain->ScaleGlow, 0.8f);
        if (Chain->bPulseUp != WasUp)
        {
            // It turns at a limit: down at the top, up at the bottom.
            EXPECT_FLOAT_EQ(Chain->ScaleGlow, WasUp ? 0.8f : 0.2f);
            Turns++;
        }
        WasUp = Chain->bPulseUp;
    }
    EXPECT_GE(Turns, 6);
}

PHYSICS_TEST(EffectChainSpark, SpawnChainLaysOutItsPieces)
{
    FEffectScene Scene(Game);
    FEffectNatives Natives;
    AZETH_ChainSpark* Chain = MakeChain(Scene);
    ASSERT_NE(Chain, nullptr);
    Chain->NumSegments = 5;
    Chain->SpikeMag = 3.0f;
    Chain->EndSpikeMag = 1.5f;
    Chain->SparkColor = FVector(0.2f, 0.4f, 1.0f);
    Chain->AxisScale = FVector(2.0f, 1.0f, 0.5f);
    Natives.Run(Chain, SPAWN_CHAIN);
    const std::vector<UZETH_MultiMesh*> Pieces = FEffectScene::Live(Chain);
    ASSERT_EQ(Pieces.size(), 5u);
    for (const UZETH_MultiMesh* Piece : Pieces)
    {
        EXPECT_EQ(Piece->GetOuter(), Chain);
        EXPECT_FLOAT_EQ(Piece->Use1, 3.0f);
        EXPECT_FLOAT_EQ(Piece->Use2, 1.5f);
        EXPECT_FLOAT_EQ(Piece->Vect1.Z, -999999.0f);
        EXPECT_FLOAT_EQ(Piece->Vect2.Z, -999999.0f);
        ExpectVectorEq(Piece->ColorFilter, Chain->SparkColor);
        EXPECT_EQ(Piece->Style, 3);
        EXPECT_FLOAT_EQ(Piece->DrawScale, 1.0f);
        EXPECT_FLOAT_EQ(Piece->ScaleGlow, 1.0f);
        ExpectVectorEq(Piece->AxisScale, Chain->AxisScale);
    }
    // Before script has made its anchor there is nothing to fill, and nothing to update.
    AZETH_ChainSpark* Bare = MakeChain(Scene, false);
    ASSERT_NE(Bare, nullptr);
    const FVector Before = Bare->Location;
    Natives.Run(Bare, SPAWN_CHAIN);
    Natives.Run(Bare, FORCE_UPDATE);
    EXPECT_EQ(Bare->MultiMesh, nullptr);
    ExpectVectorEq(Bare->Location, Before);
}
