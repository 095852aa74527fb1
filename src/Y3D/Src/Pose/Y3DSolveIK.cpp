// Inverse kinematics: cyclic coordinate descent with one Euler axis per joint.
//
// Frames: a joint node g's frame is the space in which its `LocalTransform` applies first, so
// a point p there lies at p · W(g) in model space (W = GetWorldTransform). The effector reaches
// g's frame through E(g), the products of `LocalTransform` · `BindOffset` from the end node up
// to g, g excluded (GetTransformTo). A joint step turns g about its axis so that the effector,
// seen in the plane of that axis, points at the goal.
#include "Y3DIK.h"

#include "VoPlatform.h"

uint32_t GenTime1 = 0;
uint32_t GenTime2 = 0;
uint32_t GenTime3 = 0;

namespace
{
// What reading the counter twice costs, taken off every measurement.
constexpr uint32_t MeasureCycles = 34;
// Pitch stays within a right angle either way, whatever the joint's limits allow.
constexpr float MaxPitch = 1.5707964f;

// Adds the cycles spent in its scope to a timer; the sum wraps in 32 bits.
class FGenTimeScope
{
public:
    explicit FGenTimeScope(uint32_t& InTimer) : Timer(InTimer) { Timer -= appCycles(); }
    ~FGenTimeScope() { Timer += appCycles() - MeasureCycles; }
    FGenTimeScope(const FGenTimeScope&) = delete;
    FGenTimeScope& operator=(const FGenTimeScope&) = delete;

private:
    uint32_t& Timer;
};

bool IsSelfOrAncestor(const Y3DBONENODE* Base, const Y3DBONENODE* End)
{
    for (const Y3DBONENODE* Node = End; Node; Node = Node->Parent)
        if (Node == Base)
            return true;
    return false;
}

// Finds the chain's base and end nodes once and caches them in the target, judging then
// whether the base lies on the end node's way to the root. False when the chain can't be solved.
bool FindChainNodes(Y3DMESHSTATE& State, const Y3DIKCHAIN& Chain, Y3DIKTARGET& Target)
{
    if (!Target.BaseNode || !Target.EndNode)
    {
        if (!Target.BaseNode)
            Target.BaseNode = State.RootNode.Find(Chain.BaseBone);
        if (!Target.EndNode)
            Target.EndNode = State.RootNode.Find(Chain.EndBone);
        if (!Target.BaseNode || !Target.EndNode)
            return false;
        Target.BaseOffChain = !IsSelfOrAncestor(Target.BaseNode, Target.EndNode);
    }
    return !Target.BaseOffChain;
}

// Visits every node from the end node up to the base node, both included.
template<class TVisit> void ForEachChainNode(const Y3DIKTARGET& Target, TVisit Visit)
{
    for (Y3DBONENODE* Node = Target.EndNode;; Node = Node->Parent)
    {
        Visit(*Node);
        if (Node == Target.BaseNode)
            return;
    }
}

// The effector point in the frame of Joint.
Y3DVECT3 EffectorIn(const Y3DBONENODE& Joint, const Y3DBONENODE& End, const Y3DIKCHAIN& Chain)
{
    Y3DTRMATRIX EndToJoint;
    End.GetTransformTo(&EndToJoint, Y3DTRMATRIX(), &Joint);
    Y3DVECT3 Result;
    return *Y3DTRMATRIX::TransformPoint(&Result, Chain.Effector.T, EndToJoint);
}

// The model-space goal in the frame of Joint, with its current local transform.
Y3DVECT3 GoalIn(const Y3DBONENODE& Joint, const Y3DVECT3& Goal)
{
    Y3DTRMATRIX World, ModelToJoint;
    Joint.GetWorldTransform(&World, Y3DTRMATRIX());
    Y3DTRMATRIX::Inverse(&ModelToJoint, World);
    Y3DVECT3 Result;
    return *Y3DTRMATRIX::TransformPoint(&Result, Goal, ModelToJoint);
}

Y3DVECT3 Times(const Y3DVECT3& P, const Y3DTRMATRIX& Transform)
{
    Y3DVECT3 Result;
    return *Y3DTRMATRIX::TransformPoint(&Result, P, Transform);
}

// The two coordinates of a point in the plane that axis Axis turns: (z, x) for yaw about Y,
// (y, z) for pitch about X, (x, y) for roll about Z.
Y3DVECT2 InTurnPlane(const Y3DVECT3& P, int32_t Axis)
{
    switch (Axis)
    {
    case 0: return {P.z, P.x};
    case 1: return {P.y, P.z};
    default: return {P.x, P.y};
    }
}

// The minimum when the angle is below it, else the smaller of the maximum and the angle.
float ClampAngle(float Angle, float Min, float Max)
{
    return Angle < Min ? Min : (Max < Angle ? Max : Angle);
}

// The frame in which axis Axis turns a point of the joint's frame: the Euler angles applied
// before it (roll, then pitch, for yaw; roll for pitch; none for roll).
Y3DTRMATRIX TurnFrame(int32_t Axis, float Pitch, float Roll)
{
    Y3DTRMATRIX RollTurn, PitchTurn;
    if (Axis == 0)
        return *Y3DTRMATRIX::RotationZ(&RollTurn, Roll) * *Y3DTRMATRIX::RotationX(&PitchTurn, Pitch);
    if (Axis == 1)
        return *Y3DTRMATRIX::RotationZ(&RollTurn, Roll);
    return Y3DTRMATRIX();
}

// One joint step: the joint's angle about Axis (0 yaw, 1 pitch, 2 roll) aims the effector at
// the goal within Limits (minimum and maximum of yaw, pitch, roll); its translation is dropped.
// True when the effector ends within Tolerance of the goal.
bool TurnJoint(Y3DBONENODE& Joint, int32_t Axis, const float* Limits, const Y3DVECT3& Effector,
    const Y3DVECT3& Goal, float Tolerance)
{
    float Angles[3]; // yaw, pitch, roll
    Y3DTRMATRIX::ToEuler(Joint.LocalTransform, &Angles[0], &Angles[1], &Angles[2]);
    const bool Turns = Axis >= 0 && Axis <= 2;
    if (Turns)
        Angles[Axis] = 0.0f;
    Y3DTRMATRIX::FromEuler(&Joint.LocalTransform, Angles[0], Angles[1], Angles[2]);
    if (Turns)
    {
        const Y3DTRMATRIX Frame = TurnFrame(Axis, Angles[1], Angles[2]);
        const Y3DVECT2 From = InTurnPlane(Times(Effector, Frame), Axis);
        const Y3DVECT2 To = InTurnPlane(Times(GoalIn(Joint, Goal), Frame), Axis);
        float Angle = ClampAngle(Y3DSignedAngle2D(From, To), Limits[2 * Axis], Limits[2 * Axis + 1]);
        if (Axis == 1)
            Angle = ClampAngle(Angle, -MaxPitch, MaxPitch);
        Angles[Axis] = Angle;
        Y3DTRMATRIX::FromEuler(&Joint.LocalTransform, Angles[0], Angles[1], Angles[2]);
    }
    const Y3DVECT3 Reach = GoalIn(Joint, Goal);
    return Y3DLength({Reach.x - Effector.x, Reach.y - Effector.y, Reach.z - Effector.z}) < Tolerance;
}

// A step's joint: its node in the state's tree and its bone in the chain's mesh, either null
// when missing (the step is then skipped).
struct FJoint
{
    Y3DBONENODE* Node = nullptr;
    const Y3DBONE* Bone = nullptr;
};

FJoint FindJoint(Y3DMESHSTATE& State, const Y3DMESH& ChainMesh, const Y3DIKITER& Step)
{
    return {State.RootNode.Find(Step.Bone), ChainMesh.RootBone.FindBone(Step.Bone)};
}

// The joints of a solve, each found once rather than once an iteration (name searches of the
// whole tree cost more than the step's maths); steps past the first MaxKept are found as they
// come, so that nothing is allocated.
class FJointList
{
public:
    FJointList(Y3DMESHSTATE& InState, const Y3DMESH& InChainMesh, const Y3DIKCHAIN& InChain)
        : State(InState), ChainMesh(InChainMesh), Chain(InChain)
    {
        Kept = Chain.Steps.Count < MaxKept ? Chain.Steps.Count : MaxKept;
        for (int32_t s = 0; s < Kept; s++)
            Joints[s] = FindJoint(State, ChainMesh, Chain.Steps[s]);
    }

