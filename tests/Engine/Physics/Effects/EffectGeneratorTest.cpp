// The particles of an effect generator: the plain particles and a particle actor without a
// pool, bubbles, pulses, arcs, bursts, darts, the bouncing stream, the vortex and the frame
// animation.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

#include "EffectSceneSupport.h"
#include "Geometry/VoVectorOps.h"

namespace
{
UZETH_MultiMesh* MovingPiece(AActor* Actor, float LifeSpan, const FVector& Location, const FVector& Velocity)
{
    UZETH_MultiMesh* Piece = FEffectScene::Piece(Actor, LifeSpan);
    Piece->Location = Location;
    Piece->Velocity = Velocity;
    Piece->Acceleration = FVector();
    return Piece;
}
}

// Every mode that a generator drives, but mode 16, does nothing without one for owner.
PHYSICS_TEST(EffectGenerator, DrivenModesNeedTheirGenerator)
{
    FEffectScene Scene(Game);
    for (uint8_t Mode : {PHYS_Bubbles, PHYS_Pulse, PHYS_Arc, PHYS_Burst, PHYS_Darting, PHYS_BouncingStream, PHYS_Vortex,
                         PHYS_FrameAnimation})
    {
        SCOPED_TRACE(Mode);
        auto* Actor = Scene.Effect<AEffects>(Mode);
        ASSERT_NE(Actor, nullptr);
        UZETH_MultiMesh* Piece = MovingPiece(Actor, 2.0f, FVector(), FVector(10.0f, 0.0f, 0.0f));
        FEffectScene::Tick(Actor, 0.5f);
        EXPECT_EQ(Piece->Location.X, 0.0f);
        EXPECT_EQ(Piece->LifeSpan, 2.0f);
    }
}

// Mode 16: the speed falls by DeltaSpeed a second before the forces push; in the last second a
// particle shrinks and fades as the generator says; DeltaSize grows it, never below 0.
PHYSICS_TEST(EffectGenerator, ParticlesSlowShrinkAndFade)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_GeneratorParticles);
    ASSERT_NE(Actor, nullptr);
    Generator->DeltaSpeed = 40.0f;
    Generator->Forces = FVector(0.0f, 0.0f, 2.0f);
    Generator->WindForce = FVector(0.0f, 4.0f, 0.0f);
    Generator->MaxScaleGlow = 0.8f;
    struct FCase
    {
        bool bShrink, bFade;
        float DeltaSize, LifeSpan;
        float DrawScale, ScaleGlow;
    } Cases[] = {
        {true, true, 0.0f, 0.5f, 0.5f, 0.4f},
        {false, true, 0.0f, 0.5f, 1.0f, 0.4f},
        {true, false, 0.0f, 0.5f, 0.5f, 1.0f},
        {true, true, 2.0f, 3.0f, 2.0f, 1.0f},
        {true, true, -4.0f, 3.0f, 0.0f, 1.0f},
    };
    for (const FCase& Case : Cases)
    {
        Generator->bShrinkWithLife = Case.bShrink;
        Generator->bFadeWithLife = Case.bFade;
        Generator->DeltaSize = Case.DeltaSize;
        UZETH_MultiMesh* Piece = MovingPiece(Actor, Case.LifeSpan, FVector(), FVector(100.0f, 0.0f, 0.0f));
        Piece->Acceleration = FVector(0.0f, 0.0f, 6.0f);
        FEffectScene::Tick(Actor, 0.5f);
        EXPECT_FLOAT_EQ(Piece->Velocity.X, 80.0f);
        EXPECT_FLOAT_EQ(Piece->Velocity.Y, 2.0f);
        EXPECT_FLOAT_EQ(Piece->Velocity.Z, 4.0f);
        EXPECT_FLOAT_EQ(Piece->Location.X, 40.0f);
        EXPECT_FLOAT_EQ(Piece->DrawScale, Case.DrawScale);
        EXPECT_FLOAT_EQ(Piece->ScaleGlow, Case.ScaleGlow);
        UZETH_MultiMesh::FreeElement(Piece);
    }
}

