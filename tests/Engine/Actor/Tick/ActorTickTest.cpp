// One actor's frame: what each network role runs, animation with its ends, loops, tweens and
// notifies, timers, life spans, dormancy and state code run from the level's tick.
#include <gtest/gtest.h>

#include "../../FixtureTickSupport.h"
#include "VoEngineNatives.h"
#include "VoMesh.h"
#include "VoModel.h"

namespace
{
constexpr float TOLERANCE = 1e-5f;

std::vector<std::string> NoteTexts()
{
    std::vector<std::string> Texts;
    for (const FTickNote& Note : GTickNotes)
        Texts.push_back(Note.Text);
    return Texts;
}

// A mesh with one sequence, "Wave", and its notifies Beat1.. at the given times.
UMesh* MeshWithBeats(const std::vector<float>& Times)
{
    auto* Mesh = MakeFixtureObject<UMesh>("Mesh");
    FMeshSequence& Sequence = *new (Mesh->Sequences) FMeshSequence();
    Sequence.SeqName = FName("Wave");
    Sequence.SeqFrameCount = 10;
    for (size_t i = 0; i < Times.size(); i++)
    {
        FMeshNotify& Notify = *new (Sequence.Notifies) FMeshNotify();
        Notify.Time = Times[i];
        Notify.Function = FName(("Beat" + std::to_string(i + 1)).c_str());
    }
    return Mesh;
}

// An actor that may fall asleep: drawable, in zone 1, never drawn.
// The renderer looked into the actor's zone at Time (the scene's level gets a model for it).
void SeeZone(AActor* Actor, float Time)
{
    if (!Actor->XLevel->Model)
        Actor->XLevel->Model = MakeFixtureObject<UModel>("SeenModel");
    Actor->XLevel->Model->Zones[Actor->Region.ZoneNumber].LastSeenTime = Time;
}

AActor* SpawnUnseen(FTickScene& Scene, const char* Name)
{
    AActor* Actor = Scene.Spawn(Name);
    Actor->bNeverDormant = 0;
    Actor->DrawType = 3;
    Actor->Region.ZoneNumber = 1;
    return Actor;
}

void Play(AActor* Actor, float Frame, float Rate, bool bLooping)
{
    Actor->AnimSequence = FName("Wave");
    Actor->AnimFrame = Frame;
    Actor->AnimRate = Rate;
    Actor->bAnimLooping = bLooping;
}
}

FRESH_ENGINE_TEST(ActorTick, EachRoleRunsItsOwnPart)
{
    struct FCase
    {
        uint8_t Role, RemoteRole;
        bool bTick, bTimer;
    };
    for (const FCase& Case : {FCase{4, 0, true, true}, FCase{4, 2, true, true}, FCase{4, 3, false, true},
                              FCase{3, 3, false, false}, FCase{1, 4, false, false}, FCase{0, 0, false, false}})
    {
        FTickScene Scene;
        AActor* Actor = Scene.Spawn("Actor");
        Actor->Role = Case.Role;
        Actor->RemoteRole = Case.RemoteRole;
        Actor->TimerRate = 0.05f;
        Actor->bTickMark = 1;
        EXPECT_EQ(Actor->Tick(0.1f, TICKTYPE_All), 1);
        EXPECT_EQ(NotesOf("Actor Tick"), Case.bTick ? 1 : 0) << int(Case.Role) << "/" << int(Case.RemoteRole);
        EXPECT_EQ(NotesOf("Actor Timer"), Case.bTimer ? 1 : 0) << int(Case.Role) << "/" << int(Case.RemoteRole);
        EXPECT_EQ(Actor->bTickMark, 0u) << "marked with the level's parity";
    }
}

