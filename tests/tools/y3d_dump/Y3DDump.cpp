// y3d_dump: prints a skeletal mesh block's counts, names and bone tree, and re-saves it.
//
//   y3d_dump BLOCK [VERSION [OUT]]
//
// BLOCK holds a mesh block alone, in the layout of data VERSION (the newest when left out);
// OUT receives it again in the newest layout. Exit code 1 when the block does not read.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "FMallocAnsi.h"
#include "Y3DMesh.h"
#include "Y3DTestArchive.h"

namespace
{
// Prints a bone before its children and calls itself one level deeper for each, so the indentation
// shows the tree.
void PrintBone(const Y3DBONE& Bone, int32_t Depth)
{
    // The width applies to an empty string and so prints only spaces: 2 at depth 0, 6 at depth 2.
    std::printf("%*s%s (%i weighted vertices, %i tracks)\n", 2 + 2 * Depth, "", Bone.Name.Text,
        Bone.WeightedVertexCount(), Bone.Tracks.Count);
    for (int32_t i = 0; i < Bone.Children.Count; i++)
        PrintBone(Bone.Children[i], Depth + 1);
}

// Works for element types that have a Name with a Text. An empty list still prints its title and
// 0.
template<class T> void PrintNames(const char* Title, const Y3DTARRAY<T>& List)
{
    std::printf("%s %i:", Title, List.Count);
    for (int32_t i = 0; i < List.Count; i++)
        std::printf(" %s", List[i].Name.Text);
    std::printf("\n");
}

void PrintMesh(const Y3DMESH& Mesh)
{
    std::printf("Mesh \"%s\": %i vertices, key scale %g, animation scale %g\n", Mesh.Name.Text, Mesh.VertexCount,
        Mesh.KeyScale, Mesh.AnimScale);
    std::printf("Materials %i, triangles %i, triangle vertices %i, texture coordinates %i, FX vertices %i\n",
        Mesh.Materials.Count, Mesh.Triangles.Count, Mesh.TriVertices.Count, Mesh.TexCoords.Count,
        Mesh.FxVertIndices.Count);
    PrintNames("Textures", Mesh.Textures);
    std::printf("Animations %i:\n", Mesh.AnimInfos.Count);
    // AnimInfos leads, and the two key lists are matched to it by index. Either may be shorter:
    // with three infos and one entry in MeshAnims, the second and third animation show 0 vertex
    // keys.
    for (int32_t i = 0; i < Mesh.AnimInfos.Count; i++)
        std::printf("  %s: %g s, end mode %i, %i vertex keys, %i skin keys\n", Mesh.AnimInfos[i].Name.Text,
            Mesh.AnimInfos[i].Length, Mesh.AnimInfos[i].EndMode, i < Mesh.MeshAnims.Count ? Mesh.MeshAnims[i].Keys.Count : 0,
            i < Mesh.SkinAnims.Count ? Mesh.SkinAnims[i].Keys.Count : 0);
    PrintNames("Groups", Mesh.Groups);
    PrintNames("Events", Mesh.Events);
    PrintNames("IK chains", Mesh.IKChains);
    PrintNames("Attach points", Mesh.AttachPoints);
    PrintNames("Alternative meshes", Mesh.AltMeshes);
    PrintNames("Attach presets", Mesh.AttachPresets);
    std::printf("Bones:\n");
    PrintBone(Mesh.RootBone, 0);
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: y3d_dump BLOCK [VERSION [OUT]]\n");
        return 2;
    }
    static FMallocAnsi Malloc;
    Malloc.Init();
    // Set before the archive and the mesh are built, so that GMalloc is ready for them. Being
    // static, the allocator also outlives both when main returns.
    GMalloc = &Malloc;

    std::ifstream In(argv[1], std::ios::binary);
    // The braces matter: with parentheses this line would declare a function.
    FBytes Block{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    FY3DMemoryArchive Reader(std::move(Block));
    // Must come before the read, since the version decides the layout that is expected.
    Reader.SetY3DVersion(argc > 2 ? std::atoi(argv[2]) : Y3D_NEWEST_VERSION);
    Y3DMESH Mesh;
    Reader << Mesh;
    // Reading without an error is not enough. The block must also be used up to its last byte, as
    // a wrong version can stop early and leave some over.
    if (Reader.IsError() || Reader.Pos != Reader.TotalSize())
    {
        std::fprintf(stderr, "%s: not a mesh block of data version %i\n", argv[1], Reader.GetY3DVersion());
        return 1;
    }
    PrintMesh(Mesh);
    if (argc > 3)
    {
        // No version is set here, unlike for the reader, so the block is written in the newest
        // layout whatever it was read from.
        FY3DMemoryArchive Writer;
        Writer << Mesh;
        std::ofstream Out(argv[3], std::ios::binary);
        Out.write(reinterpret_cast<const char*>(Writer.Bytes.data()), static_cast<std::streamsize>(Writer.Bytes.size()));
    }
    return 0;
}
