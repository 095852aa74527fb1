// Locking a texture for drawing: the mips that the detail settings choose, in the record the
// renderer and the devices read.
#include <algorithm>

#include "VoRenderDevice.h"
#include "VoTexture.h"

namespace
{
// A lock never skips more than this many of the largest mips.
constexpr int32_t MAX_SKIPPED_MIPS = 3;

constexpr uint64_t TEXTURE_CACHE_TAG = 224;
constexpr uint64_t PALETTE_CACHE_TAG = 37;

// The first mip that an automatic lock (LOD -1) uses before the chain's limits.
int32_t AutomaticLOD(uint8_t LODSet, const URenderDevice* RenDev)
{
    int32_t LOD = GTextureDetail ? GTextureDetail->LevelOf(LODSet) : 0;
    if (RenDev)
        LOD = std::max(LOD, RenDev->MinLOD);
    if (GTextureDetail && GTextureDetail->ForceTextureReduce)
        LOD++;
    return LOD;
}
}

void UTexture::Lock(FTextureInfo& Info, double Time, int32_t LOD, URenderDevice* RenDev)
{
    const bool UseComp = (TextureFlags & TF_HasCompMips) && RenDev && RenDev->CompressedTextures &&
                         CompFormat == TEXF_DXT && CompMips.Num() > 0;
    TArray<FTextureMip>& Chain = UseComp ? CompMips : Mips;
    if (LOD == -1)
        LOD = AutomaticLOD(LODSet, RenDev);
    // An empty chain locks with nothing to draw; a first mip past the chain or below 0 is
    // held to it, and the record takes at most its 12 mips from there.
    const int32_t First = std::max(0, std::min({Chain.Num() - 1, MAX_SKIPPED_MIPS, LOD}));
    const int32_t NumMips = std::min(Chain.Num() - First, MAX_TEXTURE_MIPS);

    Info.Texture = this;
    Info.LOD = First;
    Info.Pan = FVector(0.0f, 0.0f, 0.0f);
    Info.MaxColor = &MaxColor;
    Info.Format = UseComp ? CompFormat : Format;
    Info.PaletteCacheID = static_cast<uint64_t>(Palette ? Palette->GetIndex() : 0) * 256 + PALETTE_CACHE_TAG;
    Info.Palette = Palette && Palette->Colors.Num() >= NUM_PAL_COLORS ? Palette->Colors.GetData() : nullptr;
    Info.CacheID = static_cast<uint64_t>(GetIndex()) * 256 + TEXTURE_CACHE_TAG + First;
    Info.NumMips = NumMips;
    // Only the slots past the used mips are cleared, one by one: a clear of all twelve became
    // a string store that took more than half of a warm lock's time.
    for (int32_t i = std::max(NumMips, 0); i < MAX_TEXTURE_MIPS; i++)
        Info.Mips[i] = nullptr;
    if (NumMips <= 0)
    {
        Info.NumMips = 0;
        Info.UScale = Info.VScale = 0.0f;
        Info.USize = Info.VSize = Info.UClamp = Info.VClamp = 0;
    }
    else
    {
        const FTextureMip& Used = Chain(First);
        float Scale = Used.USize > 0 && Mips.Num() > 0 ? static_cast<float>(Mips(0).USize) / Used.USize : 1.0f;
        if (TextureFlags & TF_DoubleScale)
            Scale *= 2.0f;
        Info.UScale = Info.VScale = Scale * TextureScale;
        Info.USize = Info.UClamp = Used.USize;
        Info.VSize = Info.VClamp = Used.VSize;
        const bool LoadTexels = !(TextureFlags & TF_Procedural) && !(RenDev && RenDev->LoadsTextureData);
        for (int32_t i = 0; i < NumMips; i++)
        {
            FTextureMip& Mip = Chain(First + i);
            if (LoadTexels)
                Mip.Data.Load();
            Mip.DataPtr = Mip.Data.GetData();
            Info.Mips[i] = &Mip;
        }
    }
    if (Time != 0.0)
        Update(Time);
    constexpr uint32_t Copied = 0x1F;
    Info.Flags = (Info.Flags & ~Copied) | (static_cast<uint32_t>(TextureFlags) & Copied);
    TextureFlags |= TF_Locked;
}

void FTextureInfo::ComputeMaxColor()
{
    if (Format != TEXF_RGB7 || !MaxColor || NumMips <= 0 || !Mips[0] || !Mips[0]->DataPtr)
        return;
    uint32_t Stored;
    appMemcpy(&Stored, MaxColor, sizeof(Stored));
    if (Stored != 0xFFFFFFFFu)
        return;
    const FTextureMip& Mip = *Mips[0];
    // Rows and columns past the mip's texels are never read.
    const int32_t Rows = std::min(VClamp, Mip.VSize);
    const int32_t Columns = std::min(UClamp, Mip.USize);
    uint8_t Lanes[4] = {1, 1, 1, 1};
    for (int32_t v = 0; v < Rows; v++)
    {
        const uint8_t* Row = Mip.DataPtr + static_cast<int64_t>(v) * Mip.USize * 4;
        for (int32_t u = 0; u < Columns; u++)
        {
            for (int32_t Lane = 0; Lane < 4; Lane++)
                Lanes[Lane] = std::max(Lanes[Lane], Row[u * 4 + Lane]);
        }
    }
    // The channels hold 7 bits; a texel of a damaged package that sets the eighth counts as
    // the brightest 7-bit value rather than stopping the program.
    for (uint8_t& Lane : Lanes)
        Lane = std::min<uint8_t>(Lane, 127);
    *MaxColor = FColor(Lanes[2] * 2, Lanes[1] * 2, Lanes[0] * 2, 255);
}
