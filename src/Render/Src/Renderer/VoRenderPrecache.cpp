// Texture precaching after a map change: every texture of the loaded maps' surfaces, with the
// surface's masking bits remembered in the texture for later precaches, then every stored
// texture that is not procedural.
#include "VoModel.h"
#include "VoObjBas.h"
#include "VoRender.h"
#include "VoRenderDevice.h"
#include "VoTexture.h"

namespace
{
constexpr uint32_t REMEMBERED_SURFACE_FLAGS = 0x802;

void PrecacheOne(UViewport& Viewport, UTexture& Texture)
{
    FTextureInfo Info;
    Texture.Lock(Info, Viewport.LastUpdateTime, -1, Viewport.RenDev);
    Viewport.RenDev->PrecacheTexture(Info, static_cast<uint32_t>(Texture.PolyFlags));
    Texture.Unlock(Info);
}
}

void URender::Precache(UViewport* Viewport)
{
    for (TObjectIterator<UModel> Model; Model; ++Model)
    {
        for (int32_t i = 0; i < Model->Surfs.Num(); i++)
        {
            FBspSurf& Surf = Model->Surfs(i);
            if (!Surf.Texture)
                continue;
            PrecacheOne(*Viewport, *Surf.Texture);
            Surf.Texture->PolyFlags |= static_cast<int32_t>(Surf.PolyFlags & REMEMBERED_SURFACE_FLAGS);
        }
    }
    for (TObjectIterator<UTexture> Texture; Texture; ++Texture)
        if (!(Texture->TextureFlags & TF_Procedural))
            PrecacheOne(*Viewport, **Texture);
}
