// What the program tells the player of its command line and its folder, on a real run: an
// argument that nothing read, a value that is no number of its kind, an ini it had to make, the
// harness's numbers that mean something, the allocator the arguments choose, and a game folder
// it cannot write to. Warnings reach the log and the terminal alike.
#include "LaunchSupport.h"

#include <algorithm>

using testing::HasSubstr;
using testing::Not;

namespace
{
size_t Occurrences(const std::string& Text, const std::string& Part)
{
    size_t Count = 0;
    for (size_t At = Text.find(Part); At != std::string::npos; At = Text.find(Part, At + 1))
        Count++;
    return Count;
}

class LaunchOptions : public Launch
{
protected:
    void SetUp() override
    {
        Launch::SetUp();
        WriteBytes(System() / "Default.ini", DefaultIni + "[TestGame.TestEngine]\r\nFramesToRun=100\r\n");
        WriteBytes(System() / "DefUser.ini", DefUserIni);
    }

    std::string Terminal() const { return ReadBytes(Game / "stdout.txt"); }

    // Whether Line is in the log once and on the terminal once.
    void ExpectWarnedOnce(const std::string& Line) const
    {
        EXPECT_EQ(Occurrences(LogText(), Line + "\r\n"), 1u) << Line << "\n" << LogText();
        EXPECT_EQ(Occurrences(Terminal(), Line + "\r\n"), 1u) << Line << "\n" << Terminal();
    }
};

std::string UnreadWarning(const std::string& Argument)
{
    return "Warning: Command line: nothing read " + Argument + ", so it has no effect";
}

// Every argument is read by its reader's own rule: a switch found inside a longer one
// (-STRICTER holds STRICT), "lowmem" as a bare word, the options read only when their moment
// comes (a runaway loop, the exit's memory report, a connection). What no reader found is named
// once the engine has started, before its first frame; the run goes on.
TEST_F(LaunchOptions, AnArgumentNothingReadIsNamedOnceStartUpIsDone)
{
    ASSERT_EQ(Run({"-sever", "-HARNESSFRAMES=2", "-HARNESSSHOTDIR=Shots", "-STRICTER", "/conflicts", "lowmem",
                   "-norunaway", "-MEMSTAT", "-PktLag=5", "-alladmin", "stray"}),
              0)
        << ReadBytes(Game / "stderr.txt");
    for (const char* Unread : {"-sever", "-HARNESSSHOTDIR=Shots", "stray"})
        ExpectWarnedOnce(UnreadWarning(Unread));
    for (const char* Read : {"-HARNESSFRAMES=2", "-STRICTER", "/conflicts", "lowmem", "-norunaway", "-MEMSTAT", "-PktLag=5",
                             "-alladmin"})
        EXPECT_THAT(LogText(), Not(HasSubstr(UnreadWarning(Read))));
    EXPECT_TRUE(HasLinesInOrder(LogLines(), {
        "Log: TestEngine initialized",
        UnreadWarning("-sever"),
        UnreadWarning("stray"),
        "Log: TestEngine tick 0: ",
    })) << LogText();
}

// A warning names only what nothing took, a table of command lines: a switch found inside a
// longer argument does not read that argument when the switch stands on the line itself, a
// switch given twice is read twice, and a documented switch whose moment never comes in this
// run (-nosound, with no sound to start and no movie) is still one the program takes.
TEST_F(LaunchOptions, OnlyWhatNothingTookIsWarned)
{
    const struct
    {
        std::vector<std::string> Args;
        std::vector<std::string> Unread;
    } Cases[] = {
        {{"-HARNESSSHOTDIR=x", "-HARNESS", "-HARNESSFRAMES=3"}, {"-HARNESSSHOTDIR=x"}},
        {{"-HARNESS", "-HARNESSFRAMES=2", "-HARNESS"}, {}},
        {{"-nosound", "-HARNESSFRAMES=2"}, {}},
        {{"-HARNESS", "-HARNESSFRAMES=2", "-HARNESSSHOTDIR=y", "-harness"}, {"-HARNESSSHOTDIR=y"}},
    };
    for (const auto& Case : Cases)
    {
        std::string Line;
        for (const std::string& Arg : Case.Args)
            Line += Arg + " ";
        SCOPED_TRACE(Line);
        ASSERT_EQ(Run(Case.Args), 0) << ReadBytes(Game / "stderr.txt");
        EXPECT_THAT(LogText(), HasSubstr("Log: Harness: run complete at frame "));
        for (const std::string& Arg : Case.Args)
        {
            if (std::find(Case.Unread.begin(), Case.Unread.end(), Arg) != Case.Unread.end())
                ExpectWarnedOnce(UnreadWarning(Arg));
            else
                EXPECT_THAT(LogText(), Not(HasSubstr(UnreadWarning(Arg)))) << LogText();
        }
    }
}

// A value that is no number of its kind is read as the Parts read it, and said: the seed reads
// as 0, a count of cameras below 0 chooses none. An ini the command line names that is not
// there is made from its template, and said.
TEST_F(LaunchOptions, AValueOfTheWrongKindAndAMadeIniAreSaid)
{
    ASSERT_EQ(Run({"-HARNESSFRAMES=2", "-HARNESSSEED=abc", "-HARNESSSHOTS=shots.txt", "-HARNESSSHOTCOUNT=-1",
                   "INI=Missing.ini", "USERINI=MineToo.ini"}),
              0)
        << ReadBytes(Game / "stderr.txt");
    ExpectWarnedOnce("Warning: HARNESSSEED=abc: the random seed should be a whole number; it reads as 0");
    ExpectWarnedOnce("Warning: HARNESSSHOTCOUNT=-1: the number of cameras to choose should be a whole number of at "
                     "least 0; it reads as -1");
    ExpectWarnedOnce("Warning: INI=Missing.ini: there was no such file, it is made from Default.ini");
    ExpectWarnedOnce("Warning: USERINI=MineToo.ini: there was no such file, it is made from DefUser.ini");
    EXPECT_THAT(LogText(), HasSubstr("Init: Harness: 30 ticks a second, seed 0, screenshots\r\n"));
    EXPECT_TRUE(KeepsTemplate("Missing.ini", DefaultIni));

    ASSERT_EQ(Run({"-HARNESSFRAMES=2", "INI=Missing.ini"}), 0);
    EXPECT_THAT(LogText(), Not(HasSubstr("there was no such file"))) << "the second run finds it";
    ASSERT_EQ(Run({"-HARNESSFRAMES=2"}), 0);
    EXPECT_THAT(LogText(), Not(HasSubstr("there was no such file"))) << "the default ini is made without a word";
}

// A tick rate of 0 or less is ignored with a warning; a frame count keeps its meaning: 0 runs
// without a limit (here to the test engine's own end), one below 0 ends the run at its first
// frame.
TEST_F(LaunchOptions, HarnessNumbersWithAMeaningKeepIt)
{
    const struct
    {
        std::vector<std::string> Args;
        std::string Warning;
        std::vector<std::string> Lines;
    } Cases[] = {
        {{"-HARNESSRATE=0", "-HARNESSFRAMES=2"},
         "Warning: HARNESSRATE=0: a tick rate of 0 or less is ignored, the harness runs at 30",
         {"Init: Harness: 30 ticks a second", "Log: TestEngine tick 1: 0.033333", "Log: Harness: run complete at frame 2"}},
        {{"-HARNESSRATE=-3", "-HARNESSFRAMES=2"},
         "Warning: HARNESSRATE=-3: a tick rate of 0 or less is ignored, the harness runs at 30",
         {"Init: Harness: 30 ticks a second", "Log: TestEngine tick 1: 0.033333", "Log: Harness: run complete at frame 2"}},
        {{"-HARNESSRATE=20", "-HARNESSFRAMES=-5"}, "", {"Init: Harness: 20 ticks a second", "Log: Harness: run complete at frame 1"}},
        {{"-HARNESSRATE=20", "-HARNESSFRAMES=0"}, "", {"Init: Harness: 20 ticks a second", "Log: TestEngine tick 99: 0.050000"}},
    };
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Args[0] + " " + Case.Args[1]);
        ASSERT_EQ(Run(Case.Args), 0) << ReadBytes(Game / "stderr.txt");
        EXPECT_TRUE(HasLinesInOrder(LogLines(), Case.Lines)) << LogText();
        if (Case.Warning.empty())
            EXPECT_THAT(LogText(), Not(HasSubstr("Warning: HARNESS")));
        else
            ExpectWarnedOnce(Case.Warning);
    }
    EXPECT_THAT(LogText(), Not(HasSubstr("Harness: run complete"))) << "0 frames set no limit";
}

