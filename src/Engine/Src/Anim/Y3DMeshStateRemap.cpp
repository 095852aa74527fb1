// A loaded state onto its current mesh: group states, IK targets and attachments are matched
// by name (case-sensitively), so that a mesh that gained or lost groups, chains or attach
// points keeps what still exists; records naming what is gone are dropped.
#include <cstring>

#include "VoActor.h"
#include "VoMesh.h"
#include "VoText.h"
#include "Y3DEnginePrivate.h"

namespace
{
constexpr int32_t GROUP_GROW_BY = 10;
constexpr int32_t IK_GROW_BY = 10;

// The mesh's own chains, then those of each alternative mesh, in order.
template<class TVisit> void ForEachChain(const Y3DMESH& Mesh, TVisit Visit)
{
    // The visiting order fixes each chain's index in the target array, and IK records store that
    // index, so changing the order changes what a TargetIndex means.
    for (int32_t j = 0; j < Mesh.IKChains.Count; j++)
        Visit(Mesh, j);
    for (int32_t a = 0; a < Mesh.AltMeshes.Count; a++)
    {
        const Y3DMESH* Alt = Mesh.AltMeshes[a].MeshData;
        // An alternative mesh without data is skipped and takes up no indices.
        for (int32_t m = 0; Alt && m < Alt->IKChains.Count; m++)
            Visit(*Alt, m);
    }
}

// Walks the chains twice, first to count and then to fill. With 2 chains of its own and
// alternatives of 3 and 1, a mesh gets 6 targets: the alternatives start at indices 2 and 5.
// ChainIndex counts within ChainMesh, not within this array.
void InitIkTargets(Y3DTARRAY<Y3DIKTARGET>& Targets, const Y3DMESH& Mesh)
{
    int32_t Count = 0;
    ForEachChain(Mesh, [&Count](const Y3DMESH&, int32_t) { Count++; });
    Targets.Init(IK_GROW_BY, Count);
    int32_t Next = 0;
    ForEachChain(Mesh, [&Targets, &Next](const Y3DMESH& ChainMesh, int32_t Chain) {
        Y3DIKTARGET& Target = Targets[Next++];
        Target.ChainName = ChainMesh.IKChains[Chain].Name;
        Target.ChainMesh = &ChainMesh;
        Target.ChainIndex = Chain;
    });
}

// A null mesh has no attach points, so a child without skeletal data loses its attachment.
bool HasAttachPoint(const Y3DMESH* Mesh, const Y3DSTRING& Name)
{
    for (int32_t i = 0; Mesh && i < Mesh->AttachPoints.Count; i++)
        if (Mesh->AttachPoints[i].Name == Name)
            return true;
    return false;
}

AActor* FindActorNamed(const Y3DSTRING& Name)
{
    return static_cast<AActor*>(UObject::FindObject(AActor::StaticClass(), OUTER_ANY, Name.Text));
}

// An attachment stays while its child exists and both its points are on the meshes.
bool LinkAttachState(Y3DATTACHSTATE& Attach, const Y3DMESH& HostMesh)
{
    AActor* Child = FindActorNamed(Attach.ChildName);
    if (!Child)
        return false;
    // The child's state is looked up afresh by the child's name on each relink.
    Attach.ChildState = Child->Y3DOurMeshState;
    const UMesh* ChildMesh = Y3DSkeletalMeshOf(Child);
    return HasAttachPoint(&HostMesh, Attach.HostAttachPoint)
        && HasAttachPoint(ChildMesh ? ChildMesh->SkeletalMesh : nullptr, Attach.ChildAttachPoint);
}

// A record stays while its chain exists and, when it follows an actor, that actor exists.
bool LinkIkRecord(Y3DIKTARVEX& Record, const Y3DTARRAY<Y3DIKTARGET>& Targets)
{
    // The first match wins, so a chain of the mesh itself is preferred to one of the same name in
    // an alternative mesh.
    int32_t Found = -1;
    for (int32_t i = 0; i < Targets.Count && Found < 0; i++)
        if (Targets[i].ChainName == Record.ChainName)
            Found = i;
    if (Found < 0)
        return false;
    Record.TargetIndex = Found;
    // A record without an actor name follows nobody, so its chain alone is enough to keep it.
    if (Record.TargetActorName.Len() == 0)
        return true;
    Record.TargetActor = FindActorNamed(Record.TargetActorName);
    return Record.TargetActor != nullptr;
}
} // namespace

