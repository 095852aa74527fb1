// The texture clock: updates, ticks with priming and frame-rate limits, and the animation
// chain's step.
#include <algorithm>

#include "VoTexture.h"

namespace
{
constexpr float MIN_RATE = 0.01f;
constexpr float MAX_RATE = 100.0f;
}

void UTexture::Update(double Time)
{
    // A texture drawn several times in a frame advances once.
    if (Time == InternalTime)
        return;
    TextureFlags = (TextureFlags & ~TF_Changed) | ((TextureFlags & TF_Realtime) ? TF_Changed : 0);
    Tick(static_cast<float>(Time - InternalTime));
    InternalTime = Time;
}

void UTexture::Tick(float DeltaSeconds)
{
    while (PrimeDone < PrimeCount)
    {
        PrimeDone++;
        NextFrame();
    }
    if (MaxFrameRate == 0.0f)
    {
        NextFrame();
        return;
    }
    const float MaxRate = std::clamp(MaxFrameRate, MIN_RATE, MAX_RATE);
    const float MinRate = std::clamp(MinFrameRate, MIN_RATE, MAX_RATE);
    FrameAccumulator += DeltaSeconds;
    if (FrameAccumulator < 1.0f / MaxRate)
        return;
    NextFrame();
    // A texture that fell behind catches up by at most one more period of the lower rate.
    if (FrameAccumulator < 1.0f / MinRate)
        FrameAccumulator = 0.0f;
    else
    {
        FrameAccumulator -= 1.0f / MinRate;
        if (FrameAccumulator > 1.0f / MinRate)
            FrameAccumulator = 1.0f / MinRate;
    }
}

void UTexture::NextFrame()
{
    if (!CurrentAnimFrame)
        CurrentAnimFrame = this;
    CurrentAnimFrame = CurrentAnimFrame->NextAnimFrame;
    if (!CurrentAnimFrame)
        CurrentAnimFrame = this;
}

void NullFrameHook()
{
}
