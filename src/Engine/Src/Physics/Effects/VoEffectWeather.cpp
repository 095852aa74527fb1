// Rain and snow: the drops fall with the wind's drift, fade in as they start and fade out in
// their last half second.
#include "VoEffectPhysics.h"

void AActor::PhysicsWeather(float DeltaTime)
{
    float Glow = 1.0f;
    float DriftX = 0.0f;
    float DriftY = 0.0f;
    if (const auto* Weather = Cast<AZETH_Weather>(this))
    {
        Glow = Weather->MaxScaleGlow;
        // Under a shelter close by the drops fall straight.
        if (!Weather->bNearCheckBlock)
        {
            DriftX = 0.33f * Weather->DropVelocity.X;
            DriftY = 0.33f * Weather->DropVelocity.Y;
        }
    }
    if (!MultiMesh)
    {
        GLog->Log("Weather has no multimesh.");
        return;
    }
    ForEachPiece(*this, [&](UZETH_MultiMesh& Drop) {
        Drop.Velocity.X += (Drop.Acceleration.X + DriftX) * DeltaTime;
        Drop.Velocity.Y += (Drop.Acceleration.Y + DriftY) * DeltaTime;
        Drop.Velocity.Z += Drop.Acceleration.Z * DeltaTime;
        Drop.Location = Drop.Location + Drop.Velocity * DeltaTime;
        if (Drop.LifeSpan > 0.0f && Drop.LifeSpan < 0.5f)
            Drop.ScaleGlow = 2.0f * Drop.LifeSpan * Glow;
        else if (Drop.ScaleGlow < Glow)
            Drop.ScaleGlow += DeltaTime;
        return CountDown(Drop, DeltaTime);
    });
}
