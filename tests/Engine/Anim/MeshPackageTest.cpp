// Meshes saved by the package writer and loaded by the package reader, with names, notifies
// and skins that a memory archive cannot hold; the python reader reads the same file from the
// format alone and checks every lazy array's skip position. A skin that names anything but a
// texture fails the load.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "../FixtureActorSupport.h"
#include "../LoadErrorSupport.h"
#include "../ToolSupport.h"
#include "FileTestSupport.h"
#include "MeshTestSupport.h"
#include "VoActor.h"
#include "VoTexture.h"

namespace
{
// Builds one plain and one level-of-detail mesh with the same contents in a named package, then
// compares them as text. Save writes the package to disk, and MeshLines turns a mesh into lines
// that must equal both what the external tool prints from the file and what the reloaded copy
// gives. Those lines have to be made after the save, since saving changes the level-of-detail mesh
// in memory. The two remaining tests start from the same fixture: one puts a wrong object in a
// skin slot before saving, the other asks for skins without saving at all.
struct FSavedMeshes
{
    // Must stay the first member: the initializers of the three objects below call Make, which
    // uses Package as their outer.
    UPackage* Package;
    UTexture* Skin;
    UMesh* Mesh;
    ULodMesh* Lod;

    explicit FSavedMeshes(const char* PackageName)
        : Package(UObject::FindOrCreatePackage(nullptr, PackageName)), Skin(Make<UTexture>("Skin")),
          Mesh(Make<UMesh>("Walker")), Lod(Make<ULodMesh>("Crawler"))
    {
        for (UMesh* Each : {Mesh, static_cast<UMesh*>(Lod)})
        {
            FillMesh(*Each);
            Each->Sequences(0).SeqGroup = FName("Moving");
            Each->Sequences(0).Rate = 12.5f;
            Each->Sequences(0).Notifies.AddItem(FMeshNotify{0.75f, FName("Step")});
            // Entry 0 stays empty and entry 1 holds the texture; the skin tests below rely on this
            // order.
            Each->Skins.AddItem(nullptr);
            Each->Skins.AddItem(Skin);
            Each->ExtraValues.AddItem(-4);
            Each->Triangles.AddItem(FMeshTri{{0, 1, 2}, {}, 0, 1});
        }
        // One special and five ordinary vertices add up to the six of a frame.
        Lod->SpecialVertCount = 1;
        Lod->ModelVertCount = 5;
        Lod->LodFactor = 1.5f;
        Lod->LodMinVerts = 3;
        Lod->LodExtra = 0.5f;
        Lod->Wedges.AddItem(FLodWedge{2, {3, 4}});
    }

    // The object is created inside Package with RF_Public, the same flag Save passes to choose
    // what is written.
    template<class T> T* Make(const char* Name)
    {
        return static_cast<T*>(KeepForTest(
            UObject::ConstructObject(T::StaticClass(), Package, FName(Name), RF_Public, nullptr, GError)));
    }

