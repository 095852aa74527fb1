/*
 * Runs the cabinet reader against generated sets, deliberately broken headers and a small
 * in-memory source, comparing what it lists and saves with known bytes. The set tests copy a
 * shared sample into a temporary folder, open it as an install source and pass that source to
 * FCabinetSet, whose Save streams a file's bytes into a callback. Damage is done either before
 * Open, which must then refuse the set, or after it, where single files must fail while others
 * still extract. The last tests call the stdio-like callbacks directly, with a context whose
 * source and sink pointers decide what can be opened. External commands build the optional disc
 * images and cross-check the listing, and tests skip when one isn't installed.
 */
#include "Cabinet/VoCabinetIo.h"
#include "CabinetTestSupport.h"
#include "InstallTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <climits>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

namespace
{
// Two groups, a nested directory written with backslashes as on real discs, an empty file and
// a file over several deflate blocks.
const std::vector<FCabinetFixtureFile> SampleFiles = {
    {"Maps", "", "Entry.vxm", RandomBytes(70000, 1)},
    {"Maps", "", "Empty.vxm", ""},
    {"Help", "Sub\\Deeper", "Guide.htm", std::string(150000, 'g') + RandomBytes(1000, 2)},
    {"Help", "", "readme.url", "[InternetShortcut]\r\n"},
};
// Parallel to SampleFiles: the same index gives the path expected for that entry. A path is the
// group, the directory with its backslashes turned into slashes, then the name, so "Help" +
// "Sub\Deeper" + "Guide.htm" gives "Help/Sub/Deeper/Guide.htm". Entries must be added to both
// lists in the same order.
const char* const SamplePaths[] = {"Maps/Entry.vxm", "Maps/Empty.vxm", "Help/Sub/Deeper/Guide.htm", "Help/readme.url"};

// The sample set as the tests read it, made once per test program (the generator is a python3
// program), in two forms: deflated over two volumes with an entry that isn't extractable, and
// stored over three volumes. Tests that change a set work on a copy.
const std::filesystem::path& SampleSet(bool bStored)
{
    // Folder comes before Sets because the two paths are built from it. Being static, it keeps the
    // sets on disk until the program ends.
    static FTempFolder Folder;
    static const std::filesystem::path Sets[2] = {Folder.Path() / "Compressed", Folder.Path() / "Stored"};
    static bool bMade[2] = {false, false};
    if (!bMade[bStored])
    {
        // Gone.vxm isn't in SampleFiles, so a reader that lists it breaks the file counts the
        // tests expect.
        MakeCabinetSet(Sets[bStored], SampleFiles, bStored ? "--stored --volumes 3" : "--volumes 2 --invalid Maps '' Gone.vxm");
        // Set after the generator call returns, so an exception from it leaves the set marked as
        // not made.
        bMade[bStored] = true;
    }
    return Sets[bStored];
}

// Creates To when it doesn't exist yet and fills it when it does, which callers use both ways. No
// overwrite option is given, so a file already present in To makes the copy throw.
void CopyFolder(const std::filesystem::path& From, const std::filesystem::path& To)
{
    std::filesystem::copy(From, To, std::filesystem::copy_options::recursive);
}

// Commands is shell text and goes in unquoted, so globs such as "data*" expand inside Folder. The
// "&&" keeps the commands from running elsewhere if the cd fails. Empty Commands leave just the
// cd.
void RunIn(const std::filesystem::path& Folder, const std::string& Commands)
{
    int ExitCode = 0;
    RunTool("cd " + ShellQuote(Folder.string()) + (Commands.empty() ? "" : " && " + Commands), &ExitCode);
    EXPECT_EQ(ExitCode, 0) << Commands;
}

// Collects everything Save hands out. A failure returns "<failed>" instead of the bytes gathered
// so far, because an empty string is the right result for Empty.vxm. Pass bSaved to tell the two
// apart directly.
std::string ExtractToText(FCabinetSet& Set, const FCabinetFile& File, bool* bSaved = nullptr)
{
    std::string Bytes;
    // Save may deliver a file in several pieces, so each one is appended. Returning true asks for
    // the next.
    bool bResult = Set.Save(File, [&Bytes](const uint8_t* Data, uint64_t Count) {
        Bytes.append(reinterpret_cast<const char*>(Data), Count);
        return true;
    });
    if (bSaved)
        *bSaved = bResult;
    return bResult ? Bytes : std::string("<failed>");
}

// One way of presenting the sample set: which form to copy, what to rename in it, and whether to
// wrap it in a disc image. In ImageTool the words IMAGE and FOLDER are placeholders that the test
// replaces with quoted paths.
struct FSourceKind
{
    const char* Name;
    bool bStored;
    const char* Renames;   // shell commands run in the set's folder before it is read
    const char* ImageTool; // the set is read from an image made by this command, or from the folder
};

const FSourceKind SourceKinds[] = {
    {"FolderCompressed", false, "", nullptr},
    {"FolderStored", true, "", nullptr},
    // The library asks for "data1.hdr" and "data2.cab"; the source finds them in any case.
    {"FolderOtherCase", false, "mv data1.hdr DATA1.HDR && mv data2.cab Data2.Cab", nullptr},
    // Primary names only: the image says "DATA1.HDR".
    {"IsoImage", false, "", "genisoimage -quiet -o IMAGE FOLDER"},
    {"IsoImageJoliet", true, "", "xorriso -no_rc -outdev IMAGE -- -joliet on -map FOLDER /"},
};

// GoogleTest finds this by argument-dependent lookup when it prints the parameter. Without it a
// failure would show the struct's raw bytes.
void PrintTo(const FSourceKind& Kind, std::ostream* Out)
{
    *Out << Kind.Name;
}

class CabinetSourceTest : public testing::TestWithParam<FSourceKind>
{
};

// Every kind of source must give the same list in the same order with the same bytes, since all of
// them are compared with SampleFiles index by index.
TEST_P(CabinetSourceTest, ListsAndExtractsEveryFile)
{
    const FSourceKind& Kind = GetParam();
    FTempFolder Temp;
    std::filesystem::path Set = Temp.Path() / "Disc";
    CopyFolder(SampleSet(Kind.bStored), Set);
    // Renames act on this test's copy, because the sample set is shared by the whole program.
    RunIn(Set, Kind.Renames);

    std::filesystem::path SourcePath = Set;
    if (Kind.ImageTool)
    {
        std::string Tool = Kind.ImageTool;
        // The command's first word is the program to look for, for example "genisoimage".
        std::string ToolName = Tool.substr(0, Tool.find(' '));
        if (!HasTool(ToolName.c_str()))
        {
            GTEST_SKIP() << "no " << ToolName;
        }
        // The image lies beside the Disc folder, not in it, so it can't become part of its own
        // contents.
        SourcePath = Temp.Path() / "disc.iso";
        Tool = std::regex_replace(Tool, std::regex("IMAGE"), ShellQuote(SourcePath.string()));
        Tool = std::regex_replace(Tool, std::regex("FOLDER"), ShellQuote(Set.string()));
        int ExitCode = 0;
        RunTool(Tool + " 2>&1", &ExitCode);
        ASSERT_EQ(ExitCode, 0) << Tool;
    }
    std::string ErrorText;
    std::unique_ptr<FInstallSource> Source = OpenInstallSource(SourcePath, ErrorText);
    ASSERT_NE(Source, nullptr) << ErrorText;

    FCabinetSet Cabinets;
    ASSERT_TRUE(Cabinets.Open(*Source, "data1.hdr", ErrorText)) << ErrorText;
    // The loop below indexes both lists together, so the sizes have to match before it starts.
    ASSERT_EQ(Cabinets.Files().size(), SampleFiles.size());
    for (size_t Index = 0; Index < SampleFiles.size(); Index++)
    {
        const FCabinetFile& File = Cabinets.Files()[Index];
        EXPECT_EQ(File.Path, SamplePaths[Index]);
        EXPECT_EQ(File.Size, SampleFiles[Index].Bytes.size()) << File.Path;
        // Compared inside EXPECT_TRUE so that a mismatch prints the path and not up to 151000
        // bytes of content.
        EXPECT_TRUE(ExtractToText(Cabinets, File) == SampleFiles[Index].Bytes) << File.Path;
    }
}

// The names become part of the test names, so each FSourceKind::Name must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Sources, CabinetSourceTest, testing::ValuesIn(SourceKinds),
                         [](const testing::TestParamInfo<FSourceKind>& Info) { return std::string(Info.param.Name); });