// Without a pool the actor is the particle: it flies without collision, and in its last second
// shrinks and fades by its life's share; without a generator there is no drag and no force.
PHYSICS_TEST(EffectGenerator, AParticleWithoutAPoolMovesItself)
{
    FEffectScene Scene(Game);
    auto* Particle = Scene.Effect<AEffects>(PHYS_GeneratorParticles, false);
    ASSERT_NE(Particle, nullptr);
    const FVector Start = Particle->Location;
    Particle->Velocity = FVector(0.0f, 0.0f, -10000.0f);
    Particle->LifeSpan = 0.5f;
    Particle->DrawScale = 2.0f;
    Particle->ScaleGlow = 0.8f;
    Particle->PerformPhysics(0.5f);
    EXPECT_EQ(Particle->Location.Z, Start.Z - 5000.0f) << "through the floor: no collision";
    EXPECT_EQ(Particle->Velocity.Z, -10000.0f);
    EXPECT_FLOAT_EQ(Particle->DrawScale, 1.0f);
    EXPECT_FLOAT_EQ(Particle->ScaleGlow, 0.4f);
}

// Mode 19: a bubble that rises through SeedLocation.Z pops there: it takes the surface texture
// for 0.08 s, grows and rises slowly, and the generator learns where; without a surface
// texture it vanishes at once.
PHYSICS_TEST(EffectGenerator, BubblesPopAtTheSurface)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_Bubbles);
    ASSERT_NE(Actor, nullptr);
    UTexture* Surface = FEffectScene::Texture("Surface");
    Generator->SeedLocation = FVector(0.0f, 0.0f, 100.0f);
    Generator->SpecialTexture = Surface;
    UZETH_MultiMesh* Bubble = MovingPiece(Actor, 3.0f, FVector(5.0f, 0.0f, 98.0f), FVector(0.0f, 0.0f, 50.0f));
    FEffectScene::Tick(Actor, 0.05f);
    EXPECT_EQ(Bubble->Location.Z, 100.0f);
    EXPECT_EQ(Bubble->Texture, Surface);
    EXPECT_EQ(Bubble->Velocity.Size(), 0.0f);
    EXPECT_NEAR(Bubble->LifeSpan, 0.03f, 1e-6f);
    EXPECT_TRUE(Generator->bMMEvent);
    EXPECT_EQ(Generator->MMEventLocation.X, 5.0f);
    EXPECT_EQ(Generator->MMEventLocation.Z, 100.0f);
    const float Size = Bubble->DrawScale;
    FEffectScene::Tick(Actor, 0.02f);
    EXPECT_FLOAT_EQ(Bubble->DrawScale, Size + 0.006f);
    EXPECT_FLOAT_EQ(Bubble->Location.Z, 100.2f);
    FEffectScene::Tick(Actor, 0.02f);
    EXPECT_FALSE(FEffectScene::IsLive(Actor, Bubble));

    Generator->SpecialTexture = nullptr;
    Generator->bMMEvent = 0;
    UZETH_MultiMesh* Plain = MovingPiece(Actor, 3.0f, FVector(0.0f, 0.0f, 98.0f), FVector(0.0f, 0.0f, 50.0f));
    Plain->Texture = Surface;
    FEffectScene::Tick(Actor, 0.05f);
    EXPECT_FALSE(FEffectScene::IsLive(Actor, Plain));
    EXPECT_FALSE(Generator->bMMEvent);
}

