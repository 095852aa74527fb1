// The built program, started as a user starts it: installed in a game folder of its own
// (System beside the data folders), without a display, so that no message box can wait.
#include "LaunchSupport.h"

#include "../Fixture/EffectSceneMap.h"
#include "../Fixture/SplineScenePath.h"
#include "../Fixture/RideScene.h"

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

namespace
{

TEST_F(Launch, FreshInstallationStartsAndShutsDownInOrder)
{
    WriteTemplates();
    WriteBytes(System() / "Running.ini", "");
    EXPECT_EQ(Run({"-foo"}), 0) << ReadBytes(Game / "stderr.txt");
    EXPECT_TRUE(KeepsTemplate("Tarvex.ini", DefaultIni)) << ReadBytes(System() / "Tarvex.ini");
    EXPECT_TRUE(KeepsTemplate("User.ini", DefUserIni)) << ReadBytes(System() / "User.ini");
    EXPECT_FALSE(Exists("Running.ini"));
    const std::vector<std::string> Lines = LogLines();
    EXPECT_TRUE(HasLinesInOrder(Lines, {
        "Log: Log file open, ",
        "Init: Name subsystem initialized",
        "Init: Detected: Linux ",
        "Init: Build: 102",
        "Init: Version: 338",
        "Init: Compiled: ",
        "Init: Tessarc: v0.2.0, 64-bit Linux, built with ",
        "Init: Command line: -foo",
        "Init: Base directory: " + System().string() + "/",
        "Init: Character set: ANSI",
        "Init: Object subsystem initialized",
        "Init: Computer: ",
        "Init: User: ",
        "Init: Memory total: Phys=",
        "Init: Memory: ",
        "Log: Memory System: High",
        "Init: Processors=",
        "Exit: appPreExit",
        "Log: Purging garbage",
        "Exit: Object subsystem successfully closed.",
        "Exit: appExit",
    })) << LogText();
    ASSERT_GE(Lines.size(), 2u);
    EXPECT_THAT(LogText(), HasSubstr(": Name subsystem shut down\r\n"));
    EXPECT_THAT(Lines.back(), HasSubstr(": Log file closed, "));
}

// The categories of "Suppress" are flagged only at the end of start-up.
TEST_F(Launch, SuppressDoesNotHideStartUpLines)
{
    WriteBytes(System() / "Default.ini",
               "[Engine.Engine]\r\nGameEngine=TestGame.TestEngine\r\n[Core.System]\r\nPaths=*.u\r\nSuppress=Init\r\n");
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    EXPECT_EQ(Run(), 0);
    const std::string Log = LogText();
    EXPECT_THAT(Log, HasSubstr("Init: Build: 102\r\n"));
    EXPECT_THAT(Log, HasSubstr("Init: Character set: ANSI\r\n"));
    EXPECT_THAT(Log, HasSubstr("Init: Object subsystem initialized\r\n"));
    EXPECT_THAT(Log, Not(HasSubstr("Init: Computer: ")));
    EXPECT_THAT(Log, HasSubstr("Log: Memory System: "));
}

// The UTF-16 form of the template comes from iconv; the ini made from it is 8-bit text.
TEST_F(Launch, Utf16TemplateBecomesAn8BitIni)
{
    WriteBytes(Game / "Default.ansi", DefaultIni);
    ASSERT_EQ(std::system(("iconv -f WINDOWS-1252 -t UTF-16 '" + (Game / "Default.ansi").string() + "' > '" +
                           (System() / "Default.ini").string() + "'")
                              .c_str()),
              0);
    ASSERT_NE(ReadBytes(System() / "Default.ini"), DefaultIni);
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    EXPECT_EQ(Run(), 0);
    EXPECT_TRUE(KeepsTemplate("Tarvex.ini", DefaultIni)) << ReadBytes(System() / "Tarvex.ini");
}

TEST_F(Launch, MissingTemplateIsFatal)
{
    for (const bool WithDefault : {false, true})
    {
        SCOPED_TRACE(WithDefault ? "without DefUser.ini" : "without Default.ini");
        fs::remove_all(System());
        fs::create_directory(System());
        Program.clear();
        if (WithDefault)
            WriteBytes(System() / "Default.ini", DefaultIni);
        else
            WriteBytes(System() / "DefUser.ini", DefUserIni);
        EXPECT_EQ(Run(), 1);
        EXPECT_TRUE(HasLinesInOrder(LogLines(), {"Critical: appError called:", "Critical: Missing the ini template ", "Exit: appExit"}))
            << LogText();
        EXPECT_THAT(LogText(), Not(HasSubstr("appPreExit")));
        EXPECT_EQ(Exists("Tarvex.ini"), WithDefault);
        EXPECT_FALSE(Exists("User.ini"));
    }
}

// An empty template is no error at start-up; engine start then finds no engine class named.
TEST_F(Launch, EmptyTemplateStartsUpToTheEngineClass)
{
    WriteBytes(System() / "Default.ini", "");
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    EXPECT_EQ(Run(), 1);
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Init: Object subsystem initialized",
        "Init: GameRenderDevice: D3D12Drv.D3D12RenderDevice in place of ",
        "Critical: Can't find 'ini:Engine.Engine.GameEngine' in configuration",
    })) << LogText();
}

TEST_F(Launch, IniNamesFromTheCommandLine)
{
    WriteTemplates();
    EXPECT_EQ(Run({"INI=Other.ini", "USERINI=Mine.ini"}), 0);
    EXPECT_TRUE(KeepsTemplate("Other.ini", DefaultIni));
    EXPECT_TRUE(KeepsTemplate("Mine.ini", DefUserIni));
    EXPECT_FALSE(Exists("Tarvex.ini"));
    EXPECT_FALSE(Exists("User.ini"));
}

// A fatal error after start-up: logged, shown (the box cannot appear without a display and
// must not wait), and the Core still shuts down; "Running.ini" stays behind.
TEST_F(Launch, MakeIsAFatalError)
{
    WriteTemplates();
    WriteBytes(System() / "Running.ini", "");
    EXPECT_EQ(Run({"-MAKE"}), 1);
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Critical: appError called:",
        "Critical: 'Tarvex -make' is obsolete, use 'txc make' now",
        "Warning: Message box: ",
        "Exit: appExit",
    })) << LogText();
    EXPECT_THAT(LogText(), Not(HasSubstr("appPreExit")));
    EXPECT_TRUE(Exists("Running.ini"));
}

TEST_F(Launch, ProgramNameNamesLogAndIni)
{
    struct FCase
    {
        const char* Installed;
        const char* Log;
        const char* Ini;
    };
    for (const FCase& Case : {FCase{"Game.Final.exe", "Game.log", "Game.ini"},
                              FCase{"TarvexEd.exe", "Tarvex.log", "Tarvex.ini"}})
    {
        SCOPED_TRACE(Case.Installed);
        fs::remove_all(System());
        fs::create_directory(System());
        WriteTemplates();
        Install(Case.Installed);
        EXPECT_EQ(Run(), 0);
        EXPECT_TRUE(Exists(Case.Log));
        EXPECT_TRUE(Exists(Case.Ini));
    }
}

// The program's path and every argument with a blank are quoted; quotes inside an argument
// stay as they are; UTF-8 becomes the 8-bit code page.
TEST_F(Launch, CommandLineIsRebuiltFromTheArguments)
{
    WriteTemplates();
    EXPECT_EQ(Run({"-log", "My Map", "say \"hi\"", "\xC3\x9C"}), 0);
    EXPECT_THAT(LogText(), HasSubstr("Init: Command line: -log \"My Map\" \"say \"hi\"\" \xDC\r\n"));
}

// The rebuilt line holds 4095 characters: "lowmem" that ends at the last one chooses the
// plain allocator, one character further it is cut and does not. The plain allocator's
// report at exit tells which one ran. The stored line keeps whole arguments, at most 1023
// characters.
TEST_F(Launch, LongCommandLineIsCut)
{
    WriteTemplates();
    Install("Tarvex");
    const size_t Prefix = Program.string().size() + 3; // the quoted path and a blank
    for (const bool Fits : {true, false})
    {
        SCOPED_TRACE(Fits ? "lowmem fits" : "lowmem is cut");
        std::vector<std::string> Args;
        size_t Length = Prefix;
        // Where "-lowmem" starts: its last character at 4095, or one further.
        const size_t Target = 4095 - std::string("-lowmem").size() + (Fits ? 0 : 1);
        while (Length < Target)
        {
            const size_t Filler = std::min<size_t>(1000, Target - Length - 1);
            Args.push_back(std::string(Filler, 'x'));
            Length += Filler + 1;
        }
        Args.push_back("-lowmem");
        EXPECT_EQ(Run(Args), 0);
        EXPECT_EQ(LogText().find("Allocation checking disabled") != std::string::npos, Fits) << Length;
        const std::string Banner = "Init: Command line: ";
        const std::string Log = LogText();
        const size_t Start = Log.find(Banner);
        ASSERT_NE(Start, std::string::npos);
        // The stored line keeps whole arguments, the longest left out until it fits.
        const std::string Stored = Log.substr(Start + Banner.size(), Log.find("\r\n", Start) - Start - Banner.size());
        EXPECT_LE(Stored.size(), 1023u);
        const std::string Last = Fits ? "-lowmem" : "-lowme";
        EXPECT_EQ(Stored.substr(Stored.size() - std::min(Stored.size(), Last.size())), Last);
        EXPECT_THAT(Log, HasSubstr("arguments left out, the line holds at most 1023 characters"));
    }
}

// The engine starts, runs its frames and exits in order: the marker exists while it runs and
// is gone afterwards, and the first start writes its keys.
TEST_F(Launch, TheEngineStartsRunsItsLoopAndExitsInOrder)
{
    WriteBytes(System() / "Default.ini", DefaultIni + "[TestGame.TestEngine]\r\nFramesToRun=2\r\n");
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    EXPECT_EQ(Run(), 0) << ReadBytes(Game / "stderr.txt");
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Log: TestEngine initialized",
        "Log: Startup time: ",
        "Log: TestEngine tick 0: ",
        "Log: TestEngine tick 1: ",
        "Log: TestEngine tick 2: ",
        "Exit: appPreExit",
    })) << LogText();
    EXPECT_THAT(LogText(), Not(HasSubstr("TestEngine tick 3")));
    EXPECT_FALSE(Exists("Running.ini"));
    EXPECT_THAT(ReadBytes(System() / "Tarvex.ini"), HasSubstr("[FirstRun]\r\nFirstRun=338\r\n"));
    EXPECT_THAT(ReadBytes(System() / "Tarvex.ini"), HasSubstr("GameRenderDevice=D3D12Drv.D3D12RenderDevice\r\n"));
    EXPECT_THAT(ReadBytes(System() / "User.ini"), HasSubstr("[Engine.Input]\r\nF12=Metrics\r\n"));
}

