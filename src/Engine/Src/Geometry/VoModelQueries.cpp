// The BSP model's queries on its stored planes: clear lines, zones, sphere classification,
// and its bounding boxes.
#include <cmath>

#include "Geometry/VoBspHull.h"
#include "Geometry/VoTreeWalk.h"
#include "VoActor.h"
#include "VoModel.h"
#include "VoOutputDevice.h"

namespace
{
// The state after crossing to one side of a node for a clear line: only NF_NotCsg keeps it.
int32_t ClearLineState(const FBspNode& Node, bool Front, int32_t State)
{
    return (Node.NodeFlags & NF_NotCsg) ? State : (Front ? 1 : 0);
}

// A part of the segment still to walk, from V0 to V1.
struct FClearPart
{
    int32_t Node;
    FVector V0;
    FVector V1;
    int32_t State;
};

// The leaves along the segment from V0 to V1, in order, until one is solid: 0 then, else the
// state of the last.
uint8_t ClearLineWalk(const UModel& Model, const FVector& A, const FVector& B)
{
    int32_t Last = Model.RootOutside;
    const bool Clear =
        WalkTree(FClearPart{0, A, B, Model.RootOutside}, [&](FClearPart P, TWalkStack<FClearPart>& Later) {
            while (P.Node != -1)
            {
                const FBspNode& N = Model.Nodes(P.Node);
                const float D0 = PlaneDot(N.Plane, P.V0);
                const float D1 = PlaneDot(N.Plane, P.V1);
                // A point is in front when the sign bit of its distance is clear: -0 is behind.
                const bool Front0 = !std::signbit(D0);
                const bool Front1 = !std::signbit(D1);
                if (Front0 == Front1)
                {
                    P = {Front1 ? N.Front : N.Back, P.V0, P.V1, ClearLineState(N, Front1, P.State)};
                    continue;
                }
                // V0's side first, then the rest from the plane on.
                const FVector Middle = P.V1 + (P.V0 - P.V1) * (D1 / (D1 - D0));
                Later.Push({Front1 ? N.Front : N.Back, Middle, P.V1, ClearLineState(N, Front1, P.State)});
                P = {Front0 ? N.Front : N.Back, P.V0, Middle, ClearLineState(N, Front0, P.State)};
            }
            Last = P.State;
            return P.State != 0;
        });
    return Clear ? static_cast<uint8_t>(Last) : 0;
}

void ClassifyWalk(TArray<FBspNode>& Nodes, const FSphere& Sphere)
{
    WalkTree(int32_t(0), [&](int32_t Node, TWalkStack<int32_t>& Later) {
        while (Node != -1)
        {
            FBspNode& N = Nodes(Node);
            N.NodeFlags &= ~(NF_IsFront | NF_IsBack);
            const float D = PlaneDot(N.Plane, Sphere);
            if (D < -Sphere.W)
            {
                N.NodeFlags |= NF_IsBack;
                Node = N.Back;
            }
            else if (D > Sphere.W)
            {
                N.NodeFlags |= NF_IsFront;
                Node = N.Front;
            }
            else
            {
                // Both sides: the back first, then the front.
                Later.Push(N.Front);
                Node = N.Back;
            }
        }
        return true;
    });
}
}

uint8_t UModel::LineClear(const FVector& A, const FVector& B) const
{
    if (Nodes.Num() == 0)
        return static_cast<uint8_t>(RootOutside);
    return ClearLineWalk(*this, A, B);
}

FZoneRegion UModel::ZoneRegionAt(AZoneInfo* Zone, const FVector& Point) const
{
    check(Zone!=NULL);
    FZoneRegion Region{Zone, -1, 0};
    if (Nodes.Num() == 0)
        return Region;
    for (int32_t Node = 0;;)
    {
        const FBspNode& N = Nodes(Node);
        const bool Front = PlaneDot(N.Plane, Point) >= 0.0f;
        const int32_t Next = Front ? N.Front : N.Back;
        if (Next != -1)
        {
            Node = Next;
            continue;
        }
        Region.Leaf = Front ? N.FrontLeaf : N.BackLeaf;
        Region.ZoneNumber = NumZones ? (Front ? N.FrontZone : N.BackZone) : 0;
        if (AZoneInfo* ZoneActor = Zones[Region.ZoneNumber].ZoneActor)
            Region.Zone = ZoneActor;
        return Region;
    }
}

void UModel::ClassifyNodesBySphere(const FSphere& Sphere)
{
    if (Nodes.Num() != 0)
        ClassifyWalk(Nodes, Sphere);
}

FBox UModel::GetCollisionBoundingBox(const AActor* Owner)
{
    if (!Owner)
        return BoundingBox;
    return BoundingBox.TransformBy(const_cast<AActor*>(Owner)->LocalToWorldCoords());
}

FBox UModel::GetRenderBoundingBox(const AActor* Owner, UBOOL Exact)
{
    if (!Owner)
        return BoundingBox;
    if (!Exact || !Polys)
        return GetCollisionBoundingBox(Owner);
    const FCoords Coords = const_cast<AActor*>(Owner)->LocalToWorldCoords();
    TArray<FVector> Corners;
    for (int32_t i = 0; i < Polys->Polygons.Num(); i++)
    {
        const FPoly& Poly = Polys->Polygons(i);
        for (int32_t j = 0; j < Poly.NumVertices; j++)
            Corners.AddItem(Poly.Vertices[j].TransformPointBy(Coords));
    }
    return FBox(Corners.GetData(), Corners.Num());
}
