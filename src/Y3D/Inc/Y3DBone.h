// Bones of a skeletal mesh and their animation tracks.
//
// A bone holds its children by value; `Parent` links each child back (null for the root).
// Reading a bone sets its children's links, and copying a bone relinks the copy's children
// to the copy, so the links always point into the tree that holds them.
#pragma once

#include "Y3DArray.h"
#include "Y3DBox.h"
#include "Y3DQuat.h"
#include "Y3DString.h"
#include "Y3DTransform.h"

struct Y3DANIMINFO;
struct Y3DBONENODE;
struct Y3DMESHSTATE;

// A position key of a bone track.
struct Y3DPOSKEY
{
    static constexpr const char* SectionName = "Y3DPOSKEY";
    static constexpr int32_t MinArchiveBytes = 16;

    float Time = 0.0f;
    Y3DVECT3 Position;
};

// A rotation key of a bone track; older data stored the quaternion whole.
struct Y3DROTKEY
{
    static constexpr const char* SectionName = "Y3DROTKEY";
    static constexpr int32_t MinArchiveBytes = 10;

    float Time = 0.0f;
    Y3DCOMPQUAT Rotation;
};

// A scale key: only old bone tracks store them, and nothing keeps them.
struct Y3DSCLKEY
{
    static constexpr const char* SectionName = "Y3DSCLKEY";
    static constexpr int32_t MinArchiveBytes = 16;

    float Time = 0.0f;
    Y3DVECT3 Scale;
};

// One bone's track of one animation.
struct Y3DBONEANIM
{
    static constexpr const char* SectionName = "Y3DBONEANIM";
    static constexpr int32_t MinArchiveBytes = 32;

    // Rotation and position at Time; an output whose key list is empty is left as it was.
    void Sample(const Y3DANIMINFO& Info, float Time, Y3DQUAT* Rotation, Y3DVECT3* Position) const;

    Y3DTARRAY<Y3DPOSKEY> PosKeys{5};
    Y3DTARRAY<Y3DROTKEY> RotKeys{5};
    bool PosConstant = false; // only the first position key counts
    bool RotConstant = false; // only the first rotation key counts
};

// A z-aligned cylinder in the frame of its transform, carried with a bone.
struct Y3DCYLINDER
{
    static constexpr const char* SectionName = "Y3DCYLINDER";
    static constexpr int32_t MinArchiveBytes = 64;

    Y3DTRMATRIX Transform;
    float ZMin = 1.0e38f;
    float ZMax = -1.0e38f;
    float Radius = 0.0f;
    float ZValue = 0.0f;
};

struct Y3DBONE
{
    static constexpr const char* SectionName = "Y3DBONE";
    static constexpr int32_t MinArchiveBytes = 266;
    // Nesting beyond this is damaged data, far deeper than any skeleton.
    static constexpr int32_t MaxDepth = 1024;
    // Minimum and maximum of yaw, pitch and roll: ±π/6.
    static constexpr float DefaultJointLimit = 0.5235988f;

    Y3DBONE();
    Y3DBONE(const Y3DBONE& Other);
    Y3DBONE& operator=(const Y3DBONE& Other);

    // The shortest of the three parallel vertex lists: what their users may read.
    int32_t WeightedVertexCount() const;
    // Points each child's `Parent` at this bone.
    void LinkChildren();

    // The bone of the subtree whose name equals Name without regard to case; null when none.
    const Y3DBONE* FindBone(const Y3DSTRING& Name) const;
    // Adds the subtree's position and rotation key counts of animation Anim to Total; a bone
    // without that track sets Total to 0 and ends the walk of its subtree.
    void CountAnimKeys(int32_t Anim, int32_t* Total) const;
    // X · the bind offsets of this bone and every ancestor up to the root.
    Y3DTRMATRIX* GetBindTransform(Y3DTRMATRIX* Out, const Y3DTRMATRIX& X) const;

    // Poses the subtree into Node for one update (see Y3DPose.cpp); Source is the bone whose
    // tracks are sampled (null: looked up), Resolved the animation source it belongs to.
    void Pose(Y3DBONENODE& Node, Y3DMESHSTATE& State, const Y3DBONE* Source, int32_t Resolved,
        const Y3DTRMATRIX& ParentTransform) const;
    // The bind pose of the subtree.
    void PoseBind(Y3DBONENODE& Node, Y3DMESHSTATE& State, const Y3DTRMATRIX& ParentTransform) const;

    // Weighted vertex accumulation over the posed tree; the destinations are not cleared.
    // The range forms take the vertices First to Last (inclusive).
    void SkinIntoState(const Y3DBONENODE& Node, Y3DMESHSTATE& State, int32_t First, int32_t Last,
        const Y3DTRMATRIX& ParentTransform) const;
    // Array entry 0 is vertex First; Bounds grow by the model position of every bone that has
    // vertices or no children.
    void SkinIntoArray(const Y3DBONENODE& Node, int32_t First, int32_t Last, const Y3DTRMATRIX& ParentTransform,
        Y3DVECT3* Array, Y3DBOX3* Bounds) const;
    // The entry of vertex v sits Stride · v bytes into Buffer; the bounds follow a second chain
    // from SecondParent, with the bone positions and the bone's FX vertices.
    void SkinIntoBuffer(const Y3DBONENODE& Node, int32_t First, int32_t Last, const Y3DTRMATRIX& ParentTransform,
        uint8_t* Buffer, int32_t Stride, const Y3DTRMATRIX& SecondParent, Y3DBOX3* Bounds) const;
    // The mesh state's FX vertices, matching every vertex of a bone against the FX list.
    void SkinFxVerts(const Y3DBONENODE& Node, Y3DMESHSTATE& State, const Y3DTRMATRIX& ParentTransform) const;

    // Rotates the bind-pose data about Z by Degrees (a debug edit of the mesh).
    void RotateZ(float Degrees);

    Y3DSTRING Name;
    Y3DTARRAY<int32_t> GroupIndices{8}; // groups that may drive the bone
    Y3DTARRAY<Y3DVECT3> VertexPositions{20}; // in the bone's frame
    Y3DTARRAY<float> VertexWeights{20};
    Y3DTARRAY<int32_t> VertexIndices{20}; // ascending mesh vertex indices
    Y3DTRMATRIX AuxTransform;
    Y3DTRMATRIX BindOffset; // bone frame to parent frame in the bind pose
    Y3DTARRAY<Y3DBONEANIM> Tracks{10}; // one per animation index
    Y3DTARRAY<Y3DBONE> Children{4};
    Y3DBONE* Parent = nullptr;
    Y3DCYLINDER Cylinder;
    float JointLimits[6] = {-DefaultJointLimit, DefaultJointLimit, -DefaultJointLimit, DefaultJointLimit,
        -DefaultJointLimit, DefaultJointLimit};
    Y3DTARRAY<int32_t> FxVertSlots{1}; // positions in the three vertex lists of FX vertices
    Y3DTARRAY<int32_t> FxVertTargets{1}; // their indices in the mesh's FX vertex list
};

FArchive& operator<<(FArchive& Ar, Y3DPOSKEY& Key);
FArchive& operator<<(FArchive& Ar, Y3DROTKEY& Key);
FArchive& operator<<(FArchive& Ar, Y3DSCLKEY& Key);
FArchive& operator<<(FArchive& Ar, Y3DBONEANIM& Track);
FArchive& operator<<(FArchive& Ar, Y3DCYLINDER& Cylinder);
FArchive& operator<<(FArchive& Ar, Y3DBONE& Bone);
