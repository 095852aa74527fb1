// Source textures of the wet and ice textures.
#include "VoSourceTexture.h"

void TouchSource(UTexture* Texture, UTexture* Self, double Time)
{
    if (!Texture || Texture == Self)
        return;
    FTextureInfo Info;
    Texture->Lock(Info, Time, 0, nullptr);
    Texture->Unlock(Info);
}

bool HoldsTexels(UTexture* Texture)
{
    // In 64 bits: stored sizes escape the load's limit when the procedural flag is not stored,
    // and a 32-bit product wraps round to a count any mip seems to hold.
    return Texture->Mips.Num() > 0 &&
           Texture->Mips(0).Data.Num() >= static_cast<int64_t>(Texture->USize) * Texture->VSize;
}

void EnlargeSource(uint8_t* Out, const UTexture& Target, UTexture& Source)
{
    const uint8_t* From = &Source.Mips(0).Data(0);
    const int32_t DU = Target.UBits - Source.UBits;
    const int32_t DV = Target.VBits - Source.VBits;
    for (int32_t y = 0; y < Target.VSize; y++)
        for (int32_t x = 0; x < Target.USize; x++)
            Out[y * Target.USize + x] = From[((y >> DV) << Source.UBits) + (x >> DU)];
}
