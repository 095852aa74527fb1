/*
 * Runs whole installs from a disc folder or an ISO image made for the test, and compares the error
 * text, the printed log, the byte counts, the stamp lines and the files left in the game folder. A
 * test of a run adds the expected bytes with AddContent, places them under Disc, either as they
 * are or packed into cabinets, and then opens the source. The manifest comes from Content and not
 * from Disc, so a test can let the two differ on purpose. A wrapping source lets tests cancel or
 * fail an install at a chosen read. The last tests call SetStatus and ResolveInstallPath without a
 * run.
 */
#include "CabinetTestSupport.h"
#include "InstallTestSupport.h"
#include "Run/VoInstall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint64_t Megabyte = 1048576;

// Files over a megabyte: a random block repeated, quicker to make than random bytes throughout.
// Its length is prime, so the copy blocks never line up with it.
std::string LargeBytes(size_t Count, uint32_t Seed)
{
    // 65521 is the largest prime below 65536. It shares no factor with a block size that is a
    // power of two, so a copy that repeated or skipped a block would give other bytes and another
    // digest.
    std::string Block = RandomBytes(65521, Seed);
    std::string Bytes;
    // Adds whole blocks until there is enough, then cuts the rest: 1572871 bytes take 25 blocks
    // (1638025 bytes), as 24 give just 1572504. A Count of 0 gives an empty string.
    while (Bytes.size() < Count)
        Bytes += Block;
    Bytes.resize(Count);
    return Bytes;
}

// Hands everything on to another source and shows each read of a file to a watcher first,
// which may fail it. Paths are those the run or the cabinet access asked for.
class FWatchedSource : public FInstallSource
{
public:
    using FOnRead = std::function<bool(const std::string& Path, uint64_t Offset)>;

    // Keeps a reference to InInner, which has to outlive this object. The callback is moved in and
    // owned here.
    FWatchedSource(FInstallSource& InInner, FOnRead InOnRead) : Inner(InInner), OnRead(std::move(InOnRead)) {}

    bool ListFiles(const std::string& Path, std::vector<FSourceEntry>& Entries) override { return Inner.ListFiles(Path, Entries); }
    std::string Describe() const override { return Inner.Describe(); }

    std::unique_ptr<FSourceFile> OpenFile(const std::string& Path) override
    {
        // The inner source is asked first, so a path it doesn't have stays a null result and the
        // watcher isn't called for it.
        std::unique_ptr<FSourceFile> File = Inner.OpenFile(Path);
        if (!File)
            return nullptr;
        return std::make_unique<FWatchedFile>(std::move(File), Path, OnRead);
    }

private:
    class FWatchedFile : public FSourceFile
    {
    public:
        FWatchedFile(std::unique_ptr<FSourceFile> InFile, std::string InPath, const FOnRead& InOnRead)
            : File(std::move(InFile)), Path(std::move(InPath)), OnRead(InOnRead)
        {
        }
        // Not shown to the watcher: a file whose reads will fail still reports its full size.
        uint64_t Size() const override { return File->Size(); }
        uint64_t Read(uint64_t Offset, void* Buffer, uint64_t Count) override
        {
            // When the watcher says no, the caller gets 0 bytes, as from a failed read, and the
            // inner file isn't touched.
            return OnRead(Path, Offset) ? File->Read(Offset, Buffer, Count) : 0;
        }

    private:
        std::unique_ptr<FSourceFile> File;
        std::string Path;
        // Refers to the callback inside the FWatchedSource that opened the file, so the file has
        // to be gone before that source is.
        const FOnRead& OnRead;
    };

    FInstallSource& Inner;
    FOnRead OnRead;
};

// Holds the folders and the source of one test. Nothing here creates Game, so a test can check
// that a run which failed early hasn't created it either.
class InstallRunTest : public testing::Test
{
protected:
    // Has to stay the first member: the paths below are built from it, and being destroyed last it
    // deletes the folder after Source is gone.
    FTempFolder Temp;
    std::filesystem::path Content = Temp.Path() / "Content"; // the disc's files in the manifest's spelling
    // What the install reads. Spelling and bytes may differ from those in Content.
    std::filesystem::path Disc = Temp.Path() / "Disc";
    std::filesystem::path Game = Temp.Path() / "Game";
    std::unique_ptr<FInstallSource> Source;
    std::string Log; // standard output of the last run