// A class that is no game engine is the class loader's error. The marker was made before; the
// run said why the engine could not start, so the next start does not hear that this one
// did not exit cleanly. A marker an earlier run left stays.
TEST_F(Launch, AnEngineClassThatIsNoGameEngineIsFatalAndTakesItsMarkerAway)
{
    WriteBytes(System() / "Default.ini", "[Engine.Engine]\r\nGameEngine=TestGame.TestLayout\r\n"
                                         "[Core.System]\r\nPaths=*.u\r\n");
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    for (const bool MarkerLeftBefore : {false, true})
    {
        SCOPED_TRACE(MarkerLeftBefore ? "a marker left before" : "no marker before");
        if (MarkerLeftBefore)
            WriteBytes(System() / "Running.ini", "");
        EXPECT_EQ(Run(), 1);
        EXPECT_THAT(LogText(), HasSubstr("Critical: Class TestGame.TestLayout is not a child class of Class "
                                         "Engine.GameEngine\r\n"));
        EXPECT_EQ(Exists("Running.ini"), MarkerLeftBefore);
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(LogText().find("The last run didn't exit cleanly") != std::string::npos, MarkerLeftBefore);
    }
}

// Under the harness every frame lasts exactly one step of the fixed clock, the run ends at
// its frame limit, and main stops the harness, which ends the recording.
TEST_F(Launch, TheHarnessStepsTheLoopAndStopsWithMain)
{
    WriteBytes(System() / "Default.ini", DefaultIni + "[TestGame.TestEngine]\r\nFramesToRun=100\r\n");
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    EXPECT_EQ(Run({"-HARNESSRATE=20", "-HARNESSFRAMES=3", "-HARNESSRECORD=run.txt"}), 0)
        << ReadBytes(Game / "stderr.txt");
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Init: Harness: 20 ticks a second, seed 1, recording",
        "Log: TestEngine initialized",
        "Log: TestEngine tick 0: 0.050000",
        "Log: TestEngine tick 1: 0.050000",
        "Log: TestEngine tick 2: 0.050000",
        "Log: Harness: run complete at frame 3",
        "Exit: Harness: stopped after frame 3",
        "Exit: appPreExit",
    })) << LogText();
    EXPECT_THAT(LogText(), Not(HasSubstr("TestEngine tick 3")));
    EXPECT_EQ(ReadBytes(System() / "run.txt"), "VX3HARNESS 1\r\nrate 20\r\nseed 1\r\nend 3\r\n");
}

// A port that no socket can take, or a tick rate or frame count that is no whole number at all,
// ends the run before the engine starts, in words on standard error that name the option; values
// in range run as they always did.
TEST_F(Launch, ABadNumberForAnOptionEndsTheRunBeforeTheEngineStarts)
{
    WriteBytes(System() / "Default.ini", DefaultIni + "[TestGame.TestEngine]\r\nFramesToRun=100\r\n");
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    const std::string Port = "the port must be a whole number from 0 to 65535";
    const std::string Whole = " must be a whole number";
    const std::pair<const char*, std::string> Cases[] = {
        {"-PORT=70000", "PORT=70000: " + Port},
        {"-PORT=abc", "PORT=abc: " + Port},
        {"-PORT=-7777", "PORT=-7777: " + Port},
        {"-HARNESSFRAMES=abc", "HARNESSFRAMES=abc: the frame count" + Whole},
        {"-HARNESSFRAMES=99999999999999999999", "HARNESSFRAMES=99999999999999999999: the frame count" + Whole},
        {"-HARNESSFRAMES=-2147483649", "HARNESSFRAMES=-2147483649: the frame count" + Whole},
        {"-HARNESSRATE=2.5", "HARNESSRATE=2.5: the tick rate" + Whole},
        {"-HARNESSRATE=abc", "HARNESSRATE=abc: the tick rate" + Whole},
        {"-HARNESSRATE=-", "HARNESSRATE=-: the tick rate" + Whole},
    };
    for (const auto& [Option, Text] : Cases)
    {
        SCOPED_TRACE(Option);
        EXPECT_EQ(Run({Option}), 1);
        EXPECT_THAT(ReadBytes(Game / "stderr.txt"), StartsWith("Critical Error At Startup: " + Text + "\n"));
        EXPECT_THAT(LogText(), Not(HasSubstr("TestEngine initialized")));
    }
    for (const char* Port : {"-PORT=0", "-PORT=1", "-PORT=65535"})
    {
        EXPECT_EQ(Run({Port, "-HARNESSRATE=20", "-HARNESSFRAMES=2"}), 0) << ReadBytes(Game / "stderr.txt");
        EXPECT_TRUE(HasLinesInOrder(LogLines(), {
            "Init: Harness: 20 ticks a second, seed 1",
            "Log: TestEngine tick 1: 0.050000",
            "Log: Harness: run complete at frame 2",
        })) << LogText();
    }
}

// The program carries the Fire package's native classes: Fire.u binds, and its texture class
// fails only as an engine class.
TEST_F(Launch, TheProgramBindsTheFirePackagesClasses)
{
    Install("Tarvex");
    fs::copy_file(fs::path(FixtureFolder()) / "Game" / "System" / "Fire.u", System() / "Fire.u");
    WriteBytes(System() / "Default.ini", "[Engine.Engine]\r\nGameEngine=Fire.FireTexture\r\n"
                                         "[Core.System]\r\nPaths=*.u\r\n");
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    EXPECT_EQ(Run(), 1);
    EXPECT_THAT(LogText(), HasSubstr("Bound to Fire.dll\r\n"));
    EXPECT_THAT(LogText(), HasSubstr("Critical: Class Fire.FireTexture is not a child class of Class "
                                     "Engine.GameEngine\r\n"));
}

// An exit asked for while the engine starts skips the main loop; the exit is orderly.
TEST_F(Launch, AnExitRequestedDuringInitSkipsTheLoop)
{
    WriteBytes(System() / "Default.ini", DefaultIni + "[TestGame.TestEngine]\r\nExitInInit=1\r\n");
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    EXPECT_EQ(Run({"EXEC=startup.txt"}), 0);
    EXPECT_THAT(LogText(), HasSubstr("Log: TestEngine initialized\r\n"));
    EXPECT_THAT(LogText(), Not(HasSubstr("TestEngine tick")));
    EXPECT_FALSE(Exists("Running.ini"));
}

// The test engine paced to 100 frames a second for as long as a test lets it run.
const std::string EndlessEngine = "[TestGame.TestEngine]\r\nFramesToRun=100000000\r\nMaxTickRate=100\r\n";

// A dedicated server stopped by a terminal's interrupt, a service manager or a lost terminal
// ends as its own exit request would: exit code 0, no marker, the log complete.
TEST_F(Launch, AStopSignalEndsADedicatedServerInOrder)
{
    WriteBytes(System() / "Default.ini", DefaultIni + EndlessEngine);
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    for (const int Signal : {SIGINT, SIGTERM, SIGHUP})
    {
        SCOPED_TRACE(strsignal(Signal));
        const pid_t Child = Start({"-SERVER"});
        ASSERT_GT(Child, 0);
        ASSERT_TRUE(WaitForOutput(Child, "TestEngine tick 1: ")) << ReadBytes(Game / "stderr.txt");
        kill(Child, Signal);
        EXPECT_EQ(Wait(Child), 0) << ReadBytes(Game / "stderr.txt");
        EXPECT_FALSE(Exists("Running.ini"));
        EXPECT_TRUE(HasLinesInOrder(LogLines(), {"Log: TestEngine tick 1: ", "Exit: appPreExit", "Exit: appExit"}))
            << LogText();
        EXPECT_THAT(LogLines().back(), HasSubstr(": Log file closed, ")) << "the name table is gone by then";
    }
}

// Every line is in the log file once it is logged: a process killed without a chance to
// flush leaves each line it echoed to the terminal (which follows the file's write).
TEST_F(Launch, AKilledProcessLeavesEveryLineItLogged)
{
    WriteBytes(System() / "Default.ini", DefaultIni + EndlessEngine);
    WriteBytes(System() / "DefUser.ini", DefUserIni);
    const pid_t Child = Start({"-SERVER"});
    ASSERT_GT(Child, 0);
    ASSERT_TRUE(WaitForOutput(Child, "TestEngine tick 5: ")) << ReadBytes(Game / "stderr.txt");
    kill(Child, SIGKILL);
    EXPECT_EQ(Wait(Child), 128 + SIGKILL);
    std::vector<std::string> Echoed;
    for (const std::string& Line : LinesOf(ReadBytes(Game / "stdout.txt")))
        if (Line.starts_with("Log: TestEngine tick "))
            Echoed.push_back(Line);
    ASSERT_GE(Echoed.size(), 6u);
    const std::vector<std::string> Logged = LogLines();
    EXPECT_TRUE(HasLinesInOrder(Logged, Echoed)) << Echoed.size() << " lines echoed, the log holds:\n" << LogText();
}

// The intro plays (here: is handed to the movie player, which refuses it) only on a client
// started without LOG and without server, after a clean exit.
TEST_F(Launch, TheIntroMovieIsSkippedWithLogServerOrALeftMarker)
{
    WriteTemplates();
    fs::create_directory(Game / "movies");
    WriteBytes(Game / "movies" / "intro.avi", "not a movie");
    struct FCase
    {
        std::vector<std::string> Args;
        bool LeftMarker;
        bool Plays;
    };
    for (const FCase& Case : {FCase{{}, false, true}, FCase{{"-LOG"}, false, false}, FCase{{"-server"}, false, false},
                              FCase{{"-SERVER"}, false, false}, FCase{{"-HARNESS"}, false, false},
                              FCase{{}, true, false}})
    {
        SCOPED_TRACE((Case.Args.empty() ? "" : Case.Args[0]) + (Case.LeftMarker ? " with Running.ini" : ""));
        if (Case.LeftMarker)
            WriteBytes(System() / "Running.ini", "");
        EXPECT_EQ(Run(Case.Args), 0);
        EXPECT_EQ(LogText().find(": not an AVI file\r\n") != std::string::npos, Case.Plays) << LogText();
    }
}

