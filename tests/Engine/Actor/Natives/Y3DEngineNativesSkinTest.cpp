// The skin-animation states and the animation queries of skeletal actors, and every message
// of the skeletal natives in one table: each native on an actor without a state, and its
// other failures, leave the actor's state as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "VoEngineNatives.h"
#include "../Y3DNativeScene.h"

namespace
{
// Drives the skeletal natives of an actor through small script calls, built by the helpers below,
// and checks the group states, return values, out parameters and warnings that result. The scene's
// Dancer has a mesh state and Plain has none, so the same native can be run down its working and
// its failing path. The mesh groups fill the first entries of GroupStates and skin states are
// appended behind them, which makes GROUPS the index of the first skin state. A skin state has to
// be made by Y3DPlaySkinAnim before a test can set, tween, copy or clear it by its tag.
constexpr int32_t GROUPS = 3; // the scene mesh's groups: "FullBody", "Arms", "Upper"

// Builds a call that ends right after the native's number, for natives that are run here without
// arguments.
FScriptAssembler Bare(int32_t Native)
{
    return FScriptAssembler().Native(Native).EndParms();
}

// Writes the name arguments in the order given, then lets Rest append the arguments of other
// kinds, then closes the list. The order matters because a native reads its arguments one after
// another from the code. Without Rest the call holds names alone, which is enough for many of the
// failing calls in the message table.
FScriptAssembler Named(int32_t Native, std::vector<const char*> Names,
                       const std::function<void(FScriptAssembler&)>& Rest = nullptr)
{
    FScriptAssembler Code;
    Code.Native(Native);
    // A null entry is written as NAME_None, so a test can pass "no name" in the middle of a list:
    // {"Upper", nullptr} gives the group Upper and no animation.
    for (const char* Name : Names)
        Code.NameConst(Name ? FName(Name) : FName(NAME_None));
    // Calling an empty std::function throws, so the default of nullptr has to be tested first.
    if (Rest)
        Rest(Code);
    return Code.EndParms();
}

// Builds the call shared by the set and the two tween natives: tag, animation, time, weight and,
// for the tweens, a length in seconds. The negative default means that no length is written at
// all, since the set native is called with two floats and the tweens with three.
FScriptAssembler SkinCall(int32_t Native, const char* Tag, const char* Anim, float Time, float Weight,
                          float TweenSeconds = -1.0f)
{
    return Named(Native, {Tag, Anim}, [=](FScriptAssembler& C) {
        C.FloatConst(Time).FloatConst(Weight);
        // Zero counts as a given length: the message table passes 0 for its tweens, and that call
        // still has to carry a third float. Only a negative value leaves it out.
        if (TweenSeconds >= 0.0f)
            C.FloatConst(TweenSeconds);
    });
}

// Copies the names into strings in array order, so a list taken before some calls can be compared
// with one taken after them, whatever happened to the states in between.
std::vector<std::string> GroupNames(const UY3DMESHSTATE& State)
{
    std::vector<std::string> Names;
    for (int32_t i = 0; i < State.GroupStates.Count; i++)
        Names.emplace_back(State.GroupStates[i].GroupName.Text);
    return Names;
}
} // namespace

