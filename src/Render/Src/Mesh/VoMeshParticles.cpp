// A particle mesh: every posed vertex in view drawn as a sprite of the actor's texture, or of
// the multi-skin its number picks, at the frame of the texture's animation that the actor's
// age picks.
#include <algorithm>

#include "Actor/VoActorDraw.h"
#include "Mesh/VoMeshDraw.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"

namespace
{
constexpr uint32_t PF_SpriteIcon = 0x100;

// The multi-skin of vertex i: ceil(floor(11 i / 4) / 3) mod 8.
int32_t SkinSlotOf(int32_t i)
{
    // Adding 2 before the division by 3 rounds it up. Vertex 5 gives 55 / 4 = 13, then 15 / 3 =
    // slot 5; vertices 8 and 9 give 24 / 3 and 26 / 3, both 8, and so share slot 0.
    return ((11 * i / 4 + 2) / 3) % 8;
}

void DrawParticle(FSceneFrame* Frame, AActor& Owner, FSpanBuffer* Span, const FTransVertex& V, UTexture* Texture,
                  const FVector& Color, uint32_t Flags)
{
    // Texels times the vertex's projection scale times the actor's scale: 32 texels at 0.5 and a
    // DrawScale of 2 make 32 pixels, drawn from 16 left of the vertex.
    const float XL = Texture->USize * V.ProjScale * Owner.DrawScale;
    const float YL = Texture->VSize * V.ProjScale * Owner.DrawScale;
    Frame->Viewport->Canvas->DrawIcon(Texture, V.PixelX - XL / 2, V.PixelY - YL / 2, XL, YL, Span, V.ViewPoint.Z,
                                      FPlane(Color, 0.0f), FPlane(0, 0, 0, 0),
                                      Flags | Texture->PolyFlags | PF_SpriteIcon);
}
} // namespace

void DrawMeshParticles(FSceneFrame* Frame, AActor& Owner, FSpanBuffer* Span, FTransVertex* Vertices, int32_t Count,
                       uint32_t Flags)
{
    UTexture* Texture = Owner.Texture;
    // This return covers skins picked by age too: without Owner.Texture no multi-skin is drawn.
    if (!Texture)
        return;
    Texture->Update(Frame->Viewport->CurrentTime);
    if (Texture->CurrentAnimFrame)
        Texture = Texture->CurrentAnimFrame;
    // Taken from GMem without a mark here: RenderMeshActor's mark releases it. Pointers rather
    // than copies, so that a vertex's number survives the sort.
    auto** Points = reinterpret_cast<FTransVertex**>(
        GMem.PushBytes(static_cast<int32_t>(sizeof(FTransVertex*)) * std::max(Count, 1), alignof(FTransVertex*)));
    const FVector Color = GlowColor(GMeshDraw.UnlitColor, Owner.ScaleGlow);
    int32_t Visible = 0;
    for (int32_t i = 0; i < Count; i++)
    {
        // Written as a negated comparison so that a NaN depth is skipped as well.
        if (Vertices[i].Outcode != 0 || !(Vertices[i].ViewPoint.Z > 1.0f))
            continue;
        ProjectVertex(Vertices[i], *Frame);
        Points[Visible++] = &Vertices[i];
    }
    if (Frame->Viewport->RenDev->CapabilityWords[0])
        SortPointsByDepth(Points, Visible);
    for (int32_t k = 0; k < Visible; k++)
    {
        const FTransVertex& V = *Points[k];
        if (!Owner.bParticleSkinByAge)
        {
            DrawParticle(Frame, Owner, Span, V, Texture, Color, Flags);
            continue;
        }
        // The number comes from the record's address, not from k, so sorting by depth doesn't
        // change a particle's skin.
        UTexture* Skin = Owner.MultiSkins[SkinSlotOf(static_cast<int32_t>(&V - Vertices))];
        if (!Skin)
            continue;
        UTexture* Chosen = TextureFrameByAge(Skin, Owner);
        // The age has already picked the frame, so its animation links are cleared while it is
        // drawn and put back afterwards, as other particles may use the same texture.
        UTexture* const Saved[2] = {Chosen->NextAnimFrame, Chosen->CurrentAnimFrame};
        Chosen->NextAnimFrame = Chosen->CurrentAnimFrame = nullptr;
        DrawParticle(Frame, Owner, Span, V, Chosen, Color, Flags);
        Chosen->NextAnimFrame = Saved[0];
        Chosen->CurrentAnimFrame = Saved[1];
    }
}