constexpr int32_t MOVIE_TIMING_ATTEMPTS = 3;
constexpr std::chrono::seconds MOVIE_TIMING_BUDGET(60);

// The intro movie of ffmpeg (320 x 240 Cinepak at 15 frames a second with 16-bit sound at
// 22050 Hz, 2 s) plays for its 2 s before the engine starts, drawn by SDL's default renderer on
// the dummy driver and by whichever SDL chooses under xvfb-run, into a sound device or, when
// the machine has none, silently; the start-up file ends the run after engine start. The log
// file is written in blocks, so the movie's time is how long the program runs the threads of
// its sound device (and graphics driver), beside a run of a short movie.
TEST_F(Launch, TheIntroMoviePlaysBeforeTheEngineStarts)
{
    const fs::path Movie = InstallIntroGame();
    ASSERT_EQ(RunTool("cinepak_movie.py", "intro " TARVEX_FFMPEG " '" + Movie.string() + "' 0.2"), "");
    const std::string Short = ReadBytes(Movie);
    ASSERT_EQ(RunTool("cinepak_movie.py", "intro " TARVEX_FFMPEG " '" + Movie.string() + "' 2"), "");
    const std::string Intro = ReadBytes(Movie);
    const std::string Name = System().string() + "/..\\movies\\intro.avi";
    for (const bool bXvfb : {false, true})
    {
        SCOPED_TRACE(bXvfb ? "xvfb-run" : "dummy video");
        // The same run with three frames of the movie (0.2 s) is the yardstick of the time the
        // rest takes, window and device included. A loaded machine only ever adds time, to
        // either run, so a pair that misses is measured again, up to three times while the
        // test stays well inside its time limit.
        const auto Start = std::chrono::steady_clock::now();
        double Extra = 0.0;
        for (int32_t Attempt = 0; Attempt < MOVIE_TIMING_ATTEMPTS; ++Attempt)
        {
            int ExitCode = -1;
            WriteBytes(Movie, Short);
            const double Yardstick = RunTimingTheMovie(IntroArgs, bXvfb, ExitCode);
            EXPECT_EQ(ExitCode, 0) << ReadBytes(Game / "stderr.txt");
            EXPECT_THAT(LogText(), HasSubstr(": 320x240 Cinepak, 3 frames at 15.00 a second, with sound\r\n"));
            WriteBytes(Movie, Intro);
            const double Played = RunTimingTheMovie(IntroArgs, bXvfb, ExitCode);
            EXPECT_EQ(ExitCode, 0) << ReadBytes(Game / "stderr.txt");
            EXPECT_TRUE(HasLinesInOrder(LogLines(), {
                "Init: Movie " + Name + ": 320x240 Cinepak, 30 frames at 15.00 a second, with sound",
                "Init: Movie: drawn by SDL's ",
                "Init: Game engine initialized",
            })) << LogText();
            EXPECT_TRUE(bXvfb || LogText().find("Init: Movie: drawn by SDL's vulkan renderer") == std::string::npos);
            for (const std::string& Line : LogLines())
                EXPECT_TRUE(!Line.starts_with("Warning: Movie") ||
                            Line == "Warning: Movie: no sound device; it plays without")
                    << Line;
            ASSERT_GT(Yardstick, 0.0) << "no sound device or driver thread ran";
            Extra = Played - Yardstick;
            if (std::abs(Extra - 1.8) <= 0.5 || std::chrono::steady_clock::now() - Start > MOVIE_TIMING_BUDGET)
                break;
        }
        EXPECT_NEAR(Extra, 1.8, 0.5) << LogText();
    }
}

// Movies that cannot play are refused with their reason, and the program goes on to start:
// a file too short to be one, no AVI file, MJPEG video, and no video driver for SDL.
TEST_F(Launch, ARefusedIntroMovieLetsTheEngineStart)
{
    const fs::path Movie = InstallIntroGame();
    const fs::path Mjpeg = Game / "mjpeg.avi";
    ASSERT_EQ(RunTool("cinepak_movie.py", "intro " TARVEX_FFMPEG " '" + Mjpeg.string() + "' 0.4 32x32 15 mjpeg"), "");
    struct FCase
    {
        const char* Name;
        std::string Bytes;
        const char* VideoDriver;
        std::string Line;
    };
    const std::string Name = System().string() + "/..\\movies\\intro.avi";
    const FCase Cases[] = {
        {"11 bytes", "RIFF\x03\0\0\0AVI", "dummy", "Warning: Movie " + Name + ": not an AVI file"},
        {"a wave file", std::string("RIFF\x04\0\0\0WAVE", 12), "dummy", "Warning: Movie " + Name + ": not an AVI file"},
        {"MJPEG", ReadBytes(Mjpeg), "dummy", "Warning: Movie " + Name + ": no Cinepak video"},
        {"no video driver", "", "nosuchdriver", "Warning: Movie: SDL could not start its video: "},
    };
    ASSERT_EQ(RunTool("cinepak_movie.py", "make inter '" + Movie.string() + "'"), "");
    const std::string Playable = ReadBytes(Movie);
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        WriteBytes(Movie, Case.Bytes.empty() ? Playable : Case.Bytes);
        EXPECT_EQ(Run(IntroArgs, Case.VideoDriver), 0) << ReadBytes(Game / "stderr.txt");
        EXPECT_TRUE(HasLinesInOrder(LogLines(), {Case.Line, "Init: Game engine initialized"})) << LogText();
    }
}

// The first map runs on the test host's stand-ins under the harness: the engine starts,
// loads the entry level and TestMap, spawns the test pawn at the player start, runs 120 frames
// and exits in order. The state log is the same on every run, and the same as the one kept
// beside this test, which the host logged before it had a client and a viewport: drawing a
// frame changes nothing the game does. A change of the map, its classes or the physics that
// moves an actor on purpose writes a new one (scripts/demo prints where the run left it).
std::vector<uint32_t> FrameTimeBits(const std::vector<std::string>& StateLines)
{
    std::vector<uint32_t> Bits;
    for (const std::string& Line : StateLines)
    {
        char Package[64] = {};
        uint32_t Time = 0;
        int Frame = 0;
        if (std::sscanf(Line.c_str(), "F %d %63s %x", &Frame, Package, &Time) == 3)
            Bits.push_back(Time);
    }
    return Bits;
}


TEST_F(Launch, TheFirstMapRunsUnderTheHarness)
{
    InstallSampleGame();
    // The start URL is the first word: the map comes before the options.
    const std::vector<std::string> Args = {"TestMap", "-HARNESS", "-HARNESSFRAMES=120",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    EXPECT_FALSE(Exists("Running.ini"));
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Init: Tarvex engine initialized",
        "Log: LoadMap: Entry",
        "Log: Bringing Level TestMap.MyLevel up for play (",
        "Log: LoadMap: TestMap took ",
        "Log: Found PS: TestPawn",
        "Init: Game engine initialized",
        "Log: Harness: run complete at frame 120",
        "Exit: Harness: stopped after frame 120",
    })) << LogText();
    for (const std::string& Line : LogLines())
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;

    const std::string State = ReadBytes(Game / "Logs" / "state.txt");
    const std::vector<std::string> Lines = LinesOf(State);
    const std::vector<uint32_t> Times = FrameTimeBits(Lines);
    ASSERT_EQ(Times.size(), 120u) << State.substr(0, 2000);
    // Two frames capped after the load, then the harness's step of 1/30 second.
    for (size_t i = 0; i < Times.size(); i++)
    {
        const float Step = FloatOfBits(Times[i]) - (i ? FloatOfBits(Times[i - 1]) : 0.0f);
        EXPECT_NEAR(Step, i < 2 ? 0.02f : 1.0f / 30.0f, 1e-4f) << "frame " << i + 1;
    }
    size_t MoverFrames = 0;
    size_t PawnLines = 0;
    bool MoverInFrame = false;
    for (const std::string& Line : Lines)
    {
        if (Line.starts_with("F "))
        {
            MoverInFrame = false;
            continue;
        }
        if (Line.find(" TestMover0 TestMover ") != std::string::npos && !MoverInFrame)
        {
            MoverInFrame = true;
            MoverFrames++;
        }
        PawnLines += Line.find(" TestPawn ") != std::string::npos;
    }
    EXPECT_EQ(MoverFrames, 120u) << "the mover's line changes every frame";
    EXPECT_EQ(PawnLines, 1u) << "the pawn stands still";

    ASSERT_EQ(Run(Args), 0);
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), State) << "a second run logs the same states";
    EXPECT_EQ(State, ReadBytes(TARVEX_FIRST_MAP_STATES)) << "the states kept in " TARVEX_FIRST_MAP_STATES;
}