// Two new skin states get "sk"+G and "sk"+(G+1); after the first is cleared, the next takes
// the first number at or above its own index that no skin state holds. Each starts as a
// default state.
FRESH_ENGINE_TEST(Y3DEngineNativesSkin, TagsCountFromTheGroupsAndSkipTakenNumbers)
{
    FY3DNativeScene Scene;
    // The mesh groups take indexes 0 to 2, so this state lands at index 3 and the following one at
    // index 4. As no skin state holds these numbers yet, tag number and index agree for both.
    const FName First = Scene.Call<FName>(Scene.Dancer, Bare(ENGINE_NATIVE_AActor_Y3DPlaySkinAnim));
    const FName Second = Scene.Call<FName>(Scene.Dancer, Bare(ENGINE_NATIVE_AActor_Y3DPlaySkinAnim));
    EXPECT_EQ(std::string(*First), "sk3");
    EXPECT_EQ(std::string(*Second), "sk4");
    // Clearing takes the entry out of the array instead of leaving a hole: sk4 moves from index 4
    // down to 3 and keeps its tag. From here on a tag's number no longer tells the index of its
    // state.
    Scene.Call(Scene.Dancer, Named(ENGINE_NATIVE_AActor_Y3DClearSkinAnim, {"sk3"}));
    EXPECT_EQ(GroupNames(Scene.State()), (std::vector<std::string>{"FullBody", "Arms", "Upper", "sk4"}));
    // Appended at index 4, whose number sk4 holds: the next free one.
    const FName Third = Scene.Call<FName>(Scene.Dancer, Bare(ENGINE_NATIVE_AActor_Y3DPlaySkinAnim));
    // The new state's index is 4, but "sk4" is held by the state now at index 3, so the count goes
    // on to 5. Taking the index alone would give two states the same tag, and lookups by tag could
    // not tell them apart.
    EXPECT_EQ(std::string(*Third), "sk5");
    const Y3DANIMGROUPSTATE Fresh;
    // Index 4 is the state tagged sk5. It is compared with a default-constructed one, so nothing
    // of the cleared sk3 may show up in it.
    const Y3DANIMGROUPSTATE& Made = Scene.Group(4);
    EXPECT_STREQ(Made.AnimName.Text, Fresh.AnimName.Text);
    EXPECT_EQ(Made.AnimIndex, Fresh.AnimIndex);
    EXPECT_EQ(Made.Weight, Fresh.Weight);
    EXPECT_EQ(Made.QueuedAnimIndex, Fresh.QueuedAnimIndex);
    EXPECT_TRUE(Scene.Warnings.empty());
}

// Set, tween and the delayed tween act on the state of the tag with an animation of the
// actor's own mesh.
FRESH_ENGINE_TEST(Y3DEngineNativesSkin, SetTweenAndDelayedTweenWriteTheirFields)
{
    FY3DNativeScene Scene;
    Scene.Call<FName>(Scene.Dancer, Bare(ENGINE_NATIVE_AActor_Y3DPlaySkinAnim));
    // This reference is read again after each later call. It stays usable because the calls below
    // only write to the state; one that added or cleared a state could move the array's entries.
    Y3DANIMGROUPSTATE& Skin = Scene.Group(GROUPS);
    // The animation is asked for as "smile" and stored as "Smile": the lookup ignores case, and
    // the state ends up with the spelling of the mesh's sequence.
    Scene.Call(Scene.Dancer, SkinCall(ENGINE_NATIVE_AActor_Y3DSetSkinAnim, "sk3", "smile", 0.25f, 0.75f));
    EXPECT_STREQ(Skin.AnimName.Text, "Smile");
    EXPECT_EQ(Skin.AnimIndex, Y3DFixture::Smile);
    EXPECT_EQ(Skin.AnimType, Y3DANIM_Skin);
    // Setting a skin animation is a pose at a fixed time, not playback, so the state is stopped at
    // time 0.25 with weight 0.75.
    EXPECT_EQ(Skin.PlayMode, Y3DPLAY_Stopped);
    EXPECT_FLOAT_EQ(Skin.Time, 0.25f);
    EXPECT_FLOAT_EQ(Skin.Weight, 0.75f);

    // The tween starts from what the state shows now: time 0.25 and weight 0.75 move to the Prev
    // fields before 0.5 and 1.0 replace them. Were the new values written first, the tween would
    // start at its own goal.
    Scene.Call(Scene.Dancer, SkinCall(ENGINE_NATIVE_AActor_Y3DTweenSkinAnim, "sk3", "Smile", 0.5f, 1.0f, 0.3f));
    EXPECT_FLOAT_EQ(Skin.PrevTime, 0.25f);
    EXPECT_FLOAT_EQ(Skin.PrevWeight, 0.75f);
    EXPECT_FLOAT_EQ(Skin.Time, 0.5f);
    EXPECT_FLOAT_EQ(Skin.Weight, 1.0f);
    EXPECT_FLOAT_EQ(Skin.TweenLength, 0.3f);
    EXPECT_EQ(Skin.PlayMode, Y3DPLAY_TweenThenHold);
    // The tween's clock starts at zero and has the 0.3 of TweenLength to run; nothing in this test
    // advances it.
    EXPECT_EQ(Skin.TweenTime, 0.0f);

    // The delayed tween writes only to the Queued fields that are checked below. Smile remains the
    // current animation, while Wave waits with time 0.1, weight 0.2 and length 0.4.
    Scene.Call(Scene.Dancer, SkinCall(ENGINE_NATIVE_AActor_Y3DTweenSkinAnimDelay, "sk3", "Wave", 0.1f, 0.2f, 0.4f));
    EXPECT_STREQ(Skin.QueuedAnimName.Text, "Wave");
    EXPECT_EQ(Skin.QueuedAnimIndex, Y3DFixture::Wave);
    EXPECT_FLOAT_EQ(Skin.QueuedTime, 0.1f);
    EXPECT_FLOAT_EQ(Skin.QueuedWeight, 0.2f);
    EXPECT_FLOAT_EQ(Skin.QueuedTweenLength, 0.4f);
    EXPECT_STREQ(Skin.AnimName.Text, "Smile") << "queued, not started";
    EXPECT_TRUE(Scene.Warnings.empty());

    // The alternative mesh's animations are not found.
    Scene.Call(Scene.Dancer, SkinCall(ENGINE_NATIVE_AActor_Y3DSetSkinAnim, "sk3", "AltOnly", 0.0f, 0.0f));
    // The tag sk3 is valid here, so the message comes from the animation lookup. AltOnly belongs
    // to the alternative mesh, which skin animations do not search.
    EXPECT_EQ(Scene.Warnings, std::vector<std::string>{"Y3DSetSkinAnim: Couldn't find an animation with this name"});
    EXPECT_STREQ(Skin.AnimName.Text, "Smile");
    // The time is still the 0.5 of the tween, not the 0.0 of the failed call: the animation is
    // looked up before any field is written.
    EXPECT_FLOAT_EQ(Skin.Time, 0.5f);
}

