// The smoke family: the texture a puff takes by its age, the puffs' growth and pull-back, and
// the coloured trail of a swirling actor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EffectSceneSupport.h"

namespace
{
// A smoke actor whose texture sets are textures of their own, named by set and index.
AZETH_EXP_Smoke* SmokeWithTextures(FEffectScene& Scene, uint8_t Mode)
{
    auto* Smoke = Scene.Effect<AZETH_EXP_Smoke>(Mode);
    if (!Smoke)
        return nullptr;
    for (int32_t i = 0; i < 5; i++)
    {
        Smoke->Tex[i] = FEffectScene::Texture(("Tex" + std::to_string(i)).c_str());
        Smoke->TranslucentTex[i] = FEffectScene::Texture(("Translucent" + std::to_string(i)).c_str());
    }
    for (int32_t i = 0; i < 14; i++)
        Smoke->FadeTex[i] = FEffectScene::Texture(("Fade" + std::to_string(i)).c_str());
    return Smoke;
}

std::string NameOf(const UTexture* Texture)
{
    return Texture ? Texture->GetName() : "None";
}
}

// In its last two seconds a puff runs through the fading textures by its life before the
// tick, [13] from the end on; before that it takes one of the first four textures, and a
// translucent smoke one of the first four translucent ones.
PHYSICS_TEST(EffectSmoke, PuffsTakeTheirTextureByAge)
{
    FEffectScene Scene(Game);
    struct FCase
    {
        float LifeSpan;
        uint8_t Style;
        const char* Expected; // a name, or a prefix followed by '*' for any of [0] to [3]
    } Cases[] = {
        {1.9f, 0, "Fade0"},    {1.0f, 0, "Fade7"},      {0.01f, 0, "Fade13"},   {0.0f, 0, "Fade13"},
        {-2.0f, 0, "Fade13"},  {-1e10f, 0, "Fade13"},   {2.0f, 0, "Tex*"},      {30.0f, 0, "Tex*"},
        {1.0f, 3, "Translucent*"}, {30.0f, 3, "Translucent*"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.LifeSpan);
        SCOPED_TRACE(Case.Style);
        AZETH_EXP_Smoke* Smoke = SmokeWithTextures(Scene, PHYS_Smoke);
        ASSERT_NE(Smoke, nullptr);
        Smoke->Style = Case.Style;
        for (int32_t Draw = 0; Draw < 8; Draw++)
        {
            UZETH_MultiMesh* Piece = FEffectScene::Piece(Smoke, Case.LifeSpan);
            Piece->Texture = nullptr;
            FEffectScene::Tick(Smoke, 0.005f);
            const std::string Name = NameOf(Piece->Texture);
            const std::string Expected = Case.Expected;
            if (Expected.back() == '*')
            {
                const std::string Prefix = Expected.substr(0, Expected.size() - 1);
                EXPECT_EQ(Name.substr(0, Prefix.size()), Prefix);
                EXPECT_LE(Name.back(), '3') << Name;
                EXPECT_EQ(Name.size(), Prefix.size() + 1) << Name;
            }
            else
                EXPECT_EQ(Name, Expected);
            UZETH_MultiMesh::FreeElement(Piece);
        }
    }
    EXPECT_EQ(Scene.Logged("Can't find smoke."), 0);
}

// Mode 49 never lets a puff shrink below 0.3; mode 46 has no floor and draws a puff that sinks
// faster than 40 a second back over its actor, lifting it.
PHYSICS_TEST(EffectSmoke, PuffsGrowAndArePulledBack)
{
    FEffectScene Scene(Game);
    AZETH_EXP_Smoke* Rising = SmokeWithTextures(Scene, PHYS_Smoke);
    AZETH_EXP_Smoke* Pulled = SmokeWithTextures(Scene, PHYS_SmokePullback);
    ASSERT_TRUE(Rising && Pulled);
    for (AZETH_EXP_Smoke* Smoke : {Rising, Pulled})
    {
        UZETH_MultiMesh* Piece = FEffectScene::Piece(Smoke, 5.0f);
        Piece->DrawScale = 0.5f;
        Piece->Phase = -1.0f;
        Piece->Location = Smoke->Location + FVector(30.0f, -20.0f, 0.0f);
        Piece->Velocity = FVector(0.0f, 0.0f, -30.0f);
        Piece->Acceleration = FVector(0.0f, 0.0f, -100.0f);
        FEffectScene::Tick(Smoke, 0.5f);
    }
    UZETH_MultiMesh* Floored = FEffectScene::Live(Rising)[0];
    EXPECT_EQ(Floored->DrawScale, 0.3f);
    EXPECT_EQ(Floored->Acceleration.Z, -100.0f);
    UZETH_MultiMesh* Back = FEffectScene::Live(Pulled)[0];
    EXPECT_EQ(Back->DrawScale, 0.0f);
    EXPECT_EQ(Back->Velocity.Z, -80.0f);
    EXPECT_EQ(Back->Acceleration.X, -30.0f);
    EXPECT_EQ(Back->Acceleration.Y, 20.0f);
    EXPECT_EQ(Back->Acceleration.Z, 50.0f);
    EXPECT_EQ(Back->LifeSpan, 4.5f);
}

