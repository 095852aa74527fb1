// The particles of an effect generator that live by their own life span: plain generator
// particles (also a single particle actor without a pool), bubbles rising to a surface, bursts
// on expiry, random darting and frame animation.
#include <type_traits>

#include "VoEffectPhysics.h"

namespace
{
// What a generator gives its particles in mode 16; without one the particle shrinks and fades
// with life under no force, at its actor's own brightness.
struct FParticleRules
{
    bool bShrink = true;
    bool bFade = true;
    FVector Force;
    float Drag = 0.0f;
    float Grow = 0.0f;
    float Glow = 0.0f;
};

FParticleRules ParticleRules(const AActor& Actor)
{
    FParticleRules Rules;
    Rules.Glow = Actor.ScaleGlow;
    if (const AZETH_Generator* Generator = DrivingGenerator(Actor))
    {
        Rules.bShrink = Generator->bShrinkWithLife != 0;
        Rules.bFade = Generator->bFadeWithLife != 0;
        Rules.Force = Generator->Forces + Generator->WindForce;
        Rules.Drag = Generator->DeltaSpeed;
        Rules.Grow = Generator->DeltaSize;
        Rules.Glow = Generator->MaxScaleGlow;
    }
    return Rules;
}

// The speed falls by Drag a second, then the forces push and the particle moves.
void DragAndPush(FVector& Velocity, FVector& Location, const FVector& Acceleration, const FParticleRules& Rules,
                 float DeltaTime)
{
    const float Speed = Velocity.Size();
    if (Speed > 0.0f)
        Velocity = Velocity - Velocity * (Rules.Drag / Speed * DeltaTime);
    Velocity = Velocity + (Acceleration + Rules.Force) * DeltaTime;
    Location = Location + Velocity * DeltaTime;
}

// Shows frame Phase of the generator's eight; a frame outside them shows nothing new.
void ShowFrame(UZETH_MultiMesh& Piece, const AZETH_Generator& Generator)
{
    const int32_t Frame = appTrunc(Piece.Phase);
    constexpr int32_t FrameCount = std::extent_v<decltype(AZETH_Generator::AnimTexture)>;
    if (Frame >= 0 && Frame < FrameCount)
        Piece.Texture = Generator.AnimTexture[Frame];
}
}

void AActor::PhysicsGeneratorParticles(float DeltaTime)
{
    const FParticleRules Rules = ParticleRules(*this);
    if (!MultiMesh)
    {
        DragAndPush(Velocity, Location, Acceleration, Rules, DeltaTime);
        if (LifeSpan > 0.0f && LifeSpan < 1.0f)
        {
            if (Rules.bFade)
                ScaleGlow *= LifeShare(LifeSpan, DeltaTime);
            if (Rules.bShrink)
                DrawScale *= LifeShare(LifeSpan, DeltaTime);
        }
        return;
    }
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        DragAndPush(Piece.Velocity, Piece.Location, Piece.Acceleration, Rules, DeltaTime);
        const float Life = Piece.LifeSpan;
        if (Life > 0.0f && Life < 1.0f)
        {
            if (Rules.bShrink)
                Piece.DrawScale = LifeShare(Life, DeltaTime) * Piece.DrawScale;
            if (Rules.bFade)
                Piece.ScaleGlow = Life * Rules.Glow;
        }
        Piece.DrawScale += Rules.Grow * DeltaTime;
        if (Piece.DrawScale < 0.0f)
            Piece.DrawScale = 0.0f;
        return CountDown(Piece, DeltaTime);
    });
}

