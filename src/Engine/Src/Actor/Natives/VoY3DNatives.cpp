// The lookups and messages the skeletal animation natives share (VoY3DNatives.h).
#include "VoY3DNatives.h"

#include <cstring>

#include "VoMesh.h"

namespace
{
bool SameTextNoCase(const Y3DSTRING& Stored, FName Name)
{
    // The stored name is library text rather than an engine name, so the two are compared as
    // strings.
    return appStricmp(Stored.Text, *Name) == 0;
}
}

UY3DMESHSTATE* Y3DLinkedStateOf(const AActor* Actor)
{
    UY3DMESHSTATE* State = Actor ? Actor->Y3DOurMeshState : nullptr;
    // The group and skin lookups below read State.Mesh without a null check, so a state without a
    // mesh counts as none here.
    return State && State->Mesh ? State : nullptr;
}

const Y3DMESH* Y3DMeshDataOf(const AActor* Actor)
{
    return Actor && Actor->Mesh ? Actor->Mesh->SkeletalMesh : nullptr;
}

int32_t Y3DFindMeshGroup(const UY3DMESHSTATE& State, FName Group)
{
    for (int32_t i = 0; i < State.Mesh->Groups.Count; i++)
    {
        // Group i of the mesh owns group state i. The first match decides: with 5 groups but 3
        // states, a match at 4 gives -1 and no later duplicate is tried.
        if (SameTextNoCase(State.Mesh->Groups[i].Name, Group))
            return i < State.GroupStates.Count ? i : -1;
    }
    return -1;
}

int32_t Y3DFindSkinState(const UY3DMESHSTATE& State, const char* Tag)
{
    // The result indexes GroupStates itself: with 3 groups and 5 states, only 3 and 4 are
    // searched.
    for (int32_t i = State.Mesh->Groups.Count; i < State.GroupStates.Count; i++)
    {
        if (std::strcmp(State.GroupStates[i].GroupName.Text, Tag) == 0)
            return i;
    }
    return -1;
}

Y3DBONENODE* Y3DFindBoneNode(UY3DMESHSTATE& State, FName Bone)
{
    return State.RootNode.Find(Y3DSTRING(*Bone));
}

int32_t Y3DFindIkTarget(const UY3DMESHSTATE& State, FName Chain)
{
    for (int32_t i = 0; i < State.IKTargets.Count; i++)
    {
        if (SameTextNoCase(State.IKTargets[i].ChainName, Chain))
            return i;
    }
    return -1;
}

int32_t Y3DFindIkRecord(const UY3DMESHSTATE& State, FName Chain)
{
    // This index is into IkTargetRecords and is found separately from the one into IKTargets, so
    // neither stands in for the other.
    for (int32_t i = 0; i < State.IkTargetRecords.Count; i++)
    {
        if (SameTextNoCase(State.IkTargetRecords[i].ChainName, Chain))
            return i;
    }
    return -1;
}

void Y3DNativeWarn(FFrame& Stack, const char* Native, const char* Text)
{
    Stack.Logf("%s: %s", Native, Text);
}
