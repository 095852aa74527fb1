// The walk over the descriptor pools: the newest first, so that sets freed in old pools are
// reused only once the newer ones are full.
#pragma once

#include <volk.h>

#include "VoTemplate.h"

// Try(pool) answers a set from that pool, or null when it has no room. The first set wins and
// Pool names its pool; null when no pool has room (or there are none).
template<class F> VkDescriptorSet AllocateFromNewestPool(const TArray<VkDescriptorPool>& Pools, F Try,
                                                         VkDescriptorPool& Pool)
{
    for (int32_t i = Pools.Num() - 1; i >= 0; i--)
    {
        if (const VkDescriptorSet Set = Try(Pools(i)))
        {
            Pool = Pools(i);
            return Set;
        }
    }
    return VK_NULL_HANDLE;
}