// Under water a bubble wobbles: its sideways velocity follows its acceleration, which turns
// against it; it glows at half strength, dimming with its life in its last second.
PHYSICS_TEST(EffectGenerator, BubblesWobbleAsTheyRise)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_Bubbles);
    ASSERT_NE(Actor, nullptr);
    Generator->SeedLocation = FVector(0.0f, 0.0f, 1000.0f);
    Generator->SpecialTexture = FEffectScene::Texture("Surface");
    UZETH_MultiMesh* Bubble = MovingPiece(Actor, 0.5f, FVector(), FVector(8.0f, 0.0f, 20.0f));
    Bubble->Acceleration = FVector(4.0f, 0.0f, 2.0f);
    FEffectScene::Tick(Actor, 0.5f);
    EXPECT_EQ(Bubble->Location.X, 4.0f);
    EXPECT_EQ(Bubble->Velocity.X, 6.0f);
    EXPECT_EQ(Bubble->Velocity.Z, 21.0f);
    EXPECT_EQ(Bubble->Acceleration.X, -6.0f);
    EXPECT_EQ(Bubble->Acceleration.Z, 0.0f);
    EXPECT_EQ(Bubble->ScaleGlow, 0.25f);
    EXPECT_EQ(Bubble->DrawScale, 0.5f);
}

// Mode 20: with its life passing 4, 3.5, 2 and 1.5 a piece is drawn to its anchor, pushed off,
// drawn, pushed and drawn again; at the end it begins again from Vect1, Vect2 and Use1.
PHYSICS_TEST(EffectGenerator, PulsesAlternateAndBeginAgain)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_Pulse);
    ASSERT_NE(Actor, nullptr);
    UZETH_MultiMesh* Piece = MovingPiece(Actor, 5.0f, FVector(), FVector());
    Piece->Acceleration = FVector(100000.0f, 0.0f, 0.0f); // the anchor, far along +X
    Piece->Vect1 = FVector(1.0f, 2.0f, 3.0f);
    Piece->Vect2 = FVector(0.0f, 0.0f, 9.0f);
    Piece->Use1 = 4.5f;
    const float Dt = 0.25f;
    std::string Pulls;
    for (int32_t Tick = 0; Tick < 19; Tick++)
    {
        const float Before = Piece->Velocity.X;
        FEffectScene::Tick(Actor, Dt);
        Pulls += Piece->Velocity.X / (1.0f - Dt) > Before ? '+' : '-';
        if (Tick == 0)
        {
            EXPECT_FLOAT_EQ(Piece->ScaleGlow, 0.25f) << "past 4 it glows up";
        }
        if (Tick == 8)
        {
            EXPECT_FLOAT_EQ(Piece->ScaleGlow, 2.75f);
        }
    }
    // Life after each tick: 4.75 ... 4.0 | 3.75 3.5 | 3.25 ... 2.0 | 1.75 1.5 | 1.25 ... 0.25
    EXPECT_EQ(Pulls, "++++--++++++--+++++");
    FEffectScene::Tick(Actor, Dt);
    EXPECT_EQ(Piece->LifeSpan, 4.5f);
    EXPECT_EQ(Piece->Location.X, 1.0f);
    EXPECT_EQ(Piece->Velocity.Z, 9.0f);
    EXPECT_TRUE(FEffectScene::IsLive(Actor, Piece));
}

