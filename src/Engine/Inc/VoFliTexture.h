// FLIC textures: an 8-bit texture whose picture is a FLIC animation. The player decodes frames
// straight into the texture's first mip and its palette, thirty frames to a second of play time.
#pragma once

#include "VoTexture.h"
#include "Y3DFlic.h"

// The object that carries a FLIC texture's player; the texture serialises the player itself.
class UY3DFLIC : public UObject
{
    DECLARE_CLASS(UY3DFLIC, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    Y3DFLIC Flic;
};
VO_CLASS_SCHEMA_OF(UY3DFLIC, VO_NO_PROPERTIES)

// PlayMode values.
inline constexpr uint8_t FLIC_Stopped = 0;
inline constexpr uint8_t FLIC_PlayOnce = 1;
inline constexpr uint8_t FLIC_Loop = 2;

#define VO_PROPERTIES_UFliTexture(V, B, BOOLS)                                                                 \
    V(Float, _, Duration, 1, 0, N)                                                                             \
    V(Float, _, PlayTime, 1, 0, N)                                                                             \
    V(Int, _, LastFrame, 1, 0, N)                                                                              \
    V(Float, _, PlayRate, 1, 0, N)                                                                             \
    V(Byte, _, PlayMode, 1, 0, N)                                                                              \
    V(Int, _, HoldLastFrame, 1, 0, N)                                                                          \
    V(Int, _, NeedsDecode, 1, 0, N)                                                                            \
    V(Object, UY3DFLIC, Flic, 1, 0, N)

class UFliTexture : public UTexture
{
    DECLARE_CLASS(UFliTexture, UTexture)

public:
    // Frames of the animation in a second of play time.
    static constexpr int32_t FRAMES_PER_SECOND = 30;
    // The largest texture side an animation gets; a larger animation is refused.
    static constexpr int32_t MAX_SIDE = 256;

    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UFliTexture)

    void ConstructFields();

    void Serialize(FArchive& Ar) override;
    void PostLoad() override;
    void Init(int32_t InUSize, int32_t InVSize) override;
    void Tick(float DeltaSeconds) override;
    int32_t GetSourceTextures(TArray<UTexture*>& Sources) override;

private:
    // Whether the animation has frames and fits the first mip and the palette, so that the
    // player may write there.
    bool CanPlay();
    // Points the player at the first mip and the palette.
    void AttachPlayer();
    // Points the player at nothing, so that the next tick attaches it and starts again.
    void DetachPlayer();
    bool PlayerAttached();
    void DecodeFrames(int32_t Count);
};
VO_CLASS_SCHEMA(UFliTexture)
