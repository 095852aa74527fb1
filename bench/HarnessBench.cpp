// The whole game headless under the test harness: frames a second of the test host running
// TestMap (the engine's tick, the level with its actors, the stand-ins' drawing and the state
// log), beside the reference of the same host paced at real time (30 frames a second, the
// harness's step). The "xRealTime" figure is how many times faster than real time the game
// runs.
//
// Each run is a process of its own in a sample game folder in /tmp. A run of 30 frames and one
// of 30 + FRAMES are timed by the steady clock; their difference is the time of FRAMES frames
// without start-up and shutdown. Five rounds; minimum and median.
//
// The host and the fixture game come from a test build: this build's when it has the tests,
// else the folders that TARVEX_TEST_HOST (the host program) and TARVEX_FIXTURE_DIR (its
// tests/Fixture) name.
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HeadlessSpawn.h"

namespace
{
namespace fs = std::filesystem;

constexpr int BASE_FRAMES = 30;
constexpr int FRAMES = 900;
constexpr int PACED_FRAMES = 90;
constexpr int ROUNDS = 5;
constexpr double HARNESS_RATE = 30.0;

std::string Setting(const char* Variable, const char* BuiltIn)
{
    const char* Value = std::getenv(Variable);
    return Value && *Value ? Value : BuiltIn;
}

// The sample game: the host as System/Tarvex, the fixture packages, our ini templates and the
// maps, as scripts/demo lays it out.
fs::path MakeGame()
{
    char Template[] = "/tmp/HarnessBench-XXXXXX";
    const fs::path Game = mkdtemp(Template);
    const fs::path Fixture = Setting("TARVEX_FIXTURE_DIR", TARVEX_FIXTURE_DIR);
    const fs::path Host = Setting("TARVEX_TEST_HOST", TARVEX_TEST_HOST);
    if (Host.empty() || !fs::exists(Host) || !fs::exists(Fixture / "Game" / "Maps" / "TestMap.vxm"))
    {
        std::fprintf(stderr, "HarnessBench: set TARVEX_TEST_HOST and TARVEX_FIXTURE_DIR to a test build's host and "
                             "tests/Fixture (build TarvexTestHost and FixturePackages there)\n");
        std::exit(2);
    }
    fs::create_directories(Game / "System");
    fs::create_directories(Game / "Logs");
    fs::copy_file(Host, Game / "System" / "Tarvex");
    for (const char* Package : {"Core.u", "Engine.u", "TestGame.u"})
        fs::copy_file(Fixture / "Game" / "System" / Package, Game / "System" / Package);
    for (const auto& File : fs::directory_iterator(TARVEX_HOST_FILES))
        fs::copy_file(File.path(), Game / "System" / File.path().filename());
    fs::copy(Fixture / "Game" / "Maps", Game / "Maps");
    std::ofstream(Game / "System" / "Installed.sha1") << "disc-v1.0\n";
    return Game;
}

// Seconds of one headless run of Frames frames; exits when the run fails.
double TimeRun(const fs::path& Game, int Frames, bool bPaced)
{
    std::vector<std::string> Args = {(Game / "System" / "Tarvex").string(), "-HARNESS",
                                     "-HARNESSFRAMES=" + std::to_string(Frames), "-HARNESSSTATE=..\\Logs\\state.txt",
                                     "TestMap"};
    if (bPaced)
        Args.push_back("-HARNESSREALTIME");
    const auto Start = std::chrono::steady_clock::now();
    const pid_t Child = SpawnHeadless(Args, Game.string(), "/dev/null", "/dev/null");
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
    {
        std::fprintf(stderr, "HarnessBench: the run of %i frames failed; see %s/System/Tarvex.log\n", Frames,
                     Game.c_str());
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Frames a second of Frames frames over the base run, each round; sorted.
std::vector<double> FramesPerSecond(const fs::path& Game, int Frames, bool bPaced)
{
    std::vector<double> Rates;
    for (int Round = 0; Round < ROUNDS; Round++)
    {
        const double Base = TimeRun(Game, BASE_FRAMES, bPaced);
        const double Long = TimeRun(Game, BASE_FRAMES + Frames, bPaced);
        Rates.push_back(Frames / std::max(Long - Base, 1e-6));
    }
    std::sort(Rates.begin(), Rates.end());
    return Rates;
}

void Report(const char* Name, const std::vector<double>& Rates)
{
    const double Median = Rates[Rates.size() / 2];
    // The slowest round is the minimum of frames a second.
    std::printf("%-26s min %9.1f frames/s  median %9.1f frames/s  xRealTime min %7.2f median %7.2f\n", Name,
                Rates.front(), Median, Rates.front() / HARNESS_RATE, Median / HARNESS_RATE);
}
}

int main()
{
    const fs::path Game = MakeGame();
    const std::vector<double> Headless = FramesPerSecond(Game, FRAMES, false);
    const std::vector<double> Paced = FramesPerSecond(Game, PACED_FRAMES, true);
    std::printf("TestMap under the harness, %i frames over a run of %i, %i rounds\n", FRAMES, BASE_FRAMES, ROUNDS);
    Report("headless", Headless);
    Report("paced at real time (ref)", Paced);
    std::printf("headless / paced (median): %.2f\n", Headless[Headless.size() / 2] / Paced[Paced.size() / 2]);
    fs::remove_all(Game);
    return 0;
}
