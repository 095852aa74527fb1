// The size of the resource cache that the engine sets up from its CacheSizeMegs setting.
#pragma once

#include "CoreGlobals.h"

struct FEngineCacheSize
{
    int32_t Megabytes;
    int32_t Items; // item records: fewer for the smallest cache
};

// A client takes the setting within 1 to 1024 megabytes; a dedicated server keeps the
// smallest cache.
inline FEngineCacheSize EngineCacheSize(int32_t CacheSizeMegs)
{
    constexpr int32_t MAX_CACHE_MEGS = 1024;
    int32_t Megabytes = 1;
    if (GIsClient)
        Megabytes = CacheSizeMegs < 1 ? 1 : CacheSizeMegs > MAX_CACHE_MEGS ? MAX_CACHE_MEGS : CacheSizeMegs;
    return {Megabytes, Megabytes == 1 ? 2048 : 4096};
}
