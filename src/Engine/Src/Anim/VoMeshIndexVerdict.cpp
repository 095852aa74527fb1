// The index verdicts of the meshes the renderer has checked since their data last changed.
// Keyed by address: an entry leaves with its mesh (UMesh::Destroy), so a later mesh at the same
// address starts unchecked.
#include "VoMeshIndexVerdict.h"

#include "VoMesh.h"

namespace
{
TMap<const UMesh*, EMeshIndexVerdict>& Verdicts()
{
    // Never destroyed: its storage comes from the program's allocator, which may be gone by the
    // time static destructors run.
    static auto& Map = *new TMap<const UMesh*, EMeshIndexVerdict>;
    return Map;
}
} // namespace

EMeshIndexVerdict MeshIndexVerdict(const UMesh& Mesh)
{
    const EMeshIndexVerdict* Verdict = Verdicts().Find(&Mesh);
    return Verdict ? *Verdict : EMeshIndexVerdict::Unchecked;
}

void SetMeshIndexVerdict(const UMesh& Mesh, EMeshIndexVerdict Verdict)
{
    Verdicts().Set(&Mesh, Verdict);
}

void ForgetMeshIndexVerdict(const UMesh& Mesh)
{
    Verdicts().Remove(&Mesh);
}
