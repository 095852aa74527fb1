// Projectile flight: moves through the level with "HitWall" on each blocked one, bounces with
// what is left of the move, water's drag, MaxSpeed, the way out of the world, and the trail.
#include <gtest/gtest.h>

#include "EffectSceneSupport.h"
#include "VoItemClasses.h"
#include "VoTestRecorderClasses.h"
#include "VoZoneClasses.h"

namespace
{
// The step's riser faces -X at X 0, 24 high: a projectile 4 in radius at X -104 flying 400 a
// second meets it a quarter into a tick of one second.
const FVector BEFORE_RISER(-104.0f, 0.0f, 12.0f);

// A shot of class T, 4 units in radius and height, that collides with the world only, placed
// at At (a far move, as a spawn would do) and flying at Velocity.
template<class T> T* Flying(FEffectScene& Scene, const FVector& At, const FVector& Velocity, bool bPool = false)
{
    T* Made = Scene.Effect<T>(PHYS_Projectile, bPool);
    if (!Made)
        return nullptr;
    Made->SetCollisionSize(4.0f, 4.0f);
    Made->bCollideWorld = 1;
    Made->bMovable = 1;
    EXPECT_TRUE(Scene.Hall.Level->FarMoveActor(Made, At));
    Made->Velocity = Velocity;
    if (auto* Projectile = Cast<AProjectile>(Made))
        Projectile->MaxSpeed = 100000.0f;
    return Made;
}
}

