// How the drawing operations fill a batch vertex: colours as bytes, positions in viewport pixels
// with the depth mapping.
#pragma once

#include <algorithm>

#include "VoHardwareTypes.h"
#include "VoMath.h"

// A channel value of 0..255 rounded to the nearest byte (halves up); out of range clamped.
inline uint8_t RoundToByte(float Value)
{
    return static_cast<uint8_t>(std::clamp(Value, 0.0f, 255.0f) + 0.5f);
}

// A float colour as MakeColorFromPlane gives it, stored blue, green, red, with its own alpha.
FHardwareColor HardwareColorOf(const FPlane& Color, uint8_t Alpha);

// X and Y in viewport pixels, the weight W and the depth Z = W x Scale + Bias.
inline void SetPosition(FHardwareVertex& Vertex, float X, float Y, float W, float Scale, float Bias)
{
    Vertex.Position[0] = X;
    Vertex.Position[1] = Y;
    Vertex.Position[2] = W * Scale + Bias;
    Vertex.Position[3] = W;
}

// X and Y of a 2-D primitive inside its frame, W = 1 and so Z = 0.
inline void SetFlatPosition(FHardwareVertex& Vertex, float X, float Y)
{
    Vertex.Position[0] = X;
    Vertex.Position[1] = Y;
    Vertex.Position[2] = 0.0f;
    Vertex.Position[3] = 1.0f;
}
