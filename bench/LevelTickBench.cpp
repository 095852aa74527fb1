// A level's tick over 1,000 and 10,000 idle actors and over 1,000 actors whose state code sleeps,
// beside the reference of sending the same actors only their script "Tick" event, the one piece
// of script every idle actor runs. The "xRealTime" counter says how many times faster than real
// time at 30 frames a second the level ticks (by the steady clock); the goal for 10,000 idle
// actors is 10. Then the idle tick from 1,000 to 100,000 actors, taken in turn with the events
// alone, per actor: how the tick's cost grows with the level. First of all, the tick of 10,000
// actors of which 128 die and are replaced before each, beside the same tick while none dies.
//
// The actors are of the fixture game's Engine package (its events are empty script functions),
// loaded from the fixture folder a test build writes (target FixturePackages): this build's, or
// the one the environment variable TARVEX_FIXTURE_DIR names. Idle actors are awake for good and
// have begun play, so every tick sends each its "Tick".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ComparedRows.h"
#include "FixtureEngineBench.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoScript.h"
#include "VoStack.h"
#include "VoSystemClass.h"
#include "VoZoneClasses.h"

namespace
{
constexpr float FRAME_SECONDS = 1.f / 30.f;

template<class T> T* Make(ULevel* Level = nullptr, ALevelInfo* Info = nullptr)
{
    auto* Made = static_cast<T*>(
        UObject::ConstructObject(T::StaticClass(), GTransientPackage, NAME_None, 0, nullptr, GError));
    UObject::AddRootObject(Made);
    if constexpr (std::is_base_of_v<AActor, T>)
    {
        Made->XLevel = Level;
        Made->Level = Info;
    }
    return Made;
}

// The node of sleeping state code, whose one statement is never reached while the sleep lasts:
// a node of its own, so that whatever walks the actors' state frames finds their code in it.
UState* SleepingNode()
{
    static UState* Node = [] {
        auto* Made = Make<UState>();
        Made->Script.AddItem(EX_Stop);
        return Made;
    }();
    return Node;
}

struct FBenchLevel
{
    ULevel* Level = Make<ULevel>();
    ALevelInfo* Info = Make<ALevelInfo>(Level);
    std::vector<AActor*> Actors;

    FBenchLevel(int32_t Count, bool bSleepers)
    {
        Info->Level = Info;
        Info->TimeDilation = 1.f;
        Info->bPlayBegun = 1;
        Level->Actors.AddItem(Info);
        Level->FirstTickedIndex = 1;
        for (int32_t i = 0; i < Count; i++)
        {
            auto* Actor = Make<AActor>(Level, Info);
            Actor->Role = 4;
            Actor->bNeverDormant = 1;
            if (bSleepers)
                Sleep(Actor);
            Level->Actors.AddItem(Actor);
            Actors.push_back(Actor);
        }
    }

