// The cinematic path of the spline map (written by mkmap): four points from P0 along Next, the
// first segment a straight line, the other two Hermite curves, a pause at P1, speed-eased timing
// on P1's segment and a roll from 10 to 30 degrees between P0 and P1. Length, Duration and
// AveSpeed are the map's own figures, since nothing native computes them. The launch test
// models the same path in tests/tools/spline_oracle.py.
#pragma once

#include <cstdint>

struct FSplineScenePoint
{
    float Location[3];
    float Tangent[3];
    float Duration;
    float Pause;
    float Speed;
    float AveSpeed;
    float Length;
    float ExtraDuration;
    uint8_t Interpolation; // 1 a straight line, else the Hermite curve
    float RollDegrees;
};

inline constexpr FSplineScenePoint SPLINE_SCENE_PATH[] = {
    {{-300.0f, -200.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.0f, 0.0f, 100.0f, 0.0f, 300.0f, 0.0f, 1, 10.0f},
    {{0.0f, -200.0f, 0.0f}, {300.0f, 0.0f, 0.0f}, 1.5f, 0.5f, 100.0f, 150.0f, 130.0f, 0.2f, 0, 30.0f},
    {{200.0f, 0.0f, 50.0f}, {0.0f, 300.0f, 0.0f}, 1.0f, 0.0f, 200.0f, 0.0f, 280.0f, 0.0f, 0, 30.0f},
    {{200.0f, 200.0f, 100.0f}, {0.0f, 200.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0, 30.0f},
};
