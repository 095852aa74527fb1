// Dialog playback: the dialog engine's share of a level tick with no thread (allocations
// counted) and with 8 threads speaking, the latter beside a plain loop looking at the same 8
// threads' lines and end times, and the choice of a line among 50 candidates beside a plain
// loop scoring the same 50 entries as the choice does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <type_traits>

#include "ComparedRows.h"
#include "CountingMalloc.h"
#include "FixtureEngineBench.h"
#include "VoDialogEngine.h"
#include "VoLevel.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t CANDIDATES = 50;
constexpr int32_t THREADS = 8;

template<class T> T* Make()
{
    auto* Made = static_cast<T*>(
        UObject::ConstructObject(T::StaticClass(), GTransientPackage, NAME_None, 0, nullptr, GError));
    UObject::AddRootObject(Made);
    return Made;
}

// A level whose engine holds CANDIDATES ambient lines of one speaker, numbered 0 to 49 in
// steps of 20 so that the hundreds differ, and no links.
struct FBenchDialog
{
    ULevel* Level = Make<ULevel>();
    ALevelInfo* Info = Make<ALevelInfo>();
    FDialogEngine& Engine = Level->DialogEngine;

    FBenchDialog()
    {
        Info->XLevel = Level;
        Info->Level = Info;
        Level->Actors.AddItem(Info);
        for (int32_t i = 0; i < CANDIDATES; i++)
        {
            char Key[16];
            std::snprintf(Key, sizeof(Key), "AMBDRV___%03dG01", i * 20);
            FDialogEntry& Entry = *new (Engine.Entries) FDialogEntry();
            Entry.Key = Key;
            Entry.Id = "AAA001";
            Entry.Index = static_cast<int16_t>(i);
            Entry.PlayCount = static_cast<int16_t>(i % 7);
        }
        Engine.bInitialized = 1;
        Engine.Init(Level);
    }
};

FBenchDialog& Dialog()
{
    static FBenchDialog* Made = new FBenchDialog;
    return *Made;
}

FCountingMalloc* GCounting = nullptr;

// Count threads, each speaking one of the candidates until long after the benchmark.
void StartThreads(int32_t Count)
{
    FDialogEngine& Engine = Dialog().Engine;
    Engine.Threads.Empty();
    for (int32_t i = 0; i < Count; i++)
        Engine.Threads.AddItem(FDialogThread{i + 1, static_cast<int16_t>(i), -1, 1e9f, nullptr, nullptr});
}

void TickThreads(benchmark::State& State, int32_t Count)
{
    FDialogEngine& Engine = Dialog().Engine;
    StartThreads(Count);
    const int64_t Before = GCounting->Calls;
    for (auto _ : State)
        Engine.Tick();
    State.counters["allocs"] = static_cast<double>(GCounting->Calls - Before);
    Engine.Threads.Empty();
}

void BM_DialogTickNoThread(benchmark::State& State)
{
    TickThreads(State, 0);
}
BENCHMARK(BM_DialogTickNoThread)->Unit(benchmark::kNanosecond);

void BM_DialogTickEightThreads(benchmark::State& State)
{
    TickThreads(State, THREADS);
}
BENCHMARK(BM_DialogTickEightThreads)->Unit(benchmark::kNanosecond);

// The floor of the tick of 8 threads: each thread's line looked at and its end time compared
// with the level's clock, in a plain loop.
void BM_PlainThreadEndLoopOfEight(benchmark::State& State)
{
    FBenchDialog& Bench = Dialog();
    StartThreads(THREADS);
    const FDialogEngine& Engine = Bench.Engine;
    for (auto _ : State)
    {
        int32_t Ended = 0;
        for (int32_t i = 0; i < Engine.Threads.Num(); i++)
        {
            const FDialogThread& Thread = Engine.Threads(i);
            const bool bValid = Thread.Entry >= 0 && Thread.Entry < Engine.Entries.Num();
            Ended += bValid && Engine.Entries(Thread.Entry).Key.Len() && Bench.Level->TimeSeconds > Thread.EndTime;
        }
        benchmark::DoNotOptimize(Ended);
    }
    Bench.Engine.Threads.Empty();
}
BENCHMARK(BM_PlainThreadEndLoopOfEight)->Unit(benchmark::kNanosecond);

void BM_ChooseLineOf50(benchmark::State& State)
{
    FDialogEngine& Engine = Dialog().Engine;
    for (auto _ : State)
    {
        int32_t Chosen = -1;
        benchmark::DoNotOptimize(Engine.ChooseLine(nullptr, "AMBDRV", NAME_None, 0, Chosen));
        benchmark::DoNotOptimize(Chosen);
    }
}
BENCHMARK(BM_ChooseLineOf50)->Unit(benchmark::kMicrosecond);

// The reference: the same 50 entries scored by number and play count in a plain loop.
void BM_PlainScoreLoopOf50(benchmark::State& State)
{
    const FDialogEngine& Engine = Dialog().Engine;
    for (auto _ : State)
    {
        int32_t Best = -9999999;
        int32_t Chosen = -1;
        for (int32_t i = 0; i < Engine.Entries.Num(); i++)
        {
            const FDialogEntry& Entry = Engine.Entries(i);
            const int32_t Score = appAtoi(*Entry.Key.Mid(9, 3)) / 100 * 10000 - Entry.PlayCount;
            if (Score >= Best)
            {
                Best = Score;
                Chosen = i;
            }
        }
        benchmark::DoNotOptimize(Chosen);
    }
}
BENCHMARK(BM_PlainScoreLoopOf50)->Unit(benchmark::kMicrosecond);
}

int main(int argc, char** argv)
{
    std::printf("no peer: dialog playback is the game's own; the yardstick is a plain loop scoring the same "
                "candidates.\n");
    StartFixtureEngine();
    static FCountingMalloc Counting(*GMalloc);
    GCounting = &Counting;
    GMalloc = &Counting;
    GLog = GNull;
    RunComparedRows(argc, argv,
                    {{"dialog tick, 8 threads", "BM_DialogTickEightThreads", "a plain loop over their end times",
                      "BM_PlainThreadEndLoopOfEight"},
                     {"choice of a line among 50", "BM_ChooseLineOf50", "a plain loop scoring them",
                      "BM_PlainScoreLoopOf50"}});
    return 0;
}
