/*
 * Checks that the level's BSP tree and the mover brush tracker's own records agree, and builds the
 * maps and movers for such checks. A walk from the root tests the tree's links and planes and
 * collects the nodes it reaches; the pool check then compares that set with the owners, chains,
 * vertices and points on record, so the walk has to come first. Both only read the model and add a
 * line of text for each fault, and so one run can report several. The remaining functions make
 * halls with chosen splits, set movers in place and take the model's pool sizes.
 */
#include "BrushTrackerSupport.h"

#include <cmath>

#include "Geometry/VoVectorOps.h"
#include "VoCollisionHash.h"

namespace
{
// How far from a plane a vertex may lie and still be on it, as the polygon cuts allow.
constexpr float ON_PLANE = 0.25f;

// What a node's polygon must satisfy against one plane above it: in front (+1), behind (-1)
// or on it (0).
struct FSideRule
{
    FPlane Plane;
    int32_t Side;
};

// A node still to be visited, with all that the path from the root demands of its polygon.
struct FReach
{
    int32_t Node;
    FPlane ChainHead;            // the plane of the first node of its coplanar chain
    std::vector<FSideRule> Rules;
};

std::string Text(const char* What, int32_t Node)
{
    return std::string(What) + " at node " + std::to_string(Node);
}

// The distance is signed, positive in front. At -0.2 a point still passes as in front, at -0.3 it
// does not; at 0.1 it passes for all three sides.
bool Obeys(const FVector& Point, const FSideRule& Rule)
{
    const float Distance = DotOf(Point, Rule.Plane) - Rule.Plane.W;
    return Rule.Side > 0 ? Distance >= -ON_PLANE : Rule.Side < 0 ? Distance <= ON_PLANE : std::fabs(Distance) <= ON_PLANE;
}
}

void FBrushTrackerProbe::CheckTree(std::vector<std::string>& Faults, std::set<int32_t>& Reached) const
{
    const UModel& Model = *Tracker.Level->Model;
    if (Model.Nodes.Num() == 0)
        return;
    std::vector<FReach> Later{{0, Model.Nodes(0).Plane, {}}};
    while (!Later.empty())
    {
        // Moved out before the pop, because the pushes further down may reallocate the stack.
        FReach At = std::move(Later.back());
        Later.pop_back();
        // A node met again is reported but not entered, so the walk ends even if the links form a
        // loop.
        if (!Reached.insert(At.Node).second)
        {
            Faults.push_back(Text("a second way in", At.Node));
            continue;
        }
        const FBspNode& Node = Model.Nodes(At.Node);
        if (Node.NodeFlags & NF_IsNew)
            Faults.push_back(Text("flag 0x20 left", At.Node));
        // Nodes below the first dynamic one hand their planes down as rules, but their own
        // vertices are not tested.
        if (At.Node >= FirstDynamicNode())
        {
            for (int32_t i = 0; i < Node.NumVertices; i++)
            {
                const FVector& Point = Model.Points(Model.Verts(Node.VertPool + i).PointIndex);
                for (const FSideRule& Rule : At.Rules)
                {
                    if (!Obeys(Point, Rule))
                        Faults.push_back(Text("a vertex on the wrong side of a plane above it", At.Node));
                }
            }
        }
        const auto Below = [&](int32_t Child, const FPlane& Plane, int32_t Side) {
            if (Child == -1)
                return;
            // The rules are copied, not moved, since up to three children each need the same list.
            // A front or back child heads a new chain with its own plane; a coplanar child keeps
            // the present head.
            FReach Next{Child, Side == 0 ? At.ChainHead : Model.Nodes(Child).Plane, At.Rules};
            Next.Rules.push_back({Plane, Side});
            Later.push_back(std::move(Next));
        };
        Below(Node.Front, Node.Plane, 1);
        Below(Node.Back, Node.Plane, -1);
        // Measured against the head's plane, not the plane of the node before it, so small
        // differences cannot add up along a chain.
        Below(Node.Coplanar, At.ChainHead, 0);
    }
}

