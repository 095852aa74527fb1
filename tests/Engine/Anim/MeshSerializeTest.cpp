// The stored form of meshes: every package version's layout (lazy arrays with and without
// their skip offsets, the dropped word of version 65, the extra values from 66), lazy loading,
// the level-of-detail remap, and damaged meshes that the loader refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "../Client/LazyMemoryArchive.h"
#include "../FixtureActorSupport.h"
#include "../LoadErrorSupport.h"
#include "../ToolSupport.h"
#include "FileTestSupport.h"
#include "CoreGlobals.h"
#include "MeshTestSupport.h"
#include "VoActor.h"

namespace
{
// FillMesh gives five frames of six vertices, so 30 vertices, and leaves the other arrays empty.
// This adds one entry to each of four of those arrays and sets scattered fields to distinct
// values, so a field that is skipped or read at the wrong place shows up after a round trip.
template<class T> T* MakeMesh(const char* Name)
{
    T* Mesh = MakeFixtureObject<T>(Name);
    FillMesh(*Mesh);
    Mesh->Triangles.AddItem(FMeshTri{{0, 1, 5}, {{1, 2}, {3, 4}, {5, 6}}, 0x20, 1});
    Mesh->Connections.AddItem(FMeshVertConnect{7, 8});
    Mesh->VertexLinks.AddItem(-9);
    Mesh->ExtraValues.AddItem(66);
    Mesh->BoundingSphere = FSphere();
    Mesh->BoundingSphere.W = 12.0f;
    // Only frame 2's sphere gets a radius, so finding 3 there after loading also shows that the
    // spheres kept their order.
    Mesh->FrameSpheres(2).W = 3.0f;
    Mesh->MeshScale = FVector(1, 2, 3);
    Mesh->MeshRotation = FRotator(1, 2, 3);
    Mesh->OrPolyFlags = 0x40;
    Mesh->EditVertex = 5;
    Mesh->Sequences(0).Rate = 15.0f;
    Mesh->Sequences(0).Notifies.AddItem(FMeshNotify{0.5f, FName()});
    return Mesh;
}

// Serialize runs in both directions; here the archive is a writing one that claims the given
// package version, which selects the layout. Saving can change the mesh as well: a ULodMesh comes
// back from this call without its triangles.
std::vector<uint8_t> Stored(UMesh* Mesh, int32_t Version)
{
    FLazyMemoryArchive Ar(Version);
    Mesh->Serialize(Ar);
    return Ar.Bytes;
}

// The text of the load error, or "".
std::string Load(UMesh* Into, FLazyMemoryArchive& Ar)
{
    // A load that succeeds yields the empty string, so tests compare with "" for success and
    // search the text for a refusal.
    return ThrownTextOf([&] { Into->Serialize(Ar); });
}

// The sizes pin down the layout differences between versions, then three versions are read back
// field by field. Versions 62 and 64 are only measured.
FRESH_ENGINE_TEST(MeshSerialize, EveryVersionLoadsWhatItStores)
{
    UMesh* Mesh = MakeMesh<UMesh>("Mesh");
    const std::vector<uint8_t> V61 = Stored(Mesh, 61), V62 = Stored(Mesh, 62), V64 = Stored(Mesh, 64),
                               V65 = Stored(Mesh, 65), V66 = Stored(Mesh, 66);
    // Four skip offsets and the radius of both bounding spheres and of every frame sphere.
    EXPECT_EQ(V62.size(), V61.size() + 4 * 4 + 4 * (2 + Mesh->FrameCount));
    // Version 65 has one extra word. Version 66 no longer has it but stores ExtraValues, here a
    // one-byte count and a single 4-byte value, hence the 1 + 4 over version 64 below.
    EXPECT_EQ(V65.size(), V64.size() + 4);
    EXPECT_EQ(V66.size(), V64.size() + 1 + 4);
    for (const auto& [Version, Bytes] : {std::pair{61, V61}, std::pair{65, V65}, std::pair{66, V66}})
    {
        SCOPED_TRACE(Version);
        FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), Version);
        UMesh* Loaded = MakeFixtureObject<UMesh>(("Loaded" + std::to_string(Version)).c_str());
        ASSERT_EQ(Load(Loaded, Ar), "");
        // The reader must end exactly at the last byte. A field read with the wrong width, or one
        // left out, would show here even if the values checked below happened to match.
        EXPECT_EQ(Ar.Tell(), Ar.TotalSize());
        ASSERT_EQ(Loaded->Vertices.Num(), 30);
        EXPECT_EQ(Loaded->Vertices(17).Packed, Mesh->Vertices(17).Packed);
        ASSERT_EQ(Loaded->Triangles.Num(), 1);
        EXPECT_EQ(std::memcmp(&Loaded->Triangles(0), &Mesh->Triangles(0), sizeof(FMeshTri)), 0);
        EXPECT_EQ(Loaded->Connections(0).ConnectValueB, 8);
        EXPECT_EQ(Loaded->VertexLinks(0), -9);
        ASSERT_EQ(Loaded->Sequences.Num(), 3);
        EXPECT_EQ(Loaded->Sequences(0).FirstFrame, 1);
        EXPECT_EQ(Loaded->Sequences(0).SeqFrameCount, 4);
        EXPECT_EQ(Loaded->Sequences(0).Rate, 15.0f);
        ASSERT_EQ(Loaded->Sequences(0).Notifies.Num(), 1);
        EXPECT_EQ(Loaded->Sequences(0).Notifies(0).Time, 0.5f);
        // This is "Empty", which starts at frame 4 with no frames. A sequence of length zero is
        // valid and must survive loading.
        EXPECT_EQ(Loaded->Sequences(2).SeqFrameCount, 0);
        ASSERT_EQ(Loaded->FrameBoxes.Num(), 5);
        // FillMesh gives frame F a box from F to F + 1 along X, so the last of five frames ends at
        // 5.
        EXPECT_EQ(Loaded->FrameBoxes(4).Max.X, 5.0f);
        // Version 61 stores spheres without a radius, so the loaded one has to be 0 rather than
        // whatever bytes follow.
        EXPECT_EQ(Loaded->FrameSpheres(2).W, Version > 61 ? 3.0f : 0.0f);
        EXPECT_EQ(Loaded->BoundingSphere.W, Version > 61 ? 12.0f : 0.0f);
        EXPECT_EQ(Loaded->MeshScale.Z, 3.0f);
        EXPECT_EQ(Loaded->MeshRotation.Roll, 3);
        // MakeMesh does not set this field; -1 is the value a new mesh starts with, carried
        // through the file.
        EXPECT_EQ(Loaded->AndPolyFlags, -1);
        EXPECT_EQ(Loaded->OrPolyFlags, 0x40);
        EXPECT_EQ(Loaded->EditVertex, 5);
        EXPECT_EQ(Loaded->ExtraValues.Num(), Version >= 66 ? 1 : 0);
    }
}

