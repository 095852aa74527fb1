// The whole game headless under the test harness, a map of the sample game (SampleMap unless the
// first argument names another): frames a second of the program (the SDL client under SDL's dummy video driver, the engine's console, the
// renderer and the null device) beside the reference of the test host on its stand-ins for
// client, console and renderer, in the same run; their ratio is what the real client, console
// and renderer cost over the stand-ins. A third run, the program with the world and actors
// hidden from the player's view (HIDEWORLD and HIDEACTORS from a start-up file), gives the
// renderer's own cost a frame on this room, shown as a share of the program's frame (it should
// stay under a fifth). The "xRealTime" figure is how many times faster than real time (the
// harness's 30 frames a second) a configuration runs.
//
// A fourth run draws on the Vulkan device instead of the null device: the same program in a
// window of the X server of xvfb-run (the benchmark starts itself again under xvfb-run when it
// has no display), on Mesa's lavapipe, without the validation layer; its ratio to the null
// device's run is what drawing on lavapipe costs. lavapipe draws on threads of the program, so
// their processor time counts; the X server's share of showing the frames does not.
//
// Each run is a process of its own in a sample game folder in /tmp, laid out by
// tests/tools/sample_game.py. Runs of 30 frames and of 30 + FRAMES are timed by the processor
// time the process used (user and system, every thread: on a machine shared with other work
// the wall clock measures the others too), five rounds each, the configurations in turn; the
// difference of their least (and of their median) times is the time of FRAMES frames without
// start-up and shutdown. Each frame's time is compared with the reference's: the test host's,
// the hidden world's and, for the Vulkan run, the null device's.
// The programs and the fixture game: see BenchSampleGame.h.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "BenchSampleGame.h"
#include "BenchSupport.h"