// The audio subsystem that the game's ini names starts with the sound on: the test host opens
// miniaudio's null backend, a real device without a sound card, and shuts it at exit; with the
// output made to fail (a backend the system lacks) start-up fails and the game runs on. Either
// way the game's states are those of a run without sound.
TEST_F(Launch, TheAudioSubsystemStartsOrFailsAndTheFirstMapRunsAsWithoutSound)
{
    InstallSampleGame();
    fs::copy_file(fs::path(FixtureFolder()) / "Game" / "System" / "Miles.u", System() / "Miles.u");
    std::string Ini = ReadBytes(System() / "Default.ini");
    const std::string Silent = "UseSound=False";
    ASSERT_NE(Ini.find(Silent), std::string::npos);
    Ini.replace(Ini.find(Silent), Silent.size(), "UseSound=True");
    WriteBytes(System() / "Default.ini", Ini);
    const std::vector<std::string> Args = {"TestMap", "-HARNESS", "-HARNESSFRAMES=120",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    const std::string Startup = "Init: Miles: Startup - Hz:22050 - Bits:16 - Channels:";
    struct
    {
        const char* Output;
        bool Opens;
        std::vector<std::string> Lines;
    } const Cases[] = {
        {"null", true,
         {Startup, "Init: Audio: ", "Init: Miles: **** Available 3D Providers ****",
          "Init: Miles: 0 - ID:1 - NAME:Tessarc Positional Audio", "Init: Miles: Audio subsystem initialized.",
          "Log: Harness: run complete at frame 120", "Init: Miles: Shutdown Successful",
          "Init: Miles: Audio subsystem destroyed."}},
        {"missing", false,
         {Startup, "Init: Miles: AIL_last_error 'Can't open the audio device (",
          "Init: Miles: Couldn't open a digital output device.", "Log: Audio initialization failed",
          "Log: Harness: run complete at frame 120"}},
    };
    for (const auto& Case : Cases)
    {
        setenv("TARVEX_TEST_AUDIO", Case.Output, 1);
        const int ExitCode = Run(Args);
        unsetenv("TARVEX_TEST_AUDIO");
        ASSERT_EQ(ExitCode, 0) << Case.Output << ReadBytes(Game / "stderr.txt") << LogText();
        EXPECT_TRUE(HasLinesInOrder(LogLines(), Case.Lines)) << Case.Output << "\n" << LogText();
        for (const std::string& Line : LogLines())
        {
            EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
            EXPECT_TRUE(!Line.starts_with("Init: Audio: ") || Line.find(" through Null, ") != std::string::npos)
                << Line;
        }
        EXPECT_EQ(HasLinesInOrder(LogLines(), {"Init: Miles: Audio subsystem initialized."}), Case.Opens)
            << Case.Output;
        EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), ReadBytes(TARVEX_FIRST_MAP_STATES)) << Case.Output;
    }
}

// The Render package's renderer runs the first map in place of the stand-in: it starts before
// the game engine is up, shuts down at exit, and the game logs the same states as with the
// stand-in, which marks every zone seen each frame as the real one marks the zones it sees.
TEST_F(Launch, TheRendererRunsTheFirstMapAsTheStandInDoes)
{
    InstallSampleGame();
    const std::vector<std::string> Args = {"TestMap", "-HARNESS", "-HARNESSFRAMES=120",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    const std::string StandIn = ReadBytes(Game / "Logs" / "state.txt");
    fs::copy_file(fs::path(FixtureFolder()) / "Game" / "System" / "Render.u", System() / "Render.u");
    std::string Ini = ReadBytes(System() / "Default.ini");
    const std::string StandInKey = "Render=TestGame.TestRender";
    ASSERT_NE(Ini.find(StandInKey), std::string::npos);
    Ini.replace(Ini.find(StandInKey), StandInKey.size(), "Render=Render.Render");
    WriteBytes(System() / "Default.ini", Ini);
    fs::remove(System() / "Tarvex.ini"); // made from the template by the first run
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Init: Lighting subsystem initialized",
        "Init: Rendering initialized",
        "Init: Game engine initialized",
        "Log: Harness: run complete at frame 120",
        "Exit: Lighting subsystem shut down",
        "Exit: Rendering shut down",
    })) << LogText();
    const std::vector<std::string> Lines = LogLines();
    const auto Lighting = std::find_if(Lines.begin(), Lines.end(), [](const std::string& Line)
                                       { return Line.starts_with("Init: Lighting subsystem initialized"); });
    ASSERT_NE(Lighting, Lines.end());
    ASSERT_NE(Lighting + 1, Lines.end());
    EXPECT_TRUE((Lighting + 1)->starts_with("Init: Rendering initialized")) << "the renderer's last start step";
    for (const std::string& Line : LogLines())
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), StandIn) << "the state log is the stand-in's";
}

// The engine's own console runs the first map in place of the test console: its script
// events are the fixture's empty ones, it shrinks no view, and the game logs the same states.
TEST_F(Launch, TheEnginesConsoleRunsTheFirstMapAsTheTestConsoleDoes)
{
    InstallSampleGame();
    const std::vector<std::string> Args = {"TestMap", "-HARNESS", "-HARNESSFRAMES=120",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    const std::string TestConsole = ReadBytes(Game / "Logs" / "state.txt");
    std::string Ini = ReadBytes(System() / "Default.ini");
    const std::string TestKey = "Console=TestGame.TestConsole";
    ASSERT_NE(Ini.find(TestKey), std::string::npos);
    Ini.replace(Ini.find(TestKey), TestKey.size(), "Console=Engine.Console");
    WriteBytes(System() / "Default.ini", Ini);
    fs::remove(System() / "Tarvex.ini"); // made from the template by the first run
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Init: Game engine initialized",
        "Log: Harness: run complete at frame 120",
    })) << LogText();
    for (const std::string& Line : LogLines())
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), TestConsole) << "the state log is the test console's";
}

// A camera on the cinematic path of SplineMap follows it under the harness: its state code asks
// GetSplineData every tick at the level's time and moves there. Every frame's logged position
// agrees within 2 float ulps with the float32 model of the path (tests/tools/spline_oracle.py)
// at that frame's time, the model's segments cover the whole path, and a second run logs the
// same states.
struct FCameraFrame
{
    uint32_t Time = 0;
    std::array<uint32_t, 3> Position{};
};

std::vector<FCameraFrame> CameraFrames(const std::vector<std::string>& StateLines)
{
    std::vector<FCameraFrame> Frames;
    std::array<uint32_t, 3> Position{};
    for (const std::string& Line : StateLines)
    {
        char Package[64] = {};
        int Frame = 0;
        uint32_t Time = 0;
        if (std::sscanf(Line.c_str(), "F %d %63s %x", &Frame, Package, &Time) == 3)
            Frames.push_back({Time, Position});
        else if (Line.find(" SplineCamera0 TestSplineCamera Following ") != std::string::npos && !Frames.empty())
        {
            int Slot = 0, Physics = 0, Hidden = 0;
            char Name[64] = {}, Class[64] = {}, StateName[64] = {};
            EXPECT_EQ(std::sscanf(Line.c_str(), "%d %63s %63s %63s %d %d %x %x %x", &Slot, Name, Class, StateName,
                                  &Physics, &Hidden, &Position[0], &Position[1], &Position[2]),
                      9)
                << Line;
            Frames.back().Position = Position;
        }
    }
    return Frames;
}

// The path and the frames' times as the oracle reads them.
std::string OraclePathFile(const std::vector<FCameraFrame>& Frames)
{
    std::string Text;
    char Line[512];
    const int32_t Count = static_cast<int32_t>(std::size(SPLINE_SCENE_PATH));
    for (int32_t i = 0; i < Count; i++)
    {
        const FSplineScenePoint& P = SPLINE_SCENE_PATH[i];
        std::snprintf(Line, sizeof(Line), "point %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %d %d\n",
                      P.Location[0], P.Location[1], P.Location[2], P.Tangent[0], P.Tangent[1], P.Tangent[2],
                      P.Duration, P.Pause, P.Speed, P.AveSpeed, P.Length, P.ExtraDuration, P.Interpolation,
                      i + 1 < Count ? i + 1 : -1);
        Text += Line;
    }
    for (const FCameraFrame& Frame : Frames)
    {
        std::snprintf(Line, sizeof(Line), "time 0x%08x\n", Frame.Time);
        Text += Line;
    }
    return Text;
}

// Ulps between two floats given by their bits.
int64_t UlpsApart(uint32_t A, uint32_t B)
{
    const auto Ordered = [](uint32_t Bits) {
        return Bits & 0x80000000u ? -static_cast<int64_t>(Bits & 0x7fffffffu) : static_cast<int64_t>(Bits);
    };
    return std::llabs(Ordered(A) - Ordered(B));
}

TEST_F(Launch, ASplineCameraFollowsItsPathUnderTheHarness)
{
    InstallSampleGame();
    const std::vector<std::string> Args = {"SplineMap", "-HARNESS", "-HARNESSFRAMES=120",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    for (const std::string& Line : LogLines())
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
    const std::string State = ReadBytes(Game / "Logs" / "state.txt");
    const std::vector<FCameraFrame> Frames = CameraFrames(LinesOf(State));
    ASSERT_EQ(Frames.size(), 120u) << State.substr(0, 2000);

    WriteBytes(Game / "path.txt", OraclePathFile(Frames));
    std::string Printed;
    ASSERT_EQ(RunTool("spline_oracle.py", "\"" + (Game / "path.txt").string() + "\"", &Printed), "");
    const std::vector<std::string> Expected = LinesOf(Printed);
    ASSERT_EQ(Expected.size(), Frames.size()) << Printed;
    std::vector<int> SegmentsSeen;
    for (size_t i = 0; i < Frames.size(); i++)
    {
        int Segment = 0, Finished = 0;
        uint32_t Alpha = 0;
        std::array<uint32_t, 3> Model{};
        ASSERT_EQ(std::sscanf(Expected[i].c_str(), "%d %x %x %x %x %d", &Segment, &Alpha, &Model[0], &Model[1],
                              &Model[2], &Finished),
                  6)
            << Expected[i];
        if (SegmentsSeen.empty() || SegmentsSeen.back() != Segment)
            SegmentsSeen.push_back(Segment);
        for (int Axis = 0; Axis < 3; Axis++)
            EXPECT_LE(UlpsApart(Frames[i].Position[Axis], Model[Axis]), 2)
                << "frame " << i + 1 << " axis " << Axis << ": " << std::hex << Frames[i].Position[Axis] << " vs "
                << Model[Axis];
    }
    EXPECT_EQ(SegmentsSeen, (std::vector<int>{0, 1, 2, 3})) << "the frames walk the whole path once";

    ASSERT_EQ(Run(Args), 0);
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), State) << "a second run logs the same states";
}

// AnimMap's skeletal actors under the harness: "Looper" loops its animation for 120 frames,
// the run ends with no fatal line and none of the mesh states' relink warnings, and a second
// run logs the same states. The game its TestSaver saved at frame 60 loads and runs on with
// none of the relink warnings either.
TEST_F(Launch, SkeletalActorsRunUnderTheHarness)
{
    InstallSampleGame();
    const std::vector<std::string> Args = {"AnimMap", "-HARNESS", "-HARNESSFRAMES=120",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Log: Bringing Level AnimMap.MyLevel up for play (",
        "Init: Game engine initialized",
        "Log: Harness: run complete at frame 120",
    })) << LogText();
    for (const std::string& Line : LogLines())
    {
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
        EXPECT_EQ(Line.find("MeshState for "), std::string::npos) << Line;
    }
    const std::string State = ReadBytes(Game / "Logs" / "state.txt");
    EXPECT_EQ(FrameTimeBits(LinesOf(State)).size(), 120u) << State.substr(0, 2000);
    EXPECT_NE(State.find(" Looper Actor "), std::string::npos) << State.substr(0, 2000);

    ASSERT_EQ(Run(Args), 0);
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), State) << "a second run logs the same states";

    ASSERT_EQ(Run({"AnimMap?load=Anim.vxs", "-HARNESS", "-HARNESSFRAMES=30"}), 0)
        << ReadBytes(Game / "stderr.txt") << LogText();
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Log: LoadMap: ..\\Save\\Anim.vxs?load",
        "Log: Harness: run complete at frame 30",
    })) << LogText();
    for (const std::string& Line : LogLines())
    {
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
        EXPECT_EQ(Line.find("MeshState for "), std::string::npos) << Line;
    }
}

