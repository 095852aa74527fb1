// The test-side BSP builder (see BspBuilder.h).
#include "BspBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VoPolys.h"

namespace
{
// Turns a room described by boxes, convex solids and wall patches into the nodes, surfaces, leaves
// and hulls of a UModel, and supplies ready rooms, solids and brush polygons for tests.
// BuildRoomModel starts it: FGrid cuts the world at the box faces into cells of one kind, and
// FRoomBuilder splits that grid until each part is uniform, then ends the branch in a leaf or a
// chain of a solid's planes. Patches, portal flags, zone masks and polygon zones follow in that
// order on the finished tree. GiveLeavesZoneLights runs afterwards, as it reads the zones stored
// there.
constexpr int32_t SOLID = 0;
// A cell's kind: its zone in the low byte, and 1 + the index of the convex solid whose box
// holds it above (none for solid cells).
constexpr int32_t SOLID_SHIFT = 8;

float Axis(const FVector& V, int32_t A)
{
    return A == 0 ? V.X : A == 1 ? V.Y : V.Z;
}

// The writable form, which lets code that works along a variable axis assign to a component.
float& Axis(FVector& V, int32_t A)
{
    return A == 0 ? V.X : A == 1 ? V.Y : V.Z;
}

// Sets one component and relies on a default FVector being zero in the other two.
FVector Unit(int32_t A, float Sign)
{
    FVector V;
    Axis(V, A) = Sign;
    return V;
}

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

FVector Cross(const FVector& A, const FVector& B)
{
    return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

// Positive in front of the plane and negative behind it. For the plane (-1, 0, 0) with W 256, the
// point x = -250 gives 250 - 256 = -6, so it is behind.
float Distance(const FPlane& Plane, const FVector& P)
{
    return Dot(Plane, P) - Plane.W;
}

// Exact comparison is enough, because the planes compared are copies of one another or hold the
// same box coordinates.
bool SamePlane(const FPlane& A, const FPlane& B)
{
    return A.X == B.X && A.Y == B.Y && A.Z == B.Z && A.W == B.W;
}

// Two unit vectors across the plane's normal.
void PlaneAxes(const FVector& N, FVector& U, FVector& V)
{
    // The helper axis must not be nearly parallel to the normal, or the cross product shrinks
    // towards zero; a steep normal therefore uses X in place of Z.
    U = Cross(N, std::fabs(N.Z) < 0.9f ? FVector(0, 0, 1) : FVector(1, 0, 0)).SafeNormal();
    V = Cross(N, U);
}

// A point on a face counts as outside. Cell centres do not meet that case, since the faces of the
// boxes are themselves grid lines.
bool StrictlyInside(const FVector& P, const FVector& Min, const FVector& Max)
{
    return P.X > Min.X && P.X < Max.X && P.Y > Min.Y && P.Y < Max.Y && P.Z > Min.Z && P.Z < Max.Z;
}

// An empty box cannot be given zone 0 directly, because 0 marks solid. It carries ZONE_OUTSIDE in
// its kind, and that is turned into zone 0 here.
uint8_t ZoneOfKind(int32_t Kind)
{
    const uint8_t Zone = static_cast<uint8_t>(Kind & 0xFF);
    return Zone == ZONE_OUTSIDE ? 0 : Zone;
}

// The part of a convex polygon behind the plane (or on it).
std::vector<FVector> ClipBehind(const std::vector<FVector>& Polygon, const FPlane& Plane)
{
    std::vector<FVector> Kept;
    for (size_t i = 0; i < Polygon.size(); i++)
    {
        const FVector& A = Polygon[i];
        // The index wraps, so the last corner's edge back to the first is clipped too.
        const FVector& B = Polygon[(i + 1) % Polygon.size()];
        const float DA = Distance(Plane, A), DB = Distance(Plane, B);
        if (DA <= 0.0f)
            Kept.push_back(A);
        // A crossing is added only between corners strictly on opposite sides; a corner on the
        // plane was already kept and would otherwise appear twice. With DA = -2 and DB = 6 the cut
        // lies at -2 / -8 = 0.25 of the edge.
        if ((DA < 0.0f && DB > 0.0f) || (DA > 0.0f && DB < 0.0f))
            Kept.push_back(A + (B - A) * (DA / (DA - DB)));
    }
    return Kept;
}

// The polygon of a plane inside the convex region behind every plane of Bounds.
std::vector<FVector> FaceOf(const FPlane& Plane, const std::vector<FPlane>& Bounds)
{
    const FVector N = Plane;
    FVector U, V;
    PlaneAxes(N, U, V);
    // The plane's point nearest the origin, which holds for a normal of unit length.
    const FVector Origin = N * Plane.W;
    // The starting square must reach past the region on every side, or its own edges would remain
    // in the face. The largest world made here reaches 8192.
    constexpr float Far = 65536.0f;
    std::vector<FVector> Polygon = {Origin - U * Far - V * Far, Origin + U * Far - V * Far,
                                    Origin + U * Far + V * Far, Origin - U * Far + V * Far};
    for (const FPlane& Bound : Bounds)
        Polygon = ClipBehind(Polygon, Bound);
    return Polygon;
}

// The normals point out of the box, so its inside is behind all six. The order is fixed, since
// RampSolid replaces the fifth entry, the top. A Min.X of -256 becomes the plane (-1, 0, 0) with W
// 256.
std::vector<FPlane> BoxPlanes(const FVector& Min, const FVector& Max)
{
    return {FPlane(1, 0, 0, Max.X), FPlane(-1, 0, 0, -Min.X), FPlane(0, 1, 0, Max.Y),
            FPlane(0, -1, 0, -Min.Y), FPlane(0, 0, 1, Max.Z), FPlane(0, 0, -1, -Min.Z)};
}

// The world cut by every box face into cells of one kind each.
struct FGrid
{
    // The cut coordinates of each axis, ascending and without repeats; neighbouring entries bound
    // one layer of cells.
    std::vector<float> Lines[3];
    // One kind per cell, in the order given by Cell.
    std::vector<int32_t> Kinds;

    explicit FGrid(const FBspRoom& Room)
    {
        for (int32_t A = 0; A < 3; A++)
        {
            Lines[A] = {Axis(Room.World.Min, A), Axis(Room.World.Max, A)};
            for (const FBspBox& Box : Room.Boxes)
                Lines[A].insert(Lines[A].end(), {Axis(Box.Min, A), Axis(Box.Max, A)});
            for (const FBspSolid& Solid : Room.Solids)
                Lines[A].insert(Lines[A].end(), {Axis(Solid.Box.Min, A), Axis(Solid.Box.Max, A)});
            std::sort(Lines[A].begin(), Lines[A].end());
            // A coordinate shared by two boxes must be left in once, or it would make cells of no
            // width whose centres lie on a face.
            Lines[A].erase(std::unique(Lines[A].begin(), Lines[A].end()), Lines[A].end());
        }
        // Needs the lines of all three axes, as the counts come from them.
        Kinds.assign(Count(0) * Count(1) * Count(2), SOLID);
        for (int32_t x = 0; x < Count(0); x++)
            for (int32_t y = 0; y < Count(1); y++)
                for (int32_t z = 0; z < Count(2); z++)
                    Kinds[Cell(x, y, z)] = KindAt(Room, Centre(x, y, z));
    }

    int32_t Count(int32_t A) const { return static_cast<int32_t>(Lines[A].size()) - 1; }
    // z runs fastest, then y. In a grid of 3 by 4 by 5 cells, cell (1, 2, 3) is (1 * 4 + 2) * 5 +
    // 3 = 33.
    int32_t Cell(int32_t x, int32_t y, int32_t z) const { return (x * Count(1) + y) * Count(2) + z; }
    FVector Centre(int32_t x, int32_t y, int32_t z) const
    {
        return FVector((Lines[0][x] + Lines[0][x + 1]) / 2, (Lines[1][y] + Lines[1][y + 1]) / 2,
                       (Lines[2][z] + Lines[2][z + 1]) / 2);
    }

    // Boxes are applied in order and the last one holding the point wins, which is how a later
    // solid box cuts a pillar out of a hall. Convex solids are looked up in empty space, and there
    // the first one wins. Zone 1 inside the solid with index 2 gives 1 | 3 << 8 = 769.
    static int32_t KindAt(const FBspRoom& Room, const FVector& P)
    {
        int32_t Kind = SOLID;
        for (const FBspBox& Box : Room.Boxes)
        {
            if (StrictlyInside(P, Box.Min, Box.Max))
                Kind = Box.Zone;
        }
        // Space that is already solid takes no mark of a convex solid, so its kind stays exactly
        // SOLID and compares as such.
        if (Kind == SOLID)
            return Kind;
        for (size_t i = 0; i < Room.Solids.size(); i++)
        {
            if (StrictlyInside(P, Room.Solids[i].Box.Min, Room.Solids[i].Box.Max))
                return Kind | static_cast<int32_t>(i + 1) << SOLID_SHIFT;
        }
        return Kind;
    }
};

// A part of the world: grid line indices [Lo, Hi) per axis.
struct FPart
{
    int32_t Lo[3];
    int32_t Hi[3];
};

// What a part holds: one kind, or several (-1); Empty when no cell of it is solid.
struct FContent
{
    int32_t Kind;
    bool Empty;
};

// Keeps references to the model and the room, so both must outlive it. Nodes are handled by index,
// because adding one can move the array; a reference to a node is good only until the next
// addition.
class FRoomBuilder
{
public:
    FRoomBuilder(UModel& InModel, const FBspRoom& InRoom) : Model(InModel), Room(InRoom), Grid(InRoom) {}

    void Build()
    {
        FPart World{{0, 0, 0}, {Grid.Count(0), Grid.Count(1), Grid.Count(2)}};
        // The first node added belongs to the whole world, so the root of the cleared model is
        // node 0, where the later walks start.
        Split(World, {});
        for (const FBspWallPatch& Patch : Room.Patches)
            AddPatch(Patch);
        // Done after the patches, which leave portal nodes alone, and over all nodes, since a
        // split between two empty parts was marked NF_NotCsg when it was made.
        for (int32_t i = 0; i < Model.Nodes.Num(); i++)
        {
            if (Model.Nodes(i).NodeFlags & NF_NotCsg)
                Model.Surfs(Model.Nodes(i).Surf).PolyFlags |= Room.PortalFlags;
        }
        // Must come before SetPolygonZones, which copies a node's finished mask into the coplanar
        // nodes it may add.
        GatherZoneMasks(0);
        SetPolygonZones();
        if (Room.VisibleFacesOnly)
        {
            // The pieces are searched for within each node's bound, so this has to happen before
            // GatherRenderBounds replaces those bounds with the extent of the polygons below.
            AddPortalPieces();
            GatherRenderBounds(0);
        }
    }

    // Each node's render box bounds the polygons of its subtree (its coplanar chain included),
    // as a renderer's box test reads it; a subtree without polygons has none.
    FBox GatherRenderBounds(int32_t iNode)
    {
        FBox Bound;
        if (iNode == -1)
            return Bound;
        // Grows Bound by another box. The first valid box is copied whole, so the unset corners of
        // a new FBox never enter the minimum or maximum.
        const auto Take = [&Bound](const FBox& Other) {
            if (!Other.IsValid)
                return;
            if (!Bound.IsValid)
            {
                Bound = Other;
                return;
            }
            Bound.Min = FVector(std::min(Bound.Min.X, Other.Min.X), std::min(Bound.Min.Y, Other.Min.Y),
                                std::min(Bound.Min.Z, Other.Min.Z));
            Bound.Max = FVector(std::max(Bound.Max.X, Other.Max.X), std::max(Bound.Max.Y, Other.Max.Y),
                                std::max(Bound.Max.Z, Other.Max.Z));
        };
        for (int32_t M = iNode; M != -1; M = Model.Nodes(M).Coplanar)
        {
            const FBspNode& Node = Model.Nodes(M);
            for (int32_t v = 0; v < Node.NumVertices; v++)
            {
                const FVector& P = Model.Points(Model.Verts(Node.VertPool + v).PointIndex);
                FBox Point;
                Point.Min = Point.Max = P;
                Point.IsValid = 1;
                Take(Point);
            }
        }
        Take(GatherRenderBounds(Model.Nodes(iNode).Front));
        Take(GatherRenderBounds(Model.Nodes(iNode).Back));
        FBspNode& Node = Model.Nodes(iNode);
        // The result is written to the head of the coplanar chain, while the other nodes of the
        // chain keep their own bounds. Nothing to draw below means -1, as does a node that had no
        // bound to write to.
        if (Bound.IsValid && Node.RenderBound != -1)
            Model.Bounds(Node.RenderBound) = Bound;
        else
            Node.RenderBound = -1;
        return Bound;
    }

    // The zone at a point, from the leaf the tree walk ends in.
    uint8_t ZoneAt(const FVector& Point) const
    {
        // Goes down from the root; a point exactly on a plane counts as behind it. A missing child
        // means that side is a leaf, and the node holds its zone.
        for (int32_t iNode = 0;;)
        {
            const FBspNode& Node = Model.Nodes(iNode);
            const bool Front =
                Node.Plane.X * Point.X + Node.Plane.Y * Point.Y + Node.Plane.Z * Point.Z - Node.Plane.W > 0.0f;
            const int32_t Child = Front ? Node.Front : Node.Back;
            if (Child == -1)
                return Front ? Node.FrontZone : Node.BackZone;
            iNode = Child;
        }
    }

    // A node inside the tree has zones only where a leaf hangs off it; the renderer reads the
    // zone on each side of every polygon, so each polygon takes the zones just off its middle.
    void SetPolygonZones()
    {
        // The count is read again on every pass, because KeepFaceCells may append nodes. An
        // appended node covers one grid cell, so its own visit finds that one face and adds
        // nothing.
        for (int32_t i = 0; i < Model.Nodes.Num(); i++)
        {
            FBspNode& Node = Model.Nodes(i);
            if (!Node.NumVertices)
                continue;
            FVector Middle;
            for (int32_t v = 0; v < Node.NumVertices; v++)
                Middle = Middle + Model.Points(Model.Verts(Node.VertPool + v).PointIndex);
            Middle = Middle * (1.0f / Node.NumVertices);
            const FVector Normal = Node.Plane;
            // Half a unit off the plane is clear of the surface itself, but space thinner than
            // that would be stepped over.
            const uint8_t FrontZone = ZoneAt(Middle + Normal * 0.5f);
            const uint8_t BackZone = ZoneAt(Middle - Normal * 0.5f);
            Model.Nodes(i).FrontZone = FrontZone;
            Model.Nodes(i).BackZone = BackZone;
            // Restricted to plain walls: portals, and patches that were given flags, keep the
            // polygon they have.
            if (Room.ExactFaces && !(Node.NodeFlags & NF_NotCsg) && Model.Surfs(Node.Surf).PolyFlags == 0)
            {
                // Node may refer to moved memory after this call, so the loop goes on at once
                // without touching it.
                KeepFaceCells(i);
                continue;
            }
            if (!Room.VisibleFacesOnly)
                continue;
            // A plain split with the same zone on both sides is no visible wall. Its polygon is
            // dropped by a vertex count of 0, while the node goes on dividing space.
            if (FrontZone == BackZone && !(Node.NodeFlags & NF_NotCsg) && Model.Surfs(Node.Surf).PolyFlags == 0)
                Model.Nodes(i).NumVertices = 0;
            else
                TrimToBoxes(Model.Nodes(i), Middle + Normal * 0.5f, Middle - Normal * 0.5f);
        }
    }

    // The zone of a kind of cell; solid is 0.
    static uint8_t ZoneOfCell(int32_t Kind) { return Kind == SOLID ? 0 : ZoneOfKind(Kind); }

    // The node's rectangle cut at the grid lines across it, keeping the cells with different kinds
    // of space on their two sides: the first stays the node's polygon, the others follow it as
    // coplanar nodes of the same surface; none left leaves the node without a polygon.
    void KeepFaceCells(int32_t NodeIndex)
    {
        // A copy, because the nodes added below can move the array. Polygons without four corners
        // are left as they are.
        const FBspNode Node = Model.Nodes(NodeIndex);
        if (Node.NumVertices != 4)
            return;
        int32_t A = 0;
        for (int32_t Each = 1; Each < 3; Each++)
            if (std::fabs(Axis(Node.Plane, Each)) > std::fabs(Axis(Node.Plane, A)))
                A = Each;
        const int32_t U = (A + 1) % 3, V = (A + 2) % 3;
        FBox Rect;
        Rect.Min = Rect.Max = Model.Points(Model.Verts(Node.VertPool).PointIndex);
        for (int32_t v = 1; v < 4; v++)
        {
            const FVector& P = Model.Points(Model.Verts(Node.VertPool + v).PointIndex);
            Rect.Min = FVector(std::min(Rect.Min.X, P.X), std::min(Rect.Min.Y, P.Y), std::min(Rect.Min.Z, P.Z));
            Rect.Max = FVector(std::max(Rect.Max.X, P.X), std::max(Rect.Max.Y, P.Y), std::max(Rect.Max.Z, P.Z));
        }
        const float At = Axis(Rect.Min, A);
        const FVector Normal = Node.Plane;
        struct FFace
        {
            FBox Box;
            uint8_t FrontZone, BackZone;
        };
        std::vector<FFace> Faces;
        const std::vector<float>& UCuts = Grid.Lines[U];
        const std::vector<float>& VCuts = Grid.Lines[V];
        for (size_t u = 0; u + 1 < UCuts.size(); u++)
            for (size_t v = 0; v + 1 < VCuts.size(); v++)
            {
                FBox Cell;
                Cell.Min = Rect.Min, Cell.Max = Rect.Max;
                // Cuts the grid cell to the node's rectangle; a cell that does not overlap it
                // comes out with its minimum not below its maximum and is skipped.
                Axis(Cell.Min, U) = std::max(UCuts[u], Axis(Rect.Min, U));
                Axis(Cell.Max, U) = std::min(UCuts[u + 1], Axis(Rect.Max, U));
                Axis(Cell.Min, V) = std::max(VCuts[v], Axis(Rect.Min, V));
                Axis(Cell.Max, V) = std::min(VCuts[v + 1], Axis(Rect.Max, V));
                if (!(Axis(Cell.Min, U) < Axis(Cell.Max, U)) || !(Axis(Cell.Min, V) < Axis(Cell.Max, V)))
                    continue;
                Cell.IsValid = 1;
                const FVector Middle = (Cell.Min + Cell.Max) * 0.5f;
                const int32_t Front = FGrid::KindAt(Room, Middle + Normal * 0.5f);
                const int32_t Back = FGrid::KindAt(Room, Middle - Normal * 0.5f);
                // Kinds are compared and not zones, so a cell in a convex solid's box differs from
                // plain space of the same zone beside it.
                if (Front != Back)
                    Faces.push_back({Cell, ZoneOfCell(Front), ZoneOfCell(Back)});
            }
        if (Faces.empty())
        {
            Model.Nodes(NodeIndex).NumVertices = 0;
            return;
        }
        // The node's points can be moved in place, since AddPolygonNode gave each corner a point
        // of its own. The surface's base point is the first of them and moves along.
        const std::vector<FVector> Corners = Wound(Node.Plane, Rectangle(Faces[0].Box, A, At));
        for (int32_t v = 0; v < 4; v++)
            Model.Points(Model.Verts(Node.VertPool + v).PointIndex) = Corners[v];
        if (Node.RenderBound != -1)
            Model.Bounds(Node.RenderBound) = Faces[0].Box;
        Model.Nodes(NodeIndex).FrontZone = Faces[0].FrontZone;
        Model.Nodes(NodeIndex).BackZone = Faces[0].BackZone;
        // Copies: adding a node grows the arrays they come from.
        const FBspSurf Surf = Model.Surfs(Node.Surf);
        const FVector TextureU = Model.Vectors(Surf.TextureU), TextureV = Model.Vectors(Surf.TextureV);
        int32_t Link = Node.Coplanar;
        // Runs backwards so that the chain comes out in face order: with three faces, face 2 links
        // to the old chain, face 1 to face 2, and the node to face 1. Stopping at 1 leaves out
        // face 0, which the node itself holds, and keeps the unsigned index from wrapping.
        for (size_t f = Faces.size() - 1; f >= 1; f--)
        {
            const int32_t Added = AddPolygonNode(Node.Plane, Rectangle(Faces[f].Box, A, At), Faces[f].Box,
                                                 Node.NodeFlags, TextureU, TextureV);
            FBspNode& Cell = Model.Nodes(Added);
            Cell.Coplanar = Link;
            Cell.FrontZone = Faces[f].FrontZone;
            Cell.BackZone = Faces[f].BackZone;
            Cell.ZoneMask = Node.ZoneMask;
            Model.Surfs(Cell.Surf).Texture = Surf.Texture;
            Link = Added;
        }
        Model.Nodes(NodeIndex).Coplanar = Link;
    }

    // A split across a part that holds solid is no portal, yet where its plane passes between
    // empty cells of two zones (a doorway beside a column) those zones meet: each such cell face
    // becomes a portal polygon, coplanar with the split, so that the far zone can be opened.
    void AddPortalPieces()
    {
        if (!HasTwoZones())
            return;
        // Taken before the loop, so the pieces it adds are not searched in turn.
        const int32_t Count = Model.Nodes.Num();
        for (int32_t i = 0; i < Count; i++)
        {
            const FBspNode Node = Model.Nodes(i);
            if (Node.NodeFlags & NF_NotCsg)
                continue;
            int32_t A = 0;
            while (A < 3 && Axis(Node.Plane, A) == 0.0f)
                A++;
            // Goes on with planes square to one axis; a sloped plane of a convex solid has a
            // second component and lies on no grid line.
            if (A == 3 || Axis(Node.Plane, (A + 1) % 3) != 0.0f || Axis(Node.Plane, (A + 2) % 3) != 0.0f)
                continue;
            const FBox& Part = Model.Bounds(Node.RenderBound);
            // Multiplying W by the normal's component undoes its sign: the plane (-1, 0, 0) with W
            // 64 lies at x = -64. The faces are all collected before the first piece is added, so
            // Part is no longer read once Bounds grows.
            for (const FBox& Face : PortalFaces(Part, A, Node.Plane.W * Axis(Node.Plane, A)))
                AddPortalPiece(i, Face, A);
        }
    }

    // Whether the room's empty boxes are of more than one zone: only then can two zones meet.
    bool HasTwoZones() const
    {
        for (const FBspBox& Box : Room.Boxes)
        {
            if (Box.Zone != SOLID && Box.Zone != Room.Boxes.front().Zone)
                return true;
        }
        return false;
    }

    // The cell faces of the grid in the plane of axis A at At, within the part, that have empty
    // cells of different zones on their two sides.
    std::vector<FBox> PortalFaces(const FBox& Part, int32_t A, float At) const
    {
        std::vector<FBox> Faces;
        const int32_t U = (A + 1) % 3, V = (A + 2) % 3;
        const std::vector<float>& Us = Grid.Lines[U];
        const std::vector<float>& Vs = Grid.Lines[V];
        for (size_t u = 0; u + 1 < Us.size(); u++)
        {
            // The whole cell must lie within the part; a cell that merely overlaps it is left out.
            if (Us[u] < Axis(Part.Min, U) || Us[u + 1] > Axis(Part.Max, U))
                continue;
            for (size_t v = 0; v + 1 < Vs.size(); v++)
            {
                if (Vs[v] < Axis(Part.Min, V) || Vs[v + 1] > Axis(Part.Max, V))
                    continue;
                FVector Middle;
                Axis(Middle, A) = At;
                Axis(Middle, U) = (Us[u] + Us[u + 1]) / 2;
                Axis(Middle, V) = (Vs[v] + Vs[v + 1]) / 2;
                const FVector Step = Unit(A, 0.5f);
                const int32_t Low = FGrid::KindAt(Room, Middle - Step), High = FGrid::KindAt(Room, Middle + Step);
                // Both sides must be empty and of different zones. Zones are compared here, so a
                // solid's box in one of two cells of the same zone makes no portal.
                if (Low == SOLID || High == SOLID || ZoneOfKind(Low) == ZoneOfKind(High))
                    continue;
                FBox Face;
                Face.Min = Face.Max = Middle;
                Axis(Face.Min, U) = Us[u];
                Axis(Face.Max, U) = Us[u + 1];
                Axis(Face.Min, V) = Vs[v];
                Axis(Face.Max, V) = Vs[v + 1];
                Face.IsValid = 1;
                Faces.push_back(Face);
            }
        }
        return Faces;
    }

    // A portal polygon on a cell face, chained after the split's node; its zones are those just
    // off its middle.
    void AddPortalPiece(int32_t NodeIndex, const FBox& Face, int32_t A)
    {
        // Copied before the new node is added, since that can move the array.
        const FBspNode Split = Model.Nodes(NodeIndex);
        const float At = Axis(Face.Min, A);
        const int32_t Piece = AddPolygonNode(Split.Plane, Rectangle(Face, A, At), Face, NF_NotCsg,
                                             Unit((A + 1) % 3, 1.0f), Unit((A + 2) % 3, 1.0f));
        Model.Surfs(Model.Nodes(Piece).Surf).PolyFlags = Room.PortalFlags;
        const FVector Middle = (Face.Min + Face.Max) * 0.5f;
        const FVector Normal = Split.Plane;
        FBspNode& Made = Model.Nodes(Piece);
        Made.FrontZone = ZoneAt(Middle + Normal * 0.5f);
        Made.BackZone = ZoneAt(Middle - Normal * 0.5f);
        // The piece goes in right after the split and takes over the rest of its chain, so pieces
        // added earlier stay linked.
        Made.Coplanar = Split.Coplanar;
        Model.Nodes(NodeIndex).Coplanar = Piece;
    }

    // The box of the room that holds Point, when one does; a solid box cuts the empty ones
    // before it.
    const FBspBox* BoxAt(const FVector& Point) const
    {
        // Searches from the back, so that the last box listed wins, as it does in KindAt. The
        // result may be a solid box, and null means that no box holds the point.
        for (auto It = Room.Boxes.rbegin(); It != Room.Boxes.rend(); ++It)
        {
            const FBspBox& Box = *It;
            if (Point.X > Box.Min.X && Point.X < Box.Max.X && Point.Y > Box.Min.Y && Point.Y < Box.Max.Y &&
                Point.Z > Box.Min.Z && Point.Z < Box.Max.Z)
                return &Box;
        }
        return nullptr;
    }

    // A split's rectangle spans the whole part it splits; its face is only where the boxes on
    // its two sides meet it, so the rectangle is cut to those boxes along its plane.
    void TrimToBoxes(const FBspNode& Node, const FVector& FrontPoint, const FVector& BackPoint)
    {
        if (Node.NumVertices != 4)
            return;
        for (const FBspBox* Box : {BoxAt(FrontPoint), BoxAt(BackPoint)})
        {
            if (!Box)
                continue;
            for (int32_t v = 0; v < 4; v++)
            {
                FVector& P = Model.Points(Model.Verts(Node.VertPool + v).PointIndex);
                for (int32_t A = 0; A < 3; A++)
                {
                    // Moves the corner along the plane and never off it. In the plain box room the
                    // first split, at x = -256, spans y and z from -1024 to 1024; the box in front
                    // of it cuts that to 256 and 128 on either side.
                    if (Axis(Node.Plane, A) == 0.0f)
                        Axis(P, A) = std::clamp(Axis(P, A), Axis(Box->Min, A), Axis(Box->Max, A));
                }
            }
        }
    }

    // Each node's zone mask takes its subtree's zones, as a renderer's zone rejection reads it.
    uint64_t GatherZoneMasks(int32_t iNode)
    {
        if (iNode == -1)
            return 0;
        const int32_t Front = Model.Nodes(iNode).Front, Back = Model.Nodes(iNode).Back;
        const uint64_t Below = GatherZoneMasks(Front) | GatherZoneMasks(Back);
        // Leaf has already put in the zones of the leaves hanging directly on the node; the zones
        // from below are joined to them.
        return Model.Nodes(iNode).ZoneMask |= Below;
    }

private:
    // One step of the way from the root to a part: the node passed and the side taken. AddHull
    // needs the side to know which way the plane faces.
    struct FStep
    {
        int32_t Node;
        bool Front;
    };

    UModel& Model;
    const FBspRoom& Room;
    FGrid Grid;
    // The number of leaves made so far and the index of the next one, which holds as long as the
    // model's leaves started out empty.
    int32_t LeafCount = 0;

    FContent ContentOf(const FPart& Part) const
    {
        int32_t Kind = -2;
        bool Empty = true;
        for (int32_t x = Part.Lo[0]; x < Part.Hi[0]; x++)
            for (int32_t y = Part.Lo[1]; y < Part.Hi[1]; y++)
                for (int32_t z = Part.Lo[2]; z < Part.Hi[2]; z++)
                {
                    const int32_t Cell = Grid.Kinds[Grid.Cell(x, y, z)];
                    Empty = Empty && Cell != SOLID;
                    // -2 means no cell seen yet. Two cells of kind 1 leave 1, while 1 followed by
                    // 0 gives -1, which then stays because no cell has a negative kind.
                    Kind = Kind == -2 || Kind == Cell ? Cell : -1;
                }
        return {Kind, Empty};
    }

    // The split that leaves most parts of one kind, on the widest axis first.
    void ChooseSplit(const FPart& Part, int32_t& BestAxis, int32_t& BestLine) const
    {
        // Starts below the lowest score, so a line is chosen even when neither side is uniform.
        // Axes are tried as x, y, z and lines upwards, and only a better score replaces the best,
        // so the first of equals is kept.
        int32_t BestScore = -1;
        for (int32_t A = 0; A < 3; A++)
        {
            for (int32_t Line = Part.Lo[A] + 1; Line < Part.Hi[A]; Line++)
            {
                FPart Low = Part, High = Part;
                Low.Hi[A] = Line;
                High.Lo[A] = Line;
                const int32_t Score = (ContentOf(Low).Kind >= 0) + (ContentOf(High).Kind >= 0);
                if (Score > BestScore)
                {
                    BestScore = Score;
                    BestAxis = A;
                    BestLine = Line;
                }
            }
        }
    }

    FBox BoxOf(const FPart& Part) const
    {
        FBox Box;
        for (int32_t A = 0; A < 3; A++)
        {
            Axis(Box.Min, A) = Grid.Lines[A][Part.Lo[A]];
            Axis(Box.Max, A) = Grid.Lines[A][Part.Hi[A]];
        }
        Box.IsValid = 1;
        return Box;
    }

    // Builds the subtree of a mixed part; returns its node.
    int32_t Split(const FPart& Part, std::vector<FStep> Path)
    {
        int32_t A = 0, Line = 0;
        // A mixed part has at least two cells along some axis, so there is a line to choose.
        ChooseSplit(Part, A, Line);
        FPart Low = Part, High = Part;
        Low.Hi[A] = Line;
        High.Lo[A] = Line;
        const FContent LowContent = ContentOf(Low), HighContent = ContentOf(High);
        // Empty space goes in front, solid behind.
        bool HighFront = true;
        // A high side without solid goes in front. Otherwise a low side without solid does; if
        // both hold some, the wholly solid one goes behind, and the high side is in front when
        // neither is wholly solid.
        if (!HighContent.Empty)
            HighFront = !LowContent.Empty && (LowContent.Kind == SOLID || HighContent.Kind != SOLID);
        const FPart& FrontPart = HighFront ? High : Low;
        const FPart& BackPart = HighFront ? Low : High;
        const FContent FrontContent = HighFront ? HighContent : LowContent;
        const FContent BackContent = HighFront ? LowContent : HighContent;

        // Added before its children, which gives a parent a lower index than its subtree. It is a
        // portal when neither side holds solid, even if both are of one zone.
        const int32_t Node = AddNode(Part, A, Line, HighFront, FrontContent.Empty && BackContent.Empty);
        Path.push_back({Node, true});
        // In the assignment below the right side is evaluated first, as C++17 lays down, so the
        // node is looked up after the recursion has added its own and the array has moved.
        if (FrontContent.Kind >= 0)
            Leaf(Node, true, FrontPart, FrontContent, Path);
        else
            Model.Nodes(Node).Front = Split(FrontPart, Path);
        // The same step now stands for the back side. The front subtree was given its own copy of
        // the path and is not affected.
        Path.back().Front = false;
        if (BackContent.Kind >= 0)
            Leaf(Node, false, BackPart, BackContent, Path);
        else
            Model.Nodes(Node).Back = Split(BackPart, Path);
        return Node;
    }

    // Corners wound anticlockwise about the normal (clockwise on the screen seen from the front,
    // whose Y goes down), as the renderer rasterises polygons.
    static std::vector<FVector> Wound(const FPlane& Plane, std::vector<FVector> Polygon)
    {
        // The first three corners give the winding. (0,0), (1,0), (1,1) in x and y turn about +z,
        // so for a plane facing -z the order is reversed. Fewer than three corners have no winding
        // and are returned as they are.
        if (Polygon.size() >= 3)
        {
            const FVector A = Polygon[1] - Polygon[0], B = Polygon[2] - Polygon[0];
            const FVector Cross(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
            if (Cross.X * Plane.X + Cross.Y * Plane.Y + Cross.Z * Plane.Z < 0.0f)
                std::reverse(Polygon.begin(), Polygon.end());
        }
        return Polygon;
    }

    // A node with its polygon and a surface of the texture axes given; no children yet.
    int32_t AddPolygonNode(const FPlane& Plane, const std::vector<FVector>& Corners, const FBox& Bound,
                           uint8_t Flags, const FVector& TextureU, const FVector& TextureV)
    {
        const std::vector<FVector> Polygon = Wound(Plane, Corners);
        FBspNode Node;
        Node.Plane = Plane;
        Node.NumVertices = static_cast<uint8_t>(Polygon.size());
        Node.NodeFlags = Flags;
        // Each node gets a surface of its own, the one added below, so changing one node's texture
        // or flags does not touch another's.
        Node.Surf = Model.Surfs.Num();
        // The polygon's vertices are added in one run from here on; readers reach them as VertPool
        // plus the corner's number.
        Node.VertPool = Model.Verts.Num();
        for (const FVector& Corner : Polygon)
            Model.Verts.AddItem(FVert{Model.Points.AddItem(Corner), 0});
        FBspSurf& Surf = Model.Surfs(Model.Surfs.AddZeroed());
        // A polygon clipped away to nothing has no first corner, so the plane's point nearest the
        // origin serves as the base.
        Surf.BasePoint = Polygon.empty() ? Model.Points.AddItem(Plane * Plane.W) : Model.Verts(Node.VertPool).PointIndex;
        Surf.Normal = Model.Vectors.AddItem(Plane);
        Surf.TextureU = Model.Vectors.AddItem(TextureU);
        Surf.TextureV = Model.Vectors.AddItem(TextureV);
        Surf.LightMap = -1;
        Surf.BrushPoly = -1;
        Node.RenderBound = Model.Bounds.AddItem(Bound);
        return Model.Nodes.AddItem(Node);
    }

    // A node in a plane of any slope, its texture axes across the normal.
    int32_t AddSlopedNode(const FPlane& Plane, const std::vector<FVector>& Polygon, const FBox& Bound)
    {
        FVector U, V;
        PlaneAxes(Plane, U, V);
        return AddPolygonNode(Plane, Polygon, Bound, 0, U, V);
    }

    // The rectangle of a part in a plane of axis A at At, corners in order.
    std::vector<FVector> Rectangle(const FBox& Box, int32_t A, float At) const
    {
        // The corners go round from (min, min) through (max, min), which is anticlockwise about
        // the positive axis; Wound turns them for planes facing the other way.
        const int32_t U = (A + 1) % 3, V = (A + 2) % 3;
        const float Us[4] = {Axis(Box.Min, U), Axis(Box.Max, U), Axis(Box.Max, U), Axis(Box.Min, U)};
        const float Vs[4] = {Axis(Box.Min, V), Axis(Box.Min, V), Axis(Box.Max, V), Axis(Box.Max, V)};
        std::vector<FVector> Corners(4);
        for (int32_t i = 0; i < 4; i++)
        {
            Axis(Corners[i], A) = At;
            Axis(Corners[i], U) = Us[i];
            Axis(Corners[i], V) = Vs[i];
        }
        return Corners;
    }

    int32_t AddNode(const FPart& Part, int32_t A, int32_t Line, bool HighFront, bool Portal)
    {
        // The normal points to the part in front, and W takes the same sign so that the plane
        // stays in place: at x = -256 with the low part in front it is (-1, 0, 0) with W 256.
        const float Sign = HighFront ? 1.0f : -1.0f;
        const float At = Grid.Lines[A][Line];
        const FBox Box = BoxOf(Part);
        return AddPolygonNode(FPlane(Unit(A, Sign), At * Sign), Rectangle(Box, A, At), Box, Portal ? NF_NotCsg : 0,
                              Unit((A + 1) % 3, 1.0f), Unit((A + 2) % 3, 1.0f));
    }

    int32_t AddLeaf()
    {
        Model.Leaves.AddItem(FBspLeaf{LeafCount, -1, -1, 0});
        return LeafCount++;
    }

    void Leaf(int32_t NodeIndex, bool Front, const FPart& Part, const FContent& Content,
              const std::vector<FStep>& Path)
    {
        // Undoes the packing of KindAt: 769 >> 8 is 3, so solid 2. A plain zone has nothing above
        // the low byte and gives -1.
        const int32_t Solid = Content.Kind == SOLID ? -1 : (Content.Kind >> SOLID_SHIFT) - 1;
        if (Solid >= 0)
        {
            // Built into a local first, since the chain adds nodes; the parent is looked up
            // afterwards and takes the chain's first node as its child.
            const int32_t Chain = SolidChain(Room.Solids[Solid], Part, ZoneOfKind(Content.Kind), Path);
            (Front ? Model.Nodes(NodeIndex).Front : Model.Nodes(NodeIndex).Back) = Chain;
            return;
        }
        const int32_t LeafIndex = AddLeaf();
        FBspNode& Node = Model.Nodes(NodeIndex);
        const uint8_t Zone = ZoneOfKind(Content.Kind);
        (Front ? Node.FrontLeaf : Node.BackLeaf) = LeafIndex;
        (Front ? Node.FrontZone : Node.BackZone) = Zone;
        Node.ZoneMask |= uint64_t(1) << Zone;
        // Hulls are made for solid leaves. The node has room for one, which is enough because a
        // part that is solid on both sides is of one kind and is not split.
        if (Content.Kind == SOLID)
            Node.CollisionBound = AddHull(BoxOf(Part), Path, {});
    }

    // The solid's planes within an empty part, each behind the one before: their fronts are
    // empty leaves of the zone, the last one's back the solid.
    int32_t SolidChain(const FBspSolid& Solid, const FPart& Part, uint8_t Zone, const std::vector<FStep>& Path)
    {
        const FBox PartBox = BoxOf(Part);
        std::vector<FPlane> Bounds = BoxPlanes(PartBox.Min, PartBox.Max);
        // The faces are cut by the part as well as by the solid, so a solid that reaches through
        // several parts gets in each the piece of its faces lying there.
        Bounds.insert(Bounds.end(), Solid.Planes.begin(), Solid.Planes.end());
        std::vector<int32_t> Chain;
        for (const FPlane& Plane : Solid.Planes)
        {
            std::vector<FPlane> Others;
            for (const FPlane& Bound : Bounds)
            {
                // A plane must not clip its own face: its corners lie on it, and rounding could
                // put some of them in front and lose them.
                if (!SamePlane(Bound, Plane))
                    Others.push_back(Bound);
            }
            const int32_t Node = AddSlopedNode(Plane, FaceOf(Plane, Others), PartBox);
            // Each plane hangs behind the one before it, so a point reaches the solid leaf only
            // when it is behind them all.
            if (!Chain.empty())
                Model.Nodes(Chain.back()).Back = Node;
            Chain.push_back(Node);
            const int32_t LeafIndex = AddLeaf();
            FBspNode& Made = Model.Nodes(Node);
            Made.FrontLeaf = LeafIndex;
            Made.FrontZone = Zone;
            Made.ZoneMask = uint64_t(1) << Zone;
        }
        // The solid must have at least one plane, or the chain is empty here and has no last node.
        FBspNode& Last = Model.Nodes(Chain.back());
        Last.BackLeaf = AddLeaf();
        Last.BackZone = 0;
        Last.ZoneMask |= 1;
        // The collision box is the overlap of the part and the solid's box: a part from 0 to 100
        // and a solid from 40 to 160 give 40 to 100.
        FBox HullBox = PartBox;
        HullBox.Min = FVector(std::max(PartBox.Min.X, Solid.Box.Min.X), std::max(PartBox.Min.Y, Solid.Box.Min.Y),
                              std::max(PartBox.Min.Z, Solid.Box.Min.Z));
        HullBox.Max = FVector(std::min(PartBox.Max.X, Solid.Box.Max.X), std::min(PartBox.Max.Y, Solid.Box.Max.Y),
                              std::min(PartBox.Max.Z, Solid.Box.Max.Z));
        Model.Nodes(Chain.back()).CollisionBound = AddHull(HullBox, Path, Chain);
        return Chain.front();
    }

    // The nodes on the path whose planes touch the leaf's box, facing out of it, then the
    // chain's planes, whose backs hold the leaf.
    int32_t AddHull(const FBox& Box, const std::vector<FStep>& Path, const std::vector<int32_t>& Chain)
    {
        const int32_t Start = Model.LeafHulls.Num();
        for (const FStep& Step : Path)
        {
            const FPlane& Plane = Model.Nodes(Step.Node).Plane;
            int32_t A = 0;
            // Ends within three steps, as the nodes on a path come from AddNode and their planes
            // are square to an axis.
            while (Axis(Plane, A) == 0.0f)
                A++;
            const float At = Plane.W * Axis(Plane, A);
            // Leaves out splits further up that do not bound this box. Exact comparison works,
            // because the box's sides and the planes take their coordinates from the same grid
            // lines.
            if (At != Axis(Box.Min, A) && At != Axis(Box.Max, A))
                continue;
            // Having gone to the front of the node, the leaf lies on the side its normal points
            // to; the flag turns the plane round so that it faces out of the leaf.
            Model.LeafHulls.AddItem(Step.Front ? (Step.Node | HULL_FLIP) : Step.Node);
        }
        for (const int32_t Node : Chain)
            Model.LeafHulls.AddItem(Node);
        // Ends the list of nodes; the six numbers of the box follow directly after it.
        Model.LeafHulls.AddItem(-1);
        for (const float Value : {Box.Min.X, Box.Min.Y, Box.Min.Z, Box.Max.X, Box.Max.Y, Box.Max.Z})
        {
            int32_t Bits;
            // The list holds integers, so the float's bits are copied unchanged; a conversion
            // would lose the fraction.
            std::memcpy(&Bits, &Value, sizeof(Bits));
            Model.LeafHulls.AddItem(Bits);
        }
        return Start;
    }

    // The wall node in the patch's plane whose polygon holds the patch: it takes the patch's
    // rectangle and texture, and the rest of its rectangle follows in coplanar nodes.
    void AddPatch(const FBspWallPatch& Patch)
    {
        int32_t A = 0;
        // The patch must be flat along one axis, with exactly equal coordinates there, or this
        // loop runs past the third axis.
        while (Axis(Patch.Min, A) != Axis(Patch.Max, A))
            A++;
        const float At = Axis(Patch.Min, A);
        const FVector Centre = (Patch.Min + Patch.Max) * 0.5f;
        const int32_t U = (A + 1) % 3, V = (A + 2) % 3;
        // Strips left over from an earlier patch are nodes of their own by now, with their own
        // bounds, so a second patch on the same wall finds the strip that holds it.
        for (int32_t i = 0; i < Model.Nodes.Num(); i++)
        {
            const FBspNode Node = Model.Nodes(i);
            if ((Node.NodeFlags & NF_NotCsg) || Axis(Node.Plane, A) == 0.0f ||
                Axis(Node.Plane, A) * Node.Plane.W != At || Node.NumVertices != 4)
                continue;
            const FBox& Rect = Model.Bounds(Node.RenderBound);
            if (!(Axis(Centre, U) > Axis(Rect.Min, U) && Axis(Centre, U) < Axis(Rect.Max, U) &&
                  Axis(Centre, V) > Axis(Rect.Min, V) && Axis(Centre, V) < Axis(Rect.Max, V)))
                continue;
            SplitWallNode(i, Patch, A, At);
            return;
        }
        check(!"a wall patch lies on no wall node");
    }

    void SplitWallNode(int32_t NodeIndex, const FBspWallPatch& Patch, int32_t A, float At)
    {
        const FBspNode Wall = Model.Nodes(NodeIndex);
        const FBox Rect = Model.Bounds(Wall.RenderBound);
        const int32_t U = (A + 1) % 3, V = (A + 2) % 3;
        // AddPatch looked only at the patch's centre; here the whole patch must fit, since a patch
        // reaching over the edge would leave strips that do not match the wall.
        check(Axis(Patch.Min, U) >= Axis(Rect.Min, U) && Axis(Patch.Max, U) <= Axis(Rect.Max, U) &&
              Axis(Patch.Min, V) >= Axis(Rect.Min, V) && Axis(Patch.Max, V) <= Axis(Rect.Max, V));
        // The rest: the strips beside the patch along U, then below and above it along V.
        std::vector<FBox> Rest;
        auto AddRest = [&](const FVector& Min, const FVector& Max) {
            // A patch that touches an edge of the wall leaves a strip without width there, which
            // is dropped.
            if (!(Axis(Min, U) < Axis(Max, U)) || !(Axis(Min, V) < Axis(Max, V)))
                return;
            FBox Part;
            Part.Min = Min;
            Part.Max = Max;
            Part.IsValid = 1;
            Rest.push_back(Part);
        };
        // On a wall with U from 0 to 100 and V from 0 to 50, a patch at U 20 to 60 and V 10 to 30
        // leaves U 0 to 20 and 60 to 100 at full height, then V 0 to 10 and 30 to 50 between them.
        FVector Lo = Rect.Min, Hi = Rect.Max;
        Axis(Hi, U) = Axis(Patch.Min, U);
        AddRest(Lo, Hi);
        Lo = Rect.Min, Hi = Rect.Max;
        Axis(Lo, U) = Axis(Patch.Max, U);
        AddRest(Lo, Hi);
        Lo = Rect.Min, Hi = Rect.Max;
        Axis(Lo, U) = Axis(Patch.Min, U);
        Axis(Hi, U) = Axis(Patch.Max, U);
        Axis(Hi, V) = Axis(Patch.Min, V);
        AddRest(Lo, Hi);
        Lo = Rect.Min, Hi = Rect.Max;
        Axis(Lo, U) = Axis(Patch.Min, U);
        Axis(Hi, U) = Axis(Patch.Max, U);
        Axis(Lo, V) = Axis(Patch.Max, V);
        AddRest(Lo, Hi);

        FBox PatchBox;
        PatchBox.Min = Patch.Min;
        PatchBox.Max = Patch.Max;
        PatchBox.IsValid = 1;
        const std::vector<FVector> Corners = Wound(Wall.Plane, Rectangle(PatchBox, A, At));
        // Moves the wall's own points, which no other polygon shares, so the node and its place in
        // the tree stay and just the polygon shrinks.
        for (int32_t i = 0; i < 4; i++)
            Model.Points(Model.Verts(Wall.VertPool + i).PointIndex) = Corners[i];
        Model.Bounds(Wall.RenderBound) = PatchBox;
        Model.Surfs(Wall.Surf).Texture = Patch.Texture;
        Model.Surfs(Wall.Surf).PolyFlags = Patch.PolyFlags;
        int32_t Link = Wall.Coplanar;
        // Copies: adding a node grows the vectors they come from.
        const FVector TextureU = Model.Vectors(Model.Surfs(Wall.Surf).TextureU);
        const FVector TextureV = Model.Vectors(Model.Surfs(Wall.Surf).TextureV);
        for (auto Part = Rest.rbegin(); Part != Rest.rend(); ++Part)
        {
            // The strips get new surfaces, which start zeroed; they take over the wall's texture
            // axes but neither the patch's texture nor its flags.
            const int32_t Node = AddPolygonNode(Wall.Plane, Rectangle(*Part, A, At), *Part, Wall.NodeFlags, TextureU,
                                                TextureV);
            Model.Nodes(Node).Coplanar = Link;
            Link = Node;
        }
        Model.Nodes(NodeIndex).Coplanar = Link;
    }
};

uint8_t HighestZone(const FBspRoom& Room)
{
    uint8_t Highest = 0;
    // ZONE_OUTSIDE is a marker for zone 0 and is passed over, or it would be counted as the
    // highest zone.
    for (const FBspBox& Box : Room.Boxes)
        Highest = Box.Zone == ZONE_OUTSIDE ? Highest : std::max(Highest, Box.Zone);
    return Highest;
}
}

void BuildRoomModel(UModel& Model, const FBspRoom& Room)
{
    Model.ClearModel(1, 0);
    // Space outside the root counts as solid here, in keeping with a grid whose cells are solid
    // unless a box empties them.
    Model.RootOutside = 0;
    FRoomBuilder(Model, Room).Build();
    // One more than the highest zone, because zone 0 is counted as well.
    Model.NumZones = HighestZone(Room) + 1;
    Model.BoundingBox = Room.World;
}

void GiveLeavesZoneLights(UModel& Model, const std::vector<std::vector<AActor*>>& ZoneLights)
{
    // Where each zone's run begins in the model's list of lights, or -1 for a zone without lights.
    // Zone 0 keeps its -1, since the loop starts at 1.
    std::vector<int32_t> Runs(ZoneLights.size(), -1);
    for (size_t Zone = 1; Zone < ZoneLights.size(); Zone++)
    {
        if (ZoneLights[Zone].empty())
            continue;
        Runs[Zone] = Model.Lights.Num();
        for (AActor* Light : ZoneLights[Zone])
            Model.Lights.AddItem(Light);
        // A null ends the run. In an empty list, two lights for zone 1 take 0 and 1 with the null
        // at 2, and the run of zone 2 starts at 3.
        Model.Lights.AddItem(nullptr);
    }
    const auto Give = [&](int32_t Leaf, uint8_t Zone) {
        // A side without a leaf is skipped, and a zone beyond the list given leaves its leaf
        // unchanged.
        if (Leaf >= 0 && Zone < Runs.size())
            Model.Leaves(Leaf).ActorLights = Runs[Zone];
    };
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        const FBspNode& Node = Model.Nodes(i);
        Give(Node.FrontLeaf, Node.FrontZone);
        Give(Node.BackLeaf, Node.BackZone);
    }
}

void BuildConvexSolidModel(UModel& Model, const std::vector<FPlane>& Planes, const FBox& Box)
{
    Model.ClearModel(1, 0);
    // Here the outside is empty and the solid is what lies behind all the planes, the reverse of a
    // room.
    Model.RootOutside = 1;
    const int32_t Hull = Model.LeafHulls.Num();
    for (size_t i = 0; i < Planes.size(); i++)
    {
        FBspNode Node;
        Node.Plane = Planes[i];
        // One point on the plane is all the node gets: enough for a base point, but no polygon
        // with an area.
        Node.NumVertices = 1;
        Node.VertPool = Model.Verts.Num();
        Model.Verts.AddItem(FVert{Model.Points.AddItem(Planes[i] * Planes[i].W), 0});
        Node.Surf = Model.Surfs.Num();
        FBspSurf& Surf = Model.Surfs(Model.Surfs.AddZeroed());
        Surf.BasePoint = Model.Verts(Node.VertPool).PointIndex;
        Surf.Normal = Surf.TextureU = Surf.TextureV = Model.Vectors.AddItem(Planes[i]);
        Surf.LightMap = -1;
        Surf.BrushPoly = -1;
        // The nodes form a single line through their backs. Node i is plane i because the model
        // was cleared first, and the last one ends in the solid with the hull attached to it.
        Node.Back = i + 1 < Planes.size() ? static_cast<int32_t>(i + 1) : -1;
        Node.CollisionBound = i + 1 < Planes.size() ? -1 : Hull;
        Model.Nodes.AddItem(Node);
        // No flip is needed, since the solid is behind each plane and the normals already face out
        // of it.
        Model.LeafHulls.AddItem(static_cast<int32_t>(i));
    }
    Model.LeafHulls.AddItem(-1);
    for (const float Value : {Box.Min.X, Box.Min.Y, Box.Min.Z, Box.Max.X, Box.Max.Y, Box.Max.Z})
    {
        int32_t Bits;
        std::memcpy(&Bits, &Value, sizeof(Bits));
        Model.LeafHulls.AddItem(Bits);
    }
    Model.BoundingBox = Box;
}

namespace
{
FBox WorldBox(float Half)
{
    FBox World;
    World.Min = FVector(-Half, -Half, -Half);
    World.Max = FVector(Half, Half, Half);
    World.IsValid = 1;
    return World;
}
}

// Planes and box describe the same space and must agree: the grid is cut and the cells are marked
// by the box, while the planes shape the solid inside them.
FBspSolid BoxSolid(const FVector& Min, const FVector& Max)
{
    FBspSolid Solid{BoxPlanes(Min, Max), {}};
    Solid.Box.Min = Min;
    Solid.Box.Max = Max;
    Solid.Box.IsValid = 1;
    return Solid;
}

FBspSolid RampSolid(const FVector& Min, const FVector& Max, const FVector& Normal)
{
    FBspSolid Solid = BoxSolid(Min, Max);
    // The slope meets the floor where its plane is furthest out among the floor's corners.
    float W = -1e30f;
    // With the normal (0.6, 0, 0.8) and a floor from x = 0 to 100 at z = 0, the corners give 0 and
    // 60. W is 60, so the slope meets the floor at x = 100 and rises to z = 75 at x = 0.
    for (const float X : {Min.X, Max.X})
        for (const float Y : {Min.Y, Max.Y})
            W = std::max(W, Dot(Normal, FVector(X, Y, Min.Z)));
    // The top face goes: the slope bounds the ramp from above.
    Solid.Planes[4] = FPlane(Normal, W);
    return Solid;
}

FBspRoom BoxRoom()
{
    return {WorldBox(1024), {{{-256, -256, -128}, {256, 256, 128}, 1}}};
}

FBspRoom PillarRoom()
{
    FBspRoom Room = BoxRoom();
    // Listed after the hall, because the last box holding a point decides its kind; placed before
    // it, the pillar would vanish.
    Room.Boxes.push_back({{-32, -32, -128}, {32, 32, 128}, SOLID});
    return Room;
}

FBspRoom TwoZoneRoom()
{
    // Two halls joined by a low passage that changes from zone 1 to zone 2 at x = 0, which is the
    // one plane where the zones meet.
    return {WorldBox(1024),
            {{{-512, -256, -128}, {-64, 256, 128}, 1},
             {{-64, -32, -128}, {0, 32, 0}, 1},
             {{0, -32, -128}, {64, 32, 0}, 2},
             {{64, -256, -128}, {512, 256, 128}, 2}}};
}

FBspRoom PillarHall(int32_t Nodes)
{
    // Each pillar adds two nodes, the hall and a last row left part-full ten more (a full
    // last row nine): 500 nodes are 245 pillars in rows of 16.
    const int32_t Pillars = std::max(1, (Nodes - 10) / 2);
    // Makes the grid of pillars nearly square: 245 pillars need 15.7 columns, rounded up to 16,
    // and 260 / 16 gives 16 rows, the last of them not full.
    const int32_t Columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(Pillars))));
    const int32_t Rows = (Pillars + Columns - 1) / Columns;
    // Half the hall's size, at 256 units for each pillar. 16 columns give 2048; 64 would reach
    // 8192, the edge of the world.
    const float SpanX = 128.0f * Columns, SpanY = 128.0f * Rows;
    FBspRoom Room{WorldBox(8192), {}};
    Room.Boxes.push_back({{-SpanX, -SpanY, -128}, {SpanX, SpanY, 128}, 1});
    for (int32_t n = 0; n < Pillars; n++)
    {
        // The first of 16 columns has X = -2048 + 64 = -1984, so its pillar stands from -1952 to
        // -1888, 96 units off the wall, as the last one is on the other side. The pillars end at z
        // = 64, below the ceiling at 128.
        const float X = -SpanX + 64 + 256.0f * (n % Columns), Y = -SpanY + 64 + 256.0f * (n / Columns);
        Room.Boxes.push_back({{X + 32, Y + 32, -128}, {X + 96, Y + 96, 64}, SOLID});
    }
    return Room;
}

