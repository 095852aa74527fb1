// The figures of the route scene on map RouteMap (script classes of SampleGame.u that the fixture
// tool builds in VoRouteScene.cpp, placed by mkmap with a path network), shared with the launch
// test that runs it.
//
// The room of the other maps is split by a wall from its -Y wall to ROUTE_WALL_END_Y, so that
// its west half (X below 0) and east half meet only through the gap beyond; a closet beside the
// room, sealed off, holds one more node. The nodes, linked both ways along the U they make:
//   RouteHome - RouteNorthWest - RouteGate (in the gap) - RouteNorthEast - RouteFar,
// and RouteLost in the closet, linked to nothing. RouteFar and RouteLost carry their names as
// tags, by which the pawn finds them; the gate and the switch find each other by class.
//
// - RouteGate: a path node with special handling. In its state "Shut" its SpecialHandling
//   answers the switch (RouteSwitch0): a pawn has to reach the switch first. In "Open" it asks
//   for nothing, a plain node.
// - RouteSwitch: "Waiting" until an actor touches it; the touch opens the gate and the switch
//   goes "Pressed", which lasts ROUTE_GATE_OPEN_SECONDS, then shuts the gate and waits again.
// - RoutePawn (an AI pawn at RouteHome): its states route it, one node at a time, with the
//   route natives and latent moves:
//   "Outbound" to RouteFar by FindPathToward, "Searching" for RouteLost, which no route reaches
//   ("Stranded" for ROUTE_STRANDED_SECONDS), "Homebound" to RouteHome's place by FindPathTo,
//   "Resting" there for ROUTE_REST_SECONDS, and out again. Its AlterDestination keeps it
//   ROUTE_SIDESTEP_Y along Y beside each actor it moves toward.
#pragma once

inline constexpr const char* ROUTE_MAP = "RouteMap";
// Where the nodes stand (X, Y; all at ROUTE_NODE_Z, the middle of a pawn on the floor).
struct FRouteSpot
{
    const char* Name;
    float X, Y;
};
inline constexpr float ROUTE_NODE_Z = -256.0f + 40.0f;
inline constexpr FRouteSpot ROUTE_HOME = {"RouteHome", -320.0f, -320.0f};
inline constexpr FRouteSpot ROUTE_NORTH_WEST = {"RouteNorthWest", -320.0f, 384.0f};
inline constexpr FRouteSpot ROUTE_GATE = {"RouteGate", 0.0f, 384.0f};
inline constexpr FRouteSpot ROUTE_NORTH_EAST = {"RouteNorthEast", 320.0f, 384.0f};
inline constexpr FRouteSpot ROUTE_FAR = {"RouteFar", 320.0f, -320.0f};
inline constexpr FRouteSpot ROUTE_LOST = {"RouteLost", 736.0f, 0.0f};
// The network's path from home to the far node, each node linked both ways to the next.
inline constexpr FRouteSpot ROUTE_PATH[] = {ROUTE_HOME, ROUTE_NORTH_WEST, ROUTE_GATE, ROUTE_NORTH_EAST, ROUTE_FAR};
// The switch that the gate sends pawns to, in the west half away from the path.
inline constexpr FRouteSpot ROUTE_SWITCH = {"RouteSwitch0", -416.0f, 32.0f};

// The dividing wall: X within ROUTE_WALL_HALF of 0, from the room's -Y wall to ROUTE_WALL_END_Y.
inline constexpr float ROUTE_WALL_HALF = 32.0f;
inline constexpr float ROUTE_WALL_END_Y = 256.0f;
// The sealed closet: X and Y bounds, from the floor to half the room's height.
inline constexpr float ROUTE_CLOSET_MIN_X = 640.0f, ROUTE_CLOSET_MAX_X = 832.0f;
inline constexpr float ROUTE_CLOSET_HALF_Y = 96.0f;

inline constexpr float ROUTE_SIDESTEP_Y = 24.0f;
inline constexpr float ROUTE_GATE_OPEN_SECONDS = 17.0f;
inline constexpr float ROUTE_STRANDED_SECONDS = 1.0f;
inline constexpr float ROUTE_REST_SECONDS = 1.0f;
// The pawn's size (a scene walker's, VoSceneScript.h, which walks at 200 units a second), and
// the switch's size.
inline constexpr float ROUTE_PAWN_RADIUS = 17.0f;
inline constexpr float ROUTE_PAWN_HEIGHT = 39.0f;
// What it steps up, and so how far below it looks for its floor.
inline constexpr float ROUTE_PAWN_STEP = 25.0f;
inline constexpr float ROUTE_SWITCH_RADIUS = 32.0f;
// The links admit pawns up to this size.
inline constexpr int ROUTE_LINK_RADIUS = 72;
inline constexpr int ROUTE_LINK_HEIGHT = 100;
