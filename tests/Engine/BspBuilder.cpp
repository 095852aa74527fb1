// The test-side BSP builder (see BspBuilder.h).
#include "BspBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr uint8_t SOLID = 0;

float Axis(const FVector& V, int32_t A)
{
    return A == 0 ? V.X : A == 1 ? V.Y : V.Z;
}

float& Axis(FVector& V, int32_t A)
{
    return A == 0 ? V.X : A == 1 ? V.Y : V.Z;
}

FVector Unit(int32_t A, float Sign)
{
    FVector V;
    Axis(V, A) = Sign;
    return V;
}

// The world cut by every box face into cells of one kind each.
struct FGrid
{
    std::vector<float> Lines[3];
    std::vector<uint8_t> Kinds;

    explicit FGrid(const FBspRoom& Room)
    {
        for (int32_t A = 0; A < 3; A++)
        {
            Lines[A] = {Axis(Room.World.Min, A), Axis(Room.World.Max, A)};
            for (const FBspBox& Box : Room.Boxes)
                Lines[A].insert(Lines[A].end(), {Axis(Box.Min, A), Axis(Box.Max, A)});
            std::sort(Lines[A].begin(), Lines[A].end());
            Lines[A].erase(std::unique(Lines[A].begin(), Lines[A].end()), Lines[A].end());
        }
        Kinds.assign(Count(0) * Count(1) * Count(2), SOLID);
        for (int32_t x = 0; x < Count(0); x++)
            for (int32_t y = 0; y < Count(1); y++)
                for (int32_t z = 0; z < Count(2); z++)
                    Kinds[Cell(x, y, z)] = KindAt(Room, Centre(x, y, z));
    }

    int32_t Count(int32_t A) const { return static_cast<int32_t>(Lines[A].size()) - 1; }
    int32_t Cell(int32_t x, int32_t y, int32_t z) const { return (x * Count(1) + y) * Count(2) + z; }
    FVector Centre(int32_t x, int32_t y, int32_t z) const
    {
        return FVector((Lines[0][x] + Lines[0][x + 1]) / 2, (Lines[1][y] + Lines[1][y + 1]) / 2,
                       (Lines[2][z] + Lines[2][z + 1]) / 2);
    }