std::vector<FPlane> SpherePlanes(int32_t Count, float Radius)
{
    // A Fibonacci spiral of normals.
    std::vector<FPlane> Planes;
    const double Golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
    for (int32_t i = 0; i < Count; i++)
    {
        // Takes the middle of Count equal bands of height: four planes get 0.75, 0.25, -0.25 and
        // -0.75. No normal falls on a pole, so R stays above zero.
        const double Z = 1.0 - (2.0 * i + 1.0) / Count;
        const double R = std::sqrt(1.0 - Z * Z);
        const FVector N(static_cast<float>(R * std::cos(Golden * i)), static_cast<float>(R * std::sin(Golden * i)),
                        static_cast<float>(Z));
        Planes.push_back(FPlane(N, Radius));
    }
    return Planes;
}

std::vector<FMoverPolygon> BoxPolygons(const FVector& Half)
{
    std::vector<FMoverPolygon> Faces;
    for (int32_t Axis = 0; Axis < 3; Axis++)
    {
        for (const float Sign : {1.0f, -1.0f})
        {
            // The face's corners go round its normal: along the next axis, then the one after.
            float N[3] = {}, U[3] = {}, V[3] = {};
            N[Axis] = Sign;
            U[(Axis + 1) % 3] = 1.0f;
            // Turning this axis with the sign keeps Along cross Across equal to the normal, so the
            // corners run the same way round on both faces of an axis.
            V[(Axis + 2) % 3] = Sign;
            const FVector Normal(N[0], N[1], N[2]), Along(U[0], U[1], U[2]), Across(V[0], V[1], V[2]);
            const auto Corner = [&](float A, float B) {
                // The corner is found on a cube of half size 1 and then stretched. For Half (10,
                // 20, 30) the +X face starts at (10, -20, -30) and goes on to (10, 20, -30).
                const FVector P = Normal + Along * A + Across * B;
                return FVector(P.X * Half.X, P.Y * Half.Y, P.Z * Half.Z);
            };
            Faces.push_back({Normal, {Corner(-1, -1), Corner(1, -1), Corner(1, 1), Corner(-1, 1)}});
        }
    }
    return Faces;
}

