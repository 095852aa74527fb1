// One actor drawn: as an icon of its texture facing the eye, or through the mesh draw; alone
// into a canvas (DrawActor) or as the world draw's sprite or multi-mesh element.
#include "Actor/VoActorDraw.h"

#include <algorithm>

#include "CoreGlobals.h"
#include "Light/VoLightWatch.h"
#include "Mesh/VoMeshDraw.h"
#include "VoActor.h"
#include "VoEffectClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "Dynamic/VoDynamic.h"
#include "VoSceneFrame.h"
#include "World/VoWorld.h"
#include "Y3DEngine.h"

namespace
{
constexpr uint8_t DT_Sprite = 1;
constexpr uint8_t DT_Mesh = 2;
constexpr uint8_t DT_SpriteAnimOnce = 7;
constexpr int32_t SHOW_ActorIcons = 0x20; // every actor drawn as its icon
constexpr int32_t REN_DynLight = 5;
constexpr uint32_t PF_NotSolid = 0x800;
constexpr uint32_t PF_SpriteIcon = 0x100;

// Maps 1 to 4 count as flat shaded. DrawActorItem asks this only for a mesh, so an icon never gets
// PF_FlatShade.
bool IsFlatShadedMap(int32_t RendMap)
{
    return RendMap >= 1 && RendMap <= 4;
}

// The flags every draw of the actor starts from: its style, display bits and lighting.
uint32_t ActorDrawFlags(const FSceneFrame& Frame, const AActor& A)
{
    uint32_t Flags = 0;
    ApplyStyleFlags(Flags, A.Style);
    if (A.bDisplayBit1)
        Flags |= PF_NotSolid;
    if (A.bEdSelected && GIsEditor)
        Flags |= PF_Selected;
    if (A.bMeshEnviroMap)
        Flags |= PF_Environment;
    // The bit works in reverse: PF_MeshDraw is set while bDisplayBit5 is clear.
    if (!A.bDisplayBit5)
        Flags |= PF_MeshDraw;
    const UClient* Client = Cast<UClient>(Frame.Viewport->GetOuter());
    // One reason is enough for an unlit draw. Client is null when the viewport's outer object is
    // no UClient, and NoLighting then has no say.
    if (A.bUnlit || A.Region.ZoneNumber == 0 || Frame.Viewport->Actor->RendMap != REN_DynLight ||
        (Client && Client->NoLighting))
        Flags |= PF_Unlit;
    return Flags;
}

// Texture must not be null; DrawActorItem tests it before the call.
void DrawActorSprite(FSceneFrame& Frame, FDynamicSprite& Sprite, AActor& A, UTexture* Texture, uint32_t Flags)
{
    const FVector Color = GlowColor(GIsEditor && A.bEdSelected ? FVector(0.5f, 0.9f, 0.5f) : A.ColorFilter, A.ScaleGlow);
    UTexture* Saved[2] = {};
    if (A.DrawType == DT_SpriteAnimOnce)
    {
        // From here Texture is the frame picked by age. Its two links are cleared for the draw so
        // that Update finds no chain to step through and Drawn falls back to this very frame.
        Texture = TextureFrameByAge(Texture, A);
        Saved[0] = Texture->NextAnimFrame;
        Saved[1] = Texture->CurrentAnimFrame;
        Texture->NextAnimFrame = Texture->CurrentAnimFrame = nullptr;
    }
    const float Scale = Frame.Viewport->Actor->ShowFlags & SHOW_ActorIcons ? 1.0f : A.DrawScale;
    Texture->Update(Frame.Viewport->CurrentTime);
    // Size in pixels: 64 texels at Scale 0.5 and ProjScale 2 give 64, and the icon then starts 32
    // pixels left of CenterX.
    const float XL = Texture->USize * Scale * Sprite.ProjScale;
    const float YL = Texture->VSize * Scale * Sprite.ProjScale;
    UTexture* Drawn = Texture->CurrentAnimFrame ? Texture->CurrentAnimFrame : Texture;
    Frame.Viewport->Canvas->DrawIcon(Drawn, Sprite.CenterX - XL / 2, Sprite.CenterY - YL / 2, XL, YL,
                                     Sprite.SpanBuffer, Sprite.Z, FPlane(Color, 0.0f), FPlane(0, 0, 0, 0),
                                     Flags | Texture->PolyFlags | PF_SpriteIcon);
    // The links belong to the texture, not to this actor, so they go back before anyone else draws
    // with it.
    if (A.DrawType == DT_SpriteAnimOnce)
    {
        Texture->NextAnimFrame = Saved[0];
        Texture->CurrentAnimFrame = Saved[1];
    }
}
} // namespace

