// Where in a level a point lies: its zone, its BSP leaf and the zone's number.
#pragma once

#include <cstdint>

class AZoneInfo;

struct FPointRegion
{
    AZoneInfo* Zone;
    int32_t iLeaf;
    uint8_t ZoneNumber;
};
