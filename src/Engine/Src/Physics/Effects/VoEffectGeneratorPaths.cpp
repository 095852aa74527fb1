// The particles of an effect generator that follow a shape: pulsing around an anchor, arcs
// about the generator, a stream that bounces off a surface, and a spinning vortex.
#include <cmath>
#include <cstdint>

#include "Geometry/VoVectorOps.h"
#include "VoEffectPhysics.h"

// A piece swings toward and away from its anchor (its Acceleration) as its life passes 4,
// 3.5, 2 and 1.5 seconds, and begins again from Vect1 and Vect2 when it is over: pieces are
// recycled, never freed.
void AActor::PhysicsPulse(float DeltaTime)
{
    if (!DrivingGenerator(*this))
        return;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        const float Life = Piece.LifeSpan - DeltaTime;
        Piece.LifeSpan = Life;
        const FVector Pull = (Piece.Acceleration - Piece.Location) * DeltaTime;
        const bool bDrawn = Life < 1.5f || (Life >= 2.0f && Life < 3.5f) || Life >= 4.0f;
        FVector Velocity = bDrawn ? Piece.Velocity + Pull : Piece.Velocity - Pull;
        Velocity = Velocity - Velocity * DeltaTime;
        Piece.Velocity = Velocity;
        Piece.Location = Piece.Location + Velocity * DeltaTime;
        Piece.ScaleGlow = Life > 4.0f ? 1.0f - (Life - 4.0f) : Life;
        if (Life <= 0.0f)
        {
            Piece.Location = Piece.Vect1;
            Piece.Velocity = Piece.Vect2;
            Piece.LifeSpan = Piece.Use1;
        }
        return true;
    });
}

// A piece travels its Phase from -1 to 1 along the arc Vect1 x (1 + 4t^2) + Vect2 x t about the
// generator, slowing toward the ends, at the generator's Acceleration.Z; with Acceleration.X 1
// (or -1) only the positive (negative) half is travelled.
void AActor::PhysicsArc(float DeltaTime)
{
    const AZETH_Generator* Generator = DrivingGenerator(*this);
    if (!Generator)
        return;
    const FVector Origin = Generator->Location;
    const int16_t Direction = static_cast<int16_t>(appTrunc(Generator->Acceleration.X));
    const float Rate = Generator->Acceleration.Z;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        const float T = Piece.Phase;
        float Pace = T > 0.0f ? 1.0f - T : T + 1.0f;
        if (Pace < 0.2)
            Pace = 0.2f;
        const float Now = T + Pace * Rate * DeltaTime;
        Piece.Phase = Now;
        Piece.ScaleGlow = Now > 0.5f ? 2.0f * (1.0f - Now) : Now < -0.5f ? 2.0f * (Now + 1.0f) : 1.0f;
        if (Now > 1.0f || Now < -1.0f || (Direction == 1 && Now < 0.0f) || (Direction == -1 && Now > 0.0f))
            Piece.LifeSpan = 0.001f;
        if (Rate > -1.0f && Rate < 1.0f)
            Piece.ScaleGlow *= std::fabs(Rate);
        Piece.Location = Origin + Piece.Vect1 * (1.0f + 4.0f * (Now * Now)) + Piece.Vect2 * Now;
        return CountDown(Piece, DeltaTime);
    });
}

// The stream leaves along the generator's facing up to 50 units short of MMEventLocation, is
// mirrored once in the plane whose normal is WindDir, and is then drawn to 100 units off that
// surface, widening.
void AActor::PhysicsBouncingStream(float DeltaTime)
{
    const AZETH_Generator* Generator = DrivingGenerator(*this);
    if (!Generator)
        return;
    const FVector Source = Generator->Location;
    const FVector Forward = (GMath.UnitCoords / Generator->Rotation).XAxis;
    const FVector Event = Generator->MMEventLocation;
    const FVector Normal = Generator->WindDir;
    const float Reach = (Event - Source).Size() - 50.0f;
    const FVector Target = Event + 100.0f * Normal;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        if (Piece.DrawScale < 2.0f)
            Piece.DrawScale += 10.0f * DeltaTime;
        Piece.ScaleGlow = Piece.LifeSpan > 0.25f ? 0.25f : Piece.LifeSpan;
        Integrate(Piece, DeltaTime);
        Piece.ColorFilter.Y = 1.0f;
        Piece.ColorFilter.X = static_cast<float>(appRandFloat() * 0.6);
        Piece.ColorFilter.Z = static_cast<float>(appRandFloat() * 0.6);
        const float Distance = (Piece.Location - Source).Size();
        if (Distance < Reach)
            Piece.Acceleration = (Source + Forward * Distance - Piece.Location) * 100.0f;
        else if (Piece.Use1 == 0.0f)
        {
            Piece.Velocity = Piece.Velocity + Normal * (-2.0f * DotOf(Piece.Velocity, Normal));
            Piece.Use1 = 1.0f;
        }
        else
        {
            Piece.DrawScale += 10.0f * DeltaTime;
            Piece.Acceleration = Target - Piece.Location;
        }
        return CountDown(Piece, DeltaTime);
    });
}

// Pieces spin by Vect1 (yaw, pitch, roll a second) and, until tagged, are drawn in toward the
// generator's axis while they rise.
void AActor::PhysicsVortex(float DeltaTime)
{
    const AZETH_Generator* Generator = DrivingGenerator(*this);
    if (!Generator)
        return;
    const float CentreX = Generator->Location.X;
    const float CentreY = Generator->Location.Y;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Piece) {
        FRotator& Spin = Piece.Rotation;
        Spin.Yaw = appTrunc(static_cast<float>(Spin.Yaw) + Piece.Vect1.X * DeltaTime);
        Spin.Pitch = appTrunc(static_cast<float>(Spin.Pitch) + Piece.Vect1.Y * DeltaTime);
        Spin.Roll = appTrunc(static_cast<float>(Spin.Roll) + Piece.Vect1.Z * DeltaTime);
        if (!IsTagged(Piece))
            Piece.Acceleration =
                FVector((CentreX - Piece.Location.X) * 50.0f, (CentreY - Piece.Location.Y) * 50.0f, 500.0f);
        Integrate(Piece, DeltaTime);
        Piece.ScaleGlow -= DeltaTime;
        return CountDown(Piece, DeltaTime);
    });
}
