// The playback natives of skeletal actors: starts, tweens and loops of a named group as a
// table of the fields each leaves, inherit bones, the trace line, waiting for a group to end,
// the skin-animation states and the animation queries.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "VoEngineNatives.h"
#include "../Y3DNativeScene.h"

namespace
{
constexpr int32_t UPPER = 2; // the group the scene adds after "FullBody" and "Arms"

// Lets the tests write a null text for the name None.
FName NameOf(const char* Text)
{
    return Text ? FName(Text) : FName(NAME_None);
}

// Code: Native(Group, Anim, [rest]).
FScriptAssembler Start(int32_t Native, const char* Group, const char* Anim,
                       const std::function<void(FScriptAssembler&)>& Rest = nullptr)
{
    FScriptAssembler Code;
    Code.Native(Native).NameConst(NameOf(Group)).NameConst(NameOf(Anim));
    // An empty function must not be called, as std::function would throw. Without Rest the script
    // ends after the two names, and the native falls back on its defaults.
    if (Rest)
        Rest(Code);
    return Code.EndParms();
}

// The fields one start leaves in a group. The tables fill this by position, so a change in the
// order of members would shift the expected numbers without a compile error in many cases.
struct FGroupFields
{
    const char* AnimName;
    int32_t AnimIndex, AnimSource;
    float Time, TweenTime;
    int32_t AnimType, PlayMode;
    float Rate, TweenLength;
};

void ExpectFields(const Y3DANIMGROUPSTATE& Group, const FGroupFields& Expected, const char* What)
{
    EXPECT_STREQ(Group.AnimName.Text, Expected.AnimName) << What;
    EXPECT_EQ(Group.AnimIndex, Expected.AnimIndex) << What;
    EXPECT_EQ(Group.AnimSource, Expected.AnimSource) << What;
    EXPECT_FLOAT_EQ(Group.Time, Expected.Time) << What;
    EXPECT_FLOAT_EQ(Group.TweenTime, Expected.TweenTime) << What;
    EXPECT_EQ(Group.AnimType, Expected.AnimType) << What;
    EXPECT_EQ(Group.PlayMode, Expected.PlayMode) << What;
    EXPECT_FLOAT_EQ(Group.Rate, Expected.Rate) << What;
    EXPECT_FLOAT_EQ(Group.TweenLength, Expected.TweenLength) << What;
}

// The upper group playing Name (index Anim) at time 0.5, 0.1 into a tween, at rate 3.
void Playing(Y3DANIMGROUPSTATE& G, const char* Name, int32_t Anim)
{
    // Sets just these five fields; mode, type and source stay as the group had them. The values
    // differ from what a fresh start leaves, so kept and reset fields can be told apart.
    G.AnimName = Name;
    G.AnimIndex = Anim;
    G.Time = 0.5f;
    G.TweenTime = 0.1f;
    G.Rate = 3.0f;
}
} // namespace

