// Point and line checks of a BSP model: plain tree walks for points and rays, leaf hulls for
// boxes. Each query keeps its walk state in a context of its own, and walks without recursion
// (VoTreeWalk.h).
#include <cmath>

#include "Geometry/VoBspHull.h"
#include "Geometry/VoTreeWalk.h"
#include "VoActor.h"
#include "VoModel.h"
#include "VoOutputDevice.h"

namespace
{
constexpr uint32_t BOUNDARY_MASK = NF_NotCsg | NF_IsNew;
constexpr float RAY_BAND = 0.001f;
constexpr float RAY_BACK_OFF = 0.5f;
constexpr float BOX_BACK_OFF = 0.1f;
constexpr float PUSH_SCALE = 1.02f;
constexpr float NODE_REACH = 1.1f;
constexpr float FIRST_PUSH_OUT = 100000.0f;

// What every box query shares: the model, its owner and frame, the box's half-size.
struct FBoxQuery
{
    FCollisionHit& Hit;
    UModel& Model;
    AActor* Owner;
    FWorldFrame Frame;
    FVector Extent;
    uint32_t Mask;

    float NodeReach(const FPlane& Plane) const { return ExtentReach(Plane * NODE_REACH, Extent); }

    // A side of a node still to walk: the node whose side it is, its child there and the
    // state on that side.
    struct FBranch
    {
        int32_t Parent;
        int32_t Node;
        int32_t State;
    };
};

// The box placed at a point: pushed out of the hull it overlaps, along the face of least
// penetration.
struct FBoxPointWalk : FBoxQuery
{
    FVector Location;
    float BestPushOut = FIRST_PUSH_OUT;

    FBoxPointWalk(const FBoxQuery& Query, const FVector& InLocation) : FBoxQuery(Query), Location(InLocation) {}

    // Moves the box out along the plane when that is the shortest way so far; false when
    // the box lies wholly in front of the plane.
    bool PushOut(const FPlane& Plane, int32_t Item)
    {
        const float A = PlaneDot(Plane, Location);
        const float B = ExtentReach(Plane, Extent);
        if (A > 0.0f && A < BestPushOut && A < B)
        {
            BestPushOut = A;
            Hit.Location = Location + Plane * (PUSH_SCALE * (B - A));
            Hit.Normal = Plane;
            Hit.Actor = Owner;
            Hit.Primitive = &Model;
            Hit.Item = Item;
            Hit.Time = 0.0f;
        }
        return B > A;
    }

    // Every leaf the box reaches, front sides first; 0 when the box overlaps any leaf's hull.
    UBOOL Walk()
    {
        UBOOL Result = 1;
        WalkTree(FBranch{0, 0, Model.RootOutside}, [&](FBranch B, TWalkStack<FBranch>& Later) {
            while (B.Node != -1)
            {
                const FBspNode& N = Model.Nodes(B.Node);
                const FPlane Plane = Frame.Carry(N.Plane);
                const float D = PlaneDot(Plane, Location);
                const float Reach = NodeReach(Plane);
                if (D <= Reach)
                    Later.Push({B.Node, N.Back, StateAfter(N, Mask, false, B.State)});
                if (D <= -Reach)
                    return true;
                B = {B.Node, N.Front, StateAfter(N, Mask, true, B.State)};
            }
            if (B.State != 1 && Model.Nodes(B.Parent).CollisionBound != -1 &&
                Overlaps(FBspHull(Model, Model.Nodes(B.Parent).CollisionBound, Frame)))
                Result = 0;
            return true;
        });
        return Result;
    }

    bool Overlaps(const FBspHull& Hull)
    {
        for (int32_t i = 0; i < Hull.Count; i++)
        {
            if (!PushOut(Hull.Planes[i], Hull.NodeIndices[i]))
                return false;
        }
        if (!Frame.HasOwner)
        {
            FPlane Faces[6];
            Hull.BoxFaces(Faces);
            for (const FPlane& Face : Faces)
            {
                if (!PushOut(Face, -1))
                    return false;
            }
        }
        bool Inside = true;
        Hull.ForEachEdgePlane([&](const FPlane& Plane, bool Usable) {
            // A candidate without a normal ends the test: the box counts as outside.
            Inside = Usable && PushOut(Plane, -1);
            return Inside;
        });
        return Inside;
    }
};

// The box swept along a segment: the earliest entry into a hull.
struct FBoxLineWalk : FBoxQuery
{
    FVector Start;
    FVector End;
    bool Found = false;
    // The clip of the current hull.
    float T0 = 0.0f;
    float T1 = 0.0f;
    FVector CandidateNormal;
    int32_t HitPlane = -1;

    FBoxLineWalk(const FBoxQuery& Query, const FVector& InStart, const FVector& InEnd)
        : FBoxQuery(Query), Start(InStart), End(InEnd)
    {
    }

