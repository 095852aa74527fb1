// Filtering one mover polygon down the level's tree. Each piece goes down the side of every
// node it lies on, is cut where a plane spans it, and becomes a new dynamic node where it
// reaches a missing child, unless it lies in solid space there: a piece is outside while the
// last real plane (one with a polygon of its own that bounds solid space) it passed had it in
// front. A piece lying in a node's plane and facing the same way joins that node's coplanar
// chain wherever it ends up.
//
// The pieces wait on a stack of the tracker's own rather than in recursive calls: the level's
// tree may be a chain thousands of nodes deep. Pieces are taken in the order the recursion would
// take them, so nodes are claimed in the same order.
#include "VoMovingBrushTrackerPrivate.h"

#include <new>

#include "Geometry/VoVectorOps.h"
#include "VoOutputDevice.h"

namespace
{
// A polygon of more vertices is halved before it meets a plane.
constexpr int32_t MAX_FILTERED_VERTICES = 13;

// The polygon flags that the new node takes over as node flags.
constexpr uint32_t PF_INVISIBLE = 0x00000001;
constexpr uint32_t PF_MASKED = 0x00000002;
constexpr uint32_t PF_PORTAL = 0x04000000;
constexpr uint32_t PF_NOT_SOLID = 0x00000008;

uint8_t NodeFlagsOf(const FPoly& Poly)
{
    uint8_t Flags = NF_IsNew;
    if (Poly.PolyFlags & PF_NOT_SOLID)
        Flags |= NF_NotCsg;
    if (Poly.PolyFlags & (PF_INVISIBLE | PF_PORTAL))
        Flags |= NF_NotVisBlocking;
    if (Poly.PolyFlags & PF_MASKED)
        Flags |= NF_ShootThrough;
    return Flags;
}

// Whether the node's plane holds a polygon that bounds solid space.
bool IsSolidBoundary(const FBspNode& Node)
{
    return Node.NumVertices > 0 && !(Node.NodeFlags & (NF_NotCsg | NF_IsNew));
}

FPoly* NewPoly(const FPoly& From)
{
    auto* Poly = reinterpret_cast<FPoly*>(GMem.PushBytes(sizeof(FPoly), alignof(FPoly)));
    return new (Poly) FPoly(From);
}
}

void FMovingBrushTracker::FilterPolygon(int32_t iSurf, int32_t iNode, int32_t iCoplanarParent, FPoly* Poly,
                                        bool bOutside)
{
    Fragments.Push({iNode, iCoplanarParent, Poly, bOutside, false});
    FFragment Fragment;
    while (Fragments.Pop(Fragment))
        FilterFragment(iSurf, Fragment);
}

// Takes one piece down the tree until it is added or dropped, leaving the pieces it splits
// off on the stack.
void FMovingBrushTracker::FilterFragment(int32_t iSurf, FFragment F)
{
    TArray<FBspNode>& Nodes = Model().Nodes;
    for (;;)
    {
        // A part that a cut could not hold has no vertices: there is nothing to insert.
        if (F.Poly->NumVertices == 0)
            return;
        FBspNode& Node = Nodes(F.iNode);
        int32_t Side = FPoly::SP_Back;
        if (!F.bPastToBack)
        {
            if (F.Poly->NumVertices > MAX_FILTERED_VERTICES)
            {
                // The second half first, then this one.
                FPoly* Other = NewPoly(*F.Poly);
                F.Poly->SplitInHalf(*Other);
                Fragments.Push(F);
                F.Poly = Other;
                continue;
            }
            if (Node.NodeFlags & NF_IsFront)
                Side = FPoly::SP_Front;
            else if (Node.NodeFlags & NF_IsBack)
                Side = FPoly::SP_Back;
            else
                Side = F.Poly->SplitByPlane(Node.Plane, &SplitFront, F.Poly);
            if (Side == FPoly::SP_Coplanar)
            {
                if (DotOf(CurrentNormal, Node.Plane) >= 0.0f)
                    F.iCoplanarParent = F.iNode;
                Side = FPoly::SP_Front;
            }
        }
        F.bPastToBack = false;

        const bool bOutsideFront = F.bOutside || IsSolidBoundary(Node);
        const bool bOutsideBack = F.bOutside && !IsSolidBoundary(Node);
        if (Side == FPoly::SP_Split)
        {
            // The front part goes first; the back part, now in F.Poly, waits to go on down the back.
            FPoly* FrontPart = NewPoly(SplitFront);
            Fragments.Push({F.iNode, F.iCoplanarParent, F.Poly, F.bOutside, true});
            if (Node.Front != -1)
                Fragments.Push({Node.Front, F.iCoplanarParent, FrontPart, bOutsideFront, false});
            else if (bOutsideFront)
                AddDynamicNode(iSurf, F.iNode, F.iCoplanarParent, 1, *FrontPart);
            return;
        }
        const bool bFront = Side == FPoly::SP_Front;
        const int32_t iChild = bFront ? Node.Front : Node.Back;
        const bool bOutsideThere = bFront ? bOutsideFront : bOutsideBack;
        if (iChild == -1)
        {
            if (bOutsideThere)
                AddDynamicNode(iSurf, F.iNode, F.iCoplanarParent, bFront ? 1 : 0, *F.Poly);
            return;
        }
        F.iNode = iChild;
        F.bOutside = bOutsideThere;
    }
}

