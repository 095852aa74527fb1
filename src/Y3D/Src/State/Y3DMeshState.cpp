// Building a mesh state for its mesh and updating its pose.
#include "Y3DMeshState.h"

#include "VoText.h"

// Starts the state over for InMesh: whatever belonged to the previous mesh goes first, then the
// bones, FX vertices, groups and IK targets are sized from the new one. InMesh must not be null,
// and it must stay alive as long as the state refers to it. OwnerName and AnimEndCallback are
// cleared too, so a caller sets them after this call.
void Y3DMESHSTATE::SetMesh(const Y3DMESH* InMesh)
{
    SkeletonPosed = 1;
    RootNode.ClearChildren();
    RootNode = Y3DBONENODE();
    PosedVerts.Empty();
    FxVerts.Empty();
    PrevPosedCount = PosedCount = 0;
    Bounds.Init();
    PrevBounds.Init();
    SweptBounds.Init();
    GroupStates.Empty();
    IKTargets.Empty();
    AttachStates.Empty();
    OwnerName.Empty();
    AnimEndCallback = nullptr;

    Mesh = InMesh;
    RootNode.Build(&Mesh->RootBone);
    FxVerts.Init(10, Mesh->FxVertIndices.Count);
    GroupStates.Init(3, Mesh->Groups.Count);
    // State group i stands for mesh group i; TickGroup reports the name stored here when the mesh
    // has no such group.
    for (int32_t i = 0; i < GroupStates.Count; i++)
        GroupStates[i].GroupName = Mesh->Groups[i].Name;

    // The targets of the mesh's own chains, then those of each alternative mesh in order.
    IKTargets.Init(10, 0);
    // ChainIndex counts within ChainMesh and restarts for each mesh: two own chains and an
    // alternative mesh with three give indices 0, 1, 0, 1, 2.
    const auto AddChains = [this](const Y3DMESH& ChainMesh) {
        for (int32_t i = 0; i < ChainMesh.IKChains.Count; i++)
        {
            Y3DIKTARGET Target;
            Target.ChainName = ChainMesh.IKChains[i].Name;
            Target.ChainMesh = &ChainMesh;
            Target.ChainIndex = i;
            IKTargets.Add(Target);
        }
    };
    AddChains(*Mesh);
    for (int32_t i = 0; i < Mesh->AltMeshes.Count; i++)
        if (Mesh->AltMeshes[i].MeshData)
            AddChains(*Mesh->AltMeshes[i].MeshData);
}

// A vertex animation of the full-body group alone needs no skeleton.
void Y3DMESHSTATE::PoseSkeleton()
{
    PrevPosedCount = PosedCount;
    PosedCount = 0;
    bool UpperGroupPlays = false;
    // The loop starts at 1 because group 0 is the full-body group; one animated group above it is
    // enough to need the bones.
    for (int32_t i = 1; i < GroupStates.Count; i++)
        UpperGroupPlays |= GroupStates[i].AnimIndex != -1;
    if (!UpperGroupPlays && GroupStates.Count > 0 && GroupStates[0].AnimIndex != -1
        && GroupStates[0].AnimType == Y3DANIM_Vertex)
    {
        // UpdateVertices reads this flag to choose between skinning and vertex keys, so
        // PoseSkeleton has to run before it.
        SkeletonPosed = 0;
        return;
    }
    SkeletonPosed = 1;
    for (int32_t i = 0; i < FxVerts.Count; i++)
        FxVerts[i] = {};
    Mesh->RootBone.Pose(RootNode, *this, nullptr, -1, Y3DTRMATRIX());
}

void Y3DMESHSTATE::UpdateVertices()
{
    const int32_t VertexCount = Mesh->VertexCount;
    // The array is rebuilt only when its size is wrong, so later updates reuse it.
    if (PosedVerts.Count != VertexCount)
        PosedVerts.Init(1, VertexCount);
    if (SkeletonPosed)
    {
        // A vertex that no bone writes ends at the origin instead of keeping its last position.
        for (int32_t v = 0; v < VertexCount; v++)
            PosedVerts[v] = {};
        PosedCount = VertexCount;
        Mesh->RootBone.SkinIntoState(RootNode, *this, 0, VertexCount - 1, Y3DTRMATRIX());
        Bounds.Init();
        for (int32_t v = 0; v < VertexCount; v++)
            Bounds.Extend(PosedVerts[v]);
        // These must be filled before ApplySkinAnims, since a skin animation's attach point may
        // take its triangle frame from them.
        for (int32_t i = 0; i < FxVerts.Count && i < Mesh->FxVertIndices.Count; i++)
            FxVerts[i] = PosedVerts[Mesh->FxVertIndices[i]];
    }
    else
    {
        const Y3DANIMGROUPSTATE& FullBody = GroupStates[0];
        const int32_t Anim = FullBody.AnimIndex;
        if (Anim == -1)
            return;
        // A missing vertex animation or info samples as one without keys.
        const Y3DMESHANIM NoKeys;
        const Y3DANIMINFO NoInfo;
        // The index must lie in both lists: index 3 with four vertex animations but three infos
        // counts as unknown.
        const bool Known = Anim >= 0 && Anim < Mesh->MeshAnims.Count && Anim < Mesh->AnimInfos.Count;
        int32_t End = PosedVerts.Count;
        (Known ? Mesh->MeshAnims[Anim] : NoKeys)
            .Sample(Known ? Mesh->AnimInfos[Anim] : NoInfo, FullBody, *this, &Bounds, &End, true);
    }
    ApplySkinAnims();
}