// Works on a private copy of a sample set. Member order matters: Disc is built from Temp, and
// since members are destroyed in reverse, Set goes before the Source it was opened on, and the
// folder goes last.
class CabinetTest : public testing::Test
{
protected:
    FTempFolder Temp;
    std::filesystem::path Disc = Temp.Path() / "Disc";
    std::unique_ptr<FInstallSource> Source;
    FCabinetSet Set;

    void OpenSet(const std::filesystem::path& Sample)
    {
        CopyFolder(Sample, Disc);
        std::string ErrorText;
        Source = OpenInstallSource(Disc, ErrorText);
        ASSERT_NE(Source, nullptr) << ErrorText;
        ASSERT_TRUE(Set.Open(*Source, "data1.hdr", ErrorText)) << ErrorText;
    }

    // Looks a file up by its full path with slashes. A missing path throws, which GoogleTest
    // reports as a failure of the running test.
    const FCabinetFile& FileNamed(const std::string& Path)
    {
        for (const FCabinetFile& File : Set.Files())
            if (File.Path == Path)
                return File;
        throw std::runtime_error("no " + Path + " in the set");
    }
};

// `unshield l` lines between "Cabinet:" and the dashes: the size, blanks, the path with "\".
std::vector<std::pair<std::string, uint64_t>> ListWithUnshield(const std::filesystem::path& Header, int& ExitCode)
{
    // Captures the size and the path: "  70000  Maps\Entry.vxm" gives 70000 and, once the
    // backslash is replaced below, "Maps/Entry.vxm".
    static const std::regex FileLine(R"(^\s*(\d+)\s+(\S.*)$)");
    std::vector<std::pair<std::string, uint64_t>> Listed;
    std::istringstream Lines(RunTool("unshield l " + ShellQuote(Header.string()) + " 2>/dev/null", &ExitCode));
    // Lines outside the section may also start with a number, so the pattern is tried only while
    // this is set.
    bool bInside = false;
    for (std::string Line; std::getline(Lines, Line);)
    {
        std::smatch Match;
        if (Line.starts_with("Cabinet:"))
            bInside = true;
        else if (Line.find("--------") != std::string::npos)
            bInside = false;
        else if (bInside && std::regex_match(Line, Match, FileLine))
            Listed.emplace_back(std::regex_replace(Match[2].str(), std::regex(R"(\\)"), "/"), std::stoull(Match[1]));
    }
    return Listed;
}