    // The bytes by manifest path. A map keeps its elements in place, so a reference from ContentOf
    // stays valid while other files are added.
    std::map<std::string, std::string> Contents;

    void AddContent(const std::string& Path, const std::string& Bytes)
    {
        WriteWholeFile(Content / Path, Bytes);
        Contents[Path] = Bytes;
    }
    // at() throws for a path that was not added, so a mistyped path ends the test instead of
    // yielding an empty file.
    const std::string& ContentOf(const std::string& Path) { return Contents.at(Path); }

    // Puts a file of Content on the disc, spelled as DiscPath.
    void PutOnDisc(const std::string& Path, const std::string& DiscPath) { WriteWholeFile(Disc / DiscPath, ContentOf(Path)); }

    // The manifest that sha1sum makes of the Content files.
    std::string Manifest(const std::vector<std::string>& Paths)
    {
        // The cd makes sha1sum print paths relative to Content, the form the manifest needs. After
        // "--" no path is taken for an option.
        std::string CommandLine = "cd " + ShellQuote(Content.string()) + " && sha1sum --";
        for (const std::string& Path : Paths)
            CommandLine += " " + ShellQuote(Path);
        int ExitCode = 0;
        std::string Text = RunTool(CommandLine, &ExitCode);
        EXPECT_EQ(ExitCode, 0) << CommandLine;
        return Text;
    }

    static std::string Sha1Of(const std::filesystem::path& File)
    {
        // A line of sha1sum starts with the digest, 40 hex digits.
        return RunTool("sha1sum " + ShellQuote(File.string())).substr(0, 40);
    }

    // ASSERT_NE needs a function that returns void, so the result goes into Source, replacing that
    // of an earlier call.
    void OpenSource(const std::filesystem::path& Path)
    {
        std::string ErrorText;
        Source = OpenInstallSource(Path, ErrorText);
        ASSERT_NE(Source, nullptr) << ErrorText;
    }

    bool Run(FInstall& Install)
    {
        // The capture covers just this call, so Log holds the output of one run even where a test
        // makes two.
        testing::internal::CaptureStdout();
        bool bResult = Install.Install();
        Log = testing::internal::GetCapturedStdout();
        return bResult;
    }

    // What the marker is checked with: its lines after the version, fed to sha1sum -c in the game folder.
    void ExpectStampsCheck(const FInstall& Install)
    {
        std::string Marker = std::string(InstallVersionTag) + "\n";
        for (const std::string& Line : Install.StampLines)
            Marker += Line + "\n";
        // The marker lies beside Game and not in it, so GameFiles doesn't list it.
        std::filesystem::path MarkerPath = Temp.Path() / "Installed.sha1";
        WriteWholeFile(MarkerPath, Marker);
        int ExitCode = 0;
        // tail starts at the second line, past the version tag. sha1sum runs inside Game because
        // the stamp paths are relative to it, and as the last command of the pipe it sets the exit
        // code. Its complaints are merged into the output for the failure message.
        std::string Output = RunTool("tail -n +2 " + ShellQuote(MarkerPath.string()) + " | (cd " + ShellQuote(Game.string()) + " && sha1sum -c) 2>&1", &ExitCode);
        EXPECT_EQ(ExitCode, 0) << Output;
    }

    static std::vector<std::string> StampPaths(const FInstall& Install)
    {
        std::vector<std::string> Paths;
        // A stamp line is laid out like one of sha1sum: 40 digits, two characters between, then
        // the path from index 42 on.
        for (const std::string& Line : Install.StampLines)
            Paths.push_back(Line.substr(42));
        return Paths;
    }

    // Every file under the game folder, sorted, ".part" files included.
    std::vector<std::string> GameFiles()
    {
        std::vector<std::string> Files;
        std::error_code Error;
        // With the error code a missing Game gives an empty list instead of an exception.
        for (std::filesystem::recursive_directory_iterator Entry(Game, Error), End; !Error && Entry != End; Entry.increment(Error))
            if (Entry->is_regular_file())
                Files.push_back(Entry->path().lexically_relative(Game).generic_string());
        // Sorts by byte value, capitals before small letters, so "help" comes after "System" here,
        // while the stamps in the first test have it before "Maps".
        std::sort(Files.begin(), Files.end());
        return Files;
    }
};

