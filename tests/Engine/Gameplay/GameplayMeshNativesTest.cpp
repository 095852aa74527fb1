// The skeletal-mesh and mesh natives of actors from hand-assembled bytecode: bone and skeleton
// queries, the mesh state's box in engine axes, the thumb tool, sequence lengths and skins.
#include <gtest/gtest.h>

#include "GameplayNativeScene.h"
#include "VoMesh.h"
#include "VoTexture.h"
#include "Y3DMesh.h"
#include "Y3DMeshStateObject.h"

namespace
{
using FNames = std::vector<std::string>;

// Only the name is set; the rest of the bone keeps what its constructor gives, so tests compare
// against values read from the bone and not against assumed defaults.
Y3DBONE NamedBone(const char* Name)
{
    Y3DBONE Bone;
    Bone.Name = Name;
    return Bone;
}

// A mesh object with library data: a root bone and the given children.
UMesh* SkeletalMesh(const char* Name, std::vector<const char*> Bones)
{
    auto* Mesh = MakeFixtureObject<UMesh>(Name);
    auto* Data = new Y3DMESH;
    Data->Name = Name;
    Data->RootBone.Name = "Root";
    for (const char* Bone : Bones)
        Data->RootBone.Children.Add(NamedBone(Bone));
    // Linking comes after the loop so that it covers the children just added. With an empty list
    // the skeleton is the root alone, which the tests use as a boneless mesh.
    Data->RootBone.LinkChildren();
    Mesh->SkeletalFlag = 1;
    Mesh->SkeletalMesh = Data;
    return Mesh;
}

// Gives the actor the mesh and a mesh state built for its data.
UY3DMESHSTATE* GiveState(AActor* Actor, UMesh* Mesh)
{
    Actor->Mesh = Mesh;
    // The state is named after its actor, so two actors with different names, such as Thumbs and
    // Other, get states with different names. Mesh must not be null and should carry library data,
    // because its SkeletalMesh is read on the next line.
    auto* State = MakeFixtureObject<UY3DMESHSTATE>((std::string(Actor->GetName()) + "State").c_str());
    State->SetMesh(Mesh->SkeletalMesh);
    Actor->Y3DOurMeshState = State;
    return State;
}

// Collects the script warnings logged from index First on. Texts and Events run in parallel, so
// one index picks a line and its kind. The text is cut after its last ") ", which drops the logged
// prefix and leaves the message; a message that itself contained ") " would lose its start as
// well.
std::vector<std::string> WarningsFrom(const FGameplayScene& Scene, size_t First)
{
    std::vector<std::string> Lines;
    for (size_t i = First; i < Scene.Log.Texts.size(); i++)
        if (Scene.Log.Events[i] == FName(NAME_ScriptWarning).GetIndex())
            Lines.push_back(Scene.Log.Texts[i].substr(Scene.Log.Texts[i].rfind(") ") + 2));
    return Lines;
}

FRESH_ENGINE_TEST(GameplayMeshNatives, BoundingBoxTurnsTheLibraryAxesIntoTheEngines)
{
    FGameplayScene Scene;
    AActor* Actor = Scene.Actor("Skeletal");
    auto GetBox = [&] {
        // The two vector results are written into the actor's own Velocity (minimum) and
        // Acceleration (maximum), where the test can read them after the call.
        Scene.Call(Actor, FScriptAssembler()
                              .Native(ENGINE_NATIVE_AActor_Y3DGetBoundingBox)
                              .Instance(Scene.Field("Velocity"))
                              .Instance(Scene.Field("Acceleration"))
                              .EndParms());
    };
    // A marker value: finding it unchanged after the call shows that the native leaves its out
    // parameter alone when the actor has no mesh state.
    Actor->Velocity = FVector(7, 7, 7);
    const size_t First = Scene.Log.Texts.size();
    GetBox();
    EXPECT_EQ(WarningsFrom(Scene, First), (FNames{"Y3DGetBoundingBox: This Actor is not a Y3D mesh"}));
    EXPECT_EQ(Components(Actor->Velocity), Components(FVector(7, 7, 7)));

    UY3DMESHSTATE* State = GiveState(Actor, SkeletalMesh("Box", {}));
    State->Bounds.Min = {1, 2, 3};
    State->Bounds.Max = {4, 5, 6};
    GetBox();
    // Engine X is minus library Z, engine Y is minus library X and engine Z is library Y. Negating
    // swaps the ends, so the minimum takes X from Max.z (-6) and Y from Max.x (-4), but Z from
    // Min.y (2).
    EXPECT_EQ(Components(Actor->Velocity), Components(FVector(-6, -4, 2)));
    EXPECT_EQ(Components(Actor->Acceleration), Components(FVector(-3, -1, 5)));
}

FRESH_ENGINE_TEST(GameplayMeshNatives, IsBonedAndDoesBoneExistAskTheSkeleton)
{
    FGameplayScene Scene;
    AActor* Actor = Scene.Actor("Skeletal");
    // Without this flag the natives would log no trace lines, and the checks on TracesFrom would
    // find nothing.
    Actor->SetFlags(RF_TraceScript);
    auto IsBoned = [&] { return Scene.Call(Actor, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DIsBoned).EndParms()); };
    auto BoneExists = [&](const char* Name) {
        return Scene.Call(
            Actor, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DDoesBoneExist).NameConst(FName(Name)).EndParms());
    };
    struct FCase
    {
        const char* What;
        UMesh* Mesh;
        UBOOL Expected;
        FNames Warnings;
    };
    // A mesh without library data gets the same warning as no mesh at all. A library mesh that has
    // only its root answers 0 without a warning, and one child bone is enough for 1.
    const FCase Cases[] = {
        {"no mesh", nullptr, 0, {"Y3DIsBoned: Not a Y3D mesh."}},
        {"a plain mesh", MakeFixtureObject<UMesh>("Plain"), 0, {"Y3DIsBoned: Not a Y3D mesh."}},
        {"a boneless library mesh", SkeletalMesh("Boneless", {}), 0, {}},
        {"a skeleton", SkeletalMesh("Boned", {"Spine"}), 1, {}},
    };
    for (const FCase& Case : Cases)
    {
        Actor->Mesh = Case.Mesh;
        // Taken before each call, so that the checks below see just the lines this case logged.
        const size_t First = Scene.Log.Texts.size();
        EXPECT_EQ(IsBoned(), Case.Expected) << Case.What;
        EXPECT_EQ(WarningsFrom(Scene, First), Case.Warnings) << Case.What;
        // The trace says (0) for every case, including the skeleton whose result is 1: the number
        // in this line is not the native's answer.
        EXPECT_EQ(Scene.TracesFrom(First), (FNames{"execY3DIsBoned (0)"})) << Case.What;
    }

    // The loop left the actor with the boned mesh of the last case, so the bone is there in the
    // mesh. The answer is still false because the lookup needs a mesh state, which GiveState adds
    // next.
    EXPECT_FALSE(BoneExists("Spine")) << "no mesh state";
    GiveState(Actor, Cases[3].Mesh);
    const size_t First = Scene.Log.Texts.size();
    EXPECT_TRUE(BoneExists("sPINE")) << "without regard to case";
    EXPECT_TRUE(BoneExists("Root"));
    EXPECT_FALSE(BoneExists("Tail"));
    // Three calls give three lines, all with (0) although two of them answered true. The traced
    // name has no Y3D in it, unlike the one of Y3DIsBoned.
    EXPECT_EQ(Scene.TracesFrom(First), (FNames(3, "execDoesBoneExist (0)")));
}