TEST_F(CabinetTest, AgreesWithTheUnshieldCommand)
{
    if (!HasTool("unshield"))
    {
        GTEST_SKIP() << "no unshield command to check the generated cabinets with";
    }
    OpenSet(SampleSet(false));
    int ExitCode = 0;
    auto Listed = ListWithUnshield(Disc / "data1.hdr", ExitCode);
    std::string Version = RunTool("unshield -V 2>&1");
    // A command that fails or lists nothing says nothing about FCabinetSet, so the comparison is
    // skipped rather than failed.
    if (ExitCode != 0 || Listed.empty())
    {
        GTEST_SKIP() << "this unshield command can't read the generated cabinets: " << Version;
    }

    ASSERT_EQ(Listed.size(), Set.Files().size()) << Version;
    // Position counts too: both readers must list the files in the same order.
    for (size_t Index = 0; Index < Listed.size(); Index++)
    {
        EXPECT_EQ(Listed[Index].first, Set.Files()[Index].Path);
        EXPECT_EQ(Listed[Index].second, Set.Files()[Index].Size);
    }
    std::filesystem::path Extracted = Temp.Path() / "Extracted";
    RunTool("unshield -d " + ShellQuote(Extracted.string()) + " x " + ShellQuote((Disc / "data1.hdr").string()) + " 2>&1", &ExitCode);
    ASSERT_EQ(ExitCode, 0) << Version;
    for (const FCabinetFile& File : Set.Files())
        EXPECT_TRUE(ReadWholeFile(Extracted / File.Path) == ExtractToText(Set, File)) << File.Path;
}

