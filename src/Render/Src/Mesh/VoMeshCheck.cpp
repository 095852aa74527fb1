// The index data of a mesh is package data: before a draw follows it, every corner, link,
// wedge, material and collapse target must lie inside the arrays it names. A mesh that fails is
// not drawn, and is named once. The vertex mesh's triangle arrays load lazily, on the first
// pose, which is why the check is made here and not by the loader.
#include "Mesh/VoMeshDraw.h"
#include "VoMesh.h"

namespace
{
TArray<const UMesh*> GRefusedMeshes; // compared, never followed

bool VertexMeshSound(const UMesh& Mesh)
{
    const int32_t Verts = Mesh.VertsPerFrame;
    for (int32_t t = 0; t < Mesh.Triangles.Num(); t++)
        for (uint16_t v : Mesh.Triangles(t).VertexIndex)
            if (v >= Verts)
                return false;
    if (Mesh.Triangles.Num() && Mesh.Connections.Num() < Verts)
        return false;
    for (int32_t v = 0; v < Mesh.Connections.Num(); v++)
    {
        const FMeshVertConnect& C = Mesh.Connections(v);
        if (C.ConnectValueA < 0 || C.ConnectValueB < 0 ||
            int64_t(C.ConnectValueA) + C.ConnectValueB > Mesh.VertexLinks.Num())
            return false;
    }
    for (int32_t l = 0; l < Mesh.VertexLinks.Num(); l++)
        if (Mesh.VertexLinks(l) < 0 || Mesh.VertexLinks(l) >= Mesh.Triangles.Num())
            return false;
    return true;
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
    Mesh.Triangles.Load();
    Mesh.Connections.Load();
    Mesh.VertexLinks.Load();
    const auto* Lod = Cast<ULodMesh>(&Mesh);
    if (Lod ? LodMeshSound(*Lod) : VertexMeshSound(Mesh))
        return true;
    for (int32_t i = 0; i < GRefusedMeshes.Num(); i++)
        if (GRefusedMeshes(i) == &Mesh)
            return false;
    GRefusedMeshes.AddItem(&Mesh);
    GLog->Logf(NAME_Warning, "Mesh %s is not drawn: its triangles, faces or links name elements it does not have",
               Mesh.GetName());
    return false;
}