// Covers a layout without skip offsets (61) and one with them (73). In both, the loader must get
// past the arrays to the end of the file while only noting where their data starts.
FRESH_ENGINE_TEST(MeshSerialize, LazyLoadingLeavesTheArraysInTheFileUntilPosing)
{
    FTestCache Cache;
    UMesh* Mesh = MakeMesh<UMesh>("Mesh");
    AActor* Owner = MakeFixtureObject<AActor>("Owner");
    Owner->DrawScale = 1.0f;
    Owner->AxisScale = FVector(1, 1, 1);
    Owner->AnimSequence = FName("Idle");
    GLazyLoad = 1;
    for (const int32_t Version : {61, 73})
    {
        SCOPED_TRACE(Version);
        const std::vector<uint8_t> Bytes = Stored(Mesh, Version);
        UMesh* Loaded = MakeFixtureObject<UMesh>(("Lazy" + std::to_string(Version)).c_str());
        // Sized before the load fills in VertsPerFrame, so room for the six vertices of a frame is
        // added by hand. The -1 fill makes unwritten entries recognisable.
        std::vector<FVector> Out(Loaded->VertsPerFrame + 6, FVector(-1, -1, -1));
        {
            // The archive has to outlive the posing call, because that call is what reads the
            // arrays from it. The inner block keeps it open until then.
            FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), Version);
            ASSERT_EQ(Load(Loaded, Ar), "");
            EXPECT_EQ(Ar.Tell(), Ar.TotalSize());
            EXPECT_EQ(Loaded->Vertices.Num(), 0);
            EXPECT_GT(Loaded->Vertices.SavedPosition, 0);
            EXPECT_EQ(Loaded->Triangles.Num(), 0);
            FCoords Coords = GMath.UnitCoords;
            Loaded->GetFrameVerts(Out.data(), sizeof(FVector), Coords, Owner);
            EXPECT_EQ(Loaded->Vertices.Num(), 30);
            // Posing brings in the triangles too, not just the vertices it needs.
            EXPECT_EQ(Loaded->Triangles.Num(), 1);
            // "Idle" is stored frame 0 and the owner has scale 1, so vertex 5 comes out unchanged
            // at X = 10 * 0 + 5 = 5.
            EXPECT_EQ(Out[5].X, FrameVertex(0, 5).X);
        }
        // A reader closed before the first use leaves the vertices out: posing writes nothing.
        UMesh* Orphan = MakeFixtureObject<UMesh>(("Orphan" + std::to_string(Version)).c_str());
        {
            // This archive is destroyed at the end of the block, before anything has asked for the
            // arrays, so their data can no longer be fetched.
            FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), Version);
            ASSERT_EQ(Load(Orphan, Ar), "");
        }
        std::vector<FVector> None(6, FVector(-1, -1, -1));
        FCoords Coords = GMath.UnitCoords;
        Orphan->GetFrameVerts(None.data(), sizeof(FVector), Coords, Owner);
        EXPECT_EQ(None[0].X, -1.0f);
    }
    // The switch is global, so it is put back once both versions are done.
    GLazyLoad = 0;
}

