/*
 * Copies, reads and writes a tree of bones with their animation tracks and cylinders; the
 * archive's data version decides which fields are present. A bone holds its children in an array,
 * so reading one recurses through that array, with a shared counter limiting the depth. The Parent
 * pointer is not stored, so both copying and loading call LinkChildren to set it in the children.
 */
#include "Y3DBone.h"

#include "VoName.h"
#include "VoOutputDevice.h"
#include "Y3DStreamVersion.h"

// A new bone starts in group 0, which a new Y3DMESH creates as "FullBody".
Y3DBONE::Y3DBONE()
{
    GroupIndices.Init(GroupIndices.GrowBy, 1);
    GroupIndices[0] = 0;
}

Y3DBONE::Y3DBONE(const Y3DBONE& Other)
{
    *this = Other;
}

Y3DBONE& Y3DBONE::operator=(const Y3DBONE& Other)
{
    if (this == &Other)
        return *this;
    Name = Other.Name;
    GroupIndices = Other.GroupIndices;
    VertexPositions = Other.VertexPositions;
    VertexWeights = Other.VertexWeights;
    VertexIndices = Other.VertexIndices;
    AuxTransform = Other.AuxTransform;
    BindOffset = Other.BindOffset;
    Tracks = Other.Tracks;
    Children = Other.Children;
    // This is still the source's parent; whatever holds the copy has to link it again.
    Parent = Other.Parent;
    Cylinder = Other.Cylinder;
    for (int32_t i = 0; i < 6; i++)
        JointLimits[i] = Other.JointLimits[i];
    FxVertSlots = Other.FxVertSlots;
    FxVertTargets = Other.FxVertTargets;
    // Without this the copied children could keep pointing at Other. Only direct children are
    // linked.
    LinkChildren();
    return *this;
}

void Y3DBONE::LinkChildren()
{
    for (int32_t i = 0; i < Children.Count; i++)
        Children[i].Parent = this;
}

// The three lists run in parallel, so only entries present in all of them count: lengths 5, 4 and
// 5 give 4. The mesh check uses this as the limit for FxVertSlots.
int32_t Y3DBONE::WeightedVertexCount() const
{
    int32_t Count = VertexPositions.Count;
    if (VertexWeights.Count < Count)
        Count = VertexWeights.Count;
    if (VertexIndices.Count < Count)
        Count = VertexIndices.Count;
    return Count;
}

FArchive& operator<<(FArchive& Ar, Y3DPOSKEY& Key)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DPOSKEY>());
    return Ar << Key.Time << Key.Position;
}

// Before data version 17 a key stored its quaternion whole; it is kept compressed.
FArchive& operator<<(FArchive& Ar, Y3DROTKEY& Key)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DROTKEY>());
    Ar << Key.Time;
    if (Y3DStreamVersion(Ar) >= 17)
        return Ar << Key.Rotation;
    Y3DQUAT Stored;
    Ar << Stored;
    Y3DCOMPQUAT::FromQuat(&Key.Rotation, Stored);
    return Ar;
}

FArchive& operator<<(FArchive& Ar, Y3DSCLKEY& Key)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DSCLKEY>());
    return Ar << Key.Time << Key.Scale;
}

// Data versions 15 to 21 add dropped scale keys and one dropped int32 around the flags;
// 14 and below have the scale keys and no flags.
FArchive& operator<<(FArchive& Ar, Y3DBONEANIM& Track)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DBONEANIM>());
    const int32_t Version = Y3DStreamVersion(Ar);
    Ar << Track.PosKeys << Track.RotKeys;
    if (Version < 22)
        Y3DSkipStored<Y3DTARRAY<Y3DSCLKEY>>(Ar);
    // The two flags then keep the values the track already had.
    if (Version < 15)
        return Ar;
    Y3DSerializeBool(Ar, Track.PosConstant);
    Y3DSerializeBool(Ar, Track.RotConstant);
    if (Version < 22)
        Y3DSkipStored<int32_t>(Ar);
    return Ar;
}

FArchive& operator<<(FArchive& Ar, Y3DCYLINDER& Cylinder)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DCYLINDER>());
    Ar << Cylinder.Transform << Cylinder.ZMin << Cylinder.ZMax << Cylinder.Radius;
    if (Y3DStreamVersion(Ar) >= 9)
        Ar << Cylinder.ZValue;
    return Ar;
}

namespace
{
// How deep the bone being read is nested.
int32_t GBoneDepth = 0;

class FBoneDepthScope
{
public:
    FBoneDepthScope() { GBoneDepth++; }
    ~FBoneDepthScope() { GBoneDepth--; }
};
}

// Stored nesting deeper than any skeleton is damaged data: an error of the read, never a
// stack overflow.
FArchive& operator<<(FArchive& Ar, Y3DBONE& Bone)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DBONE>());
    // Counted before the check, so a root bone is at depth 1 and exactly MaxDepth levels can load.
    // The destructor lowers the count on the early return too; otherwise a failed read would leave
    // less depth for later ones.
    FBoneDepthScope Depth;
    if (Ar.IsLoading() && GBoneDepth > Y3DBONE::MaxDepth)
    {
        if (!Ar.IsError())
            GLog->Logf(NAME_Warning, "Y3D bones nested deeper than %i", Y3DBONE::MaxDepth);
        Ar.Error = 1;
        return Ar;
    }
    Ar << Bone.Name << Bone.GroupIndices << Bone.VertexPositions << Bone.VertexWeights << Bone.VertexIndices;
    Ar << Bone.AuxTransform << Bone.BindOffset << Bone.Tracks << Bone.Children;
    // Linking has to wait until the Children array has been read and its elements exist.
    if (Ar.IsLoading())
        Bone.LinkChildren();
    Ar << Bone.Cylinder;
    for (float& Limit : Bone.JointLimits)
        Ar << Limit;
    if (Y3DStreamVersion(Ar) >= 16)
        Ar << Bone.FxVertSlots << Bone.FxVertTargets;
    return Ar;
}