// Mode 22: the direction is the generator's Acceleration.X truncated and read as a signed
// 16-bit number; with direction 1 a piece whose Phase turns negative is killed, and a Rate
// below 1 in size dims the glow by it.
PHYSICS_TEST(EffectGenerator, ArcsKeepToTheirHalfAndDimBySlowRates)
{
    FEffectScene Scene(Game);
    struct FCase
    {
        const char* What;
        float AccelerationX, Rate, Phase;
        bool bLive;
        float PhaseAfter, ScaleGlow;
    } Cases[] = {
        {"direction 1 kills a negative phase", 1.9f, -1.0f, 0.1f, false, -0.125f, 1.0f},
        {"no direction: both halves", -0.9f, -1.0f, 0.1f, true, -0.125f, 1.0f},
        {"65537 is 1 in 16 bits", 65537.0f, -1.0f, 0.1f, false, -0.125f, 1.0f},
        {"direction -1 kills a positive phase", -1.0f, 1.0f, -0.1f, false, 0.125f, 1.0f},
        {"out of the int range: no direction", 3e9f, -1.0f, 0.1f, true, -0.125f, 1.0f},
        {"rate 0.5 halves the glow", 0.0f, 0.5f, 0.0f, true, 0.125f, 0.5f},
        {"near the end the pace is 0.2", 0.0f, 1.0f, 0.9f, true, 0.95f, 0.1f},
        {"past the end", 0.0f, 4.0f, 0.9f, false, 1.1f, -0.2f},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        AZETH_Generator* Generator = nullptr;
        auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_Arc);
        ASSERT_NE(Actor, nullptr);
        Generator->Acceleration = FVector(Case.AccelerationX, 0.0f, Case.Rate);
        UZETH_MultiMesh* Piece = FEffectScene::Piece(Actor, 5.0f);
        Piece->Phase = Case.Phase;
        Piece->Vect1 = FVector(0.0f, 0.0f, 10.0f);
        Piece->Vect2 = FVector(100.0f, 0.0f, 0.0f);
        FEffectScene::Tick(Actor, 0.25f);
        EXPECT_EQ(FEffectScene::IsLive(Actor, Piece), Case.bLive);
        EXPECT_NEAR(Piece->Phase, Case.PhaseAfter, 1e-6f);
        EXPECT_NEAR(Piece->ScaleGlow, Case.ScaleGlow, 1e-6f);
        const float T = Piece->Phase;
        EXPECT_NEAR(Piece->Location.X, Generator->Location.X + 100.0f * T, 1e-3f);
        EXPECT_NEAR(Piece->Location.Z, Generator->Location.Z + 10.0f * (1.0f + 4.0f * T * T), 1e-3f);
    }
}

// Mode 25: a piece grows until its life falls to 1, then bursts: tagged, half a second left,
// pushed toward MMEventLocation and fading with the generator's glow. A piece that came without
// a life span never bursts and never goes.
PHYSICS_TEST(EffectGenerator, PiecesBurstOnExpiry)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_Burst);
    ASSERT_NE(Actor, nullptr);
    Generator->DeltaSize = 2.0f;
    Generator->MaxScaleGlow = 0.6f;
    Generator->MMEventLocation = FVector(0.0f, 0.0f, 10.0f);
    UZETH_MultiMesh* Burst = MovingPiece(Actor, 1.2f, FVector(), FVector(4.0f, 0.0f, 0.0f));
    UZETH_MultiMesh* Lifeless = MovingPiece(Actor, 0.0f, FVector(), FVector(4.0f, 0.0f, 0.0f));
    FEffectScene::Tick(Actor, 0.25f);
    EXPECT_TRUE(Burst->bNoSplit);
    EXPECT_FLOAT_EQ(Burst->LifeSpan, 0.25f);
    EXPECT_FLOAT_EQ(Burst->ScaleGlow, 0.6f);
    EXPECT_FLOAT_EQ(Burst->DrawScale, 1.5f);
    EXPECT_NEAR(Burst->Acceleration.Z, 300.0f, 30.0f + 1e-3f);
    EXPECT_NEAR((Burst->Acceleration - FVector(0.0f, 0.0f, 300.0f)).Size(), 30.0f, 1e-3f);
    FEffectScene::Tick(Actor, 0.25f);
    EXPECT_FALSE(FEffectScene::IsLive(Actor, Burst));
    FEffectScene::Tick(Actor, 0.25f, 20);
    EXPECT_TRUE(FEffectScene::IsLive(Actor, Lifeless));
    EXPECT_FALSE(Lifeless->bNoSplit);
    EXPECT_EQ(Lifeless->LifeSpan, 0.0f);
    EXPECT_FLOAT_EQ(Lifeless->DrawScale, 12.0f);
}

