// What the object and script benchmarks share: the object system started as a program's
// main does it (or only its compiled-in objects), and the yardsticks that run another program
// on the same work, measured the same way.
//
// A comparison takes CPU time on both sides, five rounds each taken in turn (ours, theirs,
// ours ...) on one processor, and reports the minimum and the median: the machine is shared,
// a spell of load or a processor slowed by its neighbour then falls on both sides alike, and
// CPU time with the least of five is what load disturbs least. Lua runs in the "lua5.4" interpreter; its program times its own loop with
// os.clock, which is the process's CPU time, so the interpreter's start-up is not counted.
// A missing interpreter reads as -1 seconds and the comparison says so instead of printing
// a ratio.
#pragma once

#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "FMallocAnsi.h"
#include "Object/VoObjPrivate.h"
#include "VoPackage.h"

// Makes Malloc the allocator and silences the log.
inline void StartQuietBench(FMalloc& Malloc)
{
    Malloc.Init();
    GMalloc = &Malloc;
    GLog = GNull;
}

// Makes Malloc the allocator, silences the log and starts names and the object subsystem.
inline void StartObjectBench(FMalloc& Malloc)
{
    StartQuietBench(Malloc);
    FName::StaticInit();
    UObject::InitObjectSubsystem();
}

// What start-up does for the object system, no more: names, the compiled-in classes and the
// transient package, without the subsystem's configuration.
inline void StartCompiledInObjects()
{
    FName::StaticInit();
    GObjNoRegister = 1;
    GObjInitialized = 1;
    UObject::RegisterPending();
    GTransientPackage = static_cast<UPackage*>(
        UObject::ConstructObject(UPackage::StaticClass(), nullptr, NAME_Transient, 0, nullptr, GError));
}

// A new object of class T in the transient package, unnamed.
template <class T> T* NewTransientObject()
{
    return static_cast<T*>(
        UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
}

// Runs every registered Google Benchmark with the command line's options.
inline void RunRegisteredBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// Makes the plain allocator the allocator, for a benchmark that needs nothing else of the Core.
inline void StartPlainAllocator()
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
}

// The main of a benchmark that needs nothing of the Core but the plain allocator.
inline int RunOnPlainAllocator(int& argc, char** argv)
{
    StartPlainAllocator();
    RunRegisteredBenchmarks(argc, argv);
    return 0;
}

constexpr int32_t COMPARISON_ROUNDS = 5;

// The least and the middle of the rounds of one measurement, in seconds.
struct FSpread
{
    double Min = -1.0;
    double Median = -1.0;
};

// The spread of Rounds; a round below zero (the other program did not run) makes it -1.
inline FSpread SpreadOf(std::vector<double> Rounds)
{
    std::sort(Rounds.begin(), Rounds.end());
    if (Rounds.empty() || Rounds.front() < 0.0)
        return {};
    return {Rounds.front(), Rounds[Rounds.size() / 2]};
}

// The process's CPU seconds so far, the clock that Lua's os.clock reads.
inline double ProcessCpuSeconds()
{
    timespec Now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
    return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9;
}

// The CPU seconds of one call of Run.
template<class TRun> double CpuSecondsOf(TRun Run)
{
    const double Start = ProcessCpuSeconds();
    Run();
    return ProcessCpuSeconds() - Start;
}

// The CPU seconds of Rounds calls of Run in a row.
template<class TRun> double CpuSecondsOfRounds(int32_t Rounds, TRun Run)
{
    return CpuSecondsOf([&] {
        for (int32_t i = 0; i < Rounds; i++)
            Run();
    });
}

// The CPU seconds of each of COMPARISON_ROUNDS calls of Run.
template<class TRun> FSpread CpuSpread(TRun Run)
{
    std::vector<double> Rounds;
    for (int32_t i = 0; i < COMPARISON_ROUNDS; i++)
        Rounds.push_back(CpuSecondsOf(Run));
    return SpreadOf(Rounds);
}

// Keeps this process, and the programs it starts from then on, on the processor it runs on.
inline void StayOnThisProcessor()
{
    const int Processor = sched_getcpu();
    if (Processor < 0)
        return;
    cpu_set_t Set;
    CPU_ZERO(&Set);
    CPU_SET(Processor, &Set);
    sched_setaffinity(0, sizeof(Set), &Set);
}

// Runs a shell command line whose program writes the seconds of its own loop; -1 when it did
// not run or wrote no number.
inline double ProgramSeconds(const std::string& CommandLine)
{
    FILE* Pipe = popen(CommandLine.c_str(), "r");
    if (!Pipe)
        return -1.0;
    double Seconds = -1.0;
    if (std::fscanf(Pipe, "%lf", &Seconds) != 1)
        Seconds = -1.0;
    pclose(Pipe);
    return Seconds;
}

// ffmpeg's own CPU seconds for a job (its "-benchmark" line: user + system, without its
// start); -1 when it did not run.
inline double FfmpegSeconds(const std::string& Arguments)
{
    FILE* Pipe = popen(("ffmpeg -hide_banner -nostdin -y -benchmark " + Arguments + " 2>&1").c_str(), "r");
    if (!Pipe)
        return -1.0;
    double User = -1.0, System = -1.0;
    char Line[1024];
    while (std::fgets(Line, sizeof(Line), Pipe))
        if (const char* Bench = std::strstr(Line, "bench: utime="))
            std::sscanf(Bench, "bench: utime=%lfs stime=%lfs", &User, &System);
    return pclose(Pipe) == 0 && User >= 0.0 ? User + System : -1.0;
}

// Runs a Lua program that writes the seconds of its own loop; -1 when lua5.4 did not run.
// The program goes inside double quotes on the shell's command line, so it uses single ones.
inline double LuaSeconds(const std::string& Program)
{
    return ProgramSeconds("lua5.4 -e \"" + Program + "\"");
}

// One line: what was measured, both spreads scaled by Scale (to per-item units), and the
// ratios of the minima and of the medians, or why there are none.
inline void PrintComparison(const char* What, FSpread Ours, const char* Other, FSpread Theirs, double Scale,
                            const char* Unit)
{
    std::printf("%s: ours min %.3f median %.3f %s, %s min %.3f median %.3f %s", What, Ours.Min * Scale,
                Ours.Median * Scale, Unit, Other, Theirs.Min * Scale, Theirs.Median * Scale, Unit);
    if (Theirs.Min > 0.0)
        std::printf(", ratio min %.2f median %.2f\n", Ours.Min / Theirs.Min, Ours.Median / Theirs.Median);
    else
        std::printf(", %s did not run\n", Other);
}

// Compares another program with ours on one processor, COMPARISON_ROUNDS rounds each taken in
// turn: OursRound and TheirsRound each run one round and give its CPU seconds (below zero when
// the other program did not run).
template<class TOurs, class TTheirs>
void CompareInTurn(const char* What, TOurs OursRound, const char* Other, TTheirs TheirsRound, double Scale,
                   const char* Unit)
{
    StayOnThisProcessor();
    std::vector<double> Ours, Theirs;
    for (int32_t i = 0; i < COMPARISON_ROUNDS; i++)
    {
        Ours.push_back(OursRound());
        Theirs.push_back(TheirsRound());
    }
    PrintComparison(What, SpreadOf(Ours), Other, SpreadOf(Theirs), Scale, Unit);
}