    // State code that waits in Sleep for longer than the benchmark runs.
    static void Sleep(AActor* Actor)
    {
        Actor->CreateStateFrame();
        FStateFrame* Frame = Actor->GetStateFrame();
        Frame->Node = SleepingNode();
        Frame->Code = Frame->Node->Script.GetData();
        Frame->LatentAction = ENGINE_NATIVE_AActor_PollSleep;
        Actor->LatentFloat = 1e9f;
    }
};

FBenchLevel& LevelOf(int32_t Count, bool bSleepers)
{
    static std::vector<std::pair<std::pair<int32_t, bool>, FBenchLevel*>> Made;
    for (auto& [Key, Level] : Made)
    {
        if (Key == std::make_pair(Count, bSleepers))
            return *Level;
    }
    Made.push_back({{Count, bSleepers}, new FBenchLevel(Count, bSleepers)});
    return *Made.back().second;
}

// How many frames of real time at 30 a second pass while the loop ticks one.
template<class F> void TimeAgainstRealTime(benchmark::State& State, F&& TickOnce)
{
    const auto Start = std::chrono::steady_clock::now();
    for (auto _ : State)
        TickOnce();
    const std::chrono::duration<double> Spent = std::chrono::steady_clock::now() - Start;
    State.counters["xRealTime"] = static_cast<double>(State.iterations()) * FRAME_SECONDS / Spent.count();
}

void BM_LevelTickIdle(benchmark::State& State)
{
    ULevel* Level = LevelOf(static_cast<int32_t>(State.range(0)), false).Level;
    TimeAgainstRealTime(State, [&] { Level->Tick(TICKTYPE_All, FRAME_SECONDS); });
}
BENCHMARK(BM_LevelTickIdle)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LevelTickSleepingStateCode(benchmark::State& State)
{
    ULevel* Level = LevelOf(static_cast<int32_t>(State.range(0)), true).Level;
    TimeAgainstRealTime(State, [&] { Level->Tick(TICKTYPE_All, FRAME_SECONDS); });
}
BENCHMARK(BM_LevelTickSleepingStateCode)->Arg(1000)->Unit(benchmark::kMillisecond);

// The reference: only the "Tick" event of each idle actor, found and sent as the tick does.
void BM_TickEventsOnly(benchmark::State& State)
{
    const std::vector<AActor*>& Actors = LevelOf(static_cast<int32_t>(State.range(0)), false).Actors;
    float DeltaSeconds = FRAME_SECONDS;
    TimeAgainstRealTime(State, [&] {
        for (AActor* Actor : Actors)
            Actor->CallEvent(Actor->FindFunctionOrFail(ENGINE_Tick), &DeltaSeconds);
    });
}
BENCHMARK(BM_TickEventsOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// About a million actor ticks a round, whatever the level's size.
constexpr int32_t ACTOR_TICKS_A_ROUND = 1000000;

void CompareTickAgainstEventsAlone(int32_t Count)
{
    FBenchLevel& Bench = LevelOf(Count, false);
    const int32_t Frames = std::max(1, ACTOR_TICKS_A_ROUND / Count);
    float DeltaSeconds = FRAME_SECONDS;
    char What[64];
    std::snprintf(What, sizeof(What), "level tick, %d idle actors", Count);
    CompareInTurn(
        What, [&] { return CpuSecondsOfRounds(Frames, [&] { Bench.Level->Tick(TICKTYPE_All, FRAME_SECONDS); }); },
        "Tick events alone",
        [&] {
            return CpuSecondsOfRounds(Frames, [&] {
                for (AActor* Actor : Bench.Actors)
                    Actor->CallEvent(Actor->FindFunctionOrFail(ENGINE_Tick), &DeltaSeconds);
            });
        },
        1e9 / (static_cast<double>(Frames) * Count), "ns an actor");
}

// A level of Count idle actors of which Churn are destroyed and as many made anew before every
// tick: each tick ends in the deletion of a batch of destroyed actors, and with it the cut of
// every reference to them (the whole object table walked once).
struct FChurningLevel
{
    FBenchLevel Bench;
    int32_t Churn;
    int32_t Oldest = 0; // the next of Bench.Actors to go

    FChurningLevel(int32_t Count, int32_t InChurn) : Bench(Count, false), Churn(InChurn)
    {
        // No root may be deleted.
        for (AActor* Actor : Bench.Actors)
            UObject::RemoveRootObject(Actor);
    }

    void Tick()
    {
        for (int32_t i = 0; i < Churn; i++)
        {
            AActor*& Slot = Bench.Actors[Oldest];
            Oldest = (Oldest + 1) % static_cast<int32_t>(Bench.Actors.size());
            Bench.Level->DestroyActor(Slot);
            // Not rooted: the level frees it once it is destroyed in its turn.
            auto* Made = static_cast<AActor*>(
                UObject::ConstructObject(AActor::StaticClass(), GTransientPackage, NAME_None, 0, nullptr, GError));
            Made->XLevel = Bench.Level;
            Made->Level = Bench.Info;
            Made->Role = 4;
            Made->bNeverDormant = 1;
            Bench.Level->Actors.AddItem(Made);
            Slot = Made;
        }
        Bench.Level->Tick(TICKTYPE_All, FRAME_SECONDS);
    }
};

// The tick of a level whose actors die and are replaced, beside the same level's tick while
// none dies: what the deletion of the dead and the cut of the references to them cost. It runs
// first, while the object table holds these two levels and the packages alone.
void CompareChurningTickAgainstIdle(int32_t Count, int32_t Churn)
{
    auto* Churning = new FChurningLevel(Count, Churn);
    FBenchLevel& Idle = LevelOf(Count, false);
    const int32_t Frames = std::max(1, ACTOR_TICKS_A_ROUND / Count);
    char What[96];
    std::snprintf(What, sizeof(What), "level tick, %d actors, %d destroyed and made a tick", Count, Churn);
    CompareInTurn(
        What, [&] { return CpuSecondsOfRounds(Frames, [&] { Churning->Tick(); }); }, "the idle tick",
        [&] { return CpuSecondsOfRounds(Frames, [&] { Idle.Level->Tick(TICKTYPE_All, FRAME_SECONDS); }); },
        1e3 / Frames, "ms a tick");
}
}

int main(int argc, char** argv)
{
    std::printf("no peer: a level's tick of script actors is this engine's own; the yardstick is the same "
                "actors' Tick events alone.\n");
    StartFixtureEngine();
    CompareChurningTickAgainstIdle(10000, 128);
    RunComparedRows(argc, argv,
                    {{"level tick, 1000 actors whose state code sleeps", "BM_LevelTickSleepingStateCode/1000",
                      "Tick events alone", "BM_TickEventsOnly/1000", 1e3, "ms"}});
    for (int32_t Count : {1000, 3000, 10000, 30000, 100000})
        CompareTickAgainstEventsAlone(Count);
    return 0;
}