TEST_F(CabinetTest, UnreadableSetsFailToOpen)
{
    struct FCase
    {
        const char* Name;
        const char* Damage; // shell commands run in the set's folder
    };
    const FCase Cases[] = {
        {"no header, a volume in its place", "rm data1.hdr"},
        {"no files at all", "rm data*"},
        {"header of another kind", "head -c 4096 /dev/zero > data1.hdr"},
    };
    for (const FCase& Case : Cases)
    {
        // A fresh copy for each case keeps one case's damage out of the next.
        FTempFolder Copy;
        CopyFolder(SampleSet(false), Copy.Path());
        RunIn(Copy.Path(), Case.Damage);
        std::string ErrorText;
        std::unique_ptr<FInstallSource> CopySource = OpenInstallSource(Copy.Path(), ErrorText);
        FCabinetSet Damaged;
        EXPECT_FALSE(Damaged.Open(*CopySource, "data1.hdr", ErrorText)) << Case.Name;
        EXPECT_EQ(ErrorText, "its InstallShield cabinets (data1.hdr) can't be read") << Case.Name;
        EXPECT_TRUE(Damaged.Files().empty());
    }
}

// The sample header as the damage cases see it: the cabinet descriptor lies at 0x200 and most
// offsets count from there.
struct FHeaderBytes
{
    static constexpr size_t Descriptor = 0x200;
    std::string Bytes;

    // Copied with memcpy because fields lie at unaligned offsets such as 0x3e. Offset counts from
    // the start of the file, so callers add Descriptor themselves.
    uint32_t Get(size_t Offset) const
    {
        uint32_t Value;
        std::memcpy(&Value, Bytes.data() + Offset, sizeof(Value));
        return Value;
    }
    // Overwrites four bytes in place and doesn't lengthen the header. Cases that need more room
    // append to Bytes first.
    void Set(size_t Offset, uint32_t Value) { std::memcpy(Bytes.data() + Offset, &Value, sizeof(Value)); }
    // Follows one stored offset: if the field at 0x200 + 0x3e held 0x300, the entry would begin at
    // 0x500 in the file.
    size_t FirstGroupEntry() const { return Descriptor + Get(Descriptor + 0x3e); }
    // Follows a second offset, stored 4 bytes into the entry and again counted from the
    // descriptor.
    size_t FirstGroup() const { return Descriptor + Get(FirstGroupEntry() + 4); }
    // Taken before appending, this is the offset the new bytes will have. Taken after, subtracting
    // their length gives the same place.
    uint32_t End() const { return uint32_t(Bytes.size() - Descriptor); } // as an offset from the descriptor
};

