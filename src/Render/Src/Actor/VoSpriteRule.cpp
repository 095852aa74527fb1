// Which of a frame's sprites each world pass draws: opaque actors with the opaque surfaces
// (pass 1), translucent ones last (pass 2), everything last on a device that sorts; multi-mesh
// actors element by element; and the projected shadows after their actors in the last pass.
#include "Actor/VoActorDraw.h"
#include "Mesh/VoMeshDraw.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEffectClasses.h"
#include "VoItemClasses.h"
#include "VoRender.h"
#include "Dynamic/VoDynamic.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"

namespace
{
constexpr int32_t PASS_Opaque = 1;
constexpr int32_t PASS_Translucent = 2;

// A weapon held by an opaque owner is drawn with it, whatever its own style.
bool IsTranslucent(const AActor& A)
{
    const auto* Weapon = Cast<AWeapon>(const_cast<AActor*>(&A));
    if (Weapon && Weapon->Owner && Weapon->Owner->Style <= 1 && !Weapon->Owner->bMultiTexture)
        return false;
    if (A.Style > 1)
        return true;
    return A.bMultiTexture && A.MultiTextureOneStyle > 1 && A.MultiTextureTwoStyle > 1;
}

// The drawing fields of an actor that its elements' draws overwrite.
struct FSavedDrawFields
{
    explicit FSavedDrawFields(const AActor& A)
        : DrawScale(A.DrawScale), LifeSpan(A.LifeSpan), ScaleGlow(A.ScaleGlow), Style(A.Style), Location(A.Location),
          AxisScale(A.AxisScale), Rotation(A.Rotation), Texture(A.Texture), ColorFilter(A.ColorFilter)
    {
    }
    void Restore(AActor& A) const
    {
        A.DrawScale = DrawScale;
        A.LifeSpan = LifeSpan;
        A.ScaleGlow = ScaleGlow;
        A.Style = Style;
        A.Location = Location;
        A.AxisScale = AxisScale;
        A.Rotation = Rotation;
        A.Texture = Texture;
        A.ColorFilter = ColorFilter;
    }

    float DrawScale, LifeSpan, ScaleGlow;
    uint8_t Style;
    FVector Location, AxisScale;
    FRotator Rotation;
    UTexture* Texture;
    FVector ColorFilter;
};

void DrawSprite(FSceneFrame& Frame, FDynamicSprite& Sprite)
{
    AActor& A = *Sprite.Actor;
    URender& Render = *GRender;
    if (!A.MultiMesh || (!A.MultiMesh->Next && !A.bSingleAlphaPass))
        return Render.DrawActorItem(&Frame, &Sprite);
    const FSavedDrawFields Saved(A);
    if (A.bPoolBit0)
    {
        if (Sprite.Element)
            Render.DrawActorElement(&Frame, &Sprite, Sprite.Element);
        else
            Render.DrawActorItem(&Frame, &Sprite);
    }
    else
    {
        if (A.bSingleAlphaPass)
            Render.DrawActorItem(&Frame, &Sprite);
        for (const FSpriteElement* E = Sprite.Elements; E; E = E->Next)
        {
            Sprite.CenterX = E->CenterX;
            Sprite.CenterY = E->CenterY;
            Sprite.Z = E->Z;
            Sprite.ProjScale = E->ProjScale;
            Render.DrawActorElement(&Frame, &Sprite, E->Element);
        }
    }
    Saved.Restore(A);
}
} // namespace

void DrawFrameSprites(FSceneFrame& Frame, int32_t Pass)
{
    const bool Sorting = Frame.Viewport->RenDev->CapabilityWords[0] != 0;
    for (FDynamicSprite* Sprite = Frame.SpriteList; Sprite; Sprite = Sprite->NextSprite)
    {
        AActor* A = Sprite->Actor;
        if (!A)
            continue;
        const bool Translucent = IsTranslucent(*A);
        const bool Shadowed = Pass == PASS_Translucent && A->bCastMeshShadow && !Sorting;
        const bool Draw = Sorting ? Pass == PASS_Translucent
                                  : (Pass == PASS_Opaque && !Translucent) || (Pass == PASS_Translucent && Translucent);
        if (Draw)
            DrawSprite(Frame, *Sprite);
        if (Shadowed && Sprite->ShadowVertCount)
        {
            DrawActorShadow(Sprite, &Frame);
            FreeActorShadow(Sprite);
        }
    }
}
