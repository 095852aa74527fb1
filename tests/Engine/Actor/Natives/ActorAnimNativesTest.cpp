// The animation natives on a mesh with a four-frame sequence "Walk" (30 frames a second, one
// notify, group "Moving") and a one-frame "Idle": the fields each start leaves, as a table.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../ActorNativeScene.h"
#include "FileTestSupport.h"
#include "VoMesh.h"

namespace
{
// One actor whose mesh has both sequences, with a helper per native that builds the script call
// and runs it on that actor. State is carried from one call to the next, so a test has to set the
// fields it depends on.
struct FAnimScene : FNativeScene
{
    UMesh* Mesh = MakeFixtureObject<UMesh>("Body");
    AActor* Dancer = Actor("Dancer");

    FAnimScene()
    {
        AddSequence("Walk", 4, FName("Moving"), true);
        AddSequence("Idle", 1, FName("Still"), false);
        Dancer->Mesh = Mesh;
    }
    void AddSequence(const char* Name, int32_t Frames, FName Group, bool bNotify)
    {
        // Appends a sequence and fills it in place. The reference holds only until the next one is
        // added, which may move the array.
        FMeshSequence& Seq = *new (Mesh->Sequences) FMeshSequence;
        Seq.SeqName = FName(Name);
        Seq.SeqGroup = Group;
        Seq.SeqFrameCount = Frames;
        Seq.Rate = 30.f;
        // Only Walk gets a notify, and its presence is what makes bAnimNotify come out set in the
        // table.
        if (bNotify)
            Seq.Notifies.AddItem(FMeshNotify{0.5f, FName("Step")});
    }
    // Passes all three arguments, so no script default comes in. A TweenTime of 0 starts at once,
    // a positive one gives the seconds of the blend, and -1 leaves the tween rate to the native.
    void PlayAnim(const char* Name, float Rate, float TweenTime)
    {
        Call(Dancer, FScriptAssembler()
                         .Native(ENGINE_NATIVE_AActor_PlayAnim)
                         .NameConst(FName(Name))
                         .FloatConst(Rate)
                         .FloatConst(TweenTime)
                         .EndParms());
    }
    // MinRate is a factor like Rate: 0.4 on Walk gives 0.4 x 30 / 4 = 3 in AnimMinRate.
    void LoopAnim(const char* Name, float Rate, float TweenTime, float MinRate)
    {
        Call(Dancer, FScriptAssembler()
                         .Native(ENGINE_NATIVE_AActor_LoopAnim)
                         .NameConst(FName(Name))
                         .FloatConst(Rate)
                         .FloatConst(TweenTime)
                         .FloatConst(MinRate)
                         .EndParms());
    }
    // Blends into the first frame of the sequence and holds it there, so AnimRate and AnimLast are
    // 0 afterwards.
    void TweenAnim(const char* Name, float Time)
    {
        Call(Dancer,
             FScriptAssembler().Native(ENGINE_NATIVE_AActor_TweenAnim).NameConst(FName(Name)).FloatConst(Time).EndParms());
    }
};

// The fields after one start, the actor prepared by Before.
struct FAnimCase
{
    const char* What;
    // Leaves a sequence and an old rate behind for the start to tween from.
    std::function<void(AActor*)> Before;
    std::function<void(FAnimScene&)> Start;
    // A tween begins one frame before the start, at -1 / N: -0.25 for Walk and -1 for Idle. Its
    // rate is 1 / (time x N), so half a second into Walk gives 1 / (0.5 x 4) = 0.5.
    float AnimFrame, AnimRate, TweenRate, AnimLast, AnimMinRate;
    bool bLooping, bNotify;
    // The same state packed into a plane: frame x 10000, rate x 5000 capped at 32767, tween rate x
    // 1000 and last frame x 10000, the last negated for a loop. A rate of 7.5 would give 37500 and
    // is capped; 3.75 gives 18750.
    FPlane SimAnim;
};

// A null Sequence stands for an actor that has played nothing yet, which leaves no pose to tween
// from.
void SetUp(AActor* A, const char* Sequence, float OldAnimRate)
{
    A->AnimSequence = Sequence ? FName(Sequence) : FName(NAME_None);
    A->OldAnimRate = OldAnimRate;
}

FRESH_ENGINE_TEST(ActorAnimNatives, PlayLoopAndTweenSetTheFieldsOfTheTable)
{
    // Walk: N = 4, rate 30 x Rate / 4, last frame 0.75.
    const FAnimCase Cases[] = {
        {"no sequence yet: no tween", [](AActor* A) { SetUp(A, nullptr, 0.f); },
         [](FAnimScene& S) { S.PlayAnim("Walk", 1.f, 0.5f); }, 0.001f, 7.5f, 0.f, 0.75f, 0.f, false, true,
         FPlane(10.f, 32767.f, 0.f, 7500.f)},
        {"tween time", [](AActor* A) { SetUp(A, "Idle", 0.f); }, [](FAnimScene& S) { S.PlayAnim("Walk", 1.f, 0.5f); },
         -0.25f, 7.5f, 0.5f, 0.75f, 0.f, false, true, FPlane(-2500.f, 32767.f, 500.f, 7500.f)},
        {"tween -1 at the old rate", [](AActor* A) { SetUp(A, "Idle", 2.f); },
         [](FAnimScene& S) { S.PlayAnim("Walk", 0.5f, -1.f); }, -0.25f, 3.75f, 2.f, 0.75f, 0.f, false, true,
         FPlane(-2500.f, 18750.f, 2000.f, 7500.f)},
        {"tween -1 after a velocity-scaled loop",
         [](AActor* A) {
             // A negative old rate is a factor on the actor's speed: 0.1 x 300 gives the tween
             // rate of 30 expected below.
             SetUp(A, "Idle", -0.1f);
             // The velocity stays on the shared actor for the rows that follow. Their old rates
             // are zero or more, so it does not enter their results.
             A->Velocity = FVector(300, 0, 0);
         },
         [](FAnimScene& S) { S.PlayAnim("Walk", 1.f, -1.f); }, -0.25f, 7.5f, 30.f, 0.75f, 0.f, false, true,
         FPlane(-2500.f, 32767.f, 30000.f, 7500.f)},
        {"tween -1 from rest", [](AActor* A) { SetUp(A, "Idle", 0.f); },
         [](FAnimScene& S) { S.PlayAnim("Walk", 1.f, -1.f); }, -0.25f, 7.5f, 10.f, 0.75f, 0.f, false, true,
         FPlane(-2500.f, 32767.f, 10000.f, 7500.f)},
        {"one frame tweens at 10", [](AActor* A) { SetUp(A, "Walk", 0.f); },
         [](FAnimScene& S) { S.PlayAnim("Idle", 1.f, -1.f); }, -1.f, 0.f, 10.f, 0.f, 0.f, false, false,
         FPlane(-10000.f, 0.f, 10000.f, 0.f)},
        {"loop without tween", [](AActor* A) { SetUp(A, "Idle", 0.f); },
         [](FAnimScene& S) { S.LoopAnim("Walk", 1.f, 0.f, 0.4f); }, 0.0001f, 7.5f, 0.f, 0.75f, 3.f, true, true,
         FPlane(1.f, 32767.f, 0.f, -7500.f)},
        {"loop of one frame stays looping", [](AActor* A) { SetUp(A, "Walk", 0.f); },
         [](FAnimScene& S) { S.LoopAnim("Idle", 1.f, 0.25f, 0.4f); }, -1.f, 0.f, 4.f, 0.f, 0.f, true, false,
         FPlane(-10000.f, 0.f, 4000.f, -0.f)},
        {"tween into a pose", [](AActor* A) { SetUp(A, "Idle", 3.f); },
         [](FAnimScene& S) { S.TweenAnim("Walk", 0.5f); }, -0.25f, 0.f, 0.5f, 0.f, 0.f, false, false,
         FPlane(-2500.f, 0.f, 500.f, 0.f)},
        {"a tween of no time sets the pose at once", [](AActor* A) { SetUp(A, "Idle", 3.f); },
         [](FAnimScene& S) { S.TweenAnim("Walk", 0.f); }, 0.f, 0.f, 0.f, 0.f, 0.f, false, false,
         FPlane(0.f, 0.f, 0.f, 0.f)},
    };
    FAnimScene Scene;
    for (const FAnimCase& Case : Cases)
    {
        AActor* A = Scene.Dancer;
        // Four values that no row expects, so a component the start fails to write shows up.
        A->SimAnim = FPlane(1.f, 2.f, 3.f, 4.f);
        // Both are set beforehand, so the starts have to clear bAnimEnded, and those that do not
        // loop have to clear bAnimLooping as well.
        A->bAnimEnded = A->bAnimLooping = 1;
        // Leaves a sequence other than the one Start asks for, which keeps the loop rows off the
        // quick path for a loop already running.
        Case.Before(A);
        Case.Start(Scene);
        EXPECT_FLOAT_EQ(A->AnimFrame, Case.AnimFrame) << Case.What;
        EXPECT_FLOAT_EQ(A->AnimRate, Case.AnimRate) << Case.What;
        EXPECT_FLOAT_EQ(A->TweenRate, Case.TweenRate) << Case.What;
        EXPECT_FLOAT_EQ(A->AnimLast, Case.AnimLast) << Case.What;
        EXPECT_FLOAT_EQ(A->AnimMinRate, Case.AnimMinRate) << Case.What;
        EXPECT_EQ(A->bAnimLooping, Case.bLooping ? 1u : 0u) << Case.What;
        EXPECT_EQ(A->bAnimNotify, Case.bNotify ? 1u : 0u) << Case.What;
        EXPECT_EQ(A->bAnimEnded, 0u) << Case.What;
        // The start leaves its own rate behind as the old one, from which a later tween of -1
        // takes its speed.
        EXPECT_FLOAT_EQ(A->OldAnimRate, A->AnimRate) << Case.What;
        EXPECT_NEAR(A->SimAnim.X, Case.SimAnim.X, 1e-2) << Case.What;
        EXPECT_FLOAT_EQ(A->SimAnim.Y, Case.SimAnim.Y) << Case.What;
        EXPECT_NEAR(A->SimAnim.Z, Case.SimAnim.Z, 1e-2) << Case.What;
        EXPECT_FLOAT_EQ(A->SimAnim.W, Case.SimAnim.W) << Case.What;
    }
}

FRESH_ENGINE_TEST(ActorAnimNatives, TheSamePlayTwiceStillChangesSimAnimAndARunningLoopOnlyChangesItsRate)
{
    FAnimScene Scene;
    AActor* A = Scene.Dancer;
    SetUp(A, "Idle", 0.f);
    Scene.PlayAnim("Walk", 1.f, 0.f);
    const FPlane First = A->SimAnim;
    A->SimAnim = First;
    Scene.PlayAnim("Walk", 1.f, 0.f);
    // An identical play would give an identical plane, so the last component moves by one, from
    // 7500 to 7501, and a comparison still sees a new start.
    EXPECT_EQ(A->SimAnim.W, First.W + 1.f);

    // Walk was played but not looped, so this is still a full start. Only the second LoopAnim
    // meets a running loop.
    Scene.LoopAnim("Walk", 1.f, 0.5f, 0.f);
    // This and the next two lines set values that a full start would overwrite, which shows
    // whether the second call took the quick path.
    A->AnimFrame = 0.3f;
    A->TweenRate = 0.7f;
    A->bAnimReverse = 1;
    // Only the rates follow: 2 x 30 / 4 = 15 and 0.2 x 30 / 4 = 1.5. The tween time of 0.5 is
    // ignored.
    Scene.LoopAnim("Walk", 2.f, 0.5f, 0.2f);
    EXPECT_FLOAT_EQ(A->AnimRate, 15.f);
    EXPECT_FLOAT_EQ(A->AnimMinRate, 1.5f);
    EXPECT_FLOAT_EQ(A->AnimFrame, 0.3f) << "the frame runs on";
    EXPECT_FLOAT_EQ(A->TweenRate, 0.7f);
    EXPECT_FLOAT_EQ(A->SimAnim.Y, 75000.f) << "not capped on the quick path";
    EXPECT_FLOAT_EQ(A->SimAnim.W, -7500.f);
    EXPECT_EQ(A->bAnimReverse, 1u);
}

FRESH_ENGINE_TEST(ActorAnimNatives, QuestionsAndMessagesLeaveTheActorAsItWas)
{
    FAnimScene Scene;
    AActor* A = Scene.Dancer;
    // A null Sequence leaves the argument out, for natives that take none, while an empty one
    // passes the name None.
    auto Ask = [&](int32_t Native, const char* Sequence) {
        FScriptAssembler Code;
        Code.Native(Native);
        if (Sequence)
            Code.NameConst(Sequence[0] ? FName(Sequence) : FName(NAME_None));
        return Code.EndParms();
    };
    SetUp(A, "Walk", 0.f);
    // A negative frame means the actor is still tweening, so the answer hangs on TweenRate: no at
    // 0, yes at 1.
    A->AnimFrame = -0.5f;
    A->TweenRate = 0.f;
    EXPECT_EQ(Scene.Call(A, Ask(ENGINE_NATIVE_AActor_IsAnimating, nullptr)), 0u) << "tweening at no rate";
    A->TweenRate = 1.f;
    EXPECT_EQ(Scene.Call(A, Ask(ENGINE_NATIVE_AActor_IsAnimating, nullptr)), 1u);
    EXPECT_EQ(Scene.Call(A, Ask(ENGINE_NATIVE_AActor_HasAnim, "Idle")), 1u);
    EXPECT_EQ(Scene.Call(A, Ask(ENGINE_NATIVE_AActor_HasAnim, "Run")), 0u);
    EXPECT_EQ(Scene.Call<FName>(A, Ask(ENGINE_NATIVE_AActor_GetAnimGroup, "Walk")), FName("Moving"));

    FKeepingDevice Log;
    FOutputDevice* SavedLog = GLog;
    // The device is a local, so GLog must be put back before the assertion on the number of lines:
    // a failure there returns from the test and would leave GLog dangling.
    GLog = &Log;
    EXPECT_EQ(Scene.Call<FName>(A, Ask(ENGINE_NATIVE_AActor_GetAnimGroup, "")), FName(NAME_None));
    EXPECT_TRUE(Log.Texts.empty()) << "None is not looked up";
    EXPECT_EQ(Scene.Call<FName>(A, Ask(ENGINE_NATIVE_AActor_GetAnimGroup, "Run")), FName(NAME_None));
    Scene.PlayAnim("Run", 1.f, 0.f);
    // Taken away only now, so the message from PlayAnim can still name the mesh and LoopAnim meets
    // an actor without one.
    A->Mesh = nullptr;
    Scene.LoopAnim("Walk", 1.f, 0.f, 0.f);
    GLog = SavedLog;
    ASSERT_EQ(Log.Texts.size(), 3u);
    EXPECT_NE(Log.Texts[0].find("GetAnimGroup: Sequence 'Run' not found in Mesh 'Body' or any of its alternative meshes."),
              std::string::npos);
    EXPECT_NE(Log.Texts[1].find("PlayAnim: Sequence 'Run' not found in Mesh 'Body'"), std::string::npos);
    EXPECT_NE(Log.Texts[2].find("LoopAnim: No mesh"), std::string::npos);
    // The failed PlayAnim and LoopAnim must return before they write: sequence and frame are still
    // those set at the top.
    EXPECT_EQ(A->AnimSequence, FName("Walk"));
    EXPECT_FLOAT_EQ(A->AnimFrame, -0.5f);
}
}