bool HActor::IsA(const char* Name)
{
    return appStricmp(Name, "HActor") == 0 || appStricmp(Name, "HHitProxy") == 0;
}

void HActor::Send(FHitReceiver& Receiver)
{
    Receiver.Receive(*this);
}

void ApplyStyleFlags(uint32_t& Flags, uint8_t Style)
{
    static constexpr uint32_t STYLE_FLAGS[7] = {0, 0, PF_Masked, PF_Translucent, PF_Modulated, PF_AlphaBlend,
                                                PF_Style6};
    // Old style bits go first, so at most one remains: PF_Masked with Style 3 ends as
    // PF_Translucent alone. Styles 0, 1 and those from 7 up leave none.
    Flags &= ~(PF_Masked | PF_Translucent | PF_Modulated | PF_AlphaBlend | PF_Style6);
    if (Style < 7)
        Flags |= STYLE_FLAGS[Style];
}

void URender::DrawActor(FSceneFrame* Frame, AActor* Actor)
{
    FDynamicSprite Sprite(Actor);
    if (!Sprite.ComputeScreenBox(*Frame))
        return;
    const uint32_t CastShadow = Actor->bCastMeshShadow;
    // The flag is off during the draw because no DrawActorShadow and FreeActorShadow follow here,
    // as they do in DrawFrameSprites.
    Actor->bCastMeshShadow = 0;
    Y3DUpdateAnimationState(Actor);
    GRenderTraceOff = 1;
    DrawActorItem(Frame, &Sprite);
    GRenderTraceOff = 0;
    Actor->bCastMeshShadow = CastShadow;
}

void URender::DrawActorItem(FSceneFrame* Frame, FDynamicSprite* Sprite)
{
    AActor& A = *Sprite->Actor;
    UViewport& Viewport = *Frame->Viewport;
    HActor Hit(&A);
    // Hit lives on this stack frame, and the push needs its PopHit at the end: a return added in
    // between would leave the two unbalanced.
    if (Viewport.HitTesting)
        Viewport.PushHit(Hit, sizeof(HActor));
    uint32_t Flags = ActorDrawFlags(*Frame, A);
    const int32_t RendMap = Viewport.Actor->RendMap;
    // SHOW_ActorIcons turns even a mesh actor into an icon, but only if it has a texture; without
    // one it still reaches the mesh branch.
    if ((A.DrawType == DT_Sprite || A.DrawType == DT_SpriteAnimOnce ||
         (Viewport.Actor->ShowFlags & SHOW_ActorIcons)) &&
        A.Texture)
        DrawActorSprite(*Frame, *Sprite, A, A.Texture, Flags);
    else if (A.DrawType == DT_Mesh && A.Mesh)
    {
        if (IsFlatShadedMap(RendMap))
            Flags |= PF_FlatShade;
        RenderMeshActor(Sprite, Frame, &A, Sprite->SpanBuffer, &Frame->WorldToView, Sprite->LeafLights,
                        Sprite->VolumeLights, Flags);
    }
    if (!A.bHidden)
    {
        A.LastRenderTime = static_cast<float>(Frame->Level->TimeSeconds);
        // A light drawn now counts as changed for the surfaces lit after it in this frame.
        GLightWatch.NoteWritten(A);
    }
    if (Viewport.HitTesting)
        Viewport.PopHit(0);
}

// Overwrites nine fields of the actor and does not put them back; DrawSprite does, through
// FSavedDrawFields, so a field added here must be added there too. DrawType and Mesh stay the
// actor's own.
void URender::DrawActorElement(FSceneFrame* Frame, FDynamicSprite* Sprite, UZETH_MultiMesh* E)
{
    AActor& A = *Sprite->Actor;
    A.DrawScale = E->DrawScale;
    // The element's life span also picks its frame in TextureFrameByAge when the actor is a
    // DT_SpriteAnimOnce.
    A.LifeSpan = E->LifeSpan;
    A.ScaleGlow = E->ScaleGlow;
    A.Location = E->Location;
    A.AxisScale = E->AxisScale;
    A.Rotation = E->Rotation;
    A.Texture = E->Texture;
    A.ColorFilter = E->ColorFilter;
    // This changes the draw flags but not the pass, which DrawFrameSprites chose earlier from the
    // actor's own style.
    A.Style = E->Style;
    DrawActorItem(Frame, Sprite);
}