// GhostMap under the harness: TestGhost0 turns into a ghost at 1 s (its line leaves the state
// log), TestGhostWaker0 revives it at 2 s with a GhostActors loop over its tag (its line comes
// back, where it stood), then lists the eight nearest of the twelve path nodes, nearest first.
// A second run logs the same states.
TEST_F(Launch, AGhostLeavesAndComesBackAndTheNearestPathNodesAreListedUnderTheHarness)
{
    InstallSampleGame();
    const std::vector<std::string> Args = {"GhostMap", "-HARNESS", "-HARNESSFRAMES=90",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    std::vector<std::string> Nodes;
    for (const std::string& Line : LogLines())
    {
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
        if (Line.starts_with("Log: Harness node: "))
            Nodes.push_back(Line.substr(19));
    }
    EXPECT_EQ(Nodes, (std::vector<std::string>{"PathNode7", "PathNode3", "PathNode11", "PathNode1", "PathNode8",
                                               "PathNode5", "PathNode4", "PathNode9"}))
        << LogText();

    // The log's picture of the actor list, slot by slot, replayed frame by frame: the level takes
    // a ghost out of its list (the slots behind it move up, the last is written "D") and a
    // revived one comes back at the end.
    const std::string State = ReadBytes(Game / "Logs" / "state.txt");
    std::map<int, std::string> Slots;
    auto GhostLine = [&]() -> std::string {
        for (const auto& [Slot, Line] : Slots)
            if (Line.starts_with("TestGhost0 "))
                return Line;
        return "";
    };
    float Time = 0.0f, Gone = -1.0f, Back = -1.0f;
    std::string First, Returned;
    auto Settle = [&] {
        const std::string Line = GhostLine();
        if (First.empty())
            First = Line;
        else if (Line.empty() && Gone < 0.0f)
            Gone = Time;
        else if (!Line.empty() && Gone >= 0.0f && Back < 0.0f)
        {
            Back = Time;
            Returned = Line;
        }
    };
    for (const std::string& Line : LinesOf(State))
    {
        int Frame = 0, Slot = 0;
        char Package[64] = {};
        uint32_t Bits = 0;
        if (std::sscanf(Line.c_str(), "F %d %63s %x", &Frame, Package, &Bits) == 3)
        {
            Settle();
            Time = FloatOfBits(Bits);
        }
        else if (std::sscanf(Line.c_str(), "D %d", &Slot) == 1)
            Slots.erase(Slot);
        else if (std::sscanf(Line.c_str(), "%d", &Slot) == 1)
            Slots[Slot] = Line.substr(Line.find(' ') + 1);
    }
    Settle();
    ASSERT_FALSE(First.empty()) << State.substr(0, 2000);
    EXPECT_GE(Gone, 1.0f) << State.substr(0, 2000);
    EXPECT_LT(Gone, 1.0f + 2.0f / 30.0f);
    EXPECT_GE(Back, 2.0f);
    EXPECT_LT(Back, 2.0f + 2.0f / 30.0f);
    EXPECT_EQ(Returned, First) << "it comes back in its state, where it stood";

    ASSERT_EQ(Run(Args), 0);
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), State) << "a second run logs the same states";
}


// The places of the actor named Name frame by frame, with each frame's time; a frame after its
// "D" line (or before it appears) has none.
struct FActorFrame
{
    float Time = 0.0f;
    bool bPresent = false;
    std::array<float, 3> Place{};
};

std::vector<FActorFrame> ActorFrames(const std::vector<std::string>& StateLines, const std::string& Name)
{
    std::vector<FActorFrame> Frames;
    for (const FSceneFrame& Scene : SceneFrames(StateLines))
    {
        const auto Found = Scene.Actors.find(Name);
        Frames.push_back({Scene.Time, Found != Scene.Actors.end(), {}});
        if (Frames.back().bPresent)
            Frames.back().Place = PlaceOfWords(Found->second);
    }
    return Frames;
}

// What the weather's natives reported, as the model's run file.
std::string WeatherRunFile(const std::vector<std::string>& Log, std::string& SetUpLine, std::vector<int>& Counts)
{
    std::string Text = "seed 7000\n";
    for (const FEffectWeatherFigure& Figure : EFFECT_WEATHER_FIGURES)
        Text += std::string("figure ") + Figure.Name + " " + std::to_string(Figure.Value) + "\n";
    for (const std::string& Line : Log)
    {
        uint32_t X = 0, Y = 0, Z = 0, DeltaBits = 0;
        int Count = 0;
        if (std::sscanf(Line.c_str(), "Log: Harness weather set-up: %x %x %x", &X, &Y, &Z) == 3)
        {
            char At[64];
            std::snprintf(At, sizeof(At), "at 0x%08x 0x%08x 0x%08x\n", X, Y, Z);
            Text += At;
            SetUpLine = Line.substr(Line.find(": ", 5) + 2);
            SetUpLine = "setup " + SetUpLine.substr(27); // past the three place words
        }
        else if (std::sscanf(Line.c_str(), "Log: Harness weather tick: %x %d", &DeltaBits, &Count) == 2)
        {
            char Tick[32];
            std::snprintf(Tick, sizeof(Tick), "tick 0x%08x\n", DeltaBits);
            Text += Tick;
            Counts.push_back(Count);
        }
    }
    return Text;
}

// EffectMap under the harness (tests/Fixture/EffectSceneMap.h): the spark emitter stands where
// each burst leaves it, 20 along its X axis (+Z) from a point of its rectangle; the chain stands
// at the midpoint of its moving ends until its "D" line, on the tick its glow falls below 0; the
// weather's drops in use after each of 60 ticks, and the lives of its first ten,
// are those of the float32 model (tests/tools/weather_model.py) fed the same random draws. A
// second run logs the same states.
TEST_F(Launch, SparksAChainAndWeatherRunTheirNativesUnderTheHarness)
{
    InstallSampleGame();
    const std::vector<std::string> Args = {"EffectMap", "-HARNESS", "-HARNESSFRAMES=60",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    const std::vector<std::string> Log = LogLines();
    for (const std::string& Line : Log)
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
    const std::string State = ReadBytes(Game / "Logs" / "state.txt");
    const std::vector<std::string> StateLines = LinesOf(State);

    // The emitter: every place it takes is a burst's, and it takes several.
    std::vector<std::array<float, 3>> Bursts;
    for (const FActorFrame& Frame : ActorFrames(StateLines, "TestSparks0"))
    {
        ASSERT_TRUE(Frame.bPresent) << State.substr(0, 2000);
        if (!Bursts.empty() && Bursts.back() == Frame.Place)
            continue;
        Bursts.push_back(Frame.Place);
        EXPECT_EQ(Frame.Place[2], EFFECT_SPARK_SEED[2] + EFFECT_SPARK_LEAD) << "20 along +Z from the burst point";
        EXPECT_LE(std::fabs(Frame.Place[0] - EFFECT_SPARK_SEED[0]), EFFECT_SPARK_WIDTH);
        EXPECT_LE(std::fabs(Frame.Place[1] - EFFECT_SPARK_SEED[1]), EFFECT_SPARK_HEIGHT);
    }
    EXPECT_GE(Bursts.size(), 4u);

    // The chain: at its ends' midpoint every frame of its life, gone from the frame whose tick
    // takes its glow below 0. A frame's line is logged after its tick, at the level's time then.
    const std::vector<FActorFrame> Chain = ActorFrames(StateLines, "TestChainSpark0");
    ASSERT_EQ(Chain.size(), 60u) << State.substr(0, 2000);
    size_t Dying = 0;
    while (Dying < Chain.size() && 1.0f - EFFECT_CHAIN_FADE * Chain[Dying].Time >= 0.0f)
        Dying++;
    ASSERT_LT(Dying, Chain.size());
    for (size_t i = 0; i < Chain.size(); i++)
    {
        ASSERT_EQ(Chain[i].bPresent, i < Dying) << "frame " << i + 1;
        if (!Chain[i].bPresent)
            continue;
        for (int Axis = 0; Axis < 3; Axis++)
        {
            const float Start = EFFECT_CHAIN_START[Axis] + EFFECT_CHAIN_START_SPEED[Axis] * Chain[i].Time;
            const float Finish = EFFECT_CHAIN_FINISH[Axis] + EFFECT_CHAIN_FINISH_SPEED[Axis] * Chain[i].Time;
            EXPECT_NEAR(Chain[i].Place[Axis], (Start + Finish) * 0.5f, 2e-3f) << "frame " << i + 1 << " axis " << Axis;
        }
    }

    // The weather against its model.
    std::string SetUpLine;
    std::vector<int> Counts;
    WriteBytes(Game / "weather.txt", WeatherRunFile(Log, SetUpLine, Counts));
    ASSERT_EQ(Counts.size(), 60u) << LogText();
    std::string Printed;
    ASSERT_EQ(RunTool("weather_model.py", "\"" + (Game / "weather.txt").string() + "\"", &Printed), "");
    const std::vector<std::string> Model = LinesOf(Printed);
    ASSERT_EQ(Model.size(), 61u) << Printed;
    EXPECT_EQ(SetUpLine, Model[0]);
    for (size_t i = 0; i < Counts.size(); i++)
        EXPECT_EQ("tick " + std::to_string(i + 1) + " " + std::to_string(Counts[i]), Model[i + 1]);
    EXPECT_GT(Counts.back(), 0);

    ASSERT_EQ(Run(Args), 0);
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), State) << "a second run logs the same states";
}

