// The element-list modes that move, fade and age the pieces of an effect by fixed rules: the
// colour shift, the glows, the linear fade, the generator's forces, settling on the floor, the
// timed fades, the flicker and the sinking pieces.
#include <algorithm>

#include "VoEffectPhysics.h"

AZETH_Generator* DrivingGenerator(const AActor& Actor)
{
    return Cast<AZETH_Generator>(Actor.Owner);
}

void AActor::PhysicsColourShift(float DeltaTime)
{
    const float OwnClimb = Velocity.Z;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        FVector& Colour = Piece.ColorFilter;
        if (Colour.Y > Colour.Z)
            Colour.Y -= 8.0f * DeltaTime;
        else
        {
            Colour.Z += DeltaTime;
            Colour.Y = Colour.Z;
        }
        Piece.Location = Piece.Location + Piece.Velocity * DeltaTime;
        Piece.Velocity.X += Piece.Acceleration.X * DeltaTime;
        Piece.Velocity.Y += Piece.Acceleration.Y * DeltaTime;
        Piece.Velocity.Z += Piece.Acceleration.Z * DeltaTime - OwnClimb * DeltaTime;
        Piece.DrawScale += DeltaTime;
        Piece.ScaleGlow -= DeltaTime;
        return CountDown(Piece, DeltaTime);
    });
}

namespace
{
// Modes 29 and 30: a piece glows up to full brightness, dims in its last half second and,
// with a Growth, swells as it ages. Pieces without a life span are left alone.
template<bool bGrows> void GlowPieces(AActor& Actor, float DeltaTime)
{
    if (!Actor.Owner)
        return;
    const double Growth = static_cast<double>(std::min(1.0f, Actor.Acceleration.Z)) + 0.5;
    ForEachPiece(Actor, [&](UZETH_MultiMesh& Piece) {
        if (Piece.LifeSpan <= 0.0f)
            return true;
        if (Piece.LifeSpan < 0.5f)
            Piece.ScaleGlow = static_cast<float>(std::max(0.0, Piece.ScaleGlow - 2.0 * DeltaTime));
        else
            Piece.ScaleGlow = static_cast<float>(std::min(1.0, Piece.ScaleGlow + 8.0 * DeltaTime));
        Piece.LifeSpan -= DeltaTime;
        if constexpr (bGrows)
            Piece.DrawScale = static_cast<float>(Piece.DrawScale + Growth * DeltaTime);
        return Piece.LifeSpan > 0.0f;
    });
}

// Modes 38, 40 and 41: a piece keeps its look until its last second, then dims and shrinks by
// 0.2 a second; it goes when its life, brightness or size is spent.
void FadeInLastSecond(AActor& Actor, float DeltaTime)
{
    ForEachPiece(Actor, [&](UZETH_MultiMesh& Piece) {
        if (Piece.LifeSpan <= 0.0f)
            return true;
        Piece.LifeSpan -= DeltaTime;
        if (Piece.LifeSpan <= 0.0f || Piece.ScaleGlow <= 0.0f || Piece.DrawScale <= 0.0f)
            return false;
        if (Piece.LifeSpan < 1.0f)
        {
            Piece.ScaleGlow = static_cast<float>(Piece.ScaleGlow - 0.2 * DeltaTime);
            Piece.DrawScale = static_cast<float>(Piece.DrawScale - 0.2 * DeltaTime);
        }
        return true;
    });
}

// Modes 44 and 45: plain flight to the end of the piece's life.
void FlyOutLife(AActor& Actor, float DeltaTime)
{
    ForEachPiece(Actor, [&](UZETH_MultiMesh& Piece) {
        Integrate(Piece, DeltaTime);
        return Age(Piece, DeltaTime);
    });
}
}

void AActor::PhysicsGlowGrow(float DeltaTime)
{
    GlowPieces<true>(*this, DeltaTime);
}

void AActor::PhysicsGlow(float DeltaTime)
{
    GlowPieces<false>(*this, DeltaTime);
}

// The piece lives on its brightness: it goes once ScaleGlow is below 0, not at 0.
void AActor::PhysicsLinearFade(float DeltaTime)
{
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        Piece.Location = Piece.Location + Piece.Velocity * DeltaTime;
        Piece.ScaleGlow -= Piece.Phase * DeltaTime;
        Piece.DrawScale += Piece.Angle * DeltaTime;
        return Piece.ScaleGlow >= 0.0f;
    });
}

void AActor::PhysicsGeneratorForces(float DeltaTime)
{
    FVector Force;
    bool bFade = true;
    if (const AZETH_Generator* Generator = DrivingGenerator(*this))
    {
        Force = Generator->Forces + Generator->WindForce;
        bFade = Generator->bFadeWithLife != 0;
    }
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        Piece.Velocity = Piece.Velocity + (Piece.Acceleration + Force) * DeltaTime;
        Piece.Location = Piece.Location + Piece.Velocity * DeltaTime;
        if (bFade && Piece.LifeSpan > 0.0f && Piece.LifeSpan < 1.0f)
            Piece.ScaleGlow = Piece.LifeSpan;
        return CountDown(Piece, DeltaTime);
    });
}

// Pieces fall to their generator's height, stop dead there and shrink away.
void AActor::PhysicsSettleOnFloor(float DeltaTime)
{
    const AZETH_Generator* Generator = DrivingGenerator(*this);
    if (!Generator)
        return;
    const float FloorZ = Generator->Location.Z;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        Integrate(Piece, DeltaTime);
        if (Piece.Location.Z < FloorZ)
        {
            Piece.Location.Z = FloorZ;
            Piece.Velocity = FVector();
            Piece.Acceleration = FVector();
            SetTagged(Piece, true);
        }
        if (!IsTagged(Piece))
            return true;
        Piece.DrawScale = static_cast<float>(Piece.DrawScale - 0.2 * DeltaTime);
        return Piece.DrawScale > 0.0f;
    });
}

void AActor::PhysicsGame38(float DeltaTime)
{
    FadeInLastSecond(*this, DeltaTime);
}

void AActor::PhysicsGame40(float DeltaTime)
{
    FadeInLastSecond(*this, DeltaTime);
}

void AActor::PhysicsGame41(float DeltaTime)
{
    FadeInLastSecond(*this, DeltaTime);
}

// The piece shines with what is left of its life, in a random red and blue, and goes at the end
// of it even when it came with none.
void AActor::PhysicsFlicker(float DeltaTime)
{
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        Integrate(Piece, DeltaTime);
        Piece.ScaleGlow = Piece.LifeSpan;
        Piece.ColorFilter.X = appRandFloat();
        Piece.ColorFilter.Z = appRandFloat();
        return Age(Piece, DeltaTime);
    });
}

void AActor::PhysicsGame44(float DeltaTime)
{
    FlyOutLife(*this, DeltaTime);
}

void AActor::PhysicsGame45(float DeltaTime)
{
    FlyOutLife(*this, DeltaTime);
}

void AActor::PhysicsSink(float DeltaTime)
{
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        Piece.Location.Z -= 30.0f * DeltaTime;
        Piece.ScaleGlow -= 0.5f * DeltaTime;
        return CountDown(Piece, DeltaTime);
    });
}
