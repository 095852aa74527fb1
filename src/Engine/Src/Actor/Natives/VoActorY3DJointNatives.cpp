// The skeletal animation natives that read joint and attach-point placements of an actor's
// posed mesh and turn its bones. Placements come back in engine axes, in the actor's model
// space or in the world; out parameters are written only on success, and only these traced
// natives write their line only then.
#include <cstring>
#include <string>

#include "VoEngineNatives.h"
#include "VoY3DNatives.h"
#include "Y3DEngineFrames.h"

namespace
{
// Degrees to radians as a float, the factor the rotations use.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;

enum class EJointForm
{
    Local,
    LocalRel,
    World,
    WorldRel,
};

// The joint's model transform in the last pose; relative forms take out its bind rotation.
Y3DTRMATRIX JointTransform(const Y3DBONENODE& Node, bool bRelative)
{
    Y3DTRMATRIX Posed;
    Node.GetWorldTransform(&Posed, Y3DTRMATRIX());
    if (!bRelative)
        return Posed;
    Y3DTRMATRIX Bind, BindInverse;
    Node.Bone->GetBindTransform(&Bind, Y3DTRMATRIX());
    Bind.ClearTranslation();
    Y3DTRMATRIX::Inverse(&BindInverse, Bind);
    return BindInverse * Posed;
}

void GetJoint(AActor* Actor, FFrame& Stack, const char* Native, const char* Label, EJointForm Form)
{
    P_GET_NAME(Joint);
    P_GET_VECTOR_REF(OutLocation);
    P_GET_ROTATOR_REF(OutRotation);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
        return Y3DNativeWarn(Stack, Native, "This Actor is not a Y3D mesh");
    const Y3DBONENODE* Node = Y3DFindBoneNode(*State, Joint);
    if (!Node)
        return Y3DNativeWarn(Stack, Native, "Bone doesn't exist.");
    const bool bRelative = Form == EJointForm::LocalRel || Form == EJointForm::WorldRel;
    const Y3DTRMATRIX Transform = JointTransform(*Node, bRelative);
    if (Form == EJointForm::World || Form == EJointForm::WorldRel)
        Y3DMatrixToWorldLocRot(Transform, Y3DActorPlacement(*Actor), OutLocation, OutRotation);
    else
        Y3DMatrixToEngineLocRot(Transform, OutLocation, OutRotation);
    Trace.Finish(Label, "0");
}

const Y3DATTACHPT* FindAttachPoint(const Y3DMESH& Mesh, FName Point)
{
    const Y3DSTRING Name(*Point);
    for (int32_t i = 0; i < Mesh.AttachPoints.Count; i++)
        if (Mesh.AttachPoints[i].Name.EqualsNoCase(Name))
            return &Mesh.AttachPoints[i];
    return nullptr;
}

const Y3DATTACHPRE* FindAttachPreset(const Y3DMESH& Mesh, FName Entry)
{
    const Y3DSTRING Name(*Entry);
    for (int32_t i = 0; i < Mesh.AttachPresets.Count; i++)
        if (Mesh.AttachPresets[i].Name.EqualsNoCase(Name))
            return &Mesh.AttachPresets[i];
    return nullptr;
}

// The attach point's model transform in the state's pose, or its message and false. The two
// natives word the message without a state differently.
bool AttachPointTransform(AActor* Actor, FFrame& Stack, const char* Native, FName Point, Y3DTRMATRIX& Transform)
{
    const UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
    {
        if (std::strcmp(Native, "Y3DGetAttachPtCoords") == 0)
            Stack.Logf("%s: This %s Actor is not a Y3D mesh", Native, Actor->GetName());
        else
            Stack.Logf("%s: This Actor %s is not a Y3D mesh", Native, Actor->GetName());
        return false;
    }
    const Y3DATTACHPT* Found = FindAttachPoint(*State->Mesh, Point);
    if (!Found)
    {
        Stack.Logf("%s: Attachment point '%s' doesn't exist on object %s", Native, *Point, Actor->GetName());
        return false;
    }
    Found->GetTransform(*State->Mesh, *State, &Transform);
    return true;
}

// The bone node a rotation native turns, or its message and null.
Y3DBONENODE* RotatedBone(AActor* Actor, FFrame& Stack, const char* Native, FName Bone)
{
    UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
    {
        Y3DNativeWarn(Stack, Native, "This Actor is not a Y3D mesh");
        return nullptr;
    }
    Y3DBONENODE* Node = Y3DFindBoneNode(*State, Bone);
    if (!Node)
        Y3DNativeWarn(Stack, Native, "Bone doesn't exist.");
    return Node;
}

// The turn about an axis named "yaw", "pitch" or "roll" in any letter case; false for another.
bool AxisRotation(FName Axis, float Degrees, Y3DTRMATRIX& Rotation)
{
    std::string Lower = *Axis;
    for (char& Letter : Lower)
        if (Letter >= 'A' && Letter <= 'Z')
            Letter = static_cast<char>(Letter - 'A' + 'a');
    const float Radians = Degrees * DEGREES_TO_RADIANS;
    if (Lower == "yaw")
        Y3DTRMATRIX::RotationY(&Rotation, Radians);
    else if (Lower == "pitch")
        Y3DTRMATRIX::RotationX(&Rotation, Radians);
    else if (Lower == "roll")
        Y3DTRMATRIX::RotationZ(&Rotation, Radians);
    else
        return false;
    return true;
}
} // namespace

