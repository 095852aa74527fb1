// A level's frame: its clocks under dilation and pause, the time its actors get, which actors
// tick in each tick type, owners before what they own, and the AI time profile.
#include <gtest/gtest.h>

#include <vector>

#include "../../Anim/MeshTestSupport.h"
#include "../../FixtureTickSupport.h"
#include "VoPlatform.h"
#include "VoTestHostClasses.h"

namespace
{
constexpr float TOLERANCE = 1e-5f;

// The axis the player's PlayerInput saw, frame by frame.
UFloatProperty* GSeenAxis = nullptr;
std::vector<float> GAxisSeen;

void NoteAxis(UObject* Context, FFrame&, void*)
{
    GAxisSeen.push_back(*reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(Context) + GSeenAxis->Offset));
}
}

FRESH_ENGINE_TEST(LevelTick, ClocksRunDilatedAndActorsGetTheirTimeHeldTo5msAnd400ms)
{
    struct FCase
    {
        float Frame, Dilation, Advance, ActorDelta;
    };
    for (const FCase& Case : {FCase{1.f, 1.f, 1.f, 0.4f}, FCase{0.001f, 1.f, 0.001f, 0.005f},
                              FCase{0.1f, 0.5f, 0.05f, 0.05f}, FCase{0.2f, 1.f, 0.2f, 0.2f}})
    {
        FTickScene Scene;
        Scene.Spawn("Ticker");
        Scene.Info->TimeDilation = Case.Dilation;
        Scene.Level->Tick(TICKTYPE_All, Case.Frame);
        Scene.Level->Tick(TICKTYPE_All, Case.Frame);
        EXPECT_NEAR(Scene.Level->TimeSeconds, 2 * Case.Advance, TOLERANCE) << Case.Frame;
        EXPECT_NEAR(Scene.Level->NoPauseTimeSeconds, 2 * Case.Advance, TOLERANCE);
        EXPECT_FLOAT_EQ(Scene.Info->TimeSeconds, static_cast<float>(Scene.Level->TimeSeconds));
        EXPECT_FLOAT_EQ(Scene.Info->DeltaTime, Case.ActorDelta);
        ASSERT_EQ(GTickNotes.size(), 2u);
        EXPECT_EQ(GTickNotes[1].Text, "Ticker Tick");
        EXPECT_FLOAT_EQ(GTickNotes[1].DeltaSeconds, Case.ActorDelta);
        EXPECT_EQ(Scene.Level->TickParity, 0) << "toggled once per tick";
        EXPECT_EQ(Scene.Level->bTicking, 0);
    }
}

// While paused the game clock stands; players read their input and their axes come to rest;
// of the others only those that tick while paused run.
FRESH_ENGINE_TEST(LevelTick, WhilePausedOnlyPlayersAndActorsThatTickWhenPausedRun)
{
    FTickScene Scene;
    UClass* Class = Scene.Plain(Scene.PlayerClass, "AxisPlayer");
    UFloatProperty* Axis = Scene.Builder.Property<UFloatProperty>(Class, "aTestAxis", 0x4);
    Scene.Builder.LinkClass(Class);
    APlayerPawn* Player = Scene.SpawnPlayer("Player", Class);
    Scene.Spawn("Sleeper");
    Scene.Spawn("Watcher")->bTickWhenPaused = 1;
    *reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(Player) + Axis->Offset) = 5.f;
    Player->aForward = 3.f;
    Scene.Info->Pauser = "Someone";
    Scene.Level->Tick(TICKTYPE_All, 0.1f);
    EXPECT_EQ(Scene.Level->TimeSeconds, 0.0);
    EXPECT_EQ(Scene.Info->TimeSeconds, 0.f);
    EXPECT_NEAR(Scene.Level->NoPauseTimeSeconds, 0.1, TOLERANCE);
    EXPECT_EQ(NotesOf("Player PlayerInput"), 1);
    EXPECT_EQ(NotesOf("Player PlayerTick"), 0) << "a paused player only reads input";
    EXPECT_EQ(NotesOf("Sleeper Tick"), 0);
    EXPECT_EQ(NotesOf("Watcher Tick"), 1);
    EXPECT_EQ(*reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(Player) + Axis->Offset), 0.f);
    EXPECT_EQ(Player->aForward, 3.f) << "only the input axes come to rest";
}

FRESH_ENGINE_TEST(LevelTick, TheTickTypeChoosesWhatTicks)
{
    struct FCase
    {
        ELevelTickType Type;
        bool bPlayersOnlyFlag;
        int32_t ActorTicks, PlayerTicks;
    };
    for (const FCase& Case : {FCase{TICKTYPE_TimeOnly, false, 0, 0}, FCase{TICKTYPE_PlayersOnly, false, 0, 1},
                              FCase{TICKTYPE_All, true, 0, 1}, FCase{TICKTYPE_All, false, 1, 1}})
    {
        FTickScene Scene;
        Scene.SpawnPlayer("Player");
        AActor* Actor = Scene.Spawn("Actor");
        Actor->AnimSequence = FName("Idle");
        Actor->AnimRate = 1.f;
        Scene.Info->bTickPlayersOnly = Case.bPlayersOnlyFlag;
        Scene.Level->Tick(Case.Type, 0.1f);
        EXPECT_NEAR(Scene.Level->TimeSeconds, 0.1, TOLERANCE) << "the clock runs in every tick type";
        EXPECT_EQ(NotesOf("Actor Tick"), Case.ActorTicks) << Case.Type;
        EXPECT_EQ(NotesOf("Player PlayerTick"), Case.PlayerTicks) << Case.Type;
        EXPECT_NEAR(Actor->AnimFrame, Case.Type == TICKTYPE_TimeOnly ? 0.f : 0.1f, TOLERANCE)
            << "an actor that does not tick still animates";
    }
}

