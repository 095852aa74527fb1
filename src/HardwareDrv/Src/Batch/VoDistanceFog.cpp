// Distance fog as the renderer gives it per zone, and its colour turning black for polygons
// that blend with what lies behind them, so that they fade out rather than take on the fog.
#include "VoHardwareRenderDevice.h"
#include "VoTexture.h"

namespace
{
bool IsBlack(const FColor& Color)
{
    return Color.R == 0 && Color.G == 0 && Color.B == 0 && Color.A == 0;
}

bool operator!=(const FColor& A, const FColor& B)
{
    return A.R != B.R || A.G != B.G || A.B != B.B || A.A != B.A;
}
}

void UHardwareRenderDevice::EnableDistanceFog(UBOOL Enable, UBOOL FogToBlack)
{
    FHardwareRenderState& State = RenderState;
    if (!Enable || !(FogInputs.FogEndGiven > 0.0f))
    {
        State.DistanceFog = 0;
        return;
    }
    State.DistanceFog = 1;
    if (FogToBlack)
    {
        if (!FogInputs.ColorGivenIsBlack && !FogInputs.FogToBlack)
        {
            State.FogColor = FColor();
            FogInputs.FogToBlack = 1;
        }
    }
    else if (FogInputs.FogToBlack)
    {
        State.FogColor = FogInputs.FogColorGiven;
        FogInputs.FogToBlack = 0;
    }
}

// A negative fog end leaves everything as it was.
UBOOL UHardwareRenderDevice::SetDistanceFog(float FogEnd, FPlane FogColor)
{
    if (!UseDistanceFog)
        return 0;
    if (FogEnd < 0.0f)
        return 1;
    if (FogEnd != FogInputs.FogEndGiven)
    {
        FogInputs.FogEndGiven = FogEnd;
        if (FogEnd != 0.0f)
        {
            RenderState.FogEnd = FogEnd;
            RenderState.FogStart = 0.0f;
            RenderState.DistanceFog = 1;
        }
        EnableDistanceFog(FogEnd != 0.0f, 0);
    }
    FColor Color;
    MakeColorFromPlane(Color, FogColor);
    if (Color != FogInputs.FogColorGiven)
    {
        FogInputs.FogColorGiven = Color;
        RenderState.FogColor = Color;
    }
    FogInputs.ColorGivenIsBlack = IsBlack(Color);
    return 1;
}