namespace
{
namespace fs = std::filesystem;

constexpr int BASE_FRAMES = 30;
constexpr int FRAMES = 30000;
// lavapipe draws a frame in milliseconds where the null device takes microseconds.
constexpr int VULKAN_FRAMES = 3000;
constexpr int ROUNDS = 5;
constexpr double HARNESS_RATE = 30.0;
constexpr double RENDERER_SHARE_GOAL = 0.2;

[[noreturn]] void Fail(const std::string& Text)
{
    BenchFail("HarnessBench", Text);
}

constexpr const char* LAVAPIPE = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
constexpr const char* VULKAN_DEVICE = "VulkanDrv.VulkanRenderDevice";

// How a configuration runs: its game folder, its map and whether it draws on Vulkan.
struct FConfiguration
{
    fs::path Game;
    std::string Map;
    bool bVulkan = false;
};

// The start-up file that hides the world and actors from the player's view.
constexpr const char* HIDE_FILE = "..\\Tests\\hide.txt";

void WriteHideFile(const fs::path& Game)
{
    fs::create_directories(Game / "Tests");
    std::ofstream(Game / "Tests" / "hide.txt", std::ios::binary) << "HIDEWORLD\r\nHIDEACTORS\r\n";
}

// A sample game folder in /tmp with Program as System/Tarvex and Map among its maps.
fs::path MakeGame(const std::string& Program, bool bStandIns, const std::string& Map)
{
    return MakeSampleGame("HarnessBench", Program, bStandIns, Map, TARVEX_SAMPLE_GAME_TOOL, TARVEX_FIXTURE_DIR);
}

// The game's render device keys name the Vulkan device, which it gets with its package and a
// section of ours: one sample, anisotropy 1, no VSync, no traced shadows.
void SwitchToVulkan(const fs::path& Game)
{
    const std::string Fixture = BenchSetting("TARVEX_FIXTURE_DIR", TARVEX_FIXTURE_DIR);
    std::error_code Error;
    if (!fs::copy_file(fs::path(Fixture) / "Game" / "System" / "VulkanDrv.u", Game / "System" / "VulkanDrv.u", Error))
        Fail("the fixture game has no VulkanDrv.u (" + Error.message() + ")");
    const fs::path Ini = Game / "System" / "Default.ini";
    std::ifstream In(Ini, std::ios::binary);
    std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    In.close();
    for (const std::string Key : {"GameRenderDevice=", "WindowedRenderDevice="})
    {
        const size_t At = Text.find("\n" + Key);
        if (At == std::string::npos)
            Fail(Ini.string() + " has no " + Key);
        const size_t Value = At + 1 + Key.size();
        Text.replace(Value, Text.find_first_of("\r\n", Value) - Value, VULKAN_DEVICE);
    }
    Text += std::string("\r\n[") + VULKAN_DEVICE +
            "]\r\nMultiSamples=1\r\nAnisotropy=1\r\nUseVSync=False\r\nRayTracedShadows=False\r\n";
    std::ofstream(Ini, std::ios::binary) << Text;
}

bool Logged(const fs::path& Log, const std::string& Text)
{
    std::ifstream In(Log, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>()).find(Text) !=
           std::string::npos;
}

// Processor seconds of one run of Frames frames, headless or on Vulkan in a window of the X
// server; exits when the run fails.
double TimeRun(const FConfiguration& Run, int Frames)
{
    const fs::path& Game = Run.Game;
    std::vector<std::string> Args = {(Game / "System" / "Tarvex").string(), Run.Map, "-HARNESS",
                                     "-HARNESSFRAMES=" + std::to_string(Frames), "-HARNESSSTATE=..\\Logs\\state.txt"};
    if (fs::exists(Game / "Tests" / "hide.txt"))
        Args.push_back(std::string("EXEC=") + HIDE_FILE);
    if (Run.bVulkan)
        Args.insert(Args.begin(), {"env", std::string("DISPLAY=") + std::getenv("DISPLAY"), "SDL_VIDEO_DRIVER=x11",
                                   std::string("VK_ICD_FILENAMES=") + LAVAPIPE,
                                   std::string("VK_DRIVER_FILES=") + LAVAPIPE});
    FProcessUse Use;
    const fs::path Log = Game / "System" / "Tarvex.log";
    if (RunWaiting(Args, Game / "System", &Use) != 0)
        Fail("the run of " + std::to_string(Frames) + " frames failed; see " + Log.string());
    if (Run.bVulkan && !Logged(Log, "Vulkan: swapchain "))
        Fail("the run showed no frame on Vulkan; see " + Log.string());
    return Use.Seconds;
}

// A configuration's runs: the processor seconds of its base runs and of its runs FramesBeyond
// frames longer.
struct FRunTimes
{
    explicit FRunTimes(const FConfiguration& InRun, int InFramesBeyond = FRAMES)
        : Run(InRun), FramesBeyond(InFramesBeyond)
    {
    }

    const FConfiguration& Run;
    int FramesBeyond;
    std::vector<double> Base;
    std::vector<double> Long;

    // Seconds a frame beyond the base run: the least times of the two runs give the least, their
    // medians the median (a per-round difference would carry the start-up's noise twice).
    FSpread FrameSeconds() const
    {
        const FSpread Short = SpreadOf(Base), Longer = SpreadOf(Long);
        return {std::max(Longer.Min - Short.Min, 1e-6) / FramesBeyond,
                std::max(Longer.Median - Short.Median, 1e-6) / FramesBeyond};
    }
};

// ROUNDS rounds of every configuration, taken in turn, so that a spell of load falls on all.
void TimeInTurn(const std::vector<FRunTimes*>& Runs)
{
    for (int Round = 0; Round < ROUNDS; Round++)
    {
        for (FRunTimes* Each : Runs)
        {
            Each->Base.push_back(TimeRun(Each->Run, BASE_FRAMES));
            Each->Long.push_back(TimeRun(Each->Run, BASE_FRAMES + Each->FramesBeyond));
        }
    }
}

// The benchmark again under xvfb-run, which gives the Vulkan run its X server; returns only when
// there is a display already.
void EnsureDisplay(char** Argv)
{
    if (std::getenv("DISPLAY") && *std::getenv("DISPLAY"))
        return;
    std::error_code Error;
    std::string Self = fs::read_symlink("/proc/self/exe", Error).string();
    std::vector<char*> Args = {const_cast<char*>("xvfb-run"), const_cast<char*>("-a"), const_cast<char*>("-s"),
                               const_cast<char*>("-screen 0 1280x1024x24"), Self.data()};
    for (char** Arg = Argv + 1; *Arg; Arg++)
        Args.push_back(*Arg);
    Args.push_back(nullptr);
    execvp(Args[0], Args.data());
    Fail("xvfb-run is missing: install Debian's xvfb and xauth (scripts/setup does)");
}

void Report(const char* Name, const FSpread& FrameSeconds)
{
    const double Best = 1.0 / FrameSeconds.Min, Median = 1.0 / FrameSeconds.Median;
    std::printf("%-34s best %9.1f frames/s  median %9.1f frames/s  xRealTime best %7.2f median %7.2f\n", Name, Best,
                Median, Best / HARNESS_RATE, Median / HARNESS_RATE);
}
}