// An actor with a five-bone hand and its mesh state, for the thumb tool. The field Actor hides the
// base class's method of the same name, so spawning goes through FGameplayScene::Actor, here and
// in the tests. The fields are initialized before the constructor body hands them to GiveState.
struct FThumbScene : FGameplayScene
{
    AActor* Actor = FGameplayScene::Actor("Thumbs");
    UMesh* Hand = SkeletalMesh("Hand", {"Thumb1-L", "Thumb2-L", "Thumb1-R", "Thumb2-R", "Index"});

    FThumbScene() { GiveState(Actor, Hand); }

    // Runs the thumb tool with one command number, on the scene's own actor unless another Caller
    // is given.
    void Command(int32_t Number, AActor* Caller = nullptr)
    {
        Call(Caller ? Caller : Actor,
             FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DThumbDebug).IntConst(Number).EndParms());
    }
    Y3DBONE& Bone(const char* Name)
    {
        // The cast makes the found bone writable, so tests can set its offsets. The pointer is
        // dereferenced unchecked: Name has to be a bone of Hand.
        return *const_cast<Y3DBONE*>(Hand->SkeletalMesh->RootBone.FindBone(Y3DSTRING(Name)));
    }
    // Keeps the log lines that begin with "#exec" whole, so warnings and traces written in between
    // do not disturb the comparison.
    std::vector<std::string> ExecLines(size_t First) const
    {
        std::vector<std::string> Lines;
        for (size_t i = First; i < Log.Texts.size(); i++)
            if (Log.Texts[i].starts_with("#exec"))
                Lines.push_back(Log.Texts[i]);
        return Lines;
    }
};

