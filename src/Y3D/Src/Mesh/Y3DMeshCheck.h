// The check that ends every read of a mesh block.
#pragma once

#include "CoreTypes.h"

class FArchive;
struct Y3DMESH;

// The most passes a chain's IK solve may make over its joints: two are the exporter's default
// and a few tens already converge on any chain a model has; more is damaged data, which would
// stall every solve.
inline constexpr int32_t Y3D_MAX_IK_ITERATIONS = 1000;

// Checks every stored index against the list it points into (at data version 7 and below
// also what deriving the FX vertices reads), and the counts posing trusts: `VertexCount`
// against the vertex records the mesh holds, each IK chain's `Iterations` against
// Y3D_MAX_IK_ITERATIONS. On the first failure it logs the mesh, the field
// and the index, sets the archive's error and returns false.
bool Y3DCheckMeshIndices(FArchive& Ar, const Y3DMESH& Mesh, int32_t Version);