// The sample game's shared dialog database (the fixture tools write it): the first map reads it
// and links it, the entry level reads none, and the states of the run are those of a run
// without it.
TEST_F(Launch, TheFirstMapReadsTheSharedDialogDatabase)
{
    InstallSampleGame();
    const std::vector<std::string> Args = {"-HARNESS", "-HARNESSFRAMES=30", "-HARNESSSTATE=..\\Logs\\state.txt",
                                           "TestMap"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt");
    const std::string Without = ReadBytes(Game / "Logs" / "state.txt");
    fs::create_directories(Game / "int");
    fs::copy_file(fs::path(FixtureFolder()) / "Dialog" / "GEN_Dialogue.txt", Game / "int" / "GEN_Dialogue.txt");
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    size_t Processed = 0;
    size_t Initialized = 0;
    for (const std::string& Line : LogLines())
    {
        Processed += Line == "Log: *** DIALOG ENGINE - Processing GEN_Dialogue.txt";
        Initialized += Line == "Log: Dialog Engine - Initialized";
        EXPECT_EQ(Line.find("Could not load text dialog file"), std::string::npos) << Line;
    }
    EXPECT_EQ(Processed, 1u) << "TestMap only: Entry reads no file";
    EXPECT_EQ(Initialized, 2u) << "Entry and TestMap";
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Log: LoadMap: Entry",
        "Log: Dialog Engine - Initialized",
        "Log: Bringing Level TestMap.MyLevel up for play (",
        "Log: *** DIALOG ENGINE - Processing GEN_Dialogue.txt",
        "Log: Dialog Engine - Initialized",
        "Log: DIALOGUE ENGINE: Fingering 'GEN_Dialogue.",
    })) << LogText();
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), Without);
}

// "EXEC=" runs its file's commands on the first viewport before the first frame: here a SHOT of
// the test viewport's 320 x 240.
TEST_F(Launch, AStartupExecFileRunsOnTheFirstViewport)
{
    InstallSampleGame();
    fs::create_directories(Game / "Tests");
    WriteBytes(Game / "Tests" / "shot.txt", "SHOT\r\n");
    const std::vector<std::string> Args = {"-HARNESS", "-HARNESSFRAMES=10", "EXEC=..\\Tests\\shot.txt", "TestMap"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {"Init: Game engine initialized", "Log: Execing ..\\Tests\\shot.txt",
                                             "Log: Harness: run complete at frame 10"}))
        << LogText();
    ASSERT_TRUE(Exists("Shot0000.bmp")) << LogText();
    EXPECT_EQ(fs::file_size(System() / "Shot0000.bmp"), 54u + 960 * 240);
}

// A start-up file that is not there is named as missing, in the player's words: nothing speaks of
// the importer's factories. The run goes on.
TEST_F(Launch, AMissingStartupExecFileIsSaidToBeMissing)
{
    InstallSampleGame();
    ASSERT_EQ(Run({"-HARNESS", "-HARNESSFRAMES=3", "EXEC=nosuch.txt", "TestMap"}), 0) << ReadBytes(Game / "stderr.txt");
    EXPECT_THAT(LogText(), HasSubstr("ExecWarning: Can't find file 'nosuch.txt'\r\n"));
    EXPECT_THAT(LogText() + ReadBytes(Game / "stdout.txt"), Not(HasSubstr("factory"))) << LogText();
}

// Which map the start takes: the first token of the command line, the default local map for a
// switch, once more the default local map when the first browse fails without an error text,
// and a fatal "FailedBrowse" for a map that cannot load or a missing entry level.
TEST_F(Launch, TheStartURLAndTheEntryLevelDecideTheFirstMap)
{
    InstallSampleGame();
    struct FCase
    {
        std::vector<std::string> Args;
        bool RemoveEntry;
        int ExitCode;
        const char* Line;
    };
    for (const FCase& Case : {
             FCase{{"-HARNESS", "-HARNESSFRAMES=1", "NoSuchMap"}, false, 0, "Log: LoadMap: TestMap took "},
             FCase{{"Index.vxm?pop", "-HARNESS", "-HARNESSFRAMES=1"}, false, 0, "Log: LoadMap: TestMap took "},
             FCase{{"NoSuchMap", "-HARNESS", "-HARNESSFRAMES=1"}, false, 1, "Critical: Failed to enter NoSuchMap: "},
             FCase{{"-HARNESS", "-HARNESSFRAMES=1"}, true, 1, "Critical: Failed to enter Entry: "},
         })
    {
        SCOPED_TRACE(Case.Args[0] + (Case.RemoveEntry ? " without Entry" : ""));
        if (Case.RemoveEntry)
            fs::remove(Game / "Maps" / "Entry.vxm");
        EXPECT_EQ(Run(Case.Args), Case.ExitCode) << LogText();
        EXPECT_TRUE(HasLinesInOrder(LogLines(), {Case.Line})) << LogText();
    }
}

}

// How many times Needle stands in Text.
size_t CountOf(const std::string& Text, const std::string& Needle)
{
    size_t Count = 0;
    for (size_t At = Text.find(Needle); At != std::string::npos; At = Text.find(Needle, At + Needle.size()))
        Count++;
    return Count;
}

// A fatal error reaches the terminal through standard error, once, whether it comes before the
// log is echoed (the ini templates, the harness's options) or after, under the English title
// when the game has no Window.int; the missing template's text names the file.
TEST_F(Launch, AFatalErrorReachesStandardErrorOnce)
{
    struct FCase
    {
        const char* Name;
        bool WithDefaultIni;
        std::vector<std::string> Args;
        std::string Text;
    };
    const FCase Cases[] = {
        {"missing template", false, {}, "Missing the ini template " + (System() / "Default.ini").string()},
        {"missing replay", true, {"-HARNESSREPLAY=..\\Missing.rec"}, "Harness: can't read ..\\Missing.rec"},
        {"state log in a missing folder", true, {"-HARNESSSTATE=..\\Missing\\state.txt"},
         "Harness: can't write ..\\Missing\\state.txt (No such file or directory)"},
        {"state log on a folder", true, {"-HARNESSSTATE=.."}, "Harness: can't write .. (Is a directory)"},
        {"obsolete make", true, {"-MAKE"}, "'Tarvex -make' is obsolete, use 'txc make' now"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        fs::remove_all(System());
        fs::create_directory(System());
        Program.clear();
        WriteBytes(System() / "DefUser.ini", DefUserIni);
        if (Case.WithDefaultIni)
            WriteBytes(System() / "Default.ini", DefaultIni);
        EXPECT_EQ(Run(Case.Args), 1);
        const std::string Errors = ReadBytes(Game / "stderr.txt");
        EXPECT_EQ(CountOf(Errors, Case.Text), 1u) << Errors;
        EXPECT_THAT(Errors, StartsWith("Critical Error At Startup: " + Case.Text));
        EXPECT_EQ(CountOf(ReadBytes(Game / "stdout.txt"), Case.Text), 0u) << "the text reaches the terminal once";
    }
}

// A whole run echoes its log lines to the terminal once each: standard output and standard
// error together hold no line more often than the log file does.
TEST_F(Launch, EveryLogLineReachesTheTerminalOnce)
{
    InstallSampleGame();
    ASSERT_EQ(Run({"TestMap", "-HARNESS", "-HARNESSFRAMES=10"}), 0) << ReadBytes(Game / "stderr.txt");
    const std::string Terminal = ReadBytes(Game / "stdout.txt") + ReadBytes(Game / "stderr.txt");
    const std::string Log = LogText();
    EXPECT_EQ(CountOf(Terminal, "Init: Game engine initialized"), 1u) << Terminal;
    EXPECT_EQ(CountOf(Terminal, "Log: LoadMap: "), CountOf(Log, "Log: LoadMap: ")) << "start-up map loads that succeed show their lines";
    EXPECT_GE(CountOf(Log, "Log: LoadMap: "), 4u) << Log;
    for (const std::string& Line : LinesOf(Terminal))
    {
        if (Line.empty())
            continue;
        EXPECT_LE(CountOf(Terminal, Line + "\r\n"), CountOf(Log, Line + "\r\n")) << Line;
    }
}

// A start map that is not there ends the run with its cause on the terminal once, in the fatal
// error's text on standard error; the log file keeps every report of it, and no marker stays.
TEST_F(Launch, AMissingMapsCauseReachesTheTerminalOnce)
{
    InstallSampleGame();
    EXPECT_EQ(Run({"NoSuchMap", "-HARNESS", "-HARNESSFRAMES=10"}), 1);
    const std::string Errors = ReadBytes(Game / "stderr.txt");
    const std::string Terminal = ReadBytes(Game / "stdout.txt") + Errors;
    const std::string Cause = "Can't find file 'NoSuchMap'";
    EXPECT_EQ(CountOf(Terminal, Cause), 1u) << Terminal;
    EXPECT_THAT(Errors, HasSubstr(": Failed to enter NoSuchMap: " + Cause + "\n"));
    EXPECT_GE(CountOf(LogText(), Cause), 3u) << LogText();
    EXPECT_FALSE(Exists("Running.ini")) << "a run that said why it could not start leaves no marker";
}

// The SDL client of ZivAru in place of the stand-in, under SDL's dummy video driver with the
// null device for both device keys: it logs its start, opens its window without Vulkan (the
// dummy driver makes none), starts the configured device without trying another, closes at
// exit, and the game logs the same states as with the stand-in.
TEST_F(Launch, TheSdlClientRunsTheFirstMapAsTheStandInDoes)
{
    InstallSampleGame();
    const std::vector<std::string> Args = {"TestMap", "-HARNESS", "-HARNESSFRAMES=120",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    const std::string StandIn = ReadBytes(Game / "Logs" / "state.txt");
    UseSdlClient("GameDetail=1");
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    const std::vector<std::string> Lines = LogLines();
    EXPECT_TRUE(HasLinesInOrder(Lines, {
        "Init: SDL ",
        "Init: Display 0: ",
        "Init: Client: windowed, windowed 640x480, ",
        "Init: Client initialized",
        "Init: Game engine initialized",
        "Log: Harness: run complete at frame 120",
        "Log: Closed viewport",
        "Exit: SDL client shut down",
    })) << LogText();
    EXPECT_TRUE(HasLinesInOrder(Lines, {
        "Init: SDL could not open a window for Vulkan: ",
        "Log: Opened viewport",
        "Init: Null render device: nothing is drawn",
        "Log: Viewport: 640x480 windowed, pixel density 1.00",
        "Init: Game engine initialized",
    })) << LogText();
    for (const std::string& Line : Lines)
    {
        EXPECT_FALSE(Line.starts_with("Init: Trying ")) << Line;
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
        if (Line.starts_with("Init: SDL 3."))
        {
            EXPECT_TRUE(Line.ends_with(", video driver dummy")) << Line;
        }
    }
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), StandIn) << "the state log is the stand-in's";
}

