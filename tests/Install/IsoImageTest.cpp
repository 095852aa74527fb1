/*
 * Opens disc images made by genisoimage and xorriso through OpenInstallSource and checks their
 * listings, names and bytes against independent tools and the files the images were made of. The
 * parameterised tests run once for each row of ImageKinds and share one temporary folder, in which
 * the first test of a kind makes its image and later ones find it. Expected listings come from
 * isoinfo; expected bytes come from the source tree for Joliet names and from an xorriso
 * extraction for primary ones. Two separate tests build their own images, for names outside ASCII
 * and for a file of several extents.
 */
#include "InstallTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sys/stat.h>

namespace
{
struct FImageKind
{
    // Names the image file, the extraction folder and the test suffix, so it has to be unique and,
    // as googletest demands of suffixes, free of blanks and punctuation.
    const char* Name;
    const char* Tool;
    const char* Options; // the command line is Tool Options, see MakeImageWithTool
    // Has to agree with Options: it picks the tree isoinfo lists, the expected spelling and where
    // the expected bytes come from.
    bool bJoliet;
};

// -D keeps genisoimage from relocating deep folders. Without it the twelve nested levels of the
// source tree would not stay under their own path.
const FImageKind ImageKinds[] = {
    {"GenisoimagePlain", "genisoimage", "-quiet -D -o IMAGE SOURCE", false},
    {"GenisoimageJoliet", "genisoimage", "-quiet -D -J -joliet-long -o IMAGE SOURCE", true},
    {"XorrisoPlain", "xorriso", "-no_rc -outdev IMAGE -- -joliet off -map SOURCE /", false},
    {"XorrisoJoliet", "xorriso", "-no_rc -outdev IMAGE -- -joliet on -map SOURCE /", true},
};

// googletest finds this by argument-dependent lookup and uses it in its messages; otherwise it
// would print the raw bytes of the struct.
void PrintTo(const FImageKind& Kind, std::ostream* Out)
{
    *Out << Kind.Name;
}

// What the source is expected to call a name that isoinfo lists: without its version and,
// in a primary tree, without the dot of a name that has no extension.
std::string ExpectedName(std::string Recorded, bool bJoliet)
{
    // Without a ";" find gives npos, and erase would throw on that; min turns it into the length,
    // so nothing is erased.
    Recorded.erase(std::min(Recorded.find(';'), Recorded.size()));
    // Has to follow the removal of the version, which hides the dot: "README.;1" becomes "README."
    // and then "README".
    if (!bJoliet && !Recorded.empty() && Recorded.back() == '.')
        Recorded.pop_back();
    return Recorded;
}

// The root is "", so a name in it gets no leading slash, just as the folder keys of the isoinfo
// listing have none.
std::string JoinSourcePath(const std::string& Folder, const std::string& Name)
{
    return Folder.empty() ? Name : Folder + "/" + Name;
}

std::string FlipCase(std::string Text)
{
    // The casts matter: islower and its kin are undefined for a negative char. In the "C" locale
    // bytes above 0x7F stay as they are, so UTF-8 sequences survive.
    for (char& Character : Text)
        Character = std::islower(uint8_t(Character)) ? char(std::toupper(uint8_t(Character))) : char(std::tolower(uint8_t(Character)));
    return Text;
}

// The tree the images are made of: a name without extension, a long mixed-case name with
// blanks, an empty file, files over several sectors, a folder of more than one sector, and
// folders nested deeper than ISO 9660's eight levels.
void MakeSourceTree(const std::filesystem::path& Root)
{
    WriteWholeFile(Root / "readme", "read me\n");
    WriteWholeFile(Root / "Mixed Case Long Name.Data", RandomBytes(5000, 2));
    WriteWholeFile(Root / "empty.dat", "");
    // 34 full sectors and 369 bytes, so the last sector is only partly the file's. Each random
    // file has its own seed, so bytes taken from another file show.
    WriteWholeFile(Root / "Maps" / "Level1.vxm", RandomBytes(70001, 3));
    WriteWholeFile(Root / "Maps" / "Entry.vxm", RandomBytes(3000, 4));
    WriteWholeFile(Root / "Help" / "ReadMe.htm", "<html></html>");
    // The shortest record, for FILE0.TXT;1, takes 33 + 11 = 44 bytes, so 80 records need at least
    // 3520 and can't fit in one sector of 2048.
    for (int Index = 0; Index < 80; Index++)
        WriteWholeFile(Root / "Many" / ("File" + std::to_string(Index) + ".txt"), std::to_string(Index));
    std::filesystem::path Deep = Root;
    for (int Level = 1; Level <= 12; Level++)
        Deep /= "Level" + std::to_string(Level);
    WriteWholeFile(Deep / "Deep.txt", "deep\n");
}

class IsoImageTest : public testing::TestWithParam<FImageKind>
{
protected:
    // Static because googletest makes a new fixture object for each test, while the tree, images
    // and extractions have to outlast it.
    static inline std::unique_ptr<FTempFolder> Temp;

