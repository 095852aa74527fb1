// The check that ends every read of a mesh block.
#pragma once

#include "CoreTypes.h"

class FArchive;
struct Y3DMESH;

// Checks every stored index against the list it points into (at data version 7 and below
// also what deriving the FX vertices reads). On the first failure it logs the mesh, the field
// and the index, sets the archive's error and returns false.
bool Y3DCheckMeshIndices(FArchive& Ar, const Y3DMESH& Mesh, int32_t Version);