// Builds the line expected for one bone. Kind is used both in the command name and before each
// key, so "R" gives Y3D_R_BONEADJ and R11=. Rows 1 to 3 are the matrix, row 4 is the translation,
// and the name after MESH= stays empty.
std::string AdjustmentLine(const char* Kind, const char* Bone, const Y3DTRMATRIX& T)
{
    char Line[1024];
    std::snprintf(Line, sizeof(Line),
                  "#exec MESH Y3D_%s_BONEADJ MESH= BONE=%s %s11=%f %s12=%f %s13=%f %s21=%f %s22=%f %s23=%f %s31=%f "
                  "%s32=%f %s33=%f %s41=%f %s42=%f %s43=%f %sFLAG=%d",
                  Kind, Bone, Kind, T.M[0][0], Kind, T.M[0][1], Kind, T.M[0][2], Kind, T.M[1][0], Kind, T.M[1][1], Kind,
                  T.M[1][2], Kind, T.M[2][0], Kind, T.M[2][1], Kind, T.M[2][2], Kind, T.T.x, Kind, T.T.y, Kind, T.T.z,
                  Kind, T.Flags);
    return Line;
}

// Command 8 prints the four thumbs from the one after the current, H then R, and ends on the
// thumb it began with.
FRESH_ENGINE_TEST(GameplayMeshNatives, ThumbDebugCyclesTheThumbsAndPrintsTheirAdjustments)
{
    FThumbScene Scene;
    // Distinct translation and flag values make this bone's R line recognizable, so a mix-up of H
    // and R or of two bones would show.
    Scene.Bone("Thumb2-L").BindOffset.T = {1.5f, -2.f, 0.25f};
    Scene.Bone("Thumb2-L").BindOffset.Flags = 6;
    const size_t First = Scene.Log.Texts.size();
    Scene.Command(8);
    FNames Expected;
    for (const char* Thumb : {"Thumb2-L", "Thumb1-R", "Thumb2-R", "Thumb1-L"})
    {
        // The H line is taken from AuxTransform and the R line from BindOffset, two lines for each
        // thumb and eight in all.
        Expected.push_back(AdjustmentLine("H", Thumb, Scene.Bone(Thumb).AuxTransform));
        Expected.push_back(AdjustmentLine("R", Thumb, Scene.Bone(Thumb).BindOffset));
    }
    EXPECT_EQ(Scene.ExecLines(First), Expected);
    // Expected[1] is the R line of Thumb2-L. Checking it against literal text ties down the format
    // itself, which AdjustmentLine alone could not do.
    EXPECT_NE(Expected[1].find("R41=1.500000 R42=-2.000000 R43=0.250000 RFLAG=6"), std::string::npos) << Expected[1];

    // Turns act on the current thumb: Thumb1-L, then Thumb2-L after command 1.
    const Y3DTRMATRIX Before = Scene.Bone("Thumb1-L").BindOffset;
    // Command 8 went all the way round, so Thumb1-L is current again and is the bone that command
    // 4 turns.
    Scene.Command(4);
    Y3DTRMATRIX Turn;
    // 0.08726646 radians is 5 degrees.
    Y3DTRMATRIX::RotationY(&Turn, 0.08726646f);
    const Y3DTRMATRIX Turned = Turn * Before;
    // A byte comparison, so the flags and the last bit of each float must agree too. Before * Turn
    // would fail it whenever the two orders give different results.
    EXPECT_EQ(std::memcmp(&Scene.Bone("Thumb1-L").BindOffset, &Turned, sizeof(Turned)), 0) << "rotation on the left";
    Scene.Command(1);
    const Y3DTRMATRIX Aux = Scene.Bone("Thumb2-L").AuxTransform;
    Scene.Command(2);
    EXPECT_NE(std::memcmp(&Scene.Bone("Thumb2-L").AuxTransform, &Aux, sizeof(Aux)), 0) << "RotateZ turns H too";
    const Y3DTRMATRIX Index = Scene.Bone("Index").BindOffset;
    for (int32_t Command : {3, 5, 6, 7, 9, 0})
        Scene.Command(Command);
    // None of the remaining commands may touch a bone that is not a thumb.
    EXPECT_EQ(std::memcmp(&Scene.Bone("Index").BindOffset, &Index, sizeof(Index)), 0);

    // Another mesh's actor: the remembered thumb is forgotten and its own first thumb taken.
    AActor* Other = Scene.FGameplayScene::Actor("Other");
    UMesh* OtherHand = SkeletalMesh("OtherHand", {"Thumb1-L", "Thumb2-L"});
    GiveState(Other, OtherHand);
    // Children keep the order of the list given to SkeletalMesh, so index 0 is Thumb1-L. The copy
    // is taken before the command changes the bone.
    const Y3DTRMATRIX OtherBefore = OtherHand->SkeletalMesh->RootBone.Children[0].BindOffset;
    Scene.Command(4, Other);
    EXPECT_NE(std::memcmp(&OtherHand->SkeletalMesh->RootBone.Children[0].BindOffset, &OtherBefore, sizeof(OtherBefore)),
              0);
    // Only the state is removed and the mesh stays, so the silence of command 8, which printed
    // eight lines before, comes from the missing state.
    Scene.Actor->Y3DOurMeshState = nullptr;
    const size_t Second = Scene.Log.Texts.size();
    Scene.Command(8);
    EXPECT_TRUE(Scene.ExecLines(Second).empty()) << "no mesh state, nothing done";
}

