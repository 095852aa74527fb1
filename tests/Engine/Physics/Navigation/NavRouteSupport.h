// Networks for the route search tests: the hall with navigation points at a walker's height and
// links whose sizes, flags and distances each test gives, and recording pawns that walk them.
#pragma once

#include <string>
#include <vector>

#include "../WalkSupport.h"

// Nodes float where a standing walker's centre is.
inline constexpr float NODE_Z = FLOOR_Z + WALKER_HEIGHT;

// The hall with a grid of 10 x 10 path nodes 90 apart, its first node at (-900, -405).
inline FPhysicsMap GridMap()
{
    FPhysicsMap Map = HallMap("NavGrid");
    AddNavGrid(Map, FVector(-900.0f, -405.0f, NODE_Z), 10, 10, 90.0f);
    return Map;
}
inline constexpr int32_t GRID_SIDE = 10;

// The hall with path nodes along Y 0 at the given X, each linked to the next (walking).
inline FPhysicsMap LineMap(std::vector<float> Xs)
{
    FPhysicsMap Map = HallMap("NavLine");
    for (const float X : Xs)
    {
        FNavNode Node;
        Node.Location = FVector(X, 0.0f, NODE_Z);
        Map.Nodes.push_back(Node);
    }
    for (int32_t i = 0; i + 1 < static_cast<int32_t>(Xs.size()); i++)
    {
        FNavLink Link;
        Link.Start = i;
        Link.End = i + 1;
        Map.Links.push_back(Link);
    }
    return Map;
}

// A walking pawn of the recorder, standing on the floor below Location, that walks and, being
// no player, uses no player-only links.
inline ARecordingPawn* SpawnRouter(FPhysicsLevel& Map, const FVector& Location)
{
    auto* Pawn = SpawnWalker<ARecordingPawn>(Map, Location);
    Pawn->bCanWalk = 1;
    Pawn->bCanJump = 0;
    Pawn->bCanSwim = 0;
    Pawn->bCanFly = 0;
    Pawn->bCanOpenDoors = 1;
    Pawn->bIsPlayer = 0;
    Pawn->BaseEyeHeight = 27.0f;
    Pawn->MeleeRange = 0.0f;
    return Pawn;
}

// The node's name, "None" for none.
inline std::string NodeName(const AActor* Node)
{
    return Node ? Node->GetName() : "None";
}

// The pawn's route cache as names.
inline std::vector<std::string> RouteOf(const APawn* Pawn)
{
    std::vector<std::string> Names;
    for (const ANavigationPoint* Node : Pawn->RouteCache)
        Names.push_back(NodeName(Node));
    return Names;
}