PHYSICS_TEST(EffectProjectile, BlockedMovesRaiseHitWallAndBouncesFlyOn)
{
    FEffectScene Scene(Game);
    struct FCase
    {
        const char* What;
        bool bBounce;
        FEventReaction Reaction;
        size_t HitWalls;
        float EndX; // a shot that stops stands a little short of the riser, at X -6 or so
        float Near;
    } Cases[] = {
        {"a bounce flies on with 0.75 of the step", true, {NAME_HitWall, nullptr, -1, FName("bCollideWorld"), false, false}, 1, 296.0f, 0.5f},
        {"a third blocked move ends the tick", true, {}, 3, -6.0f, 2.0f},
        {"without bBounce the first hit ends the tick", false, {}, 1, -6.0f, 2.0f},
        {"a HitWall that destroys it stops it", true, {NAME_HitWall, nullptr, -1, NAME_None, false, true}, 1, -6.0f, 2.0f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        GTestEvents.Reset();
        if (Case.Reaction.Event != NAME_None)
            GTestEvents.React(Case.Reaction);
        auto* Shot = Flying<ARecordingProjectile>(Scene, BEFORE_RISER, FVector(400.0f, 0.0f, 0.0f));
        ASSERT_NE(Shot, nullptr);
        Shot->bBounce = Case.bBounce;
        Shot->PerformPhysics(1.0f);
        const std::vector<FRecordedEvent> Hits = GTestEvents.Of(NAME_HitWall, Shot);
        EXPECT_EQ(Hits.size(), Case.HitWalls);
        if (!Hits.empty())
        {
            EXPECT_EQ(Hits[0].Parm<FVector>("HitNormal").X, -1.0f);
        }
        EXPECT_NEAR(Shot->Location.X, Case.EndX, Case.Near);
        if (Case.Reaction.bDestroy)
            EXPECT_TRUE(Shot->bDeleteMe);
        else if (!Case.bBounce)
            EXPECT_FLOAT_EQ(Shot->Velocity.X, Shot->Location.X - BEFORE_RISER.X) << "the move it made in its second";
        else
            EXPECT_EQ(Shot->Velocity.X, 400.0f) << "a bouncing projectile keeps its velocity";
    }
}

// A bouncing projectile that its wall turns to falling falls for the rest of the step, and its
// own loop then goes on with the moves the tick has left.
PHYSICS_TEST(EffectProjectile, AWallThatMakesItFallLetsTheLoopGoOn)
{
    FEffectScene Scene(Game);
    GTestEvents.Reset();
    GTestEvents.React({NAME_HitWall, nullptr, PHYS_Falling, NAME_None, false, false});
    auto* Shot = Flying<ARecordingProjectile>(Scene, BEFORE_RISER, FVector(400.0f, 0.0f, 0.0f));
    ASSERT_NE(Shot, nullptr);
    Shot->bBounce = 1;
    Shot->PerformPhysics(1.0f);
    EXPECT_EQ(Shot->Physics, PHYS_Falling);
    EXPECT_GE(GTestEvents.Of(NAME_HitWall, Shot).size(), 2u) << "the projectile's loop moved again";
}

// MaxSpeed holds back projectiles only; water takes a fifth of the zone's fluid friction a
// second, per step.
PHYSICS_TEST(EffectProjectile, SpeedIsLimitedAndWaterSlows)
{
    FEffectScene Scene(Game, ZoneMap());
    auto* Shot = Flying<ARecordingProjectile>(Scene, EFFECT_SPOT, FVector(0.0f, 400.0f, 0.0f));
    auto* Thrown = Flying<ARecordingActor>(Scene, EFFECT_SPOT + FVector(0.0f, 0.0f, 50.0f), FVector(0.0f, 400.0f, 0.0f));
    auto* Wet = Flying<ARecordingProjectile>(Scene, FVector(-512.0f, -200.0f, -128.0f), FVector(0.0f, 100.0f, 0.0f));
    ASSERT_TRUE(Shot && Thrown && Wet);
    Shot->MaxSpeed = 100.0f;
    Scene.Hall.Zone(2)->ZoneFluidFriction = 2.0f;
    ASSERT_EQ(Wet->Region.ZoneNumber, 2);
    for (AActor* Actor : {static_cast<AActor*>(Shot), static_cast<AActor*>(Thrown), static_cast<AActor*>(Wet)})
        Actor->PerformPhysics(0.25f);
    EXPECT_NEAR(Shot->Velocity.Y, 100.0f, 1e-3f);
    EXPECT_NEAR(Thrown->Velocity.Y, 400.0f, 1e-3f);
    EXPECT_NEAR(Wet->Velocity.Y, 90.0f, 1e-3f);
    EXPECT_NEAR(Wet->Location.Y, -200.0f + 22.5f, 1e-3f);
}

// Outside every zone the projectile is destroyed before it moves.
PHYSICS_TEST(EffectProjectile, OutsideTheWorldItIsDestroyed)
{
    FEffectScene Scene(Game, OutsideMap());
    auto* Shot = Flying<ARecordingProjectile>(Scene, FVector(0.0f, 0.0f, -500.0f), FVector(0.0f, 0.0f, 100.0f));
    ASSERT_NE(Shot, nullptr);
    ASSERT_EQ(Shot->Region.ZoneNumber, 0);
    Shot->PerformPhysics(0.1f);
    EXPECT_TRUE(Shot->bDeleteMe);
    EXPECT_EQ(Shot->Location.Z, -500.0f);
}

// Trail pieces do not age while their life is above 1; below it they shrink (tagged: dim) with
// their life and go on the tick after it has run out.
PHYSICS_TEST(EffectProjectile, TrailPiecesAgeOnlyInTheirLastSecond)
{
    FEffectScene Scene(Game);
    auto* Shot = Flying<ARecordingProjectile>(Scene, EFFECT_SPOT, FVector(), true);
    ASSERT_NE(Shot, nullptr);
    UZETH_MultiMesh* Lasting = FEffectScene::Piece(Shot, 3.0f);
    UZETH_MultiMesh* Shrinking = FEffectScene::Piece(Shot, 0.5f);
    UZETH_MultiMesh* Dimming = FEffectScene::Piece(Shot, 0.5f);
    Dimming->bNoSplit = 1;
    Lasting->Location = FVector();
    Lasting->Velocity = FVector(8.0f, 0.0f, 0.0f);
    Lasting->Acceleration = FVector(4.0f, 0.0f, 0.0f);
    FEffectScene::Tick(Shot, 0.25f);
    EXPECT_EQ(Lasting->Location.X, 2.0f) << "moved with the velocity from before the tick";
    EXPECT_EQ(Lasting->Velocity.X, 9.0f);
    EXPECT_FLOAT_EQ(Shrinking->DrawScale, 0.5f / 0.75f);
    EXPECT_EQ(Shrinking->ScaleGlow, 1.0f);
    EXPECT_EQ(Dimming->ScaleGlow, 0.5f);
    EXPECT_EQ(Dimming->DrawScale, 1.0f);
    FEffectScene::Tick(Shot, 0.25f);
    EXPECT_EQ(Dimming->ScaleGlow, 0.25f);
    EXPECT_EQ(Shrinking->LifeSpan, 0.0f);
    EXPECT_EQ(FEffectScene::Live(Shot).size(), 3u);
    FEffectScene::Tick(Shot, 0.25f);
    EXPECT_EQ(FEffectScene::Live(Shot), std::vector<UZETH_MultiMesh*>{Lasting});
    EXPECT_EQ(Lasting->LifeSpan, 3.0f);
    EXPECT_EQ(Lasting->DrawScale, 1.0f);
}