// The library follows a header's offsets and counts without looking at its size; the set checks
// them first, so that a damaged header is a set that can't be read, never a crash or a hang.
TEST_F(CabinetTest, DamagedHeadersFailToOpen)
{
    struct FCase
    {
        const char* Name;
        std::function<void(FHeaderBytes&)> Damage;
    };
    const FCase Cases[] = {
        {"common header cut short", [](FHeaderBytes& H) { H.Bytes.resize(10); }},
        {"cabinet descriptor past the end", [](FHeaderBytes& H) { H.Set(12, uint32_t(H.Bytes.size() - 0x100)); }},
        {"file table past the end", [](FHeaderBytes& H) { H.Set(H.Descriptor + 0x28, 0x10000000); }},
        {"file records past the end", [](FHeaderBytes& H) { H.Set(H.Descriptor + 0x2c, 0xFFFFFF00); }},
        {"directory name without its end", [](FHeaderBytes& H) {
             H.Bytes += "Sub";
             // This name offset counts from the table whose own offset is stored at Descriptor +
             // 0xc, so that base is subtracted. The result points at the "S" of "Sub", three bytes
             // before the end, with no terminating zero after it.
             H.Set(H.Descriptor + H.Get(H.Descriptor + 0xc), H.End() - 3 - H.Get(H.Descriptor + 0xc));
         }},
        {"file group outside the header", [](FHeaderBytes& H) { H.Set(H.FirstGroupEntry() + 4, 0x7FFFFFF0); }},
        {"file group entry at offset 0", [](FHeaderBytes& H) { H.Set(H.FirstGroupEntry() + 4, 0); }},
        {"file group chain in a circle", [](FHeaderBytes& H) { H.Set(H.FirstGroupEntry() + 8, uint32_t(H.FirstGroupEntry() - H.Descriptor)); }},
        {"file group name without its end", [](FHeaderBytes& H) {
             H.Bytes += "Maps";
             // Unlike the directory name, this offset counts straight from the descriptor, so
             // End() - 4 is the "M" of the appended "Maps".
             H.Set(H.FirstGroup(), H.End() - 4);
         }},
        {"component listing more groups than a component can", [](FHeaderBytes& H) {
             // Read before the block is appended, so it is the offset where the block will start.
             const uint32_t Entry = H.End();
             // Room for a 12-byte list entry followed by a component record of 0x6f + 6 = 117
             // bytes. The record thus reaches past its count byte, and it is the count that must
             // be refused.
             H.Bytes += std::string(12 + 0x6f + 6, '\0');
             // Links the entry to the record placed right behind it.
             H.Set(H.Descriptor + Entry + 4, Entry + 12);
             // The byte at 0x6f of the record is its group count.
             H.Bytes[H.Descriptor + Entry + 12 + 0x6f] = 72;
             // Hooks the new entry into the descriptor; without this the appended block would
             // never be reached.
             H.Set(H.Descriptor + 0x15a, Entry);
         }},
    };
    for (const FCase& Case : Cases)
    {
        FTempFolder Copy;
        CopyFolder(SampleSet(false), Copy.Path());
        FHeaderBytes Header{ReadWholeFile(Copy.Path() / "data1.hdr")};
        Case.Damage(Header);
        WriteWholeFile(Copy.Path() / "data1.hdr", Header.Bytes);
        std::string ErrorText;
        std::unique_ptr<FInstallSource> CopySource = OpenInstallSource(Copy.Path(), ErrorText);
        FCabinetSet Damaged;
        EXPECT_FALSE(Damaged.Open(*CopySource, "data1.hdr", ErrorText)) << Case.Name;
        EXPECT_EQ(ErrorText, "its InstallShield cabinets (data1.hdr) can't be read") << Case.Name;
    }
}

TEST_F(CabinetTest, DamagedDataFailsTheLibrarysCheck)
{
    // The stored form is needed because the file's plain bytes must be found in a volume to be
    // damaged.
    OpenSet(SampleSet(true));
    FStoredBytes Stored = FindStoredBytes(Disc, SampleFiles[0].Bytes);
    // The set is already open here, so the damage has to be noticed while saving, not while
    // opening.
    FlipByte(Stored.Volume, Stored.Offset + 1234);
    // Starts as true so that the check below proves Save reported the failure.
    bool bSaved = true;
    ExtractToText(Set, FileNamed("Maps/Entry.vxm"), &bSaved);
    EXPECT_FALSE(bSaved);
    EXPECT_TRUE(ExtractToText(Set, FileNamed("Help/readme.url")) == SampleFiles[3].Bytes);
}

