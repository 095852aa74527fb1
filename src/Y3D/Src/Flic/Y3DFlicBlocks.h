// The FLIC player's own blocks: from GMalloc under the tag "Y3DAlloc". A block of 0 bytes is
// no block.
#pragma once

#include "VoMalloc.h"
#include "VoText.h"

inline uint8_t* Y3DFlicAllocate(uint32_t Size)
{
    return Size ? static_cast<uint8_t*>(appMalloc(Size, "Y3DAlloc")) : nullptr;
}

inline uint8_t* Y3DFlicAllocateCleared(uint32_t Size)
{
    uint8_t* Block = Y3DFlicAllocate(Size);
    if (Block)
        appMemset(Block, 0, static_cast<int32_t>(Size));
    return Block;
}

inline void Y3DFlicFree(uint8_t* Block)
{
    if (Block)
        appFree(Block);
}
