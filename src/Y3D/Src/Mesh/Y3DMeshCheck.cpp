#include "Y3DMeshCheck.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "VoName.h"
#include "VoOutputDevice.h"
#include "Y3DMesh.h"

namespace
{
// Room for the owner part of a field's name in a report.
constexpr int32_t OwnerSize = 128;

// Reports indices that fall outside their list; remembers only that one did.
class FIndexChecker
{
public:
    FIndexChecker(FArchive& InAr, const Y3DMESH& InMesh) : Ar(InAr), Mesh(InMesh) {}

    // Index must lie in [0, Limit); the printf-style Field names it ("Triangles[3].Corners[1]")
    // and is formatted only for the report.
    bool Check(int32_t Index, int32_t Limit, const char* Field, ...) VO_PRINTF(4, 5)
    {
        if (Index >= 0 && Index < Limit)
            return true;
        char FieldText[256];
        va_list Args;
        va_start(Args, Field);
        std::vsnprintf(FieldText, sizeof(FieldText), Field, Args);
        va_end(Args);
        GLog->Logf(NAME_Warning, "Y3D mesh %s: %s is %i, outside 0..%i", Mesh.Name.Text, FieldText, Index, Limit - 1);
        Ar.Error = 1;
        return false;
    }

    // Every value of List lies in [0, Limit).
    bool CheckAll(const Y3DTARRAY<int32_t>& List, int32_t Limit, const char* Owner, const char* Field)
    {
        for (int32_t i = 0; i < List.Count; i++)
            if (!Check(List[i], Limit, "%s%s[%i]", Owner, Field, i))
                return false;
        return true;
    }

    FArchive& Ar;
    const Y3DMESH& Mesh;
};

bool CheckBone(FIndexChecker& Checker, const Y3DBONE& Bone)
{
    const Y3DMESH& Mesh = Checker.Mesh;
    char Owner[OwnerSize];
    std::snprintf(Owner, sizeof(Owner), "bone %s.", Bone.Name.Text);
    if (!Checker.CheckAll(Bone.VertexIndices, Mesh.VertexCount, Owner, "VertexIndices")
        || !Checker.CheckAll(Bone.FxVertSlots, Bone.WeightedVertexCount(), Owner, "FxVertSlots")
        || !Checker.CheckAll(Bone.FxVertTargets, Mesh.FxVertIndices.Count, Owner, "FxVertTargets"))
        return false;
    for (int32_t i = 0; i < Bone.Children.Count; i++)
        if (!CheckBone(Checker, Bone.Children[i]))
            return false;
    return true;
}

bool CheckTriangles(FIndexChecker& Checker)
{
    const Y3DMESH& Mesh = Checker.Mesh;
    for (int32_t i = 0; i < Mesh.Triangles.Count; i++)
        for (int32_t Corner = 0; Corner < 3; Corner++)
            if (!Checker.Check(Mesh.Triangles[i].Corners[Corner], Mesh.TriVertices.Count, "Triangles[%i].Corners[%i]",
                    i, Corner))
                return false;
    for (int32_t i = 0; i < Mesh.TriVertices.Count; i++)
        if (!Checker.Check(Mesh.TriVertices[i].Vertex, Mesh.VertexCount, "TriVertices[%i].Vertex", i))
            return false;
    return true;
}

// Old data derives the FX vertices from every attach point's triangle, whatever its kind.
bool CheckAttachPoints(FIndexChecker& Checker, int32_t Version)
{
    const Y3DMESH& Mesh = Checker.Mesh;
    for (int32_t i = 0; i < Mesh.AttachPoints.Count; i++)
    {
        const Y3DATTACHPT& Point = Mesh.AttachPoints[i];
        if ((Point.Kind == Y3DATTACH_Triangle || Version <= 7)
            && !Checker.Check(Point.Triangle, Mesh.Triangles.Count, "AttachPoints[%i].Triangle", i))
            return false;
    }
    return true;
}

// Every vertex of a mesh is a corner of a triangle, weighted by a bone, moved by a vertex key
// or by a skin animation: a count above all those records together names vertices the mesh
// holds nothing for, and posing would still make room for each of them.
int64_t BoneVertexRecords(const Y3DBONE& Bone)
{
    int64_t Records = Bone.VertexIndices.Count;
    for (int32_t i = 0; i < Bone.Children.Count; i++)
        Records += BoneVertexRecords(Bone.Children[i]);
    return Records;
}

int64_t VertexRecords(const Y3DMESH& Mesh)
{
    int64_t Records = int64_t{Mesh.TriVertices.Count} + BoneVertexRecords(Mesh.RootBone);
    int32_t LongestKey = 0;
    for (int32_t i = 0; i < Mesh.MeshAnims.Count; i++)
        for (int32_t k = 0; k < Mesh.MeshAnims[i].Keys.Count; k++)
            LongestKey = std::max(LongestKey, Mesh.MeshAnims[i].Keys[k].Packed.Count);
    for (int32_t i = 0; i < Mesh.SkinAnims.Count; i++)
        Records += Mesh.SkinAnims[i].Vertices.Count;
    return Records + LongestKey;
}

bool CheckIKChains(FIndexChecker& Checker)
{
    const Y3DMESH& Mesh = Checker.Mesh;
    for (int32_t i = 0; i < Mesh.IKChains.Count; i++)
        if (!Checker.Check(Mesh.IKChains[i].Iterations, Y3D_MAX_IK_ITERATIONS + 1, "IKChains[%i].Iterations", i))
            return false;
    return true;
}

// A skin animation without keys is never applied; its attach point is not looked at.
bool CheckSkinAnims(FIndexChecker& Checker)
{
    const Y3DMESH& Mesh = Checker.Mesh;
    for (int32_t i = 0; i < Mesh.SkinAnims.Count; i++)
    {
        const Y3DSKINANIM& Anim = Mesh.SkinAnims[i];
        if (Anim.Keys.Count > 0
            && !Checker.Check(Anim.AttachPoint, Mesh.AttachPoints.Count, "SkinAnims[%i].AttachPoint", i))
            return false;
        char Owner[OwnerSize];
        std::snprintf(Owner, sizeof(Owner), "SkinAnims[%i].", i);
        if (!Checker.CheckAll(Anim.Vertices, Mesh.VertexCount, Owner, "Vertices"))
            return false;
    }
    return true;
}
}

bool Y3DCheckMeshIndices(FArchive& Ar, const Y3DMESH& Mesh, int32_t Version)
{
    FIndexChecker Checker(Ar, Mesh);
    const int32_t VertexLimit = static_cast<int32_t>(std::min<int64_t>(VertexRecords(Mesh), INT_MAX - 1) + 1);
    if (!Checker.Check(Mesh.VertexCount, VertexLimit, "VertexCount"))
        return false;
    // Deriving the FX positions of old data reads MeshAnims[i] for every animation info.
    if (Version <= 7 && !Checker.Check(Mesh.AnimInfos.Count, Mesh.MeshAnims.Count + 1, "the count of AnimInfos"))
        return false;
    return CheckTriangles(Checker) && Checker.CheckAll(Mesh.FxVertIndices, Mesh.VertexCount, "", "FxVertIndices")
        && CheckAttachPoints(Checker, Version) && CheckSkinAnims(Checker) && CheckBone(Checker, Mesh.RootBone)
        && CheckIKChains(Checker);
}
