// The passes of a mesh draw: the game's two multi-texture passes, the two passes of an
// alpha-blended mesh on a device that draws in submission order, or one pass.
#include <algorithm>

#include "Actor/VoActorDraw.h"
#include "Light/VoLight.h"
#include "Mesh/VoMeshDraw.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"

namespace
{
constexpr uint8_t NEUTRAL_FATNESS = 128;

// Maps a byte to a distance along the normal in sixteenths: 0 gives -8, 128 gives 0 and 255 gives
// 7.9375.
float FatnessOffset(uint8_t Fatness)
{
    return static_cast<float>(Fatness * 0.0625 - 8.0);
}

void ScaleLight(FTransVertex* Vertices, int32_t Count, float Scale)
{
    for (int32_t i = 0; i < Count; i++)
    {
        Vertices[i].Light.X *= Scale;
        Vertices[i].Light.Y *= Scale;
        Vertices[i].Light.Z *= Scale;
    }
}

// Changes to Flags and to the vertices' light persist, so the second pass starts from what this
// one leaves.
void BeginFirstTexturePass(FSceneFrame* Frame, AActor& Owner, uint32_t& Flags, FTransVertex* Vertices, int32_t Count)
{
    ApplyStyleFlags(Flags, Owner.MultiTextureOneStyle);
    const float S1 = Owner.MultiTextureOneScaleGlow;
    // A device that refuses the colour scale gets a translucent draw instead; the scale is set
    // only for alpha blending.
    if ((Flags & PF_AlphaBlend) && !Frame->Viewport->RenDev->SetColorScale(S1))
        Flags = (Flags & ~PF_AlphaBlend) | PF_Translucent;
    if (Owner.bMultiTextureOneUnlit)
    {
        Flags |= PF_Unlit;
        GMeshDraw.UnlitColor = Owner.ColorFilter * Clamp(S1, 0.0f, 1.0f);
    }
    else if (!(Flags & PF_AlphaBlend) && S1 < 1.0f)
        ScaleLight(Vertices, Count, std::max(S1, 0.01f));
}

void BeginSecondTexturePass(FSceneFrame* Frame, AActor& Owner, uint32_t& Flags, FMeshPasses& Passes,
                            FTransVertex* Vertices, int32_t Count)
{
    ApplyStyleFlags(Flags, Owner.MultiTextureTwoStyle);
    const float S2 = Owner.MultiTextureTwoScaleGlow;
    Passes.EnviroPass = Owner.MultiTextureTwo != nullptr;
    if (Owner.bMultiTextureTwoEnviro)
        Flags |= PF_Environment;
    const uint8_t Fat2 = Owner.MultiTextureTwoFatness;
    if (Flags & PF_AlphaBlend)
        Frame->Viewport->RenDev->SetColorScale(S2);
    // The first pass may have set this bit in the same Flags; the second texture decides for
    // itself.
    Flags &= ~PF_Unlit;
    if (Owner.bMultiTextureTwoUnlit)
    {
        Flags |= PF_Unlit;
        GMeshDraw.UnlitColor = Owner.ColorFilter * Clamp(S2, 0.0f, 1.0f);
    }
    // Nothing is left to do per vertex. A neutral second fatness keeps the first pass's positions
    // rather than undoing them: with Fat1 at 2, the vertices stay 2 out.
    if (Fat2 == NEUTRAL_FATNESS && (Owner.bMultiTextureTwoUnlit || (Flags & PF_AlphaBlend) || S2 >= 1.0f))
        return;
    // The vertices already stand at Fat1, so only the difference is applied: a second fatness of
    // 144 is 1, and with Fat1 at 2 the move is -1.
    const float Move = FatnessOffset(Fat2) - Passes.Fat1;
    for (int32_t i = 0; i < Count; i++)
    {
        FTransVertex& V = Vertices[i];
        if (S2 < 1.0f)
            ScaleLight(&V, 1, S2);
        if (Fat2 == NEUTRAL_FATNESS)
            continue;
        V.ViewPoint = V.ViewPoint + FVector(V.Normal.X, V.Normal.Y, V.Normal.Z) * Move;
        // The stored out-code and screen position belong to the old point, so both must be renewed
        // before the triangles are drawn.
        ComputeOutCode(V, *Frame);
        if (V.Outcode == 0)
            ProjectMeshVertex(V, *Frame);
    }
}

void BeginAlphaPass(FSceneFrame* Frame, AActor& Owner, uint32_t& Flags, FMeshPasses& Passes, bool SingleAlphaPass)
{
    URenderDevice* Device = Frame->Viewport->RenDev;
    // Reached only when pass 0 chose to draw twice; the zero colour scale set there gives way to
    // the actor's glow.
    if (Passes.Pass == 1)
    {
        Device->SetColorScale(Owner.ScaleGlow);
        Flags &= ~PF_FirstAlphaPass;
        return;
    }
    if (!Device->SetColorScale(0.0f))
    {
        Flags = (Flags & ~PF_AlphaBlend) | PF_Translucent;
        // Moving the count to 1 makes this the last draw, as RenderMeshActor's loop adds one after
        // drawing and stops at 2.
        Passes.Pass = 1;
    }
    else if (Device->CapabilityWords[0] == 0 && !SingleAlphaPass)
        Flags |= PF_FirstAlphaPass; // drawn twice: first the depth, then the colour
    else
    {
        Device->SetColorScale(Owner.ScaleGlow);
        Passes.Pass = 1;
    }
}
} // namespace

float MeshFatness(const AActor& Owner)
{
    return FatnessOffset(Owner.Fatness);
}

// Call before each draw, with Flags and Passes kept between calls. A plain mesh goes from pass 0
// to 1 here and so is drawn once; a multi-texture mesh keeps its count and is drawn twice.
void BeginMeshPass(FSceneFrame* Frame, AActor& Owner, uint32_t& Flags, FMeshPasses& Passes, FTransVertex* Vertices,
                   int32_t Count, bool SingleAlphaPass)
{
    if (Owner.bMultiTexture)
    {
        if (Passes.Pass == 0)
            BeginFirstTexturePass(Frame, Owner, Flags, Vertices, Count);
        else
            BeginSecondTexturePass(Frame, Owner, Flags, Passes, Vertices, Count);
    }
    else if (Flags & PF_AlphaBlend)
        BeginAlphaPass(Frame, Owner, Flags, Passes, SingleAlphaPass);
    else
        Passes.Pass++;
}

// Ask after the draw and before the count advances. Either test holds for one draw per actor: the
// first of a multi-texture mesh, before the second fatness moves its vertices, otherwise the last.
bool ShadowAfterPass(AActor& Owner, const FMeshPasses& Passes)
{
    return Owner.bCastMeshShadow && Passes.Pass == (Owner.bMultiTexture ? 0 : 1);
}