VO_ENGINE_NATIVE(AActor, Y3DGetJointLocalPos)
{
    GetJoint(static_cast<AActor*>(Context), Stack, "Y3DGetJointLocalPos", "execY3DGetJointLocalPos", EJointForm::Local);
}

VO_ENGINE_NATIVE(AActor, Y3DGetJointLocalPosRel)
{
    GetJoint(static_cast<AActor*>(Context), Stack, "Y3DGetJointLocalPosRel", "execY3DGetJointLocalPosRel",
             EJointForm::LocalRel);
}

VO_ENGINE_NATIVE(AActor, Y3DGetJointWorldPos)
{
    GetJoint(static_cast<AActor*>(Context), Stack, "Y3DGetJointWorldPos", "execY3DGetJointWorldPos", EJointForm::World);
}

VO_ENGINE_NATIVE(AActor, Y3DGetJointWorldPosRel)
{
    GetJoint(static_cast<AActor*>(Context), Stack, "Y3DGetJointWorldPosRel", "execY3DGetJointWorldPosRel",
             EJointForm::WorldRel);
}

VO_ENGINE_NATIVE(AActor, Y3DGetAttachPtCoords)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Point);
    P_GET_VECTOR_REF(OutLocation);
    P_GET_ROTATOR_REF(OutRotation);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    Y3DTRMATRIX Transform;
    if (!AttachPointTransform(Actor, Stack, "Y3DGetAttachPtCoords", Point, Transform))
        return;
    Y3DMatrixToWorldLocRot(Transform, Y3DActorPlacement(*Actor), OutLocation, OutRotation);
    Trace.Finish("execY3DGetAttachPtCoords", *Point);
}

VO_ENGINE_NATIVE(AActor, Y3DGetAttachPtCoordsPrecomputed)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Entry);
    P_GET_VECTOR_REF(OutLocation);
    P_GET_ROTATOR_REF(OutRotation);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    const UY3DMESHSTATE* State = Y3DLinkedStateOf(Actor);
    if (!State)
        return Stack.Logf("Y3DGetAttachPtCoordsPrecomputed: This Actor %s is not a Y3D mesh", Actor->GetName());
    const Y3DATTACHPRE* Preset = FindAttachPreset(*State->Mesh, Entry);
    if (!Preset)
        return Stack.Logf("Y3DGetAttachPtCoordsPrecomputed: Entry '%s' doesn't exist in object %s", *Entry,
                          Actor->GetName());
    Y3DMatrixToWorldLocRot(Preset->Transform, Y3DActorPlacement(*Actor), OutLocation, OutRotation);
    Trace.Finish("execY3DGetAttachPtCoordsPreComputed", *Entry);
}

