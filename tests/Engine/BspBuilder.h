// Test-side BSP models: rooms of axis-aligned empty boxes in a solid world, and convex solids
// of any planes, built into a UModel with leaf hulls, zones and leaves as a level holds them.
// Map fixtures reuse it.
//
// A room is the union of its empty boxes, each of a zone (1 and up, or ZONE_OUTSIDE for empty
// space outside every zone), less its solid boxes, less its convex solids (ramps). The builder
// grids the world by every box face, splits the world box at faces until each part is all one
// kind, and orients each node so that an empty part lies in front of it and a solid part
// behind: every walk then finds empty space as 1 and solid as 0. A node between two empty parts
// of different zones is a portal, marked NF_NotCsg. Each solid leaf's hull lists the node
// planes that bound it, facing out, and its box. An empty part inside a convex solid's box
// holds a chain of the solid's planes, one behind the other, the last one's back solid.
// A wall patch gives part of a wall a texture of its own: the wall's node takes the patch as
// its polygon, and the rest of the wall follows in coplanar nodes.
#pragma once

#include <vector>

#include "VoModel.h"

// The zone of an empty box outside every zone: its leaves are zone 0.
inline constexpr uint8_t ZONE_OUTSIDE = 0xFF;

struct FBspBox
{
    FVector Min;
    FVector Max;
    uint8_t Zone = 1; // 0 for a solid box
};

// A convex solid standing in the room's empty space: its planes face out of it; Box bounds it.
struct FBspSolid
{
    std::vector<FPlane> Planes;
    FBox Box;
};

// A rectangle on a wall: Min and Max equal on the wall's axis.
struct FBspWallPatch
{
    FVector Min;
    FVector Max;
    UTexture* Texture = nullptr;
    uint32_t PolyFlags = 0; // of the patch's surface: a mirror, a translucent or a forced wall
};

struct FBspRoom
{
    FBox World;                                // the solid world the room is cut from
    std::vector<FBspBox> Boxes;                // empty boxes first, then solid ones that cut them
    std::vector<FBspSolid> Solids = {};        // in empty space, each box clear of the others
    std::vector<FBspWallPatch> Patches = {};   // on walls of the room
    uint32_t PortalFlags = 0;                  // of every portal's surface (0x4000001: invisible portals)
    // Polygons only where a wall or a portal is: a split whose middle has open space of one zone,
    // or solid, on both sides keeps no polygon (a renderer would see it standing in the air).
    bool VisibleFacesOnly = false;
    // Polygons exactly where a wall is: each split's rectangle keeps the grid cells with different
    // kinds of space on their two sides, as coplanar polygons of one node (portals and wall
    // patches are trimmed as VisibleFacesOnly trims them). The middle test above drops a face
    // whose split's middle has the same kind on both sides although a wall lies elsewhere on it.
    bool ExactFaces = false;
};

// Fills Model with the room's tree; NumZones covers every zone used.
void BuildRoomModel(UModel& Model, const FBspRoom& Room);

// Gives every empty leaf of zone z (1 and up) the run of ZoneLights[z] in the model's Lights,
// ended by a null entry: the static lights that light actors standing in that zone. A zone
// without lights keeps leaves without a run.
void GiveLeavesZoneLights(UModel& Model, const std::vector<std::vector<AActor*>>& ZoneLights);

// Fills Model with a convex solid in empty space: one node per plane (normals facing out),
// each behind the one before, the last one's back the solid leaf whose hull lists every
// plane. Box is the solid's box (the hull's box).
void BuildConvexSolidModel(UModel& Model, const std::vector<FPlane>& Planes, const FBox& Box);

// One polygon of a mover's brush: its outward normal and its corners, in the brush's space.
struct FMoverPolygon
{
    FVector Normal;
    std::vector<FVector> Vertices;
};

// The six faces of a box of half-size Half around the origin, facing out.
std::vector<FMoverPolygon> BoxPolygons(const FVector& Half);
// Appends the polygon to a brush's list, its texture axes along its first edge and round its
// normal, linked to its own index.
void AddBrushPolygon(UPolys& Polys, const FMoverPolygon& Polygon);

// The part of Box behind a slope plane of the given normal (Z above 0) that meets the box's
// floor along its edge of lowest rise: a ramp going up away from that edge.
FBspSolid RampSolid(const FVector& Min, const FVector& Max, const FVector& Normal);
// The six planes of a box facing out, as a solid.
FBspSolid BoxSolid(const FVector& Min, const FVector& Max);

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
