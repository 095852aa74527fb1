// Rain and snow: drops drift with the weather's drop velocity unless a shelter is near, fade in
// as they start and out in their last half second.
#include <gtest/gtest.h>

#include "EffectSceneSupport.h"

PHYSICS_TEST(EffectWeather, DropsDriftAndFade)
{
    FEffectScene Scene(Game);
    struct FCase
    {
        const char* What;
        bool bNearCheckBlock;
        float LifeSpan, ScaleGlow;
        float VelocityX, ScaleGlowAfter;
    } Cases[] = {
        {"open sky: a third of the drop velocity drifts", false, 5.0f, 0.0f, 16.5f, 0.25f},
        {"a shelter near: no drift", true, 5.0f, 0.0f, 0.0f, 0.25f},
        {"at full glow it stays", true, 5.0f, 0.5f, 0.0f, 0.5f},
        {"the last half second fades out", true, 0.4f, 0.5f, 0.0f, 0.4f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        auto* Weather = Scene.Effect<AZETH_Weather>(PHYS_Weather);
        ASSERT_NE(Weather, nullptr);
        Weather->MaxScaleGlow = 0.5f;
        Weather->DropVelocity = FVector(200.0f, 100.0f, -500.0f);
        Weather->bNearCheckBlock = Case.bNearCheckBlock;
        UZETH_MultiMesh* Drop = FEffectScene::Piece(Weather, Case.LifeSpan);
        Drop->ScaleGlow = Case.ScaleGlow;
        Drop->Velocity = FVector(0.0f, 0.0f, -300.0f);
        Drop->Acceleration = FVector(-100.0f, 0.0f, -10.0f);
        FEffectScene::Tick(Weather, 0.25f);
        EXPECT_FLOAT_EQ(Drop->Velocity.X, Case.VelocityX - 25.0f);
        EXPECT_FLOAT_EQ(Drop->Velocity.Z, -302.5f);
        EXPECT_FLOAT_EQ(Drop->ScaleGlow, Case.ScaleGlowAfter);
    }
    // Fading in goes by 1 a second until the drop has reached Glow.
    auto* Weather = Scene.Effect<AZETH_Weather>(PHYS_Weather);
    ASSERT_NE(Weather, nullptr);
    Weather->MaxScaleGlow = 0.5f;
    UZETH_MultiMesh* Drop = FEffectScene::Piece(Weather, 5.0f);
    Drop->ScaleGlow = 0.0f;
    FEffectScene::Tick(Weather, 0.125f, 6);
    EXPECT_FLOAT_EQ(Drop->ScaleGlow, 0.5f);
    EXPECT_EQ(Scene.Logged("Weather has no multimesh."), 0);
}

// Without a pool the weather says so, once a tick; it need not be the weather class.
PHYSICS_TEST(EffectWeather, NoPoolIsLogged)
{
    FEffectScene Scene(Game);
    auto* Weather = Scene.Effect<AZETH_Weather>(PHYS_Weather, false);
    auto* Other = Scene.Effect<AEffects>(PHYS_Weather, false);
    ASSERT_TRUE(Weather && Other);
    FEffectScene::Tick(Weather, 0.1f, 2);
    FEffectScene::Tick(Other, 0.1f);
    EXPECT_EQ(Scene.Logged("Weather has no multimesh."), 3);
}
