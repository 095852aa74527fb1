// PolyFlags into render state, and the depth comparisons of SetBlendMode.
#include "VoHardwareRenderDevice.h"
#include "VoPolyFlags.h"

namespace
{
struct FBlendChoice
{
    uint32_t Flag;
    uint8_t Source, Destination;
};

// The first of these bits that is set chooses the blending.
constexpr FBlendChoice BLEND_PRECEDENCE[] = {
    {PolyFlag::AddNothing, BLEND_Zero, BLEND_One},
    {PolyFlag::Translucent, BLEND_One, BLEND_OneMinusSourceColor},
    {PolyFlag::Darken, BLEND_Zero, BLEND_SourceColor},
    {PolyFlag::AlphaBlend, BLEND_SourceAlpha, BLEND_OneMinusSourceAlpha},
    {PolyFlag::Modulated, BLEND_DestinationColor, BLEND_SourceColor},
    {PolyFlag::Premultiplied, BLEND_One, BLEND_OneMinusSourceAlpha},
};

// The flags as the state reads them: vertex fog only where the option allows it and nothing
// blends over it, depth written by what does not blend, no alpha test for translucent polygons.
uint32_t EffectiveFlags(uint32_t PolyFlags, UBOOL UseVertexFog)
{
    if (!UseVertexFog || (PolyFlags & (PolyFlag::Modulated | PolyFlag::Translucent)))
        PolyFlags &= ~PolyFlag::VertexFog;
    if (!(PolyFlags & PolyFlag::SeeThrough))
        PolyFlags |= PolyFlag::DepthWrite;
    if (PolyFlags & PolyFlag::Translucent)
        PolyFlags &= ~PolyFlag::Masked;
    return PolyFlags;
}

void ChooseBlending(FHardwareRenderState& State, uint32_t PolyFlags)
{
    State.Blending = 0;
    for (const FBlendChoice& Choice : BLEND_PRECEDENCE)
    {
        if (PolyFlags & Choice.Flag)
        {
            State.Blending = 1;
            State.SourceBlend = Choice.Source;
            State.DestinationBlend = Choice.Destination;
            return;
        }
    }
}
}

void UHardwareRenderDevice::SetBlendState(uint32_t PolyFlags)
{
    FHardwareRenderState& State = RenderState;
    PolyFlags = EffectiveFlags(PolyFlags, UseVertexFog);
    const uint32_t Changed = PolyFlags ^ State.LastPolyFlags;
    if (Changed & PolyFlag::StateBits)
    {
        if (Changed & PolyFlag::BlendBits)
            ChooseBlending(State, PolyFlags);
        if (Changed & PolyFlag::DepthWrite)
            State.DepthWrite = (PolyFlags & PolyFlag::DepthWrite) != 0;
        if (Changed & PolyFlag::Masked)
            State.AlphaTest = (PolyFlags & PolyFlag::Masked) != 0;
        if (Changed & PolyFlag::PointFiltered)
            State.PointFiltering = (PolyFlags & PolyFlag::PointFiltered) != 0;
        if (Changed & PolyFlag::VertexFog)
            State.VertexFog = (PolyFlags & PolyFlag::VertexFog) != 0;
        if (Changed & PolyFlag::SecondStage)
            State.SecondStage = (PolyFlags & PolyFlag::SecondStage) != 0;
        State.LastPolyFlags = PolyFlags;
    }
    if (FogInputs.FogEndGiven > 0.0f)
    {
        if (!(PolyFlags & PolyFlag::FogAsIs))
            EnableDistanceFog(1, 0);
        else if (PolyFlags & PolyFlag::Modulated)
            EnableDistanceFog(0, 0);
        else
            EnableDistanceFog(1, 1);
    }
}

// Types 1..6 as the renderer names them: less, less or equal, equal, greater or equal,
// greater, always.
UBOOL UHardwareRenderDevice::SetBlendMode(int32_t Type)
{
    static constexpr uint8_t COMPARE_OF_TYPE[] = {DEPTH_Less, DEPTH_LessEqual, DEPTH_Equal,
                                                  DEPTH_GreaterEqual, DEPTH_Greater, DEPTH_Always};
    if (Type >= 1 && Type <= 6)
        RenderState.DepthCompare = COMPARE_OF_TYPE[Type - 1];
    return 1;
}