TEST_F(CabinetTest, MissingVolumeFailsOnlyItsFiles)
{
    OpenSet(SampleSet(false));
    std::filesystem::remove(Disc / "data2.cab");
    int Saved = 0;
    for (const FCabinetFile& File : Set.Files())
    {
        bool bSaved = false;
        ExtractToText(Set, File, &bSaved);
        // Adds 1 for each file that was saved.
        Saved += bSaved;
    }
    EXPECT_EQ(Saved, 2); // the volumes take the files in turn
}

TEST_F(CabinetTest, RefusingSinkStopsTheExtraction)
{
    OpenSet(SampleSet(false));
    int Calls = 0;
    // Guide.htm is 151000 bytes over several deflate blocks, so there would be more pieces to
    // deliver. Calls staying at 1 shows that a refusal ends the delivery.
    EXPECT_FALSE(Set.Save(FileNamed("Help/Sub/Deeper/Guide.htm"), [&Calls](const uint8_t*, uint64_t) {
        Calls++;
        return false;
    }));
    EXPECT_EQ(Calls, 1);
}

TEST_F(CabinetTest, ClosedSetHasNothing)
{
    OpenSet(SampleSet(true));
    // A copy, because closing empties the list the record comes from.
    FCabinetFile First = Set.Files()[0];
    Set.Close();
    EXPECT_TRUE(Set.Files().empty());
    bool bSaved = true;
    ExtractToText(Set, First, &bSaved);
    EXPECT_FALSE(bSaved);
    // Closing a closed set is allowed.
    Set.Close();
}

// A damaged header may give a group a file range far past the set's files, up to the largest
// index, or one that ends before it begins.
TEST_F(CabinetTest, GroupRangesStayInsideTheSet)
{
    std::vector<FCabinetFixtureFile> Files;
    for (const char* Group : {"Everything", "Backwards", "Beyond", "Plain"})
        Files.push_back({Group, "", "File.bin", Group});
    // Four groups with one file each make indices 0 to 3. "Everything" is cut to 0..3, "Backwards"
    // (2 to 1) and "Beyond" (starting at 0x7FFFFFFF) come out empty, and "Plain" keeps its own
    // file.
    MakeCabinetSet(Disc, Files, "--group-range Everything 0 0xFFFFFFFF --group-range Backwards 2 1 --group-range Beyond 0x7FFFFFFF 0xFFFFFFFF");
    std::string ErrorText;
    Source = OpenInstallSource(Disc, ErrorText);
    ASSERT_TRUE(Set.Open(*Source, "data1.hdr", ErrorText)) << ErrorText;
    std::vector<std::string> Paths;
    for (const FCabinetFile& File : Set.Files())
        Paths.push_back(File.Path);
    // A file takes the group it is listed under as its folder, so all four files appear under
    // "Everything" and the last one again under "Plain".
    EXPECT_EQ(Paths, (std::vector<std::string>{"Everything/File.bin", "Everything/File.bin", "Everything/File.bin", "Everything/File.bin", "Plain/File.bin"}));
}

// Backslashes become slashes and every leading "./" goes, while a "." inside the path and a
// leading ".." stay. A lone "." becomes the empty path, which sources take as their root.
TEST(CabinetPathTest, NamesOfTheLibraryBecomeSourcePaths)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"data1.hdr", "data1.hdr"},
        {"./data1.hdr", "data1.hdr"},
        {"././data2.cab", "data2.cab"},
        {".\\Disk1\\data1.cab", "Disk1/data1.cab"},
        {".", ""},
        {"./", ""},
        {"a/./b", "a/./b"},
        {"../data1.hdr", "../data1.hdr"},
        {"", ""},
    };
    for (const auto& [Name, Path] : Cases)
        EXPECT_EQ(NormaliseCabinetPath(Name), Path) << Name;
}

