// The whole game headless under the test harness, SampleMap of the sample game: frames a second
// of the program (the SDL client under SDL's dummy video driver, the engine's console, the
// renderer and the null device) beside the reference of the test host on its stand-ins for
// client, console and renderer, in the same run; their ratio is what the real client, console
// and renderer cost over the stand-ins. A third run, the host with the real renderer in place
// of its stand-in alone, gives the renderer's own cost a frame, shown as a share of the
// program's frame (it should stay under a fifth). The "xRealTime" figure is how many times
// faster than real time (the harness's 30 frames a second) a configuration runs.
//
// Each run is a process of its own in a sample game folder in /tmp, laid out by
// tests/tools/sample_game.py. Runs of 30 frames and of 30 + FRAMES are timed by the steady
// clock, five rounds each; the difference of their least (and of their median) times is the
// time of FRAMES frames without start-up and shutdown.
//
// The programs and the fixture game come from a build with the tests, this one's when it has
// them, else TARVEX_PROGRAM, TARVEX_TEST_HOST and TARVEX_FIXTURE_DIR name them (build the
// three in one configuration: a release program beside a debug host measures nothing).
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "HeadlessSpawn.h"

namespace
{
namespace fs = std::filesystem;

constexpr int BASE_FRAMES = 30;
constexpr int FRAMES = 3000;
constexpr int ROUNDS = 5;
constexpr double HARNESS_RATE = 30.0;
constexpr double RENDERER_SHARE_GOAL = 0.2;

std::string Setting(const char* Variable, const char* BuiltIn)
{
    const char* Value = std::getenv(Variable);
    return Value && *Value ? Value : BuiltIn;
}

[[noreturn]] void Fail(const std::string& Text)
{
    std::fprintf(stderr, "HarnessBench: %s\n", Text.c_str());
    std::exit(2);
}

int RunWaiting(const std::vector<std::string>& Args, const fs::path& Folder)
{
    const pid_t Child = SpawnHeadless(Args, Folder.string(), "/dev/null", "/dev/null");
    int Status = 0;
    if (Child < 0 || waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status))
        return -1;
    return WEXITSTATUS(Status);
}

// The host's sample game with the real renderer in place of its stand-in.
void UseRealRenderer(const fs::path& Ini)
{
    std::ifstream In(Ini, std::ios::binary);
    std::string Text{std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
    const std::string StandIn = "Render=TestGame.TestRender";
    const size_t At = Text.find(StandIn);
    if (At == std::string::npos)
        Fail(Ini.string() + " names no stand-in renderer");
    Text.replace(At, StandIn.size(), "Render=Render.Render");
    std::ofstream(Ini, std::ios::binary) << Text;
}

// A sample game folder in /tmp with Program as System/Tarvex.
fs::path MakeGame(const std::string& Program, bool bStandIns)
{
    char Template[] = "/tmp/HarnessBench-XXXXXX";
    const fs::path Game = fs::path(mkdtemp(Template)) / "Game";
    const std::string Fixture = Setting("TARVEX_FIXTURE_DIR", TARVEX_FIXTURE_DIR);
    std::vector<std::string> Args = {"python3", TARVEX_SAMPLE_GAME_TOOL, Game.string(), Program, Fixture};
    if (bStandIns)
        Args.push_back("--stand-ins");
    if (RunWaiting(Args, "/tmp") != 0)
        Fail("laying out the sample game failed (build Tarvex, TarvexTestHost and FixturePackages in one "
             "configuration with the tests, or set TARVEX_PROGRAM, TARVEX_TEST_HOST and TARVEX_FIXTURE_DIR)");
    return Game;
}

// Seconds of one headless run of Frames frames; exits when the run fails.
double TimeRun(const fs::path& Game, int Frames)
{
    const std::vector<std::string> Args = {(Game / "System" / "Tarvex").string(), "SampleMap", "-HARNESS",
                                           "-HARNESSFRAMES=" + std::to_string(Frames),
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    const auto Start = std::chrono::steady_clock::now();
    if (RunWaiting(Args, Game / "System") != 0)
        Fail("the run of " + std::to_string(Frames) + " frames failed; see " + (Game / "System" / "Tarvex.log").string());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Frames a second of FRAMES frames beyond the base run: the least times of the two runs give
// the best figure, their medians the typical one (a per-round difference would carry the
// start-up's noise twice).
struct FRates
{
    double Best;
    double Median;
};

FRates FramesPerSecond(const fs::path& Game)
{
    std::vector<double> Base;
    std::vector<double> Long;
    for (int Round = 0; Round < ROUNDS; Round++)
    {
        Base.push_back(TimeRun(Game, BASE_FRAMES));
        Long.push_back(TimeRun(Game, BASE_FRAMES + FRAMES));
    }
    std::sort(Base.begin(), Base.end());
    std::sort(Long.begin(), Long.end());
    const auto Rate = [](double Seconds) { return FRAMES / std::max(Seconds, 1e-6); };
    return {Rate(Long.front() - Base.front()), Rate(Long[ROUNDS / 2] - Base[ROUNDS / 2])};
}

void Report(const char* Name, const FRates& Rates)
{
    std::printf("%-34s best %9.1f frames/s  median %9.1f frames/s  xRealTime best %7.2f median %7.2f\n", Name,
                Rates.Best, Rates.Median, Rates.Best / HARNESS_RATE, Rates.Median / HARNESS_RATE);
}
}

int main()
{
    const std::string Program = Setting("TARVEX_PROGRAM", TARVEX_PROGRAM);
    const std::string Host = Setting("TARVEX_TEST_HOST", TARVEX_TEST_HOST);
    if (Program.empty() || Host.empty())
        Fail("set TARVEX_PROGRAM and TARVEX_TEST_HOST to one build's Tarvex and tests/TarvexTestHost");
    const fs::path Real = MakeGame(Program, false);
    const fs::path StandIns = MakeGame(Host, true);
    const fs::path RendererOnly = MakeGame(Host, true);
    UseRealRenderer(RendererOnly / "System" / "Default.ini");

    const FRates Tarvex = FramesPerSecond(Real);
    const FRates Reference = FramesPerSecond(StandIns);
    const FRates Renderer = FramesPerSecond(RendererOnly);
    std::printf("SampleMap under the harness: %i frames beyond a run of %i, %i rounds\n", FRAMES, BASE_FRAMES, ROUNDS);
    Report("Tarvex (SDL dummy, null device)", Tarvex);
    Report("host on its stand-ins (ref)", Reference);
    Report("host with the real renderer", Renderer);
    std::printf("Tarvex / host on stand-ins (median): %.2f; the real client, console and renderer cost %.1f us a "
                "frame\n",
                Tarvex.Median / Reference.Median, 1e6 / Tarvex.Median - 1e6 / Reference.Median);
    const double RendererSeconds = 1.0 / Renderer.Median - 1.0 / Reference.Median;
    std::printf("the renderer's own cost (median): %.1f us a frame, %.1f%% of Tarvex's frame (goal: under %.0f%%)\n",
                RendererSeconds * 1e6, 100.0 * RendererSeconds * Tarvex.Median, 100.0 * RENDERER_SHARE_GOAL);
    for (const fs::path& Game : {Real, StandIns, RendererOnly})
        fs::remove_all(Game.parent_path());
    return 0;
}
