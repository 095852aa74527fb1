// What meshes with skeletal data ask of the animation library: posed vertices and the bounds
// of the owner's mesh state.
#pragma once

#include "VoMath.h"

class AActor;
class UMesh;
class UY3DMESHSTATE;

// The posed vertices of a skeletal mesh for the owner's animation, as a mesh poses its frames;
// LodFlag 1 for a level-of-detail mesh, whose VertexCount is the request in and out.
void Y3DBuildSkinnedVerts(UMesh* Mesh, AActor* Owner, FCoords& Coords, FVector* Result, int32_t Size,
                          UY3DMESHSTATE* State, int32_t LodFlag, int32_t* VertexCount);

// The six bounds values a, b, c, d, e, f of the state, in the library's axes.
void Y3DMeshStateBounds(const UY3DMESHSTATE* State, float (&Bounds)[6]);