// The copy takes every field of the source's state of the same tag, the animation looked up
// in the own mesh, the inherit bone cleared.
FRESH_ENGINE_TEST(Y3DEngineNativesSkin, CopyTakesTheSourcesSkinStatesByTag)
{
    FY3DNativeScene Scene;
    AActor* Source = Scene.Spawn(Scene.AnimActor, FVector(10, 0, 0));
    // Both actors need a skin state with the same tag, because the copy pairs states by tag. Each
    // actor counts for itself, so both get sk3 at index GROUPS.
    for (AActor* Actor : {Scene.Dancer, Source})
        Scene.Call<FName>(Actor, Bare(ENGINE_NATIVE_AActor_Y3DPlaySkinAnim));
    Y3DANIMGROUPSTATE& From = Scene.Group(GROUPS, Source);
    From.AnimName = "smile";
    // The name's lower case and the source number 1 are values the copy must not take as they are.
    // It looks the animation up again in the target's own mesh, which gives the spelling "Smile"
    // and source 0.
    From.AnimSource = 1;
    // The float fields get values that all differ from each other, so a field copied into the
    // wrong place shows up in the comparison.
    From.Time = 0.1f;
    From.AnimType = Y3DANIM_Skin;
    From.PlayMode = Y3DPLAY_TweenThenHold;
    From.Rate = 2.0f;
    From.Weight = 0.3f;
    From.PrevWeight = 0.4f;
    From.PrevTime = 0.5f;
    From.TweenTime = 0.6f;
    From.PrevTweenTime = 0.7f;
    From.TweenLength = 0.8f;
    From.TweenFromVertex = 1;
    From.QueuedAnimName = "Wave";
    From.QueuedTime = 0.9f;
    From.QueuedWeight = 1.1f;
    From.QueuedTweenLength = 1.2f;
    Y3DANIMGROUPSTATE& To = Scene.Group(GROUPS);
    // The target's inherit bone is set by name and by node, so the test can see that the copy
    // clears both. A node left behind without its name would keep the state tied to Spine.
    To.InheritBoneName = "Spine";
    To.InheritNode = Scene.State().RootNode.Find("Spine");
    // The actor that runs the native is the one written to; the object argument is the one read
    // from.
    Scene.Call(Scene.Dancer,
               FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DCopySkinAnimState).ObjectConst(Source).EndParms());
    EXPECT_TRUE(Scene.Warnings.empty());
    EXPECT_STREQ(To.AnimName.Text, "Smile");
    EXPECT_EQ(To.AnimSource, 0);
    EXPECT_EQ(To.AnimIndex, Y3DFixture::Smile);
    // Exact comparison is right here, as the values are only copied and no arithmetic is done on
    // them. Both lists name the fields in the same order.
    EXPECT_EQ(std::vector<float>({To.Time, To.Rate, To.Weight, To.PrevWeight, To.PrevTime, To.TweenTime,
                                  To.PrevTweenTime, To.TweenLength, To.QueuedTime, To.QueuedWeight,
                                  To.QueuedTweenLength}),
              std::vector<float>({0.1f, 2.0f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.1f, 1.2f}));
    EXPECT_EQ(To.AnimType, Y3DANIM_Skin);
    EXPECT_EQ(To.PlayMode, Y3DPLAY_TweenThenHold);
    EXPECT_EQ(To.TweenFromVertex, 1);
    EXPECT_STREQ(To.QueuedAnimName.Text, "Wave");
    // Like the current animation, the queued one gets its index from the name: the test gives the
    // source no QueuedAnimIndex, yet the target ends up with Wave's.
    EXPECT_EQ(To.QueuedAnimIndex, Y3DFixture::Wave);
    EXPECT_STREQ(To.InheritBoneName.Text, "");
    EXPECT_EQ(To.InheritNode, nullptr);

    // A source animation the own mesh lacks leaves the state alone.
    From.AnimName = "AltOnly";
    // The time is changed together with the name, so a copy that wrote fields before its lookup
    // failed would leave 0.05 in the target instead of 0.1.
    From.Time = 0.05f;
    Scene.Call(Scene.Dancer,
               FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DCopySkinAnimState).ObjectConst(Source).EndParms());
    EXPECT_FLOAT_EQ(To.Time, 0.1f);
}