// Reached must come from CheckTree on the same unchanged tree. Ownership is tested from both ends:
// from each mover along its chain, then from each node slot back to its owner.
void FBrushTrackerProbe::CheckPools(std::vector<std::string>& Faults, const std::set<int32_t>& Reached) const
{
    const UModel& Model = *Tracker.Level->Model;
    const int32_t Top = Tracker.iOriginalTopNode;
    // Every owned node is reached, in its owner's chain once, with its parent naming it.
    std::set<int32_t> Chained;
    for (int32_t i = 0; i < Tracker.Level->Actors.Num(); i++)
    {
        auto* Mover = Cast<AMover>(Tracker.Level->Actors(i));
        if (!Mover || !Mover->Brush)
            continue;
        for (const int32_t iNode : Chain(Mover))
        {
            // The failed insert catches a node that sits in two chains or twice in one.
            if (iNode < Top || OwnerOfNode(iNode) != Mover || !Chained.insert(iNode).second)
                Faults.push_back(Text("a chain holds a node that is not its mover's", iNode));
        }
    }
    int32_t OwnedVerts = 0;
    std::set<int32_t> UsedPoints;
    for (int32_t iNode = Top; iNode < Model.Nodes.Num(); iNode++)
    {
        AMover* Owner = OwnerOfNode(iNode);
        const bool bReached = Reached.count(iNode) != 0;
        if (!Owner)
        {
            // A slot without an owner is free: it must not hang in the tree, and nothing else
            // about it is tested.
            if (bReached)
                Faults.push_back(Text("a free node in the tree", iNode));
            continue;
        }
        if (!bReached || !Chained.count(iNode))
            Faults.push_back(Text("an owned node out of the tree or its chain", iNode));
        const FBspNode& Parent = Model.Nodes(ParentOfNode(iNode));
        if (Parent.Front != iNode && Parent.Back != iNode && Parent.Coplanar != iNode)
            Faults.push_back(Text("a parent that does not name its node", iNode));
        const FBspNode& Node = Model.Nodes(iNode);
        if (Node.NumVertices == 0)
            Faults.push_back(Text("a node of no vertices", iNode));
        for (int32_t i = 0; i < Node.NumVertices; i++)
        {
            const int32_t iVert = Node.VertPool + i;
            const int32_t iPoint = Model.Verts(iVert).PointIndex;
            // VertMaps starts at iOriginalVert and Helper at FirstMaster, so pool indices are
            // shifted before the lookup.
            if (Tracker.VertMaps(iVert - Tracker.iOriginalVert) != Owner)
                Faults.push_back(Text("a vertex-pool entry of another owner", iNode));
            // Each vertex needs a point of its own; even two vertices of one node may not share
            // one.
            if (!UsedPoints.insert(iPoint).second || Tracker.Helper(iPoint - Tracker.FirstMaster).Actor != Owner)
                Faults.push_back(Text("a point shared or of another owner", iNode));
            OwnedVerts++;
        }
    }
    int32_t MappedVerts = 0;
    for (int32_t i = 0; i < Tracker.VertMaps.Num(); i++)
        MappedVerts += Tracker.VertMaps(i) != nullptr;
    // Entries held by nodes were tested above, so this finds leftovers: with 5 entries mapped and
    // one node of 4 vertices, one entry was never given back.
    if (MappedVerts != OwnedVerts)
        Faults.push_back("vertex-pool entries owned by no node");
    if (Model.Points.Num() - Tracker.FirstMaster != Tracker.Helper.Num())
        Faults.push_back("Helper is not as long as the point pool");
    // The free points and the used ones are the whole pool, each once.
    int32_t Free = 0;
    // The bound on Free ends the walk if the list loops. With a pool of 10 it stops at 11, and the
    // sum below then fails.
    for (int32_t iPoint = Tracker.iFreePoint; iPoint != -1 && Free <= Tracker.Helper.Num();
         iPoint = Tracker.Helper(iPoint - Tracker.FirstMaster).NextFree, Free++)
    {
        if (UsedPoints.count(iPoint))
            Faults.push_back("a used point on the free list");
    }
    // In a pool of 10 with 6 points used, the list must hold exactly 4; fewer means that a point
    // was lost.
    if (Free + static_cast<int32_t>(UsedPoints.size()) != Tracker.Helper.Num())
        Faults.push_back("free and used points are not the pool");
}

std::vector<std::string> FBrushTrackerProbe::Faults() const
{
    std::vector<std::string> Found;
    std::set<int32_t> Reached;
    CheckTree(Found, Reached);
    CheckPools(Found, Reached);
    return Found;
}

FPhysicsMap TrackerMap(int32_t Splits, const std::vector<FVector>& Movers)
{
    FPhysicsMap Map = MoverMap();
    Map.Name = "TrackerHall" + std::to_string(Splits);
    Map.Movers.clear();
    // 1 adds a step 64 high across the hall from X = 0, 2 a square pillar from floor to ceiling.
    // Any other value leaves the hall without an added box.
    if (Splits == 1)
        Map.Room.Boxes.push_back({{0.0f, -HALL_HALF_Y, FLOOR_Z}, {256.0f, HALL_HALF_Y, FLOOR_Z + 64.0f}, 0});
    if (Splits == 2)
        Map.Room.Boxes.push_back({{-64.0f, -64.0f, FLOOR_Z}, {64.0f, 64.0f, FLOOR_Z + HALL_HEIGHT}, 0});
    for (const FVector& Place : Movers)
        Map.Movers.push_back({Place, FVector(32.0f, 32.0f, 32.0f), {FVector()}, {FRotator()}});
    return Map;
}

FPhysicsMap OnePolygonMap(const FVector& Location, const FMoverPolygon& Polygon)
{
    FPhysicsMap Map = TrackerMap(0, {Location});
    Map.Name = "TrackerPolygon";
    Map.Movers[0].Polygons = {Polygon};
    return Map;
}

// The vertices turn from X towards Z, which by the right-hand rule fits the normal of -Y. Four
// with a radius of 32 lie at about X 32, Z 32, X -32 and Z -32.
FMoverPolygon RegularPolygon(int32_t Count, float Radius)
{
    FMoverPolygon Polygon{FVector(0.0f, -1.0f, 0.0f), {}};
    for (int32_t i = 0; i < Count; i++)
    {
        const double Angle = 2.0 * M_PI * i / Count;
        Polygon.Vertices.push_back(
            FVector(static_cast<float>(Radius * std::cos(Angle)), 0.0f, static_cast<float>(Radius * std::sin(Angle))));
    }
    return Polygon;
}

void PlaceMover(AMover* Mover, const FVector& Location, const FRotator& Rotation)
{
    FCollisionHashBase* Hash = Mover->XLevel->Hash;
    // The mover leaves the hash before its place changes and returns after, so it is never filed
    // under a place it has left. A level without a hash just gets the new values.
    if (Hash)
        Hash->UnhashActor(Mover);
    Mover->Location = Location;
    Mover->Rotation = Rotation;
    if (Hash)
        Hash->HashActor(Mover);
}

FModelCounts CountsOf(const UModel& Model)
{
    // The order must match the fields of FModelCounts, as nothing here names them.
    return {Model.Surfs.Num(), Model.Vectors.Num(), Model.Points.Num(), Model.Nodes.Num(), Model.Verts.Num()};
}
