// Posing a bone tree for one update.
//
// Every bone takes the highest-numbered active group that lists it. That group's animation is
// sampled from the same-named bone of its source mesh, scaled to this skeleton, tweened from
// the last pose when the group tweens (or a fading group ranks above it), and becomes the
// node's local transform; a group limiting inherited rotation at the bone then applies, the
// bone's FX vertices are accumulated, and the children follow with the matching source bones.
#include "Anim/Y3DKeyChoice.h"
#include "Y3DMeshState.h"

namespace
{
bool ListsGroup(const Y3DBONE& Bone, int32_t Group)
{
    for (int32_t i = 0; i < Bone.GroupIndices.Count; i++)
        if (Bone.GroupIndices[i] == Group)
            return true;
    return false;
}

// The highest active group listing the bone drives it; a tween-out group is remembered only
// when it ranks above the driving one.
void ChooseGroups(const Y3DBONE& Bone, Y3DBONENODE& Node, const Y3DMESHSTATE& State)
{
    Node.DrivingGroup = Node.FadingGroup = Y3DBONENODE::NoGroup;
    int32_t Count = State.Mesh->Groups.Count;
    if (State.GroupStates.Count < Count)
        Count = State.GroupStates.Count;
    for (int32_t i = Count - 1; i >= 0 && Node.DrivingGroup == Y3DBONENODE::NoGroup; i--)
    {
        const Y3DANIMGROUPSTATE& Group = State.GroupStates[i];
        if (Group.AnimName == Y3D_NONACTIVE || !ListsGroup(Bone, i))
            continue;
        if (Group.PlayMode != Y3DPLAY_TweenOut)
            Node.DrivingGroup = i;
        else if (Node.FadingGroup == Y3DBONENODE::NoGroup)
            Node.FadingGroup = i;
    }
}

// The group's sample at the bone: a missing track or animation info samples as nothing.
void SampleTrack(const Y3DBONE& Source, const Y3DMESH& SourceMesh, const Y3DANIMGROUPSTATE& Group, Y3DQUAT* Rotation,
    Y3DVECT3* Position)
{
    const int32_t Anim = Group.AnimIndex;
    if (Anim >= 0 && Anim < Source.Tracks.Count && Anim < SourceMesh.AnimInfos.Count)
        Source.Tracks[Anim].Sample(SourceMesh.AnimInfos[Anim], Group.Time, Rotation, Position);
}

// Samples the driving group into the node; false when the bone has no source bone to follow.
bool PoseFromGroup(const Y3DBONE& Bone, Y3DBONENODE& Node, const Y3DMESHSTATE& State, const Y3DBONE*& Source,
    int32_t& Resolved)
{
    const Y3DANIMGROUPSTATE& Group = State.GroupStates[Node.DrivingGroup];
    const Y3DMESH* SourceMesh = State.SourceMesh(Group);
    if (!SourceMesh)
        return false;
    if (Group.AnimSource != Resolved || !Source)
    {
        Source = Group.AnimSource == 0 ? &Bone : SourceMesh->RootBone.FindBone(Bone.Name);
        Resolved = Group.AnimSource;
    }
    if (!Source)
        return false;
    Y3DVECT3 Position;
    Y3DQUAT Rotation;
    SampleTrack(*Source, *SourceMesh, Group, &Rotation, &Position);
    const float Scale = State.Mesh->AnimScale / SourceMesh->AnimScale;
    Position = {Position.x * Scale, Position.y * Scale, Position.z * Scale};

    if (Group.IsTweening() || Node.FadingGroup != Y3DBONENODE::NoGroup)
    {
        Y3DQUAT::AlignTo(&Node.LastRotation, Rotation);
        if (Group.TweenFromVertex != 1)
        {
            const Y3DANIMGROUPSTATE& Tween =
                Node.FadingGroup != Y3DBONENODE::NoGroup ? State.GroupStates[Node.FadingGroup] : Group;
            const float Share =
                Y3DTweenShare(Tween.TweenTime - Tween.PrevTweenTime, Tween.TweenLength - Tween.PrevTweenTime);
            Position = Y3DLerp(Node.LastPosition, Position, Share);
            Y3DQUAT::Slerp(&Rotation, Node.LastRotation, Rotation, Share);
        }
    }
    Node.LastPosition = Position;
    Node.LastRotation = Rotation;
    Node.LastScale = {1.0f, 1.0f, 1.0f};
    Y3DQUAT::ToMatrix(Rotation, &Node.LocalTransform);
    Node.LocalTransform.SetRow(3, Position);
    return true;
}

// A group's inherit blend follows its tween: up while tweening in, down while tweening out.
void UpdateInheritBlend(Y3DANIMGROUPSTATE& Group)
{
    const float Share = Y3DTweenShare(Group.TweenTime, Group.TweenLength);
    if (Group.IsTweening() && Group.InheritBlend < Share)
        Group.InheritBlend = Share;
    else if (Group.PlayMode == Y3DPLAY_TweenOut && Group.InheritBlend > 1.0f - Share)
        Group.InheritBlend = 1.0f - Share;
}

// The first group above 0 limiting inherited rotation at this node applies, by its blend.
// Returns whether the local transform changed.
bool LimitInheritance(Y3DBONENODE& Node, Y3DMESHSTATE& State, const Y3DTRMATRIX& Model)
{
    for (int32_t i = 1; i < State.GroupStates.Count && i < State.Mesh->Groups.Count; i++)
    {
        Y3DANIMGROUPSTATE& Group = State.GroupStates[i];
        if (!Group.InheritNode || Group.InheritNode->Bone != Node.Bone)
            continue;
        UpdateInheritBlend(Group);
        if (Group.InheritBlend == 0.0f)
            return false;
        const Y3DTRMATRIX Unlimited = Node.LocalTransform;
        Node.LimitInheritedRotation(Group.InheritNoYaw, Group.InheritNoPitch, Group.InheritNoRoll, Model);
        if (Group.InheritBlend != 1.0f)
        {
            Y3DVECT3 Position, Ignored;
            Y3DQUAT From, To, Blended;
            Y3DTRMATRIX::Decompose(Unlimited, &Position, &From, &Ignored);
            Y3DTRMATRIX::Decompose(Node.LocalTransform, &Ignored, &To, &Ignored);
            Y3DQUAT::AlignTo(&From, To);
            Y3DQUAT::ToMatrix(*Y3DQUAT::Slerp(&Blended, From, To, Group.InheritBlend), &Node.LocalTransform);
            Node.LocalTransform.SetRow(3, Position);
        }
        return true;
    }
    return false;
}

// Adds the bone's weighted FX vertices in model space.
void AccumulateFxVerts(const Y3DBONE& Bone, Y3DMESHSTATE& State, const Y3DTRMATRIX& Model)
{
    const int32_t Count = Bone.FxVertSlots.Count < Bone.FxVertTargets.Count ? Bone.FxVertSlots.Count
                                                                             : Bone.FxVertTargets.Count;
    for (int32_t k = 0; k < Count; k++)
    {
        const int32_t Slot = Bone.FxVertSlots[k];
        const int32_t Target = Bone.FxVertTargets[k];
        if (Target >= State.FxVerts.Count)
            continue;
        Y3DVECT3 Point;
        Y3DTRMATRIX::TransformPoint(&Point, Bone.VertexPositions[Slot], Model);
        const float Weight = Bone.VertexWeights[Slot];
        Y3DVECT3& Fx = State.FxVerts[Target];
        Fx = {Fx.x + Weight * Point.x, Fx.y + Weight * Point.y, Fx.z + Weight * Point.z};
    }
}

const Y3DBONE* FindChildNamed(const Y3DBONE& Source, const Y3DSTRING& Name)
{
    for (int32_t i = 0; i < Source.Children.Count; i++)
        if (Source.Children[i].Name == Name)
            return &Source.Children[i];
    return nullptr;
}
}