// A source in memory: root-level files only, and any names for its root listing.
class FMemorySource : public FInstallSource
{
public:
    std::map<std::string, std::string> Files;
    // Independent of Files: a listed name needn't be openable, and a file that opens needn't be
    // listed.
    std::vector<std::string> ListedNames;

    bool ListFiles(const std::string& Path, std::vector<FSourceEntry>& Entries) override
    {
        if (!Path.empty())
            return false;
        Entries.clear();
        for (const std::string& Name : ListedNames)
            Entries.push_back({Name, false, 0});
        return true;
    }

    std::unique_ptr<FSourceFile> OpenFile(const std::string& Path) override
    {
        auto Found = Files.find(Path);
        if (Found == Files.end())
            return nullptr;
        // The handle gets its own copy of the bytes, so later changes to Files don't affect it.
        return std::make_unique<FMemoryFile>(Found->second);
    }

    std::string Describe() const override { return "memory"; }

private:
    class FMemoryFile : public FSourceFile
    {
    public:
        explicit FMemoryFile(std::string InBytes) : Bytes(std::move(InBytes)) {}
        uint64_t Size() const override { return Bytes.size(); }
        uint64_t Read(uint64_t Offset, void* Buffer, uint64_t Count) override
        {
            // Needed before the subtraction below, which is unsigned: with 10 bytes and offset 100
            // it would wrap to a huge count.
            if (Offset >= Bytes.size())
                return 0;
            // A read across the end is shortened, and the returned count tells the caller.
            Count = std::min<uint64_t>(Count, Bytes.size() - Offset);
            std::memcpy(Buffer, Bytes.data() + Offset, Count);
            return Count;
        }

    private:
        std::string Bytes;
    };
};

class CabinetIoTest : public testing::Test
{
protected:
    FMemorySource Source;
    FCabinetIoContext Context;
    const UnshieldIoCallbacks& Io = InstallIoCallbacks;

    void SetUp() override
    {
        // Ten bytes, the length that the positions in the seek and read test are worked out from.
        Source.Files["data1.hdr"] = "0123456789";
        Context.Source = &Source;
    }
};

TEST_F(CabinetIoTest, ReadHandlesSeekAndReadLikeStdio)
{
    // The source knows the file as "data1.hdr", so opening it this way also shows that fopen
    // normalises the name.
    void* File = Io.fopen("./data1.hdr", "rb", &Context);
    ASSERT_NE(File, nullptr);
    char Buffer[16] = {};

    EXPECT_EQ(Io.fseek(File, 4, SEEK_SET, &Context), 0);
    EXPECT_EQ(Io.fseek(File, -5, SEEK_CUR, &Context), -1); // before the start: the position stays
    EXPECT_EQ(Io.ftell(File, &Context), 4);
    EXPECT_EQ(Io.fseek(File, -2, SEEK_END, &Context), 0);
    EXPECT_EQ(Io.ftell(File, &Context), 8);
    // 8 + LONG_MAX doesn't fit a long, so the seek must be refused and the position kept.
    EXPECT_EQ(Io.fseek(File, LONG_MAX, SEEK_CUR, &Context), -1);
    EXPECT_EQ(Io.ftell(File, &Context), 8);

    EXPECT_EQ(Io.fseek(File, 0, SEEK_SET, &Context), 0);
    // Asks for 12 bytes where 10 are left: 10 / 4 gives 2 whole items, and the last 2 bytes still
    // land in the buffer.
    EXPECT_EQ(Io.fread(Buffer, 4, 3, File, &Context), 2u); // whole items only
    EXPECT_EQ(Io.ftell(File, &Context), 10);                // but every byte read counts
    EXPECT_EQ(std::string(Buffer, 10), "0123456789");
    EXPECT_EQ(Io.fread(Buffer, 0, 3, File, &Context), 0u);
    // The item size times the count exceeds size_t, and the call must report no items.
    EXPECT_EQ(Io.fread(Buffer, SIZE_MAX, 2, File, &Context), 0u);

    EXPECT_EQ(Io.fseek(File, 100, SEEK_SET, &Context), 0); // past the end is allowed
    EXPECT_EQ(Io.fread(Buffer, 1, 4, File, &Context), 0u);

    EXPECT_EQ(Io.fwrite("x", 1, 1, File, &Context), 0u); // a read handle takes no bytes
    EXPECT_EQ(Io.fclose(File, &Context), 0);
    EXPECT_EQ(Io.fclose(nullptr, &Context), 0);
    EXPECT_EQ(Io.fopen("data2.cab", "rb", &Context), nullptr);
}

