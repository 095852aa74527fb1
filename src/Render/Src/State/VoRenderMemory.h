// The renderer's memory: three stacks for what lives one frame, and the point cache that lets
// a traversal transform every model point once.
//
// Nothing per frame comes from the heap: frames, span buffers, items and transformed points
// are pushed on these stacks (and GMem) and released by marks. The point cache keeps, per model
// point, the record made by the traversal whose stamp it carries; advancing GTraversalStamp
// makes every entry stale without clearing the cache. The renderer's start makes all of it
// (InitRenderMemory) and its shut-down frees it (ExitRenderMemory). Main thread only.
#pragma once

#include <cstdint>

#include "VoMem.h"

struct FTransformedPoint;

// One model point's cached transform: valid while Stamp equals GTraversalStamp.
struct FStampedPoint
{
    FTransformedPoint* Point;
    uint32_t Stamp;
};

// The point cache's size before any model asks for more.
inline constexpr int32_t DEFAULT_STAMPED_POINTS = 128000;

extern FMemoryStack GRenderItemStack;  // 64 KB chunks: items, zone spans, clipped points
extern FMemoryStack GRenderFrameStack; // 32 KB chunks: scene frames and their span buffers
extern FMemoryStack GRenderPointStack; // 16 KB chunks: transformed model points
extern FStampedPoint* GStampedPoints;
extern int32_t GStampedPointCount;
extern uint32_t GTraversalStamp;

// Sets up the stacks and the point cache, every entry stale.
void InitRenderMemory();
// Shuts the stacks down (every mark must be popped) and frees the point cache.
void ExitRenderMemory();
// Grows the point cache to hold at least Count points; new entries are stale.
void ReserveStampedPoints(int32_t Count);
