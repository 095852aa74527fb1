// The texture cache: every texture a drawing operation or the precache binds finds its GPU copy
// by its cache id, or gets one made and uploaded. Records stay until the next Flush.
#include "CoreGlobals.h"
#include "VoHardwareRenderDevice.h"
#include "VoTexture.h"
#include "VoTextureSizing.h"

namespace
{
bool MaxColorUncomputed(const FTextureInfo& Info)
{
    if (Info.Format != TEXF_RGB7 || !Info.MaxColor)
        return false;
    const FColor& Max = *Info.MaxColor;
    return Max.R == 0xFF && Max.G == 0xFF && Max.B == 0xFF && Max.A == 0xFF;
}
}

void UHardwareRenderDevice::CacheTexture(int32_t StageIndex, FTextureInfo& Info, uint32_t PolyFlags,
                                         UBOOL PrecacheOnly)
{
    FTextureStage& Stage = RenderState.Stages[StageIndex];
    if (Stage.Texture && Stage.CacheId == Info.CacheID)
        return;
    FHardwareTexture* const* Found = TextureCache.Find(FTextureCacheId{Info.CacheID});
    FHardwareTexture* Texture = Found ? *Found : CreateCachedTexture(Info);
    if ((Info.Flags & TF_Changed) || MaxColorUncomputed(Info))
        UploadTexture(Texture, Info, PolyFlags);
    if (PrecacheOnly)
        return;
    Stage.Texture = Texture;
    Stage.CacheId = Info.CacheID;
    Stage.UFactor = Texture->UFactor;
    Stage.VFactor = Texture->VFactor;
    Stage.Color = FPlane(Texture->Color[0] / 255.0f, Texture->Color[1] / 255.0f, Texture->Color[2] / 255.0f, 0.0f);
    Stage.MipMapped = UseMipmapping && Info.NumMips > 1;
}

void UHardwareRenderDevice::PrecacheTexture(FTextureInfo& Info, uint32_t PolyFlags)
{
    CacheTexture(0, Info, PolyFlags, 1);
}

// Coordinates stay those of the texture's first mip: the factors take the skipped mips and the
// padding into account.
FHardwareTexture* UHardwareRenderDevice::CreateCachedTexture(FTextureInfo& Info)
{
    const UBOOL Compressed = Info.Format == TEXF_DXT && CompressedTextures && CompressedSupported;
    Info.Flags |= TF_Changed;
    const FCachedSize Size = CachedSizeOf(Info);
    if (Size.FirstSourceMip < 0)
        appErrorf("%s: a texture too large without the mipmaps to make it smaller: '%s'", BackendName(),
                  Info.Texture ? Info.Texture->GetQualifiedName() : "NULL");
    FHardwareTexture* Texture =
        BackendCreateTexture(Info.CacheID, Compressed, Size.Width, Size.Height, Size.MipCount);
    Texture->FirstSourceMip = Size.FirstSourceMip;
    const float Scale = static_cast<float>(int64_t(1) << Size.FirstSourceMip);
    Texture->UFactor = 1.0f / ((static_cast<float>(Size.Width) * Scale) * Info.UScale);
    Texture->VFactor = 1.0f / ((static_cast<float>(Size.Height) * Scale) * Info.VScale);
    TextureCache.Set(FTextureCacheId{Info.CacheID}, Texture);
    return Texture;
}