// Mode 26: three ticks in ten a piece darts: a new velocity of 200 and a push of 500 sideways
// and up to 500 down.
PHYSICS_TEST(EffectGenerator, PiecesDart)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_Darting);
    ASSERT_NE(Actor, nullptr);
    UZETH_MultiMesh* Piece = MovingPiece(Actor, 100.0f, FVector(), FVector(1.0f, 0.0f, 0.0f));
    int32_t Darts = 0;
    for (int32_t Tick = 0; Tick < 40; Tick++)
    {
        const FVector Before = Piece->Acceleration;
        FEffectScene::Tick(Actor, 0.01f);
        if (SameVector(Before, Piece->Acceleration))
            continue;
        Darts++;
        EXPECT_NEAR(Piece->Velocity.Size(), 200.0f, 1e-3f);
        EXPECT_LE(Piece->Acceleration.Z, 0.0f);
        EXPECT_GE(Piece->Acceleration.Z, -500.0f);
        EXPECT_LE(Piece->Acceleration.Size2D(), 500.0f + 1e-3f);
        EXPECT_GE(Piece->ScaleGlow, 0.0f);
        EXPECT_LE(Piece->ScaleGlow, 1.0f);
    }
    EXPECT_GT(Darts, 4);
    EXPECT_LT(Darts, 25);
}

// Mode 28: within reach a piece is held on the generator's forward line; the first tick beyond
// it mirrors its velocity in the plane with normal WindDir, and later ticks draw it toward 100
// units off that plane's point, widening.
PHYSICS_TEST(EffectGenerator, TheStreamBouncesOnceThenIsDrawnToItsTarget)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_BouncingStream);
    ASSERT_NE(Actor, nullptr);
    const FVector G = Generator->Location;
    Generator->Rotation = FRotator(0, 16384, 0); // facing +Y
    Generator->MMEventLocation = G + FVector(0.0f, 200.0f, 0.0f);
    Generator->WindDir = FVector(0.0f, -1.0f, 0.0f);
    UZETH_MultiMesh* Held = MovingPiece(Actor, 3.0f, G + FVector(3.0f, 100.0f, 0.0f), FVector());
    UZETH_MultiMesh* Beyond = MovingPiece(Actor, 3.0f, G + FVector(0.0f, 160.0f, 0.0f), FVector(5.0f, 50.0f, 0.0f));
    Beyond->Use1 = 0.0f;
    FEffectScene::Tick(Actor, 0.1f);
    EXPECT_NEAR(Held->Acceleration.X, -300.0f, 1e-2f) << "back onto the line";
    EXPECT_NEAR(Held->Acceleration.Y, 4.5f, 0.1f) << "to where the line is as far out as the piece";
    EXPECT_EQ(Held->ColorFilter.Y, 1.0f);
    EXPECT_LE(Held->ColorFilter.X, 0.6f);
    EXPECT_EQ(Held->ScaleGlow, 0.25f);
    EXPECT_EQ(Beyond->Velocity.Y, -50.0f);
    EXPECT_EQ(Beyond->Velocity.X, 5.0f);
    EXPECT_EQ(Beyond->Use1, 1.0f);
    EXPECT_EQ(Beyond->DrawScale, 2.0f);
    FEffectScene::Tick(Actor, 0.1f);
    EXPECT_EQ(Beyond->Velocity.Y, -50.0f) << "mirrored once only";
    EXPECT_FLOAT_EQ(Beyond->Acceleration.Y, (G.Y + 100.0f) - Beyond->Location.Y);
    EXPECT_FLOAT_EQ(Beyond->DrawScale, 3.0f);
}