    // Narrows the span of the segment inside the hull by one plane; false when nothing is left.
    bool Clip(const FPlane& Plane, int32_t Item)
    {
        const float DS = PlaneDot(Plane, Start);
        const float DE = PlaneDot(Plane, End);
        const float Reach = ExtentReach(Plane, Extent);
        float T = DS - Reach;
        if (DS > DE && DS >= 0.0f && T < 0.0f)
            T = 0.0f; // the box touches the plane at the start already
        const float Approach = DS - DE;
        T /= Approach;
        if (Approach < -1e-5f)
            T1 = std::min(T1, T);
        else if (Approach > 1e-5f)
        {
            if (T > T0)
            {
                T0 = T;
                CandidateNormal = Plane;
                if (Item != -1)
                    HitPlane = Item;
            }
        }
        else if (DS > Reach && DE > Reach)
            return false;
        return T1 > T0;
    }

    // Every leaf the swept box reaches, the side nearer the start first.
    void Walk()
    {
        WalkTree(FBranch{0, 0, Model.RootOutside}, [&](FBranch B, TWalkStack<FBranch>& Later) {
            while (B.Node != -1)
            {
                const FBspNode& N = Model.Nodes(B.Node);
                const FPlane Plane = Frame.Carry(N.Plane);
                const float DS = PlaneDot(Plane, Start);
                const float DE = PlaneDot(Plane, End);
                const float Reach = NodeReach(Plane);
                const bool ReachesBack = DS <= Reach || DE <= Reach;
                const bool ReachesFront = DS >= -Reach || DE >= -Reach;
                const bool NearFront = DS >= DE;
                if (NearFront ? ReachesBack : ReachesFront)
                    Later.Push({B.Node, NearFront ? N.Back : N.Front, StateAfter(N, Mask, !NearFront, B.State)});
                if (!(NearFront ? ReachesFront : ReachesBack))
                    return true;
                B = {B.Node, NearFront ? N.Front : N.Back, StateAfter(N, Mask, NearFront, B.State)};
            }
            if (B.State != 1 && Model.Nodes(B.Parent).CollisionBound != -1)
                ClipHull(B.Parent, FBspHull(Model, Model.Nodes(B.Parent).CollisionBound, Frame));
            return true;
        });
    }

    void ClipHull(int32_t Leaf, const FBspHull& Hull)
    {
        T0 = -1.0f;
        T1 = Hit.Time;
        CandidateNormal = FVector();
        HitPlane = -1;
        if (!ClipAll(Hull))
            return;
        if (T0 > -1.0f && T0 < T1 && T1 > 0.0f)
        {
            Hit.Time = T0;
            Hit.Normal = CandidateNormal;
            Hit.Actor = Owner;
            Hit.Primitive = &Model;
            if (HitPlane != -1)
                Hit.Item = HitPlane;
            else if (Hit.Item == -1)
                Hit.Item = Leaf;
            Found = true;
        }
    }

    bool ClipAll(const FBspHull& Hull)
    {
        for (int32_t i = 0; i < Hull.Count; i++)
        {
            if (!Clip(Hull.Planes[i], Hull.NodeIndices[i]))
                return false;
        }
        if (!Frame.HasOwner)
        {
            FPlane Faces[6];
            Hull.BoxFaces(Faces);
            for (const FPlane& Face : Faces)
            {
                if (!Clip(Face, -1))
                    return false;
            }
        }
        bool Left = true;
        Hull.ForEachEdgePlane([&](const FPlane& Plane, bool Usable) {
            // A candidate without a normal changes nothing.
            Left = !Usable || Clip(Plane, -1);
            return Left;
        });
        return Left;
    }
};

// A ray: split at every plane it crosses, the part nearer the start walked first.
struct FRayWalk
{
    FCollisionHit& Hit;
    UModel& Model;
    FWorldFrame Frame;
    uint32_t OneSideMask;
    uint32_t SplitMask;
    bool PassesSolidStart;
    bool EmptyReached = false;

    // A part of the ray still to walk: from V1 (nearer the start) to V0.
    struct FPart
    {
        int32_t Node;
        int32_t Crossed; // the last node whose plane the part was split at
        FVector V0;
        FVector V1;
        int32_t State;
    };

