// The run-time state of one mesh instance.
//
// Which animation every group of the mesh plays and where it stands, the posed bone-node tree,
// the posed vertices and their bounds, the posed FX vertices, the IK targets and the meshes
// attached to this one. An update runs PoseSkeleton, then UpdateVertices; groups advance in
// time with TickGroup. The state points at its mesh, which it never changes.
//
// States arrive in saved games and levels: a group whose animation or source mesh does not
// resolve plays nothing (its bones keep their pose, its advance keeps its time).
#pragma once

#include "Y3DBoneNode.h"
#include "Y3DMesh.h"

// Play modes of a group.
inline constexpr int32_t Y3DPLAY_Stopped = 0;
inline constexpr int32_t Y3DPLAY_Once = 1;
inline constexpr int32_t Y3DPLAY_TweenThenOnce = 2;
inline constexpr int32_t Y3DPLAY_Loop = 3;
inline constexpr int32_t Y3DPLAY_TweenThenLoop = 4;
inline constexpr int32_t Y3DPLAY_TweenThenHold = 5;
inline constexpr int32_t Y3DPLAY_TweenOut = 6;

// Animation kinds a group plays.
inline constexpr int32_t Y3DANIM_Skeletal = 1;
inline constexpr int32_t Y3DANIM_Vertex = 2;
inline constexpr int32_t Y3DANIM_Skin = 4;

// The name of a group that plays nothing.
inline constexpr const char* Y3D_NONACTIVE = "NONACTIVE";

struct Y3DANIMGROUPSTATE
{
    static constexpr const char* SectionName = "Y3DANIMGROUPSTATE";
    static constexpr int32_t MinArchiveBytes = 10;

    bool IsTweening() const
    {
        return PlayMode == Y3DPLAY_TweenThenOnce || PlayMode == Y3DPLAY_TweenThenLoop
            || PlayMode == Y3DPLAY_TweenThenHold;
    }

    Y3DSTRING GroupName;
    Y3DSTRING AnimName = Y3D_NONACTIVE;
    int32_t AnimIndex = -1; // in the source mesh
    int32_t AnimSource = 0; // 0 own mesh, k the k-th alternative mesh
    float Time = 0.0f;
    int32_t AnimType = Y3DANIM_Vertex;
    int32_t PlayMode = Y3DPLAY_Stopped;
    float Rate = 1.0f;
    float Weight = 1.0f; // of a skin animation
    float PrevWeight = 0.0f; // of the skin animation a queued one replaced
    float PrevTime = 0.0f;
    float TweenTime = 0.0f;
    float PrevTweenTime = 0.0f;
    float TweenLength = 1.0f;
    int32_t TweenFromVertex = 0;
    Y3DSTRING QueuedAnimName;
    int32_t QueuedAnimIndex = -1;
    float QueuedTime = 0.0f;
    float QueuedWeight = 0.0f;
    float QueuedTweenLength = 0.0f;
    Y3DSTRING InheritBoneName;
    Y3DBONENODE* InheritNode = nullptr;
    int32_t InheritNoYaw = 0;
    int32_t InheritNoPitch = 0;
    int32_t InheritNoRoll = 0;
    float InheritBlend = 0.0f;
};

struct Y3DATTACHSTATE
{
    static constexpr const char* SectionName = "Y3DATTACHSTATE";
    static constexpr int32_t MinArchiveBytes = 58;

    Y3DSTRING ChildName;
    Y3DMESHSTATE* ChildState = nullptr; // not saved
    Y3DSTRING ChildAttachPoint;
    Y3DSTRING HostAttachPoint;
    Y3DTRMATRIX ChildToHost;
};

// Kinds of IK target.
inline constexpr int32_t Y3DIK_Position = 0; // the effector point reaches the target's translation
inline constexpr int32_t Y3DIK_Orientation = 1; // the effector frame takes the target's rotation

struct Y3DIKTARGET
{
    static constexpr const char* SectionName = "Y3DIKTARGET";
    static constexpr int32_t MinArchiveBytes = 70;