void FMovingBrushTracker::AddDynamicNode(int32_t iSurf, int32_t iParent, int32_t iCoplanarParent, int32_t Side,
                                         const FPoly& Poly)
{
    UModel& Bsp = Model();
    TArray<FBspNode>& Nodes = Bsp.Nodes;
    if (Poly.NumVertices == 0)
        return;
    int32_t iTarget = iParent;
    bool bRemote = false;
    if (iCoplanarParent != -1)
    {
        // The end of the coplanar chain; a chain that loops has none.
        iTarget = iCoplanarParent;
        int32_t Steps = 0;
        for (; Nodes(iTarget).Coplanar != -1 && Steps < Nodes.Num(); Steps++)
            iTarget = Nodes(iTarget).Coplanar;
        if (Steps == Nodes.Num())
            return;
        bRemote = iParent != iCoplanarParent;
    }
    const int32_t iNode = ClaimFreeNode(iTarget);
    if (iNode == -1)
        return;

    FBspNode& Node = Nodes(iNode);
    const FBspNode& Target = Nodes(iTarget);
    FBspNode& Parent = Nodes(iParent);
    Node.Surf = iSurf;
    Node.CollisionBound = -1;
    NextDynamicNode(Node) = -1;
    Node.ZoneMask = Target.ZoneMask;
    Node.NumVertices = static_cast<uint8_t>(Poly.NumVertices);
    Node.Back = Node.Front = Node.Coplanar = -1;
    Node.Plane = FPlane(Poly.Normal, DotOf(Poly.Base, Poly.Normal));
    Node.NodeFlags = NodeFlagsOf(Poly);
    if (iCoplanarParent == -1 || bRemote)
    {
        Node.BackZone = Node.FrontZone = Side ? Parent.FrontZone : Parent.BackZone;
        Node.BackLeaf = Node.FrontLeaf = Side ? Parent.FrontLeaf : Parent.BackLeaf;
    }
    else
    {
        // In the plane of the chain: its sides are the chain end's, swapped when it faces away.
        const bool bFacesAway = DotOf(Target.Plane, Node.Plane) < 0.0f;
        Node.BackZone = bFacesAway ? Target.FrontZone : Target.BackZone;
        Node.BackLeaf = bFacesAway ? Target.FrontLeaf : Target.BackLeaf;
        Node.FrontZone = bFacesAway ? Target.BackZone : Target.FrontZone;
        Node.FrontLeaf = bFacesAway ? Target.BackLeaf : Target.FrontLeaf;
    }
    Parent.ZoneMask |= (uint64_t(1) << (Node.FrontZone & 63)) | (uint64_t(1) << (Node.BackZone & 63));

    Node.VertPool = ClaimVertexRun(Poly.NumVertices);
    if (Node.VertPool == -1)
    {
        NodeMaps(iNode - iOriginalTopNode) = {nullptr, 0};
        return;
    }
    for (int32_t m = 0; m < Poly.NumVertices; m++)
    {
        const int32_t iPoint = TakePoint();
        Bsp.Verts(Node.VertPool + m) = {iPoint, -1};
        Bsp.Points(iPoint) = Poly.Vertices[m];
    }

    int32_t& TargetLink = iCoplanarParent != -1 ? Nodes(iTarget).Coplanar : Side ? Parent.Front : Parent.Back;
    TargetLink = iNode;
    *NodeTail = iNode;
    NodeTail = &NextDynamicNode(Node);
}

// A free dynamic node, searched for from the cursor on and then from the first; taken for the
// actor under the parent. -1 when every one is taken.
int32_t FMovingBrushTracker::ClaimFreeNode(int32_t iParent)
{
    const int32_t End = Model().Nodes.Num();
    const int32_t OldCursor = iNodeCursor;
    auto Claim = [&](int32_t First, int32_t Last) {
        for (iNodeCursor = First; iNodeCursor < Last; iNodeCursor++)
        {
            FNodeMap& Map = NodeMaps(iNodeCursor - iOriginalTopNode);
            if (!Map.Actor)
            {
                Map = {Actor, iParent};
                return true;
            }
        }
        return false;
    };
    if (Claim(OldCursor, End) || Claim(iOriginalTopNode, OldCursor))
        return iNodeCursor;
    iNodeCursor = OldCursor;
    return -1;
}

// The first of Count consecutive free vertex-pool entries, taken for the actor; searched for
// from the cursor on and then from the first. -1 when no run is long enough.
int32_t FMovingBrushTracker::ClaimVertexRun(int32_t Count)
{
    const int32_t OldCursor = iVertCursor;
    auto Claim = [&](int32_t First, int32_t Last) {
        int32_t Run = 0;
        for (int32_t q = First; q + Count < Last; q++)
        {
            iVertCursor = q;
            Run = VertMaps(q - iOriginalVert) ? 0 : Run + 1;
            if (Run == Count)
            {
                for (int32_t i = q - Count + 1; i <= q; i++)
                    VertMaps(i - iOriginalVert) = Actor;
                return true;
            }
        }
        return false;
    };
    if (Claim(OldCursor, Model().Verts.Num()) || Claim(iOriginalVert, OldCursor))
        return iVertCursor - Count + 1;
    return -1;
}

// A point of the dynamic pool for the actor: a freed one, else a new one.
int32_t FMovingBrushTracker::TakePoint()
{
    TArray<FVector>& Master = Model().Points;
    check(Master.Num()-FirstMaster==Helper.Num());
    int32_t iPoint = iFreePoint;
    if (iPoint != -1)
        iFreePoint = Helper(iPoint - FirstMaster).NextFree;
    else
    {
        iPoint = Master.AddZeroed();
        Helper.AddZeroed();
    }
    Helper(iPoint - FirstMaster).Actor = Actor;
    return iPoint;
}
