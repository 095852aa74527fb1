// The posed bone tree of one mesh instance.
//
// A node mirrors one bone of the mesh, in the same tree shape and child order, and holds the
// instance's own pose of it: the animated local transform (applied before the bone's bind
// offset), the last sampled position and rotation (the sources of the next tween) and the
// group that drove it. A node's model transform is W(N) = Local · BindOffset · W(Parent).
#pragma once

#include "Y3DBone.h"

struct Y3DBONENODE
{
    static constexpr int32_t NoGroup = -1;

    Y3DBONENODE() = default;
    // Copies every field and the whole subtree; the copied children keep the `Parent`
    // pointers of the nodes they were copied from.
    Y3DBONENODE(const Y3DBONENODE& Other) = default;
    Y3DBONENODE& operator=(const Y3DBONENODE& Other) = default;

    // One default child node per child bone, built recursively and linked back.
    void Build(const Y3DBONE* InBone);
    void ClearChildren();
    // The node of the subtree whose bone's name equals Name without regard to case.
    Y3DBONENODE* Find(const Y3DSTRING& Name);

    // X · L·O of this node · L·O of its parent · … · L·O of the root.
    Y3DTRMATRIX* GetWorldTransform(Y3DTRMATRIX* Out, const Y3DTRMATRIX& X) const;
    // The same product, stopping before Ancestor and before the root.
    Y3DTRMATRIX* GetTransformTo(Y3DTRMATRIX* Out, const Y3DTRMATRIX& X, const Y3DBONENODE* Ancestor) const;

    // Takes the chosen turns out of the node's model rotation relative to its bind rotation,
    // keeping its position; Model is the node's model transform.
    void LimitInheritedRotation(bool NoYaw, bool NoPitch, bool NoRoll, Y3DTRMATRIX Model);
    // Zeroes the chosen Euler angles of the last pose's model rotation relative to the bind
    // rotation.
    void RemoveRotation(bool NoYaw, bool NoPitch, bool NoRoll);
    // The saved position with the rotation slerped from the saved one toward the current one.
    void BlendFromSaved(float Weight);

    Y3DTRMATRIX LocalTransform;
    Y3DTRMATRIX SavedTransform; // before an IK solve
    int32_t DrivingGroup = NoGroup;
    int32_t FadingGroup = NoGroup;
    Y3DVECT3 LastPosition;
    Y3DQUAT LastRotation;
    Y3DVECT3 LastScale = {1.0f, 1.0f, 1.0f};
    const Y3DBONE* Bone = nullptr;
    Y3DBONENODE* Parent = nullptr;
    Y3DTARRAY<Y3DBONENODE> Children{4};
};
