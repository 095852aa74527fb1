// Re-inserting movers. A mover that moved takes its polygons out of the tree and filters them
// down again; every mover whose nodes hang below its old nodes loses its parents with them, so
// it is re-inserted in the same update, before the mover that moved. The pending movers live on
// the engine's memory stack for one update, the moved polygons on GMem for one mover.
#include "VoMovingBrushTrackerPrivate.h"

#include <new>

#include "Geometry/VoVectorOps.h"
#include "VoEngine.h"
#include "VoOutputDevice.h"

namespace
{
float SignOf(float Value)
{
    return Value > 0.0f ? 1.0f : Value < 0.0f ? -1.0f : 0.0f;
}

float ScaleSign(const FScale& Scale)
{
    return SignOf(Scale.Scale.X * Scale.Scale.Y * Scale.Scale.Z);
}

// The frames that carry the brush's polygons into the world: points through the post scale,
// the turn and the main scale; vectors (normals, texture axes) through the inverse transpose.
FModelCoords BrushToWorld(const AMover& Mover)
{
    FModelCoords Coords;
    Coords.PointXform = (GMath.UnitCoords.DivideByScale(Mover.PostScale) * Mover.Rotation).DivideByScale(Mover.MainScale);
    Coords.VectorXform =
        (GMath.UnitCoords.MultiplyByScale(Mover.MainScale) / Mover.Rotation).MultiplyByScale(Mover.PostScale).Transpose();
    return Coords;
}
}

void FMovingBrushTracker::FlagForUpdate(AMover* Mover)
{
    if (Mover->bPendingBrushUpdate)
        return;
    Mover->bPendingBrushUpdate = 1;
    auto* Entry = reinterpret_cast<FPendingMover*>(GEngineMem.PushBytes(sizeof(FPendingMover), alignof(FPendingMover)));
    *Entry = {Mover, Pending};
    Pending = Entry;
    Mover->SavedPos = Mover->Location;
    Mover->SavedRot = Mover->Rotation;
}

// Marks the node and every node below it (children and coplanar links, front first) as
// visited and flags the owner of each, deepest first, as a recursion would.
void FMovingBrushTracker::FlagDependants(int32_t iNode)
{
    TArray<FBspNode>& Nodes = Model().Nodes;
    // A node comes off the walk twice: first to be marked (its index), then, after everything
    // below it, to flag its owner (its index complemented).
    DependantWalk.Push(iNode);
    int32_t Item;
    while (DependantWalk.Pop(Item))
    {
        if (Item < 0)
        {
            if (AMover* Owner = NodeMaps(~Item - iOriginalTopNode).Actor)
                FlagForUpdate(Owner);
            continue;
        }
        FBspNode& Node = Nodes(Item);
        if (Node.NodeFlags & NF_IsNew)
            continue;
        Node.NodeFlags |= NF_IsNew;
        DependantWalk.Push(~Item);
        for (int32_t Link : {Node.Coplanar, Node.Back, Node.Front})
        {
            if (Link != -1)
                DependantWalk.Push(Link);
        }
    }
}

void FMovingBrushTracker::RemoveBrushNodes(AMover* Mover)
{
    TArray<FBspNode>& Nodes = Model().Nodes;
    ForEachNodeOf(Mover, [&](int32_t iNode) {
        FNodeMap& Map = NodeMaps(iNode - iOriginalTopNode);
        FBspNode& Parent = Nodes(Map.Parent);
        for (int32_t* Link : {&Parent.Front, &Parent.Back, &Parent.Coplanar})
        {
            if (*Link == iNode)
            {
                *Link = -1;
                break;
            }
        }
        const FBspNode& Node = Nodes(iNode);
        for (int32_t i = 0; i < Node.NumVertices; i++)
        {
            const int32_t iPoint = Model().Verts(Node.VertPool + i).PointIndex;
            Helper(iPoint - FirstMaster).NextFree = iFreePoint;
            iFreePoint = iPoint;
            VertMaps(Node.VertPool + i - iOriginalVert) = nullptr;
        }
        Map = {nullptr, 0};
    });
    Mover->Brush->iFirstDynamicNode = -1;
}