FRESH_ENGINE_TEST(ActorTick, AStaticActorIsNeverTickedAndAnUntickedOwnerDefers)
{
    FTickScene Scene;
    AActor* Fixed = Scene.Spawn("Fixed");
    Fixed->bStatic = 1;
    Fixed->bTickMark = 1;
    EXPECT_EQ(Fixed->Tick(0.1f, TICKTYPE_All), 1);
    AActor* Owner = Scene.Spawn("Owner");
    Owner->bTickMark = 1;
    AActor* Owned = Scene.Spawn("Owned");
    Owned->bTickMark = 1;
    Owned->Owner = Owner;
    EXPECT_EQ(Owned->Tick(0.1f, TICKTYPE_All), 0);
    ASSERT_NE(Scene.Level->PendingTickActors, nullptr);
    EXPECT_EQ(Scene.Level->PendingTickActors->Actor, Owned);
    Owned->Owner = Fixed;
    EXPECT_EQ(Owned->Tick(0.1f, TICKTYPE_All), 1) << "a static owner never ticks, so it holds nothing back";
    EXPECT_EQ(NoteTexts(), std::vector<std::string>{"Owned Tick"});
}

// A one-shot sequence stops at its end with one "AnimEnd"; a looping one wraps with the time
// it overshot; a tween ends at its first frame and plays on.
FRESH_ENGINE_TEST(ActorTick, AnimationEndsLoopsAndTweens)
{
    FTickScene Scene;
    AActor* Once = Scene.Spawn("Once");
    Play(Once, 0.5f, 1.f, false);
    Once->Tick(0.8f, TICKTYPE_All);
    EXPECT_EQ(Once->AnimFrame, 1.f);
    EXPECT_TRUE(Once->bAnimEnded);
    EXPECT_EQ(Once->AnimRate, 0.f);
    EXPECT_EQ(NotesOf("Once AnimEnd"), 1);
    EXPECT_EQ(Once->SimAnim.X, 10000.f) << "the end as simulated copies get it";
    Once->Tick(0.8f, TICKTYPE_All);
    EXPECT_EQ(NotesOf("Once AnimEnd"), 1) << "an ended sequence sends nothing more";

    AActor* Backward = Scene.Spawn("Backward");
    Play(Backward, 0.3f, 1.f, false);
    Backward->bAnimReverse = 1;
    Backward->Tick(0.5f, TICKTYPE_All);
    EXPECT_EQ(Backward->AnimFrame, 0.f);
    EXPECT_EQ(NotesOf("Backward AnimEnd"), 1);

    AActor* Loop = Scene.Spawn("Loop");
    Play(Loop, 0.9f, 1.f, true);
    Loop->Tick(0.25f, TICKTYPE_All);
    EXPECT_NEAR(Loop->AnimFrame, 0.15f, TOLERANCE);
    EXPECT_EQ(NotesOf("Loop AnimEnd"), 1);
    EXPECT_FALSE(Loop->bAnimEnded) << "set on a wrap only while FinishAnim waits";
    EXPECT_EQ(Loop->AnimRate, 1.f);

    AActor* Tween = Scene.Spawn("Tween");
    Play(Tween, -0.5f, 0.5f, false);
    Tween->TweenRate = 1.f;
    Tween->TweenAnimFrame = 0.1f;
    Tween->Tick(1.f, TICKTYPE_All);
    EXPECT_NEAR(Tween->AnimFrame, 0.1f + 0.5f * 0.5f, TOLERANCE) << "half the time tweens, half plays on";
    EXPECT_EQ(NotesOf("Tween AnimEnd"), 0);
}

// Each notify passed is reached in turn, nearest first, at most four passes a tick.
FRESH_ENGINE_TEST(ActorTick, NotifiesFireInTurnWithinFourPasses)
{
    FTickScene Scene;
    AActor* Dancer = Scene.Spawn("Dancer");
    Dancer->Mesh = MeshWithBeats({0.5f, 0.1f, 0.2f, 0.3f, 0.4f});
    Dancer->bAnimNotify = 1;
    Play(Dancer, 0.f, 1.f, false);
    Dancer->Tick(2.f, TICKTYPE_All);
    EXPECT_EQ(NoteTexts(), (std::vector<std::string>{"Dancer Beat2", "Dancer Beat3", "Dancer Beat4", "Dancer Beat5",
                                                     "Dancer Tick"}));
    EXPECT_EQ(Dancer->AnimFrame, 0.4f);
    GTickNotes.clear();
    Dancer->Tick(2.f, TICKTYPE_All);
    EXPECT_EQ(NoteTexts(), (std::vector<std::string>{"Dancer Beat1", "Dancer AnimEnd", "Dancer Tick"}));
    EXPECT_EQ(Dancer->AnimFrame, 1.f);
}

