// The index data of a mesh is package data: before a draw follows it, every corner, link,
// wedge, material and collapse target must lie inside the arrays it names. A mesh that fails is
// not drawn, and is named once. The vertex mesh's triangle arrays load lazily, on the first
// pose, so the check is made at the first draw after the data arrived or changed; the verdict
// stays with the mesh (VoMeshIndexVerdict.h) until then, and later draws only look it up.
#include "Mesh/VoMeshDraw.h"
#include "VoMesh.h"
#include "VoMeshIndexVerdict.h"

namespace
{
// Each walk ORs its verdicts into one word without an early exit or a branch: the OR is the
// only step one element waits on, and the compiler takes the links four at a time.
bool VertexMeshSound(const UMesh& Mesh)
{
    const int32_t Verts = Mesh.VertsPerFrame;
    const int32_t Tris = Mesh.Triangles.Num(), Links = Mesh.VertexLinks.Num(), Connects = Mesh.Connections.Num();
    if (Tris && Connects < Verts)
        return false;
    const FMeshTri* Triangles = Mesh.Triangles.GetData();
    uint32_t Past = 0;
    for (int32_t t = 0; t < Tris; t++)
        for (uint16_t v : Triangles[t].VertexIndex)
            Past |= static_cast<uint32_t>(v >= Verts);
    const FMeshVertConnect* Connections = Mesh.Connections.GetData();
    for (int32_t v = 0; v < Connects; v++)
    {
        const FMeshVertConnect& C = Connections[v];
        Past |= static_cast<uint32_t>((C.ConnectValueA | C.ConnectValueB) < 0);
        Past |= static_cast<uint32_t>(int64_t(C.ConnectValueA) + C.ConnectValueB > Links);
    }
    const int32_t* LinkData = Mesh.VertexLinks.GetData();
    for (int32_t l = 0; l < Links; l++) // unsigned: a negative link counts as past every triangle
        Past |= static_cast<uint32_t>(static_cast<uint32_t>(LinkData[l]) >= static_cast<uint32_t>(Tris));
    return Past == 0;
}

bool FacesSound(const TArray<FLodFace>& Faces, int32_t Corners, int32_t Materials)
{
    for (int32_t f = 0; f < Faces.Num(); f++)
    {
        const FLodFace& Face = Faces(f);
        if (Face.MaterialIndex >= Materials)
            return false;
        for (uint16_t w : Face.WedgeIndex)
            if (w >= Corners)
                return false;
    }
    return true;
}

bool LodMeshSound(const ULodMesh& Mesh)
{
    const int32_t Model = Mesh.ModelVertCount;
    if (Model < 0 || Mesh.SpecialVertCount < 0 || Mesh.FaceLevels.Num() < Mesh.Faces.Num() ||
        Mesh.CollapseWedges.Num() < Mesh.Wedges.Num() || (Mesh.CollapsePoints.Num() && Mesh.CollapsePoints.Num() < Model))
        return false;
    if (!FacesSound(Mesh.Faces, Mesh.Wedges.Num(), Mesh.Materials.Num()) ||
        !FacesSound(Mesh.SpecialFaces, Mesh.SpecialVertCount, 0x10000))
        return false;
    for (int32_t w = 0; w < Mesh.Wedges.Num(); w++)
        if (Mesh.Wedges(w).VertexIndex >= Model || Mesh.CollapseWedges(w) >= Mesh.Wedges.Num())
            return false;
    for (int32_t v = 0; v < Mesh.CollapsePoints.Num(); v++)
        if (Mesh.CollapsePoints(v) >= Model)
            return false;
    return true;
}
} // namespace

bool MeshIndicesSound(UMesh& Mesh)
{
    // A lazy array that leaves memory comes back with the bytes it had, which the verdict saw.
    Mesh.Triangles.Load();
    Mesh.Connections.Load();
    Mesh.VertexLinks.Load();
    const EMeshIndexVerdict Known = MeshIndexVerdict(Mesh);
    if (Known != EMeshIndexVerdict::Unchecked)
        return Known == EMeshIndexVerdict::Sound;
    const auto* Lod = Cast<ULodMesh>(&Mesh);
    const bool Sound = Lod ? LodMeshSound(*Lod) : VertexMeshSound(Mesh);
    SetMeshIndexVerdict(Mesh, Sound ? EMeshIndexVerdict::Sound : EMeshIndexVerdict::Damaged);
    if (!Sound)
        GLog->Logf(NAME_Warning,
                   "Mesh %s is not drawn: its triangles, faces or links name elements it does not have",
                   Mesh.GetName());
    return Sound;
}
