/*
 * Mirrors a bone tree with pose nodes, chains their transforms up to the root and edits or blends
 * a node's rotation. Build has to run first, since the other routines follow the bone and parent
 * links it sets. Products read left to right from the node outwards: its local transform, its
 * bone's bind offset, then the same pair for the parent. The rotation edits work in model space
 * but write only LocalTransform.
 */
#include "Y3DBoneNode.h"

void Y3DBONENODE::Build(const Y3DBONE* InBone)
{
    Bone = InBone;
    // The array gets its full size before any child is built, because grandchildren keep the
    // address of their element here as Parent. Resizing it later could leave those pointers stale.
    Children.Init(Children.GrowBy, InBone->Children.Count);
    for (int32_t i = 0; i < Children.Count; i++)
    {
        Children[i].Parent = this;
        Children[i].Build(&InBone->Children[i]);
    }
}

void Y3DBONENODE::ClearChildren()
{
    Children.Empty();
}

// Searches depth first, a node before its children, so the first of several equal names wins. Null
// when none matches.
Y3DBONENODE* Y3DBONENODE::Find(const Y3DSTRING& Name)
{
    if (Bone && Bone->Name.EqualsNoCase(Name))
        return this;
    for (int32_t i = 0; i < Children.Count; i++)
        if (Y3DBONENODE* Found = Children[i].Find(Name))
            return Found;
    return nullptr;
}

const Y3DBONE* Y3DBONE::FindBone(const Y3DSTRING& InName) const
{
    if (Name.EqualsNoCase(InName))
        return this;
    for (int32_t i = 0; i < Children.Count; i++)
        if (const Y3DBONE* Found = Children[i].FindBone(InName))
            return Found;
    return nullptr;
}

namespace
{
// Result · Local · BindOffset of one node.
void AppendNode(Y3DTRMATRIX* Result, const Y3DBONENODE& Node)
{
    Y3DTRMATRIX::Multiply(Result, *Result, Node.LocalTransform);
    Y3DTRMATRIX::Multiply(Result, *Result, Node.Bone->BindOffset);
}

// A transform with its translation taken out.
Y3DTRMATRIX WithoutTranslation(Y3DTRMATRIX Transform)
{
    Transform.ClearTranslation();
    return Transform;
}

// The bind-pose model rotation of a node's bone.
Y3DTRMATRIX BindRotation(const Y3DBONENODE& Node)
{
    Y3DTRMATRIX Bind;
    Node.Bone->GetBindTransform(&Bind, Y3DTRMATRIX());
    return WithoutTranslation(Bind);
}

// Local becomes Target · Model⁻¹ · Local: the node's model rotation becomes Target.
void ReplaceModelRotation(Y3DBONENODE& Node, const Y3DTRMATRIX& Target, const Y3DTRMATRIX& Model)
{
    Y3DTRMATRIX ModelInverse;
    Y3DTRMATRIX::Inverse(&ModelInverse, Model);
    // Target and Model carry no translation, so the factor in front is a pure rotation and the
    // node's own translation row stays unchanged.
    Node.LocalTransform = Target * ModelInverse * Node.LocalTransform;
}
}

Y3DTRMATRIX* Y3DBONENODE::GetWorldTransform(Y3DTRMATRIX* Out, const Y3DTRMATRIX& X) const
{
    Y3DTRMATRIX Result = X;
    for (const Y3DBONENODE* Node = this; Node; Node = Node->Parent)
        AppendNode(&Result, *Node);
    *Out = Result;
    return Out;
}

Y3DTRMATRIX* Y3DBONENODE::GetTransformTo(Y3DTRMATRIX* Out, const Y3DTRMATRIX& X, const Y3DBONENODE* Ancestor) const
{
    Y3DTRMATRIX Result = X;
    // The root's own pair is left out even when Ancestor is null or not on the way up.
    for (const Y3DBONENODE* Node = this; Node && Node != Ancestor && Node->Parent; Node = Node->Parent)
        AppendNode(&Result, *Node);
    *Out = Result;
    return Out;
}

Y3DTRMATRIX* Y3DBONE::GetBindTransform(Y3DTRMATRIX* Out, const Y3DTRMATRIX& X) const
{
    Y3DTRMATRIX Result = X;
    for (const Y3DBONE* Bone = this; Bone; Bone = Bone->Parent)
        Y3DTRMATRIX::Multiply(&Result, Result, Bone->BindOffset);
    *Out = Result;
    return Out;
}

// Model has to match the current LocalTransform, because its inverse cancels the rotation the node
// has now.
void Y3DBONENODE::LimitInheritedRotation(bool NoYaw, bool NoPitch, bool NoRoll, Y3DTRMATRIX Model)
{
    const Y3DTRMATRIX Bind = BindRotation(*this);
    Model.ClearTranslation();
    Y3DTRMATRIX BindInverse, Relative;
    Y3DTRMATRIX::Inverse(&BindInverse, Bind);
    Y3DTRMATRIX::RemoveAxisRotation(&Relative, BindInverse * Model, NoYaw, NoPitch, NoRoll);
    ReplaceModelRotation(*this, Bind * Relative, Model);
}

void Y3DBONENODE::RemoveRotation(bool NoYaw, bool NoPitch, bool NoRoll)
{
    const Y3DTRMATRIX Bind = BindRotation(*this);
    Y3DTRMATRIX Model;
    GetWorldTransform(&Model, Y3DTRMATRIX());
    Model.ClearTranslation();
    Y3DTRMATRIX BindInverse, Euler;
    Y3DTRMATRIX::Inverse(&BindInverse, Bind);
    float Yaw, Pitch, Roll;
    Y3DTRMATRIX::ToEuler(BindInverse * Model, &Yaw, &Pitch, &Roll);
    // With all three flags set Euler is the identity, so the node returns to its bind-pose model
    // rotation.
    Y3DTRMATRIX::FromEuler(&Euler, NoYaw ? 0.0f : Yaw, NoPitch ? 0.0f : Pitch, NoRoll ? 0.0f : Roll);
    ReplaceModelRotation(*this, Bind * Euler, Model);
}

// Weight 0 gives the saved rotation, 1 the current one.
void Y3DBONENODE::BlendFromSaved(float Weight)
{
    Y3DVECT3 SavedPosition, Position, Scale;
    Y3DQUAT SavedRotation, Rotation, Blended;
    Y3DTRMATRIX::Decompose(SavedTransform, &SavedPosition, &SavedRotation, &Scale);
    Y3DTRMATRIX::Decompose(LocalTransform, &Position, &Rotation, &Scale);
    Y3DQUAT::AlignTo(&SavedRotation, Rotation);
    Y3DQUAT::ToMatrix(*Y3DQUAT::Slerp(&Blended, SavedRotation, Rotation, Weight), &LocalTransform);
    // The saved translation returns at any weight; an IK joint step drops it from LocalTransform.
    LocalTransform.SetRow(3, SavedPosition);
}
