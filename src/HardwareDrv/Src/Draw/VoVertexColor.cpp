/*
 * Converts a float colour to a vertex's bytes, with alpha taken from the caller instead.
 */
#include "VoVertexColor.h"

#include "VoTexture.h"

FHardwareColor HardwareColorOf(const FPlane& Color, uint8_t Alpha)
{
    FColor Bytes;
    MakeColorFromPlane(Bytes, Color);
    FHardwareColor Result;
    Result.B = Bytes.B;
    Result.G = Bytes.G;
    Result.R = Bytes.R;
    Result.A = Alpha;
    return Result;
}
