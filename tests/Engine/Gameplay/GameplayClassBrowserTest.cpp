// Y3DGetNextClassProps over "*.tpk" packages written into a working folder of the test's own:
// one process writes the packages with the package writer, a fresh one (which has never seen
// their classes) runs the browser there from hand-assembled bytecode.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "GameplayNativeScene.h"
#include "VoMesh.h"
#include "Y3DMesh.h"

namespace
{
namespace fs = std::filesystem;
using FNames = std::vector<std::string>;

// The browser's working folders, made by the test and found again by its fresh processes
// through the environment they inherit.
fs::path SharedFolder()
{
    if (const char* Known = std::getenv("TARVEX_TPK_FOLDER"))
        return Known;
    char Made[] = "/tmp/GameplayTpk.XXXXXX";
    EXPECT_NE(mkdtemp(Made), nullptr);
    setenv("TARVEX_TPK_FOLDER", Made, 1);
    return Made;
}

// A package of actor classes (Pawn when the name begins with "P"); those listed as skeletal
// show a mesh with library data.
void WritePackage(const fs::path& File, const char* Package, std::vector<std::pair<const char*, bool>> Classes)
{
    UPackage* Outer = UObject::FindOrCreatePackage(nullptr, Package);
    FScriptBuilder Builder(Outer);
    auto* Mesh = static_cast<UMesh*>(
        UObject::ConstructObject(UMesh::StaticClass(), Outer, FName("Body"), RF_Public, nullptr, GError));
    Mesh->SkeletalFlag = 1;
    Mesh->SkeletalMesh = new Y3DMESH;
    Mesh->SkeletalMesh->RootBone.Name = "Root";
    for (const auto& [Name, bSkeletal] : Classes)
    {
        UClass* Super = Name[0] == 'P' ? APawn::StaticClass() : AActor::StaticClass();
        UClass* Class = Builder.Class(Name, Super);
        Class->ClassConstructor = Super->ClassConstructor;
        Builder.LinkClass(Class);
        Class->SetFlags(RF_Public);
        if (bSkeletal)
            *reinterpret_cast<UMesh**>(Class->Defaults.GetData() + Class->FindPropertyByName("Mesh")->Offset) = Mesh;
    }
    FKeepingDevice Errors;
    ASSERT_TRUE(UObject::SavePackage(Outer, nullptr, RF_Public, File.c_str(), &Errors, nullptr)) << File;
}

// Runs the browser Calls times in Folder; "Name" per call ("None" for none), with whether the
// default object handed out is that class's.
FNames Browse(const fs::path& Folder, const std::vector<bool>& PawnsOnly)
{
    FNames Results;
    [&] {
        FGameplayScene Scene;
        AActor* Caller = Scene.Actor("Browser");
        ASSERT_EQ(chdir(Folder.c_str()), 0);
        for (bool bPawns : PawnsOnly)
        {
            Caller->Tag = FName("Stale");
            Caller->Owner = Caller;
            FScriptAssembler Code;
            Code.Native(ENGINE_NATIVE_AActor_Y3DGetNextClassProps).Instance(Scene.Field("Owner")).Instance(Scene.Field("Tag"));
            bPawns ? Code.True() : Code.False();
            Scene.Call(Caller, Code.EndParms());
            std::string Name = *Caller->Tag;
            const UObject* Defaults = Caller->Owner;
            bool bOwnDefaults = false;
            for (TObjectIterator<UClass> It; It; ++It)
                if (Name == std::string(It->GetOuter()->GetName()) + "." + It->GetName())
                    bOwnDefaults = reinterpret_cast<const uint8_t*>(Defaults) == It->Defaults.GetData();
            Results.push_back(Name == "None" ? (Defaults ? "None with defaults" : "None") : bOwnDefaults ? Name : Name + " with other defaults");
        }
    }();
    return Results;
}

TEST(GameplayMeshNatives, ClassPropsCycleTheSkeletalActorClassesOfTheTpkPackagesInNameOrder)
{
    const fs::path Folder = SharedFolder();
    const fs::path Mixed = Folder / "Mixed", NoPawns = Folder / "NoPawns", Empty = Folder / "Empty";
    RunInFreshProcess([&] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        for (const fs::path& Each : {Mixed, NoPawns, Empty})
            fs::create_directories(Each);
        WritePackage(Mixed / "TpB.tpk", "TpB", {{"Bear", true}, {"Ant", true}, {"Stone", false}});
        WritePackage(Mixed / "tpa.tpk", "tpa", {{"PWolf", true}});
        WritePackage(Mixed / "Other.u", "Other", {{"Crow", true}});
        WritePackage(NoPawns / "TpC.tpk", "TpC", {{"Moth", true}, {"Fly", true}});
    });
    RunInFreshProcess([&] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        // n + 1 calls give the first again; with bPawnsOnly the walk goes round to the pawn.
        EXPECT_EQ(Browse(Mixed, {false, false, false, false, true, true}),
                  (FNames{"tpa.PWolf", "TpB.Ant", "TpB.Bear", "tpa.PWolf", "tpa.PWolf", "tpa.PWolf"}));
    });
    RunInFreshProcess([&] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        EXPECT_EQ(Browse(NoPawns, {false, true, false}), (FNames{"TpC.Fly", "None", "TpC.Moth"}))
            << "no pawn class: one round, then none, the cursor where it was";
    });
    RunInFreshProcess([&] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        EXPECT_EQ(Browse(Empty, {false, false}), (FNames{"None", "None"})) << "no package: none for both";
    });
    fs::remove_all(Folder);
}
}