// Mode 31: pieces spin by Vect1 a second, truncated toward zero (a sum past the int range
// gives INT32_MIN), and untagged ones are drawn in toward the generator's axis as they rise.
PHYSICS_TEST(EffectGenerator, TheVortexSpinsAndDrawsIn)
{
    FEffectScene Scene(Game);
    AZETH_Generator* Generator = nullptr;
    auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_Vortex);
    ASSERT_NE(Actor, nullptr);
    const FVector G = Generator->Location;
    UZETH_MultiMesh* Free = MovingPiece(Actor, 3.0f, G + FVector(10.0f, -4.0f, 0.0f), FVector());
    Free->Rotation = FRotator(100, 65000, 7);
    Free->Vect1 = FVector(1001.0f, -1001.0f, 1e10f);
    UZETH_MultiMesh* Tagged = MovingPiece(Actor, 3.0f, G + FVector(10.0f, 0.0f, 0.0f), FVector());
    Tagged->bNoSplit = 1;
    Tagged->Acceleration = FVector(0.0f, 0.0f, -8.0f);
    FEffectScene::Tick(Actor, 0.5f);
    EXPECT_EQ(Free->Rotation.Yaw, 65500);
    EXPECT_EQ(Free->Rotation.Pitch, -400);
    EXPECT_EQ(Free->Rotation.Roll, INT32_MIN);
    EXPECT_EQ(Free->Acceleration.X, -500.0f);
    EXPECT_EQ(Free->Acceleration.Y, 200.0f);
    EXPECT_EQ(Free->Acceleration.Z, 500.0f);
    EXPECT_EQ(Free->Velocity.Z, 250.0f);
    EXPECT_EQ(Free->ScaleGlow, 0.5f);
    EXPECT_EQ(Tagged->Acceleration.X, 0.0f);
    EXPECT_EQ(Tagged->Velocity.Z, -4.0f);
}

// Mode 33: one frame a tick. With eight frames an untagged piece loops 0..3 and a tagged one
// 4..7; other counts loop over all; a frame outside the eight shows nothing new, the piece
// still moving. No piece ever goes.
PHYSICS_TEST(EffectGenerator, FramesAnimateOnePerTick)
{
    FEffectScene Scene(Game);
    struct FCase
    {
        const char* What;
        int32_t Frames;
        bool bTagged;
        float Phase;
        const char* Shown; // the frame shown after each of five ticks, '.' for none new
    } Cases[] = {
        {"eight, untagged", 8, false, 0.0f, "12301"},
        {"eight, tagged", 8, true, 4.0f, "56745"},
        {"five", 5, false, 0.0f, "12340"},
        {"twelve: frames past the eight show nothing", 12, false, 5.0f, "67..."},
        {"a negative phase shows nothing", 5, false, -3.0f, "..012"},
        {"none: the piece faces its flight", 0, false, 0.0f, "....."},
        {"fewer than none: it only flies", -1, false, 0.0f, "....."},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.What);
        AZETH_Generator* Generator = nullptr;
        auto* Actor = Scene.Driven<AEffects>(Generator, PHYS_FrameAnimation);
        ASSERT_NE(Actor, nullptr);
        Generator->NumAnimTextures = Case.Frames;
        for (int32_t i = 0; i < 8; i++)
            Generator->AnimTexture[i] = FEffectScene::Texture(("Frame" + std::to_string(i)).c_str());
        UZETH_MultiMesh* Piece = MovingPiece(Actor, 0.0f, FVector(), FVector(0.0f, 10.0f, 0.0f));
        Piece->Phase = Case.Phase;
        Piece->bNoSplit = Case.bTagged;
        std::string Shown;
        for (int32_t Tick = 0; Tick < 5; Tick++)
        {
            Piece->Texture = nullptr;
            FEffectScene::Tick(Actor, 0.1f);
            Shown += Piece->Texture ? Piece->Texture->GetName()[5] : '.';
        }
        EXPECT_EQ(Shown, Case.Shown);
        EXPECT_FLOAT_EQ(Piece->Location.Y, 5.0f);
        EXPECT_TRUE(FEffectScene::IsLive(Actor, Piece));
        EXPECT_EQ(Piece->Rotation.Yaw, Case.Frames == 0 ? FVector(0.0f, 1.0f, 0.0f).Rotation().Yaw : 0);
    }
}