// Each row puts the group into a known condition, runs one script and compares nine fields. An
// omitted third parameter leaves AnimType 2 and True leaves 1; play, loop and tween leave the
// modes 2, 4 and 5.
FRESH_ENGINE_TEST(Y3DEngineNativesPlay, StartsSetTheGroupFieldsOfTheTable)
{
    const struct
    {
        const char* What;
        // Prepares the group before the call; null means that it stays in its initial condition.
        std::function<void(Y3DANIMGROUPSTATE&)> Before;
        FScriptAssembler Code;
        FGroupFields Expected;
    } Cases[] = {
        {"play: group in other letters, a vertex animation, the default tween", nullptr,
         Start(ENGINE_NATIVE_AActor_Y3DPlayAnim, "uPPER", "wave"), {"Wave", 0, 0, 0, 0, 2, 2, 1.0f, 0.2f}},
        {"play skeletal at rate 2", nullptr,
         Start(ENGINE_NATIVE_AActor_Y3DPlayAnim, "Upper", "Morph",
               [](FScriptAssembler& C) { C.True().FloatConst(2.0f).FloatConst(0.5f); }),
         {"Morph", 1, 0, 0, 0, 1, 2, 2.0f, 0.5f}},
        {"play of an animation only the alternative mesh holds", nullptr,
         Start(ENGINE_NATIVE_AActor_Y3DPlayAnim, "Upper", "altonly"),
         {"AltOnly", FY3DNativeScene::ALT_ONLY, 1, 0, 0, 2, 2, 1.0f, 0.2f}},
        {"play of the playing animation restarts", [](Y3DANIMGROUPSTATE& G) { Playing(G, "Wave", 0); },
         Start(ENGINE_NATIVE_AActor_Y3DPlayAnim, "Upper", "Wave"), {"Wave", 0, 0, 0, 0, 2, 2, 1.0f, 0.2f}},
        {"loop of the playing animation keeps its time and tween", [](Y3DANIMGROUPSTATE& G) { Playing(G, "Wave", 0); },
         Start(ENGINE_NATIVE_AActor_Y3DLoopAnim, "Upper", "Wave",
               [](FScriptAssembler& C) { C.True().FloatConst(1.5f).FloatConst(0.3f).IntConst(7); }),
         {"Wave", 0, 0, 0.5f, 0.1f, 1, 4, 1.5f, 0.3f}},
        {"loop of another animation starts it", [](Y3DANIMGROUPSTATE& G) { Playing(G, "Morph", 1); },
         Start(ENGINE_NATIVE_AActor_Y3DLoopAnim, "Upper", "Wave"), {"Wave", 0, 0, 0, 0, 2, 4, 1.0f, 0.2f}},
        {"tween: no tween time by default, rate 1", [](Y3DANIMGROUPSTATE& G) { Playing(G, "Wave", 0); },
         Start(ENGINE_NATIVE_AActor_Y3DTweenAnim, "Upper", "Morph"), {"Morph", 1, 0, 0, 0, 2, 5, 1.0f, 0.0f}},
        {"tween into the animation playing keeps the tween's time",
         [](Y3DANIMGROUPSTATE& G) { Playing(G, "Morph", 1); },
         Start(ENGINE_NATIVE_AActor_Y3DTweenAnim, "Upper", "Morph",
               [](FScriptAssembler& C) { C.True().FloatConst(0.25f); }),
         {"Morph", 1, 0, 0, 0.1f, 1, 5, 1.0f, 0.25f}},
    };
    // The table can be built before the scene, because its scripts hold names and numbers and no
    // objects of the scene.
    FY3DNativeScene Scene;
    // A copy, not a reference: it is written back before each case, so that no row depends on the
    // one before.
    const Y3DANIMGROUPSTATE Initial = Scene.Group(UPPER);
    for (const auto& Case : Cases)
    {
        Y3DANIMGROUPSTATE& G = Scene.Group(UPPER);
        G = Initial;
        if (Case.Before)
            Case.Before(G);
        Scene.Call(Scene.Dancer, Case.Code);
        // The first warning is read just when the check fails, as the macro evaluates the streamed
        // text in that branch alone. With an empty list it is not indexed.
        EXPECT_TRUE(Scene.Warnings.empty()) << Case.What << ": " << Scene.Warnings[0];
        // The loop over the playing "Wave" shows the rule: Time 0.5 and TweenTime 0.1 survive,
        // while rate 3 becomes 1.5 and the tween length 0.3. The same start through play would set
        // both times to 0.
        ExpectFields(G, Case.Expected, Case.What);
    }

    // The group still stands as the last row left it: "Morph", type 1, 0.1 into a tween. Tweening
    // out keeps the animation and its type, and resets the tween time to 0.
    Y3DANIMGROUPSTATE& G = Scene.Group(UPPER);
    // Made nonzero so that the reset checked below is visible.
    G.PrevTweenTime = 0.3f;
    Scene.Call(Scene.Dancer,
               FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DTweenOutAnim).NameConst(FName("upper")).FloatConst(0.5f).EndParms());
    ExpectFields(G, {"Morph", 1, 0, 0, 0, 1, Y3DPLAY_TweenOut, 1.0f, 0.5f}, "tween out");
    EXPECT_EQ(G.PrevTweenTime, 0.0f);
    Scene.Call(Scene.Dancer, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DTweenOutAnim).NameConst(FName("Upper")).EndParms());
    EXPECT_EQ(G.TweenLength, 0.0f) << "tween out: no tween time by default";
}