// With a remap, posed vertex i of frame f is stored vertex f * StoredFrameVerts + remap[i]. Here
// the remap is [4, 1]: for frame 3, loaded vertices 6 and 7 are stored vertices 22 and 19, with X
// = 34 and 31. Five frames of two leave 10 of the 30 vertices.
FRESH_ENGINE_TEST(MeshSerialize, LodMeshesRemapTheirStoredFramesAndStoreNoTriangles)
{
    ULodMesh* Mesh = MakeMesh<ULodMesh>("Lod");
    // Stored frames of six vertices, of which frames pose the fifth and the second.
    Mesh->StoredFrameVerts = 6;
    Mesh->VertsPerFrame = 2;
    Mesh->AnimVertRemap.AddItem(4);
    Mesh->AnimVertRemap.AddItem(1);
    Mesh->SpecialVertCount = 1;
    Mesh->LodExtra = 0.25f;
    Mesh->LodDistanceOffset = 9.0f;
    Mesh->Faces.AddItem(FLodFace{{0, 1, 2}, 3});
    Mesh->Wedges.AddItem(FLodWedge{1, {2, 3}});
    Mesh->Materials.AddItem(FLodMaterial{0x10, 2});
    const std::vector<uint8_t> Bytes = Stored(Mesh, 73);
    // Saving emptied the triangles of the source mesh itself, not only their place in the file.
    EXPECT_EQ(Mesh->Triangles.Num(), 0);

    FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), 73);
    ULodMesh* Loaded = MakeFixtureObject<ULodMesh>("Loaded");
    ASSERT_EQ(Load(Loaded, Ar), "");
    EXPECT_EQ(Loaded->Triangles.Num(), 0);
    ASSERT_EQ(Loaded->Vertices.Num(), 10);
    for (int32_t Frame = 0; Frame < 5; Frame++)
    {
        EXPECT_EQ(Loaded->Vertices(2 * Frame).Unpack().X, FrameVertex(Frame, 4).X) << Frame;
        EXPECT_EQ(Loaded->Vertices(2 * Frame + 1).Unpack().X, FrameVertex(Frame, 1).X) << Frame;
    }
    // The remap is used up by the load: the vertices are already in posing order, and applying it
    // again would pick the wrong ones.
    EXPECT_EQ(Loaded->AnimVertRemap.Num(), 0);
    // The remapped vertices no longer mirror the file.
    EXPECT_EQ(Loaded->Vertices.SavedArchive, nullptr);
    EXPECT_EQ(Loaded->LodExtra, 0.25f);
    EXPECT_EQ(Loaded->LodDistanceOffset, 9.0f);
    EXPECT_EQ(Loaded->Faces(0).MaterialIndex, 3);
    EXPECT_EQ(Loaded->Wedges(0).Tex.V, 3);
    EXPECT_EQ(Loaded->Materials(0).TextureIndex, 2);

    // Without a remap the vertices stay as stored.
    ULodMesh* Plain = MakeMesh<ULodMesh>("Plain");
    // MakeMesh adds no remap entries, and an empty remap means "keep the stored order", not "pose
    // no vertices".
    const std::vector<uint8_t> PlainBytes = Stored(Plain, 73);
    FLazyMemoryArchive PlainAr(PlainBytes.data(), PlainBytes.size(), 73);
    ULodMesh* PlainLoaded = MakeFixtureObject<ULodMesh>("PlainLoaded");
    ASSERT_EQ(Load(PlainLoaded, PlainAr), "");
    ASSERT_EQ(PlainLoaded->Vertices.Num(), 30);
    EXPECT_EQ(PlainLoaded->Vertices(29).Packed, Plain->Vertices(29).Packed);
}