    FJoint operator[](int32_t Step) const
    {
        return Step < Kept ? Joints[Step] : FindJoint(State, ChainMesh, Chain.Steps[Step]);
    }

private:
    static constexpr int32_t MaxKept = 16;
    Y3DMESHSTATE& State;
    const Y3DMESH& ChainMesh;
    const Y3DIKCHAIN& Chain;
    FJoint Joints[MaxKept];
    int32_t Kept;
};

// One step of the joint list; true when the effector ends within the tolerance.
bool StepJoint(const FJoint& Joint, const Y3DIKCHAIN& Chain, int32_t Axis, const Y3DIKTARGET& Target)
{
    if (!Joint.Node || !Joint.Bone)
        return false;
    // The effector's place in the joint's frame does not depend on the joint's own turn.
    const Y3DVECT3 Effector = EffectorIn(*Joint.Node, *Target.EndNode, Chain);
    return TurnJoint(*Joint.Node, Axis, Joint.Bone->JointLimits, Effector, Target.Target.T, Chain.Tolerance);
}

void SolvePosition(Y3DMESHSTATE& State, const Y3DMESH& ChainMesh, const Y3DIKCHAIN& Chain, Y3DIKTARGET& Target)
{
    FGenTimeScope Measure(GenTime2);
    ForEachChainNode(Target, [](Y3DBONENODE& Node) { Node.SavedTransform = Node.LocalTransform; });
    if (Target.ResetChain)
        ForEachChainNode(Target, [](Y3DBONENODE& Node) { Node.LocalTransform.SetIdentity(); });
    const FJointList Joints(State, ChainMesh, Chain);
    bool Reached = false;
    for (int32_t Iteration = 0; Iteration < Chain.Iterations && !Reached; Iteration++)
        for (int32_t s = 0; s < Chain.Steps.Count && !Reached; s++)
            Reached = StepJoint(Joints[s], Chain, Chain.Steps[s].Axis, Target);
    const float Weight = Target.BlendWeight;
    ForEachChainNode(Target, [Weight](Y3DBONENODE& Node) { Node.BlendFromSaved(Weight); });
}

// Turns the base joint so that the effector frame's model rotation becomes the target's.
void SolveOrientation(const Y3DIKCHAIN& Chain, Y3DIKTARGET& Target)
{
    FGenTimeScope Measure(GenTime3);
    Y3DBONENODE& Base = *Target.BaseNode;
    Base.SavedTransform = Base.LocalTransform;

    Y3DTRMATRIX Goal = Target.Target, BaseModel, ModelToBase;
    Goal.ClearTranslation();
    Base.GetWorldTransform(&BaseModel, Y3DTRMATRIX());
    Y3DTRMATRIX::Inverse(&ModelToBase, *BaseModel.ClearTranslation());
    Goal = Goal * ModelToBase;

    Y3DTRMATRIX EffectorFrame, EffectorInverse;
    Target.EndNode->GetTransformTo(&EffectorFrame, Chain.Effector, &Base);
    Y3DTRMATRIX::Inverse(&EffectorInverse, *EffectorFrame.ClearTranslation());
    Base.LocalTransform = EffectorInverse * Goal * Base.LocalTransform;
    Base.BlendFromSaved(Target.BlendWeight);
}
} // namespace

void Y3DSolveIKChain(Y3DMESHSTATE& State, const Y3DMESH& ChainMesh, const Y3DIKCHAIN& Chain, Y3DIKTARGET& Target)
{
    if (Chain.Steps.Count == 0 || !FindChainNodes(State, Chain, Target))
        return;
    if (Target.TargetKind == Y3DIK_Position)
        SolvePosition(State, ChainMesh, Chain, Target);
    else if (Target.TargetKind == Y3DIK_Orientation)
        SolveOrientation(Chain, Target);
}

void Y3DMESHSTATE::SolveIK()
{
    FGenTimeScope Measure(GenTime1);
    for (int32_t i = 0; i < IKTargets.Count; i++)
    {
        Y3DIKTARGET& Target = IKTargets[i];
        if (!Target.Active)
            continue;
        // A target read from a saved state names its chain only once the owner has relinked it.
        const Y3DMESH* ChainMesh = Target.ChainMesh;
        if (ChainMesh && Target.ChainIndex >= 0 && Target.ChainIndex < ChainMesh->IKChains.Count)
            Y3DSolveIKChain(*this, *ChainMesh, ChainMesh->IKChains[Target.ChainIndex], Target);
        NeedsRepose = 1;
    }
}