// The point's frame in model space: its origin in engine axes, its axes turned as they stand
// (in the library's order).
VO_ENGINE_NATIVE(AActor, Y3DGetAttachPtOffset)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_NAME(Point);
    P_GET_VECTOR_REF(OutOffset);
    P_GET_ROTATOR_REF(OutRotation);
    P_FINISH;
    const FNativeTrace Trace(Actor);
    Y3DTRMATRIX Transform;
    if (!AttachPointTransform(Actor, Stack, "Y3DGetAttachPtOffset", Point, Transform))
        return;
    FCoords Frame;
    Y3DMatrixToCoords(&Frame, Transform);
    *OutOffset = FVector(-Frame.Origin.Z, -Frame.Origin.X, Frame.Origin.Y);
    *OutRotation = Frame.OrthoRotation();
    Trace.Finish("execY3DGetAttachPtOffset", *Point);
}

VO_ENGINE_NATIVE(AActor, Y3DGetNumAttachPts)
{
    auto* Actor = static_cast<AActor*>(Context);
    P_GET_INT_REF(Num);
    P_FINISH;
    *Num = 0;
    const Y3DMESH* Mesh = Y3DMeshDataOf(Actor);
    if (!Mesh)
        return Stack.Logf("Y3DGetNumAttachPts: This Actor %s is not a Y3D mesh", Actor->GetName());
    *Num = Mesh->AttachPoints.Count;
}

namespace
{
// A turn of the named bone: Turn changes its node (false: it did not, after its own message);
// a bone turned asks for a new pose. The line is traced after a message too.
template<class FTurn>
void TurnBone(AActor* Actor, FFrame& Stack, const char* Native, const char* Label, FName Bone, FTurn Turn)
{
    const FNativeTrace Trace(Actor);
    Y3DBONENODE* Node = RotatedBone(Actor, Stack, Native, Bone);
    if (Node && Turn(*Node))
        Actor->Y3DOurMeshState->NeedsRepose = 1;
    Trace.Finish(Label, *Bone);
}
} // namespace

VO_ENGINE_NATIVE(AActor, Y3DApplyRotation)
{
    P_GET_NAME(Bone);
    P_GET_NAME(Axis);
    P_GET_FLOAT(Degrees);
    P_FINISH;
    TurnBone(static_cast<AActor*>(Context), Stack, "Y3DApplyRotation", "execY3DApplyRotation", Bone,
             [&](Y3DBONENODE& Node) {
                 Y3DTRMATRIX Rotation;
                 if (!AxisRotation(Axis, Degrees, Rotation))
                 {
                     Y3DNativeWarn(Stack, "Y3DApplyRotation", "Invalid axis.");
                     return false;
                 }
                 Node.LocalTransform = Rotation * Node.LocalTransform;
                 return true;
             });
}

// The world turn carried into the bone's own frame: W·R·W⁻¹ before its local transform, W
// the bone's model rotation.
VO_ENGINE_NATIVE(AActor, Y3DApplyWorldRotation)
{
    P_GET_NAME(Bone);
    P_GET_ROTATOR(WorldRotation);
    P_FINISH;
    TurnBone(static_cast<AActor*>(Context), Stack, "Y3DApplyWorldRotation", "execY3DApplyWorldRotation", Bone,
             [&](Y3DBONENODE& Node) {
                 Y3DTRMATRIX Rotation, Model, ModelInverse;
                 Y3DMatrixFromPointRotation(&Rotation, FVector(0.0f, 0.0f, 0.0f), WorldRotation);
                 Node.GetWorldTransform(&Model, Y3DTRMATRIX());
                 Model.ClearTranslation();
                 Y3DTRMATRIX::Inverse(&ModelInverse, Model);
                 Node.LocalTransform = Model * Rotation * ModelInverse * Node.LocalTransform;
                 return true;
             });
}

VO_ENGINE_NATIVE(AActor, Y3DRemoveRotation)
{
    P_GET_NAME(Bone);
    P_GET_UBOOL(bYaw);
    P_GET_UBOOL(bPitch);
    P_GET_UBOOL(bRoll);
    P_FINISH;
    TurnBone(static_cast<AActor*>(Context), Stack, "Y3DRemoveRotation", "execY3DRemoveRotation", Bone,
             [&](Y3DBONENODE& Node) {
                 Node.RemoveRotation(bYaw != 0, bPitch != 0, bRoll != 0);
                 return true;
             });
}
