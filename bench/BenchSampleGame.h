// What the benchmarks that run the program headless share: a sample game folder in /tmp laid
// out by tests/tools/sample_game.py with a map of the fixture game among its maps, and a run
// of a process that gives its exit code and what it used.
//
// The programs and the fixture game come from a build with the tests, this one's when it has
// them, else TARVEX_PROGRAM, TARVEX_TEST_HOST and TARVEX_FIXTURE_DIR name them (build them in
// one configuration: a release program beside a debug host measures nothing).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HeadlessSpawn.h"

inline std::string BenchSetting(const char* Variable, const char* BuiltIn)
{
    const char* Value = std::getenv(Variable);
    return Value && *Value ? Value : BuiltIn;
}

[[noreturn]] inline void BenchFail(const char* Bench, const std::string& Text)
{
    std::fprintf(stderr, "%s: %s\n", Bench, Text.c_str());
    std::exit(2);
}

// What a finished process used: processor seconds (user and system, every thread) and its
// peak resident memory.
struct FProcessUse
{
    double Seconds = 0.0;
    long PeakKilobytes = 0;
};

// The exit code of the process (-1 when it did not end by itself) and what it used.
inline int RunWaiting(const std::vector<std::string>& Args, const std::filesystem::path& Folder,
                      FProcessUse* Use = nullptr)
{
    const pid_t Child = SpawnHeadless(Args, Folder.string(), "/dev/null", "/dev/null");
    int Status = 0;
    rusage Usage{};
    if (Child < 0 || wait4(Child, &Status, 0, &Usage) != Child || !WIFEXITED(Status))
        return -1;
    const auto SecondsOf = [](const timeval& Time) { return double(Time.tv_sec) + double(Time.tv_usec) * 1e-6; };
    if (Use)
        *Use = {SecondsOf(Usage.ru_utime) + SecondsOf(Usage.ru_stime), Usage.ru_maxrss};
    return WEXITSTATUS(Status);
}

// A sample game folder in /tmp with Program as System/Tarvex (for the test host with its
// stand-ins) and Map among its maps: its Game folder.
inline std::filesystem::path MakeSampleGame(const char* Bench, const std::string& Program, bool bStandIns,
                                            const std::string& Map, const char* Tool, const char* FixtureDir)
{
    namespace fs = std::filesystem;
    char Template[] = "/tmp/BenchGame-XXXXXX";
    const fs::path Game = fs::path(mkdtemp(Template)) / "Game";
    const std::string Fixture = BenchSetting("TARVEX_FIXTURE_DIR", FixtureDir);
    std::vector<std::string> Args = {"python3", Tool, Game.string(), Program, Fixture};
    if (bStandIns)
        Args.push_back("--stand-ins");
    if (RunWaiting(Args, "/tmp") != 0)
        BenchFail(Bench, "laying out the sample game failed (build Tarvex, TarvexTestHost and FixturePackages in "
                         "one configuration with the tests, or set TARVEX_PROGRAM, TARVEX_TEST_HOST and "
                         "TARVEX_FIXTURE_DIR)");
    const fs::path Level = Game / "Maps" / (Map + ".vxm");
    std::error_code Error;
    if (!fs::exists(Level) && !fs::copy_file(fs::path(Fixture) / "Game" / "Maps" / (Map + ".vxm"), Level, Error))
        BenchFail(Bench, "the fixture game has no map " + Map + " (" + Error.message() + ")");
    return Game;
}
