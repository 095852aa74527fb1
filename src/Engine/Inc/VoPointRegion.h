// Where in a level a point lies: its zone, its BSP leaf and the zone's number. Script declares
// it as the structure PointRegion of class Actor.
#pragma once

#include <cstdint>

#include "VoClassSchema.h"

class AZoneInfo;

struct FPointRegion
{
#define VO_PROPERTIES_FPointRegion(V, B, BOOLS)                                                                \
    V(Object, AZoneInfo, Zone, 1, 0, N)                                                                        \
    V(Int, _, iLeaf, 1, 0, N)                                                                                  \
    V(Byte, _, ZoneNumber, 1, 0, N)
    VO_PROPERTIES_FPointRegion(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
VO_CLASS_SCHEMA(FPointRegion)
static_assert(sizeof(FPointRegion) == 16);

// The region of a place that no zone of the level holds: the level info's zone, no leaf.
inline FPointRegion OutsideRegion(AZoneInfo* LevelInfo)
{
    FPointRegion Result;
    Result.Zone = LevelInfo;
    Result.iLeaf = -1;
    Result.ZoneNumber = 0;
    return Result;
}
