// What the engine's skeletal animation sources share: the checks every entry point makes, the
// initial pose of a state and the remapping of a loaded state onto its current mesh.
#pragma once

#include "Y3DEngine.h"

class UMesh;

// The source name that the entry points' assertions report.
inline constexpr const char* Y3D_ENGINE_SOURCE = "Y3DEngine";

// Asserts that the actor is not being deleted, reporting Line of the animation glue.
void Y3DCheckNotDeleted(const AActor* Actor, int32_t Line);

// The actor's mesh when it carries skeletal data; null otherwise.
UMesh* Y3DSkeletalMeshOf(const AActor* Actor);

// The full-body group may take an animation: the mesh has groups and animations, and the
// state a group state for it.
bool Y3DHasFullBodyAnim(const Y3DMESHSTATE& State);
// 2 (vertex animation) when the animation has vertex keys, else 1 (skeletal).
int32_t Y3DDefaultAnimType(const Y3DMESH& Mesh, int32_t Anim);
// The vertex-animation bounds come in key units: scaled to model units.
void Y3DScaleKeyBounds(Y3DBOX3& Bounds, float KeyScale);
// Poses the skeleton and the vertices, and starts the bounds' history from the pose.
void Y3DPoseAndBound(Y3DMESHSTATE& State);
// The pose of a freshly linked state: the full-body group at the start of animation 0.
void Y3DInitialPose(Y3DMESHSTATE& State);

// The remapping of a relink, each step onto the state's current mesh (Y3DMeshStateRemap.cpp).
void Y3DRemapGroupStates(Y3DMESHSTATE& State);
void Y3DRemapIkTargets(Y3DMESHSTATE& State);
void Y3DRemapAttachStates(Y3DMESHSTATE& State);
void Y3DRemapIkRecords(UY3DMESHSTATE& State);
