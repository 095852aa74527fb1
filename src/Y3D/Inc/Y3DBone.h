// Bones of a skeletal mesh and their animation tracks.
//
// A bone holds its children by value; `Parent` links each child back (null for the root).
// Reading a bone sets its children's links, and copying a bone relinks the copy's children
// to the copy, so the links always point into the tree that holds them.
#pragma once

#include "Y3DArray.h"
#include "Y3DQuat.h"
#include "Y3DString.h"
#include "Y3DTransform.h"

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