    static uint8_t KindAt(const FBspRoom& Room, const FVector& P)
    {
        uint8_t Kind = SOLID;
        for (const FBspBox& Box : Room.Boxes)
        {
            if (P.X > Box.Min.X && P.X < Box.Max.X && P.Y > Box.Min.Y && P.Y < Box.Max.Y && P.Z > Box.Min.Z &&
                P.Z < Box.Max.Z)
                Kind = Box.Zone;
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

class FRoomBuilder
{
public:
    FRoomBuilder(UModel& InModel, const FBspRoom& Room) : Model(InModel), Grid(Room) {}

    void Build()
    {
        FPart World{{0, 0, 0}, {Grid.Count(0), Grid.Count(1), Grid.Count(2)}};
        Split(World, {});
    }

private:
    struct FStep
    {
        int32_t Node;
        bool Front;
    };

    UModel& Model;
    FGrid Grid;
    int32_t LeafCount = 0;

    FContent ContentOf(const FPart& Part) const
    {
        int32_t Kind = -2;
        bool Empty = true;
        for (int32_t x = Part.Lo[0]; x < Part.Hi[0]; x++)
            for (int32_t y = Part.Lo[1]; y < Part.Hi[1]; y++)
                for (int32_t z = Part.Lo[2]; z < Part.Hi[2]; z++)
                {
                    const uint8_t Cell = Grid.Kinds[Grid.Cell(x, y, z)];
                    Empty = Empty && Cell != SOLID;
                    Kind = Kind == -2 || Kind == Cell ? Cell : -1;
                }
        return {Kind, Empty};
    }

    // The split that leaves most parts of one kind, on the widest axis first.
    void ChooseSplit(const FPart& Part, int32_t& BestAxis, int32_t& BestLine) const
    {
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
        ChooseSplit(Part, A, Line);
        FPart Low = Part, High = Part;
        Low.Hi[A] = Line;
        High.Lo[A] = Line;
        const FContent LowContent = ContentOf(Low), HighContent = ContentOf(High);
        // Empty space goes in front, solid behind.
        bool HighFront = true;
        if (!HighContent.Empty)
            HighFront = !LowContent.Empty && (LowContent.Kind == SOLID || HighContent.Kind != SOLID);
        const FPart& FrontPart = HighFront ? High : Low;
        const FPart& BackPart = HighFront ? Low : High;
        const FContent FrontContent = HighFront ? HighContent : LowContent;
        const FContent BackContent = HighFront ? LowContent : HighContent;

        const int32_t Node = AddNode(Part, A, Line, HighFront, FrontContent.Empty && BackContent.Empty);
        Path.push_back({Node, true});
        if (FrontContent.Kind >= 0)
            Leaf(Node, true, FrontPart, FrontContent, Path);
        else
            Model.Nodes(Node).Front = Split(FrontPart, Path);
        Path.back().Front = false;
        if (BackContent.Kind >= 0)
            Leaf(Node, false, BackPart, BackContent, Path);
        else
            Model.Nodes(Node).Back = Split(BackPart, Path);
        return Node;
    }

    int32_t AddNode(const FPart& Part, int32_t A, int32_t Line, bool HighFront, bool Portal)
    {
        const float Sign = HighFront ? 1.0f : -1.0f;
        const float At = Grid.Lines[A][Line];
        FBspNode Node;
        Node.Plane = FPlane(Unit(A, Sign), At * Sign);
        Node.NumVertices = 4;
        Node.NodeFlags = Portal ? NF_NotCsg : 0;
        Node.Surf = Model.Surfs.Num();
        Node.VertPool = Model.Verts.Num();
        // The node's polygon: the part's rectangle in the plane.
        const FBox Box = BoxOf(Part);
        const int32_t U = (A + 1) % 3, V = (A + 2) % 3;
        const float Us[4] = {Axis(Box.Min, U), Axis(Box.Max, U), Axis(Box.Max, U), Axis(Box.Min, U)};
        const float Vs[4] = {Axis(Box.Min, V), Axis(Box.Min, V), Axis(Box.Max, V), Axis(Box.Max, V)};
        for (int32_t i = 0; i < 4; i++)
        {
            FVector Corner;
            Axis(Corner, A) = At;
            Axis(Corner, U) = Us[i];
            Axis(Corner, V) = Vs[i];
            Model.Verts.AddItem(FVert{Model.Points.AddItem(Corner), 0});
        }
        FBspSurf& Surf = Model.Surfs(Model.Surfs.AddZeroed());
        Surf.BasePoint = Model.Verts(Node.VertPool).PointIndex;
        Surf.Normal = Model.Vectors.AddItem(Node.Plane);
        Surf.TextureU = Model.Vectors.AddItem(Unit(U, 1.0f));
        Surf.TextureV = Model.Vectors.AddItem(Unit(V, 1.0f));
        Surf.LightMap = -1;
        Surf.BrushPoly = -1;
        Node.RenderBound = Model.Bounds.AddItem(Box);
        return Model.Nodes.AddItem(Node);
    }

    void Leaf(int32_t NodeIndex, bool Front, const FPart& Part, const FContent& Content,
              const std::vector<FStep>& Path)
    {
        FBspNode& Node = Model.Nodes(NodeIndex);
        const int32_t LeafIndex = LeafCount++;
        Model.Leaves.AddItem(FBspLeaf{LeafIndex, -1, -1, 0});
        (Front ? Node.FrontLeaf : Node.BackLeaf) = LeafIndex;
        (Front ? Node.FrontZone : Node.BackZone) = static_cast<uint8_t>(Content.Kind);
        Node.ZoneMask |= uint64_t(1) << Content.Kind;
        if (Content.Kind == SOLID)
            Node.CollisionBound = AddHull(BoxOf(Part), Path);
    }

    // The nodes on the path whose planes touch the leaf's box, facing out of it.
    int32_t AddHull(const FBox& Box, const std::vector<FStep>& Path)
    {
        const int32_t Start = Model.LeafHulls.Num();
        for (const FStep& Step : Path)
        {
            const FPlane& Plane = Model.Nodes(Step.Node).Plane;
            int32_t A = 0;
            while (Axis(Plane, A) == 0.0f)
                A++;
            const float At = Plane.W * Axis(Plane, A);
            if (At != Axis(Box.Min, A) && At != Axis(Box.Max, A))
                continue;
            Model.LeafHulls.AddItem(Step.Front ? (Step.Node | HULL_FLIP) : Step.Node);
        }
        Model.LeafHulls.AddItem(-1);
        for (const float Value : {Box.Min.X, Box.Min.Y, Box.Min.Z, Box.Max.X, Box.Max.Y, Box.Max.Z})
        {
            int32_t Bits;
            std::memcpy(&Bits, &Value, sizeof(Bits));
            Model.LeafHulls.AddItem(Bits);
        }
        return Start;
    }
};

uint8_t HighestZone(const FBspRoom& Room)
{
    uint8_t Highest = 0;
    for (const FBspBox& Box : Room.Boxes)
        Highest = std::max(Highest, Box.Zone);
    return Highest;
}
}

void BuildRoomModel(UModel& Model, const FBspRoom& Room)
{
    Model.ClearModel(1, 0);
    Model.RootOutside = 0;
    FRoomBuilder(Model, Room).Build();
    Model.NumZones = HighestZone(Room) + 1;
    Model.BoundingBox = Room.World;
}

void BuildConvexSolidModel(UModel& Model, const std::vector<FPlane>& Planes, const FBox& Box)
{
    Model.ClearModel(1, 0);
    Model.RootOutside = 1;
    const int32_t Hull = Model.LeafHulls.Num();
    for (size_t i = 0; i < Planes.size(); i++)
    {
        FBspNode Node;
        Node.Plane = Planes[i];
        Node.NumVertices = 1;
        Node.VertPool = Model.Verts.Num();
        Model.Verts.AddItem(FVert{Model.Points.AddItem(Planes[i] * Planes[i].W), 0});
        Node.Surf = Model.Surfs.Num();
        FBspSurf& Surf = Model.Surfs(Model.Surfs.AddZeroed());
        Surf.BasePoint = Model.Verts(Node.VertPool).PointIndex;
        Surf.Normal = Surf.TextureU = Surf.TextureV = Model.Vectors.AddItem(Planes[i]);
        Surf.LightMap = -1;
        Surf.BrushPoly = -1;
        Node.Back = i + 1 < Planes.size() ? static_cast<int32_t>(i + 1) : -1;
        Node.CollisionBound = i + 1 < Planes.size() ? -1 : Hull;
        Model.Nodes.AddItem(Node);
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

FBspRoom BoxRoom()
{
    return {WorldBox(1024), {{{-256, -256, -128}, {256, 256, 128}, 1}}};
}

FBspRoom PillarRoom()
{
    FBspRoom Room = BoxRoom();
    Room.Boxes.push_back({{-32, -32, -128}, {32, 32, 128}, SOLID});
    return Room;
}

FBspRoom TwoZoneRoom()
{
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
    const int32_t Columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(Pillars))));
    const int32_t Rows = (Pillars + Columns - 1) / Columns;
    const float SpanX = 128.0f * Columns, SpanY = 128.0f * Rows;
    FBspRoom Room{WorldBox(8192), {}};
    Room.Boxes.push_back({{-SpanX, -SpanY, -128}, {SpanX, SpanY, 128}, 1});
    for (int32_t n = 0; n < Pillars; n++)
    {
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
        const double Z = 1.0 - (2.0 * i + 1.0) / Count;
        const double R = std::sqrt(1.0 - Z * Z);
        const FVector N(static_cast<float>(R * std::cos(Golden * i)), static_cast<float>(R * std::sin(Golden * i)),
                        static_cast<float>(Z));
        Planes.push_back(FPlane(N, Radius));
    }
    return Planes;
}
