// The moving-brush tracker: keeps the polygons of a level's movers inside the level's BSP as
// they move, so that every walk of the tree meets them as ordinary surfaces. The level owns
// one (ULevel::BrushTracker) and deletes it through this interface.
#pragma once

#include "CoreTypes.h"

class AActor;
class FArchive;
class ULevel;

class FMovingBrushTrackerBase
{
public:
    virtual ~FMovingBrushTrackerBase() = default;
    // Re-inserts a mover that moved and the movers below it; null re-inserts every one.
    virtual void UpdateMovingBrush(AActor* Actor) = 0;
    // Takes a mover's polygons out of the tree.
    virtual void RemoveMovingBrush(AActor* Actor) = 0;
    // Whether the surface is one the tracker added.
    virtual UBOOL IsDynamicSurface(int32_t iSurf) = 0;
    // Counts the tracker's own memory into a counting archive.
    virtual void AccountMemory(FArchive& Ar) = 0;
};

// A tracker for the level, which has taken in and inserted every mover of the level.
FMovingBrushTrackerBase* NewMovingBrushTracker(ULevel* Level);
