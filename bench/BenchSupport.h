// What the object and script benchmarks share: the object system started as a program's
// main does it (or only its compiled-in objects), wall-clock timing of one run, and the same
// loop timed in Lua 5.4 for a yardstick.
//
// Lua runs in the "lua5.4" interpreter; its program times its own loop with os.clock and
// writes the seconds, so the interpreter's start-up is not counted. A missing interpreter
// reads as -1 seconds and the comparison says so instead of printing a ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoPackage.h"

// Makes Malloc the allocator, silences the log and starts names and the object subsystem.
inline void StartObjectBench(FMalloc& Malloc)
{
    Malloc.Init();
    GMalloc = &Malloc;
    GLog = GNull;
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

// Runs every registered Google Benchmark with the command line's options.
inline void RunRegisteredBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}

// The wall-clock seconds one call of Run takes.
template<class TRun> double WallSeconds(TRun Run)
{
    const auto Start = std::chrono::steady_clock::now();
    Run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Runs a Lua program that writes the seconds of its own loop; -1 when lua5.4 did not run.
// The program goes inside double quotes on the shell's command line, so it uses single ones.
inline double LuaSeconds(const std::string& Program)
{
    FILE* Pipe = popen(("lua5.4 -e \"" + Program + "\"").c_str(), "r");
    if (!Pipe)
        return -1.0;
    double Seconds = -1.0;
    if (std::fscanf(Pipe, "%lf", &Seconds) != 1)
        Seconds = -1.0;
    pclose(Pipe);
    return Seconds;
}

// Ends a line of timings with the script-to-Lua ratio, or with why there is none.
inline void PrintLuaRatio(double Script, double Lua)
{
    if (Lua > 0.0)
        std::printf(", script / lua = %.2f\n", Script / Lua);
    else
        std::printf(", lua5.4 did not run\n");
}
