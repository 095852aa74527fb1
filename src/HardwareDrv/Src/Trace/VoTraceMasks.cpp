// The opacity masks of masked textures: one bit a texel of the first mip within 1024 x 1024,
// read from palettised, 32-bit colour and BC1 texels. A texture that cannot give one is
// remembered as having none, so its masked polygons stay out of the scene.
#include <algorithm>

#include "Trace/VoTrace.h"
#include "VoHardwareRenderDevice.h"
#include "VoTexture.h"

namespace
{
constexpr int32_t MAX_MASK_SIDE = 1024;
constexpr int32_t BC1_BLOCK_BYTES = 8;

// BC1: a texel is see-through when its block is in three-colour mode (first colour not above
// the second) and its code is 3.
bool Bc1Opaque(const uint8_t* Data, int32_t USize, int32_t U, int32_t V)
{
    const uint8_t* Block = Data + ((V / 4) * ((USize + 3) / 4) + U / 4) * BC1_BLOCK_BYTES;
    const uint16_t First = static_cast<uint16_t>(Block[0] | (Block[1] << 8));
    const uint16_t Second = static_cast<uint16_t>(Block[2] | (Block[3] << 8));
    const uint32_t Codes = Block[4] | (Block[5] << 8) | (Block[6] << 16) | (static_cast<uint32_t>(Block[7]) << 24);
    const uint32_t Code = (Codes >> (2 * ((V % 4) * 4 + U % 4))) & 3u;
    return !(First <= Second && Code == 3);
}

bool TexelOpaque(const FTextureMip& Mip, const FTextureInfo& Info, int32_t U, int32_t V)
{
    const uint8_t* Data = Mip.DataPtr;
    switch (Info.Format)
    {
    case TEXF_P8:
    {
        const uint8_t Index = Data[V * Mip.USize + U];
        return Index != 0 && (Info.Palette[Index].A & 0x80);
    }
    case TEXF_RGBA8:
        return Data[(V * Mip.USize + U) * 4 + 3] & 0x80;
    default:
        return Bc1Opaque(Data, Mip.USize, U, V);
    }
}

bool MaskFormat(const FTextureInfo& Info)
{
    return (Info.Format == TEXF_P8 && Info.Palette) || Info.Format == TEXF_DXT || Info.Format == TEXF_RGBA8;
}

// The mapping size of one side: the texture's size times its scale, a scale not above 0 as 1.
float MappingSize(int32_t Size, float Scale)
{
    return static_cast<float>(Size) * (Scale > 0.0f ? Scale : 1.0f);
}
}

const FTextureMip* MaskMipOf(const FTextureInfo& Info)
{
    if (Info.NumMips <= 0)
        return nullptr;
    for (int32_t m = 0; m < Info.NumMips; m++)
    {
        const FTextureMip* Mip = Info.Mips[m];
        if (Mip && Mip->USize <= MAX_MASK_SIDE && Mip->VSize <= MAX_MASK_SIDE)
            return Mip;
    }
    return Info.Mips[std::min(Info.NumMips, MAX_TEXTURE_MIPS) - 1];
}

bool MipHoldsTexels(const FTextureMip& Mip, int32_t Format)
{
    if (!Mip.DataPtr || Mip.USize <= 0 || Mip.VSize <= 0)
        return false;
    const int64_t Texels = static_cast<int64_t>(Mip.USize) * Mip.VSize;
    const int64_t Needed = Format == TEXF_RGBA8 ? Texels * 4
                           : Format == TEXF_DXT
                               ? static_cast<int64_t>((Mip.USize + 3) / 4) * ((Mip.VSize + 3) / 4) * BC1_BLOCK_BYTES
                               : Texels;
    // A mip whose bytes came with it says how many it holds; one made elsewhere is trusted.
    return Mip.Data.Num() == 0 || Mip.Data.Num() >= Needed;
}

int32_t FillMaskBits(const FTextureMip& Mip, const FTextureInfo& Info, TArray<uint32_t>& Bits)
{
    int32_t Opaque = 0;
    for (int32_t V = 0; V < Mip.VSize; V++)
    {
        for (int32_t U = 0; U < Mip.USize; U++)
        {
            if (!TexelOpaque(Mip, Info, U, V))
                continue;
            const int32_t K = V * Mip.USize + U;
            Bits(K / 32) |= 1u << (K % 32);
            Opaque++;
        }
    }
    return Opaque;
}

int32_t UHardwareRenderDevice::FindTraceMask(UTexture* Texture)
{
    if (!Texture)
        return -1;
    if (const int32_t* Known = Trace->MaskIndex.Find(Texture))
        return *Known;
    Trace->MaskIndex.Set(Texture, -1);
    FTextureInfo Info;
    Texture->Lock(Info, 0.0, 0, this);
    const FTextureMip* Mip = MaskMipOf(Info);
    if (!Mip || !MipHoldsTexels(*Mip, Info.Format) || !MaskFormat(Info) || Info.USize <= 0 || Info.VSize <= 0)
    {
        Texture->Unlock(Info);
        return -1;
    }
    const int32_t Index = Trace->Masks.Num();
    FTraceMaskTexture& Mask = *new (Trace->Masks) FTraceMaskTexture();
    Mask.Texture = Texture;
    Mask.USize = Mip->USize;
    Mask.VSize = Mip->VSize;
    Mask.UMapping = MappingSize(Info.USize, Info.UScale);
    Mask.VMapping = MappingSize(Info.VSize, Info.VScale);
    const int32_t Texels = Mask.USize * Mask.VSize;
    Mask.Bits.AddZeroed((Texels + 31) / 32);
    const int32_t Opaque = FillMaskBits(*Mip, Info, Mask.Bits);
    Texture->Unlock(Info);
    Trace->MaskIndex.Set(Texture, Index);
    GLog->Logf(NAME_Init, "%s: ray-traced shadows' mask of %s: %ix%i, %i%% opaque", BackendName(),
               Texture->GetPathText(), Mask.USize, Mask.VSize,
               static_cast<int32_t>(static_cast<int64_t>(Opaque) * 100 / Texels));
    return Index;
}
