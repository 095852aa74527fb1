// Between the world and the screen of a frame: projecting a point, taking a screen position
// back into the world in the orthographic views, and whether a box can be seen.
//
// RendMap is the render map of the frame's viewport actor: 13, 14 and 15 are the top, front
// and side orthographic views, any other value a perspective view.
#pragma once

#include <cstdint>

#include "VoSceneFrame.h"

class FSpanCoverage;

struct FSpanBuffer;

inline constexpr int32_t REN_OrthXY = 13;
inline constexpr int32_t REN_OrthXZ = 14;
inline constexpr int32_t REN_OrthYZ = 15;

inline bool IsOrthographic(int32_t RendMap)
{
    return RendMap == REN_OrthXY || RendMap == REN_OrthXZ || RendMap == REN_OrthYZ;
}

// A world direction in the view's axes: each dot product in double, stored as float.
inline FVector ViewDirectionOf(const FVector& V, const FCoords& WorldToView)
{
    auto Along = [&](const FVector& Axis) {
        return static_cast<float>(static_cast<double>(V.X) * Axis.X + static_cast<double>(V.Y) * Axis.Y +
                                  static_cast<double>(V.Z) * Axis.Z);
    };
    return FVector(Along(WorldToView.XAxis), Along(WorldToView.YAxis), Along(WorldToView.ZAxis));
}

// Writes the screen position of Point, and its scale when Scale is given. In perspective the
// answer is whether the point lies more than one unit in front of the eye; a point within
// 0.01 of the eye's plane is moved 0.02 deeper first. The orthographic views always answer true.
bool Project(const FSceneFrame& Frame, int32_t RendMap, const FVector& Point, float& OutX, float& OutY,
             float* Scale);
// The world point under a screen position in an orthographic view (0 along its depth axis).
// A perspective view cannot be taken back: Point is the eye, the answer false.
bool Deproject(const FSceneFrame& Frame, int32_t RendMap, int32_t ScreenX, int32_t ScreenY, FVector& Point);

// Whether Box can be seen in Frame: inside the view pyramid and, with Span, on a pixel that is
// still open in it. Writes the box's screen rectangle to Out (MinZ only in perspective).
bool IsBoxVisible(const FSceneFrame& Frame, int32_t RendMap, const FBox& Box, const FSpanBuffer* Span,
                  FScreenBox& Out);
// As above, the open pixels asked of a bitmap of the buffer's (the same answer).
bool IsBoxVisible(const FSceneFrame& Frame, int32_t RendMap, const FBox& Box, const FSpanCoverage& Coverage,
                  FScreenBox& Out);
