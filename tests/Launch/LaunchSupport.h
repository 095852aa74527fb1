// What the launch tests share: the built program installed in a game folder of its own, run
// without a display, and its state log read back frame by frame.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../Engine/ToolSupport.h"
#include "FixtureFolder.h"
#include "HeadlessSpawn.h"

namespace fs = std::filesystem;

inline std::string ReadBytes(const fs::path& Path)
{
    std::ifstream File(Path, std::ios::binary);
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

// A file under /proc of a process that may end while it is read: its read then fails with
// ESRCH, which the stream library throws for; whatever came before is kept.
inline std::string ReadProcessFile(const fs::path& Path)
{
    std::string Bytes;
    const int File = open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (File < 0)
        return Bytes;
    char Buffer[4096];
    for (ssize_t Count; (Count = read(File, Buffer, sizeof(Buffer))) > 0;)
        Bytes.append(Buffer, static_cast<size_t>(Count));
    close(File);
    return Bytes;
}

inline void WriteBytes(const fs::path& Path, const std::string& Bytes)
{
    std::ofstream(Path, std::ios::binary) << Bytes;
}

inline std::vector<std::string> LinesOf(const std::string& Text)
{
    std::vector<std::string> Lines;
    std::istringstream Stream(Text);
    for (std::string Line; std::getline(Stream, Line);)
    {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        Lines.push_back(Line);
    }
    return Lines;
}

// Whether every prefix begins a line, in this order, other lines allowed between.
inline bool HasLinesInOrder(const std::vector<std::string>& Lines, const std::vector<std::string>& Prefixes)
{
    size_t Next = 0;
    for (const std::string& Line : Lines)
        if (Next < Prefixes.size() && Line.starts_with(Prefixes[Next]))
            Next++;
    return Next == Prefixes.size();
}

class Launch : public testing::Test
{
protected:
    void SetUp() override
    {
        char Template[] = "/tmp/VoLaunchTest-XXXXXX";
        Game = mkdtemp(Template);
        fs::create_directory(System());
    }

    void TearDown() override { fs::remove_all(Game); }

    fs::path System() const { return Game / "System"; }

    // The program as System/Name: a hard link where the file system allows, else a copy.
    void Install(const std::string& Name)
    {
        Program = System() / Name;
        std::error_code Error;
        fs::create_hard_link(TARVEX_EXECUTABLE, Program, Error);
        if (Error)
            fs::copy_file(TARVEX_EXECUTABLE, Program);
        // The game's data counts as installed, so the program goes on past the installer's check.
        WriteBytes(System() / "Installed.sha1", "disc-v1.0\n");
        // The script packages of the fixture tool, with the test engine (whose recording links
        // are IpDrv's).
        for (const char* Package : {"Core.u", "Engine.u", "IpDrv.u", "TestGame.u"})
            fs::copy_file(fs::path(FixtureFolder()) / "Game" / "System" / Package, System() / Package,
                          fs::copy_options::overwrite_existing);
    }

    // The sample game of the test host: the fixture packages and maps, our ini templates and
    // localisation files (tests/Fixture/Host), and the folders a run writes to.
    void InstallSampleGame()
    {
        Install("Tarvex");
        for (const auto& File : fs::directory_iterator(TARVEX_HOST_FILES))
            fs::copy_file(File.path(), System() / File.path().filename(), fs::copy_options::overwrite_existing);
        fs::copy(fs::path(FixtureFolder()) / "Game" / "Maps", Game / "Maps",
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        fs::create_directories(Game / "Logs");
    }

    void WriteTemplates()
    {
        WriteBytes(System() / "Default.ini", DefaultIni);
        WriteBytes(System() / "DefUser.ini", DefUserIni);
    }

    // The installed sample game's template with the SDL client and the null device in place of
    // the stand-ins, its client section holding Settings; the ini of an earlier run goes.
    void UseSdlClient(const std::string& Settings)
    {
        for (const char* Package : {"NullDrv.u", "ZivAru.u"})
            fs::copy_file(fs::path(FixtureFolder()) / "Game" / "System" / Package, System() / Package,
                          fs::copy_options::overwrite_existing);
        std::string Ini = ReadBytes(System() / "Default.ini");
        const std::string StandInKey = "ViewportManager=TestGame.TestClient";
        ASSERT_NE(Ini.find(StandInKey), std::string::npos);
        Ini.replace(Ini.find(StandInKey), StandInKey.size(),
                    "ViewportManager=ZivAru.WindowsClient\r\nGameRenderDevice=NullDrv.NullRenderDevice\r\n"
                    "WindowedRenderDevice=NullDrv.NullRenderDevice");
        Ini += "\r\n[ZivAru.WindowsClient]\r\n" + Settings + "\r\nWindowedViewportX=640\r\nWindowedViewportY=480\r\n";
        WriteBytes(System() / "Default.ini", Ini);
        fs::remove(System() / "Tarvex.ini");
    }

    // Runs the installed program from another folder, without a display, and returns its
    // exit code; a run that outlives a minute is killed and fails the test.
    int Run(const std::vector<std::string>& Args = {}, const char* VideoDriver = "dummy")
    {
        const pid_t Child = Start(Args, VideoDriver);
        return Child < 0 ? -1 : Wait(Child);
    }

    // Starts the installed program as Run does, without waiting: its process id, or -1.
    pid_t Start(const std::vector<std::string>& Args, const char* VideoDriver = "dummy")
    {
        if (Program.empty())
            Install("Tarvex");
        std::vector<std::string> Strings = {Program.string()};
        Strings.insert(Strings.end(), Args.begin(), Args.end());
        const pid_t Child = SpawnHeadless(Strings, Game.string(), (Game / "stdout.txt").string(),
                                          (Game / "stderr.txt").string(), VideoDriver);
        if (Child < 0)
            ADD_FAILURE() << "cannot start " << Program;
        return Child;
    }

    // Whether the program's standard output shows Text within a minute while it runs.
    bool WaitForOutput(pid_t Child, const std::string& Text) const
    {
        for (int32_t Waited = 0; Waited < 6000; Waited++)
        {
            if (ReadBytes(Game / "stdout.txt").find(Text) != std::string::npos)
                return true;
            if (waitpid(Child, nullptr, WNOHANG) != 0)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    static int Wait(pid_t Child)
    {
        int Status = 0;
        for (int32_t Waited = 0; waitpid(Child, &Status, WNOHANG) == 0; Waited++)
        {
            if (Waited == 6000)
            {
                kill(Child, SIGKILL);
                waitpid(Child, &Status, 0);
                ADD_FAILURE() << "the program hung";
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    }

    // The process of the installed program among this one's descendants (xvfb-run starts it as
    // a child of its own), or 0 while there is none.
    pid_t ProgramProcess(pid_t Child) const
    {
        const std::string Path = Program.string();
        std::error_code Error;
        for (const auto& Entry : fs::directory_iterator("/proc", Error))
        {
            const std::string Name = Entry.path().filename().string();
            if (Name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            const std::string CmdLine = ReadProcessFile(Entry.path() / "cmdline");
            if (CmdLine.c_str() == Path || (std::stoi(Name) == Child && CmdLine.starts_with(Path)))
                return std::stoi(Name);
        }
        return 0;
    }

    // How many threads the process runs; 0 once it is gone.
    static int32_t ThreadsOf(pid_t Process)
    {
        std::istringstream Status(ReadProcessFile("/proc/" + std::to_string(Process) + "/status"));
        for (std::string Line; std::getline(Status, Line);)
            if (Line.starts_with("Threads:"))
                return std::stoi(Line.substr(8));
        return 0;
    }

    // Runs the program as Run does, or through xvfb-run on its display, and gives the seconds of
    // the longest stretch in which it ran more than its main thread (-1 when it never did): here
    // the movie's sound device, and under xvfb-run the graphics driver's threads, from their
    // start until the movie releases them. Under
    // xvfb-run SDL draws through the system's Vulkan or OpenGL driver, whose libraries keep
    // blocks to the end, some from libraries unloaded by then that no suppression can name:
    // leaks are not looked for there.
    double RunTimingTheMovie(const std::vector<std::string>& Args, bool bXvfb, int& ExitCode)
    {
        if (Program.empty())
            Install("Tarvex");
        std::vector<std::string> Strings = {Program.string()};
        if (bXvfb)
            Strings.insert(Strings.begin(), {"xvfb-run", "-a"});
        Strings.insert(Strings.end(), Args.begin(), Args.end());
        const char* Sanitizer = std::getenv("ASAN_OPTIONS");
        const std::string Saved = Sanitizer ? Sanitizer : "";
        if (bXvfb)
            setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
        const pid_t Child = SpawnHeadless(Strings, Game.string(), (Game / "stdout.txt").string(),
                                          (Game / "stderr.txt").string(), bXvfb ? nullptr : "dummy");
        if (Sanitizer)
            setenv("ASAN_OPTIONS", Saved.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
        using FClock = std::chrono::steady_clock;
        pid_t Process = 0;
        std::optional<FClock::time_point> Rise;
        double Longest = -1.0;
        int Status = 0;
        const FClock::time_point Start = FClock::now();
        while (Child > 0 && waitpid(Child, &Status, WNOHANG) == 0)
        {
            if (!Process)
                Process = ProgramProcess(Child);
            const int32_t Threads = Process ? ThreadsOf(Process) : 0;
            if (Threads > 1 && !Rise)
                Rise = FClock::now();
            else if (Threads == 1 && Rise)
            {
                Longest = std::max(Longest, std::chrono::duration<double>(FClock::now() - *Rise).count());
                Rise.reset();
            }
            if (FClock::now() - Start > std::chrono::seconds(60))
            {
                kill(Child, SIGKILL);
                ADD_FAILURE() << "the program hung";
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ExitCode = Child > 0 && WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        return Longest;
    }

    // The sample game with a folder for the intro movie and a start-up file that ends the run
    // once the engine has started (IntroArgs); the movie's path.
    fs::path InstallIntroGame()
    {
        InstallSampleGame();
        fs::create_directories(Game / "movies");
        fs::create_directories(Game / "Tests");
        WriteBytes(Game / "Tests" / "exit.txt", "EXIT\r\n");
        return Game / "movies" / "intro.avi";
    }
    const std::vector<std::string> IntroArgs = {"TestMap", "EXEC=..\\Tests\\exit.txt"};

    // A map of the sample game's scene content (SampleGame.u, which the fixture tool builds)
    // under the harness for Frames frames, twice: both runs end well, log no critical error or
    // script warning, and log the same states, whose lines it gives. Extra goes on the command
    // line of both runs.
    std::vector<std::string> RunSceneTwice(const char* Map, int Frames, const std::vector<std::string>& Extra = {})
    {
        InstallSampleGame();
        fs::copy_file(fs::path(FixtureFolder()) / "Game" / "System" / "SampleGame.u", System() / "SampleGame.u",
                      fs::copy_options::overwrite_existing);
        std::vector<std::string> Args = {Map, "-HARNESS", "-HARNESSFRAMES=" + std::to_string(Frames),
                                         "-HARNESSSTATE=..\\Logs\\state.txt"};
        Args.insert(Args.end(), Extra.begin(), Extra.end());
        EXPECT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
        for (const std::string& Line : LogLines())
        {
            EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
            EXPECT_FALSE(Line.starts_with("ScriptWarning:")) << Line;
        }
        const std::string State = ReadBytes(Game / "Logs" / "state.txt");
        EXPECT_EQ(Run(Args), 0);
        EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), State) << "a second run logs the same states";
        return LinesOf(State);
    }

    std::string LogText(const char* Name = "Tarvex.log") const { return ReadBytes(System() / Name); }
    std::vector<std::string> LogLines(const char* Name = "Tarvex.log") const { return LinesOf(LogText(Name)); }
    bool Exists(const char* Name) const { return fs::exists(System() / Name); }

    // Whether every line of the template is in the ini made from it, in order: engine start
    // adds its keys.
    bool KeepsTemplate(const char* Ini, const std::string& Template) const
    {
        return HasLinesInOrder(LinesOf(ReadBytes(System() / Ini)), LinesOf(Template));
    }

    // Every setting of the system where the tests look for it, the test engine with the
    // packages beside the program, and a character above 127.
    const std::string DefaultIni = "[Engine.Engine]\r\nLanguage=int\r\nGameEngine=TestGame.TestEngine\r\n\r\n"
                                   "[Core.System]\r\nCachePath=..\\Cache\r\nPaths=*.u\r\nCaf\xE9=1\r\n";
    const std::string DefUserIni = "[DefaultPlayer]\r\nName=Player\r\n";
    fs::path Game;
    fs::path Program;
};

inline float FloatOfBits(uint32_t Bits)
{
    float Value = 0.0f;
    std::memcpy(&Value, &Bits, sizeof(Value));
    return Value;
}

// Each state-log line's words: a frame's lines of every actor by name, with the frame's time
// and the package of its level.
struct FSceneFrame
{
    float Time = 0.0f;
    std::string Map;
    std::map<std::string, std::vector<std::string>> Actors;
};

inline std::vector<std::string> WordsOf(const std::string& Line)
{
    std::istringstream Stream(Line);
    std::vector<std::string> Words;
    for (std::string Word; Stream >> Word;)
        Words.push_back(Word);
    return Words;
}

inline std::vector<FSceneFrame> SceneFrames(const std::vector<std::string>& StateLines)
{
    std::vector<FSceneFrame> Frames;
    std::map<int, std::vector<std::string>> Slots;
    const auto Settle = [&] {
        if (Frames.empty())
            return;
        for (const auto& [Slot, Words] : Slots)
            Frames.back().Actors[Words[1]] = Words;
    };
    for (const std::string& Line : StateLines)
    {
        int Frame = 0, Slot = 0;
        char Package[64] = {};
        uint32_t Bits = 0;
        if (std::sscanf(Line.c_str(), "F %d %63s %x", &Frame, Package, &Bits) == 3)
        {
            Settle();
            Frames.push_back({FloatOfBits(Bits), Package, {}});
        }
        else if (std::sscanf(Line.c_str(), "D %d", &Slot) == 1)
            Slots.erase(Slot);
        else if (std::sscanf(Line.c_str(), "%d", &Slot) == 1)
            Slots[Slot] = WordsOf(Line);
    }
    Settle();
    return Frames;
}

// The location in an actor's state-line words.
inline std::array<float, 3> PlaceOfWords(const std::vector<std::string>& Words)
{
    std::array<float, 3> Place{};
    for (int Axis = 0; Axis < 3; Axis++)
        Place[Axis] = FloatOfBits(static_cast<uint32_t>(std::stoul(Words.at(6 + Axis), nullptr, 16)));
    return Place;
}
