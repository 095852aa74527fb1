// The renderer checks a mesh's index data (triangle corners, vertex links, level-of-detail
// faces, wedges and collapses) before it follows it; the verdict is kept here, beside the mesh,
// until that data changes, so the check runs once per change instead of once per draw.
//
// Whatever changes the index data forgets the verdict: loading and saving the mesh (a level-of-
// detail mesh empties its triangles to save), destroying it (another mesh may take its
// address), and native code that edits the arrays in place, which must call
// ForgetMeshIndexVerdict. A lazy array unloaded and loaded again brings back the bytes the
// verdict saw, so that keeps it.
// Main thread only, as the meshes are.
#pragma once

#include <cstdint>

class UMesh;

enum class EMeshIndexVerdict : uint8_t
{
    Unchecked,
    Sound,
    Damaged,
};

EMeshIndexVerdict MeshIndexVerdict(const UMesh& Mesh);
void SetMeshIndexVerdict(const UMesh& Mesh, EMeshIndexVerdict Verdict);
void ForgetMeshIndexVerdict(const UMesh& Mesh);
