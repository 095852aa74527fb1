// The level's moving-brush tracker. The level's BSP is built ahead of play from its static
// brushes; the tracker appends to the level model's arrays what its movers need to appear in
// that tree as ordinary surfaces, and filters each mover's polygons down the tree again after
// every move.
//
// Everything it adds lies past the counts the model had when the tracker was made: one
// surface, three vectors and a base point per mover polygon (made once), then pools of nodes,
// vertex-pool entries and points that the filtered polygons take and give back. The node and
// vertex pools are allocated once, so inserting never moves Nodes or Verts; destruction
// removes everything past the recorded counts and every link to it, so that the model can be
// saved or dropped.
//
// A dynamic node keeps the next node of its mover's chain in its seventh index (the slot a
// static node uses for its render box) and -1 in its sixth; each mover's brush model names
// the head of its chain in iFirstDynamicNode.
#pragma once

#include "Geometry/VoTreeWalk.h"
#include "VoBrushClasses.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoModel.h"
#include "VoMovingBrushTracker.h"

// The next node of a mover's chain after a dynamic node.
inline int32_t& NextDynamicNode(FBspNode& Node)
{
    return Node.RenderBound;
}

class FMovingBrushTracker : public FMovingBrushTrackerBase
{
public:
    // Takes in every mover of the level and inserts it.
    explicit FMovingBrushTracker(ULevel* InLevel);
    // Gives the model back the counts it had when the tracker was made.
    ~FMovingBrushTracker() override;

    void UpdateMovingBrush(AActor* InActor) override;
    void RemoveMovingBrush(AActor* InActor) override;
    UBOOL IsDynamicSurface(int32_t iSurf) override;
    void AccountMemory(FArchive& Ar) override;

    // Allocated under its own tag.
    static void* operator new(size_t Size);
    static void operator delete(void* Ptr);

    // A dynamic node's owner and the node whose child or coplanar link names it.
    struct FNodeMap
    {
        AMover* Actor;
        int32_t Parent;
    };
    // A dynamic point's owner while it is used, the next free point while it is free.
    union FPointHelper
    {
        AMover* Actor;
        int32_t NextFree;
    };

private:
    friend class FBrushTrackerProbe; // the tests read the pools

    // A mover waiting to be re-inserted, on the engine's memory stack.
    struct FPendingMover
    {
        AMover* Mover;
        FPendingMover* Next;
    };
    // A piece of polygon on its way down the tree: at iNode with its coplanar parent, or,
    // with bPastToBack, already classified there and going on down the back.
    struct FFragment
    {
        int32_t iNode;
        int32_t iCoplanarParent;
        FPoly* Poly;
        bool bOutside;
        bool bPastToBack;
    };

    ULevel* Level;
    FVector CurrentNormal;
    int32_t iNodeCursor = 0;
    int32_t iVertCursor = 0;
    int32_t FirstMaster = 0;
    int32_t iOriginalSurf = 0;
    int32_t iOriginalVector = 0;
    int32_t iOriginalPoint = 0;
    int32_t iOriginalTopNode = 0;
    int32_t iOriginalVert = 0;
    AMover* Actor = nullptr;
    int32_t* NodeTail = nullptr;
    FPendingMover* Pending = nullptr;
    int32_t iFreePoint = -1;
    TArray<FPointHelper> Helper;
    TArray<FNodeMap> NodeMaps;
    TArray<AMover*> VertMaps;
    // Scratch kept between updates, so that a warm update allocates nothing.
    TWalkStack<FFragment> Fragments;
    TWalkStack<int32_t> DependantWalk;
    FPoly SplitFront;

    UModel& Model() const { return *Level->Model; }
    bool OwnsNode(const AMover* Mover, int32_t iNode) const
    {
        return iNode >= iOriginalTopNode && iNode < Model().Nodes.Num() &&
               NodeMaps(iNode - iOriginalTopNode).Actor == Mover;
    }
    // Visits each node of the mover's chain, reading its link first. The walk ends at a node
    // that is not the mover's (the brush of a mover never taken in names a static one) and
    // after as many steps as the model has nodes, so that a link that loops ends it too.
    template<class TVisit> void ForEachNodeOf(const AMover* Mover, TVisit&& Visit)
    {
        TArray<FBspNode>& Nodes = Model().Nodes;
        int32_t iNode = Mover->Brush->iFirstDynamicNode;
        for (int32_t Steps = 0; OwnsNode(Mover, iNode) && Steps < Nodes.Num(); Steps++)
        {
            const int32_t iNext = NextDynamicNode(Nodes(iNode));
            Visit(iNode);
            iNode = iNext;
        }
    }
    void AllocatePools();
    void FlagForUpdate(AMover* Mover);
    void FlagDependants(int32_t iNode);
    void FlagAllDependants();
    void RemoveBrushNodes(AMover* Mover);
    void InsertMover(AMover* Mover);
    void FilterPolygon(int32_t iSurf, int32_t iNode, int32_t iCoplanarParent, FPoly* Poly, bool bOutside);
    void FilterFragment(int32_t iSurf, FFragment Fragment);
    void AddDynamicNode(int32_t iSurf, int32_t iParent, int32_t iCoplanarParent, int32_t Side, const FPoly& Poly);
    int32_t ClaimFreeNode(int32_t iParent);
    int32_t ClaimVertexRun(int32_t Count);
    int32_t TakePoint();
};

// The mover of a moving brush (a non-static brush actor with a brush model); a moving brush
// that is no mover is a fatal error. Null for any other actor.
AMover* MovingBrushMover(AActor* Actor);