FRESH_ENGINE_TEST(GameplayMeshNatives, GetAnimDurationIsFramesOverRate)
{
    FGameplayScene Scene;
    AActor* Actor = Scene.Actor("Animated");
    auto Duration = [&](const char* Name) {
        return Scene.Call<float>(
            Actor, FScriptAssembler().Native(ENGINE_NATIVE_AActor_GetAnimDuration).NameConst(FName(Name)).EndParms());
    };
    EXPECT_EQ(Duration("Walk"), 0.f) << "no mesh";
    Actor->Mesh = MakeFixtureObject<UMesh>("Walker");
    // AddZeroed returns the new entry's index. The reference stays usable because no further
    // sequence is added to the array.
    FMeshSequence& Walk = Actor->Mesh->Sequences(Actor->Mesh->Sequences.AddZeroed());
    Walk.SeqName = FName("Walk");
    Walk.SeqFrameCount = 30;
    Walk.Rate = 15.f;
    // 30 frames at 15 per second last 2 seconds. A name the mesh lacks, and None, give 0.
    EXPECT_EQ(Duration("Walk"), 2.f);
    EXPECT_EQ(Duration("Run"), 0.f);
    EXPECT_EQ(Duration("None"), 0.f);
}

FRESH_ENGINE_TEST(GameplayMeshNatives, UpdateMultiSkinsCopiesAtMostEightTextures)
{
    FGameplayScene Scene;
    AActor* Actor = Scene.Actor("Skinned");
    UTexture* Old = MakeFixtureObject<UTexture>("Old");
    // One count above the eight slots and one below, to test both the upper limit and the slots
    // that have no texture.
    for (int32_t Count : {10, 3})
    {
        Actor->Mesh = MakeFixtureObject<UMesh>(("Mesh" + std::to_string(Count)).c_str());
        std::vector<UTexture*> Textures;
        for (int32_t i = 0; i < Count; i++)
        {
            Textures.push_back(MakeFixtureObject<UTexture>(("Skin" + std::to_string(Count) + "_" + std::to_string(i)).c_str()));
            Actor->Mesh->Skins.AddItem(Textures.back());
        }
        // Refilled in each pass; otherwise slots 3 to 7 would still hold textures from the pass
        // with ten.
        for (UTexture*& Slot : Actor->MultiSkins)
            Slot = Old;
        Scene.Call(Actor, FScriptAssembler().Native(ENGINE_NATIVE_AActor_UpdateMultiSkins).EndParms());
        // With 10 textures slots 0 to 7 take the first eight and the last two go unused. With 3,
        // slots 3 to 7 keep Old instead of being cleared.
        for (int32_t Slot = 0; Slot < 8; Slot++)
            EXPECT_EQ(Actor->MultiSkins[Slot], Slot < Count ? Textures[Slot] : Old) << Count << " textures, slot " << Slot;
    }
}
}

namespace
{
// GetAnimDuration and UpdateMultiSkins trace "0"; the bounding box and the thumb tool write none.
FRESH_ENGINE_TEST(GameplayMeshNatives, TheMeshNativesTraceTheirNames)
{
    // This scene's actor has a mesh state, so the bounding box does not stop at its "not a Y3D
    // mesh" warning and the thumb tool has a thumb to turn.
    FThumbScene Scene;
    Scene.Actor->SetFlags(RF_TraceScript);
    const size_t First = Scene.Log.Texts.size();
    // Hand has no sequence called Walk; the trace line is written all the same.
    Scene.Call<float>(Scene.Actor,
                      FScriptAssembler().Native(ENGINE_NATIVE_AActor_GetAnimDuration).NameConst(FName("Walk")).EndParms());
    Scene.Call(Scene.Actor, FScriptAssembler().Native(ENGINE_NATIVE_AActor_UpdateMultiSkins).EndParms());
    Scene.Call(Scene.Actor, FScriptAssembler()
                                .Native(ENGINE_NATIVE_AActor_Y3DGetBoundingBox)
                                .Instance(Scene.Field("Velocity"))
                                .Instance(Scene.Field("Acceleration"))
                                .EndParms());
    Scene.Command(2);
    EXPECT_EQ(Scene.TracesFrom(First), (FNames{"execGetAnimDuration (0)", "execUpdateMultiSkins (0)"}));
}
}
