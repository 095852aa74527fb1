// The engine side of skeletal animation: tying an actor's mesh state to its actor and mesh,
// and bringing it up to date once a level tick.
//
// Spawning gives a new actor its state (`Y3DActorInit`); map loading resolves every skeletal
// mesh's alternative meshes and relinks every loaded state (`Y3DRelinkMeshState`), which keeps
// what still applies to the current mesh and drops the rest; drawing validates the state
// (rebuilding it when the actor's mesh changed) and updates it before it asks the mesh for its
// posed vertices (Y3DSkinning.h).
#pragma once

#include "Y3DMeshStateObject.h"

class AActor;
class ULevel;
class UMesh;

// Looks every alternative mesh of a skeletal mesh up by name and links it; one that is missing
// or has no skeletal data is a thrown error.
void Y3DResolveAltMeshes(UMesh* Mesh);

// The first relink and initial pose of a spawned actor's state; nothing once it is linked.
void Y3DActorInit(AActor* Actor);
// Ties the actor's state (made when missing) to its current mesh and name, remapping group
// states, IK targets, attachments and IK records by name.
void Y3DRelinkMeshState(AActor* Actor);
// Rebuilds the state when the actor's mesh is not the one it was built for.
void Y3DValidateMeshState(AActor* Actor);

// Once per level no-pause time: the actor's animation properties into the full-body group,
// the head animation event, IK targets, FX vertices and attached actors.
void Y3DUpdateAnimationState(AActor* Actor);
// The full-body group takes the actor's AnimSequence, AnimFrame, TweenRate and AnimType, and
// the skeleton is posed.
void Y3DSyncActorAnimation(AActor* Actor);
// The script's IK records become the library's targets, which are then solved.
void Y3DApplyIkTargets(AActor* Actor);
// Moves every actor attached to this one to its attach point.
void Y3DUpdateAttachments(AActor* Actor);
// Called by the library when a play-once group ends: the owner's "Y3DAnimEnd" event.
void Y3DAnimEndCallback(Y3DMESHSTATE* State, const Y3DSTRING& OwnerName, const Y3DSTRING& GroupName);

// A dying actor's attachments: the actors attached to it that it owns, or that have no owner,
// are destroyed; no other state keeps pointing at its state or following it with an IK record.
// Called for every dying actor, with a state or not.
void DestroyMeshStateAttachments(ULevel* Level, AActor* Actor);

// Where an animation name is found, without regard to case: in the mesh (source 0) or its k-th
// alternative mesh (source k); index -1 when nowhere. Allocates nothing.
struct FY3DAnimLocation
{
    int32_t Index = -1;
    int32_t Source = 0;
    const Y3DMESH* Mesh = nullptr;
};
FY3DAnimLocation Y3DFindAnimByName(const Y3DMESH& Mesh, const char* Name);