const Y3DMESH* Y3DMESHSTATE::SourceMesh(const Y3DANIMGROUPSTATE& Group) const
{
    if (Group.AnimSource == 0)
        return Mesh;
    if (Group.AnimSource < 0 || Group.AnimSource > Mesh->AltMeshes.Count)
        return nullptr;
    return Mesh->AltMeshes[Group.AnimSource - 1].MeshData;
}

void Y3DBONE::Pose(Y3DBONENODE& Node, Y3DMESHSTATE& State, const Y3DBONE* Source, int32_t Resolved,
    const Y3DTRMATRIX& ParentTransform) const
{
    ChooseGroups(*this, Node, State);
    if (Node.DrivingGroup != Y3DBONENODE::NoGroup)
    {
        // A bone its group's source skeleton lacks keeps its pose, with its subtree.
        if (!PoseFromGroup(*this, Node, State, Source, Resolved))
            return;
    }
    else if (Node.FadingGroup == Y3DBONENODE::NoGroup)
    {
        Node.LocalTransform = Y3DTRMATRIX();
        Node.DrivingGroup = 0;
        Source = this;
    }
    if (!Source)
        Source = this;

    Y3DTRMATRIX Model = Node.LocalTransform * BindOffset * ParentTransform;
    if (LimitInheritance(Node, State, Model))
        Model = Node.LocalTransform * BindOffset * ParentTransform;
    AccumulateFxVerts(*this, State, Model);
    if (Source->Children.Count == 0)
        return;

    const bool SameShape = Children.Count == Source->Children.Count;
    for (int32_t i = 0; i < Children.Count && i < Node.Children.Count; i++)
    {
        const Y3DBONE* ChildSource = SameShape ? &Source->Children[i] : FindChildNamed(*Source, Children[i].Name);
        if (ChildSource)
            Children[i].Pose(Node.Children[i], State, ChildSource, Resolved, Model);
        else
            Children[i].PoseBind(Node.Children[i], State, Model);
    }
}

void Y3DBONE::PoseBind(Y3DBONENODE& Node, Y3DMESHSTATE& State, const Y3DTRMATRIX& ParentTransform) const
{
    Node.LocalTransform = Y3DTRMATRIX();
    Node.DrivingGroup = 0;
    const Y3DTRMATRIX Model = BindOffset * ParentTransform;
    AccumulateFxVerts(*this, State, Model);
    for (int32_t i = 0; i < Children.Count && i < Node.Children.Count; i++)
        Children[i].PoseBind(Node.Children[i], State, Model);
}