TEST_F(CabinetIoTest, TheSinkExistsOnlyWhileSaving)
{
    EXPECT_EQ(Io.fopen("<sink>", "wb", &Context), nullptr);

    std::string Written;
    bool bTakes = true;
    // Records the bytes before answering, so a refused write still shows up in Written.
    FInstallSink Sink = [&](const uint8_t* Bytes, uint64_t Count) {
        Written.append(reinterpret_cast<const char*>(Bytes), Count);
        return bTakes;
    };
    // The context holds a pointer to the sink, and "<sink>" can be opened while it is set.
    Context.Sink = &Sink;
    void* Output = Io.fopen("<sink>", "wb", &Context);
    ASSERT_NE(Output, nullptr);
    EXPECT_EQ(Io.fwrite("abcdef", 2, 3, Output, &Context), 3u);
    EXPECT_EQ(Written, "abcdef");
    char Buffer[4];
    EXPECT_EQ(Io.fread(Buffer, 1, 4, Output, &Context), 0u);
    EXPECT_EQ(Io.fseek(Output, 0, SEEK_SET, &Context), -1);
    bTakes = false;
    // "gh" reaches the sink, but its refusal makes the write count as no items.
    EXPECT_EQ(Io.fwrite("gh", 1, 2, Output, &Context), 0u);
    Context.Sink = nullptr;
    // The handle is still open, yet with the sink gone "ij" goes nowhere; Written ends at "gh".
    EXPECT_EQ(Io.fwrite("ij", 1, 2, Output, &Context), 0u);
    EXPECT_EQ(Written, "abcdefgh");
    EXPECT_EQ(Io.fclose(Output, &Context), 0);
}

TEST_F(CabinetIoTest, ListingsHandOutNamesThatFitTheRecord)
{
    std::string Long(300, 'n');
    Source.ListedNames = {"data1.hdr", Long, "DATA1.CAB"};
    EXPECT_EQ(Io.opendir("Missing", &Context), nullptr);

    // "." stands for the root, which the source lists under the empty path.
    void* Listing = Io.opendir(".", &Context);
    ASSERT_NE(Listing, nullptr);
    std::vector<std::string> Names;
    while (dirent* Entry = Io.readdir(Listing, &Context))
    {
        EXPECT_EQ(Entry->d_ino, 0u);
        // strnlen stays within the array even if a name were left without its terminating zero.
        Names.emplace_back(Entry->d_name, strnlen(Entry->d_name, sizeof(Entry->d_name)));
    }
    EXPECT_EQ(Io.closedir(Listing, &Context), 0);
    // A name is cut to 259 characters or to what d_name holds beside its terminating zero,
    // whichever is less. With a d_name of 256 bytes, the 300 letters become 255.
    size_t Fits = std::min<size_t>(259, sizeof(dirent::d_name) - 1);
    EXPECT_EQ(Names, (std::vector<std::string>{"data1.hdr", Long.substr(0, Fits), "DATA1.CAB"}));
}
} // namespace