    // Returns an empty string on success, so a test can compare it with "" and show the text on
    // failure.
    std::string Save(const std::filesystem::path& File)
    {
        FKeepingDevice Errors;
        return UObject::SavePackage(Package, nullptr, RF_Public, File.c_str(), &Errors, nullptr) ? "" : "not saved";
    }
};

// The lines tests/tools/vopackage/mesh.py prints for a mesh.
std::string MeshLines(const UMesh& Mesh)
{
    char Line[256];
    std::snprintf(Line, sizeof(Line), "mesh %s %d %d %d\nvertices", Mesh.GetName(), Mesh.VertsPerFrame,
                  Mesh.FrameCount, Mesh.Triangles.Num());
    std::string Lines = Line;
    for (int32_t i = 0; i < Mesh.Vertices.Num(); i++)
    {
        std::snprintf(Line, sizeof(Line), " %08x", Mesh.Vertices(i).Packed);
        Lines += Line;
    }
    Lines += "\n";
    for (int32_t i = 0; i < Mesh.Sequences.Num(); i++)
    {
        const FMeshSequence& Seq = Mesh.Sequences(i);
        // Nine significant digits identify a float exactly, so equal text means equal values.
        std::snprintf(Line, sizeof(Line), "seq %s %s %d %d %.9g\n", *Seq.SeqName, *Seq.SeqGroup, Seq.FirstFrame,
                      Seq.SeqFrameCount, Seq.Rate);
        Lines += Line;
        for (int32_t j = 0; j < Seq.Notifies.Num(); j++)
        {
            std::snprintf(Line, sizeof(Line), "notify %.9g %s\n", Seq.Notifies(j).Time, *Seq.Notifies(j).Function);
            Lines += Line;
        }
    }
    // The path is taken relative to the mesh's own package, so a copy loaded under another package
    // name prints the same line.
    for (int32_t i = 0; i < Mesh.Skins.Num(); i++)
        Lines += std::string("skin ") + (Mesh.Skins(i) ? Mesh.Skins(i)->GetPathText(Mesh.GetOuter()) : "None") + "\n";
    Lines += "extra";
    for (int32_t i = 0; i < Mesh.ExtraValues.Num(); i++)
        Lines += " " + std::to_string(Mesh.ExtraValues(i));
    Lines += "\n";
    // The cast gives null for a plain mesh, which therefore has no lod or remap line.
    if (const auto* Lod = Cast<ULodMesh>(const_cast<UMesh*>(&Mesh)))
    {
        std::snprintf(Line, sizeof(Line), "lod %d %d %.9g %.9g %.9g %d %.9g %.9g\nremap %d\n", Lod->ModelVertCount,
                      Lod->SpecialVertCount, Lod->LodRadius, Lod->LodExtra, Lod->LodFactor, Lod->LodMinVerts,
                      Lod->LodSwitch, Lod->LodDistanceOffset, Lod->StoredFrameVerts);
        Lines += Line;
    }
    return Lines;
}

FRESH_ENGINE_TEST(MeshPackage, MeshesRoundTripThroughThePackageWriter)
{
    FFileTestFolder Folder;
    FSavedMeshes Saved("MeshTest");
    const std::filesystem::path File = Folder / "Meshes.u";
    ASSERT_EQ(Saved.Save(File), "");

    std::string Printed;
    ASSERT_EQ(RunTool("mesh_records.py", "\"" + File.string() + "\"", &Printed), "");
    // The writer stores a level-of-detail mesh without its triangles.
    EXPECT_EQ(Printed, MeshLines(*Saved.Mesh) + MeshLines(*Saved.Lod));
    // Saving emptied the array of the mesh in memory too, so its expected lines above already
    // count 0 triangles.
    EXPECT_EQ(Saved.Lod->Triangles.Num(), 0);

    std::string Error;
    // Loaded under a new name because the saved objects are still in memory under MeshTest.
    UPackage* Copy = LoadPackageInto("MeshCopy", File.c_str(), Error);
    ASSERT_NE(Copy, nullptr) << Error;
    auto* Mesh = static_cast<UMesh*>(UObject::FindObject(UMesh::StaticClass(), Copy, "Walker"));
    auto* Lod = static_cast<ULodMesh*>(UObject::FindObject(ULodMesh::StaticClass(), Copy, "Crawler"));
    ASSERT_NE(Mesh, nullptr);
    ASSERT_NE(Lod, nullptr);
    EXPECT_EQ(MeshLines(*Mesh), MeshLines(*Saved.Mesh));
    EXPECT_EQ(MeshLines(*Lod), MeshLines(*Saved.Lod));
    // The relative path in the lines cannot tell the two packages apart, so this checks that the
    // skin is the copy's own texture.
    EXPECT_EQ(Mesh->Skins(1)->GetOuter(), Copy);
    // Wedges are not part of MeshLines; the one added was {2, {3, 4}}, so V is 4.
    EXPECT_EQ(Lod->Wedges(0).Tex.V, 4);
    EXPECT_EQ(Mesh->FindAnimSeq(FName("Idle")), &Mesh->Sequences(1));
    EXPECT_EQ(Mesh->FindAnimSeq(FName("Run")), nullptr);
}

FRESH_ENGINE_TEST(MeshPackage, ASkinThatIsNoTextureIsALoadError)
{
    FFileTestFolder Folder;
    FSavedMeshes Saved("Odd");
    // The cast forces a mesh into a texture slot. The save still succeeds, and the error appears
    // only on loading.
    Saved.Mesh->Skins(1) = reinterpret_cast<UTexture*>(Saved.Lod);
    const std::filesystem::path File = Folder / "Odd.u";
    ASSERT_EQ(Saved.Save(File), "");
    std::string Error;
    EXPECT_EQ(LoadPackageInto("OddCopy", File.c_str(), Error), nullptr);
    EXPECT_NE(Error.find("as a skin"), std::string::npos) << Error;
}

FRESH_ENGINE_TEST(MeshPackage, SkinsComeFromTheOwnerBeforeTheMesh)
{
    FSavedMeshes Saved("Skins");
    UMesh* Mesh = Saved.Mesh;
    UTexture* Own = Saved.Skin;
    UTexture* Actor = Saved.Make<UTexture>("ActorSkin");
    UTexture* Multi = Saved.Make<UTexture>("MultiSkin");
    AActor* Owner = MakeFixtureObject<AActor>("Owner");
    // No owner: the mesh's own entry, none outside the list.
    EXPECT_EQ(Mesh->GetSkinTexture(1, nullptr), Own);
    EXPECT_EQ(Mesh->GetSkinTexture(0, nullptr), nullptr);
    EXPECT_EQ(Mesh->GetSkinTexture(2, nullptr), nullptr);
    EXPECT_EQ(Mesh->GetSkinTexture(-1, nullptr), nullptr);
    // The owner's Skin stands in for skin 0 and for empty entries, not for the mesh's own.
    Owner->Skin = Actor;
    EXPECT_EQ(Mesh->GetSkinTexture(0, Owner), Actor);
    EXPECT_EQ(Mesh->GetSkinTexture(1, Owner), Own);
    // Index 5 lies past the two entries of the list and is treated like an empty one.
    EXPECT_EQ(Mesh->GetSkinTexture(5, Owner), Actor);
    // The owner's MultiSkins come first.
    Owner->MultiSkins[1] = Multi;
    EXPECT_EQ(Mesh->GetSkinTexture(1, Owner), Multi);
}
}
