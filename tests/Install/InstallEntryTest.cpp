/*
 * Tests the entry that decides from a marker file and the command line whether the game's data has
 * to be installed, and that carries the install out. The marker's own rules come first, then whole
 * runs against a temporary game folder and a small disc. Run calls the entry and collects its
 * message boxes and both output streams; ExpectFailure and ExpectInstalledFrom hold these against
 * the log and the files on disk, so they only make sense after a Run. The last test cancels an
 * install from a second thread.
 */
#include "ProgressTestSupport.h"
#include "Run/VoInstall.h"
#include "Run/VoInstallLog.h"
#include "VoInstallEntry.h"

#include <SDL3/SDL.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>
#include <thread>

using testing::HasSubstr;
using testing::Not;

namespace
{
struct FMarkerCase
{
    const char* Bytes;
    bool bInstalled;
};

// The first line has to be the tag, byte for byte and in its case, once blanks and carriage
// returns at its end are dropped. A tab isn't dropped, and whatever follows the first line feed
// doesn't matter, so a marker with a check list after the tag still counts.
TEST(InstallMarkerTest, OnlyTheVersionTagCountsTrailingReturnsAndBlanksAside)
{
    const FMarkerCase Cases[] = {
        {"disc-v1.0\n", true},
        {"disc-v1.0", true},
        {"disc-v1.0\r\n", true},
        {"disc-v1.0   \n", true},
        {"disc-v1.0 \r \r\r\n", true},
        {"disc-v1.0\n0123  Maps/Entry.vxm\n", true},
        {"disc-v1.0\t\n", false},
        {"disc-v1.0x\n", false},
        {"disc-v1.0.1\n", false},
        {" disc-v1.0\n", false},
        {"DISC-V1.0\n", false},
        {"\ndisc-v1.0\n", false},
        {"", false},
    };
    FTempFolder Temp;
    const std::filesystem::path Marker = Temp.Path() / "Installed.sha1";
    for (const FMarkerCase& Case : Cases)
    {
        WriteWholeFile(Marker, Case.Bytes);
        // Printed with escapes, since the cases differ mostly in characters that can't be seen.
        EXPECT_EQ(IsGameDataInstalled(Marker), Case.bInstalled) << testing::PrintToString(std::string(Case.Bytes));
    }
    std::filesystem::remove(Marker);
    EXPECT_FALSE(IsGameDataInstalled(Marker));
    // A folder at the marker's path must read as "not installed" too, not as an error.
    std::filesystem::create_directory(Marker);
    EXPECT_FALSE(IsGameDataInstalled(Marker));
}

TEST(InstallMarkerTest, IsWrittenByteForByte)
{
    FTempFolder Temp;
    const std::filesystem::path Marker = Temp.Path() / "Installed.sha1";
    // Longer than one would expect of a leftover and ending in CR LF: if the old content weren't
    // cut off, its tail would show up in the comparison below.
    WriteWholeFile(Marker, "an older marker, longer than the new one, with CR LF\r\n\r\n");
    // Forty characters is the length of a SHA-1 in hex, followed by the two blanks of sha1sum's
    // format.
    const std::string Stamp = std::string(40, 'a') + "  Maps/Entry.vxm";
    ASSERT_TRUE(WriteInstallMarker(Marker, {Stamp, std::string(40, 'b') + "  int/Talk.int"}));
    EXPECT_EQ(ReadWholeFile(Marker), "disc-v1.0\n" + Stamp + "\n" + std::string(40, 'b') + "  int/Talk.int\n");
    // The missing folder isn't created for the marker; the write fails and says so.
    EXPECT_FALSE(WriteInstallMarker(Temp.Path() / "NoFolder" / "Installed.sha1", {}));
}

// A message box the entry asked for, recorded instead of shown. The defaulted comparison lets a
// test compare the whole list of boxes at once, which checks their number and order as well.
struct FMessageBox
{
    uint32_t Flags;
    std::string Text;
    bool operator==(const FMessageBox&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FMessageBox.
void PrintTo(const FMessageBox& Box, std::ostream* Out)
{
    *Out << "box " << Box.Flags << ": " << testing::PrintToString(Box.Text);
}

constexpr uint32_t ErrorBox = 0x10;
constexpr uint32_t InformationBox = 0x40;

// A game folder with the program's folder "System" in it, beside the disc's files.
class InstallEntryTest : public testing::Test
{
protected:
    FTempFolder Temp;
    // The paths build on one another and on Temp, so the order of these members matters.
    std::filesystem::path Game = Temp.Path() / "Game";
    std::filesystem::path System = Game / "System";
    std::filesystem::path Marker = System / "Installed.sha1";
    FTestDisc Disc{Temp.Path() / "Disc"};
    // SDL's dummy video driver lets the install window run on a machine without a display.
    FScopedHint Driver{SDL_HINT_VIDEO_DRIVER, "dummy"};
    std::vector<FMessageBox> Boxes;
    std::string Output; // standard output of the last run
    std::string Errors; // its standard error

    // The three files come to 3000 + 70000 + 13 = 73013 bytes, which the log reports as "0 MB".
    void SetUp() override
    {
        std::filesystem::create_directories(System);
        Disc.Add("Maps/Entry.vxm", RandomBytes(3000, 1));
        Disc.Add("System/Core.tpk", RandomBytes(70000, 2));
        Disc.Add("help/ReadMe.htm", "<html></html>");
    }

    // Runs the entry with the arguments after the program's path.
    bool Run(const std::vector<std::string>& Arguments, const std::string& Manifest)
    {
        std::vector<std::string> Strings = {(System / "Tarvex").string()};
        Strings.insert(Strings.end(), Arguments.begin(), Arguments.end());
        std::vector<char*> ArgV;
        // The pointers go into Strings, so they're taken only once it is complete; adding a string
        // later could move the others. The null pointer after the last one is what main's argument
        // array ends with, and it isn't part of the count passed on.
        for (std::string& Argument : Strings)
            ArgV.push_back(Argument.data());
        ArgV.push_back(nullptr);
        // A test may run the entry several times; the boxes are those of the last run, like Output
        // and Errors.
        Boxes.clear();
        FInstallEntryContext Context{System, Manifest, [this](uint32_t Flags, const std::string& Text) { Boxes.push_back({Flags, Text}); }};
        // Both captures have to be ended before the next run can start new ones, so nothing may
        // return between here and the two calls that fetch the text.
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        bool bInstalled = EnsureGameDataInstalled(Context, int(Strings.size()), ArgV.data());
        Errors = testing::internal::GetCapturedStderr();
        Output = testing::internal::GetCapturedStdout();
        // Checked after each run, successful or not: the global log pointer must not outlive the
        // call.
        EXPECT_EQ(GInstallLog, nullptr);
        return bInstalled;
    }

    // The manifest is taken at the time of the call. A test that spoils a file on the disc takes
    // its manifest beforehand and uses the other overload, or the manifest could match the spoiled
    // file.
    bool Run(const std::vector<std::string>& Arguments) { return Run(Arguments, Disc.Manifest()); }

    void WriteValidMarker() { WriteWholeFile(Marker, "disc-v1.0\n"); }

    std::string LogText() const { return ReadWholeFile(System / "Install.log"); }

    // The one box of a failed run, whose text is also the last message of the log and, as a
    // fatal error's, on standard error alone; nothing before it sounds like success.
    void ExpectFailure(uint32_t Flags, const std::string& Text)
    {
        // Compares the whole list, so a second box fails the test as much as a missing one.
        EXPECT_EQ(Boxes, (std::vector<FMessageBox>{{Flags, Text}}));
        EXPECT_THAT(LogText(), testing::EndsWith(Text + "\n"));
        EXPECT_EQ(Errors, "Install: " + Text + "\n");
        EXPECT_THAT(Output, Not(HasSubstr(Text)));
        for (const char* Success : {"Installed and checked", "The install took"})
            EXPECT_THAT(LogText(), Not(HasSubstr(Success)));
    }

    // "<path> is not there", the failure of a candidate that doesn't exist.
    std::string NotThere(const std::string& Path) const { return "The game's data can't be installed:\n\n" + Path + " is not there\n"; }

    // Checks a successful run from all sides: no box, a log of exactly three lines, each file
    // equal to the disc's, and a marker that an independent tool accepts. The exact line count
    // also catches text left over from an earlier log.
    void ExpectInstalledFrom(const std::string& Described)
    {
        EXPECT_EQ(Boxes, std::vector<FMessageBox>{});
        std::vector<std::string> Lines;
        std::istringstream Log(LogText());
        for (std::string Line; std::getline(Log, Line);)
            Lines.push_back(Line);
        ASSERT_EQ(Lines.size(), 3u) << LogText();
        EXPECT_EQ(Lines[0], "Installing 3 files (0 MB) from " + Described);
        EXPECT_EQ(Lines[1], "Installed and checked 3 files");
        // MatchesRegex has to match the whole line; only the number of seconds may vary, always
        // with six decimals.
        EXPECT_THAT(Lines[2], testing::MatchesRegex("The install took [0-9]+\\.[0-9]{6} seconds"));
        for (const auto& [Path, Bytes] : Disc.Files())
            EXPECT_TRUE(ReadWholeFile(Game / Path) == Bytes) << Path;

        // The marker's lines after the first are sha1sum's own check list of the game folder.
        std::string MarkerText = ReadWholeFile(Marker);
        EXPECT_TRUE(MarkerText.starts_with("disc-v1.0\n")) << MarkerText;
        int ExitCode = 0;
        // tail drops the tag line, and sha1sum runs inside the game folder because the marker's
        // paths are relative to it. The exit code is that of the pipeline's last part, so it is
        // sha1sum's verdict.
        std::string Checked = RunTool("tail -n +2 " + ShellQuote(Marker.string()) + " | (cd " + ShellQuote(Game.string()) + " && sha1sum -c --strict) 2>&1", &ExitCode);
        EXPECT_EQ(ExitCode, 0) << Checked;
        // The list is in the order of names without regard to case; by bytes, "help" would come
        // after "System".
        EXPECT_EQ(Checked, "help/ReadMe.htm: OK\nMaps/Entry.vxm: OK\nSystem/Core.tpk: OK\n");
    }
};

TEST_F(InstallEntryTest, ValidMarkerGoesOnWithoutLogOrBox)
{
    WriteValidMarker();
    // Neither argument is an install option, so the marker alone decides.
    EXPECT_TRUE(Run({"-log", "Entry.vxm"}));
    EXPECT_EQ(Output, "");
    EXPECT_EQ(Boxes, std::vector<FMessageBox>{});
    EXPECT_FALSE(std::filesystem::exists(System / "Install.log"));
}

// One command line and the path it should lead to. The cases need no real image, because a path
// that doesn't exist is named in the failure, which shows what the entry made of the option.
struct FOptionCase
{
    const char* Name;
    std::vector<std::string> Arguments; // "@" stands for the folder of missing paths
    const char* Named; // the candidate that the failure names, relative to that folder; null: the entry goes on
};

void PrintTo(const FOptionCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class InstallOptionTest : public InstallEntryTest, public testing::WithParamInterface<FOptionCase>
{
};

// With a valid marker, a run either goes on or tries the path that the option gives: a
// missing one, so that the failure names it.
TEST_P(InstallOptionTest, ChoosesTheInstallPath)
{
    const std::string Missing = (Temp.Path() / "Missing").string() + "/";
    std::vector<std::string> Arguments;
    for (std::string Argument : GetParam().Arguments)
    {
        // Only the first "@" is replaced. Missing ends in a slash, so "-install=@image.iso"
        // becomes "-install=<temp>/Missing/image.iso".
        if (size_t At = Argument.find('@'); At != std::string::npos)
            Argument.replace(At, 1, Missing);
        Arguments.push_back(Argument);
    }
    WriteValidMarker();
    bool bInstalled = Run(Arguments);
    // No path was chosen, so the valid marker let the entry go on quietly.
    if (!GetParam().Named)
    {
        EXPECT_TRUE(bInstalled);
        EXPECT_EQ(Output, "");
        EXPECT_EQ(Errors, "");
        return;
    }
    EXPECT_FALSE(bInstalled);
    // The lone quote has no "@" in its argument, so the failure names it as it stands, without the
    // folder in front.
    ExpectFailure(ErrorBox, NotThere(GetParam().Named[0] == '"' ? GetParam().Named : Missing + GetParam().Named));
    EXPECT_TRUE(IsGameDataInstalled(Marker)); // no source, so nothing was begun
}

// The option's name is matched in any case but only with a leading "-" and its "=", and its value
// has to be in the same argument. The last option given wins. Quotes around the value are taken
// off as a pair, so a single one stays part of the path. The function at the end names each test
// after its case; such names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Options, InstallOptionTest,
                         testing::Values(FOptionCase{"LowerCase", {"-install=@image.iso"}, "image.iso"},
                                         FOptionCase{"UpperCase", {"-INSTALL=@image.iso"}, "image.iso"},
                                         FOptionCase{"MixedCase", {"-log", "-InStAlL=@image.iso", "Entry.vxm"}, "image.iso"},
                                         FOptionCase{"LastOneWins", {"-install=@first.iso", "-install=@last.iso"}, "last.iso"},
                                         FOptionCase{"QuotesStripped", {"-install=\"@quoted.iso\""}, "quoted.iso"},
                                         FOptionCase{"LoneQuoteKept", {"-install=\""}, "\""},
                                         FOptionCase{"SlashIgnored", {"/install=@image.iso"}, nullptr},
                                         FOptionCase{"EmptyValueIsNone", {"-install="}, nullptr},
                                         FOptionCase{"ValueMustNotBeApart", {"-install=", "@image.iso"}, nullptr},
                                         FOptionCase{"NoBlankBefore", {" -install=@image.iso"}, nullptr},
                                         FOptionCase{"WithoutEqualsSign", {"-install", "@image.iso"}, nullptr}),
                         [](const testing::TestParamInfo<FOptionCase>& Info) { return std::string(Info.param.Name); });

// Calls the entry directly, since Run puts its own program path first. The path here looks like an
// option for a missing image, and following it would give a box and a false result.
TEST_F(InstallEntryTest, ProgramPathIsNoOption)
{
    WriteValidMarker();
    std::string Program = "-install=" + (Temp.Path() / "Missing.iso").string();
    char* ArgV[] = {Program.data(), nullptr};
    FInstallEntryContext Context{System, Disc.Manifest(), [this](uint32_t Flags, const std::string& Text) { Boxes.push_back({Flags, Text}); }};
    EXPECT_TRUE(EnsureGameDataInstalled(Context, 1, ArgV));
    EXPECT_EQ(Boxes, std::vector<FMessageBox>{});
}

TEST_F(InstallEntryTest, NoImageInTheGameFolderAsksForOne)
{
    // Three near misses that must not be taken for an image: a folder with the right extension, a
    // file with another one, and a file whose whole name is "iso".
    std::filesystem::create_directories(Game / "x.iso");
    WriteWholeFile(Game / "image.bin", "not an .iso");
    WriteWholeFile(Game / "iso", "no extension");
    // An empty value counts as no option, so the search of the game folder still takes place.
    EXPECT_FALSE(Run({"-install="}));
    ExpectFailure(InformationBox, "The game's data has to be installed from your retail CD-ROM first.\n\nPut an image of the disc (a .iso file) in " + Game.string() +
                                      " and start the game again, or start it with -install=<path>, the path of the image, of the disc's drive, or of a copy of its files.");
    EXPECT_EQ(LogText(), Boxes.at(0).Text + "\n");
    EXPECT_FALSE(std::filesystem::exists(Marker));
}

TEST_F(InstallEntryTest, ImagesAreTriedInCodeUnitOrder)
{
    // 40000 bytes reach past the place where an ISO 9660 image has its first volume descriptor
    // (sector 16, at 16 * 2048 = 32768), so the files are refused for their content, not for being
    // short.
    for (const char* Name : {"b.iso", "a.iso", "D.ISO", "A.iso", "c.Iso"})
        WriteWholeFile(Game / Name, std::string(40000, Name[0]));
    // A folder among the candidates; the expected text has no line for it.
    std::filesystem::create_directories(Game / "B.iso");
    WriteWholeFile(Game / "C.txt", "no image");
    EXPECT_FALSE(Run({}));
    std::string Expected = "The game's data can't be installed:\n\n";
    // Capitals come first in code unit order: 'A' is 65, 'D' 68, 'a' 97, 'b' 98 and 'c' 99. The
    // extension counts in any case.
    for (const char* Name : {"A.iso", "D.ISO", "a.iso", "b.iso", "c.Iso"})
        Expected += (Game / Name).string() + " is not an ISO 9660 image (a .bin, .mdf or .nrg image has to be made into a .iso first)\n";
    ExpectFailure(ErrorBox, Expected);
}

TEST_F(InstallEntryTest, GoodImageAfterABadOneIsUsedWithoutNamingTheBadOne)
{
    // Sorts before B.iso, so it is tried and refused first.
    WriteWholeFile(Game / "A.iso", std::string(40000, 'A'));
    ASSERT_TRUE(MakeIsoImage(Disc.Path(), Game / "B.iso"));
    ASSERT_TRUE(Run({}));
    ExpectInstalledFrom((Game / "B.iso").string() + " (ISO 9660 image, Joliet names)");
    EXPECT_THAT(Output, Not(HasSubstr("A.iso")));
    EXPECT_THAT(LogText(), Not(HasSubstr("A.iso")));
}

TEST_F(InstallEntryTest, InstallsFromAQuotedFolderEvenOverAValidMarker)
{
    WriteValidMarker();
    // ExpectInstalledFrom wants three lines in the log, so this one has to be gone after the run.
    WriteWholeFile(System / "Install.log", "the log of an earlier attempt\n");
    ASSERT_TRUE(Run({"-install=\"" + Disc.Path().string() + "\""}));
    ExpectInstalledFrom(Disc.Path().string() + " (directory)");
}

TEST_F(InstallEntryTest, FailedRunLeavesNoMarker)
{
    WriteValidMarker();
    // Taken before the file is changed, so it still lists the good file's hash.
    const std::string Manifest = Disc.Manifest();
    WriteWholeFile(Disc.Path() / "System/Core.tpk", "another version of the file");
    EXPECT_FALSE(Run({"-install=" + Disc.Path().string()}, Manifest));
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0].Flags, ErrorBox);
    EXPECT_THAT(Boxes[0].Text, testing::StartsWith("The game's data could not be installed.\n\nSystem/Core.tpk on " + Disc.Path().string() +
                                                   " (directory) is not the file of retail disc disc-v1.0 (its SHA-1 is "));
    // The box ends in a hash this test doesn't work out, so its own text is passed on; this checks
    // that the log and standard error say the same.
    ExpectFailure(ErrorBox, Boxes[0].Text);
    // The marker was valid before the run. Once an install has begun it must go, or a
    // half-replaced game would pass for installed at the next start.
    EXPECT_FALSE(std::filesystem::exists(Marker));
}

TEST_F(InstallEntryTest, MarkerThatCantBeWrittenFailsTheInstall)
{
    // Makes the marker's path a folder, and one that isn't empty, so that no file can take its
    // place.
    WriteWholeFile(Marker / "in-the-way", "a folder where the marker goes");
    // The log is there before the tree is listed, so the one this run writes adds no new entry to
    // it.
    WriteWholeFile(System / "Install.log", "the log of an earlier attempt\n");
    const std::vector<std::string> Before = ListTree(Game);
    EXPECT_FALSE(Run({"-install=" + Disc.Path().string()}));
    // The files were installed and checked before the marker failed: the one success line stays.
    EXPECT_EQ(Boxes, (std::vector<FMessageBox>{{ErrorBox, "The game's data could not be installed.\n\nCan't write " + Marker.string() + "."}}));
    EXPECT_EQ(Errors, "Install: " + Boxes.at(0).Text + "\n");
    EXPECT_THAT(LogText(), Not(HasSubstr("The install took")));
    EXPECT_FALSE(IsGameDataInstalled(Marker));
    EXPECT_EQ(ListTree(Game), Before);
}

// A run that fails late takes away every file and folder it made and leaves what the game
// folder held: the folders it found, a file it found (replaced by the checked copy) and files
// of its own.
TEST_F(InstallEntryTest, FailedRunLeavesNothingItMade)
{
    // Covers the kinds of folder a run can meet: "Maps" and "help" exist already, "Maps/Deep/Er"
    // is new inside an old one, and "Music/Ambient" is new from the top.
    FTestDisc Late(Temp.Path() / "Late");
    Late.Add("help/ReadMe.htm", "<html></html>");
    Late.Add("Maps/Entry.vxm", RandomBytes(3000, 1));
    Late.Add("Maps/Deep/Er/Inner.vxm", RandomBytes(300, 4));
    Late.Add("Music/Ambient/Song.umx", RandomBytes(5000, 5));
    Late.Add("System/Core.tpk", RandomBytes(70000, 2));
    const std::string Manifest = Late.Manifest();
    WriteWholeFile(Late.Path() / "System/Core.tpk", "another version of the file"); // the last to be copied
    WriteWholeFile(Game / "Maps/Mine.vxm", "the user's own map");
    WriteWholeFile(Game / "help/ReadMe.htm", "an older read-me");
    WriteWholeFile(System / "Install.log", "the log of an earlier attempt\n");
    const std::vector<std::string> Before = ListTree(Game);

    EXPECT_FALSE(Run({"-install=" + Late.Path().string()}, Manifest));
    ASSERT_EQ(Boxes.size(), 1u);
    ExpectFailure(ErrorBox, Boxes[0].Text);
    EXPECT_EQ(ListTree(Game), Before);
    EXPECT_EQ(ReadWholeFile(Game / "Maps/Mine.vxm"), "the user's own map");
    // The tree's names are the same as before, but this file keeps the new content, because its
    // checked copy had already replaced the old one.
    EXPECT_EQ(ReadWholeFile(Game / "help/ReadMe.htm"), "<html></html>");
}

TEST_F(InstallEntryTest, LogThatCantBeOpenedLeavesStandardOutput)
{
    // A folder where the log file goes keeps it from being opened; the install must succeed all
    // the same.
    std::filesystem::create_directories(System / "Install.log");
    ASSERT_TRUE(Run({"-install=" + Disc.Path().string()}));
    EXPECT_THAT(Output, testing::StartsWith("Install: Installing 3 files (0 MB) from "));
    EXPECT_TRUE(IsGameDataInstalled(Marker));
}

// A build without a manifest says so first, whatever else is missing, and touches nothing.
TEST_F(InstallEntryTest, RunWithoutManifestSaysSoFirst)
{
    // No source at all, a good one and a missing one: all three must give the same message.
    const std::vector<std::vector<std::string>> Runs = {{}, {"-install=" + Disc.Path().string()}, {"-install=" + (Temp.Path() / "Missing.iso").string()}};
    WriteWholeFile(System / "Install.log", "the log of an earlier attempt\n");
    for (const std::vector<std::string>& Arguments : Runs)
    {
        const std::vector<std::string> Before = ListTree(Game);
        EXPECT_FALSE(Run(Arguments, "no manifest line\n"));
        ExpectFailure(ErrorBox, std::string("The game's data can't be installed.\n\n") + InstallNoManifestText);
        EXPECT_EQ(LogText(), Boxes.at(0).Text + "\n");
        EXPECT_EQ(ListTree(Game), Before);
    }
    EXPECT_THAT(InstallNoManifestText, HasSubstr("-DTARVEX_INSTALL_MANIFEST=<file>"));
}

// The user closes the window before the install is through. The only file goes into a named
// pipe in place of its ".part" file, and the pipe's opening waits until the window's loop has
// taken the close request, so the cancel always comes in time.
TEST_F(InstallEntryTest, ClosingTheWindowCancelsTheInstall)
{
    // There to be removed: the cancelled run must not leave it behind.
    WriteValidMarker();
    FTestDisc Small(Temp.Path() / "Small");
    Small.Add("Maps/Entry.vxm", RandomBytes(3000, 3));
    std::filesystem::create_directories(Game / "Maps");
    const std::filesystem::path Pipe = Game / "Maps/Entry.vxm.part";
    ASSERT_EQ(mkfifo(Pipe.c_str(), 0600), 0);

    ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_EVENTS)) << SDL_GetError(); // keeps the queue across the window's life
    int Reader = -1;
    std::thread Closer([&] {
        EXPECT_TRUE(PushEventAndWaitUntilTaken(SDL_EVENT_WINDOW_CLOSE_REQUESTED));
        // Opening the reading end without blocking returns at once, while the installer's open for
        // writing waits until there is a reader. This line therefore lets the install go on, and
        // it comes after the wait, when the close request has been taken.
        Reader = open(Pipe.c_str(), O_RDONLY | O_NONBLOCK);
    });
    bool bInstalled = Run({"-install=" + Small.Path().string()}, Small.Manifest());
    // Joined before Reader is looked at, since the thread sets it. The reading end stays open
    // until the run is over, so that writing to the pipe doesn't fail for want of a reader.
    Closer.join();
    if (Reader >= 0)
        close(Reader);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);

    EXPECT_FALSE(bInstalled);
    ExpectFailure(ErrorBox, "The game's data could not be installed.\n\nThe installation was stopped.");
    EXPECT_THAT(LogText(), testing::StartsWith("Installing 1 files (0 MB) from "));
    EXPECT_FALSE(std::filesystem::exists(Marker));
    // Neither the finished file nor its folder's removal may result from a cancel: the file was
    // never completed, and the folder was there before the run.
    EXPECT_FALSE(std::filesystem::exists(Game / "Maps/Entry.vxm"));
    EXPECT_TRUE(std::filesystem::exists(Game / "Maps")); // the test's own
}
} // namespace