    std::filesystem::path SourceTree;
    std::filesystem::path Image;
    // Filled for primary-tree kinds only; Joliet kinds never read it.
    std::filesystem::path Extracted;
    std::unique_ptr<FInstallSource> Source;

    static void SetUpTestSuite()
    {
        Temp = std::make_unique<FTempFolder>();
        MakeSourceTree(Temp->Path() / "Source");
    }

    static void TearDownTestSuite() { Temp.reset(); }

    void SetUp() override
    {
        const FImageKind& Kind = GetParam();
        if (!HasTool(Kind.Tool) || !HasTool("isoinfo"))
            GTEST_SKIP() << Kind.Tool << " or isoinfo is not installed";
        SourceTree = Temp->Path() / "Source";
        Image = Temp->Path() / (std::string(Kind.Name) + ".iso");
        if (!std::filesystem::exists(Image))
        {
            ASSERT_TRUE(MakeImageWithTool(std::string(Kind.Tool) + " " + Kind.Options, SourceTree, Image));
        }
        Extracted = Temp->Path() / (std::string(Kind.Name) + ".extracted");
        // Only primary names need an extraction, since they differ from the names in the source
        // tree.
        if (!Kind.bJoliet && !std::filesystem::exists(Extracted))
        {
            // An ASSERT in a called function only leaves that function, so the macro is what stops
            // SetUp. A skip in there doesn't stop SetUp, but googletest then leaves out the test
            // body.
            ASSERT_NO_FATAL_FAILURE(ExtractPrimaryTree());
        }
        std::string ErrorText;
        Source = OpenInstallSource(Image, ErrorText);
        ASSERT_NE(Source, nullptr) << ErrorText;
    }

    // xorriso copies the primary tree out of the image under the names as recorded.
    void ExtractPrimaryTree()
    {
        if (!HasTool("xorriso"))
            GTEST_SKIP() << "xorriso is not installed";
        int ExitCode = 0;
        // "unmapped" keeps the names as recorded, version included, because ExpectedContent looks
        // files up by the raw isoinfo name. The ecma119 setting makes xorriso read the primary
        // tree even if the image holds others.
        RunTool("xorriso -no_rc -read_fs ecma119 -ecma119_map unmapped -osirrox on -indev " + ShellQuote(Image.string()) + " -extract / "
                + ShellQuote(Extracted.string()) + " >/dev/null 2>&1",
            &ExitCode);
        ASSERT_EQ(ExitCode, 0) << "xorriso can't extract " << Image;
    }

    // isoinfo's folders with the entries the source should list: names as the source spells
    // them, and the records of a file in several extents joined into one.
    std::map<std::string, std::vector<FSourceEntry>> ExpectedListing()
    {
        std::map<std::string, std::vector<FSourceEntry>> Listing;
        for (const auto& [Folder, Records] : ListWithIsoinfo(Image, GetParam().bJoliet))
        {
            // Creates the key before any record is seen, so an empty folder is still expected,
            // with no entries.
            std::vector<FSourceEntry>& Entries = Listing[Folder];
            std::string PreviousRecorded;
            for (const FIsoinfoEntry& Record : Records)
            {
                // Extents of one file are neighbours with the same recorded name. The comparison
                // uses the name with its version, so two versions of a file would not be joined.
                if (!Entries.empty() && Record.Name == PreviousRecorded)
                    Entries.back().Size += Record.Size;
                else
                    Entries.push_back({ExpectedName(Record.Name, GetParam().bJoliet), Record.bDirectory, Record.Size});
                PreviousRecorded = Record.Name;
            }
        }
        return Listing;
    }