// The frame count times zero vertices is zero, which agrees with the empty vertex array, so the
// mesh is valid. A remap loop over the frames would still turn 0x7FFFFFFF times for nothing.
FRESH_ENGINE_TEST(MeshSerialize, ARemapOfFramesWithoutVerticesLoadsWithoutVisitingThem)
{
    ULodMesh* Mesh = MakeMesh<ULodMesh>("Empty");
    // Only the frame count is large: the remap has nothing to place in any frame.
    Mesh->Vertices.Empty();
    Mesh->FrameCount = 0x7FFFFFFF;
    Mesh->VertsPerFrame = 0;
    Mesh->StoredFrameVerts = 0;
    // Entry 0 would lie outside a stored frame of no vertices, but no posed vertex uses it, so the
    // load must accept it.
    Mesh->AnimVertRemap.AddItem(0);
    const std::vector<uint8_t> Bytes = Stored(Mesh, 73);
    FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), 73);
    ULodMesh* Loaded = MakeFixtureObject<ULodMesh>("LoadedEmpty");
    ASSERT_EQ(Load(Loaded, Ar), "");
    EXPECT_EQ(Loaded->Vertices.Num(), 0);
    EXPECT_EQ(Loaded->AnimVertRemap.Num(), 0);
}

// One way to break a mesh that is otherwise valid: the name labels a failure, and Apply edits the
// mesh before it is stored.
struct FDamage
{
    const char* Name;
    std::function<void(ULodMesh&)> Apply;
};

