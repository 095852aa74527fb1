// The element-list modes that fade, grow, settle and age an effect's pieces by fixed rules.
#include <gtest/gtest.h>

#include "EffectSceneSupport.h"
#include "VoTestRecorderClasses.h"

namespace
{
struct FFadeCase
{
    const char* What;
    uint8_t Mode;
    float LifeSpan, ScaleGlow, DrawScale;
    int32_t Ticks;
    float DeltaTime;
    bool bLive;
    float ScaleGlowAfter, DrawScaleAfter;
};
}

// The timed fades (38, 40, 41), the linear fade (34) and the flicker (42): when a piece keeps
// its look, how it fades and on which tick it goes.
PHYSICS_TEST(EffectElementModes, PiecesFadeAndGoOnTheirTick)
{
    FEffectScene Scene(Game);
    const FFadeCase Cases[] = {
        {"38: full strength while more than a second is left", PHYS_Game38, 5.0f, 1.0f, 1.0f, 16, 0.25f, true, 1.0f, 1.0f},
        {"38: then 0.2 a second", PHYS_Game38, 5.0f, 1.0f, 1.0f, 18, 0.25f, true, 0.9f, 0.9f},
        {"40: the same rules", PHYS_Game40, 5.0f, 1.0f, 1.0f, 18, 0.25f, true, 0.9f, 0.9f},
        {"41: the same rules", PHYS_Game41, 5.0f, 1.0f, 1.0f, 18, 0.25f, true, 0.9f, 0.9f},
        {"41: gone at the end of its life", PHYS_Game41, 5.0f, 1.0f, 1.0f, 20, 0.25f, false, 0.85f, 0.85f},
        {"40: no size: gone on its first tick", PHYS_Game40, 5.0f, 1.0f, 0.0f, 1, 0.25f, false, 1.0f, 0.0f},
        {"38: no glow: gone on its first tick", PHYS_Game38, 5.0f, 0.0f, 1.0f, 1, 0.25f, false, 0.0f, 1.0f},
        {"38: no life: left alone", PHYS_Game38, 0.0f, 0.0f, 0.0f, 3, 0.25f, true, 0.0f, 0.0f},
        {"34: glow exactly 0 stays", PHYS_LinearFade, 0.0f, 0.5f, 1.0f, 2, 0.25f, true, 0.0f, 1.5f},
        {"34: glow below 0 goes", PHYS_LinearFade, 0.0f, 0.5f, 1.0f, 3, 0.25f, false, -0.25f, 1.75f},
        {"42: no life: gone at once", PHYS_Flicker, 0.0f, 1.0f, 1.0f, 1, 0.25f, false, 0.0f, 1.0f},
        {"42: glows with its life before the tick", PHYS_Flicker, 0.5f, 1.0f, 1.0f, 1, 0.25f, true, 0.5f, 1.0f},
        {"52: sinks and dims; counts its life down", PHYS_Sink, 1.0f, 1.0f, 1.0f, 1, 0.5f, true, 0.75f, 1.0f},
        {"52: gone at the end of its life", PHYS_Sink, 1.0f, 1.0f, 1.0f, 2, 0.5f, false, 0.5f, 1.0f},
    };
    for (const FFadeCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        auto* Actor = Scene.Effect<AEffects>(Case.Mode);
        ASSERT_NE(Actor, nullptr);
        UZETH_MultiMesh* Piece = FEffectScene::Piece(Actor, Case.LifeSpan);
        Piece->ScaleGlow = Case.ScaleGlow;
        Piece->DrawScale = Case.DrawScale;
        Piece->Phase = 1.0f; // mode 34: glow lost a second
        Piece->Angle = 1.0f; // mode 34: growth a second
        FEffectScene::Tick(Actor, Case.DeltaTime, Case.Ticks);
        EXPECT_EQ(FEffectScene::IsLive(Actor, Piece), Case.bLive);
        EXPECT_NEAR(Piece->ScaleGlow, Case.ScaleGlowAfter, 1e-5f);
        EXPECT_NEAR(Piece->DrawScale, Case.DrawScaleAfter, 1e-5f);
    }
}