void FMovingBrushTracker::UpdateMovingBrush(AActor* InActor)
{
    FMemoryMark EngineMark(GEngineMem);
    Pending = nullptr;
    if (auto* Moved = Cast<AMover>(InActor))
    {
        // A mover that is no moving brush has nothing in the tree.
        if (MovingBrushMover(Moved) &&
            !(SameVector(Moved->SavedPos, Moved->Location) && SameRotation(Moved->SavedRot, Moved->Rotation)))
            FlagForUpdate(Moved);
    }
    else
    {
        for (int32_t i = 0; i < Level->Actors.Num(); i++)
        {
            if (AMover* Mover = MovingBrushMover(Level->Actors(i)))
                FlagForUpdate(Mover);
        }
    }
    FlagAllDependants();
    for (FPendingMover* Entry = Pending; Entry; Entry = Entry->Next)
        RemoveBrushNodes(Entry->Mover);
    for (FPendingMover* Entry = Pending; Entry; Entry = Entry->Next)
        InsertMover(Entry->Mover);
    Pending = nullptr;
    EngineMark.Pop();
}

// Flags every mover with nodes below a node of a pending mover. The movers this flags are
// walked in turn: their nodes go with them, and whatever hangs below those must be re-inserted
// too, or it would stay owned but out of the tree.
void FMovingBrushTracker::FlagAllDependants()
{
    for (FPendingMover* Walked = nullptr; Pending != Walked;)
    {
        FPendingMover* Head = Pending;
        for (FPendingMover* Entry = Head; Entry != Walked; Entry = Entry->Next)
            ForEachNodeOf(Entry->Mover, [&](int32_t iNode) { FlagDependants(iNode); });
        Walked = Head;
    }
}

// Filters the mover's polygons, placed where it stands, down the level's tree.
void FMovingBrushTracker::InsertMover(AMover* Mover)
{
    FMemoryMark Mark(GMem);
    Mover->bPendingBrushUpdate = 0;
    Actor = Mover;
    UModel& Bsp = Model();
    const FModelCoords Coords = BrushToWorld(*Mover);
    const float Orientation = ScaleSign(Mover->MainScale) * ScaleSign(Mover->PostScale);
    UPolys* Polys = Mover->Brush->Polys;
    const int32_t Count = Polys ? Polys->Polygons.Num() : 0;
    auto* Moved = reinterpret_cast<FPoly*>(GMem.PushBytes(Count * sizeof(FPoly), alignof(FPoly)));
    int32_t NumPoints = 0;
    for (int32_t i = 0; i < Count; i++)
    {
        new (&Moved[i]) FPoly(Polys->Polygons(i));
        Moved[i].TransformBy(Coords, Mover->PrePivot, Mover->Location, Orientation);
        NumPoints += Moved[i].NumVertices;
    }
    auto* Points = reinterpret_cast<FVector*>(GMem.PushBytes(NumPoints * sizeof(FVector), alignof(FVector)));
    for (int32_t i = 0, n = 0; i < Count; i++)
    {
        for (int32_t j = 0; j < Moved[i].NumVertices; j++)
            Points[n++] = Moved[i].Vertices[j];
    }
    Bsp.ClassifyNodesBySphere(FSphere(Points, NumPoints));

    NodeTail = &Mover->Brush->iFirstDynamicNode;
    for (int32_t i = 0; i < Count; i++)
    {
        FPoly& Poly = Moved[i];
        const int32_t iSurf = Poly.iSurfLink;
        // Only the surfaces the tracker made for this mover are its to write.
        if (iSurf < iOriginalSurf || iSurf >= Bsp.Surfs.Num() || Bsp.Surfs(iSurf).Actor != Mover)
            continue;
        const FBspSurf& Surf = Bsp.Surfs(iSurf);
        CurrentNormal = Poly.Normal;
        Bsp.Points(Surf.BasePoint) = Poly.Base;
        Bsp.Vectors(Surf.Normal) = Poly.Normal;
        Bsp.Vectors(Surf.TextureU) = Poly.TextureU;
        Bsp.Vectors(Surf.TextureV) = Poly.TextureV;
        if (Bsp.Nodes.Num() != 0)
            FilterPolygon(iSurf, 0, -1, &Poly, true);
    }
    *NodeTail = -1;

    // Between updates no node of the tree carries the mark of a new or visited node.
    for (int32_t iNode = Mover->Brush->iFirstDynamicNode, Steps = 0; iNode != -1 && Steps < Bsp.Nodes.Num(); Steps++)
    {
        check(NodeMaps(iNode-iOriginalTopNode).Actor==Actor);
        Bsp.Nodes(iNode).NodeFlags &= ~NF_IsNew;
        iNode = NextDynamicNode(Bsp.Nodes(iNode));
    }
    Mark.Pop();
}

void FMovingBrushTracker::RemoveMovingBrush(AActor* InActor)
{
    if (AMover* Mover = MovingBrushMover(InActor))
        RemoveBrushNodes(Mover);
}