FRESH_ENGINE_TEST(ActorTick, ATimerFiresOnceAFrameAndKeepsWhatItOvershot)
{
    for (const bool bRepeats : {false, true})
    {
        FTickScene Scene;
        AActor* Actor = Scene.Spawn("Timed");
        Actor->TimerRate = 0.1f;
        Actor->bTimerRepeats = bRepeats;
        Actor->Tick(0.35f, TICKTYPE_All);
        EXPECT_EQ(NotesOf("Timed Timer"), 1);
        EXPECT_NEAR(Actor->TimerCounter, 0.05f, TOLERANCE);
        EXPECT_EQ(Actor->TimerRate, bRepeats ? 0.1f : 0.f);
        Actor->Tick(0.04f, TICKTYPE_All);
        EXPECT_EQ(NotesOf("Timed Timer"), 1);
        Actor->Tick(0.02f, TICKTYPE_All);
        EXPECT_EQ(NotesOf("Timed Timer"), bRepeats ? 2 : 1);
    }
}

FRESH_ENGINE_TEST(ActorTick, ALifeSpanExpiresAndTheActorLeavesTheLevel)
{
    FTickScene Scene;
    AActor* Mayfly = Scene.Spawn("Mayfly");
    Mayfly->LifeSpan = 0.3f;
    for (int32_t Frame = 1; Frame <= 3; Frame++)
    {
        Scene.Level->Tick(TICKTYPE_All, 0.1f);
        EXPECT_EQ(NotesOf("Mayfly Expired"), Frame == 3 ? 1 : 0) << Frame;
    }
    EXPECT_TRUE(Mayfly->bDeleteMe);
    for (int32_t i = 0; i < Scene.Level->Actors.Num(); i++)
        EXPECT_NE(Scene.Level->Actors(i), Mayfly) << "the level's destruction takes it out of the list";
    Scene.Level->Tick(TICKTYPE_All, 0.1f);
    EXPECT_EQ(NotesOf("Mayfly Tick"), 3);
}

// A drawable actor nobody has drawn for five seconds falls asleep, or is destroyed with
// bDestroyWhenDormant; one that cannot be drawn, a static one, one in zone 0 and one with a
// life span never sleep. The sight test without a player in the level fails and the actor
// ticks on, testing again two seconds later.
FRESH_ENGINE_TEST(ActorTick, UnseenActorsFallAsleepAfterFiveSeconds)
{
    struct FCase
    {
        const char* Name;
        bool bAsleep, bDestroyed;
        void (*Setup)(AActor*);
    };
    const FCase Cases[] = {
        {"Drawn", true, false, [](AActor*) {}},
        {"Doomed", true, true, [](AActor* A) { A->bDestroyWhenDormant = 1; }},
        // An actor that cannot be drawn is as unseen as its zone: awake while the renderer
        // looks into the zone, asleep after five seconds of nobody looking.
        {"Hidden", false, false,
         [](AActor* A) {
             A->bHidden = 1;
             SeeZone(A, 5.0f);
         }},
        {"HiddenUnseen", true, false, [](AActor* A) { A->bHidden = 1; }},
        {"Outside", false, false, [](AActor* A) { A->Region.ZoneNumber = 0; }},
        {"Mortal", false, false, [](AActor* A) { A->LifeSpan = 100.f; }},
        {"Awake", false, false, [](AActor* A) { A->bNeverDormant = 1; }},
        {"Watched", false, false,
         [](AActor* A) {
             A->bDormantCheckSight = 1;
             SeeZone(A, 5.0f);
         }},
        {"WatchedUnseen", true, false, [](AActor* A) { A->bDormantCheckSight = 1; }},
    };
    for (const FCase& Case : Cases)
    {
        FTickScene Scene;
        AActor* Actor = SpawnUnseen(Scene, Case.Name);
        Case.Setup(Actor);
        Scene.Level->TimeSeconds = 4.9;
        Actor->Tick(0.1f, TICKTYPE_All);
        EXPECT_EQ(NotesOf(std::string(Case.Name) + " Tick"), 1) << Case.Name;
        Scene.Level->TimeSeconds = 5.0;
        Actor->Tick(0.1f, TICKTYPE_All);
        EXPECT_EQ(Actor->bDormant != 0, Case.bAsleep) << Case.Name;
        EXPECT_EQ(Actor->bDeleteMe != 0, Case.bDestroyed) << Case.Name;
        EXPECT_EQ(NotesOf(std::string(Case.Name) + " Tick"), Case.bAsleep ? 1 : 2) << Case.Name;
    }
    FTickScene Scene;
    AActor* Watched = SpawnUnseen(Scene, "Watched");
    Watched->bDormantCheckSight = 1;
    SeeZone(Watched, 10.0f);
    Scene.Level->TimeSeconds = 10.0;
    Watched->Tick(0.1f, TICKTYPE_All);
    EXPECT_EQ(Watched->LastRenderTime, 7.f) << "the next test two seconds later";
}