    // The bytes of a file as the independent tools see them: the original for a Joliet
    // image (its names are the originals), xorriso's extraction for a primary tree.
    std::string ExpectedContent(const std::string& Folder, const FIsoinfoEntry& Record)
    {
        if (GetParam().bJoliet)
            return ReadWholeFile(SourceTree / Utf8ToPath(JoinSourcePath(Folder, Record.Name)));
        return ReadWholeFile(Extracted / Utf8ToPath(JoinSourcePath(Folder, Record.Name)));
    }
};

// Entries are compared by index, so the source has to keep directory order. Sizes are compared for
// folders too.
TEST_P(IsoImageTest, ListsWhatIsoinfoLists)
{
    const auto Listing = ExpectedListing();
    // An empty isoinfo listing would let the loop pass without checking anything.
    ASSERT_TRUE(Listing.contains(""));
    for (const auto& [Folder, Expected] : Listing)
    {
        SCOPED_TRACE("folder /" + Folder);
        std::vector<FSourceEntry> Entries;
        ASSERT_TRUE(Source->ListFiles(Folder, Entries));
        ASSERT_EQ(Entries.size(), Expected.size());
        for (size_t Index = 0; Index < Entries.size(); Index++)
        {
            EXPECT_EQ(Entries[Index].Name, Expected[Index].Name);
            EXPECT_EQ(Entries[Index].bDirectory, Expected[Index].bDirectory) << Expected[Index].Name;
            EXPECT_EQ(Entries[Index].Size, Expected[Index].Size) << Expected[Index].Name;
        }
    }
}

// Takes each record as a whole file, which holds because the files of this tree are far too small
// for a second extent.
TEST_P(IsoImageTest, HoldsEveryFileOfTheTreeWithItsBytes)
{
    size_t FileCount = 0;
    for (const auto& [Folder, Records] : ListWithIsoinfo(Image, GetParam().bJoliet))
    {
        for (const FIsoinfoEntry& Record : Records)
        {
            if (Record.bDirectory)
                continue;
            std::string Path = JoinSourcePath(Folder, ExpectedName(Record.Name, GetParam().bJoliet));
            std::string Expected = ExpectedContent(Folder, Record);
            ASSERT_EQ(Expected.size(), Record.Size) << Path;
            // Pieces of 1000 bytes don't line up with sectors: the third covers bytes 2000 to 2999
            // and so crosses the boundary at 2048.
            EXPECT_EQ(ReadSourceFile(*Source, Path, 1000), Expected) << Path;
            FileCount++;
        }
    }
    // Counting the original files catches one that isoinfo doesn't list either; the loop above
    // would never notice it.
    size_t TreeFileCount = 0;
    for (const auto& Entry : std::filesystem::recursive_directory_iterator(SourceTree))
        TreeFileCount += Entry.is_regular_file();
    EXPECT_EQ(FileCount, TreeFileCount);
}

TEST_P(IsoImageTest, SpellsNamesWithoutVersionOrEmptyExtension)
{
    std::vector<FSourceEntry> Entries;
    ASSERT_TRUE(Source->ListFiles("", Entries));
    std::set<std::string> Names;
    for (const FSourceEntry& Entry : Entries)
        Names.insert(Entry.Name);
    if (GetParam().bJoliet)
    {
        EXPECT_TRUE(Names.contains("readme"));
        EXPECT_TRUE(Names.contains("Mixed Case Long Name.Data"));
    }
    else
        EXPECT_TRUE(Names.contains("README"));
    for (const std::string& Name : Names)
        EXPECT_EQ(Name.find(';'), std::string::npos) << Name;
    // Goes through all twelve levels in mixed case, so it also shows that the deep folders kept
    // their place.
    EXPECT_EQ(ReadSourceFile(*Source, "Level1/level2/LEVEL3/Level4/level5/Level6/Level7/Level8/Level9/Level10/Level11/Level12/deep.TXT"), "deep\n");
}

TEST_P(IsoImageTest, FindsNamesWhateverTheirCase)
{
    // Backslashes, a leading slash and doubled slashes have to be accepted as well. FlipCase turns
    // "Maps/Level1.vxm" into "mAPS/lEVEL1.VXM", which matches neither tree's spelling.
    for (const char* Path : {"Maps/Level1.vxm", "maps\\level1.VXM", "/MAPS//LEVEL1.VXM"})
        EXPECT_EQ(ReadSourceFile(*Source, FlipCase(Path)), RandomBytes(70001, 3)) << Path;
    // A folder can't be opened as a file, and below a file can't be listed as a folder.
    EXPECT_EQ(Source->OpenFile("Maps"), nullptr);
    EXPECT_EQ(Source->OpenFile("Maps/Missing.vxm"), nullptr);
    std::vector<FSourceEntry> Entries;
    EXPECT_FALSE(Source->ListFiles("Maps/Entry.vxm", Entries));
    EXPECT_FALSE(Source->ListFiles("Missing", Entries));
}

TEST_P(IsoImageTest, ReadsStopAtTheEndOfTheFile)
{
    std::unique_ptr<FSourceFile> File = Source->OpenFile("maps/entry.vxm");
    ASSERT_NE(File, nullptr);
    ASSERT_EQ(File->Size(), 3000u);
    // Larger than the file, so the second read really asks for more than is left: from 2990 it
    // gets 10 bytes of the 5000.
    std::string Buffer(5000, '\0');
    EXPECT_EQ(File->Read(3000, Buffer.data(), 10), 0u);
    EXPECT_EQ(File->Read(2990, Buffer.data(), 5000), 10u);
    EXPECT_EQ(Buffer.substr(0, 10), RandomBytes(3000, 4).substr(2990));
}

TEST_P(IsoImageTest, DescribesItselfByPathAndKind)
{
    // The suffix tells which tree the source chose, so this also checks that Joliet is preferred
    // when present.
    EXPECT_EQ(Source->Describe(), PathToUtf8(Image) + (GetParam().bJoliet ? " (ISO 9660 image, Joliet names)" : " (ISO 9660 image)"));
}

INSTANTIATE_TEST_SUITE_P(Tools, IsoImageTest, testing::ValuesIn(ImageKinds),
    [](const testing::TestParamInfo<FImageKind>& Info) { return std::string(Info.param.Name); });

// Joliet names are UCS-2; the source gives them as UTF-8, as the original names were.
TEST(IsoImageJolietNames, AreDecodedToUtf8)
{
    FTempFolder Temp;
    const std::filesystem::path SourceTree = Temp.Path() / "Source";
    // The second literal is split because "\x9F" followed by "e" would be read as one longer hex
    // escape. Each file holds its own name, so a mix-up of files shows in the content.
    const std::string Names[] = {"Caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC.txt", "Stra\xC3\x9F" "e.txt"};
    for (const std::string& Name : Names)
        WriteWholeFile(SourceTree / Utf8ToPath(Name), Name);
    // The character set is given explicitly so that the result doesn't hang on the locale the
    // tests run in.
    const std::pair<const char*, const char*> Tools[] = {
        {"genisoimage", "genisoimage -quiet -input-charset utf-8 -J -o IMAGE SOURCE"},
        {"xorriso", "xorriso -no_rc -in_charset utf-8 -outdev IMAGE -- -joliet on -map SOURCE /"},
    };
    for (const auto& [Tool, Options] : Tools)
    {
        if (!HasTool(Tool))
            continue;
        SCOPED_TRACE(Tool);
        const std::filesystem::path Image = Temp.Path() / (std::string(Tool) + ".iso");
        ASSERT_TRUE(MakeImageWithTool(Options, SourceTree, Image));

        std::string ErrorText;
        std::unique_ptr<FInstallSource> Source = OpenInstallSource(Image, ErrorText);
        ASSERT_NE(Source, nullptr) << ErrorText;
        std::vector<FSourceEntry> Entries;
        ASSERT_TRUE(Source->ListFiles("", Entries));
        std::set<std::string> Listed;
        for (const FSourceEntry& Entry : Entries)
            Listed.insert(Entry.Name);
        // Compared as sets, since the order of the records doesn't matter here.
        EXPECT_EQ(Listed, std::set<std::string>(std::begin(Names), std::end(Names)));
        for (const std::string& Name : Names)
            EXPECT_EQ(ReadSourceFile(*Source, FlipCase(Name)), Name);
    }
}

bool IsSparse(const std::filesystem::path& Path)
{
    struct stat Status;
    // st_blocks counts units of 512 bytes. A file counts as sparse when less than half its length
    // is allocated; a failing stat gives false, which makes the caller skip.
    return stat(Path.c_str(), &Status) == 0 && uint64_t(Status.st_blocks) * 512 < uint64_t(Status.st_size) / 2;
}

void WriteAt(const std::filesystem::path& Path, uint64_t Offset, std::string_view Bytes)
{
    // Opening for reading and writing keeps the existing content, where writing alone would
    // truncate it. The file therefore has to exist already.
    std::fstream Stream(Path, std::ios::in | std::ios::out | std::ios::binary);
    Stream.seekp(std::streamoff(Offset));
    Stream.write(Bytes.data(), std::streamsize(Bytes.size()));
    ASSERT_TRUE(Stream.good()) << "can't write " << Path;
}

uint64_t IsoinfoVolumeSectors(const std::filesystem::path& Image)
{
    std::string Info = RunTool("isoinfo -d -i " + ShellQuote(Image.string()));
    const std::string Label = "Volume size is: ";
    size_t At = Info.find(Label);
    // 0 when the label is missing, which the caller takes as an image too small to use. stoull
    // stops at the first character after the digits.
    return At == std::string::npos ? 0 : std::stoull(Info.substr(At + Label.size()));
}

// A file over 4 GiB spans several extents (xorriso ends the first at 4 GiB - 2048), and its
// last one lies beyond byte 4 GiB of the image. xorriso writes the directories before any
// file data, so only the head of its output is kept; the image is then made whole as a
// sparse file in which the few non-zero stretches of the files are written at the extents
// isoinfo names. No 4 GiB pass through a pipe, and the test stays fast.
TEST(IsoImageLargeFile, SpansExtentsAndReadsContinuouslyAcrossThem)
{
    if (!HasTool("xorriso") || !HasTool("isoinfo"))
        GTEST_SKIP() << "xorriso or isoinfo is not installed";
    FTempFolder Temp;
    const std::filesystem::path SourceTree = Temp.Path() / "Source";
    const uint64_t HugeSize = (uint64_t(4) << 30) + 300001;
    const uint64_t FirstExtentEnd = (uint64_t(4) << 30) - 2048;
    struct FStretch
    {
        const char* Name;
        uint64_t Offset;
        std::string Bytes;
    };
    // The third stretch has 4000 bytes before the end of the first extent and 6000 after it; the
    // fourth ends on the file's last byte. Later lines use the first and fourth by index.
    const FStretch Stretches[] = {
        {"a_small.txt", 0, RandomBytes(3000, 5)},
        {"huge.bin", 0, RandomBytes(5000, 6)},
        {"huge.bin", FirstExtentEnd - 4000, RandomBytes(10000, 7)},
        {"huge.bin", HugeSize - 7000, RandomBytes(7000, 8)},
    };
    WriteWholeFile(SourceTree / "a_small.txt", Stretches[0].Bytes);
    WriteWholeFile(SourceTree / "huge.bin", "");
    std::filesystem::resize_file(SourceTree / "huge.bin", HugeSize);
    // Checked while the file is still one hole, before anything reads or writes it at length.
    if (!IsSparse(SourceTree / "huge.bin"))
        GTEST_SKIP() << "the temporary folder's file system makes no sparse files; a file over 4 GiB would be written in full";
    for (const FStretch& Stretch : Stretches)
        WriteAt(SourceTree / Stretch.Name, Stretch.Offset, Stretch.Bytes);

    const std::filesystem::path Image = Temp.Path() / "large.iso";
    int ExitCode = 0;
    // The exit status of a pipeline is that of head, so it says nothing about xorriso, which may
    // be stopped by the closed pipe. The volume size read from the kept head is the real check.
    RunTool("xorriso -no_rc -outdev stdio:/dev/stdout -file_size_limit off -- -joliet on -map " + ShellQuote(SourceTree.string())
            + " / 2>/dev/null | head -c 4194304 > " + ShellQuote(Image.string()),
        &ExitCode);
    const uint64_t VolumeSectors = IsoinfoVolumeSectors(Image);
    if (ExitCode != 0 || VolumeSectors * 2048 <= HugeSize)
        GTEST_SKIP() << "this xorriso makes no image of a file over 4 GiB";
    // Everything past the kept head becomes a hole that reads as zeros, like the unwritten parts
    // of huge.bin.
    std::filesystem::resize_file(Image, VolumeSectors * 2048);

    const std::vector<FIsoinfoEntry> Records = ListWithIsoinfo(Image, true)[""];
    for (const FStretch& Stretch : Stretches)
    {
        // The offset within the file at which the current record's extent starts; it grows by each
        // record of the same name, so the records have to stay in directory order.
        uint64_t ExtentStart = 0;
        for (const FIsoinfoEntry& Record : Records)
        {
            if (Record.Name != Stretch.Name)
                continue;
            // The part of the stretch inside this extent. For the third stretch the first extent
            // gets its first 4000 bytes, and the second extent gets the other 6000 at its very
            // start.
            uint64_t From = std::max(Stretch.Offset, ExtentStart);
            uint64_t To = std::min(Stretch.Offset + Stretch.Bytes.size(), ExtentStart + Record.Size);
            if (From < To)
                WriteAt(Image, uint64_t(Record.Sector) * 2048 + (From - ExtentStart), std::string_view(Stretch.Bytes).substr(From - Stretch.Offset, To - From));
            ExtentStart += Record.Size;
        }
    }
    // With a single extent the reads below would pass without ever crossing from one to the next.
    ASSERT_GE(std::count_if(Records.begin(), Records.end(), [](const FIsoinfoEntry& Record) { return Record.Name == "huge.bin"; }), 2)
        << "xorriso stored the file in one extent";

    std::string ErrorText;
    std::unique_ptr<FInstallSource> Source = OpenInstallSource(Image, ErrorText);
    ASSERT_NE(Source, nullptr) << ErrorText;
    std::vector<FSourceEntry> Entries;
    ASSERT_TRUE(Source->ListFiles("", Entries));
    // Two entries from at least three records: the extents of huge.bin have to be listed as one
    // file with their sizes added up.
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_EQ(Entries[1].Name, "huge.bin");
    EXPECT_EQ(Entries[1].Size, HugeSize);

    std::unique_ptr<FSourceFile> Huge = Source->OpenFile("HUGE.BIN");
    ASSERT_NE(Huge, nullptr);
    for (const FStretch& Stretch : Stretches)
    {
        std::unique_ptr<FSourceFile> File = Source->OpenFile(Stretch.Name);
        std::string Bytes(Stretch.Bytes.size(), '\0');
        // The third stretch has to come back whole from a single Read, although its bytes lie in
        // two extents.
        EXPECT_EQ(File->Read(Stretch.Offset, Bytes.data(), Bytes.size()), Bytes.size()) << Stretch.Name << " at " << Stretch.Offset;
        EXPECT_EQ(Bytes, Stretch.Bytes) << Stretch.Name << " at " << Stretch.Offset;
    }
    std::string Tail(100, '\0');
    EXPECT_EQ(Huge->Read(HugeSize - 10, Tail.data(), Tail.size()), 10u);
    // The last stretch ends with the file, so its bytes from 6990 on are the file's last 10.
    EXPECT_EQ(Tail.substr(0, 10), Stretches[3].Bytes.substr(6990));
    EXPECT_EQ(Huge->Read(HugeSize, Tail.data(), Tail.size()), 0u);
}
}
