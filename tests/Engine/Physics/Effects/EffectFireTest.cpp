// Fire particles (mode 50): the states a particle goes through, the late particle, the
// brightness cap, the report line and the textures.
#include <gtest/gtest.h>

#include <string>

#include "EffectSceneSupport.h"
#include "Physics/Effects/VoEffectPhysics.h"
#include "VoTestRecorderClasses.h"

namespace
{
// Drives fire particles through their states and checks what each state leaves in the particle, in
// its owner's log and in its pool. FFireScene builds a fire actor whose settings are read from a
// second actor, its owner, so a test changes a setting on Source and then ticks Fire. Particle()
// plants a particle that is due to enter a chosen state on the very next tick. Tests set Source's
// fields before that tick, because the values are read as the state is entered. Cases that share
// one scene free their particle before the next case; the others build a fresh scene.
struct FFireScene : FEffectScene
{
    AZETH_EXP_Smoke* Fire;
    ARecordingActor* Source; // the fire's owner, whose fields parameterise it
    UTexture* FlameTexture = Texture("Flame");

    FFireScene(const FFixtureGame& Game)
        : FEffectScene(Game), Fire(Effect<AZETH_EXP_Smoke>(PHYS_Fire)),
          Source(Effect<ARecordingActor>(PHYS_None, false, EFFECT_SPOT + FVector(0, 200, 0)))
    {
        Fire->SetOwner(Source);
        Fire->Tex[0] = FlameTexture;
        // With a chance of 0.5 the flame may go on to glow or to puff. A test that depends on
        // which of them follows must set X to 1 or 0 first.
        Source->ColorFilter = FVector(0.5f, 0.0f, 0.0f); // Chance, Report, Palette
        Source->DrawScale = 2.0f;
        Source->ScaleGlow = 0.5f;
        Source->TweenRate = 0.0f;
    }