int main(int Argc, char** Argv)
{
    const std::string Map = Argc > 1 ? Argv[1] : "SampleMap";
    const std::string Program = BenchSetting("TARVEX_PROGRAM", TARVEX_PROGRAM);
    const std::string Host = BenchSetting("TARVEX_TEST_HOST", TARVEX_TEST_HOST);
    if (Program.empty() || Host.empty())
        Fail("set TARVEX_PROGRAM and TARVEX_TEST_HOST to one build's Tarvex and tests/TarvexTestHost");
    if (!fs::exists(LAVAPIPE))
        Fail(std::string("Mesa's lavapipe (") + LAVAPIPE + ") is missing: install Debian's mesa-vulkan-drivers");
    EnsureDisplay(Argv);
    // After the start under xvfb-run, which begins the program again.
    std::printf("no peer: nothing else runs this game; the yardstick is the test host on its stand-ins.\n");
    const FConfiguration Real{MakeGame(Program, false, Map), Map};
    const FConfiguration StandIns{MakeGame(Host, true, Map), Map};
    const FConfiguration Hidden{MakeGame(Program, false, Map), Map};
    WriteHideFile(Hidden.Game);
    const FConfiguration Vulkan{MakeGame(Program, false, Map), Map, true};
    SwitchToVulkan(Vulkan.Game);

    FRunTimes RealRuns{Real}, StandInRuns{StandIns}, HiddenRuns{Hidden}, VulkanRuns{Vulkan, VULKAN_FRAMES};
    TimeInTurn({&RealRuns, &StandInRuns, &HiddenRuns, &VulkanRuns});
    const FSpread Tarvex = RealRuns.FrameSeconds(), Reference = StandInRuns.FrameSeconds(),
                  WithoutWorld = HiddenRuns.FrameSeconds(), OnVulkan = VulkanRuns.FrameSeconds();
    std::printf("%s under the harness: %i frames beyond a run of %i (%i on Vulkan), %i rounds in turn\n", Map.c_str(),
                FRAMES, BASE_FRAMES, VULKAN_FRAMES, ROUNDS);
    Report("Tarvex (SDL dummy, null device)", Tarvex);
    Report("host on its stand-ins (ref)", Reference);
    Report("Tarvex, world and actors hidden", WithoutWorld);
    Report("Tarvex (X11, VulkanDrv, lavapipe)", OnVulkan);
    const std::string Frame = Map + " frame under the harness";
    PrintComparison(Frame.c_str(), Tarvex, "the test host on its stand-ins", Reference, 1e6, "us");
    PrintComparison((Frame + ", world and actors drawn").c_str(), Tarvex, "world and actors hidden", WithoutWorld, 1e6,
                    "us");
    const double RendererSeconds = Tarvex.Median - WithoutWorld.Median;
    std::printf("the renderer's own cost (median): %.1f us a frame, %.1f%% of Tarvex's frame (goal: under %.0f%%)\n",
                RendererSeconds * 1e6, 100.0 * RendererSeconds / Tarvex.Median, 100.0 * RENDERER_SHARE_GOAL);
    PrintComparison((Frame + " on VulkanDrv (lavapipe)").c_str(), OnVulkan, "the null device", Tarvex, 1e6, "us");
    for (const FConfiguration* Run : {&Real, &StandIns, &Hidden, &Vulkan})
        fs::remove_all(Run->Game.parent_path());
    return 0;
}