TEST_F(InstallRunTest, PlainFilesOnlyNeverOpenTheCabinets)
{
    AddContent("Maps/Entry.vxm", RandomBytes(3000, 1));
    AddContent("System/Core.tpk", LargeBytes(Megabyte + Megabyte / 2 + 7, 2)); // more than one copy block
    AddContent("help/ReadMe.htm", "<html></html>");
    // The disc's spellings differ from the manifest's in case. The files have to be found all the
    // same and be written in the manifest's spelling.
    PutOnDisc("Maps/Entry.vxm", "MAPS/entry.VXM");
    PutOnDisc("System/Core.tpk", "system/core.tpk");
    PutOnDisc("help/ReadMe.htm", "Help/README.HTM");
    WriteWholeFile(Disc / "data1.hdr", "no cabinet header: the run fails if it opens this");
    OpenSource(Disc);

    FInstall Install(Source.get(), Game, Manifest({"Maps/Entry.vxm", "System/Core.tpk", "help/ReadMe.htm"}));
    ASSERT_TRUE(Run(Install)) << Install.Error;
    // The total is 1575884 bytes, a little over 1.5 MB, and shows as 1 MB: the number is cut, not
    // rounded.
    EXPECT_EQ(Log, "Install: Installing 3 files (1 MB) from " + Source->Describe() + "\nInstall: Installed and checked 3 files\n");
    EXPECT_EQ(StampPaths(Install), (std::vector<std::string>{"help/ReadMe.htm", "Maps/Entry.vxm", "System/Core.tpk"}));
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"Maps/Entry.vxm", "System/Core.tpk", "help/ReadMe.htm"}));
    // 13 is the length of the small HTML text.
    EXPECT_EQ(Install.BytesTotal, 3000 + Megabyte + Megabyte / 2 + 7 + 13);
    EXPECT_EQ(Install.BytesCopied, Install.BytesTotal);
    // The status still names the last file in the order of the stamps.
    EXPECT_STREQ(Install.Status, "System/Core.tpk");
    ExpectStampsCheck(Install);
}

// The parameter chooses the source: false reads the Disc folder itself, true an ISO image made
// from it.
class InstallFromCabinetsTest : public InstallRunTest, public testing::WithParamInterface<bool>
{
};

// Some files lie on the disc directly, the rest in its cabinets, which also hold a file of
// the same key as a direct one, a file twice and a file that the manifest doesn't list.
TEST_P(InstallFromCabinetsTest, TakesPlainFilesFirstAndTheRestFromTheCabinets)
{
    bool bImage = GetParam();
    AddContent("Maps/A.vxm", RandomBytes(5000, 3));
    AddContent("Maps/B.vxm", RandomBytes(90000, 4));
    AddContent("Sounds/Wind.tqx", RandomBytes(20000, 5));
    AddContent("int/Talk.int", "[Talk]\r\n");
    PutOnDisc("Maps/A.vxm", "Maps/A.vxm");
    // The manifest has the digests of the Content files, so taking the cabinet's A.vxm or the
    // second Wind.tqx would fail the run. The folders and names vary in case to show that they are
    // matched without regard to it.
    MakeCabinetSet(Disc, {
                             {"MAPS", "", "b.VXM", ContentOf("Maps/B.vxm")},
                             {"Maps", "", "A.vxm", "the direct file wins over this one"},
                             {"Sounds", "", "Wind.tqx", ContentOf("Sounds/Wind.tqx")},
                             {"SOUNDS", "", "wind.tqx", "the first of two wins"},
                             {"int", "", "Talk.int", ContentOf("int/Talk.int")},
                             {"Extra", "", "Unlisted.bin", "not in the manifest"},
                         },
                   "--volumes 2");
    std::filesystem::path SourcePath = Disc;
    if (bImage)
    {
        // The skip leaves this test alone; the folder case doesn't need xorriso and still runs.
        if (!HasTool("xorriso"))
        {
            GTEST_SKIP() << "no xorriso";
        }
        SourcePath = Temp.Path() / "disc.iso";
        int ExitCode = 0;
        // Has to come after the plain files and the cabinets are in Disc, since the image is a
        // copy of that folder. -no_rc keeps a user's xorriso startup files from changing the
        // result.
        RunTool("xorriso -no_rc -outdev " + ShellQuote(SourcePath.string()) + " -- -joliet on -map " + ShellQuote(Disc.string()) + " / 2>&1", &ExitCode);
        ASSERT_EQ(ExitCode, 0);
    }
    OpenSource(SourcePath);

    FInstall Install(Source.get(), Game, Manifest({"Maps/A.vxm", "Maps/B.vxm", "Sounds/Wind.tqx", "int/Talk.int"}));
    ASSERT_TRUE(Run(Install)) << Install.Error;
    // The 6 counts each entry of the cabinets, the repeated and the unlisted one included, while 4
    // is the number of manifest files. Their 115008 bytes are less than a megabyte and show as 0
    // MB.
    EXPECT_EQ(Log, "Install: The cabinets hold 6 files\nInstall: Installing 4 files (0 MB) from " + Source->Describe() +
                       "\nInstall: Installed and checked 4 files\n");
    EXPECT_EQ(StampPaths(Install), (std::vector<std::string>{"Maps/A.vxm", "Maps/B.vxm", "Sounds/Wind.tqx", "int/Talk.int"}));
    // Compares with == inside EXPECT_TRUE so that a failure prints the path and not thousands of
    // random bytes.
    for (const char* Path : {"Maps/A.vxm", "Maps/B.vxm", "Sounds/Wind.tqx", "int/Talk.int"})
        EXPECT_TRUE(ReadWholeFile(Game / Path) == ContentOf(Path)) << Path;
    EXPECT_EQ(Install.BytesCopied, 5000u + 90000 + 20000 + 8);
    ExpectStampsCheck(Install);
}