// Names of sequences by index (None outside), the mesh that holds an animation, the count of
// any mesh's sequences, whether the mesh is skeletal.
FRESH_ENGINE_TEST(Y3DEngineNativesSkin, QueriesAnswerFromTheMeshAndItsAlternatives)
{
    FY3DNativeScene Scene;
    for (const char* Name : {"Wave", "AltOnly"})
    {
        // Placement new on the array appends an element, so Wave becomes sequence 0 and AltOnly
        // sequence 1. Index queries by name read this list.
        FMeshSequence& Seq = *new (Scene.Mesh->Sequences) FMeshSequence;
        Seq.SeqName = FName(Name);
    }
    // Runs a native that takes one index and returns a name.
    auto Ask = [&](int32_t Native, int32_t Index) {
        return Scene.Call<FName>(Scene.Dancer, FScriptAssembler().Native(Native).IntConst(Index).EndParms());
    };
    EXPECT_EQ(Ask(ENGINE_NATIVE_AActor_Y3DGetAnimName, 1), FName("AltOnly"));
    // With two sequences the valid indexes are 0 and 1; -1 and 2 are the nearest values on either
    // side, and both have to give None.
    EXPECT_EQ(Ask(ENGINE_NATIVE_AActor_Y3DGetAnimName, -1), FName(NAME_None));
    EXPECT_EQ(Ask(ENGINE_NATIVE_AActor_Y3DGetAnimName, 2), FName(NAME_None));
    // Index 0 is the actor's own mesh and index 1 its alternative, so 2 is the first index past
    // the end.
    EXPECT_EQ(Ask(ENGINE_NATIVE_AActor_Y3DGetAnimSource, 0), FName("AnimFixture"));
    EXPECT_EQ(Ask(ENGINE_NATIVE_AActor_Y3DGetAnimSource, 1), FName("AltMesh"));
    EXPECT_EQ(Ask(ENGINE_NATIVE_AActor_Y3DGetAnimSource, 2), FName(NAME_None));
    // "altonly" finds AltOnly whatever its case, and the answer is the mesh that holds it. Dance
    // is in neither mesh and gives None.
    EXPECT_EQ(Scene.Call<FName>(Scene.Dancer, Named(ENGINE_NATIVE_AActor_Y3DGetAnimSourceFromName, {"altonly"})),
              FName("AltMesh"));
    EXPECT_EQ(Scene.Call<FName>(Scene.Dancer, Named(ENGINE_NATIVE_AActor_Y3DGetAnimSourceFromName, {"Dance"})),
              FName(NAME_None));
    EXPECT_EQ(Scene.Call(Scene.Dancer, Bare(ENGINE_NATIVE_AActor_Y3DUsesY3DMesh)), 1u);
    EXPECT_EQ(Scene.Call(Scene.Plain, Bare(ENGINE_NATIVE_AActor_Y3DUsesY3DMesh)), 0u);

    // A plain mesh gives its count without a message.
    UMesh* Shape = MakeFixtureObject<UMesh>("Shape");
    // One appended sequence makes the count expected below 1.
    new (Shape->Sequences) FMeshSequence;
    Scene.Plain->Mesh = Shape;
    // OtherTag is where OutInt lets the native write. It starts at 9 so that the 1 read afterwards
    // can only come from the call.
    Scene.Plain->OtherTag = 9;
    Scene.Call(Scene.Plain,
               FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DGetNumAnims).Instance(Scene.OutInt).EndParms());
    EXPECT_EQ(Scene.Plain->OtherTag, 1);
    EXPECT_TRUE(Scene.Warnings.empty());
    Scene.Call(Scene.Plain, Bare(ENGINE_NATIVE_AActor_Y3DUsesY3DMesh));
    // Having a mesh is not enough: Shape is a UMesh with a sequence, and the answer is still 0.
    EXPECT_EQ(Scene.Call(Scene.Plain, Bare(ENGINE_NATIVE_AActor_Y3DUsesY3DMesh)), 0u);
}