FY3DAnimLocation Y3DFindAnimByName(const Y3DMESH& Mesh, const char* Name)
{
    // Source 0 is the mesh itself and Source n is AltMeshes[n - 1], so 2 means the second
    // alternative. The first match in that order wins. Case is ignored here, unlike in the
    // matching of group and chain names.
    for (int32_t Source = 0; Source <= Mesh.AltMeshes.Count; Source++)
    {
        const Y3DMESH* Searched = Source == 0 ? &Mesh : Mesh.AltMeshes[Source - 1].MeshData;
        for (int32_t i = 0; Searched && i < Searched->AnimInfos.Count; i++)
            if (appStricmp(Searched->AnimInfos[i].Name.Text, Name) == 0)
                return {i, Source, Searched};
    }
    return {};
}

// Builds a new array with one state per mesh group, then copies in each old state whose group name
// matches and whose animation is still found. A group whose animation is gone keeps only its name
// and otherwise starts from defaults.
void Y3DRemapGroupStates(Y3DMESHSTATE& State)
{
    const Y3DMESH& Mesh = *State.Mesh;
    const int32_t G = Mesh.Groups.Count;
    Y3DTARRAY<Y3DANIMGROUPSTATE>& Old = State.GroupStates;
    const int32_t N = Old.Count;
    Y3DTARRAY<Y3DANIMGROUPSTATE> New;
    // With 5 old states and 3 mesh groups the array holds 5, and the last loop copies old states 3
    // and 4 across by index; with 2 old states and 3 groups it holds 3.
    New.Init(GROUP_GROW_BY, N > G ? N : G);
    for (int32_t j = 0; j < G; j++)
        New[j].GroupName = Mesh.Groups[j].Name;
    for (int32_t i = 0; i < N; i++)
    {
        for (int32_t j = 0; j < G; j++)
        {
            if (!(Old[i].GroupName == New[j].GroupName))
                continue;
            const FY3DAnimLocation Found = Y3DFindAnimByName(Mesh, Old[i].AnimName.Text);
            if (Found.Index < 0)
                continue;
            // Source and index are refreshed before the copy, because the animation may have moved
            // within the mesh or to an alternative one.
            Old[i].AnimSource = Found.Source;
            Old[i].AnimIndex = Found.Index;
            New[j] = Old[i];
        }
    }
    for (int32_t i = G; i < N; i++)
        New[i] = Old[i];
    State.GroupStates = New;
    State.GroupStates.GrowBy = GROUP_GROW_BY;
    // Nodes cached by the old states belong to the tree just rebuilt.
    for (int32_t i = 0; i < State.GroupStates.Count; i++)
    {
        Y3DANIMGROUPSTATE& Group = State.GroupStates[i];
        // Without an inherit bone name there is no node to look up, and the pointer is cleared.
        Group.InheritNode = Group.InheritBoneName.Len() > 0 ? State.RootNode.Find(Group.InheritBoneName) : nullptr;
    }
}

void Y3DRemapIkTargets(Y3DMESHSTATE& State)
{
    if (State.IKTargets.Count == 0)
    {
        InitIkTargets(State.IKTargets, *State.Mesh);
        return;
    }
    // The new set is built aside because the old targets are still being read from the state.
    Y3DTARRAY<Y3DIKTARGET> New;
    InitIkTargets(New, *State.Mesh);
    for (int32_t i = 0; i < State.IKTargets.Count; i++)
    {
        const Y3DIKTARGET& Old = State.IKTargets[i];
        for (int32_t j = 0; j < New.Count; j++)
        {
            if (!(New[j].ChainName == Old.ChainName))
                continue;
            // Only the settings are carried over. ChainMesh and ChainIndex stay as InitIkTargets
            // set them, since a chain of the same name may now sit at another index or in another
            // mesh.
            New[j].Active = Old.Active;
            New[j].ResetChain = Old.ResetChain;
            New[j].TargetKind = Old.TargetKind;
            New[j].Target = Old.Target;
            New[j].BlendWeight = Old.BlendWeight;
        }
    }
    State.IKTargets = New;
}

void Y3DRemapAttachStates(Y3DMESHSTATE& State)
{
    // The index advances only when an entry stays, because a removal moves the next entry into the
    // same place.
    for (int32_t i = 0; i < State.AttachStates.Count;)
    {
        if (LinkAttachState(State.AttachStates[i], *State.Mesh))
            i++;
        else
            State.AttachStates.RemoveAt(i);
    }
}

// Also sets each kept record's TargetIndex and followed actor, which Y3DApplyIkTargets relies on.
void Y3DRemapIkRecords(UY3DMESHSTATE& State)
{
    for (int32_t i = 0; i < State.IkTargetRecords.Count;)
    {
        if (LinkIkRecord(State.IkTargetRecords[i], State.IKTargets))
            i++;
        else
            State.IkTargetRecords.RemoveAt(i);
    }
}