INSTANTIATE_TEST_SUITE_P(Sources, InstallFromCabinetsTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& Info) { return Info.param ? "IsoImage" : "Folder"; });

// Two files are missing. The error names Maps/Missing.vxm although Maps/Zed.vxm stands before it
// in the manifest, so the files are looked up in sorted order.
TEST_F(InstallRunTest, MissingFileFailsBeforeAnythingIsCopied)
{
    for (const char* Path : {"Maps/A.vxm", "Maps/Zed.vxm", "Maps/Missing.vxm"})
        AddContent(Path, Path);
    PutOnDisc("Maps/A.vxm", "Maps/A.vxm");
    // The cabinets are there and readable, so the search gets through both places before the run
    // gives up.
    MakeCabinetSet(Disc, {{"Maps", "", "Other.vxm", "other"}});
    OpenSource(Disc);

    FInstall Install(Source.get(), Game, Manifest({"Maps/A.vxm", "Maps/Zed.vxm", "Maps/Missing.vxm"}));
    EXPECT_FALSE(Run(Install));
    EXPECT_EQ(Install.Error, Source->Describe() + " has no Maps/Missing.vxm. Is it the game's disc, version disc-v1.0?");
    // No "Installing" line: the run ends before it announces the copying, with no total set.
    EXPECT_EQ(Log, "Install: The cabinets hold 1 files\n");
    EXPECT_FALSE(std::filesystem::exists(Game));
    EXPECT_EQ(Install.BytesTotal, 0u);
}

// B isn't on the disc directly, which sends the run to the cabinets, and there is no data1.hdr.
// The error is about the cabinets and doesn't name B.
TEST_F(InstallRunTest, CabinetsThatCantBeReadFailTheRun)
{
    AddContent("Maps/A.vxm", "a");
    AddContent("Maps/B.vxm", "b");
    PutOnDisc("Maps/A.vxm", "Maps/A.vxm");
    OpenSource(Disc);

    FInstall Install(Source.get(), Game, Manifest({"Maps/A.vxm", "Maps/B.vxm"}));
    EXPECT_FALSE(Run(Install));
    EXPECT_EQ(Install.Error, Source->Describe() + ": its InstallShield cabinets (data1.hdr) can't be read. Is it the game's disc?");
    EXPECT_FALSE(std::filesystem::exists(Game));
}

