// Tying an actor's mesh state to the actor and its mesh: the first pose of a spawned actor,
// the relink after a map load (which keeps what still applies to the current mesh) and the
// rebuild when the actor's mesh was swapped.
#include <cstring>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoLinker.h"
#include "VoMesh.h"
#include "VoOutputDevice.h"
#include "Y3DEnginePrivate.h"

namespace
{
// Lines of the assertions of each entry point.
constexpr int32_t RELINK_LINE = 204;
constexpr int32_t VALIDATE_LINE = 460;
constexpr int32_t INIT_LINE = 612;

// Compares with strcmp, so a name that differs only in case counts as another mesh or another
// actor.
bool SameName(const Y3DSTRING& Stored, const char* Current)
{
    return std::strcmp(Stored.Text, Current) == 0;
}

// Returns the state the actor already has, or constructs one from the class defaults with the
// actor as its outer. Failure throws instead of returning null, which is why the callers
// dereference the result unchecked.
UY3DMESHSTATE* CreateMissingState(AActor* Actor)
{
    if (Actor->Y3DOurMeshState)
        return Actor->Y3DOurMeshState;
    UClass* Class = UY3DMESHSTATE::StaticClass();
    UObject* Defaults = CheckedDefaultObject(Class);
    Actor->Y3DOurMeshState =
        static_cast<UY3DMESHSTATE*>(UObject::ConstructObject(Class, Actor, NAME_None, 0, Defaults, GError));
    if (!Actor->Y3DOurMeshState)
        appThrowf("ERROR - Failed to allocate a new Y3DMeshState in Y3DValidateMeshState");
    return Actor->Y3DOurMeshState;
}

// Everything a state built for another mesh holds; its link and owner stay.
void ClearState(UY3DMESHSTATE& State)
{
    State.MeshName = "";
    State.FinishAnimGroup = 0;
    State.IkTargetRecords.Empty();
    State.LastAnimSequence = -1;
    State.bHasPose = 0;
    State.LastUpdateTime = State.LastPoseTime = UY3DMESHSTATE::NEVER;
    State.Mesh = nullptr;
    // Y3DBuildSkinnedVerts takes the vertex path when this is 0, and that path needs a group
    // state; with the groups emptied below, 1 sends it to the skeleton instead.
    State.SkeletonPosed = 1;
    State.RootNode.ClearChildren();
    State.PosedVerts.Empty();
    State.FxVerts.Empty();
    State.PrevPosedCount = State.PosedCount = 0;
    State.Bounds.Init();
    State.PrevBounds.Init();
    State.SweptBounds.Init();
    State.GroupStates.Empty();
    // With no targets left, Y3DRemapIkTargets builds a plain set from the new mesh and carries
    // nothing over.
    State.IKTargets.Empty();
    State.AttachStates.Empty();
    State.OwnerName = "";
    State.AnimEndCallback = nullptr;
}

void WarnOtherMesh(const AActor* Actor)
{
    GWarn->Logf("MeshState for '%s' was initialised for a different Mesh than the one currently being referenced.",
        Actor->GetQualifiedName());
    GWarn->Log("This actor may have been switched to use a different Mesh or the name of the Mesh changed.");
    GWarn->Log("Clearing all serialized info in this MeshState.");
}

// The state's library part built again for the mesh, before the remapping.
void RebuildForMesh(UY3DMESHSTATE& State, const UMesh* Mesh)
{
    State.MeshName = Mesh->GetName();
    State.Mesh = Mesh->SkeletalMesh;
    // This drops the nodes that group states may still point to through InheritNode.
    // Y3DRemapGroupStates looks them up again, so it has to run after this and before anything
    // poses the state.
    State.RootNode.ClearChildren();
    State.RootNode.Build(&State.Mesh->RootBone);
    State.PosedVerts.Empty();
    State.FxVerts.Empty();
    State.FxVerts.Init(10, State.Mesh->FxVertIndices.Count);
    State.Bounds.Init();
    State.PrevBounds = State.SweptBounds = State.Bounds;
}

// The mesh's skins fill an actor that names none of its own.
void TakeMeshSkins(AActor* Actor, const UMesh* Mesh)
{
    // Only the first slot decides: if it is set, all the actor's skins stay as they are.
    if (Actor->MultiSkins[0])
        return;
    // A mesh with 10 skins gives its first 8; one with 3 fills slots 0 to 2 and leaves the others
    // alone.
    for (int32_t i = 0; i < Mesh->Skins.Num() && i < 8; i++)
        Actor->MultiSkins[i] = Mesh->Skins(i);
}
} // namespace