// The allocator that the arguments choose is the one the log names: "lowmem" as a word in any
// form; the plain allocator's exit report checks nothing, the pooled one's counts its blocks.
TEST_F(LaunchOptions, TheLowMemorySwitchChoosesTheAllocatorTheLogNames)
{
    const struct
    {
        const char* Argument;
        bool Low;
    } Cases[] = {{"lowmem", true}, {"-lowmem", true}, {"/LOWMEM", true}, {"nolowmem", false}, {"-HARNESS", false}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(Case.Argument);
        ASSERT_EQ(Run({Case.Argument, "-HARNESSFRAMES=1"}), 0) << ReadBytes(Game / "stderr.txt");
        EXPECT_THAT(LogText(), HasSubstr(Case.Low ? "Log: Memory System: Low\r\n" : "Log: Memory System: High\r\n"));
        EXPECT_EQ(Occurrences(LogText(), ": Allocation checking disabled\r\n"), Case.Low ? 1u : 0u) << LogText();
        EXPECT_EQ(Occurrences(LogText(), ": Memory Allocation Status\r\n"), Case.Low ? 0u : 1u) << LogText();
    }
}

// A System folder the program cannot write to: it runs, and says so once on the terminal, where
// the player sees it, since neither the log nor the settings can keep it. Root writes anywhere,
// so the run then takes the user nobody.
TEST_F(LaunchOptions, AFolderItCannotWriteToIsSaidOnceOnTheTerminal)
{
    Install("Tarvex");
    ASSERT_EQ(Run({"-HARNESSFRAMES=1"}), 0) << "the ini files exist before the folder closes";
    fs::permissions(Game, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(System(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    fs::remove(Game / "stdout.txt");
    std::vector<std::string> Args = {Program.string(), "-HARNESSFRAMES=1"};
    if (geteuid() == 0)
        Args.insert(Args.begin(), {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
    const pid_t Child = SpawnHeadless(Args, Game.string(), (Game / "stdout.txt").string(),
                                      (Game / "stderr.txt").string());
    ASSERT_GT(Child, 0);
    const int ExitCode = Wait(Child);
    fs::permissions(System(), fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(ExitCode, 0) << ReadBytes(Game / "stderr.txt");
    EXPECT_EQ(Occurrences(Terminal(), "Warning: Can't write to " + System().string() +
                                          "/ (Permission denied): the log, the settings and Running.ini of this "
                                          "run are not kept\r\n"),
              1u)
        << Terminal();
    EXPECT_FALSE(Exists("Running.ini"));
}
} // namespace