TEST_F(InstallRunTest, WrongDigestKeepsTheFilesBeforeIt)
{
    for (const char* Path : {"Maps/A.vxm", "Maps/B.vxm", "Maps/C.vxm"})
    {
        // Path[5] is the letter of the file name, so the three files get the seeds 65, 66 and 67
        // and differ from each other.
        AddContent(Path, RandomBytes(4000, Path[5]));
        PutOnDisc(Path, Path);
    }
    // Changes the disc's copy alone. The manifest is made from Content and keeps the digest of the
    // first bytes.
    WriteWholeFile(Disc / "Maps/B.vxm", "another version of B");
    OpenSource(Disc);

    FInstall Install(Source.get(), Game, Manifest({"Maps/A.vxm", "Maps/B.vxm", "Maps/C.vxm"}));
    EXPECT_FALSE(Run(Install));
    EXPECT_EQ(Install.Error, "Maps/B.vxm on " + Source->Describe() + " is not the file of retail disc disc-v1.0 (its SHA-1 is " + Sha1Of(Disc / "Maps/B.vxm") +
                                 ", not " + Sha1Of(Content / "Maps/B.vxm") +
                                 "). The image may be damaged, or of another version of the disc, which isn't supported yet.");
    // A was finished before the failure and stays, with its stamp. B leaves neither a file nor a
    // ".part" file, and C isn't reached.
    EXPECT_EQ(GameFiles(), std::vector<std::string>{"Maps/A.vxm"});
    EXPECT_EQ(StampPaths(Install), std::vector<std::string>{"Maps/A.vxm"});
}

TEST_F(InstallRunTest, ExistingSpellingsOfTheGameFolderAreKept)
{
    AddContent("Maps/Entry.vxm", "new entry");
    AddContent("Maps/New.vxm", "new map");
    PutOnDisc("Maps/Entry.vxm", "Maps/Entry.vxm");
    PutOnDisc("Maps/New.vxm", "Maps/New.vxm");
    WriteWholeFile(Game / "maps/ENTRY.vxm", "old entry");
    OpenSource(Disc);

    FInstall Install(Source.get(), Game, Manifest({"Maps/Entry.vxm", "Maps/New.vxm"}));
    ASSERT_TRUE(Run(Install)) << Install.Error;
    // The old file is overwritten under its old name. New.vxm has no older spelling of its own,
    // but goes into the folder that exists as "maps".
    EXPECT_EQ(GameFiles(), (std::vector<std::string>{"maps/ENTRY.vxm", "maps/New.vxm"}));
    EXPECT_EQ(ReadWholeFile(Game / "maps/ENTRY.vxm"), "new entry");
    // The stamps carry the spelling on disk; with the manifest's, sha1sum -c would not find the
    // files on a file system that tells case apart.
    EXPECT_EQ(StampPaths(Install), (std::vector<std::string>{"maps/ENTRY.vxm", "maps/New.vxm"}));
    ExpectStampsCheck(Install);
}

// Where the run is cancelled: before it copies anything, in the middle of a file read
// straight from the disc, or of one extracted from the cabinets.
enum class ECancelPoint
{
    BeforeTheFirstFile,
    InAPlainFile,
    InACabinetFile,
};

// GoogleTest finds this by its name and the type of its argument, and PrintToStringParamName makes
// the test names from it. The array has to keep the order of the enumerators, whose values are its
// indices.
void PrintTo(ECancelPoint Point, std::ostream* Out)
{
    const char* const Names[] = {"BeforeTheFirstFile", "InAPlainFile", "InACabinetFile"};
    *Out << Names[int(Point)];
}

class InstallCancelTest : public InstallRunTest, public testing::WithParamInterface<ECancelPoint>
{
};

