// Decals: squares of a decal actor's texture laid on the surfaces of a BSP model. Each surface
// a decal touches keeps a record of its corners and of the nodes of the surface it overlaps;
// the decal keeps the list of those surfaces.
#include <cmath>

#include "VoEffectClasses.h"
#include "VoMath.h"
#include "VoModel.h"
#include "VoOutputDevice.h"
#include "VoTexture.h"
#include "VoText.h"

namespace
{
// The clipper's work area: the node polygon's clip of the square never needs more.
constexpr int32_t MAX_FINAL_VERTICES = 24;
// Surfaces whose texture pans by itself carry no decals.
constexpr uint32_t PF_AutoPan = 0x200 | 0x400;
// Node flags the decals' traces add to the walk.
constexpr uint32_t DECAL_TRACE_FLAGS = 6;
// How far in front of and behind the surface a spreading sample is traced.
constexpr float SPREAD_REACH = 50.0f;
// The cosine of the widest angle between a surface and a neighbour the decal spreads onto.
constexpr float SPREAD_MIN_COSINE = 0.7f;

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

FVector Cross(const FVector& A, const FVector& B)
{
    return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

float Root(float Square)
{
    return static_cast<float>(std::sqrt(static_cast<double>(Square)));
}

// Scaled to length 1, or left as it is when shorter than 1e-4.
FVector Normalized(const FVector& V)
{
    const float Square = Dot(V, V);
    return Square >= 1e-8f ? V * static_cast<float>(1.0 / std::sqrt(static_cast<double>(Square))) : V;
}

// A surface's plane: its normal and its base point.
struct FSurfacePlane
{
    FVector Normal;
    FVector Base;

    FSurfacePlane(const UModel& Model, int32_t Surf)
        : Normal(Model.Vectors(Model.Surfs(Surf).Normal)), Base(Model.Points(Model.Surfs(Surf).BasePoint))
    {
    }

    // Where the line through Start and End meets the plane.
    FVector Meet(const FVector& Start, const FVector& End) const
    {
        const float T = Dot(Normal, Base - Start) / Dot(Normal, End - Start);
        return Start + (End - Start) * T;
    }
};

// The edges of a node's polygon: from the last vertex to the first, then in order. The edge
// from R to S has the plane normal n x (S - R) and gives a point P the distance E.P - E.S.
class FNodeEdges
{
public:
    FNodeEdges(const UModel& InModel, const FBspNode& InNode)
        : Model(InModel), Node(InNode), Normal(Model.Vectors(Model.Surfs(Node.Surf).Normal))
    {
    }

    int32_t Count() const { return Node.NumVertices; }
    // Edge i: its plane normal and its end point.
    void Edge(int32_t i, FVector& Plane, FVector& End) const
    {
        const FVector& Start = Vertex(i == 0 ? Count() - 1 : i - 1);
        End = Vertex(i);
        Plane = Cross(Normal, End - Start);
    }

private:
    const FVector& Vertex(int32_t i) const { return Model.Points(Model.Verts(Node.VertPool + i).PointIndex); }

    const UModel& Model;
    const FBspNode& Node;
    FVector Normal;
};

bool PolygonContains(const UModel& Model, const FBspNode& Node, const FVector& Point)
{
    const FNodeEdges Edges(Model, Node);
    float Previous = 0.0f;
    for (int32_t i = 0; i < Edges.Count(); i++)
    {
        FVector Plane, End;
        Edges.Edge(i, Plane, End);
        const float Distance = Dot(Plane, Point) - Dot(Plane, End);
        if ((Distance < 0.0f && Previous > 0.0f) || (Distance > 0.0f && Previous < 0.0f))
            return false;
        Previous = Distance;
    }
    return true;
}

// The square clipped by a node's edges in a fixed work area.
class FDecalClip
{
public:
    explicit FDecalClip(const FVector (&Corners)[4])
    {
        for (const FVector& Corner : Corners)
            Points[Count++] = Corner;
    }

    // Keeps the part on the inner side of the edge (distance 0 and up); false when the clip
    // would need more points than the work area holds, which no convex node of up to 18
    // vertices needs.
    bool ClipBy(const FVector& Plane, const FVector& End)
    {
        const float EndDistance = Dot(Plane, End);
        for (int32_t i = 0; i < Count; i++)
            Distances[i] = Dot(Plane, Points[i]) - EndDistance;
        for (int32_t i = 0; i < Count; i++)
        {
            const int32_t Next = i + 1 == Count ? 0 : i + 1;
            if (!((Distances[i] > 0.0f && Distances[Next] < 0.0f) || (Distances[i] < 0.0f && Distances[Next] > 0.0f)))
                continue;
            if (Count + 1 >= MAX_FINAL_VERTICES)
                return false;
            const FVector Side = Points[Next] - Points[i];
            const float K = (EndDistance - Dot(Plane, Points[i])) / Dot(Plane, Side);
            const FVector Crossing = Points[i] + Side * K;
            for (int32_t j = Count; j > i + 1; j--)
            {
                Points[j] = Points[j - 1];
                Distances[j] = Distances[j - 1];
            }
            Points[i + 1] = Crossing;
            Distances[i + 1] = 0.0f;
            Count++;
            i++;
        }
        int32_t Kept = 0;
        for (int32_t i = 0; i < Count; i++)
        {
            if (!(Distances[i] < 0.0f))
                Points[Kept++] = Points[i];
        }
        Count = Kept;
        return true;
    }

    bool IsEmpty() const { return Count == 0; }

private:
    FVector Points[MAX_FINAL_VERTICES];
    float Distances[MAX_FINAL_VERTICES];
    int32_t Count = 0;
};

bool Overlaps(const UModel& Model, const FBspNode& Node, const FVector (&Corners)[4])
{
    const FNodeEdges Edges(Model, Node);
    FDecalClip Clip(Corners);
    for (int32_t i = 0; i < Edges.Count(); i++)
    {
        FVector Plane, End;
        Edges.Edge(i, Plane, End);
        if (!Clip.ClipBy(Plane, End) || Clip.IsEmpty())
            return false;
    }
    return true;
}

// The surface of the node that a trace from Start to End hits, as found by the node's
// coplanar chain at the point where the trace meets its plane; -1 when it hits none.
int32_t TraceSurface(UModel& Model, const FVector& Start, const FVector& End)
{
    FCollisionHit Hit(1.0f);
    if (Model.LineCheck(Hit, nullptr, End, Start, FVector(0.0f, 0.0f, 0.0f), DECAL_TRACE_FLAGS) || Hit.Item == -1)
        return -1;
    const FVector Point = FSurfacePlane(Model, Model.Nodes(Hit.Item).Surf).Meet(Start, End);
    return Model.FindNodeContainingPoint(Hit.Item, Point);
}

bool TakesDecals(const FBspSurf& Surf)
{
    return !(Surf.PolyFlags & PF_AutoPan);
}

bool Lists(const TArray<int32_t>& List, int32_t Item)
{
    for (int32_t i = 0; i < List.Num(); i++)
    {
        if (List(i) == Item)
            return true;
    }
    return false;
}

// A corner of the main square carried onto a neighbour's plane: moved to its foot on that
// plane, then along the fold so that it keeps its distance across the edge the planes share.
FVector FoldCorner(const FVector& Corner, const FVector& Normal, const FSurfacePlane& Neighbour, float Cosine)
{
    const FVector& NT = Neighbour.Normal;
    const float Gap = Dot(NT, Neighbour.Base - Corner);
    const FVector AlongNormal = Corner + Normal * (Gap / Dot(NT, Normal));
    const FVector Foot = Corner + NT * (Gap / Dot(NT, NT));
    const FVector Fold = Normalized(Foot - AlongNormal);
    const float Shift = ((Corner - AlongNormal).Size() - (Corner - Foot).Size()) / Cosine;
    return Foot - Fold * Shift;
}

// A new record on the surface, in front of the first one of a decal of the same texture so
// that records of one texture stay together; the surface joins SurfList.
FSurfaceDecal& AddRecord(ADecal& Decal, FBspSurf& Surf, int32_t SurfIndex)
{
    int32_t Index = Surf.Decals.Num();
    for (int32_t i = 0; i < Surf.Decals.Num(); i++)
    {
        if (Surf.Decals(i).Actor && Surf.Decals(i).Actor->Texture == Decal.Texture)
        {
            Index = i;
            break;
        }
    }
    Surf.Decals.Insert(Index);
    FSurfaceDecal& Record = *new (&Surf.Decals(Index)) FSurfaceDecal();
    Record.Actor = &Decal;
    Decal.SurfList.AddItem(SurfIndex);
    return Record;
}

void MakeRelative(FSurfaceDecal& Record, const FVector& Base)
{
    for (FVector& Corner : Record.Corners)
        Corner = Corner - Base;
}
// The square's two half diagonals from the hit point, Half long. A given direction that
// leaves the plane turns the square by 45 degrees against it (its diagonals on V + W and
// V - W); a random one, or a given one along the normal (which then gives way to the
// direction toward the surface's base point), lays the diagonals on V and V x n.
void SquareAxes(const FVector& Direction, bool Random, const FSurfacePlane& Plane, const FVector& Hit, float Half,
                FVector& A, FVector& B)
{
    const FVector& N = Plane.Normal;
    FVector V = Direction - N * Dot(Direction, N);
    const bool Turned =
        !Random && (std::fabs(V.X) >= 0.0001f || std::fabs(V.Y) >= 0.0001f || std::fabs(V.Z) >= 0.0001f);
    if (Turned)
    {
        const FVector W = Normalized(Cross(V, N));
        V = Normalized(V);
        A = V + W;
        B = V - W;
    }
    else
    {
        if (!Random)
        {
            const FVector Toward = Plane.Base - Hit;
            V = Toward - N * Dot(Toward, N);
        }
        A = V;
        B = Cross(V, N);
    }
    A = Normalized(A) * Half;
    B = Normalized(B) * Half;
}

// Traces Level x Level samples of the square through the surface (normal N) and lays the
// square, folded, on each new neighbour that meets the surface at a shallow angle.
void Spread(ADecal& Decal, UModel& Model, const FVector& N, const FVector (&Corners)[4])
{
    const int32_t Level = Decal.MultiDecalLevel;
    const float Length = N.Size();
    const FVector Reach(-SPREAD_REACH * N.X / Length, -SPREAD_REACH * N.Y / Length, -SPREAD_REACH * N.Z / Length);
    for (int32_t i = 0; i < Level; i++)
    {
        for (int32_t j = 0; j < Level; j++)
        {
            const float Along = static_cast<float>(i + 1) / Level, Across = static_cast<float>(j + 1) / Level;
            const FVector Sample = Corners[0] + (Corners[1] - Corners[0]) * Along + (Corners[3] - Corners[0]) * Across;
            const int32_t Neighbour = TraceSurface(Model, Sample - Reach, Sample + Reach);
            if (Neighbour == -1 || Lists(Decal.SurfList, Neighbour) || !TakesDecals(Model.Surfs(Neighbour)))
                continue;
            const FSurfacePlane Plane(Model, Neighbour);
            const float Cosine = Dot(Plane.Normal, N) / (Length * Plane.Normal.Size());
            if (!(std::fabs(Cosine) > SPREAD_MIN_COSINE))
                continue;
            FSurfaceDecal& Record = AddRecord(Decal, Model.Surfs(Neighbour), Neighbour);
            for (int32_t k = 0; k < 4; k++)
                Record.Corners[k] = FoldCorner(Corners[k], N, Plane, Cosine);
            ClipDecalToSurface(Model, Model.Surfs(Neighbour), Record.Corners, Record.CoveredNodes);
            MakeRelative(Record, Plane.Base);
        }
    }
}
}

int32_t UModel::FindNodeContainingPoint(int32_t Node, const FVector& Point) const
{
    for (; Node >= 0 && Node < Nodes.Num(); Node = Nodes(Node).Coplanar)
    {
        if (Nodes(Node).NumVertices > 0 && PolygonContains(*this, Nodes(Node), Point))
            return Nodes(Node).Surf;
    }
    return -1;
}

void ClipDecalToSurface(const UModel& Model, const FBspSurf& Surf, const FVector (&Corners)[4], TArray<int32_t>& Out)
{
    for (int32_t i = 0; i < Surf.SurfNodes.Num(); i++)
    {
        const int32_t Node = Surf.SurfNodes(i);
        if (Model.Nodes(Node).NumVertices > 0 && Overlaps(Model, Model.Nodes(Node), Corners))
            Out.AddItem(Node);
    }
}

UTexture* ADecal::AttachDecal(UModel& Model, float TraceDistance, const FVector& DecalDir)
{
    if (!Texture)
    {
        GLog->Logf(NAME_Log, "AttachDecal: No Texture");
        return nullptr;
    }
    if (MultiDecalLevel >= 5)
        MultiDecalLevel = 4;
    const FVector Facing = Normalized(-(GMath.UnitCoords / Rotation).XAxis);
    const FVector TraceEnd = Location + Facing * TraceDistance;
    const bool Random = DecalDir.X == 0.0f && DecalDir.Y == 0.0f && DecalDir.Z == 0.0f;
    const FVector Direction = Random ? RandomUnitVector() : DecalDir;

    const int32_t SurfIndex = TraceSurface(Model, Location, TraceEnd);
    if (SurfIndex == -1)
        return nullptr;
    const FSurfacePlane Plane(Model, SurfIndex);
    const FVector& N = Plane.Normal;
    const FVector Hit = Plane.Meet(Location, TraceEnd);
    if (Dot(Facing, N) == 0.0f || std::fabs(Dot(N, Plane.Base - Hit)) > 0.001f ||
        !TakesDecals(Model.Surfs(SurfIndex)))
        return nullptr;

    FSurfaceDecal& Main = AddRecord(*this, Model.Surfs(SurfIndex), SurfIndex);
    const float Half = Root(0.5f * DrawScale * DrawScale * static_cast<float>(Texture->USize) *
                            static_cast<float>(Texture->USize));
    FVector A, B;
    SquareAxes(Direction, Random, Plane, Hit, Half, A, B);
    const FVector Corners[4] = {Hit + A, Hit + B, Hit - A, Hit - B};
    for (int32_t k = 0; k < 4; k++)
        Main.Corners[k] = Corners[k];
    ClipDecalToSurface(Model, Model.Surfs(SurfIndex), Corners, Main.CoveredNodes);

    if (MultiDecalLevel > 0)
        Spread(*this, Model, N, Corners);
    MakeRelative(Main, Plane.Base);
    return Model.Surfs(SurfIndex).Texture;
}

void ADecal::DetachDecal(UModel& Model)
{
    while (SurfList.Num() > 0)
    {
        const int32_t SurfIndex = SurfList.Last();
        // The list is a script property: an entry naming no surface of the model is dropped.
        if (SurfIndex >= 0 && SurfIndex < Model.Surfs.Num())
        {
            TArray<FSurfaceDecal>& Decals = Model.Surfs(SurfIndex).Decals;
            for (int32_t i = 0; i < Decals.Num(); i++)
            {
                if (Decals(i).Actor == this)
                {
                    Decals.Remove(i);
                    break;
                }
            }
        }
        SurfList.Remove(SurfList.Num() - 1);
    }
}
