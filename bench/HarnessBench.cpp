// The whole game headless under the test harness: frames a second of the test host running
// TestMap (the engine's tick, the level with its actors, the stand-ins' drawing and the state
// log), beside the reference of the same host paced at real time (30 frames a second, the
// harness's step). The "xRealTime" figure is how many times faster than real time the game
// runs.
//
// Each run is a process of its own in a sample game folder in /tmp. Runs of 30 frames and of
// 30 + FRAMES are timed by the steady clock, five rounds each; the difference of their least
// (and of their median) times is the time of FRAMES frames without start-up and shutdown.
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
constexpr int FRAMES = 9000;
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
    for (const char* Package : {"Core.u", "Engine.u", "IpDrv.u", "TestGame.u"})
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

// Frames a second of Frames frames beyond the base run: the least times of the two runs give the
// best figure, their medians the typical one (a per-round difference would carry the start-up's
// noise twice).
struct FRates
{
    double Best;
    double Median;
};

FRates FramesPerSecond(const fs::path& Game, int Frames, bool bPaced)
{
    std::vector<double> Base;
    std::vector<double> Long;
    for (int Round = 0; Round < ROUNDS; Round++)
    {
        Base.push_back(TimeRun(Game, BASE_FRAMES, bPaced));
        Long.push_back(TimeRun(Game, BASE_FRAMES + Frames, bPaced));
    }
    std::sort(Base.begin(), Base.end());
    std::sort(Long.begin(), Long.end());
    const auto Rate = [Frames](double Seconds) { return Frames / std::max(Seconds, 1e-6); };
    return {Rate(Long.front() - Base.front()), Rate(Long[ROUNDS / 2] - Base[ROUNDS / 2])};
}

void Report(const char* Name, const FRates& Rates)
{
    std::printf("%-26s best %9.1f frames/s  median %9.1f frames/s  xRealTime best %7.2f median %7.2f\n", Name,
                Rates.Best, Rates.Median, Rates.Best / HARNESS_RATE, Rates.Median / HARNESS_RATE);
}
}

int main()
{
    const fs::path Game = MakeGame();
    const FRates Headless = FramesPerSecond(Game, FRAMES, false);
    const FRates Paced = FramesPerSecond(Game, PACED_FRAMES, true);
    std::printf("TestMap under the harness: %i frames beyond a run of %i, %i rounds\n", FRAMES, BASE_FRAMES, ROUNDS);
    Report("headless", Headless);
    Report("paced at real time (ref)", Paced);
    std::printf("headless / paced (median): %.2f\n", Headless.Median / Paced.Median);
    fs::remove_all(Game);
    return 0;
}