// On an actor that is no smoke, the puffs still move, grow and age, keep their texture, and
// each logs "Can't find smoke." once a tick.
PHYSICS_TEST(EffectSmoke, OtherActorsKeepTheTextureAndSaySo)
{
    FEffectScene Scene(Game);
    UTexture* Own = FEffectScene::Texture("Own");
    for (uint8_t Mode : {uint8_t(PHYS_Smoke), uint8_t(PHYS_SmokePullback), uint8_t(PHYS_SwirlTrail)})
    {
        SCOPED_TRACE(Mode);
        Scene.Log.Texts.clear();
        auto* Actor = Scene.Effect<AEffects>(Mode);
        ASSERT_NE(Actor, nullptr);
        Actor->MultiMesh->Phase = 5.0f; // the trail's whole life
        for (int32_t i = 0; i < 2; i++)
        {
            UZETH_MultiMesh* Piece = FEffectScene::Piece(Actor, 1.0f);
            Piece->Texture = Own;
            Piece->Velocity = FVector(4.0f, 0.0f, 0.0f);
            Piece->Location = FVector();
        }
        FEffectScene::Tick(Actor, 0.25f, 3);
        for (UZETH_MultiMesh* Piece : FEffectScene::Live(Actor))
        {
            EXPECT_EQ(Piece->Texture, Own);
            EXPECT_EQ(Piece->Location.X, 3.0f);
            EXPECT_EQ(Piece->LifeSpan, 0.25f);
        }
        EXPECT_EQ(Scene.Logged("Can't find smoke."), 6);
    }
}

// Mode 43: the trail's pieces fade from the birth colour to the death colour with their life;
// the actor flies without collision and its swirl turns its direction but keeps its speed. At
// rest it has no direction to turn and stays at rest.
PHYSICS_TEST(EffectSmoke, TheSwirlTrailTurnsTheActorAtItsSpeed)
{
    FEffectScene Scene(Game);
    AZETH_EXP_Smoke* Trail = SmokeWithTextures(Scene, PHYS_SwirlTrail);
    ASSERT_NE(Trail, nullptr);
    UZETH_MultiMesh* Pool = Trail->MultiMesh;
    Pool->Phase = 4.0f;
    Pool->Vect1 = FVector(1.0f, 1.0f, 1.0f);
    Pool->Vect2 = FVector(0.0f, 0.0f, 0.0f);
    Pool->Angle = 0.5f;
    Pool->Acceleration = FVector(0.0f, 0.0f, 1.0f);
    UZETH_MultiMesh* Piece = FEffectScene::Piece(Trail, 3.0f);
    Trail->Style = 1;
    const FVector Start = Trail->Location;
    Trail->Velocity = FVector(300.0f, 0.0f, 0.0f);
    FEffectScene::Tick(Trail, 0.01f);
    EXPECT_FLOAT_EQ(Piece->ColorFilter.X, 0.75f);
    EXPECT_EQ(NameOf(Piece->Texture).substr(0, 3), "Tex");
    EXPECT_EQ(Trail->Location.X, Start.X + 3.0f);
    for (int32_t Tick = 0; Tick < 50; Tick++)
    {
        FEffectScene::Tick(Trail, 0.01f);
        EXPECT_NEAR(Trail->Velocity.Size(), 300.0f, 0.01f);
    }
    EXPECT_GT(std::fabs(Trail->Velocity.Y), 100.0f) << "the swirl turned it";

    Trail->Velocity = FVector();
    FEffectScene::Tick(Trail, 0.01f);
    EXPECT_EQ(Trail->Velocity.Size(), 0.0f);
    EXPECT_FALSE(std::isnan(Trail->Velocity.X));
}