TEST_P(InstallCancelTest, LeavesNoPartFileAndNoError)
{
    ECancelPoint Point = GetParam();
    AddContent("Maps/A.vxm", RandomBytes(1000, 6));
    AddContent("Maps/Big.vxm", LargeBytes(3 * Megabyte, 7));
    PutOnDisc("Maps/A.vxm", "Maps/A.vxm");
    if (Point == ECancelPoint::InACabinetFile)
        MakeCabinetSet(Disc, {{"Maps", "", "Big.vxm", ContentOf("Maps/Big.vxm")}}, "--stored");
    else
        PutOnDisc("Maps/Big.vxm", "Maps/Big.vxm");
    OpenSource(Disc);

    // The watcher needs the install and the install needs the watching source, so the pointer is
    // filled in once both exist and before the run starts.
    FInstall* Running = nullptr;
    const std::string Watched = Point == ECancelPoint::InACabinetFile ? "data1.cab" : "Maps/Big.vxm";
    FWatchedSource Watching(*Source, [&](const std::string& Path, uint64_t Offset) {
        // Cancels at the first read that starts a megabyte or more into the watched file. The read
        // itself still succeeds, so what stops the run is the flag and not a read error.
        if (Path == Watched && Offset >= Megabyte)
            Running->bCancel = true;
        return true;
    });
    FInstall Install(&Watching, Game, Manifest({"Maps/A.vxm", "Maps/Big.vxm"}));
    Running = &Install;
    Install.bCancel = Point == ECancelPoint::BeforeTheFirstFile;

    EXPECT_FALSE(Run(Install));
    // An empty error is what tells a cancelled run from a failed one, as both return false.
    EXPECT_EQ(Install.Error, "");
    // A.vxm is complete before the large file starts and stays. The large one must not leave a
    // ".part" file.
    std::vector<std::string> Expected = {"Maps/A.vxm"};
    if (Point == ECancelPoint::BeforeTheFirstFile)
        Expected.clear();
    EXPECT_EQ(GameFiles(), Expected);
    if (Point == ECancelPoint::InAPlainFile)
    {
        EXPECT_EQ(Install.BytesCopied, 1000 + Megabyte); // the block read before the cancel
    }
    // Holds for all three points. For the cabinet file there is no exact count, just this bound:
    // it has to stop before two of its three megabytes are copied.
    EXPECT_LT(Install.BytesCopied, 1000 + 2 * Megabyte);
}

INSTANTIATE_TEST_SUITE_P(Points, InstallCancelTest,
                         testing::Values(ECancelPoint::BeforeTheFirstFile, ECancelPoint::InAPlainFile, ECancelPoint::InACabinetFile),
                         testing::PrintToStringParamName());

// Makes two runs into the same game folder, one with a plain file that fails and one with a
// damaged cabinet file. Both give the same kind of message.
TEST_F(InstallRunTest, UnreadableFilesFailTheRun)
{
    AddContent("Maps/A.vxm", "a");
    AddContent("Maps/B.vxm", RandomBytes(70000, 8));
    AddContent("Maps/C.vxm", LargeBytes(2 * Megabyte, 9));
    PutOnDisc("Maps/A.vxm", "Maps/A.vxm");
    PutOnDisc("Maps/C.vxm", "Maps/C.vxm");
    MakeCabinetSet(Disc, {{"Maps", "", "B.vxm", ContentOf("Maps/B.vxm")}}, "--stored");
    // Finds where B's bytes lie in the cabinets while they are still intact. The byte flipped
    // later is 500 into its 70000, well inside the file's data.
    FStoredBytes Stored = FindStoredBytes(Disc, ContentOf("Maps/B.vxm"));
    OpenSource(Disc);

    // A read error in the middle of a plain file.
    FWatchedSource Failing(*Source, [](const std::string& Path, uint64_t Offset) { return Path != "Maps/C.vxm" || Offset == 0; });
    FInstall PlainRun(&Failing, Game, Manifest({"Maps/A.vxm", "Maps/C.vxm"}));
    EXPECT_FALSE(Run(PlainRun));
    EXPECT_EQ(PlainRun.Error, "Can't read Maps/C.vxm from " + Source->Describe() + ": the disc or its image is damaged.");
    EXPECT_EQ(GameFiles(), std::vector<std::string>{"Maps/A.vxm"});

    // Cabinet data that fails the library's check.
    FlipByte(Stored.Volume, Stored.Offset + 500);
    // Reads from Source directly, without the failing wrapper, so that the flipped byte is the one
    // cause of the error.
    FInstall CabinetRun(Source.get(), Game, Manifest({"Maps/A.vxm", "Maps/B.vxm"}));
    EXPECT_FALSE(Run(CabinetRun));
    EXPECT_EQ(CabinetRun.Error, "Can't read Maps/B.vxm from " + Source->Describe() + ": the disc or its image is damaged.");
    EXPECT_EQ(GameFiles(), std::vector<std::string>{"Maps/A.vxm"});
}