// An owner later in the list ticks before what it owns, frame after frame; two actors that
// own each other are left unticked for the frame, and so is what they own.
FRESH_ENGINE_TEST(LevelTick, OwnersTickFirstAndAnOwnerCycleIsLeftOut)
{
    FTickScene Scene;
    AActor* Child = Scene.Spawn("Child");
    AActor* Left = Scene.Spawn("Left");
    AActor* Right = Scene.Spawn("Right");
    AActor* Parent = Scene.Spawn("Parent");
    AActor* Grandchild = Scene.Spawn("Grandchild");
    AActor* Orphan = Scene.Spawn("Orphan");
    Child->Owner = Parent;
    Grandchild->Owner = Child;
    Left->Owner = Right;
    Right->Owner = Left;
    Orphan->Owner = Left;
    auto TickOrder = [&] {
        GTickNotes.clear();
        Scene.Level->Tick(TICKTYPE_All, 0.1f);
        std::vector<std::string> Order;
        for (const FTickNote& Note : GTickNotes)
        {
            if (Note.Text == "Parent Tick" || Note.Text == "Child Tick" || Note.Text == "Grandchild Tick")
                Order.push_back(Note.Text);
        }
        return std::make_pair(Order, GTickNotes.size());
    };
    const std::vector<std::string> Chain{"Parent Tick", "Child Tick", "Grandchild Tick"};
    EXPECT_EQ(TickOrder(), std::make_pair(Chain, Chain.size()));
    EXPECT_EQ(TickOrder().first, Chain);
}

// The last actor pass's share of its frame, in tenths, counts in one of eight buckets; a frame
// of no time counts in none.
FRESH_ENGINE_TEST(LevelTick, TheAIProfileCountsTheActorPassShareOfTheFrame)
{
    struct FCase
    {
        float Frame, Share;
        int32_t Bucket;
    };
    for (const FCase& Case : {FCase{0.1f, 0.25f, 2}, FCase{0.1f, 3.f, 7}, FCase{0.1f, 0.f, 0}, FCase{0.f, 0.5f, -1}})
    {
        FTickScene Scene;
        Scene.Level->Stats.ActorTickCycles = static_cast<int32_t>(Case.Share * Case.Frame / GSecondsPerCycle);
        if (Case.Frame == 0.f)
            Scene.Level->Stats.ActorTickCycles = 1000;
        Scene.Level->Tick(TICKTYPE_All, Case.Frame);
        for (int32_t Bucket = 0; Bucket < 8; Bucket++)
            EXPECT_EQ(Scene.Info->AIProfile[Bucket], Bucket == Case.Bucket ? 1 : 0) << Case.Share << " " << Bucket;
        const double Milliseconds = 1000 * GSecondsPerCycle * (Case.Frame == 0.f ? 1000 : Case.Share * Case.Frame / GSecondsPerCycle);
        EXPECT_NEAR(Scene.Info->AvgAITime, 0.05 * Milliseconds, 0.01);
    }
}

// A local player's held key drives its axis by the same rate every frame: the frame's read
// turns the hold into a rate for PlayerInput, and the axes come to rest after PlayerTick.
FRESH_ENGINE_TEST(LevelTick, AHeldKeysAxisReachesPlayerInputAtTheSameRateEveryFrame)
{
    FTestCache Cache; // the input property lists live in the resource cache
    FTickScene Scene;
    UClass* Class = Scene.Plain(Scene.PlayerClass, "AxisPlayer");
    GSeenAxis = Scene.Builder.Property<UFloatProperty>(Class, "aWalk", 0x4);
    UFunction* Input = Scene.Builder.Function(Class, "PlayerInput");
    Scene.Builder.Parm<UFloatProperty>(Input, "DeltaSeconds");
    Scene.Builder.Finish(Input, FScriptAssembler().Return().Nothing());
    Input->Func = NoteAxis;
    Scene.Builder.LinkClass(Class);
    APlayerPawn* Player = Scene.SpawnPlayer("Player", Class);
    auto* Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
    auto* Viewport = MakeTestHostObject<UTestViewport>(Client, "Viewport");
    Viewport->Input = MakeFixtureObject<UInput>("Input");
    Viewport->Input->Viewport = Viewport;
    Viewport->Actor = Player;
    Player->Player = Viewport;
    Viewport->Input->Bindings['W'] = "Axis aWalk Speed=2";
    Viewport->Input->KeyDown['W'] = 1;
    GAxisSeen.clear();
    GIsRunning = 1;
    for (int32_t Frame = 0; Frame < 3; Frame++)
        Scene.Level->Tick(TICKTYPE_All, 0.1f);
    GIsRunning = 0;
    Player->Player = nullptr;
    ASSERT_EQ(GAxisSeen.size(), 3u);
    for (const float Seen : GAxisSeen)
        EXPECT_NEAR(Seen, 2.0f * 20.0f, TOLERANCE) << "a speed of 2 held over a frame is 2 per 1/20 second";
    EXPECT_EQ(*reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(Player) + GSeenAxis->Offset), 0.0f)
        << "after the frame the axis rests";
}
