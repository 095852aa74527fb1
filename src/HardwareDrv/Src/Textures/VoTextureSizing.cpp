/*
 * Picks the first source mip within the size limit, doubles its sides until the shape is allowed,
 * then counts the mips to keep.
 */
#include "VoTextureSizing.h"

#include <algorithm>

#include "VoTexture.h"

namespace
{
int32_t CeilLog2(int32_t Value)
{
    int32_t Log = 0;
    while ((int64_t(1) << Log) < Value)
        Log++;
    return Log;
}
}

// A mip of no texels (which a package may hold) counts as one texel a side.
FCachedSize CachedSizeOf(const FTextureInfo& Info)
{
    FCachedSize Size{-1, 0, 0, 0};
    for (int32_t i = 0; i < std::min(Info.NumMips, MAX_TEXTURE_MIPS); i++)
    {
        const FTextureMip* Mip = Info.Mips[i];
        if (Mip && Mip->USize <= MAX_CACHED_SIDE && Mip->VSize <= MAX_CACHED_SIDE)
        {
            Size.FirstSourceMip = i;
            Size.Width = std::max(1, Mip->USize);
            Size.Height = std::max(1, Mip->VSize);
            break;
        }
    }
    if (Size.FirstSourceMip < 0)
        return Size;
    for (;;)
    {
        // One side doubles per pass: 1 x 256 widens to 128 x 256, where 2 * 128 is no longer below
        // 256.
        if (Size.Width < 4 || 2 * Size.Width < Size.Height)
            Size.Width *= 2;
        else if (Size.Height < 4 || 2 * Size.Height < Size.Width)
            Size.Height *= 2;
        else
            break;
    }
    const int32_t MipsLeft = std::min(Info.NumMips, MAX_TEXTURE_MIPS) - Size.FirstSourceMip;
    // 256 x 64 keeps at most 6 mips, the last of them 8 x 2.
    Size.MipCount = std::max(1, std::min(MipsLeft, CeilLog2(std::min(Size.Width, Size.Height))));
    return Size;
}