// A bubble rises and wobbles up to the generator's SeedLocation.Z; there it pops: it takes the
// surface texture for 0.08 s and tells the generator where, or vanishes when there is none.
void AActor::PhysicsBubbles(float DeltaTime)
{
    AZETH_Generator* Generator = DrivingGenerator(*this);
    if (!Generator)
        return;
    const float SurfaceZ = Generator->SeedLocation.Z;
    UTexture* Surface = Generator->SpecialTexture;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Bubble) {
        if (Bubble.Texture == Surface)
        {
            Bubble.DrawScale = static_cast<float>(Bubble.DrawScale + 0.3 * DeltaTime);
            Bubble.Location.Z += 10.0f * DeltaTime;
            return CountDown(Bubble, DeltaTime);
        }
        Bubble.Location = Bubble.Location + Bubble.Velocity * DeltaTime;
        const float Life = Bubble.LifeSpan;
        if (Life > 0.0f && Life < 1.0f)
        {
            Bubble.DrawScale = LifeShare(Life, DeltaTime) * Bubble.DrawScale;
            Bubble.ScaleGlow = static_cast<float>(0.5 * Life);
        }
        else
            Bubble.ScaleGlow = 0.5f;
        FVector& Velocity = Bubble.Velocity;
        Velocity.X = Velocity.X - Velocity.X * DeltaTime + Bubble.Acceleration.X * DeltaTime;
        Velocity.Y = Velocity.Y - Velocity.Y * DeltaTime + Bubble.Acceleration.Y * DeltaTime;
        Velocity.Z += Bubble.Acceleration.Z * DeltaTime;
        Bubble.Acceleration = FVector(-Velocity.X, -Velocity.Y, 0.0f);
        if (Bubble.Location.Z > SurfaceZ)
        {
            if (Surface)
            {
                Bubble.Location.Z = SurfaceZ;
                Bubble.Texture = Surface;
                Bubble.LifeSpan = 0.08f;
                Bubble.Velocity = FVector();
                Generator->MMEventLocation = Bubble.Location;
                Generator->bMMEvent = 1;
            }
            else
                Bubble.LifeSpan = 0.001f;
        }
        return CountDown(Bubble, DeltaTime);
    });
}

// A piece flies and grows until its life falls to 1; then it bursts: half a second more under a
// random push toward the generator's MMEventLocation, fading as it goes. A piece that came
// without a life span never bursts.
void AActor::PhysicsBurst(float DeltaTime)
{
    const AZETH_Generator* Generator = DrivingGenerator(*this);
    if (!Generator)
        return;
    const float Grow = Generator->DeltaSize * DeltaTime;
    const float Glow = Generator->MaxScaleGlow;
    const FVector Event = Generator->MMEventLocation;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        MoveThenAccelerate(Piece, DeltaTime);
        Piece.DrawScale += Grow;
        if (!IsTagged(Piece) && Piece.LifeSpan > 0.0f)
        {
            Piece.LifeSpan -= DeltaTime;
            if (Piece.LifeSpan <= 1.0f)
            {
                Piece.Acceleration = 30.0f * RandomUnitVector() + 30.0f * Event;
                SetTagged(Piece, true);
                Piece.LifeSpan = 0.5f;
            }
        }
        if (!IsTagged(Piece))
            return true;
        Piece.ScaleGlow = 2.0f * Piece.LifeSpan * Glow;
        return CountDown(Piece, DeltaTime);
    });
}

// Three ticks in ten a piece darts off in a new direction, pulled down by a random amount.
void AActor::PhysicsDarting(float DeltaTime)
{
    if (!DrivingGenerator(*this))
        return;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        MoveThenAccelerate(Piece, DeltaTime);
        Piece.Rotation = Piece.Velocity.Rotation();
        if (appRandFloat() < 0.3)
        {
            // Directions from the unit ball, drawn again at its centre, which has none.
            Piece.Acceleration = 500.0f * RandomUnitVector();
            Piece.Acceleration.Z = appRandFloat() * -500.0f;
            Piece.Velocity = 200.0f * RandomUnitVector();
        }
        Piece.ScaleGlow = Piece.LifeSpan < 0.5f ? 2.0f * Piece.LifeSpan : appRandFloat();
        return CountDown(Piece, DeltaTime);
    });
}

// One frame a tick from the generator's AnimTexture: with eight frames an untagged piece loops
// over 0..3 and a tagged one over 4..7; with N others over 0..N-1. Pieces are never freed.
void AActor::PhysicsFrameAnimation(float DeltaTime)
{
    const AZETH_Generator* Generator = DrivingGenerator(*this);
    if (!Generator)
        return;
    const int32_t Frames = Generator->NumAnimTextures;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        Integrate(Piece, DeltaTime);
        if (Frames == 0)
            Piece.Rotation = Piece.Velocity.Rotation();
        else if (Frames > 0)
        {
            Piece.Phase += 1.0f;
            const float LoopEnd = Frames == 8 ? (IsTagged(Piece) ? 8.0f : 4.0f) : static_cast<float>(Frames);
            if (Piece.Phase >= LoopEnd)
                Piece.Phase = Frames == 8 ? LoopEnd - 4.0f : 0.0f;
            ShowFrame(Piece, *Generator);
        }
        return true;
    });
}