FRESH_ENGINE_TEST(MeshSerialize, MeshesWhoseIndicesLeaveTheirDataAreLoadErrors)
{
    // Each edit breaks a limit of the 5 frames of 6 vertices. "Walk" moved to frame 2 would end at
    // 2 + 4 = 6 frames; without box 4 it reaches past four boxes; 6 frames need 36 vertices of 30.
    // In the wrapping case 0x40000000 * 4 is 2^32, which is 0 in 32 bits and would look small
    // enough unless multiplied in a wider type.
    const FDamage Damages[] = {
        {"sequence of negative length", [](ULodMesh& M) { M.Sequences(0).SeqFrameCount = -1; }},
        {"sequence before the frames", [](ULodMesh& M) { M.Sequences(1).FirstFrame = -1; }},
        {"sequence past the frames", [](ULodMesh& M) { M.Sequences(0).FirstFrame = 2; }},
        {"sequence past the frame boxes", [](ULodMesh& M) { M.FrameBoxes.Remove(4); }},
        {"frames past the vertices", [](ULodMesh& M) { M.FrameCount = 6; }},
        {"vertices without a frame",
         [](ULodMesh& M) {
             M.FrameCount = 0;
             // The sequences go too, or "Walk" lying outside zero frames would be reason enough to
             // refuse the mesh.
             M.Sequences.Empty();
             M.Vertices.Empty();
         }},
        {"negative vertices per frame", [](ULodMesh& M) { M.VertsPerFrame = -1; }},
        {"frames that wrap 32 bits", [](ULodMesh& M) { M.FrameCount = 0x40000000; M.VertsPerFrame = 4; }},
        {"special vertices past a frame", [](ULodMesh& M) { M.SpecialVertCount = 7; }},
        {"remap past a stored frame",
         [](ULodMesh& M) {
             M.StoredFrameVerts = 6;
             // Stored frames of six vertices allow entries 0 to 5. The remap has the right length,
             // so only the last entry is at fault.
             for (const uint16_t Entry : {0, 1, 2, 3, 4, 6})
                 M.AnimVertRemap.AddItem(Entry);
         }},
        {"remap shorter than a frame",
         [](ULodMesh& M) {
             M.StoredFrameVerts = 6;
             // One entry for the six vertices a frame poses; reading the remap for the second
             // would run off its end.
             M.AnimVertRemap.AddItem(0);
         }},
        {"stored frames past the vertices",
         [](ULodMesh& M) {
             // Five stored frames of seven need 35 vertices and there are 30, though the entries
             // themselves are all in range.
             M.StoredFrameVerts = 7;
             for (uint16_t Entry = 0; Entry < 6; Entry++)
                 M.AnimVertRemap.AddItem(Entry);
         }},
        {"remapped frames past what an array holds",
         [](ULodMesh& M) {
             // 4096 stored frames of one vertex, each posed 131072 times: 2 GB of vertices.
             M.FrameCount = 4096;
             M.StoredFrameVerts = 1;
             M.VertsPerFrame = 131072;
             // Brings the 30 vertices up to one per stored frame. With a remap of zeros, all valid
             // for a one-vertex frame, the size of the result is the only thing left to refuse.
             M.Vertices.AddZeroed(M.FrameCount - M.Vertices.Num());
             M.AnimVertRemap.AddZeroed(M.VertsPerFrame);
         }},
    };
    int32_t Index = 0;
    for (const FDamage& Damage : Damages)
    {
        SCOPED_TRACE(Damage.Name);
        const std::string Name = std::to_string(Index++);
        ULodMesh* Mesh = MakeMesh<ULodMesh>(("Damaged" + Name).c_str());
        Damage.Apply(*Mesh);
        const std::vector<uint8_t> Bytes = Stored(Mesh, 73);
        FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), 73);
        const std::string Error = Load(MakeFixtureObject<ULodMesh>(("Loaded" + Name).c_str()), Ar);
        // A mesh that loads gives an empty text, in which "Mesh" is not found, so this also fails
        // when the damage goes unnoticed.
        EXPECT_NE(Error.find("Mesh"), std::string::npos) << Error;
    }
}