// Mode 37: a piece that falls below its generator's height stops dead there, then shrinks by
// 0.2 a second until it goes; one that starts below lands on its first tick. Without a
// generator for owner nothing moves.
PHYSICS_TEST(EffectElementModes, PiecesSettleOnTheGeneratorsFloorAndShrinkAway)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_SettleOnFloor);
    ASSERT_NE(Actor, nullptr);
    const float FloorZ = Generator->Location.Z;
    UZETH_MultiMesh* Falling = FEffectScene::Piece(Actor, 0.0f);
    Falling->Location = FVector(0.0f, 0.0f, FloorZ + 10.0f);
    Falling->Velocity = FVector(4.0f, 0.0f, -100.0f);
    Falling->Acceleration = FVector(0.0f, 0.0f, -50.0f);
    UZETH_MultiMesh* Below = FEffectScene::Piece(Actor, 0.0f);
    Below->Location = FVector(0.0f, 0.0f, FloorZ - 100.0f);
    FEffectScene::Tick(Actor, 0.25f);
    for (UZETH_MultiMesh* Piece : {Falling, Below})
    {
        EXPECT_EQ(Piece->Location.Z, FloorZ);
        EXPECT_EQ(Piece->Velocity.Size(), 0.0f);
        EXPECT_EQ(Piece->Acceleration.Size(), 0.0f);
        EXPECT_TRUE(Piece->bNoSplit);
        EXPECT_FLOAT_EQ(Piece->DrawScale, 0.95f);
    }
    FEffectScene::Tick(Actor, 0.25f, 18);
    EXPECT_TRUE(FEffectScene::IsLive(Actor, Falling));
    EXPECT_NEAR(Falling->DrawScale, 0.05f, 1e-5f);
    FEffectScene::Tick(Actor, 0.25f, 2);
    EXPECT_TRUE(FEffectScene::Live(Actor).empty());

    Actor->SetOwner(nullptr);
    UZETH_MultiMesh* Stray = FEffectScene::Piece(Actor, 0.0f);
    Stray->Location = FVector(0.0f, 0.0f, FloorZ - 100.0f);
    Stray->Velocity = FVector(0.0f, 0.0f, 10.0f);
    FEffectScene::Tick(Actor, 0.25f);
    EXPECT_EQ(Stray->Location.Z, FloorZ - 100.0f);
}

// Modes 29 and 30 need an owner; a piece glows up by 8 a second to 1, dims by 2 a second in its
// last half second, and in mode 29 grows by min(1, the actor's Acceleration.Z) + 0.5 a second.
PHYSICS_TEST(EffectElementModes, GlowingPiecesBrightenDimAndGrow)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Owner = nullptr;
    auto* Growing = Scene.Driven<AEffects>(Owner, PHYS_GlowGrow);
    auto* Glowing = Scene.Driven<AEffects>(Owner, PHYS_Glow);
    auto* Orphan = Scene.Effect<AEffects>(PHYS_GlowGrow);
    ASSERT_TRUE(Growing && Glowing && Orphan);
    Growing->Acceleration.Z = 3.0f;
    Glowing->Acceleration.Z = 3.0f;
    Orphan->Acceleration.Z = 3.0f;
    struct FCase
    {
        AActor* Actor;
        float LifeSpan, ScaleGlow;
        float ScaleGlowAfter, DrawScaleAfter;
        bool bLive;
    } Cases[] = {
        {Growing, 5.0f, 0.0f, 1.0f, 2.5f, true},
        {Growing, 0.6f, 0.5f, 0.0f, 2.125f, false}, // grew on its last tick too
        {Glowing, 5.0f, 0.0f, 1.0f, 1.0f, true},
        {Glowing, 0.6f, 0.5f, 0.0f, 1.0f, false},
        {Orphan, 5.0f, 0.0f, 0.0f, 1.0f, true},
    };
    std::vector<UZETH_MultiMesh*> Pieces;
    for (const FCase& Case : Cases)
    {
        Pieces.push_back(FEffectScene::Piece(Case.Actor, Case.LifeSpan));
        Pieces.back()->ScaleGlow = Case.ScaleGlow;
    }
    for (int32_t Tick = 0; Tick < 4; Tick++)
        for (AActor* Actor : {Growing, Glowing, Orphan})
            Actor->PerformPhysics(0.25f);
    for (size_t i = 0; i < Pieces.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(Pieces[i]->ScaleGlow, Cases[i].ScaleGlowAfter);
        EXPECT_FLOAT_EQ(Pieces[i]->DrawScale, Cases[i].DrawScaleAfter);
        EXPECT_EQ(FEffectScene::IsLive(Cases[i].Actor, Pieces[i]), Cases[i].bLive);
    }
}