// Every message: the native, the actor (Plain has no state), the arguments, the text. After
// a message the out parameters and the states stay as they were, except the counts, which
// read 0.
FRESH_ENGINE_TEST(Y3DEngineNativesSkin, EveryMessageLeavesTheStatesAlone)
{
    FY3DNativeScene Scene;
    // Makes sk3 exist on Dancer. The rows with sk7 then fail on the tag, and the rows with sk3 get
    // past it and fail on the animation.
    Scene.Call<FName>(Scene.Dancer, Bare(ENGINE_NATIVE_AActor_Y3DPlaySkinAnim));
    const std::string NoState = "No tarvex mesh or Y3D mesh, or Y3DOurMeshState not initialised properly";
    // Some messages contain the actor's name, so both names are read from the scene instead of
    // being written into the expected texts.
    const std::string Plain = Scene.Plain->GetName();
    const std::string Dancer = Scene.Dancer->GetName();
    // Appends the two out parameters, the vector first. They are variables of the calling actor,
    // Velocity and DesiredRotation, which the loop fills before each call and checks after it.
    auto Out = [&](FScriptAssembler& C) { C.Instance(Scene.OutVector).Instance(Scene.OutRotator); };
    // A failing row on Dancer has one wrong argument and valid ones before it, so its message
    // belongs to one check. Y3DPlayAnim shows the order: Plain stops at the missing state, "Legs"
    // at the group, and "Upper" with "Dance" at the animation. Several rows leave out the
    // arguments behind the point of failure. A new row should keep to this, or an earlier check
    // may answer for it.
    const struct
    {
        bool bPlain;
        FScriptAssembler Code;
        std::string Message;
        // A row that gives no value expects the preset 7 to survive. The two rows that ask Plain
        // for a count give 0, because those natives write their result even when they fail.
        int32_t OutInt = 7; // OtherTag, 7 before the call
    } Cases[] = {
        {true, Named(ENGINE_NATIVE_AActor_Y3DPlayAnim, {"Upper", "Wave"}), "Y3DPlayAnim: " + NoState},
        {false, Named(ENGINE_NATIVE_AActor_Y3DPlayAnim, {"Legs", "Wave"}), "Y3DPlayAnim: No such anim group name"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DPlayAnim, {"Upper", "Dance"}), "Y3DPlayAnim: No such animation"},
        {true, Named(ENGINE_NATIVE_AActor_Y3DLoopAnim, {"Upper", "Wave"}), "Y3DLoopAnim: " + NoState},
        {false, Named(ENGINE_NATIVE_AActor_Y3DLoopAnim, {"Legs", "Wave"}), "Y3DLoopAnim: No such anim group name"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DLoopAnim, {"Upper", "Dance"}), "Y3DLoopAnim: No such animation"},
        {true, Named(ENGINE_NATIVE_AActor_Y3DTweenAnim, {"Upper", "Wave"}), "Y3DTweenAnim: " + NoState},
        {false, Named(ENGINE_NATIVE_AActor_Y3DTweenAnim, {"Legs", "Wave"}), "Y3DTweenAnim: No such anim group name"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DTweenAnim, {"Upper", nullptr}), "Y3DTweenAnim: No such animation"},
        {true, Named(ENGINE_NATIVE_AActor_Y3DTweenOutAnim, {"Upper"}), "Y3DTweenOutAnim: " + NoState},
        {false, Named(ENGINE_NATIVE_AActor_Y3DTweenOutAnim, {"Legs"}), "Y3DTweenOutAnim: No such anim group name"},
        {true, Named(ENGINE_NATIVE_AActor_Y3DIsAnimating, {"Upper"}), "Y3DIsAnimating: " + NoState},
        {false, Named(ENGINE_NATIVE_AActor_Y3DIsAnimating, {"Legs"}), "Y3DIsAnimating: No such anim group name"},
        {true, Named(ENGINE_NATIVE_AActor_Y3DFinishAnim, {"Upper"}), "Y3DFinishAnim: " + NoState},
        {false, Named(ENGINE_NATIVE_AActor_Y3DFinishAnim, {"Legs"}), "Y3DFinishAnim: No such anim group name"},
        {true, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DSetFullBodyAnimType).IntConst(2).EndParms(),
         "Y3DSetFullBodyAnimType: " + NoState},
        {true, Bare(ENGINE_NATIVE_AActor_Y3DPlaySkinAnim), "Y3DPlaySkinAnim: " + NoState},
        {true, SkinCall(ENGINE_NATIVE_AActor_Y3DSetSkinAnim, "sk3", "Smile", 0, 0), "Y3DSetSkinAnim: " + NoState},
        {false, SkinCall(ENGINE_NATIVE_AActor_Y3DSetSkinAnim, "sk7", "Smile", 0, 0),
         "Y3DSetSkinAnim: Couldn't find AnimGroupState with this tag"},
        {false, SkinCall(ENGINE_NATIVE_AActor_Y3DSetSkinAnim, "sk3", "Dance", 0, 0),
         "Y3DSetSkinAnim: Couldn't find an animation with this name"},
        {true, SkinCall(ENGINE_NATIVE_AActor_Y3DTweenSkinAnim, "sk3", "Smile", 0, 0, 0), "Y3DTweenSkinAnim: " + NoState},
        {false, SkinCall(ENGINE_NATIVE_AActor_Y3DTweenSkinAnim, "sk7", "Smile", 0, 0, 0),
         "Y3DTweenSkinAnim: Couldn't find AnimGroupState with this tag"},
        {false, SkinCall(ENGINE_NATIVE_AActor_Y3DTweenSkinAnim, "sk3", "Dance", 0, 0, 0),
         "Y3DTweenSkinAnim: Couldn't find an animation with this name"},
        {true, SkinCall(ENGINE_NATIVE_AActor_Y3DTweenSkinAnimDelay, "sk3", "Smile", 0, 0, 0),
         "Y3DTweenSkinAnimDelay: " + NoState},
        {false, SkinCall(ENGINE_NATIVE_AActor_Y3DTweenSkinAnimDelay, "sk7", "Smile", 0, 0, 0),
         "Y3DTweenSkinAnimDelay: Couldn't find AnimGroupState with this tag: sk7"},
        {false, SkinCall(ENGINE_NATIVE_AActor_Y3DTweenSkinAnimDelay, "sk3", "Dance", 0, 0, 0),
         "Y3DTweenSkinAnimDelay: Couldn't find an animation with this name: Dance"},
        {true, Named(ENGINE_NATIVE_AActor_Y3DClearSkinAnim, {"sk3"}), "Y3DClearSkinAnim: " + NoState},
        {false, Named(ENGINE_NATIVE_AActor_Y3DClearSkinAnim, {"sk7"}),
         "Y3DClearSkinAnim: Couldn't find an AnimGroupState with this tag"},
        {true, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DCopySkinAnimState).ObjectConst(Scene.Dancer).EndParms(),
         "Y3DCopySkinAnimState: This Actor doesn't use a Y3D mesh"},
        {false, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DCopySkinAnimState).ObjectConst(Scene.Plain).EndParms(),
         "Y3DCopySkinAnimState: Source Actor doesn't use a Y3D mesh"},
        {true, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DGetNumAnims).Instance(Scene.OutInt).EndParms(),
         "Y3DGetNumAnims: This Actor " + Plain + " is not a Y3D mesh", 0},
        {false, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DUpdateAnimationState).ObjectConst(Scene.Plain).EndParms(),
         "Y3DUpdateAnimationState: Actor '" + Plain + "' is not a Y3D mesh"},
        {true, Named(ENGINE_NATIVE_AActor_Y3DGetJointLocalPos, {"Root"}, Out), "Y3DGetJointLocalPos: This Actor is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DGetJointLocalPos, {"Tail"}, Out), "Y3DGetJointLocalPos: Bone doesn't exist."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DGetJointLocalPosRel, {"Root"}, Out),
         "Y3DGetJointLocalPosRel: This Actor is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DGetJointLocalPosRel, {"Tail"}, Out),
         "Y3DGetJointLocalPosRel: Bone doesn't exist."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DGetJointWorldPos, {"Root"}, Out), "Y3DGetJointWorldPos: This Actor is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DGetJointWorldPos, {"Tail"}, Out), "Y3DGetJointWorldPos: Bone doesn't exist."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DGetJointWorldPosRel, {"Root"}, Out),
         "Y3DGetJointWorldPosRel: This Actor is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DGetJointWorldPosRel, {"Tail"}, Out),
         "Y3DGetJointWorldPosRel: Bone doesn't exist."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DGetAttachPtCoords, {"Tri"}, Out),
         "Y3DGetAttachPtCoords: This " + Plain + " Actor is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DGetAttachPtCoords, {"Hand"}, Out),
         "Y3DGetAttachPtCoords: Attachment point 'Hand' doesn't exist on object " + Dancer},
        {true, Named(ENGINE_NATIVE_AActor_Y3DGetAttachPtCoordsPrecomputed, {"Tri"}, Out),
         "Y3DGetAttachPtCoordsPrecomputed: This Actor " + Plain + " is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DGetAttachPtCoordsPrecomputed, {"Hand"}, Out),
         "Y3DGetAttachPtCoordsPrecomputed: Entry 'Hand' doesn't exist in object " + Dancer},
        {true, Named(ENGINE_NATIVE_AActor_Y3DGetAttachPtOffset, {"Tri"}, Out),
         "Y3DGetAttachPtOffset: This Actor " + Plain + " is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DGetAttachPtOffset, {"Hand"}, Out),
         "Y3DGetAttachPtOffset: Attachment point 'Hand' doesn't exist on object " + Dancer},
        {true, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DGetNumAttachPts).Instance(Scene.OutInt).EndParms(),
         "Y3DGetNumAttachPts: This Actor " + Plain + " is not a Y3D mesh", 0},
        {true, Named(ENGINE_NATIVE_AActor_Y3DApplyRotation, {"Spine", "Yaw"}), "Y3DApplyRotation: This Actor is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DApplyRotation, {"Tail", "Yaw"}), "Y3DApplyRotation: Bone doesn't exist."},
        {false, Named(ENGINE_NATIVE_AActor_Y3DApplyRotation, {"Spine", "Twist"}, [](FScriptAssembler& C) { C.FloatConst(90); }),
         "Y3DApplyRotation: Invalid axis."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DApplyWorldRotation, {"Spine"}), "Y3DApplyWorldRotation: This Actor is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DApplyWorldRotation, {"Tail"}), "Y3DApplyWorldRotation: Bone doesn't exist."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DRemoveRotation, {"Spine"}), "Y3DRemoveRotation: This Actor is not a Y3D mesh"},
        {false, Named(ENGINE_NATIVE_AActor_Y3DRemoveRotation, {"Tail"}), "Y3DRemoveRotation: Bone doesn't exist."},
        {false, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DAttach).ObjectConst(Scene.Plain).EndParms(),
         "Y3DAttach: Actor is not a Y3D mesh"},
        {true, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DAttach).ObjectConst(Scene.Dancer).EndParms(),
         "Y3DAttach: Actor is not a Y3D mesh"},
        {false, FScriptAssembler().Native(ENGINE_NATIVE_AActor_Y3DDetach).ObjectConst(Scene.Plain).EndParms(),
         "Y3DDetach: Actor is not a Y3D mesh"},
        {true, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetPosition, {"Reach"}),
         "Y3DSetIkTargetPosition: Actor is not a Y3D mesh."},
        {false, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetPosition, {"Grab"}),
         "Y3DSetIkTargetPosition: No such Ik chain name."},
        {false, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetPosition, {"Reach"}, [](FScriptAssembler& C) { C.NoObject(); }),
         "Y3DSetIkTargetPosition: No target actor."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetPositionAbs, {"Reach"}),
         "Y3DSetIkTargetPositionAbs: Actor is not a Y3D mesh."},
        {false, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetPositionAbs, {"Grab"}),
         "Y3DSetIkTargetPositionAbs: No such Ik chain name."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientation, {"Reach"}),
         "Y3DSetIkTargetOrientation: Actor is not a Y3D mesh."},
        {false, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientation, {"Grab"}),
         "Y3DSetIkTargetOrientation: No such Ik chain name."},
        {false, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientation, {"Reach"}, [](FScriptAssembler& C) { C.NoObject(); }),
         "Y3DSetIkTargetOrientation: No target actor."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientationAbs, {"Reach"}),
         "Y3DSetIkTargetOrientationAbs: Actor is not a Y3D mesh."},
        {false, Named(ENGINE_NATIVE_AActor_Y3DSetIkTargetOrientationAbs, {"Grab"}),
         "Y3DSetIkTargetOrientationAbs: No such Ik chain name."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DClearIkTarget, {"Reach"}), "Y3DClearIkTarget: Actor is not a Y3D mesh."},
        {true, Named(ENGINE_NATIVE_AActor_Y3DApplyIKOnBasePose, {"Reach"}),
         "Y3DApplyIKOnBasePose: Actor is not a Y3D mesh."},
        {false, Named(ENGINE_NATIVE_AActor_Y3DApplyIKOnBasePose, {"Grab"}),
         "Y3DApplyIKOnBasePose: No such Ik chain name."},
    };
    const std::vector<std::string> Before = GroupNames(Scene.State());
    const Y3DANIMGROUPSTATE Upper = Scene.Group(1);
    // A copy, not a reference, since it has to keep the transform from before the rotation rows
    // run.
    const Y3DTRMATRIX Spine = Scene.State().RootNode.Find("Spine")->LocalTransform;
    for (const auto& Case : Cases)
    {
        AActor* Caller = Case.bPlain ? Scene.Plain : Scene.Dancer;
        // The presets are written again for each row, so a value changed by one call cannot upset
        // the check of the next. They differ from zero, so a native that cleared its out
        // parameters would be noticed.
        Caller->Velocity = FVector(1, 2, 3);
        Caller->DesiredRotation = FRotator(4, 5, 6);
        Caller->OtherTag = 7;
        Scene.Call(Caller, Case.Code);
        // The expected list has a single element: the call has to give its message once, with no
        // second one beside it.
        EXPECT_EQ(Scene.Warnings, std::vector<std::string>{Case.Message});
        EXPECT_EQ(Components(Caller->Velocity), Components(FVector(1, 2, 3))) << Case.Message;
        EXPECT_EQ(Components(Caller->DesiredRotation), Components(FRotator(4, 5, 6))) << Case.Message;
        EXPECT_EQ(Caller->OtherTag, Case.OutInt) << Case.Message;
    }
    // The list still ends in sk3: the failed clear of sk7 removed nothing, and Plain's
    // Y3DPlaySkinAnim added nothing to Dancer.
    EXPECT_EQ(GroupNames(Scene.State()), Before);
    EXPECT_STREQ(Scene.Group(1).AnimName.Text, Upper.AnimName.Text);
    EXPECT_EQ(Scene.Group(1).PlayMode, Upper.PlayMode);
    // The rows that name the valid chain Reach but no target actor come closest to making a
    // record, and must stop before they do.
    EXPECT_EQ(Scene.State().IkTargetRecords.Count, 0);
    // Y3DAttach is tried with Plain as argument and as caller. Neither order may leave an entry on
    // Dancer.
    EXPECT_EQ(Scene.State().AttachStates.Count, 0);
    // Comparing bytes catches even the smallest change. The row with the axis Twist gets as far as
    // a valid Spine with an angle of 90 and must still leave its transform alone.
    EXPECT_EQ(std::memcmp(&Scene.State().RootNode.Find("Spine")->LocalTransform, &Spine, sizeof(Spine)), 0);
}