// A harness run with screenshots on the SDL client and the null device ends after its last
// shot, or after the chooser when it chose none; a shot whose file could not be written is
// logged as such and the otherwise orderly run exits with 1.
TEST_F(Launch, AHarnessRunWithShotsEndsAndSaysWhetherTheyWereWritten)
{
    InstallSampleGame();
    UseSdlClient("GameDetail=1");
    fs::create_directories(Game / "Tests");
    fs::create_directories(Game / "Shots");
    WriteBytes(Game / "Tests" / "shots.txt", "shot 3 Room 0 0 64 0 0 0\r\n");
    struct FCase
    {
        std::vector<std::string> Args;
        int ExitCode;
        std::string Line;
        std::string Written; // the file the run leaves, from the game folder
    };
    const FCase Cases[] = {
        {{"-HARNESSSHOTS=..\\Tests\\shots.txt", "-HARNESSSHOTDIR=..\\Shots"}, 0,
         "Log: Harness: screenshot ..\\Shots\\Room.bmp at frame 3", "Shots/Room.bmp"},
        {{"-HARNESSSHOTS=..\\Tests\\shots.txt", "-HARNESSSHOTDIR=..\\Missing"}, 1,
         "Warning: Harness: can't write screenshot ..\\Missing\\Room.bmp at frame 3", ""},
        {{"-HARNESSSHOTS=..\\Tests\\chosen.txt", "-HARNESSSHOTCOUNT=0"}, 0,
         "Log: Harness: chose 0 cameras, written to ..\\Tests\\chosen.txt", "Tests/chosen.txt"},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Args[1]);
        std::vector<std::string> Args = {"TestMap", "-HARNESS"};
        Args.insert(Args.end(), Case.Args.begin(), Case.Args.end());
        EXPECT_EQ(Run(Args), Case.ExitCode) << ReadBytes(Game / "stderr.txt");
        EXPECT_TRUE(HasLinesInOrder(LogLines(), {Case.Line, "Log: Harness: run complete at frame ", "Exit: appPreExit"}))
            << LogText();
        EXPECT_FALSE(Exists("Running.ini"));
        if (!Case.Written.empty())
        {
            EXPECT_TRUE(fs::exists(Game / Case.Written));
        }
    }
    EXPECT_FALSE(fs::exists(Game / "Missing"));
}

// At GameDetail 0 the level goes to low detail at its first tick: the low-detail actors become
// ghosts, but the level info and the default brush stay, so the first frames draw the level.
TEST_F(Launch, TheSdlClientAtGameDetailZeroKeepsTheLevelInfo)
{
    InstallSampleGame();
    UseSdlClient("GameDetail=0");
    ASSERT_EQ(Run({"TestMap", "-HARNESS", "-HARNESSFRAMES=30"}), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Init: Game engine initialized",
        "Log: Harness: run complete at frame 30",
        "Exit: SDL client shut down",
    })) << LogText();
}

// The keys of one section of an ini text and their last values.
std::map<std::string, std::string> IniSection(const std::string& Text, const std::string& Section)
{
    std::map<std::string, std::string> Keys;
    std::istringstream Stream(Text);
    bool Inside = false;
    for (std::string Line; std::getline(Stream, Line);)
    {
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (Line.starts_with("["))
            Inside = Line == "[" + Section + "]";
        else if (const size_t Equals = Line.find('='); Inside && Equals != std::string::npos)
            Keys[Line.substr(0, Equals)] = Line.substr(Equals + 1);
    }
    return Keys;
}

// The first run saves the client's settings once its window is open: each switch the template
// leaves out with its class default, each as True or False, and those the template gives (in
// either form) as given.
TEST_F(Launch, TheFirstRunSavesTheClientsSwitchesAsBoolsWithTheirDefaults)
{
    const std::map<std::string, std::string> Expected = {
        {"CaptureMouse", "True"},      {"CurvedSurfaces", "False"},     {"ScreenFlashes", "False"},
        {"NoLighting", "False"},       {"Decals", "True"},              {"ProjectedShadows", "False"},
        {"GameDetail", "True"},        {"ForceTextureReduce", "False"}, {"DistanceFogging", "False"},
        {"HorPlusFOV", "True"},        {"MenusAt4By3", "True"},
    };
    InstallSampleGame();
    UseSdlClient("Decals=True\r\nCaptureMouse=1\r\nDistanceFogging=0\r\nGameDetail=1");
    // A game folder without localisation files writes the same words and misses none of them.
    for (const bool WithIntFiles : {true, false})
    {
        SCOPED_TRACE(WithIntFiles ? "with the .int files" : "without .int files");
        fs::remove(System() / "Tarvex.ini");
        for (const auto& File : fs::directory_iterator(System()))
            if (!WithIntFiles && File.path().extension() == ".int")
                fs::remove(File.path());
        ASSERT_EQ(Run({"TestMap", "-HARNESS", "-HARNESSFRAMES=5"}), 0) << ReadBytes(Game / "stderr.txt") << LogText();
        const std::string Saved = ReadBytes(System() / "Tarvex.ini");
        std::map<std::string, std::string> Keys = IniSection(Saved, "ZivAru.WindowsClient");
        for (const auto& [Key, Value] : Expected)
            EXPECT_EQ(Keys[Key], Value) << Key << "\n" << Saved;
        EXPECT_THAT(LogText(), Not(HasSubstr("No localization: Core.General.")));
    }
}

// The dialog scene of map M01Talk (tests/TestGame/VoTestTalkClasses.h), its lines in the
// test's own "int/M01_Dialogue.txt" and its conversation in "int/VX3_Conversations.int".
// The state line's words of an actor: its AnimSequence and Health are the last two.
constexpr size_t STATE_ANIM_WORD = 15;
constexpr size_t STATE_HEALTH_WORD = 16;

// The first frame at which the actor's word takes the value, -1 when it never does.
int FirstFrameWith(const std::vector<FSceneFrame>& Frames, const std::string& Actor, size_t Word,
                   const std::string& Value)
{
    for (size_t i = 0; i < Frames.size(); i++)
    {
        const auto Found = Frames[i].Actors.find(Actor);
        if (Found != Frames[i].Actors.end() && Found->second.size() > Word && Found->second[Word] == Value)
            return static_cast<int>(i);
    }
    return -1;
}

// The frame at which the line started at frame Start with Seconds of speech (its extra time
// included) ends: the first whose time is past its end time, the frame's DeltaTime, the speech,
// the start's time and a quarter second (the load takes no time on the harness's clock).
int LineEndFrame(const std::vector<FSceneFrame>& Frames, int Start, double Seconds)
{
    const double Delta = Start > 0 ? double(Frames[Start].Time) - Frames[Start - 1].Time : Frames[Start].Time;
    const float EndTime = static_cast<float>(Delta + Seconds + Frames[Start].Time + 0.25);
    for (size_t i = Start + 1; i < Frames.size(); i++)
    {
        EXPECT_GT(std::fabs(Frames[i].Time - EndTime), 1e-3f) << "frame " << i << " lies at the line's end";
        if (Frames[i].Time > EndTime)
            return static_cast<int>(i);
    }
    return -1;
}

// "<time> <receiver> <event>(...)" of the scene's logged events, with the time as float bits.
struct FTalkLine
{
    uint32_t Time = 0;
    std::string Text;
};

std::vector<FTalkLine> TalkLines(const std::vector<std::string>& Log)
{
    std::vector<FTalkLine> Lines;
    const std::string Prefix = "Log: Harness event: ";
    for (const std::string& Line : Log)
    {
        if (Line.starts_with(Prefix))
            Lines.push_back({static_cast<uint32_t>(std::stoul(Line.substr(Prefix.size(), 8), nullptr, 16)),
                             Line.substr(Prefix.size() + 9)});
    }
    return Lines;
}

std::vector<FTalkLine> TalkLinesWith(const std::vector<FTalkLine>& Lines, const std::string& Part)
{
    std::vector<FTalkLine> Found;
    std::copy_if(Lines.begin(), Lines.end(), std::back_inserter(Found),
                 [&](const FTalkLine& Line) { return Line.Text.find(Part) != std::string::npos; });
    return Found;
}

uint32_t BitsOfFloat(float Value)
{
    uint32_t Bits = 0;
    std::memcpy(&Bits, &Value, sizeof(Bits));
    return Bits;
}