// Modes 1 and 3 play the animation; the tween modes advance the tween, not the time. A group
// whose animation does not resolve counts as stopped.
void Y3DMESHSTATE::TickGroup(int32_t Group, float DeltaTime)
{
    Y3DANIMGROUPSTATE& G = GroupStates[Group];
    // A queued skin animation takes over first. The current time and weight are saved before being
    // overwritten, because the skin pass blends from them during the tween.
    if (G.QueuedAnimIndex != -1)
    {
        G.PrevTime = G.Time;
        G.PrevWeight = G.Weight;
        G.AnimName = G.QueuedAnimName;
        G.AnimIndex = G.QueuedAnimIndex;
        G.Time = G.QueuedTime;
        G.Weight = G.QueuedWeight;
        G.TweenLength = G.QueuedTweenLength;
        G.AnimType = Y3DANIM_Skin;
        G.PlayMode = Y3DPLAY_TweenThenHold;
        G.TweenTime = 0.0f;
        G.QueuedAnimName = "";
        G.QueuedAnimIndex = -1;
        G.QueuedTime = G.QueuedWeight = G.QueuedTweenLength = 0.0f;
    }
    const bool Tweening = G.IsTweening() || G.PlayMode == Y3DPLAY_TweenOut;
    if (!Tweening)
        G.TweenFromVertex = 0;
    if (G.PlayMode == Y3DPLAY_Once || G.PlayMode == Y3DPLAY_Loop)
    {
        const Y3DMESH* Source = SourceMesh(G);
        if (!Source || G.AnimIndex < 0 || G.AnimIndex >= Source->AnimInfos.Count)
            return;
        const float Length = Source->AnimInfos[G.AnimIndex].Length;
        G.Time += DeltaTime * G.Rate;
        if (G.Time < Length)
            return;
        if (G.PlayMode == Y3DPLAY_Loop)
        {
            // The overshoot is kept: length 2 and time 2.3 continue at 0.3. A zero length would
            // make the remainder undefined, so it gives 0.
            G.Time = Length == 0.0f ? 0.0f : static_cast<float>(appFmod(G.Time, Length));
            return;
        }
        G.Time = Length;
        // The mode changes before the callback, and nothing is written after it, so an animation
        // started from the callback is not overwritten here.
        G.PlayMode = Y3DPLAY_Stopped;
        // A loaded state may hold more groups than its mesh: those go by their own name.
        if (AnimEndCallback)
            AnimEndCallback(this, OwnerName, Group < Mesh->Groups.Count ? Mesh->Groups[Group].Name : G.GroupName);
        return;
    }
    if (!Tweening)
        return;
    G.PrevTweenTime = G.TweenTime;
    G.TweenTime += DeltaTime;
    if (G.TweenTime < G.TweenLength)
        return;
    // Time past the tween's end is dropped, not passed on to the animation.
    G.TweenTime = G.PrevTweenTime = 0.0f;
    G.TweenFromVertex = 0;
    switch (G.PlayMode)
    {
    case Y3DPLAY_TweenThenOnce:
        G.PlayMode = Y3DPLAY_Once;
        break;
    case Y3DPLAY_TweenThenLoop:
        G.PlayMode = Y3DPLAY_Loop;
        break;
    case Y3DPLAY_TweenThenHold:
        G.PlayMode = Y3DPLAY_Stopped;
        break;
    default: // tween out: the group stops playing
        G.AnimName = Y3D_NONACTIVE;
        // PoseSkeleton and the skin pass both take -1 as a group that plays nothing.
        G.AnimIndex = -1;
        G.Time = 0.0f;
        G.AnimType = Y3DANIM_Vertex;
        G.PlayMode = Y3DPLAY_Stopped;
        G.TweenLength = 1.0f;
        G.Rate = 1.0f;
        G.InheritNode = nullptr;
        G.InheritNoYaw = G.InheritNoPitch = G.InheritNoRoll = 0;
        G.InheritBlend = 0.0f;
        break;
    }
}