    // A particle about to enter State: its time in the present state is up.
    UZETH_MultiMesh& Particle(int32_t State)
    {
        // Ten seconds of life outlast the 1.5 seconds or so that the states take together, so a
        // particle that disappears was ended by its states and not by age.
        UZETH_MultiMesh& Element = *Piece(Fire, 10.0f);
        Element.Angle = float(State);
        // Already below zero, so even a tick of zero length enters the state.
        Element.Phase = -0.01f;
        Element.Location = EFFECT_SPOT;
        return Element;
    }
};

// The states a particle born this tick enters until it is freed, ticking by DeltaTime.
std::string StatesOfOneParticle(FFireScene& Scene, float DeltaTime)
{
    // The pool must hold no other particle, since the loop below runs until the whole pool is
    // empty.
    const UZETH_MultiMesh& Element = Scene.Particle(0);
    std::string States;
    // No state has the number -1, so the first entry is recorded too.
    float Entered = -1.0f;
    // The limit of 200 ticks stops the loop if the particle is never freed.
    for (int32_t Tick = 0; Tick < 200 && !FEffectScene::Live(Scene.Fire).empty(); Tick++)
    {
        FEffectScene::Tick(Scene.Fire, DeltaTime);
        // Angle names the state to come, so a digit is added only when a state has been entered.
        // The end state writes 3, which is why both expected strings close with "43": smoke or
        // puff leaves 4, then the end leaves 3.
        if (Element.Angle != Entered)
            States += std::to_string(int32_t(Element.Angle));
        Entered = Element.Angle;
    }
    return States;
}

PHYSICS_TEST(EffectFire, AFlamePuffsOnlyWhenADrawExceedsTheChance)
{
    // The Angle a particle holds after each state entry: the next state it will enter.
    const struct
    {
        float Chance;
        const char* Next;
    } Cases[] = {
        {1.0f, "12343"}, // ignite, flame, glow, smoke, end: never the puff
        {0.0f, "1543"},  // ignite, flame, puff, end
    };
    for (const auto& Case : Cases)
    {
        FFireScene Scene(Game);
        Scene.Source->ColorFilter.X = Case.Chance;
        EXPECT_EQ(StatesOfOneParticle(Scene, 0.05f), Case.Next) << "chance " << Case.Chance;
        EXPECT_TRUE(FEffectScene::Live(Scene.Fire).empty()) << "a particle ends one tick after its end state";
    }
}

PHYSICS_TEST(EffectFire, AParticleLateByMoreThanAFifteenthOfASecondEndsOnTheNextTick)
{
    FFireScene Scene(Game);
    // Phase starts at 0.1, so a tick of 0.2 leaves the particle 0.1 late, which it survives, and a
    // tick of 0.3 leaves it 0.2 late, which ends it.
    const struct
    {
        float DeltaTime;
        bool bEnds;
    } Cases[] = {{0.2f, false}, {0.3f, true}};
    for (const auto& Case : Cases)
    {
        UZETH_MultiMesh& Element = Scene.Particle(2);
        Element.Phase = 0.1f;
        FEffectScene::Tick(Scene.Fire, Case.DeltaTime);
        EXPECT_EQ(Element.Phase == 10000.0f, Case.bEnds) << Case.DeltaTime;
        EXPECT_EQ(Element.LifeSpan == 0.001f, Case.bEnds) << Case.DeltaTime;
        FEffectScene::Tick(Scene.Fire, 0.01f);
        EXPECT_EQ(FEffectScene::Live(Scene.Fire).empty(), Case.bEnds) << Case.DeltaTime;
        // The survivor would otherwise still be live in the next case and keep its pool from being
        // empty.
        if (!Case.bEnds)
            UZETH_MultiMesh::FreeElement(&Element);
    }
}

// What entering each state writes, on palette 1 and on any other palette, with D = 2 and S = 0.5.
PHYSICS_TEST(EffectFire, EachStateEntersWithTheValuesOfTheFireTable)
{
    // State 4 has no row because it leaves most of these fields alone; the next test covers it.
    const struct
    {
        int32_t State;
        float Palette;
        float Phase, Growth, GlowRate, Use3, LiftZ;
        FVector Colour, Drift;
        float NextState;
    } Cases[] = {
        {0, 0, 0.2f, 3.0f, 4.0f, 0.0f, 150.0f, FVector(1, 1, 1), FVector(0, 0, -5), 1},
        {1, 1, 0.3f, 2.0f, 0.6666666f, 6.0f, 0.0f, FVector(1, 1, 0), FVector(0, -2, 0), 2},
        {1, 0, 0.3f, 2.0f, 0.6666666f, 6.0f, 0.0f, FVector(1, 1, 0), FVector(-3.3333333f, 0, 0), 2},
        {2, 1, 0.5f, 1.6f, 0.0f, 4.5f, 0.5f, FVector(1, 0.4f, 0), FVector(-1.4f, -0.2f, 0.6f), 3},
        {2, 0, 0.5f, 1.6f, 0.0f, 4.5f, 0.5f, FVector(0, 1, 0), FVector(1, -1, 1), 3},
        {3, 1, 0.5f, 0.4f, -2.0f, -4.5f, -50.0f, FVector(0.3f, 0.3f, 0.3f), FVector(0.4f, 0.4f, 0.4f), 4},
        {3, 0, 0.5f, 0.4f, -2.0f, -4.5f, -50.0f, FVector(0.5f, 0.5f, 0.5f), FVector(0, 0, 0), 4},
        {5, 1, 0.5f, -5.92f, -2.0f, 0.5f, 0.0f, FVector(1, 0.4f, 0), FVector(0, 0, 0), 4},
    };
    FFireScene Scene(Game);
    Scene.Source->ColorFilter.X = 1.0f; // the flame goes on to glow
    for (const auto& Case : Cases)
    {
        Scene.Source->ColorFilter.Z = Case.Palette;
        UZETH_MultiMesh& Element = Scene.Particle(Case.State);
        FEffectScene::Tick(Scene.Fire, 0.0f); // no time: the entry's values stay as written
        const std::string Label = "state " + std::to_string(Case.State) + " palette " + std::to_string(Case.Palette);
        EXPECT_FLOAT_EQ(Element.Phase, Case.Phase) << Label;
        EXPECT_FLOAT_EQ(Element.Use1, Case.Growth) << Label;
        EXPECT_FLOAT_EQ(Element.Use2, Case.GlowRate) << Label;
        EXPECT_FLOAT_EQ(Element.Use3, Case.Use3) << Label;
        EXPECT_EQ(Element.Vect1.X, 0.0f) << Label;
        EXPECT_FLOAT_EQ(Element.Vect1.Z, Case.LiftZ) << Label;
        // The length of the difference compares all three components at once and allows for
        // rounding in values such as -3.3333333.
        EXPECT_LT((Element.ColorFilter - Case.Colour).Size(), 1e-6f) << Label;
        EXPECT_LT((Element.Vect2 - Case.Drift).Size(), 1e-6f) << Label;
        EXPECT_EQ(Element.Angle, Case.NextState) << Label;
        UZETH_MultiMesh::FreeElement(&Element);
    }
}

PHYSICS_TEST(EffectFire, IgnitionAndEndResetTheParticleAndTheEndKeepsItsMotion)
{
    FFireScene Scene(Game);
    UZETH_MultiMesh& Igniting = Scene.Particle(0);
    // Size, glow and tag start opposite to what ignition should leave, so the checks cannot pass
    // on untouched values.
    Igniting.DrawScale = 3.0f;
    Igniting.ScaleGlow = 1.0f;
    SetTagged(Igniting, false);
    FEffectScene::Tick(Scene.Fire, 0.0f);
    EXPECT_TRUE(IsTagged(Igniting));
    EXPECT_EQ(Igniting.DrawScale, 0.0f);
    EXPECT_EQ(Igniting.ScaleGlow, 0.0f);

    UZETH_MultiMesh& Ending = Scene.Particle(4);
    SetTagged(Ending, true);
    // Distinct values, so that any field the end state overwrote would show.
    Ending.Use1 = 7.0f;
    Ending.Use3 = 8.0f;
    Ending.Vect1 = FVector(1, 2, 3);
    Ending.ColorFilter = FVector(0.1f, 0.2f, 0.3f);
    Ending.Vect2 = FVector(4, 5, 6);
    FEffectScene::Tick(Scene.Fire, 0.0f);
    EXPECT_FALSE(IsTagged(Ending));
    EXPECT_EQ(Ending.Use1, 7.0f);
    EXPECT_EQ(Ending.Use3, 8.0f);
    EXPECT_EQ(Ending.Vect1.Z, 3.0f);
    EXPECT_EQ(Ending.ColorFilter.X, 0.1f);
    EXPECT_EQ(Ending.Vect2.Y, 5.0f);
    // The tiny life span lets a later tick free the particle; this tick took no time, so it can
    // still be read here.
    EXPECT_EQ(Ending.LifeSpan, 0.001f);
    EXPECT_EQ(Ending.DrawScale, 0.0001f);
    EXPECT_EQ(Ending.ScaleGlow, 0.0f);
}

PHYSICS_TEST(EffectFire, GlowAndPuffTakeTheSmokeTextureOnlyOnASmokeActor)
{
    FFireScene Scene(Game);
    // Same mode and same owner as Fire, so only the actor's class differs.
    auto* Plain = Scene.Effect<AZETH_Sparks>(PHYS_Fire);
    Plain->SetOwner(Scene.Source);
    UTexture* Own = FEffectScene::Texture("Own");
    for (const int32_t State : {2, 5})
    {
        UZETH_MultiMesh& OnSmoke = Scene.Particle(State);
        OnSmoke.Texture = Own;
        UZETH_MultiMesh& OnOther = *FEffectScene::Piece(Plain, 10.0f);
        OnOther.Angle = float(State);
        OnOther.Phase = -0.01f;
        OnOther.Texture = Own;
        FEffectScene::Tick(Scene.Fire, 0.01f);
        FEffectScene::Tick(Plain, 0.01f);
        EXPECT_EQ(OnSmoke.Texture, Scene.FlameTexture) << State;
        EXPECT_EQ(OnOther.Texture, Own) << State;
        // Without this check an unchanged texture could mean that nothing happened. Phase is
        // exactly 0.5 after a tick of 0.01, so the tick's time comes off before the entry and not
        // after it.
        EXPECT_EQ(OnOther.Phase, 0.5f) << "the state was entered, state " << State;
    }
}

PHYSICS_TEST(EffectFire, TheOwnersTweenRateCapsTheGlowUnlessItIsZero)
{
    const struct
    {
        float GlowCap;
        // Uncapped, 19 ticks each add 0.04 and give 0.76, the entering tick included. Capped at
        // 0.5, the glow would pass the limit on the 13th tick, at 0.52.
        float Expected;
    } Cases[] = {{0.0f, 19 * 4.0f * 0.01f}, {0.5f, 0.5f}};
    for (const auto& Case : Cases)
    {
        FFireScene Scene(Game);
        Scene.Source->TweenRate = Case.GlowCap;
        UZETH_MultiMesh& Element = Scene.Particle(0); // ignition: glow from 0 by 4 a second for 0.2 s
        // 19 ticks make 0.19 s, just short of the 0.2 s after which ignition gives way to the
        // flame.
        FEffectScene::Tick(Scene.Fire, 0.01f, 19);
        EXPECT_NEAR(Element.ScaleGlow, Case.Expected, 1e-4f) << Case.GlowCap;
    }
}

PHYSICS_TEST(EffectFire, ReportOneLogsTheParticlesOfTheTickTheDeadIncluded)
{
    // Only a Report of exactly 1 logs, and it does so even for an empty pool.
    const struct
    {
        float Report;
        int32_t Particles;
        const char* Line; // null: nothing logged
    } Cases[] = {
        {1.0f, 3, "Number of Fire Particle in a Fire :3"},
        {1.0f, 0, "Number of Fire Particle in a Fire :0"},
        {2.0f, 3, nullptr},
        {0.0f, 3, nullptr},
    };
    for (const auto& Case : Cases)
    {
        FFireScene Scene(Game);
        Scene.Source->ColorFilter.Y = Case.Report;
        // The first particle's 0.005 s is shorter than the tick, so three are reported while two
        // stay live.
        for (int32_t i = 0; i < Case.Particles; i++)
            Scene.Particle(1).LifeSpan = i == 0 ? 0.005f : 10.0f; // the first dies this tick
        // Drops whatever the setup logged, so the size check below counts this tick alone.
        Scene.Log.Texts.clear();
        FEffectScene::Tick(Scene.Fire, 0.01f);
        if (Case.Line)
        {
            EXPECT_EQ(Scene.Logged(Case.Line), 1) << Case.Report;
            EXPECT_EQ(Scene.Log.Texts.size(), 1u) << Case.Report;
        }
        else
        {
            EXPECT_TRUE(Scene.Log.Texts.empty()) << Case.Report;
        }
        EXPECT_EQ(FEffectScene::Live(Scene.Fire).size(), size_t(Case.Particles > 0 ? Case.Particles - 1 : 0));
    }
}

PHYSICS_TEST(EffectFire, AFireWithoutOwnerOrPoolDoesNothing)
{
    FFireScene Scene(Game);
    Scene.Source->ColorFilter.Y = 1.0f;
    UZETH_MultiMesh& Element = Scene.Particle(0);
    Scene.Fire->SetOwner(nullptr);
    FEffectScene::Tick(Scene.Fire, 0.1f);
    EXPECT_EQ(Element.Angle, 0.0f);
    // Without an owner the particle does not even age, though its state was due.
    EXPECT_EQ(Element.LifeSpan, 10.0f);

    // With the owner back and Report still 1, the absent pool alone can keep the log empty.
    Scene.Fire->SetOwner(Scene.Source);
    Scene.Fire->MultiMesh = nullptr;
    Scene.Log.Texts.clear();
    FEffectScene::Tick(Scene.Fire, 0.1f);
    EXPECT_TRUE(Scene.Log.Texts.empty()) << "no pool, no report";
}
}