// An inherit bone is found in the state's tree with its three flags; a missing one is a
// message and leaves the inherit fields as they were. The loop's sixth parameter is read.
FRESH_ENGINE_TEST(Y3DEngineNativesPlay, InheritBonesAreFoundOrLeftAlone)
{
    FY3DNativeScene Scene;
    Y3DANIMGROUPSTATE& G = Scene.Group(UPPER);
    // The three flags after the bone are yaw, pitch and roll, so True, False, True must come out
    // as 1, 0, 1.
    Scene.Call(Scene.Dancer, Start(ENGINE_NATIVE_AActor_Y3DPlayAnim, "Upper", "Wave", [](FScriptAssembler& C) {
        C.True().FloatConst(1.0f).FloatConst(0.2f).NameConst(FName("spine")).True().False().True();
    }));
    EXPECT_TRUE(Scene.Warnings.empty());
    EXPECT_EQ(G.InheritNode, Scene.State().RootNode.Find("Spine"));
    EXPECT_STREQ(G.InheritBoneName.Text, "Spine");
    EXPECT_EQ(std::vector<int32_t>({G.InheritNoYaw, G.InheritNoPitch, G.InheritNoRoll}),
              std::vector<int32_t>({1, 0, 1}));

    // 99 is the sixth parameter and the bone the seventh. Were the number not read, the bone name
    // would be taken from the wrong place. The flags are left out and must fall back to 0 instead
    // of keeping 1, 0, 1.
    Scene.Call(Scene.Dancer, Start(ENGINE_NATIVE_AActor_Y3DLoopAnim, "Upper", "Morph", [](FScriptAssembler& C) {
        C.True().FloatConst(1.0f).FloatConst(0.2f).IntConst(99).NameConst(FName("ArmL"));
    }));
    EXPECT_STREQ(G.InheritBoneName.Text, "ArmL") << "the sixth parameter is stepped over";
    EXPECT_EQ(std::vector<int32_t>({G.InheritNoYaw, G.InheritNoPitch, G.InheritNoRoll}),
              std::vector<int32_t>({0, 0, 0}));

    Scene.Call(Scene.Dancer, Start(ENGINE_NATIVE_AActor_Y3DTweenAnim, "Upper", "Wave", [](FScriptAssembler& C) {
        C.True().FloatConst(0.1f).NameConst(FName("Tail")).True();
    }));
    EXPECT_EQ(Scene.Warnings, std::vector<std::string>{"Y3DTweenAnim: Inherit bone cannot be found."});
    EXPECT_STREQ(G.InheritBoneName.Text, "ArmL");
    // The call passed True for yaw along with the missing bone, so a flag stored before the lookup
    // would show here as 1.
    EXPECT_EQ(G.InheritNoYaw, 0);
    EXPECT_STREQ(G.AnimName.Text, "Wave") << "the rest of the tween is set";
    EXPECT_EQ(G.PlayMode, Y3DPLAY_TweenThenHold);
}

// A traced actor's playback natives write one line each with the frame counter, its name,
// state, label and detail, after a message too.
FRESH_ENGINE_TEST(Y3DEngineNativesPlay, TracedNativesWriteTheirLineAfterAMessageToo)
{
    FY3DNativeScene Scene;
    Scene.Dancer->SetFlags(RF_TraceScript);
    // A known counter value, looked for in the raw log text after the loop.
    GFrameCounter = 7;
    const std::string Prefix = std::string(Scene.Dancer->GetName()) + " - " + *Scene.Dancer->GetStateName() + " - ";
    const struct
    {
        FScriptAssembler Code;
        const char* Line;
        bool bWarns;
    } Cases[] = {
        {Start(ENGINE_NATIVE_AActor_Y3DPlayAnim, "Upper", "Wave"), "execY3DPlayAnim (Wave)", false},
        {Start(ENGINE_NATIVE_AActor_Y3DLoopAnim, "Nowhere", "Wave"), "execY3DLoopAnim (Wave)", true},
        {Start(ENGINE_NATIVE_AActor_Y3DTweenAnim, "Upper", "Nothing"), "execY3DTweenAnim (Nothing)", true},
        {FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DTweenOutAnim).NameConst(FName("Upper")).EndParms(),
         "execY3DTweenOutAnim (Upper)", false},
        {FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DPlaySkinAnim).EndParms(), "execY3DPlaySkinAnim (0)", false},
        {Start(ENGINE_NATIVE_AActor_Y3DTweenSkinAnimDelay, "sk9", "Smile"), "execTweenSkinAnimDelay (Smile)", true},
        {FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DUsesY3DMesh).EndParms(), "execY3DUsesY3DMesh (1)", false},
    };
    for (const auto& Case : Cases)
    {
        Scene.Call<FName>(Scene.Dancer, Case.Code);
        EXPECT_EQ(Scene.Traced, std::vector<std::string>{Prefix + Case.Line});
        // A row that warns must give exactly one message, and its trace line is still expected
        // beside it.
        EXPECT_EQ(Scene.Warnings.size(), Case.bWarns ? 1u : 0u) << Case.Line;
    }
    bool bFrameShown = false;
    // The collected trace lines start at the actor's name, so the part with the frame counter has
    // to be looked for in the full log.
    for (const std::string& Line : Scene.Log.Texts)
        bFrameShown |= Line.starts_with("** [") && Line.find("][7] EXEC : ") != std::string::npos;
    EXPECT_TRUE(bFrameShown) << "the frame counter stands in the line";
    // With the flag gone, the same native must write no line at all.
    Scene.Dancer->ClearFlags(RF_TraceScript);
    Scene.Call(Scene.Dancer, Start(ENGINE_NATIVE_AActor_Y3DPlayAnim, "Upper", "Wave"));
    EXPECT_TRUE(Scene.Traced.empty());
}

