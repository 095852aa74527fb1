#include <gtest/gtest.h>

#include <random>

#include "Mesh/Y3DMeshCheck.h"
#include "Y3DLogCapture.h"
#include "Y3DMeshTestSupport.h"

namespace
{
TEST(Y3DMeshTest, NewRecordsHoldTheirDefaults)
{
    Y3DMESH Mesh;
    ASSERT_EQ(Mesh.Groups.Count, 1);
    EXPECT_TRUE(Mesh.Groups[0].Name == "FullBody");
    EXPECT_EQ(Mesh.FxVertIndices.Unique, 1);
    EXPECT_EQ(Mesh.RootBone.GroupIndices.Count, 1);
    EXPECT_EQ(Mesh.RootBone.GroupIndices[0], 0);
    for (int32_t i = 0; i < 6; i++)
        EXPECT_EQ(Mesh.RootBone.JointLimits[i], i % 2 ? 0.5235988f : -0.5235988f);
    EXPECT_EQ(Mesh.RootBone.Parent, nullptr);
    EXPECT_EQ(Y3DANIMINFO().EndMode, 2);
    EXPECT_TRUE(Y3DANIMINFO().Group == "NOGROUP");
    EXPECT_TRUE(Y3DTEXTURE().Group == "NOGROUP");
    EXPECT_TRUE(Y3DEVENT().Arg1 == "NONACTIVE");
    EXPECT_EQ(Y3DMESHKEY().Bounds.Min.x, 1.0e30f);
    EXPECT_EQ(Y3DMESHKEY().Bounds.Max.z, -1.0e30f);
    EXPECT_EQ(Y3DUnpackPosition(0x7FF).x, -1.0f);
}

// The default mesh and its root bone against the bytes the independent writer made from the
// layout tables (checked in), compared by cmp.
TEST(Y3DMeshTest, DefaultMeshMatchesGoldenBytes)
{
    Y3DMESH Mesh;
    FY3DMemoryArchive MeshWriter;
    MeshWriter << Mesh;
    FY3DMemoryArchive BoneWriter;
    BoneWriter << Mesh.RootBone;
    ASSERT_EQ(MeshWriter.Bytes.size(), 506u);
    ASSERT_EQ(BoneWriter.Bytes.size(), 298u);
    const std::string Golden = ToolsDir() + "/../Y3D/Golden/";
    const std::string MeshPath = TempFile("DefaultMesh.bin"), BonePath = TempFile("DefaultBone.bin");
    WriteFileBytes(MeshPath, MeshWriter.Bytes);
    WriteFileBytes(BonePath, BoneWriter.Bytes);
    const FToolResult MeshCmp = RunCommand("cmp " + MeshPath + " " + Golden + "DefaultMesh.bin");
    const FToolResult BoneCmp = RunCommand("cmp " + BonePath + " " + Golden + "DefaultBone.bin");
    EXPECT_EQ(MeshCmp.ExitCode, 0) << MeshCmp.Output;
    EXPECT_EQ(BoneCmp.ExitCode, 0) << BoneCmp.Output;
    unlink(MeshPath.c_str());
    unlink(BonePath.c_str());
}

// What each data version carries of the fixture, and what the reader derives or keeps.
class Y3DMeshVersionTest : public testing::TestWithParam<int32_t>
{
};

TEST_P(Y3DMeshVersionTest, ReadsTheLayoutOfItsVersion)
{
    const int32_t V = GetParam();
    const FBytes Block = FixtureBlock(V);
    ASSERT_FALSE(Block.empty());
    Y3DMESH Mesh;
    const FY3DMemoryArchive Reader = LoadMesh(Block, Mesh, V);
    ASSERT_FALSE(Reader.IsError());
    EXPECT_EQ(Reader.Pos, static_cast<int32_t>(Block.size()));

    EXPECT_TRUE(Mesh.Name == "Fixture");
    EXPECT_EQ(Mesh.VertexCount, 5);
    EXPECT_EQ(Mesh.AnimScale, V >= 19 ? 0.5f : 1.0f);
    EXPECT_EQ(Mesh.Events.Count, V >= 2 ? 1 : 0);
    EXPECT_EQ(Mesh.AltMeshes.Count, V >= 11 ? 1 : 0);
    EXPECT_EQ(Mesh.AttachPresets.Count, V >= 14 ? 1 : 0);
    ASSERT_EQ(Mesh.Groups.Count, 2);
    EXPECT_TRUE(Mesh.Groups[1].Name == "Upper");

    // Textures: stored from 5 on, one per material before.
    ASSERT_EQ(Mesh.Materials.Count, 3);
    if (V >= 5)
    {
        ASSERT_EQ(Mesh.Textures.Count, 1);
        EXPECT_TRUE(Mesh.Textures[0].Name == "Skin");
    }
    else
    {
        ASSERT_EQ(Mesh.Textures.Count, 3);
        for (int32_t i = 0; i < 3; i++)
        {
            EXPECT_TRUE(Mesh.Textures[i].Name == Y3DSTRING("Mat%i", i).Text);
            EXPECT_TRUE(Mesh.Textures[i].Group == Y3DSTRING("Group%i", i).Text);
            EXPECT_EQ(Mesh.Textures[i].TexValue, 10 + i);
            EXPECT_EQ(Mesh.Materials[i].TextureIndex, i);
        }
    }
    EXPECT_EQ(Mesh.Materials[2].Param3, V >= 6 ? 5 : 0);
    EXPECT_TRUE(Mesh.Materials[2].Label == "Label2");

    // FX vertices: stored from 8 on, derived from the attach points' corners before.
    ASSERT_EQ(Mesh.FxVertIndices.Count, 4);
    for (int32_t j = 0; j < 4; j++)
        EXPECT_EQ(Mesh.FxVertIndices[j], j + 1);
    ASSERT_EQ(Mesh.MeshAnims.Count, 1);
    ASSERT_EQ(Mesh.MeshAnims[0].Keys.Count, 2);
    for (int32_t k = 0; k < 2; k++)
    {
        const Y3DMESHKEY& Key = Mesh.MeshAnims[0].Keys[k];
        EXPECT_EQ(Key.Packed.GrowBy, 64);
        ASSERT_EQ(Key.Packed.Count, 5);
        ASSERT_EQ(Key.FxPositions.Count, 4);
        for (int32_t j = 0; j < 4; j++)
            EXPECT_EQ(Key.FxPositions[j], (Y3DVECT3{(j + 1) * 0.25f, -(j + 1) * 0.25f, (2 * (j + 1) + k) * 0.5f}));
        EXPECT_EQ(Key.Bounds.Max.z, V >= 3 ? 8.0f + k : -1.0e30f);
    }

    // Skin animations: stored from 7 on (as vertex keys up to 20), one empty per vertex
    // animation before.
    ASSERT_EQ(Mesh.SkinAnims.Count, 1);
    const Y3DSKINANIM& Skin = Mesh.SkinAnims[0];
    if (V >= 7)
    {
        EXPECT_EQ(Skin.AttachPoint, 1);
        ASSERT_EQ(Skin.Keys.Count, 1);
        const Y3DTARRAY<Y3DVECT3>& Positions = Skin.Keys[0].Positions;
        ASSERT_EQ(Positions.Count, 2);
        EXPECT_EQ(Positions[1], (Y3DVECT3{-4.0f, 5.0f, -6.0f}));
        EXPECT_EQ(Positions.GrowBy, V >= 21 ? 64 : 1);
        EXPECT_EQ(Positions.Capacity, 2);
    }
    else
        EXPECT_EQ(Skin.Keys.Count, 0);

    // Bones: track flags from 15 on (any value but 0 is true), FX slots from 16, the
    // cylinder's ZValue from 9; rotations are compressed whatever their stored form.
    const Y3DBONE& Root = Mesh.RootBone;
    ASSERT_EQ(Root.Tracks.Count, 1);
    EXPECT_EQ(Root.Tracks[0].PosConstant, V >= 15);
    EXPECT_EQ(Root.Tracks[0].RotConstant, V >= 15);
    ASSERT_EQ(Root.Tracks[0].RotKeys.Count, 1);
    EXPECT_EQ(Root.Tracks[0].RotKeys[0].Rotation.XYZ, 1023u | (1023u << 11) | (511u << 22));
    EXPECT_EQ(Root.Tracks[0].RotKeys[0].Rotation.W, 65534);
    ASSERT_EQ(Root.Children.Count, 1);
    const Y3DBONE& Child = Root.Children[0];
    EXPECT_TRUE(Child.Name == "Child");
    EXPECT_EQ(Child.Parent, &Root);
    EXPECT_EQ(Child.Cylinder.ZValue, V >= 9 ? 0.75f : 0.0f);
    EXPECT_EQ(Child.FxVertSlots.Count, V >= 16 ? 2 : 0);
    EXPECT_EQ(Child.BindOffset.T.y, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Versions, Y3DMeshVersionTest,
    testing::Values(1, 2, 4, 5, 7, 8, 11, 13, 14, 17, 18, 19, 20, 21, 22));

// The writer always writes the newest layout: the same bytes as the independent writer, read
// back and written again unchanged, and readable by the independent reader whatever version
// the mesh was read at.
TEST(Y3DMeshTest, WritesTheNewestLayout)
{
    const FBytes Newest = FixtureBlock(Y3D_NEWEST_VERSION);
    Y3DMESH Mesh;
    ASSERT_FALSE(LoadMesh(Newest, Mesh).IsError());
    FY3DMemoryArchive Writer;
    Writer << Mesh;
    EXPECT_EQ(Writer.Bytes, Newest);

    for (int32_t Version : {4, 7, 20})
    {
        Y3DMESH Old;
        ASSERT_FALSE(LoadMesh(FixtureBlock(Version), Old, Version).IsError());
        FY3DMemoryArchive OldWriter;
        OldWriter << Old;
        const std::string Path = TempFile("resaved.bin");
        WriteFileBytes(Path, OldWriter.Bytes);
        const FToolResult Parsed = RunPythonTool("y3d_mesh.py", "parse " + Path);
        unlink(Path.c_str());
        ASSERT_EQ(Parsed.ExitCode, 0) << Parsed.Output;
        EXPECT_NE(Parsed.Output.find("\"fx_verts\": [1, 2, 3, 4]"), std::string::npos) << Parsed.Output;
        EXPECT_NE(Parsed.Output.find("\"bones\": [\"Root\", \"  Child\"]"), std::string::npos) << Parsed.Output;
        if (Version == 4)
        {
            EXPECT_NE(Parsed.Output.find("\"textures\": [\"Mat0\", \"Mat1\", \"Mat2\"]"), std::string::npos);
        }
    }
}

TEST(Y3DMeshTest, StoredListsReplaceTheDefaults)
{
    // A packed list written with growth step 1 reads back into the key's own step.
    Y3DMESHKEY Key;
    Key.Packed.Init(64, 0);
    for (int32_t i = 0; i < 70; i++)
        Key.Packed.Add(i);
    Y3DMESHKEY Loaded;
    const FBytes Bytes = SaveBytes(Key);
    EXPECT_EQ(Bytes[4 + 8], 1); // the stored growth step
    EXPECT_FALSE(LoadBytes(Bytes, Loaded).IsError());
    EXPECT_EQ(Loaded.Packed.GrowBy, 64);
    EXPECT_EQ(Loaded.Packed.Count, 70);
    EXPECT_EQ(Loaded.Packed.Capacity, 128);
    EXPECT_EQ(Loaded.Packed[69], 69);

    // A stored group list without groups leaves none.
    Y3DMESH Mesh;
    Mesh.Groups.Empty();
    FY3DMemoryArchive Writer;
    Writer << Mesh;
    Y3DMESH Reloaded;
    EXPECT_FALSE(LoadMesh(Writer.Bytes, Reloaded).IsError());
    EXPECT_EQ(Reloaded.Groups.Count, 0);
}

void AddChain(Y3DMESH& Mesh, int32_t Iterations)
{
    Y3DIKCHAIN Chain;
    Chain.Iterations = Iterations;
    Mesh.IKChains.Add(Chain);
}

// Each stored index outside its list fails the read with a report naming the mesh and field.
TEST(Y3DMeshTest, IndicesOutsideTheirListsFailTheRead)
{
    struct FCase
    {
        const char* Field;
        void (*Damage)(Y3DMESH&);
    };
    const FCase Cases[] = {
        {"Triangles[1].Corners[2]", [](Y3DMESH& M) { M.Triangles[1].Corners[2] = 5; }},
        {"TriVertices[0].Vertex", [](Y3DMESH& M) { M.TriVertices[0].Vertex = -1; }},
        {"FxVertIndices[3]", [](Y3DMESH& M) { M.FxVertIndices[3] = 5; }},
        {"bone Child.VertexIndices[1]", [](Y3DMESH& M) { M.RootBone.Children[0].VertexIndices[1] = 9; }},
        {"bone Child.FxVertSlots[1]", [](Y3DMESH& M) { M.RootBone.Children[0].FxVertSlots[1] = 2; }},
        {"bone Child.FxVertTargets[0]", [](Y3DMESH& M) { M.RootBone.Children[0].FxVertTargets[0] = 4; }},
        {"AttachPoints[1].Triangle", [](Y3DMESH& M) { M.AttachPoints[1].Triangle = 2; }},
        {"SkinAnims[0].AttachPoint", [](Y3DMESH& M) { M.SkinAnims[0].AttachPoint = 2; }},
        {"SkinAnims[0].Vertices[1]", [](Y3DMESH& M) { M.SkinAnims[0].Vertices[1] = 5; }},
        {"VertexCount", [](Y3DMESH& M) { M.VertexCount = -1; }},
        // Posing makes room for every vertex: a count past the mesh's vertex records is refused.
        {"VertexCount is 536870912", [](Y3DMESH& M) { M.VertexCount = 0x20000000; }},
        {"IKChains[1].Iterations is -1", [](Y3DMESH& M) { AddChain(M, -1); }},
        {"IKChains[2].Iterations is 1001",
            [](Y3DMESH& M) {
                AddChain(M, Y3D_MAX_IK_ITERATIONS);
                AddChain(M, Y3D_MAX_IK_ITERATIONS + 1);
            }},
    };
    for (const FCase& Case : Cases)
    {
        Y3DMESH Mesh;
        ASSERT_FALSE(LoadMesh(FixtureBlock(Y3D_NEWEST_VERSION), Mesh).IsError());
        Case.Damage(Mesh);
        FY3DMemoryArchive Writer;
        Writer << Mesh;
        FY3DLogCapture Log;
        Y3DMESH Reloaded;
        EXPECT_TRUE(LoadMesh(Writer.Bytes, Reloaded).IsError()) << Case.Field;
        EXPECT_TRUE(Log.Holds(Case.Field)) << Log.Text;
        EXPECT_TRUE(Log.Holds("Y3D mesh Fixture")) << Log.Text;
    }

    // A kind-2 point may name any triangle, except in old data whose FX derivation reads them all.
    Y3DMESH Mesh;
    ASSERT_FALSE(LoadMesh(FixtureBlock(Y3D_NEWEST_VERSION), Mesh).IsError());
    Mesh.AttachPoints[1].Kind = Y3DATTACH_Fixed;
    Mesh.AttachPoints[1].Triangle = 7;
    FY3DMemoryArchive Writer;
    Writer << Mesh;
    Y3DMESH Reloaded;
    EXPECT_FALSE(LoadMesh(Writer.Bytes, Reloaded).IsError());
}

// Old data derives FX positions from MeshAnims[i] for every animation info: one info more
// than there are vertex animations fails the read at version 7, not at the newest.
TEST(Y3DMeshTest, OldDataNeedsAVertexAnimationPerInfo)
{
    for (int32_t Version : {7, Y3D_NEWEST_VERSION})
    {
        const std::string Path = TempFile("extra-info.bin");
        const FToolResult Made =
            RunPythonTool("y3d_mesh.py", "fixture-extra-info " + std::to_string(Version) + " " + Path);
        ASSERT_EQ(Made.ExitCode, 0) << Made.Output;
        Y3DMESH Mesh;
        EXPECT_EQ(static_cast<bool>(LoadMesh(ReadFileBytes(Path), Mesh, Version).IsError()), Version == 7);
        unlink(Path.c_str());
    }
}

TEST(Y3DMeshTest, DeepBoneNestingIsAnError)
{
    Y3DMESH Mesh;
    Y3DBONE* Innermost = &Mesh.RootBone;
    for (int32_t Depth = 0; Depth < Y3DBONE::MaxDepth + 5; Depth++)
    {
        Innermost->Children.Add(Y3DBONE());
        Innermost = &Innermost->Children[0];
    }
    FY3DMemoryArchive Writer;
    Writer << Mesh;
    ASSERT_FALSE(Writer.IsError());
    FY3DLogCapture Log;
    Y3DMESH Reloaded;
    EXPECT_TRUE(LoadMesh(Writer.Bytes, Reloaded).IsError());
    EXPECT_TRUE(Log.Holds("nested deeper than 1024")) << Log.Text;
}

// Damaged blocks fail cleanly or load a mesh that passes the check; ASan guards the reads.
TEST(Y3DMeshTest, HostileBlocksNeverReadOutOfBounds)
{
    for (int32_t Version : {7, Y3D_NEWEST_VERSION})
    {
        const FBytes Block = FixtureBlock(Version);
        ASSERT_FALSE(Block.empty());
        for (size_t Length = 0; Length < Block.size(); Length++)
        {
            Y3DMESH Mesh;
            EXPECT_TRUE(LoadMesh(FBytes(Block.begin(), Block.begin() + Length), Mesh, Version).IsError()) << Length;
        }
        std::mt19937 Random(1234 + Version);
        for (int32_t Trial = 0; Trial < 1500; Trial++)
        {
            FBytes Damaged = Block;
            const int32_t Flips = 1 + Trial % 4;
            for (int32_t i = 0; i < Flips; i++)
                Damaged[Random() % Damaged.size()] ^= static_cast<uint8_t>(1 + Random() % 255);
            Y3DMESH Mesh;
            if (!LoadMesh(Damaged, Mesh, Version).IsError())
            {
                FY3DMemoryArchive Writer;
                Writer << Mesh;
                Y3DMESH Again;
                EXPECT_FALSE(LoadMesh(Writer.Bytes, Again).IsError()) << Trial;
            }
        }
    }
}
}

namespace
{
// The dumper reads an old block, prints its outline and saves it as the newest layout does.
TEST(Y3DDumpTest, PrintsAndResavesABlock)
{
    const std::string In = TempFile("dump-in.bin"), Out = TempFile("dump-out.bin");
    WriteFileBytes(In, FixtureBlock(7));
    const FToolResult Dump = RunCommand(std::string(TARVEX_Y3D_DUMP) + " " + In + " 7 " + Out);
    EXPECT_EQ(Dump.ExitCode, 0) << Dump.Output;
    for (const char* Expected : {"Mesh \"Fixture\": 5 vertices", "Groups 2: FullBody Upper",
             "Attach points 2: Hand Head", "  Walk: 1.5 s, end mode 1, 2 vertex keys, 1 skin keys",
             "  Root (0 weighted vertices, 1 tracks)\n    Child (2 weighted vertices, 0 tracks)"})
        EXPECT_NE(Dump.Output.find(Expected), std::string::npos) << Expected << "\n" << Dump.Output;

    Y3DMESH Mesh;
    ASSERT_FALSE(LoadMesh(FixtureBlock(7), Mesh, 7).IsError());
    FY3DMemoryArchive Writer;
    Writer << Mesh;
    EXPECT_EQ(ReadFileBytes(Out), Writer.Bytes);

    WriteFileBytes(In, FBytes(10, 0xFF));
    EXPECT_EQ(RunCommand(std::string(TARVEX_Y3D_DUMP) + " " + In).ExitCode, 1);
    unlink(In.c_str());
    unlink(Out.c_str());
}
}