    Y3DSTRING ChainName;
    const Y3DMESH* ChainMesh = nullptr;
    int32_t ChainIndex = 0;
    int32_t Active = 0;
    int32_t ResetChain = 1;
    int32_t TargetKind = Y3DIK_Position;
    Y3DTRMATRIX Target; // model space
    float BlendWeight = 1.0f;
    // Cached by the solver when first found; a base that is neither the end node nor one of
    // its ancestors marks the chain unsolvable (its walks would leave the chain).
    Y3DBONENODE* BaseNode = nullptr;
    Y3DBONENODE* EndNode = nullptr;
    bool BaseOffChain = false;
};

// Called when a play-once animation ends: the state, its owner's name and the group's name.
using Y3DANIMENDFUNC = void (*)(struct Y3DMESHSTATE* State, const Y3DSTRING& OwnerName,
    const Y3DSTRING& GroupName);

struct Y3DMESHSTATE
{
    Y3DMESHSTATE() = default;
    Y3DMESHSTATE(const Y3DMESHSTATE&) = delete;
    Y3DMESHSTATE& operator=(const Y3DMESHSTATE&) = delete;

    // Resets the state and builds it for InMesh.
    void SetMesh(const Y3DMESH* InMesh);
    // Begins an update and poses the bone-node tree.
    void PoseSkeleton();
    // Poses the vertices from the bone pose or the vertex animation, then the skin animations.
    void UpdateVertices();
    // Advances group Group by DeltaTime.
    void TickGroup(int32_t Group, float DeltaTime);
    // Recomputes every attach state's `ChildToHost`.
    void UpdateAttachments();
    // Solves every active IK target on the posed nodes (Y3DIK.h) and asks for a repose.
    void SolveIK();

    // The skin-animation passes: over `PosedVerts` in model units; over a caller's buffer
    // (vertex v at Stride · v bytes, only v below VertexLimit, mapped into mesh space by
    // BufferToMesh and back by MeshToBuffer); over `PosedVerts` held in key units.
    void ApplySkinAnims();
    void ApplySkinAnimsToBuffer(const Y3DTRMATRIX& MeshToBuffer, const Y3DTRMATRIX& BufferToMesh, uint8_t* Buffer,
        int32_t VertexLimit, int32_t Stride);
    void ApplySkinAnimsKeyUnits();

    // The mesh a group's animation comes from: its own for source 0, else the alternative
    // mesh; null when that does not resolve.
    const Y3DMESH* SourceMesh(const Y3DANIMGROUPSTATE& Group) const;

    const Y3DMESH* Mesh = nullptr;
    int32_t SkeletonPosed = 1;
    Y3DBONENODE RootNode;
    Y3DTARRAY<Y3DVECT3> PosedVerts{64};
    int32_t PrevPosedCount = 0;
    int32_t PosedCount = 0;
    Y3DTARRAY<Y3DVECT3> FxVerts{10};
    Y3DBOX3 Bounds;
    Y3DBOX3 PrevBounds;
    Y3DBOX3 SweptBounds;
    Y3DTARRAY<Y3DANIMGROUPSTATE> GroupStates{10};
    Y3DTARRAY<Y3DIKTARGET> IKTargets{10};
    Y3DTARRAY<Y3DATTACHSTATE> AttachStates{10};
    Y3DSTRING OwnerName;
    Y3DANIMENDFUNC AnimEndCallback = nullptr;
    int32_t NeedsRepose = 0; // set by SolveIK: the owner recomputes the FX vertices from the nodes

private:
    template<class TVertices> void ApplySkinAnimsTo(TVertices& Vertices);

    // Room for one skin animation's accumulated positions, kept between updates.
    Y3DTARRAY<Y3DVECT3> SkinAccumulator{64};
};

FArchive& operator<<(FArchive& Ar, Y3DANIMGROUPSTATE& Group);
FArchive& operator<<(FArchive& Ar, Y3DIKTARGET& Target);
FArchive& operator<<(FArchive& Ar, Y3DATTACHSTATE& Attach);
FArchive& operator<<(FArchive& Ar, Y3DMESHSTATE& State);
