// The renderer's stacks and point cache.
#include "VoRenderMemory.h"

#include "VoMalloc.h"

FMemoryStack GRenderItemStack;
FMemoryStack GRenderFrameStack;
FMemoryStack GRenderPointStack;
FStampedPoint* GStampedPoints = nullptr;
int32_t GStampedPointCount = 0;
uint32_t GTraversalStamp = 0;

namespace
{
constexpr int32_t ITEM_CHUNK_SIZE = 65536;
constexpr int32_t FRAME_CHUNK_SIZE = 32768;
constexpr int32_t POINT_CHUNK_SIZE = 16384;
}

void InitRenderMemory()
{
    GRenderItemStack.Init(ITEM_CHUNK_SIZE);
    GRenderFrameStack.Init(FRAME_CHUNK_SIZE);
    GRenderPointStack.Init(POINT_CHUNK_SIZE);
    ReserveStampedPoints(DEFAULT_STAMPED_POINTS);
}

void ExitRenderMemory()
{
    GRenderItemStack.Exit();
    GRenderFrameStack.Exit();
    GRenderPointStack.Exit();
    if (GStampedPoints)
        GMalloc->Free(GStampedPoints);
    GStampedPoints = nullptr;
    GStampedPointCount = 0;
}

// A model of more points than the cache holds would index past its end: the cache grows to
// the model instead. Stale entries carry a stamp other than the current one, so a cache grown
// in the middle of a traversal hands out nothing it did not make.
void ReserveStampedPoints(int32_t Count)
{
    if (Count <= GStampedPointCount)
        return;
    const uint32_t Bytes = static_cast<uint32_t>(Count) * sizeof(FStampedPoint);
    GStampedPoints = static_cast<FStampedPoint*>(GMalloc->Realloc(GStampedPoints, Bytes, "FStampedPoint"));
    for (int32_t i = GStampedPointCount; i < Count; i++)
        GStampedPoints[i] = {nullptr, GTraversalStamp - 1};
    GStampedPointCount = Count;
}
