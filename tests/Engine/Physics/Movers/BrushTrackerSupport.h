// What the moving-brush tracker's tests share: maps of the physics hall split by a few more
// planes with cube movers, a view of the tracker's pools, and the brute-force check of the
// level's tree after the tracker has changed it. Used inside a PHYSICS_TEST.
#pragma once

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Physics/Movers/VoMovingBrushTrackerPrivate.h"
#include "../PhysicsMapSupport.h"

// The tracker's pools as the tests read them.
class FBrushTrackerProbe
{
public:
    explicit FBrushTrackerProbe(const ULevel* Level)
        : Tracker(*dynamic_cast<FMovingBrushTracker*>(Level->BrushTracker))
    {
    }

    int32_t FirstDynamicNode() const { return Tracker.iOriginalTopNode; }
    int32_t FirstDynamicVert() const { return Tracker.iOriginalVert; }
    int32_t FirstDynamicPoint() const { return Tracker.FirstMaster; }
    AMover* OwnerOfNode(int32_t iNode) const { return Map(iNode).Actor; }
    int32_t ParentOfNode(int32_t iNode) const { return Map(iNode).Parent; }

    // The nodes of the mover's chain, in chain order.
    std::vector<int32_t> Chain(const AMover* Mover) const
    {
        std::vector<int32_t> Nodes;
        TArray<FBspNode>& All = Tracker.Level->Model->Nodes;
        for (int32_t iNode = Mover->Brush->iFirstDynamicNode; iNode != -1 && Nodes.size() <= size_t(All.Num());
             iNode = NextDynamicNode(All(iNode)))
            Nodes.push_back(iNode);
        return Nodes;
    }

    // Every fault of the pools and the tree, one line each; none when all is sound.
    std::vector<std::string> Faults() const;

private:
    FMovingBrushTracker& Tracker;

    const FMovingBrushTracker::FNodeMap& Map(int32_t iNode) const
    {
        return Tracker.NodeMaps(iNode - Tracker.iOriginalTopNode);
    }
    void CheckTree(std::vector<std::string>& Faults, std::set<int32_t>& Reached) const;
    void CheckPools(std::vector<std::string>& Faults, const std::set<int32_t>& Reached) const;
};

// The hall of the physics maps split by more planes: 0 adds nothing (its six walls), 1 a step
// across the hall, 2 a pillar from floor to ceiling; with a cube mover of half-size 32 at each
// of the places.
FPhysicsMap TrackerMap(int32_t Splits, const std::vector<FVector>& Movers);

// A mover whose brush holds the one polygon, standing at Location.
FPhysicsMap OnePolygonMap(const FVector& Location, const FMoverPolygon& Polygon);

// A regular polygon of Count corners and radius Radius in the XZ plane, facing -Y.
FMoverPolygon RegularPolygon(int32_t Count, float Radius);

// Stands the mover at the place, turned so, rehashed in the level's collision hash; the tracker
// is not told.
void PlaceMover(AMover* Mover, const FVector& Location, const FRotator& Rotation);

// Counts of the model's arrays the tracker appends to.
struct FModelCounts
{
    int32_t Surfs, Vectors, Points, Nodes, Verts;
    bool operator==(const FModelCounts&) const = default;
};
FModelCounts CountsOf(const UModel& Model);