// A skip offset is the position just after the array's data. Raising the count without moving the
// offset makes the two disagree, and the load itself must report it instead of leaving it to the
// first use.
FRESH_ENGINE_TEST(MeshSerialize, ALazyCountPastItsSkipOffsetIsALoadError)
{
    UMesh* Mesh = MakeMesh<UMesh>("Mesh");
    std::vector<uint8_t> Bytes = Stored(Mesh, 73);
    // The vertices' skip offset points past a one-byte count and 30 words.
    size_t Offset = 0;
    // Finds the offset by what it must say: a word at i holding i + 4 + 1 + 120, followed by the
    // count 30. At i = 10 that would be 135. The word may be unaligned, hence the memcpy.
    for (size_t i = 0; i + 4 <= Bytes.size(); i++)
    {
        int32_t Value;
        std::memcpy(&Value, &Bytes[i], 4);
        if (Value == int32_t(i + 4 + 1 + 4 * 30) && Bytes[i + 4] == 30)
        {
            Offset = i;
            break;
        }
    }
    ASSERT_NE(Offset, 0u);
    // 31 still fits the one-byte count, so nothing else in the file moves; the array now claims
    // 124 bytes where the offset allows 120.
    Bytes[Offset + 4] = 31;
    GLazyLoad = 1;
    FLazyMemoryArchive Ar(Bytes.data(), Bytes.size(), 73);
    EXPECT_NE(Load(MakeFixtureObject<UMesh>("Loaded"), Ar).find("Lazy array"), std::string::npos);
    GLazyLoad = 0;
}
// Records that tests/tools/make_mesh_seeds.py writes from the stored form alone (the fuzz
// target's seeds): two bytes for the target, then the record.
FRESH_ENGINE_TEST(MeshSerialize, RecordsWrittenByAnIndependentWriterLoad)
{
    FFileTestFolder Folder;
    // The tool's text is empty when it succeeds, so a failure prints its message here.
    ASSERT_EQ(RunTool("make_mesh_seeds.py", "\"" + Folder.Path().string() + "\""), "");
    const struct
    {
        const char* Seed;
        int32_t Version;
        bool Lod;
        int32_t VertsPerFrame, FrameCount;
    } Cases[] = {{"mesh61", 61, false, 4, 3}, {"mesh65", 65, false, 4, 3},   {"mesh66", 66, false, 5, 2},
                 {"mesh73-lazy", 73, false, 4, 3}, {"lod73", 73, true, 4, 3}, {"lod61-remap", 61, true, 3, 2}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Seed);
        const std::string Bytes = ReadFileBytes(Folder / Case.Seed);
        const std::vector<uint8_t> Seed(Bytes.begin(), Bytes.end());
        ASSERT_GT(Seed.size(), 2u);
        // The archive starts after the two leading bytes, so positions inside the record count
        // from the record's own start.
        FLazyMemoryArchive Ar(Seed.data() + 2, Seed.size() - 2, Case.Version);
        UMesh* Mesh = Case.Lod ? MakeFixtureObject<ULodMesh>(Case.Seed) : MakeFixtureObject<UMesh>(Case.Seed);
        ASSERT_EQ(Load(Mesh, Ar), "");
        EXPECT_EQ(Ar.Tell(), Ar.TotalSize());
        EXPECT_EQ(Mesh->VertsPerFrame, Case.VertsPerFrame);
        ASSERT_EQ(Mesh->FrameCount, Case.FrameCount);
        ASSERT_EQ(Mesh->Vertices.Num(), Case.VertsPerFrame * Case.FrameCount);
        EXPECT_EQ(Mesh->Triangles.Num(), Case.Lod ? 0 : 1);
        EXPECT_EQ(Mesh->Sequences(0).SeqFrameCount, Case.FrameCount);
        EXPECT_EQ(Mesh->Sequences(1).Rate, 20.0f);
        EXPECT_EQ(Mesh->FrameBoxes(Case.FrameCount - 1).Min.X, float(Case.FrameCount - 1));
        EXPECT_EQ(Mesh->MeshRotation.Yaw, 16384);
        EXPECT_EQ(Mesh->ExtraValues.Num(), Case.Version >= 66 ? 1 : 0);
        EXPECT_EQ(Mesh->Skins.Num(), 2);
        // The writer's vertex v of frame f is (3f + v, -v, f), of stored vertex v in a remap.
        const int32_t Frame = Case.FrameCount - 1;
        const int32_t Stored = Case.Lod && Case.Version == 61 ? 0 : 1; // the remap [2, 0, 1] poses stored 0
        // Looks at vertex 1 of the last frame. For "mesh66" that is index 1 * 5 + 1 = 6, expected
        // at (4, -1, 1); for "lod61-remap" it is index 4, which poses stored vertex 0 at (3, 0,
        // 1).
        const FVector P = Mesh->Vertices(Frame * Case.VertsPerFrame + 1).Unpack();
        EXPECT_EQ(P.X, float(3 * Frame + Stored));
        EXPECT_EQ(P.Y, float(-Stored));
        EXPECT_EQ(P.Z, float(Frame));
        // The cast gives null for plain meshes, so these checks apply to the two level-of-detail
        // records alone.
        if (auto* Lod = Cast<ULodMesh>(Mesh))
        {
            EXPECT_EQ(Lod->SpecialVertCount, 1);
            EXPECT_EQ(Lod->LodMinVerts, 2);
            EXPECT_EQ(Lod->Wedges(2).Tex.U, 2);
            EXPECT_EQ(Lod->AnimVertRemap.Num(), 0);
        }
    }
}
}