void Y3DCheckNotDeleted(const AActor* Actor, int32_t Line)
{
    if (Actor->bDeleteMe)
        appFailAssert("!Actor->bDeleteMe", Y3D_ENGINE_SOURCE, Line);
}

UMesh* Y3DSkeletalMeshOf(const AActor* Actor)
{
    UMesh* Mesh = Actor->Mesh;
    return Mesh && Mesh->SkeletalFlag && Mesh->SkeletalMesh ? Mesh : nullptr;
}

bool Y3DHasFullBodyAnim(const Y3DMESHSTATE& State)
{
    // The group count is tested first, so State.Mesh is read only when the state has groups; a
    // state with groups must therefore have its mesh set.
    return State.GroupStates.Count > 0 && State.Mesh->Groups.Count > 0 && State.Mesh->AnimInfos.Count > 0;
}

int32_t Y3DDefaultAnimType(const Y3DMESH& Mesh, int32_t Anim)
{
    int32_t VertexKeys = 0, BoneKeys = 0, SkinKeys = 0;
    Mesh.GetAnimKeyCounts(Anim, &VertexKeys, &BoneKeys, &SkinKeys);
    return VertexKeys > 0 ? Y3DANIM_Vertex : Y3DANIM_Skeletal;
}

void Y3DScaleKeyBounds(Y3DBOX3& Bounds, float KeyScale)
{
    // A KeyScale of 2 scales x and y by 0.25 and z by 0.5, the same steps the skinning code uses
    // for vertex keys.
    const double Step = KeyScale;
    Bounds.Scale(static_cast<float>(Step * 0.125), static_cast<float>(Step * 0.125), static_cast<float>(Step * 0.25));
}

void Y3DPoseAndBound(Y3DMESHSTATE& State)
{
    // The vertices are computed from the posed skeleton, so the order matters, and the bounds are
    // read only after both.
    State.PoseSkeleton();
    State.UpdateVertices();
    if (Y3DHasFullBodyAnim(State) && State.GroupStates[0].AnimType == Y3DANIM_Vertex)
        Y3DScaleKeyBounds(State.Bounds, State.Mesh->KeyScale);
    // With all three boxes equal, the next SweepBounds measures motion from this pose and not from
    // a box of an earlier mesh.
    State.PrevBounds = State.SweptBounds = State.Bounds;
}

void Y3DInitialPose(Y3DMESHSTATE& State)
{
    // The vertices are needed only while the pose is made; they are emptied again at the end, and
    // the bounds are what remains of them.
    State.PosedVerts.Init(1, State.Mesh->VertexCount);
    if (Y3DHasFullBodyAnim(State))
    {
        Y3DANIMGROUPSTATE& FullBody = State.GroupStates[0];
        FullBody.AnimName = State.Mesh->AnimInfos[0].Name;
        FullBody.AnimIndex = 0;
        FullBody.Time = 0.0f;
        FullBody.AnimType = Y3DDefaultAnimType(*State.Mesh, 0);
    }
    Y3DPoseAndBound(State);
    State.PosedVerts.Empty();
}

// Fills MeshObject and MeshData of each alternative mesh, which the animation and IK chain
// searches read, so it runs before the remapping. A mesh already in memory is used before one is
// loaded, and one that can't be found or has no skeletal data ends in an error.
void Y3DResolveAltMeshes(UMesh* Mesh)
{
    if (!Mesh || !Mesh->SkeletalMesh)
        return;
    Y3DTARRAY<Y3DALTMESH>& AltMeshes = Mesh->SkeletalMesh->AltMeshes;
    for (int32_t i = 0; i < AltMeshes.Count; i++)
    {
        Y3DALTMESH& Alt = AltMeshes[i];
        auto* Found = static_cast<UMesh*>(UObject::FindObject(UMesh::StaticClass(), OUTER_ANY, Alt.Name.Text));
        if (!Found)
        {
            try
            {
                Found = static_cast<UMesh*>(UObject::LoadObject(UMesh::StaticClass(), nullptr, Alt.Name.Text, nullptr,
                    LOAD_NoWarnDevice, nullptr));
            }
            catch (const char*)
            {
                // A failed load is turned into a null result, so that the error below reports it
                // with the mesh's name.
                Found = nullptr;
            }
        }
        if (!Found || !Found->SkeletalMesh)
            appThrowf("ERROR - Couldn't find AltMesh '%s', or mesh is not a Y3DMesh.", Alt.Name.Text);
        Alt.MeshObject = Found;
        Alt.MeshData = Found->SkeletalMesh;
    }
}

