// What the skeletal animation natives of actors share: the state they work on, the lookups by
// the names scripts give, and their messages and trace.
//
// Every message is a script warning through the calling frame. Scripts pass names as engine
// names, matched by their text: groups, animations, bones, chains and attach points without
// regard to case, skin tags with it.
#pragma once

#include <cstdint>

#include "VoActor.h"
#include "VoNativeTrace.h"
#include "VoScript.h"
#include "Y3DMeshStateObject.h"

// The text most messages give when the actor has no linked state.
inline constexpr const char* Y3D_NO_STATE_TEXT =
    "No tarvex mesh or Y3D mesh, or Y3DOurMeshState not initialised properly";

// The actor's mesh state when it is tied to a skeletal mesh; null otherwise (no state, or one
// that no mesh was ever linked to).
UY3DMESHSTATE* Y3DLinkedStateOf(const AActor* Actor);
// The actor's skeletal mesh data, whatever its state; null for a mesh without it.
const Y3DMESH* Y3DMeshDataOf(const AActor* Actor);

// The first of the mesh's groups whose name matches, when the state holds a group state for
// it; -1 otherwise.
int32_t Y3DFindMeshGroup(const UY3DMESHSTATE& State, FName Group);
// The first skin-animation state (past the mesh's groups) whose tag equals Tag; -1 when none.
int32_t Y3DFindSkinState(const UY3DMESHSTATE& State, const char* Tag);
// The node of the named bone in the state's posed tree; null when there is none.
Y3DBONENODE* Y3DFindBoneNode(UY3DMESHSTATE& State, FName Bone);
// The first library IK target of that chain; -1 when none.
int32_t Y3DFindIkTarget(const UY3DMESHSTATE& State, FName Chain);
// The first engine-side IK record of that chain; -1 when none.
int32_t Y3DFindIkRecord(const UY3DMESHSTATE& State, FName Chain);

// "<Native>: <Text>" as a script warning.
void Y3DNativeWarn(FFrame& Stack, const char* Native, const char* Text);
