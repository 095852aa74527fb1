// Test-side BSP models: rooms of axis-aligned empty boxes in a solid world, and convex solids
// of any planes, built into a UModel with leaf hulls, zones and leaves as a level holds them.
// Map fixtures reuse it.
//
// A room is the union of its empty boxes, each of a zone (1 and up), less its solid boxes.
// The builder grids the world by every box face, splits the world box at faces until each
// part is all one kind, and orients each node so that an empty part lies in front of it and a
// solid part behind: every walk then finds empty space as 1 and solid as 0. A node between two
// empty parts of different zones is a portal, marked NF_NotCsg. Each solid leaf's hull lists
// the node planes that bound it, facing out, and its box.
#pragma once

#include <vector>

#include "VoModel.h"

struct FBspBox
{
    FVector Min;
    FVector Max;
    uint8_t Zone = 1; // 0 for a solid box
};

struct FBspRoom
{
    FBox World;                  // the solid world the room is cut from
    std::vector<FBspBox> Boxes;  // empty boxes first, then solid ones that cut them
};

// Fills Model with the room's tree; NumZones covers every zone used.
void BuildRoomModel(UModel& Model, const FBspRoom& Room);

// Fills Model with a convex solid in empty space: one node per plane (normals facing out),
// each behind the one before, the last one's back the solid leaf whose hull lists every
// plane. Box is the solid's box (the hull's box).
void BuildConvexSolidModel(UModel& Model, const std::vector<FPlane>& Planes, const FBox& Box);

// The rooms the tests share: a box room, the same room with a pillar in its middle, and two
// zones joined by a doorway whose middle is the portal.
FBspRoom BoxRoom();
FBspRoom PillarRoom();
FBspRoom TwoZoneRoom();
// A room whose tree has about Nodes nodes, exactly when the last row of pillars is left
// part-full (200 and 500 nodes are): a hall with rows of pillars.
FBspRoom PillarHall(int32_t Nodes);
// Count planes tangent to a sphere of the radius at the origin, spread evenly.
std::vector<FPlane> SpherePlanes(int32_t Count, float Radius);