    // The leaves along the ray from V1 (the start) to V0 (the end), in order, until one is
    // solid; 0 when the ray hits.
    UBOOL Walk(const FVector& V0, const FVector& V1, int32_t State)
    {
        return WalkTree(FPart{0, 0, V0, V1, State}, [&](FPart P, TWalkStack<FPart>& Later) {
            while (P.Node != -1)
            {
                const FBspNode& N = Model.Nodes(P.Node);
                const FPlane Plane = Frame.Carry(N.Plane);
                const float D0 = PlaneDot(Plane, P.V0);
                const float D1 = PlaneDot(Plane, P.V1);
                if (D1 > -RAY_BAND && D0 > -RAY_BAND)
                    P = {N.Front, P.Crossed, P.V0, P.V1, StateAfter(N, OneSideMask, true, P.State)};
                else if (D1 < RAY_BAND && D0 < RAY_BAND)
                    P = {N.Back, P.Crossed, P.V0, P.V1, StateAfter(N, OneSideMask, false, P.State)};
                else
                {
                    const float T = D1 / (D0 - D1);
                    const FVector Middle = P.V1 + (P.V1 - P.V0) * T;
                    const bool StartFront = D1 > 0.0f;
                    Later.Push({StartFront ? N.Back : N.Front, P.Node, P.V0, Middle,
                                StateAfter(N, SplitMask, !StartFront, P.State)});
                    P = {StartFront ? N.Front : N.Back, P.Crossed, Middle, P.V1,
                         StateAfter(N, SplitMask, StartFront, P.State)};
                }
            }
            return Leaf(P.Crossed, P.V1, P.State) != 0;
        });
    }

    UBOOL Leaf(int32_t Crossed, const FVector& Entry, int32_t State)
    {
        if (State == 1)
        {
            EmptyReached = true;
            return 1;
        }
        // A ray that starts in solid space passes until it has left it.
        if (!EmptyReached && PassesSolidStart)
            return 1;
        Hit.Location = Entry;
        Hit.Normal = Model.Nodes(Crossed).Plane;
        Hit.Primitive = &Model;
        Hit.Item = Crossed;
        return 0;
    }
};

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

bool IsZero(const FVector& V)
{
    return V.X == 0.0f && V.Y == 0.0f && V.Z == 0.0f;
}
}

UBOOL UModel::PointCheck(FCollisionHit& Hit, AActor* Owner, const FVector& Location, const FVector& Extent,
                         uint32_t ExtraNodeFlags)
{
    Hit.Normal = FVector();
    Hit.Location = Location;
    Hit.Primitive = this;
    Hit.Actor = Owner;
    Hit.Time = 0.0f;
    if (Nodes.Num() == 0)
        return RootOutside;
    const FWorldFrame Frame(Owner);
    if (IsZero(Extent))
    {
        int32_t State = RootOutside;
        for (int32_t Node = 0;;)
        {
            const FBspNode& N = Nodes(Node);
            const FPlane Plane = Frame.Carry(N.Plane);
            const double D = double(Plane.X) * Location.X + double(Plane.Y) * Location.Y +
                             double(Plane.Z) * Location.Z - Plane.W;
            const bool Front = D > 0.0;
            State = StateAfter(N, BOUNDARY_MASK, Front, State);
            const int32_t Next = Front ? N.Front : N.Back;
            if (Next == -1)
            {
                Hit.Item = Node * 2 + Front;
                return State;
            }
            Node = Next;
        }
    }
    FBoxPointWalk Walk({Hit, *this, Owner, Frame, Extent, ExtraNodeFlags | BOUNDARY_MASK}, Location);
    const UBOOL Result = Walk.Walk();
    check(Hit.Actor==Owner);
    return Result;
}

UBOOL UModel::LineCheck(FCollisionHit& Hit, AActor* Owner, const FVector& End, const FVector& Start,
                        const FVector& Extent, uint32_t ExtraNodeFlags)
{
    if (Nodes.Num() == 0)
        return RootOutside;
    const FVector Delta = End - Start;
    const float LengthSquared = Dot(Delta, Delta);
    // The hit time divides by the ray's length: a ray of none hits nothing.
    if (LengthSquared == 0.0f)
        return 1;
    const float Length = std::sqrt(LengthSquared);
    const FWorldFrame Frame(Owner);
    if (IsZero(Extent))
    {
        FRayWalk Walk{Hit, *this, Frame, (ExtraNodeFlags & ~uint32_t(NF_BoxOccluded)) | BOUNDARY_MASK,
                      ExtraNodeFlags | BOUNDARY_MASK, (ExtraNodeFlags & NF_BoxOccluded) != 0};
        const UBOOL Result = Walk.Walk(End, Start, RootOutside);
        if (!Result)
        {
            Hit.Time = Clamp(Dot(Hit.Location - Start, Delta) / LengthSquared - RAY_BACK_OFF / Length, 0.0f, 1.0f);
            Hit.Location = Start + Delta * Hit.Time;
            Hit.Actor = Owner;
            if (Owner)
                Hit.Normal = Hit.Normal.TransformVectorBy(Frame.Coords);
            else if (Dot(Hit.Normal, Delta) > 0.0f)
                Hit.Normal = -Hit.Normal;
        }
        return Result;
    }
    Hit.Time = 2.0f;
    Hit.Item = -1;
    FBoxLineWalk Walk({Hit, *this, Owner, Frame, Extent, BOUNDARY_MASK}, Start, End);
    Walk.Walk();
    if (!Walk.Found)
        return 1;
    Hit.Time = Clamp(Hit.Time - BOX_BACK_OFF / Length, 0.0f, 1.0f);
    Hit.Location = Start + Delta * Hit.Time;
    return Hit.Time == 1.0f;
}