// The hail at 1 s: OPR (the player) opens with the one line whose speech exists (1.5 s), SLK
// answers with 1 s of extra time, OPR closes; the other lines' speech is missing and lasts 3.5 s.
// JAK dies at 3 s and barks its line "DIE", the most important type, in that tick only; it ends
// before the close, which takes the level's line again. Every line's speaker animation is its
// AnimSequence from the frame the line starts at, each next line starts at the frame its
// predecessor's end time gives, and the subtitles reach the HUD in the frames their lines start.
// The conversation plays its three entries and is completed. A second run logs the same states.
TEST_F(Launch, AHailABarkAndAConversationRunUnderTheHarness)
{
    InstallSampleGame();
    fs::copy_file(fs::path(FixtureFolder()) / "Dialog" / "M01_Dialogue.u", System() / "M01_Dialogue.u");
    fs::create_directories(Game / "int");
    WriteBytes(Game / "int" / "M01_Dialogue.txt",
               "Missions\tM01\r\n"
               "Types\tDIE\tHOP\tHBO\tHCL\r\n"
               "Speakers\tOPR\tSLK\tJAK\r\n"
               "HOP\t001\tM01\tHOP\tOPR\tSLK\t001\tAhoy there.\t\t\tM01HBOSLK001\t\t\t\t\t\tHail\r\n"
               "HBO\t001\tM01\tHBO\tSLK\tOPR\t001\tWho goes there?\t\t1.0\tM01HCLOPR001\t\t\t\t\t\tAnswer\r\n"
               "HCL\t001\tM01\tHCL\tOPR\tSLK\t001\tFarewell.\t\t\t\t\t\t\t\t\tSalute\r\n"
               "DIE\t001\tM01\tDIE\tJAK\t\t001\tArgh!\t\t\t\t\t\t\t\t\tFall\r\n");
    WriteBytes(Game / "int" / "VX3_Conversations.int",
               "[Talk]\r\nSELKA=Welcome aboard.\r\nPAUSE=1.5\r\nPLAYER=Glad to be here.\r\n");
    const std::vector<std::string> Args = {"M01Talk", "-HARNESS", "-HARNESSFRAMES=600",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    const std::vector<std::string> Log = LogLines();
    std::vector<std::string> MissingSpeech;
    for (const std::string& Line : Log)
    {
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
        const std::string Missing = "Log: ERROR: DIALOG ENGINE - Could not load dialog sound file: ";
        if (Line.starts_with(Missing))
            MissingSpeech.push_back(Line.substr(Missing.size()));
    }
    EXPECT_EQ(MissingSpeech,
              (std::vector<std::string>{"M01_Dialogue.HBO001", "M01_Dialogue.DIE001", "M01_Dialogue.HCL001"}));

    const std::string State = ReadBytes(Game / "Logs" / "state.txt");
    const std::vector<FSceneFrame> Frames = SceneFrames(LinesOf(State));
    ASSERT_EQ(Frames.size(), 600u) << State.substr(0, 2000);
    const int Hail = FirstFrameWith(Frames, "TestTalkPlayer0", STATE_ANIM_WORD, "Hail");
    const int Answer = FirstFrameWith(Frames, "TestTalkPawn0", STATE_ANIM_WORD, "Answer");
    const int Close = FirstFrameWith(Frames, "TestTalkPlayer0", STATE_ANIM_WORD, "Salute");
    const int Death = FirstFrameWith(Frames, "TestTalkPawn1", STATE_HEALTH_WORD, "0");
    ASSERT_GE(Hail, 0) << State.substr(0, 3000);
    ASSERT_GE(Death, 0) << State.substr(0, 3000);
    EXPECT_GE(Frames[Hail].Time, 1.0f);
    EXPECT_LT(Frames[Hail].Time, 1.0f + 2.0f / 30.0f);
    EXPECT_EQ(Answer, LineEndFrame(Frames, Hail, 1.5));
    ASSERT_GE(Answer, 0);
    EXPECT_EQ(Close, LineEndFrame(Frames, Answer, 3.5 + 1.0));
    ASSERT_GE(Close, 0);
    EXPECT_GE(Frames[Death].Time, 3.0f);
    EXPECT_LT(Frames[Death].Time, 3.0f + 2.0f / 30.0f);
    EXPECT_EQ(FirstFrameWith(Frames, "TestTalkPawn1", STATE_ANIM_WORD, "Fall"), Death) << "the bark in the death's tick";
    EXPECT_LT(LineEndFrame(Frames, Death, 3.5), Close) << "the bark is over before the close";

    const std::vector<FTalkLine> Talk = TalkLines(Log);
    const std::vector<FTalkLine> Subtitles = TalkLinesWith(Talk, " HudText(");
    const std::vector<std::string> Expected = {
        "TestTalkHud0 HudText(\"Ahoy there.\", 1.5, OPR, TestTalkPlayer0)",
        "TestTalkHud0 HudText(\"Who goes there?\", 4.5, SLK, TestTalkPawn0)",
        "TestTalkHud0 HudText(\"Argh!\", 3.5, JAK, TestTalkPawn1)",
        "TestTalkHud0 HudText(\"Farewell.\", 3.5, OPR, TestTalkPlayer0)",
    };
    ASSERT_EQ(Subtitles.size(), Expected.size()) << LogText();
    const int StartFrames[] = {Hail, Answer, Death, Close};
    for (size_t i = 0; i < Expected.size(); i++)
    {
        EXPECT_EQ(Subtitles[i].Text, Expected[i]);
        EXPECT_EQ(Subtitles[i].Time, BitsOfFloat(Frames[StartFrames[i]].Time)) << Expected[i];
    }
    const std::vector<FTalkLine> Speech = TalkLinesWith(Talk, " PlaySpeech(");
    ASSERT_EQ(Speech.size(), 1u) << LogText();
    EXPECT_EQ(Speech[0].Text, "TestTalkPlayer0 PlaySpeech(HOP001, 0.65, false, false)");

    std::vector<std::string> Conversation;
    for (const FTalkLine& Line : TalkLinesWith(Talk, "TestConversation0 "))
        Conversation.push_back(Line.Text.substr(std::string("TestConversation0 ").size()));
    EXPECT_EQ(Conversation, (std::vector<std::string>{"SetSpeaker(SELKA)", "DisplayText(\"Welcome aboard.\")",
                                                      "Pause(1.5)", "SetSpeaker(PLAYER)",
                                                      "DisplayText(\"Glad to be here.\")", "DialogCompleted()"}));

    ASSERT_EQ(Run(Args), 0);
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), State) << "a second run logs the same states";
}

// The animation scene of map RideMap (tests/TestGame/VoTestRideClasses.h, Fixture/RideScene.h): the host plays its
// second group's "Wave" from its first tick and waits for it; the group tick tweens for
// TEST_RIDE_TWEEN seconds, then advances the animation at TEST_RIDE_RATE until its length
// (1 s), and in that tick the wait ends and the host moves TEST_RIDE_STEP along X. The
// animation's end reaches the host once, in that tick. The rider, attached to the host's point
// from its first tick, stands where the host's update puts it and goes along with the move.
// A second run logs the same states.
// The frame in which a group started at frame 0 ends, from the frames' DeltaTimes in float.
int GroupEndFrame(const std::vector<FSceneFrame>& Frames, float Tween, float Rate, float Length)
{
    float TweenTime = 0.0f, Time = 0.0f;
    bool bTweening = true;
    for (size_t i = 1; i < Frames.size(); i++)
    {
        const float Delta = Frames[i].Time - Frames[i - 1].Time;
        if (bTweening)
        {
            TweenTime += Delta;
            EXPECT_GT(std::fabs(TweenTime - Tween), 1e-4f) << "frame " << i << " lies at the tween's end";
            bTweening = TweenTime < Tween;
            continue;
        }
        Time += Delta * Rate;
        EXPECT_GT(std::fabs(Time - Length), 1e-4f) << "frame " << i << " lies at the animation's end";
        if (Time >= Length)
            return static_cast<int>(i);
    }
    return -1;
}

TEST_F(Launch, AHostAnimatesWaitsAndMovesWithItsRiderUnderTheHarness)
{
    InstallSampleGame();
    const std::vector<std::string> Args = {"RideMap", "-HARNESS", "-HARNESSFRAMES=90",
                                           "-HARNESSSTATE=..\\Logs\\state.txt"};
    ASSERT_EQ(Run(Args), 0) << ReadBytes(Game / "stderr.txt") << LogText();
    const std::vector<std::string> Log = LogLines();
    for (const std::string& Line : Log)
    {
        EXPECT_FALSE(Line.starts_with("Critical:")) << Line;
        EXPECT_EQ(Line.find("MeshState"), std::string::npos) << Line;
        for (const char* Native : {"Y3DPlayAnim:", "Y3DFinishAnim:", "Y3DAttach:", "Y3DUpdateAnimationState:"})
            EXPECT_EQ(Line.find(Native), std::string::npos) << "no warning: " << Line;
    }
    const std::string State = ReadBytes(Game / "Logs" / "state.txt");
    const std::vector<FSceneFrame> Frames = SceneFrames(LinesOf(State));
    ASSERT_EQ(Frames.size(), 90u) << State.substr(0, 2000);
    for (const FSceneFrame& Frame : Frames)
    {
        ASSERT_TRUE(Frame.Actors.contains("TestAnimHost0")) << State.substr(0, 2000);
        ASSERT_TRUE(Frame.Actors.contains("TestAnimRider0")) << State.substr(0, 2000);
    }
    const auto HostAt = [&](size_t i) { return PlaceOfWords(Frames[i].Actors.at("TestAnimHost0")); };
    const auto RiderAt = [&](size_t i) { return PlaceOfWords(Frames[i].Actors.at("TestAnimRider0")); };

    int Moved = -1;
    for (size_t i = 1; i < Frames.size() && Moved < 0; i++)
        Moved = HostAt(i) != HostAt(0) ? static_cast<int>(i) : -1;
    ASSERT_GT(Moved, 0) << State.substr(0, 3000);
    EXPECT_EQ(Moved, GroupEndFrame(Frames, TEST_RIDE_TWEEN, TEST_RIDE_RATE, 1.0f));
    EXPECT_EQ(HostAt(Moved)[0], HostAt(0)[0] + TEST_RIDE_STEP);
    EXPECT_EQ(HostAt(Moved)[1], HostAt(0)[1]);
    EXPECT_EQ(HostAt(Moved)[2], HostAt(0)[2]);
    EXPECT_EQ(HostAt(Frames.size() - 1), HostAt(Moved)) << "it moves once";

    const std::vector<FTalkLine> Ends = TalkLinesWith(TalkLines(Log), " Y3DAnimEnd(");
    ASSERT_EQ(Ends.size(), 1u) << LogText();
    EXPECT_EQ(Ends[0].Text, "TestAnimHost0 Y3DAnimEnd(ARMS)");
    EXPECT_EQ(Ends[0].Time, BitsOfFloat(Frames[Moved].Time)) << "the end reaches the host in the tick it moves";

    // The rider leaves its own place for the host's point, and follows the host's step.
    EXPECT_NE(RiderAt(Frames.size() - 1), RiderAt(0));
    const size_t After = Moved + 1;
    for (int Axis = 0; Axis < 3; Axis++)
    {
        EXPECT_NEAR(RiderAt(After)[Axis] - RiderAt(Moved)[Axis], Axis == 0 ? TEST_RIDE_STEP : 0.0f, 1e-3f) << Axis;
        EXPECT_NEAR(RiderAt(Frames.size() - 1)[Axis] - HostAt(Frames.size() - 1)[Axis],
                    RiderAt(After)[Axis] - HostAt(After)[Axis], 1e-3f)
            << Axis;
    }

    ASSERT_EQ(Run(Args), 0);
    EXPECT_EQ(ReadBytes(Game / "Logs" / "state.txt"), State) << "a second run logs the same states";
}