TEST_F(InstallRunTest, UnwritableGameFolderFailsTheRun)
{
    AddContent("Maps/A.vxm", "a");
    PutOnDisc("Maps/A.vxm", "Maps/A.vxm");
    OpenSource(Disc);

    // The folder is a file: no ".part" file can be made.
    WriteWholeFile(Game / "Maps", "a file where the folder goes");
    FInstall NoFolder(Source.get(), Game, Manifest({"Maps/A.vxm"}));
    EXPECT_FALSE(Run(NoFolder));
    EXPECT_EQ(NoFolder.Error, "Can't write " + PathToUtf8(Game / "Maps" / "A.vxm.part") + ".");

    // A folder holds the final name: the checked file can't be put in place.
    std::filesystem::remove(Game / "Maps");
    // Creates A.vxm as a folder with a file in it, and a file can't be renamed over a folder.
    WriteWholeFile(Game / "Maps/A.vxm/Inside.txt", "in the way");
    FInstall NoRename(Source.get(), Game, Manifest({"Maps/A.vxm"}));
    EXPECT_FALSE(Run(NoRename));
    // The path has no ".part" this time, which shows that writing worked and the last step failed.
    EXPECT_EQ(NoRename.Error, "Can't write " + PathToUtf8(Game / "Maps" / "A.vxm") + ".");
    // The ".part" file is gone and what stood in the way is untouched.
    EXPECT_EQ(GameFiles(), std::vector<std::string>{"Maps/A.vxm/Inside.txt"});
}

TEST_F(InstallRunTest, LaterManifestLinesReplaceEarlierOnes)
{
    AddContent("Maps/A.vxm", "a");
    PutOnDisc("Maps/A.vxm", "Maps/A.vxm");
    OpenSource(Disc);
    std::string Right = Manifest({"Maps/A.vxm"}).substr(0, 40);
    // The first three lines don't have the form of digest, two blanks and path, and are passed
    // over. The last two name the same file in different case. Had the earlier one counted, its
    // digest would not match and the run would fail.
    std::string Text = "x\n\nno two blanks here\n" + std::string(40, '0') + "  Maps/A.vxm\n" + Right + "  maps/a.VXM\n";

    FInstall Install(Source.get(), Game, Text);
    ASSERT_TRUE(Run(Install)) << Install.Error;
    // The spelling comes from the later line too, not just the digest.
    EXPECT_EQ(StampPaths(Install), std::vector<std::string>{"maps/a.VXM"});
    ExpectStampsCheck(Install);
}

TEST_F(InstallRunTest, WithoutAManifestNothingIsInstalled)
{
    AddContent("Maps/A.vxm", "a");
    PutOnDisc("Maps/A.vxm", "Maps/A.vxm");
    OpenSource(Disc);
    // A text without one usable line is treated like an empty one.
    for (const char* Text : {"", "no manifest line\n"})
    {
        FInstall Install(Source.get(), Game, Text);
        EXPECT_FALSE(Run(Install));
        EXPECT_TRUE(Install.Error.starts_with("This build carries no manifest of the game's disc")) << Install.Error;
        EXPECT_FALSE(std::filesystem::exists(Game));
    }
}

TEST(InstallStatusTest, LongTextsAreCut)
{
    // SetStatus needs neither a source nor a folder, so null and an empty path will do as long as
    // Install isn't called.
    FInstall Install(nullptr, {}, "");
    Install.SetStatus(std::string(300, 's'));
    EXPECT_EQ(std::string(Install.Status), std::string(255, 's'));
    // A short text after a long one must not leave the end of the old one behind.
    Install.SetStatus("Maps/Entry.vxm");
    EXPECT_STREQ(Install.Status, "Maps/Entry.vxm");
}

TEST(InstallPathTest, ExistingEntriesGiveTheirSpelling)
{
    FTempFolder Temp;
    WriteWholeFile(Temp.Path() / "maps/ENTRY.vxm", "");
    WriteWholeFile(Temp.Path() / "System/Core.tpk", "");
    // Each component is looked up by itself. For "MAPS/Other.vxm" the folder is found as "maps",
    // but no such file exists and its name stays as given. Where nothing matches, as with
    // "Sounds/Wind.tqx", the whole path is unchanged.
    const std::pair<const char*, const char*> Cases[] = {
        {"Maps/Entry.vxm", "maps/ENTRY.vxm"},
        {"MAPS/Other.vxm", "maps/Other.vxm"},
        {"system/core.TPK", "System/Core.tpk"},
        {"Sounds/Wind.tqx", "Sounds/Wind.tqx"},
    };
    for (const auto& [Path, Expected] : Cases)
        EXPECT_EQ(ResolveInstallPath(Temp.Path(), Path), Temp.Path() / Expected) << Path;
}
} // namespace
