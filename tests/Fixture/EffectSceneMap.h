// The effects of the effect map (written by mkmap): a spark emitter that restores its light, a
// chain spark whose ends move and which fades out, and a weather actor under a roof, each of a
// TestGame class whose state code runs its natives once a tick. The launch test checks the
// emitter and the chain against these figures and the weather against the float32 model of
// tests/tools/weather_model.py, which takes the weather's figures from the same table.
#pragma once

#include <cstring>

// The emitter: bursts of up to 5 sparks along +Z from a rectangle of +-32 along X and +-16
// along Y around its seed, a wait of up to half a second between bursts.
inline constexpr float EFFECT_SPARK_SEED[3] = {-300.0f, 200.0f, -100.0f};
inline constexpr float EFFECT_SPARK_WIDTH = 32.0f;
inline constexpr float EFFECT_SPARK_HEIGHT = 16.0f;
inline constexpr float EFFECT_SPARK_LEAD = 20.0f;

// The chain: its ends move at their speeds while its glow falls by EFFECT_CHAIN_FADE a second
// from 1, below 0 after a second and a quarter.
inline constexpr float EFFECT_CHAIN_START[3] = {-200.0f, -300.0f, -150.0f};
inline constexpr float EFFECT_CHAIN_FINISH[3] = {200.0f, -300.0f, -50.0f};
inline constexpr float EFFECT_CHAIN_START_SPEED[3] = {30.0f, 0.0f, 0.0f};
inline constexpr float EFFECT_CHAIN_FINISH_SPEED[3] = {0.0f, 40.0f, 0.0f};
inline constexpr float EFFECT_CHAIN_FADE = 0.8f;

// The weather: its place, and the figures the model reads, by name. Its one block is a roof
// cylinder, already found in range as the block search would find it.
inline constexpr float EFFECT_WEATHER_AT[3] = {0.0f, 0.0f, -246.0f};
struct FEffectWeatherFigure
{
    const char* Name;
    float Value;
};
inline constexpr FEffectWeatherFigure EFFECT_WEATHER_FIGURES[] = {
    {"Intensity", 0.5f},       {"SpawnRange", 1300.0f},   {"DropHeight", 400.0f},
    {"DropHeightRange", 50.0f}, {"FallSpeed", -400.0f},    {"FallRateVariance", -100.0f},
    {"Size", 1.0f},            {"SizeVariance", 0.5f},    {"StartScaleGlow", 0.2f},
    {"RoofX", 200.0f},         {"RoofY", 100.0f},         {"RoofZ", -100.0f},
    {"RoofRadius", 250.0f},    {"RoofHeight", 50.0f},
};

inline float EffectWeatherFigure(const char* Name)
{
    for (const FEffectWeatherFigure& Figure : EFFECT_WEATHER_FIGURES)
        if (std::strcmp(Figure.Name, Name) == 0)
            return Figure.Value;
    return 0.0f;
}
