// The stream of a mesh state. Its layout follows the archive's Y3D data version in both
// directions: a state saved for data version 11 keeps only each group's animation, time and
// kind, and no owner name. Indices and links are never stored; the owner resolves them again
// by name after loading.
#include "Y3DMeshState.h"

namespace
{
// The first data version that stores whole group states and the owner's name.
constexpr int32_t FullStateVersion = 12;
}

FArchive& operator<<(FArchive& Ar, Y3DANIMGROUPSTATE& G)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DANIMGROUPSTATE>());
    if (Ar.GetY3DVersion() < FullStateVersion)
        return Ar << G.AnimName << G.Time << G.AnimType;
    Ar << G.GroupName << G.AnimName << G.AnimSource << G.Time << G.AnimType << G.PlayMode << G.Rate << G.Weight;
    Ar << G.PrevWeight << G.PrevTime << G.TweenTime << G.PrevTweenTime << G.TweenLength << G.TweenFromVertex;
    Ar << G.QueuedAnimName << G.QueuedTime << G.QueuedWeight << G.QueuedTweenLength << G.InheritBoneName;
    return Ar << G.InheritNoYaw << G.InheritNoPitch << G.InheritNoRoll;
}

FArchive& operator<<(FArchive& Ar, Y3DIKTARGET& Target)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DIKTARGET>());
    Ar << Target.ChainName << Target.Active << Target.ResetChain << Target.TargetKind << Target.Target;
    return Ar << Target.BlendWeight;
}

FArchive& operator<<(FArchive& Ar, Y3DATTACHSTATE& Attach)
{
    FY3DSection Section(Ar, Y3DSectionNameOf<Y3DATTACHSTATE>());
    return Ar << Attach.ChildName << Attach.ChildAttachPoint << Attach.HostAttachPoint << Attach.ChildToHost;
}

FArchive& operator<<(FArchive& Ar, Y3DMESHSTATE& State)
{
    Ar << State.GroupStates << State.IKTargets << State.AttachStates;
    if (Ar.GetY3DVersion() >= FullStateVersion)
        Ar << State.OwnerName;
    return Ar;
}
