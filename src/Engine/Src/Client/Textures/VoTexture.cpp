// Textures: construction, the stored form, load-time fix-ups, initialisation and clearing.
#include <algorithm>
#include <new>

#include "CoreGlobals.h"
#include "VoOutputDevice.h"
#include "VoPlatform.h"
#include "VoTextureMips.h"

FTextureDetail* GTextureDetail = nullptr;

namespace
{
// Procedural texels are made in memory from the stored sizes alone, the texture's size for
// every stored mip: a texture whose mips together need more texels than this is refused at
// load rather than allocated.
constexpr int64_t MAX_PROCEDURAL_TEXELS = int64_t(1) << 24;

constexpr FColor DEFAULT_MIP_ZERO(64, 128, 64, 0);
constexpr FColor UNKNOWN_MAX_COLOR(255, 255, 255, 255);

void ZeroTexels(FTextureMip& Mip, int32_t Count)
{
    Mip.Data.Empty(Count);
    Mip.Data.AddZeroed(Count);
}
}

void UTexture::ConstructFields()
{
    Format = TEXF_P8;
    Palette = nullptr;
    UBits = VBits = 0;
    USize = VSize = UClamp = VClamp = 0;
    MipZero = DEFAULT_MIP_ZERO;
    MaxColor = UNKNOWN_MAX_COLOR;
    InternalTime = appClockSeconds();
    // The object system copied the template's array headers, whose mips the template still
    // owns: the new texture starts without mips and frees none of them.
    new (&Mips) TArray<FTextureMip>();
    new (&CompMips) TArray<FTextureMip>();
    Diffuse = Specular = 1.0f;
    Alpha = 0.0f;
    TextureScale = Friction = MipMult = 1.0f;
    TextureFlags &= ~(TF_DoubleScale | TF_Locked);
}

void UTexture::ReleaseMips()
{
    // Each mip's texel array leaves its package reader as it goes.
    Mips.Empty();
    CompMips.Empty();
}

void UTexture::Destroy()
{
    // The object system frees the arrays as arrays of ints; the mips go first, as records.
    ReleaseMips();
    Super::Destroy();
}

void UTexture::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    const bool Procedural = (TextureFlags & TF_Procedural) && (Ar.IsLoading() || Ar.IsSaving());
    if (Procedural)
    {
        for (int32_t i = 0; i < Mips.Num(); i++)
            Mips(i).Data.Empty();
    }
    SerializeMipChain(Ar, Mips, Format, LODSet, TextureFlags & TF_Procedural);
    if (TextureFlags & TF_HasCompMips)
        SerializeMipChain(Ar, CompMips, CompFormat, LODSet);
    if (Procedural)
    {
        const int64_t Texels = static_cast<int64_t>(USize) * VSize;
        if (USize < 0 || VSize < 0 || Texels > MAX_PROCEDURAL_TEXELS)
            appThrowf("Procedural texture %s: %ix%i texels are too many", GetName(), USize, VSize);
        // A stored mip record is a few bytes, each made mip the texture's whole size.
        if (Texels * Mips.Num() > MAX_PROCEDURAL_TEXELS)
            appThrowf("Procedural texture %s: %i mips of %ix%i texels are too many", GetName(), Mips.Num(), USize,
                      VSize);
        for (int32_t i = 0; i < Mips.Num(); i++)
        {
            // The texels made here are all that a lock of the mip reads, by its own sizes and
            // the texture's format: a mip that needs more is damaged.
            const FTextureMip& Mip = Mips(i);
            if (Mip.USize < 0 || Mip.VSize < 0 || Mip.TexelBytes(Format) > Texels)
                appThrowf("Procedural texture %s: mip %i of %ix%i texels in format %i needs more than %lli bytes",
                          GetName(), i, Mip.USize, Mip.VSize, Format, static_cast<long long>(Texels));
            ZeroTexels(Mips(i), static_cast<int32_t>(Texels));
        }
    }
}

void UTexture::PostLoad()
{
    Super::PostLoad();
    if (!Palette)
    {
        auto* Grey = static_cast<UPalette*>(
            ConstructObject(UPalette::StaticClass(), GetOuter(), NAME_None, 0, nullptr, GError));
        for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
            Grey->Colors.AddItem(FColor(i, i, i, 0));
        Palette = Grey;
    }
    UClamp = std::clamp(UClamp, 0, std::max(USize, 0));
    VClamp = std::clamp(VClamp, 0, std::max(VSize, 0));
    FrameAccumulator = 0.0f;
    InternalTime = appClockSeconds();
}

void UTexture::Init(int32_t InUSize, int32_t InVSize)
{
    if (InUSize & (InUSize - 1))
        appFailAssert("!(USize & (USize-1))", __FILE__, __LINE__);
    if (InVSize & (InVSize - 1))
        appFailAssert("!(VSize & (VSize-1))", __FILE__, __LINE__);
    USize = UClamp = InUSize;
    VSize = VClamp = InVSize;
    UBits = static_cast<uint8_t>(appCeilLogTwo(InUSize));
    VBits = static_cast<uint8_t>(appCeilLogTwo(InVSize));
    ReleaseMips();
    const int32_t Bytes = USize * VSize * (Format == TEXF_RGBA8 ? 4 : 1);
    FTextureMip& Mip = *new (Mips) FTextureMip(UBits, VBits, Bytes);
    appMemset(Mip.Data.GetData(), 0, Bytes);
}

void UTexture::Clear(uint32_t ClearFlags)
{
    if (!(ClearFlags & 2))
        return;
    for (int32_t i = 0; i < Mips.Num(); i++)
    {
        if (Mips(i).Data.Num())
            appMemset(Mips(i).Data.GetData(), 0, Mips(i).Data.Num());
    }
}

FTextureMip* UTexture::GetMip(int32_t i)
{
    return &Mips(i);
}

void UTexture::Unlock(FTextureInfo&)
{
}

void UTexture::PointerMove(int32_t, float, float)
{
}

void UTexture::PointerClick(int32_t, float, float)
{
}

int32_t UTexture::GetSourceTextures(TArray<UTexture*>&)
{
    return 0;
}
