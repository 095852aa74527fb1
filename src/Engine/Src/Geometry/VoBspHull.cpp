// Leaf hulls carried into the world, and the separating planes of their edges.
#include "Geometry/VoBspHull.h"

#include <cmath>
#include <cstring>

#include "VoActor.h"

namespace
{
// Sign-code bits of each axis: the negative bit, then the positive one.
constexpr uint8_t AXIS_CODES[3] = {1 | 2, 4 | 8, 16 | 32};

uint8_t SignCode(const FVector& N)
{
    uint8_t Code = 0;
    const float Components[3] = {N.X, N.Y, N.Z};
    for (int32_t A = 0; A < 3; A++)
    {
        if (Components[A] < 0.0f)
            Code |= AXIS_CODES[A] & 0x15;
        else if (Components[A] > 0.0f)
            Code |= AXIS_CODES[A] & 0x2A;
    }
    return Code;
}

float Component(const FVector& V, int32_t A)
{
    return A == 0 ? V.X : A == 1 ? V.Y : V.Z;
}

FVector Cross(const FVector& A, const FVector& B)
{
    return FVector(A.Y * B.Z - A.Z * B.Y, A.Z * B.X - A.X * B.Z, A.X * B.Y - A.Y * B.X);
}

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

float FloatOfBits(int32_t Bits)
{
    float Value;
    std::memcpy(&Value, &Bits, sizeof(Value));
    return Value;
}
}

FWorldFrame::FWorldFrame(AActor* Owner) : HasOwner(Owner != nullptr), Coords(GMath.UnitCoords)
{
    if (Owner)
        Coords = Owner->LocalToWorldCoords();
}

// The normal and the origin are carried as the frame operations carry vectors, each dot
// product in double precision and rounded once; W' likewise in double from the floats.
FPlane FWorldFrame::Carry(const FPlane& Plane) const
{
    if (!HasOwner)
        return Plane;
    const FVector N = FVector(Plane.X, Plane.Y, Plane.Z).TransformVectorBy(Coords);
    const FVector O = Coords.Origin.TransformVectorBy(Coords);
    const double Reach =
        static_cast<double>(N.X) * O.X + static_cast<double>(N.Y) * O.Y + static_cast<double>(N.Z) * O.Z;
    return FPlane(N, static_cast<float>(Plane.W - Reach));
}

FBspHull::FBspHull(const UModel& InModel, int32_t InStart, const FWorldFrame& Frame)
    : Model(&InModel), Start(InStart), Stored(!Frame.HasOwner)
{
    const UModel& Model = InModel;
    int32_t i = Start;
    for (; Model.LeafHulls(i) != -1 && Count < MAX_HULL_PLANES; i++, Count++)
    {
        const int32_t Reference = Model.LeafHulls(i);
        const int32_t Node = Reference & ~HULL_FLIP;
        FPlane Plane = Frame.Carry(Model.Nodes(Node).Plane);
        if (Reference & HULL_FLIP)
            Plane = FPlane(-Plane, -Plane.W);
        Planes[Count] = Plane;
        NodeIndices[Count] = Node;
        SignCodes[Count] = SignCode(Plane);
    }
    i++;
    Box.Min = FVector(FloatOfBits(Model.LeafHulls(i)), FloatOfBits(Model.LeafHulls(i + 1)),
                      FloatOfBits(Model.LeafHulls(i + 2)));
    Box.Max = FVector(FloatOfBits(Model.LeafHulls(i + 3)), FloatOfBits(Model.LeafHulls(i + 4)),
                      FloatOfBits(Model.LeafHulls(i + 5)));
    Box.IsValid = 1;
}

void FBspHull::BoxFaces(FPlane (&Faces)[6]) const
{
    // The minimum faces and the top lie 0.1 outside the box, the maximum X and Y faces 0.1
    // inside it.
    Faces[0] = FPlane(0, 0, -1, 0.1f - Box.Min.Z);
    Faces[1] = FPlane(0, 0, 1, Box.Max.Z + 0.1f);
    Faces[2] = FPlane(-1, 0, 0, 0.1f - Box.Min.X);
    Faces[3] = FPlane(1, 0, 0, Box.Max.X - 0.1f);
    Faces[4] = FPlane(0, -1, 0, 0.1f - Box.Min.Y);
    Faces[5] = FPlane(0, 1, 0, Box.Max.Y - 0.1f);
}

bool FBspHull::EdgePlane(int32_t j, int32_t k, int32_t A, FPlane& Plane, bool& Usable) const
{
    if (((SignCodes[j] | SignCodes[k]) & AXIS_CODES[A]) != AXIS_CODES[A])
        return false;
    const FVector& Nj = Planes[j];
    const FVector& Nk = Planes[k];
    if (Dot(Nj, Nk) - Component(Nj, A) * Component(Nk, A) <= 0.001f)
        return false;
    FVector L = Cross(Nj, Nk);
    const double S = double(L.X) * L.X + double(L.Y) * L.Y + double(L.Z) * L.Z;
    Usable = S >= 1e-6;
    if (!Usable)
        return true;
    const FVector P0 = (Cross(L, Nj) * Planes[k].W + Cross(Nk, L) * Planes[j].W) * float(1.0 / S);
    if (S >= 1e-8)
        L = L * float(1.0 / std::sqrt(S));
    const FVector Axis(A == 0, A == 1, A == 2);
    FVector M = Cross(Axis, L).SafeNormal();
    if (Dot(M, Nj) < 0.0f)
        M = -M;
    Plane = FPlane(M, Dot(M, P0));
    return true;
}

namespace
{
// The candidates of a hull met before, with the planes they were derived from.
struct FKeptHull
{
    const UModel* Model = nullptr;
    int32_t Start = -1;
    int32_t Count = 0;
    FPlane Planes[MAX_HULL_PLANES];
    TArray<FEdgePlane> EdgePlanes;
};

constexpr uint32_t KEPT_HULL_SLOTS = 64;

// One slot for each hull by where it is stored. Made once and never freed, so that no
// destructor runs after the allocator has shut down. Main thread only, as the queries are.
FKeptHull& KeptHullSlot(const UModel* Model, int32_t Start)
{
    static FKeptHull* const Slots = new FKeptHull[KEPT_HULL_SLOTS];
    const uint64_t Key = reinterpret_cast<uintptr_t>(Model) ^ (uint64_t(uint32_t(Start)) * 0x9E3779B97F4A7C15ull);
    return Slots[(Key ^ (Key >> 29)) % KEPT_HULL_SLOTS];
}
}

const TArray<FEdgePlane>& FBspHull::KeptEdgePlanes() const
{
    FKeptHull& Kept = KeptHullSlot(Model, Start);
    // The candidates follow from the planes alone: planes equal bit for bit give the same
    // candidates, whatever happened to the model in between.
    const size_t PlaneBytes = sizeof(FPlane) * Count;
    if (Kept.Model == Model && Kept.Start == Start && Kept.Count == Count &&
        std::memcmp(Kept.Planes, Planes, PlaneBytes) == 0)
        return Kept.EdgePlanes;
    Kept.Model = Model;
    Kept.Start = Start;
    Kept.Count = Count;
    std::memcpy(Kept.Planes, Planes, PlaneBytes);
    Kept.EdgePlanes.Empty(Kept.EdgePlanes.Num());
    DeriveEdgePlanes([&](const FPlane& Plane, bool Usable) {
        Kept.EdgePlanes.AddItem({Plane, Usable});
        return true;
    });
    return Kept.EdgePlanes;
}