// Mode 36 pushes by the generator's Forces and WindForce and fades in the last second when the
// generator says so; without a generator there is no push and fading is on.
PHYSICS_TEST(EffectElementModes, GeneratorForcesPushAndFade)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Driven = Scene.Driven<AEffects>(Generator, PHYS_GeneratorForces);
    auto* Free = Scene.Effect<AEffects>(PHYS_GeneratorForces);
    ASSERT_TRUE(Driven && Free);
    Generator->Forces = FVector(0.0f, 0.0f, 10.0f);
    Generator->WindForce = FVector(6.0f, 0.0f, 0.0f);
    struct FCase
    {
        AActor* Actor;
        bool bFadeWithLife;
        FVector Velocity;
        float ScaleGlow;
    } Cases[] = {
        {Driven, true, {3.0f, 0.0f, 7.0f}, 0.75f},
        {Driven, false, {3.0f, 0.0f, 7.0f}, 1.0f},
        {Free, false, {0.0f, 0.0f, 2.0f}, 0.75f},
    };
    for (const FCase& Case : Cases)
    {
        Generator->bFadeWithLife = Case.bFadeWithLife;
        UZETH_MultiMesh* Piece = FEffectScene::Piece(Case.Actor, 0.75f);
        Piece->Location = FVector();
        Piece->Velocity = FVector();
        Piece->Acceleration = FVector(0.0f, 0.0f, 4.0f);
        Case.Actor->PerformPhysics(0.5f);
        EXPECT_EQ(Piece->Velocity.X, Case.Velocity.X);
        EXPECT_EQ(Piece->Velocity.Z, Case.Velocity.Z);
        EXPECT_EQ(Piece->Location.Z, Case.Velocity.Z * 0.5f);
        EXPECT_EQ(Piece->ScaleGlow, Case.ScaleGlow);
        EXPECT_EQ(Piece->LifeSpan, 0.25f);
        UZETH_MultiMesh::FreeElement(Piece);
    }
}

// Mode 27: green falls to blue by 8 a second, then both rise together; the piece climbs against
// its actor's own climb, grows and dims.
PHYSICS_TEST(EffectElementModes, ColourShiftTurnsGreenToBlue)
{
    FEffectScene Scene(Game);
    auto* Actor = Scene.Effect<AEffects>(PHYS_ColourShift);
    ASSERT_NE(Actor, nullptr);
    Actor->Velocity = FVector(0.0f, 0.0f, 40.0f);
    UZETH_MultiMesh* Piece = FEffectScene::Piece(Actor, 3.0f);
    Piece->ColorFilter = FVector(1.0f, 1.5f, 0.5f);
    Piece->Location = FVector();
    Piece->Velocity = FVector(8.0f, 0.0f, 0.0f);
    Piece->Acceleration = FVector(0.0f, 4.0f, 100.0f);
    FEffectScene::Tick(Actor, 0.125f);
    EXPECT_EQ(Piece->ColorFilter.Y, 0.5f);
    EXPECT_EQ(Piece->Location.X, 1.0f) << "moved with the velocity from before the tick";
    EXPECT_EQ(Piece->Velocity.Y, 0.5f);
    EXPECT_EQ(Piece->Velocity.Z, 7.5f);
    EXPECT_EQ(Piece->DrawScale, 1.125f);
    EXPECT_EQ(Piece->ScaleGlow, 0.875f);
    FEffectScene::Tick(Actor, 0.125f);
    EXPECT_EQ(Piece->ColorFilter.Z, 0.625f);
    EXPECT_EQ(Piece->ColorFilter.Y, 0.625f);
    EXPECT_EQ(Piece->LifeSpan, 2.75f);
}

// The effect modes are the actor's: a pawn in one of them moves none of its pieces, and a mode
// past the last moves nothing.
PHYSICS_TEST(EffectElementModes, OnlyActorsRunTheEffectModes)
{
    FEffectScene Scene(Game);
    std::vector<AActor*> Still;
    for (uint8_t Mode : {uint8_t(PHYS_Smoke), uint8_t(PHYS_GeneratorForces), uint8_t(PHYS_Weather)})
        Still.push_back(Scene.Effect<ARecordingPawn>(Mode));
    Still.push_back(Scene.Effect<AEffects>(PHYS_Swarm + 1));
    for (AActor* Actor : Still)
    {
        ASSERT_NE(Actor, nullptr);
        SCOPED_TRACE(Actor->GetName());
        UZETH_MultiMesh* Piece = FEffectScene::Piece(Actor, 2.0f);
        Piece->Velocity = FVector(10.0f, 0.0f, 0.0f);
        Piece->Location = FVector();
        Actor->PerformPhysics(0.5f);
        EXPECT_EQ(Piece->Location.X, 0.0f);
        EXPECT_EQ(Piece->LifeSpan, 2.0f);
    }
}
