// Textures as their lock hands them to a render device, for the hardware base's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "VoTexture.h"

// A texture as its lock hands it over: mips of the sizes given, each filled by Fill(mip, byte
// index), a palette of 256 colours (i, 255 - i, i / 2, 255 - (i & 1)) for format 0.
struct FTextureFixture
{
    FTextureInfo Info;
    std::vector<std::unique_ptr<FTextureMip>> Mips;
    std::vector<std::vector<uint8_t>> Texels;
    std::vector<FColor> Palette;
    FColor MaxColor{0xFF, 0xFF, 0xFF, 0xFF};

    FTextureFixture(uint64_t CacheId, int32_t Format, std::vector<std::pair<int32_t, int32_t>> Sizes,
                    uint8_t (*Fill)(int32_t, int32_t) = nullptr)
    {
        Info.CacheID = CacheId;
        Info.Format = Format;
        Info.UScale = Info.VScale = 1.0f;
        Info.NumMips = int32_t(Sizes.size());
        Info.MaxColor = &MaxColor;
        for (int32_t i = 0; i < 256; i++)
            Palette.emplace_back(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), uint8_t(255 - (i & 1)));
        Info.Palette = Palette.data();
        for (size_t m = 0; m < Sizes.size(); m++)
        {
            auto Mip = std::make_unique<FTextureMip>();
            Mip->USize = Sizes[m].first;
            Mip->VSize = Sizes[m].second;
            std::vector<uint8_t> Bytes(size_t(Mip->TexelBytes(uint8_t(Format))));
            for (size_t b = 0; b < Bytes.size(); b++)
                Bytes[b] = Fill ? Fill(int32_t(m), int32_t(b)) : uint8_t(b * 7 + m);
            Texels.push_back(std::move(Bytes));
            Mip->DataPtr = Texels.back().data();
            Info.Mips[m] = Mip.get();
            Mips.push_back(std::move(Mip));
        }
        Info.USize = Info.UClamp = Sizes[0].first;
        Info.VSize = Info.VClamp = Sizes[0].second;
    }
};

// A chain from Width x Height down to 1 x 1.
inline std::vector<std::pair<int32_t, int32_t>> Chain(int32_t Width, int32_t Height)
{
    std::vector<std::pair<int32_t, int32_t>> Sizes;
    for (;;)
    {
        Sizes.emplace_back(Width, Height);
        if (Width == 1 && Height == 1)
            return Sizes;
        Width = std::max(1, Width / 2);
        Height = std::max(1, Height / 2);
    }
}

