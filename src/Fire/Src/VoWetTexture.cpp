// Wet textures: the water's slope as a sideways displacement into a source texture.
#include <algorithm>
#include <cstring>
#include <utility>

#include "VoFireClasses.h"
#include "VoMalloc.h"
#include "VoSourceTexture.h"

// Shows a source texture displaced sideways by the water's ripples. PostLoad settles which source
// can be used, enlarges a smaller one into LocalSourceBitmap and builds the slope table, so it
// must run before the first frame. NextFrame then steps the water, which leaves a signed shift in
// each texel, and replaces each shift with the source texel it points to. The bitmap is this
// object's own memory; the source is only referred to.
void UWetTexture::ConstructFields()
{
    UWaterTexture::ConstructFields();
    PrevSourceTexture = nullptr;
    LocalSourceBitmap = nullptr;
}

void UWetTexture::Init(int32_t InUSize, int32_t InVSize)
{
    UWaterTexture::Init(InUSize, InVSize);
    MakePalette(true);
}

void UWetTexture::FreeLocalSource()
{
    if (LocalSourceBitmap)
        appFree(LocalSourceBitmap);
    LocalSourceBitmap = nullptr;
}

void UWetTexture::Serialize(FArchive& Ar)
{
    uint8_t* Kept = std::exchange(LocalSourceBitmap, nullptr);
    UWaterTexture::Serialize(Ar);
    LocalSourceBitmap = Kept;
}

void UWetTexture::Destroy()
{
    FreeLocalSource();
    UWaterTexture::Destroy();
}

void UWetTexture::PostLoad()
{
    UWaterTexture::PostLoad();
    if (SourceTexture)
    {
        // Comes first because HoldsTexels below needs the source's mip loaded.
        TouchSource(SourceTexture, this, 0.0);
        if (SourceTexture->UBits == UBits && SourceTexture->VBits == VBits)
            FreeLocalSource();
        else if (SourceTexture->UBits > UBits || SourceTexture->VBits > VBits)
            SourceTexture = nullptr;
        else if (HoldsTexels(SourceTexture) && SizesFitAField())
        {
            // A smaller source, each texel repeated to the texture's size.
            FreeLocalSource();
            // The size check above also keeps this product within 32 bits. A 64 x 128 source for a
            // 256 x 256 texture is repeated 4 times across and twice down.
            LocalSourceBitmap = static_cast<uint8_t*>(appMalloc(USize * VSize, "WetLocalSource"));
            EnlargeSource(LocalSourceBitmap, *this, *SourceTexture);
        }
        // A source without its texels has nothing to show.
        if (SourceTexture && !LocalSourceBitmap && !HoldsTexels(SourceTexture))
            SourceTexture = nullptr;
    }
    // Taken only when the source changes, so running PostLoad again with the same source leaves
    // Palette alone.
    if (SourceTexture && SourceTexture != PrevSourceTexture)
        Palette = SourceTexture->Palette;
    PrevSourceTexture = SourceTexture;
    if (RippleStrength != SlopeTableKey)
    {
        BuildSlopeTable();
        SlopeTableKey = RippleStrength;
    }
}

void UWetTexture::BuildSlopeTable()
{
    const float Strength = RippleStrength * 0.001953125f;
    for (int32_t i = 0; i < 1024; i++)
    {
        // Strength 128 gives a quarter texel per unit; calm water reads entry 512, where 0.25
        // truncates to no shift.
        const auto Shift = static_cast<int32_t>(Strength * static_cast<float>(i - 511));
        SlopeTable[i] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(Shift, -128, 127)));
    }
}

void UWetTexture::Lock(FTextureInfo& Info, double Time, int32_t, URenderDevice* RenDev)
{
    // The source goes first, so that its animation has reached Time before this texture is locked.
    TouchSource(SourceTexture, this, Time);
    UWaterTexture::Lock(Info, Time, 0, RenDev);
}

int32_t UWetTexture::GetSourceTextures(TArray<UTexture*>& Sources)
{
    Sources.AddItem(SourceTexture);
    Sources.AddItem(PrevSourceTexture);
    // The count stays 2 even when an entry is null or both are the same.
    return 2;
}

void UWetTexture::NextFrame()
{
    if (!SourceTexture || !HasFrame() || !SourceFields)
        return;
    TouchSource(SourceTexture, this, InternalTime);
    PaintDrops();
    StepFields();
    // The source must still hold a whole picture of this size (it may have changed since the load).
    const bool SourceFits = LocalSourceBitmap || (SourceTexture && SourceTexture->USize == USize &&
                                                   SourceTexture->VSize >= VSize && HoldsTexels(SourceTexture));
    if (!SourceTexture || !SourceFits)
        return;
    const uint8_t* Source = LocalSourceBitmap ? LocalSourceBitmap : &SourceTexture->Mips(0).Data(0);
    uint8_t* Texels = &Mips(0).Data(0);
    const int32_t Mask = USize - 1;
    for (int32_t y = 0; y < VSize; y++)
    {
        uint8_t* Row = Texels + y * USize;
        const uint8_t* From = Source + y * USize;
        // Each shift is read before its texel is overwritten. Negative shifts work through the
        // wrap: at width 256, -3 is stored as 253, and column 10 reads 263 & 255 = 7.
        for (int32_t x = 0; x < USize; x++)
            Row[x] = From[(x + Row[x]) & Mask];
    }
}