// A sleeping actor wakes as soon as it is drawn again.
FRESH_ENGINE_TEST(ActorTick, ASleeperWakesWhenDrawnAgain)
{
    FTickScene Scene;
    AActor* Actor = SpawnUnseen(Scene, "Sleeper");
    Actor->bDormant = 1;
    Scene.Level->TimeSeconds = 5.5;
    Actor->Tick(0.1f, TICKTYPE_All);
    EXPECT_TRUE(Actor->bDormant) << "unseen for 5.5 s, below the 6 to 7 s of the next test";
    EXPECT_EQ(NotesOf("Sleeper Tick"), 0);
    Actor->LastRenderTime = 5.4f;
    Actor->Tick(0.1f, TICKTYPE_All);
    EXPECT_FALSE(Actor->bDormant);
    EXPECT_EQ(NotesOf("Sleeper Tick"), 1);
}

// State code runs from the level's tick: Sleep(1.0) at 0.25 s frames wakes in the fourth.
FRESH_ENGINE_TEST(ActorTick, StateCodeRunsFromTheLevelTick)
{
    FTickScene Scene;
    UClass* Class = Scene.Builder.Class("Napper", Scene.ActorClass);
    Class->ClassConstructor = AActor::StaticClass()->ClassConstructor;
    UIntProperty* Steps = Scene.Builder.Property<UIntProperty>(Class, "Steps");
    UState* Napping = Scene.Builder.State(Class, "Napping");
    FScriptAssembler Code;
    Code.Let().Instance(Steps).IntConst(1);
    Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(1.f).EndParms();
    Code.Let().Instance(Steps).IntConst(2).Stop();
    const uint16_t Table = Code.BeginLabelTable();
    Code.Name(NAME_Begin).Int(0).EndLabelTable();
    Scene.Builder.Finish(Napping, Code, Table);
    Scene.Builder.LinkClass(Class);
    AActor* Napper = Scene.Spawn("Napper", Class);
    Napper->CreateStateFrame();
    Napper->GotoState(FName("Napping"));
    Napper->GetStateFrame()->Code = Napping->Script.GetData();
    auto StepsDone = [&] { return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Napper) + Steps->Offset); };
    std::vector<int32_t> Seen;
    for (int32_t Frame = 0; Frame < 5; Frame++)
    {
        Scene.Level->Tick(TICKTYPE_All, 0.25f);
        Seen.push_back(StepsDone());
    }
    EXPECT_EQ(Seen, (std::vector<int32_t>{1, 1, 1, 1, 2}));
}
