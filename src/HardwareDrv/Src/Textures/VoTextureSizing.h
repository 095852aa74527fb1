// How the texture cache sizes a texture's GPU copy: at most 256 x 256 at its top, each side at
// least 4 and neither more than twice the other, so that every backend and sampler takes it.
#pragma once

#include <cstdint>

struct FTextureInfo;

inline constexpr int32_t MAX_CACHED_SIDE = 256;

struct FCachedSize
{
    int32_t FirstSourceMip; // -1 when no mip fits
    int32_t Width, Height;
    int32_t MipCount;
};

// The first mip of Info within 256 x 256, the padded size of the record's mip 0 and its mip count.
FCachedSize CachedSizeOf(const FTextureInfo& Info);
