// Lip sync: the phoneme boundaries a frame crosses become mouth shapes, which reach a speaking
// actor's script event "Y3DSpeechEvent" in the game and pose its mesh state in the editor.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../MilesTestSupport.h"
#include "MilesMusicScene.h"
#include "VoTestRecorderClasses.h"
#include "Y3DMeshStateObject.h"

namespace
{
// Checks lip sync from the bottom up: finding a phoneme in a span of time, turning its code into a
// mouth shape, and delivering that shape. The first two steps run on tables of cases, with Word
// building the phoneme lists by hand. The third plays a real sound with phoneme data and reads the
// events its speaker recorded, and the last test hands shapes straight to DeliverMouthShape in
// editor mode. GIsRunning and GIsEditor are global and decide which path is taken, so the tests
// save them, set them for the calls and put them back.
FPhonemeWord Word(float Start, float End, std::vector<std::pair<uint16_t, float>> Phonemes)
{
    FPhonemeWord Made;
    Made.Start = Start;
    Made.End = End;
    for (const auto& [Code, Time] : Phonemes)
    {
        FPhoneme Phoneme;
        Phoneme.Code = Code;
        Phoneme.Time = Time;
        Made.Phonemes.Add(Phoneme);
    }
    return Made;
}

TEST(MilesLipSync, AFrameFindsTheFirstBoundaryItCrosses)
{
    Y3DTARRAY<FPhonemeWord> Words;
    Words.Add(Word(0.0f, 0.5f, {{'h', 0.0f}, {'e', 0.1f}, {'l', 0.2f}, {'o', 0.3f}}));
    Words.Add(Word(0.5f, 1.0f, {{'w', 0.5f}, {'o', 0.7f}})); // begins where "hello" ends
    Words.Add(Word(1.5f, 2.0f, {{'b', 1.5f}, {'a', 1.7f}})); // after a pause
    struct
    {
        const char* What;
        float Previous, Now;
        bool Found;
        uint16_t Code;
    } const Cases[] = {
        {"the first phoneme", 0.0f, 0.05f, true, 'h'},
        {"two phonemes of a word: the first", 0.1f, 0.25f, true, 'e'},
        {"a word running on into the next: no closed mouth", 0.45f, 0.55f, true, 'w'},
        {"a word ending before a pause", 0.95f, 1.05f, true, 32},
        {"inside the pause", 1.1f, 1.2f, false, 0},
        {"an empty span", 0.3f, 0.3f, false, 0},
        {"a phoneme whose code is no shape is still found", 1.65f, 1.75f, true, 'a'},
    };
    for (const auto& Case : Cases)
    {
        // Reset for each case, and compared only when a boundary was found.
        uint16_t Code = 0;
        EXPECT_EQ(FindPhonemeCode(Words, Case.Previous, Case.Now, Code), Case.Found) << Case.What;
        if (Case.Found)
        {
            EXPECT_EQ(Code, Case.Code) << Case.What;
        }
    }
}

// Several codes share a shape and differ only in weight: 'e' and 'i' both give shape 1, at 1.0 and
// 0.2. Codes without a shape return false, which is different from shape 0, the result of code 32.
TEST(MilesLipSync, CodesSelectMouthShapes)
{
    struct
    {
        uint16_t Code;
        bool Shaped;
        int32_t Shape;
        float Weight;
    } const Cases[] = {
        {32, true, 0, 1.f},     {'e', true, 1, 1.f},    {0x25B, true, 1, 1.f},  {'i', true, 1, 0.2f},
        {0x26A, true, 1, 0.2f}, {0xE6, true, 1, 0.8f},  {0x28C, true, 1, 0.8f}, {'u', true, 2, 1.f},
        {0x28A, true, 2, 1.f},  {'m', true, 3, 1.f},    {'v', true, 4, 1.f},    {'z', true, 5, 1.f},
        {0x283, true, 5, 1.f},  {0x3B8, true, 5, 1.f},  {'t', true, 6, 1.f},    {0x14B, true, 6, 1.f},
        {0x27E, true, 6, 1.f},  {'o', true, 7, 1.f},    {'a', false, 0, 0.f},   {'r', false, 0, 0.f},
        {0x7F, false, 0, 0.f},  {0, false, 0, 0.f},
    };
    for (const auto& Case : Cases)
    {
        FMouthShape Shape;
        EXPECT_EQ(MouthShapeOf(Case.Code, Shape), Case.Shaped) << Case.Code;
        // Without a shape the output has no meaning, so only the return value is checked.
        if (!Case.Shaped)
            continue;
        EXPECT_EQ(Shape.Shape, Case.Shape) << Case.Code;
        EXPECT_FLOAT_EQ(Shape.Weight, Case.Weight) << Case.Code;
    }
}

// A speech sound with a "phnm" chunk (written by python's struct) played by a recording actor:
// one event in each frame that crosses a boundary, shape 0 when the word ends before a pause,
// and shape 0 with weight 0 when the channel stops. A destroyed actor hears nothing.
TEST(MilesLipSync, ASpeakerReceivesItsShapesFrameByFrame)
{
    RunAudio(STEREO_SETTINGS + "UseReverb=True\r\n", "Tarvex", [](FFixtureGame&) {
        FMusicScene Scene;
        FSoundFolder Folder;
        UMilesAudioSubsystem* Audio = Scene.Audio;
        // The slash binds tighter than the plus, so the folder's path is complete before it is
        // joined to the arguments. The tone has to exist first, as the second command reads it and
        // writes a copy with the phonemes.
        SoundTool("tone " + Folder / "line.wav" + " --rate 22050 --seconds 2");
        SoundTool("phnm " + Folder / "line.wav" + " " + Folder / "phnm.wav" +
                  " \"hello world|hello:0:0.525:0x68@0.025,0x65@0.125,0x6C@0.21,0x6F@0.24;"
                  "world:0.525:1.025:0x77@0.525,0x283@0.725,0x61@0.825,0x26A@0.925\"");
        const FBytes Bytes = ReadBytes(Folder / "phnm.wav");
        USound* Line = MakeSound("Dialog", "Line", FWaveBytes(Bytes.begin(), Bytes.end()));
        auto* Speaker = MakeFixtureObject<ARecordingActor>("Speaker");
        Speaker->Level = Scene.Info;
        Speaker->XLevel = Scene.Level;
        Scene.Info->bPlayBegun = 1; // actors hear events once play began
        // Cleared just before playing, so that the list holds only what this sound causes.
        GTestEvents.Reset();
        const bool WasRunning = GIsRunning;
        GIsRunning = 1; // a running program closes the mouth when the sound stops
        ASSERT_TRUE(Audio->PlaySound(Speaker, SlotId(Speaker, 1), Line, Speaker->Location, 1.f, 1000.f, 1.f, -1.f));
        // Checked right after PlaySound: the words must have been read from the sound by then, or
        // the frames below would have nothing to cross.
        ASSERT_EQ(Line->PhonemeWords.Count, 2);
        // Frame n covers the 0.05 s up to n * 0.05, and 22 frames reach 1.1 s, past the last
        // word's end at 1.025. The time is computed from n each round, so rounding errors do not
        // add up.
        for (int32_t n = 1; n <= 22; n++)
        {
            Scene.Info->TimeSeconds = n * 0.05f;
            Audio->Update(FPointRegion(), Scene.Listener);
        }
        // The time still stands at frame 22, so the closing event with weight 0 is counted to that
        // frame.
        Audio->StopChannel(Scene.ChannelOf(Line));
        GIsRunning = WasRunning;
        struct FHeard
        {
            int32_t Frame;
            int32_t Shape;
            float Weight;
            bool operator==(const FHeard&) const = default;
        };
        std::vector<FHeard> Heard;
        // An event's time divided by 0.05 and rounded gives back its frame: 0.15 becomes 3.
        for (const FRecordedEvent& Event : GTestEvents.Of(FName("Y3DSpeechEvent"), Speaker))
            Heard.push_back({static_cast<int32_t>(std::lround(Event.Time / 0.05f)), Event.Parm<int32_t>("Shape"),
                             Event.Parm<float>("Weight")});
        // Frame 5 covers 0.20 to 0.25 and holds both 0x6C at 0.21 and 0x6F at 0.24; only the first
        // is sent. At 0.525 one word ends and the next begins, so frame 11 gets shape 2 and no
        // closed mouth. 0x61 at 0.825 has no shape, so frame 17 sends nothing. The end at 1.025
        // closes the mouth in frame 21.
        const std::vector<FHeard> Expected = {{1, 6, 1.f},  {3, 1, 1.f},  {5, 6, 1.f},   {11, 2, 1.f},
                                              {15, 5, 1.f}, {19, 1, 0.2f}, {21, 0, 1.f}, {22, 0, 0.f}};
        ASSERT_EQ(Heard.size(), Expected.size());
        for (size_t i = 0; i < Heard.size(); i++)
        {
            EXPECT_EQ(Heard[i].Frame, Expected[i].Frame) << i;
            EXPECT_EQ(Heard[i].Shape, Expected[i].Shape) << i;
            EXPECT_FLOAT_EQ(Heard[i].Weight, Expected[i].Weight) << i;
        }
        auto* Gone = MakeFixtureObject<ARecordingActor>("Gone");
        // An actor marked this way counts as destroyed; it and a null actor must both be passed
        // over without an event.
        Gone->bDeleteMe = 1;
        GTestEvents.Reset();
        Audio->DeliverMouthShape(Gone, FMouthShape{3, 1.f});
        Audio->DeliverMouthShape(nullptr, FMouthShape{3, 1.f});
        EXPECT_TRUE(GTestEvents.Records.empty());
    });
}

// In the editor no script runs: the shape holds the mesh's "phonemes" animation on its frame in
// the group "skm", which is added once, lowering the actor's pivot once.
TEST(MilesLipSync, TheEditorPosesTheMeshState)
{
    RunAudio(STEREO_SETTINGS, "Tarvex", [](FFixtureGame&) {
        FListenerScene Scene;
        Y3DMESH Mesh;
        // "Phonemes" comes second and with a capital, so the lookup has to ignore case and return
        // index 1, not simply take the first animation.
        for (const char* Name : {"walk", "Phonemes"})
        {
            Y3DANIMINFO Anim;
            Anim.Name = Name;
            Mesh.AnimInfos.Add(Anim);
        }
        auto* State = MakeFixtureObject<UY3DMESHSTATE>("State");
        State->Mesh = &Mesh;
        // The state starts with one entry for each group of the mesh, so the added group lands at
        // index Skm.
        for (int32_t i = 0; i < Mesh.Groups.Count; i++)
            State->GroupStates.Add(Y3DANIMGROUPSTATE());
        const int32_t Skm = Mesh.Groups.Count; // past the mesh's own groups
        AActor* Speaker = Scene.Source("Speaker", FVector(0, 0, 0));
        Speaker->Y3DOurMeshState = State;
        Speaker->PrePivot = FVector(0, 0, 10);
        const UBOOL WasEditor = GIsEditor;
        GIsEditor = 1;
        Scene.Audio->DeliverMouthShape(Speaker, FMouthShape{5, 1.f});
        ASSERT_EQ(State->GroupStates.Count, Skm + 1);
        // Set by hand to a value the delivery does not produce, so that the next shape shows
        // whether the old weight is carried into PrevWeight.
        State->GroupStates[Skm].Weight = 0.5f;
        Scene.Audio->DeliverMouthShape(Speaker, FMouthShape{3, 0.8f});
        GIsEditor = WasEditor;
        EXPECT_EQ(State->GroupStates.Count, Skm + 1) << "the group is added once";
        // From 10 to -30 is one lowering by 40; a second would have given -70.
        EXPECT_FLOAT_EQ(Speaker->PrePivot.Z, -30.f) << "lowered once";
        const Y3DANIMGROUPSTATE& Group = State->GroupStates[Skm];
        EXPECT_STREQ(Group.GroupName.Text, "skm");
        EXPECT_STREQ(Group.AnimName.Text, "Phonemes");
        EXPECT_EQ(Group.AnimIndex, 1);
        // Each shape number is a frame of 0.033 s: shape 3 is held at 0.099, and the tween starts
        // from shape 5 at 0.165.
        EXPECT_FLOAT_EQ(Group.Time, 3 * 0.033f);
        EXPECT_FLOAT_EQ(Group.PrevTime, 5 * 0.033f);
        EXPECT_FLOAT_EQ(Group.PrevWeight, 0.5f);
        // The group's weight is 1 although the shape came with 0.8.
        EXPECT_FLOAT_EQ(Group.Weight, 1.f);
        EXPECT_EQ(Group.AnimType, Y3DANIM_Skin);
        EXPECT_EQ(Group.PlayMode, Y3DPLAY_TweenThenHold);
        EXPECT_FLOAT_EQ(Group.TweenLength, 0.1f);
        EXPECT_FLOAT_EQ(Group.TweenTime, 0.f);
        // The mesh lives on this function's stack while the state is an object that may outlast
        // it, so the pointer is cleared before the mesh goes.
        State->Mesh = nullptr;
    });
}
}