// Y3DFinishAnim turns a loop into its play-once form and the state code waits on native 400
// until the group stops: a pass of the group tick that ends the group ends the wait in the
// same tick. A stopped group starts no wait; a watched group outside the states wakes at once.
FRESH_ENGINE_TEST(Y3DEngineNativesPlay, FinishAnimWaitsUntilTheGroupStops)
{
    FY3DNativeScene Scene;
    UClass* Class = Scene.Builder.Class("Finisher", Scene.AnimActor);
    // The class is made at run time and has no C++ constructor of its own, so it borrows the one
    // of AActor.
    Class->ClassConstructor = AActor::StaticClass()->ClassConstructor;
    UIntProperty* Steps = Scene.Builder.Property<UIntProperty>(Class, "Steps");
    UState* Finishing = Scene.Builder.State(Class, "Finishing");
    FScriptAssembler Code;
    // The state's script: wait for the group, set Steps to 1, stop. Steps thus tells whether the
    // code got past the wait.
    Code.Native(ENGINE_NATIVE_AActor_Y3DFinishAnim).NameConst(FName("Upper")).EndParms();
    Code.Let().Instance(Steps).IntConst(1).Stop();
    const uint16_t Table = Code.BeginLabelTable();
    Code.Name(NAME_Begin).Int(0).EndLabelTable();
    Scene.Builder.Finish(Finishing, Code, Table);
    Scene.Builder.LinkClass(Class);
    auto* Actor = Scene.Spawn(Class, FVector(0, 0, 0));
    ASSERT_NE(Actor->Y3DOurMeshState, nullptr);
    // Steps has no C++ member, so it is read through the property's offset within the object.
    auto StepsDone = [&] { return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Actor) + Steps->Offset); };
    const float Length = Actor->Y3DOurMeshState->Mesh->AnimInfos[Y3DFixture::Wave].Length;

    // The remaining 0.15 lies between one tick of 0.1 and two: the group still plays after the
    // first tick and reaches its end in the second.
    Y3DFixture::Play(Scene.State(Actor), UPPER, Y3DFixture::Wave, Length - 0.15f, Y3DPLAY_Loop);
    Scene.Info->TimeDilation = 1.0f;
    Actor->CreateStateFrame();
    Actor->GotoState(FName("Finishing"));
    // Points the state frame at the first statement by hand, so that the next tick runs the script
    // from its start.
    Actor->GetStateFrame()->Code = Finishing->Script.GetData();
    Scene.Level->Tick(TICKTYPE_All, 0.1f);
    EXPECT_EQ(Scene.Group(UPPER, Actor).PlayMode, Y3DPLAY_Once) << "the loop finishes its pass";
    EXPECT_EQ(Scene.State(Actor).FinishAnimGroup, UPPER);
    // The poll native is now the frame's latent action, and the statement after the wait has not
    // run yet.
    EXPECT_EQ(Actor->GetStateFrame()->LatentAction, ENGINE_NATIVE_AActor_PollY3DFinishAnim);
    EXPECT_EQ(StepsDone(), 0);
    Scene.Level->Tick(TICKTYPE_All, 0.1f);
    EXPECT_EQ(Scene.Group(UPPER, Actor).PlayMode, Y3DPLAY_Stopped);
    EXPECT_EQ(StepsDone(), 1) << "woken in the tick the group stopped";

    // Stopped already: no wait. Then a watched group the states do not hold.
    Scene.Group(UPPER, Actor).PlayMode = Y3DPLAY_Stopped;
    Actor->GotoState(FName("Finishing"));
    Actor->GetStateFrame()->Code = Finishing->Script.GetData();
    *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Actor) + Steps->Offset) = 0;
    // With the group stopped beforehand, a single tick has to carry the script through to the
    // assignment.
    Scene.Level->Tick(TICKTYPE_All, 0.1f);
    EXPECT_EQ(StepsDone(), 1);
    Actor->GetStateFrame()->LatentAction = ENGINE_NATIVE_AActor_PollY3DFinishAnim;
    // 40 lies outside the group states, so the poll has to check the index before it reads a
    // group.
    Scene.State(Actor).FinishAnimGroup = 40;
    float Delta = 0.1f;
    FFrame Poll(Actor, Finishing, nullptr, nullptr);
    // The poll is called directly, with the tick's time passed through the result pointer.
    // Clearing LatentAction is how it ends the wait.
    GNatives[ENGINE_NATIVE_AActor_PollY3DFinishAnim](Actor, Poll, &Delta);
    EXPECT_EQ(Actor->GetStateFrame()->LatentAction, 0);
}