void Y3DActorInit(AActor* Actor)
{
    Y3DCheckNotDeleted(Actor, INIT_LINE);
    UMesh* Mesh = Actor->Mesh;
    UY3DMESHSTATE* State = Actor->Y3DOurMeshState;
    // bLinked is set at the end of Y3DRelinkMeshState, so an actor already linked is not reset to
    // its first pose by a second call.
    if (!Mesh || !Mesh->SkeletalFlag || !Mesh->SkeletalMesh || !State || State->bLinked)
        return;
    Y3DRelinkMeshState(Actor);
    TakeMeshSkins(Actor, Mesh);
    Y3DInitialPose(*State);
}

void Y3DRelinkMeshState(AActor* Actor)
{
    Y3DCheckNotDeleted(Actor, RELINK_LINE);
    UMesh* Mesh = Y3DSkeletalMeshOf(Actor);
    if (!Mesh)
        return;
    Y3DResolveAltMeshes(Mesh);
    UY3DMESHSTATE& State = *CreateMissingState(Actor);
    State.ActorOwner = Actor;
    // An empty stored name means the state was never tied to a mesh: it is neither warned about
    // nor cleared.
    if (State.MeshName.Len() > 0 && !SameName(State.MeshName, Mesh->GetName()))
    {
        WarnOtherMesh(Actor);
        ClearState(State);
    }
    // The remapping steps below read State.Mesh and the new node tree, so the rebuild comes first.
    RebuildForMesh(State, Mesh);
    Y3DRemapGroupStates(State);
    Y3DRemapIkTargets(State);
    Y3DRemapAttachStates(State);
    // A different owner name is only reported; the state is kept and takes the current name below.
    if (State.OwnerName.Len() > 0 && !SameName(State.OwnerName, Actor->GetName()))
    {
        GWarn->Logf("MeshState for '%s' was initialised for a different named actor than the one currently being "
                    "referenced.", Actor->GetName());
        GWarn->Log("This should not happen.");
    }
    State.OwnerName = Actor->GetName();
    State.AnimEndCallback = Y3DAnimEndCallback;
    State.PrevPosedCount = State.PosedCount = 0;
    // Valid groups run from 0 to Count - 1: with 3 groups a saved 3 falls back to 0, while 2 is
    // kept.
    if (State.FinishAnimGroup != 0 && State.FinishAnimGroup >= State.Mesh->Groups.Count)
        State.FinishAnimGroup = 0;
    // Records are matched against State.IKTargets, so this has to follow Y3DRemapIkTargets.
    Y3DRemapIkRecords(State);
    // -1 stands for no last sequence and is also the fallback for an index the current mesh no
    // longer has.
    if (State.LastAnimSequence != -1 && State.LastAnimSequence >= State.Mesh->AnimInfos.Count)
        State.LastAnimSequence = -1;
    Y3DSyncActorAnimation(Actor);
    Y3DInitialPose(State);
    State.bLinked = 1;
}

// Returns at once while the stored mesh name still matches, so it can be called before every draw.
// Otherwise it creates a missing state or moves the existing one to the new mesh with SetMesh.
// Unlike the relink, it does not go through the remapping by name and does not set bLinked.
void Y3DValidateMeshState(AActor* Actor)
{
    Y3DCheckNotDeleted(Actor, VALIDATE_LINE);
    UMesh* Mesh = Y3DSkeletalMeshOf(Actor);
    if (!Mesh)
        return;
    UY3DMESHSTATE* Existing = Actor->Y3DOurMeshState;
    if (Existing && SameName(Existing->MeshName, Mesh->GetName()))
        return;
    Y3DResolveAltMeshes(Mesh);
    UY3DMESHSTATE& State = *CreateMissingState(Actor);
    // The pose belongs to the previous mesh; Y3DBuildSkinnedVerts sets the flag again once it has
    // written vertices.
    State.bHasPose = 0;
    State.MeshName = Mesh->GetName();
    State.SetMesh(Mesh->SkeletalMesh);
    State.OwnerName = Actor->GetName();
    State.AnimEndCallback = Y3DAnimEndCallback;
    Y3DSyncActorAnimation(Actor);
    if (Y3DHasFullBodyAnim(State))
        State.GroupStates[0].AnimType = Y3DDefaultAnimType(*State.Mesh, 0);
    Y3DPoseAndBound(State);
}
