// Lines, point rectangles and the screen flash: untextured primitives in viewport pixels.
#include "Batch/VoPolyFlags.h"
#include "VoClientClasses.h"
#include "VoHardwareRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "VoVertexColor.h"

namespace
{
// The flash values of a frame without a flash: nothing to draw.
const FPlane NEUTRAL_FLASH_SCALE(0.5f, 0.5f, 0.5f, 0.0f);
constexpr float FLASH_W = 0.5f;

bool SamePlane(const FPlane& A, const FPlane& B)
{
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W;
}
}

// Untextured for the primitive only: the texture mode of what follows stays as it was.
FHardwareVertex* UHardwareRenderDevice::AddUntexturedStrip(int32_t Count)
{
    const uint8_t TextureMode = RenderState.TextureMode;
    RenderState.TextureMode = TEXMODE_Untextured;
    FHardwareVertex* Vertices = AddStrip(Count);
    RenderState.TextureMode = TextureMode;
    return Vertices;
}

// The points are the frame's; the frame's offset in the viewport is added.
void UHardwareRenderDevice::Draw2DLine(FSceneFrame* Frame, FPlane Color, uint32_t, FVector P1, FVector P2)
{
    const FHardwareColor Diffuse = HardwareColorOf(Color, 255);
    const float OffsetX = static_cast<float>(Frame->OriginX) - 0.5f;
    const float OffsetY = static_cast<float>(Frame->OriginY) - 0.5f;
    FHardwareVertex* Vertices = AddUntexturedStrip(2);
    SetFlatPosition(Vertices[0], P1.X + OffsetX, P1.Y + OffsetY);
    SetFlatPosition(Vertices[1], P2.X + OffsetX, P2.Y + OffsetY);
    Vertices[0].Diffuse = Vertices[1].Diffuse = Diffuse;
}

// The outline of the rectangle X1, Y1 .. X2, Y2 as a closed strip.
void UHardwareRenderDevice::Draw2DPoint(FSceneFrame* Frame, FPlane Color, uint32_t, float X1, float Y1, float X2,
                                        float Y2, float)
{
    const FHardwareColor Diffuse = HardwareColorOf(Color, 255);
    const float Left = static_cast<float>(Frame->OriginX) + X1 - 0.5f;
    const float Top = static_cast<float>(Frame->OriginY) + Y1 - 0.5f;
    const float Right = static_cast<float>(Frame->OriginX) + X2 - 1.5f;
    const float Bottom = static_cast<float>(Frame->OriginY) + Y2 - 1.5f;
    const float Corners[5][2] = {{Left, Top}, {Right, Top}, {Right, Bottom}, {Left, Bottom}, {Left, Top}};
    FHardwareVertex* Vertex = AddUntexturedStrip(5);
    for (const auto& Corner : Corners)
    {
        SetFlatPosition(*Vertex, Corner[0], Corner[1]);
        Vertex->Diffuse = Diffuse;
        Vertex++;
    }
}

// The flash fog over the whole viewport, blended (one, source alpha) with the alpha of twice
// the flash scale, always in front.
void UHardwareRenderDevice::DrawScreenFlash()
{
    if (SamePlane(FlashScale, NEUTRAL_FLASH_SCALE) && SamePlane(FlashFog, FPlane(0, 0, 0, 0)))
        return;
    SetBlendState(PolyFlag::Modulated | PolyFlag::Translucent | PolyFlag::Masked | PolyFlag::AddNothing);
    FHardwareRenderState& State = RenderState;
    State.Blending = 1;
    State.SourceBlend = BLEND_One;
    State.DestinationBlend = BLEND_SourceAlpha;
    State.TextureMode = TEXMODE_Untextured;
    State.DepthCompare = DEPTH_Always;
    const float Alpha = std::min(1.0f, 2.0f * FlashScale.X);
    FColor Bytes;
    MakeColorFromPlane(Bytes, FPlane(FlashFog.X, FlashFog.Y, FlashFog.Z, Alpha));
    const FHardwareColor Diffuse = HardwareColorOf(FPlane(FlashFog.X, FlashFog.Y, FlashFog.Z, 0.0f), Bytes.A);
    const float Width = static_cast<float>(Viewport->SizeX), Height = static_cast<float>(Viewport->SizeY);
    const float Corners[4][2] = {{0, 0}, {0, Height}, {Width, Height}, {Width, 0}};
    FHardwareVertex* Vertex = AddFan(4);
    for (const auto& Corner : Corners)
    {
        SetPosition(*Vertex, Corner[0], Corner[1], FLASH_W, DepthMappingScale, DepthMappingBias);
        Vertex->Diffuse = Diffuse;
        Vertex++;
    }
    State.TextureMode = TEXMODE_Textured;
    State.DepthCompare = DEPTH_LessEqual;
    SetBlendState(0);
}