// The polygon needs at least two vertices, since its first edge becomes the texture's U axis. That
// edge is not brought to unit length, so the texture axes grow with the polygon.
void AddBrushPolygon(UPolys& Polys, const FMoverPolygon& Polygon)
{
    FPoly& Poly = Polys.Polygons(Polys.Polygons.AddZeroed());
    Poly.NumVertices = static_cast<int32_t>(Polygon.Vertices.size());
    for (int32_t i = 0; i < Poly.NumVertices; i++)
        Poly.Vertices[i] = Polygon.Vertices[i];
    Poly.Base = Polygon.Vertices[0];
    Poly.Normal = Polygon.Normal;
    Poly.TextureU = Polygon.Vertices[1] - Polygon.Vertices[0];
    const FVector& N = Polygon.Normal;
    const FVector& U = Poly.TextureU;
    // The normal crossed with U, so V lies in the polygon's plane at a right angle to U and, with
    // a unit normal, is of the same length.
    Poly.TextureV = FVector(N.Y * U.Z - N.Z * U.Y, N.Z * U.X - N.X * U.Z, N.X * U.Y - N.Y * U.X);
    // Links the polygon to its own index, so it is not joined to an earlier one.
    Poly.iPolyLink = Polys.Polygons.Num() - 1;
}
