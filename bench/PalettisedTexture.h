// A palettised texture as its lock hands it to a render device, for the render devices'
// benchmarks: Side x Side texels of a pattern with every mip down to 1 x 1, a palette of 256
// opaque colours.
#pragma once

#include <cstdint>
#include <vector>

#include "VoTexture.h"

struct FPalettisedTexture
{
    FTextureMip Mips[MAX_TEXTURE_MIPS];
    std::vector<std::vector<uint8_t>> Texels;
    std::vector<FColor> Palette;
    FTextureInfo Info;

    explicit FPalettisedTexture(int32_t Side, uint64_t CacheId = 0)
    {
        for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
            Palette.emplace_back(uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 255);
        for (int32_t S = Side; S >= 1; S /= 2)
        {
            std::vector<uint8_t> Bytes(size_t(S) * size_t(S));
            for (size_t i = 0; i < Bytes.size(); i++)
                Bytes[i] = uint8_t(i * 7 + i / 251);
            Texels.push_back(std::move(Bytes));
        }
        for (size_t m = 0; m < Texels.size(); m++)
        {
            Mips[m].USize = Mips[m].VSize = Side >> m;
            Mips[m].DataPtr = Texels[m].data();
            Info.Mips[m] = &Mips[m];
        }
        Info.CacheID = CacheId;
        Info.Format = TEXF_P8;
        Info.UScale = Info.VScale = 1.0f;
        Info.NumMips = int32_t(Texels.size());
        Info.USize = Info.UClamp = Info.VSize = Info.VClamp = Side;
        Info.Palette = Palette.data();
    }
};
