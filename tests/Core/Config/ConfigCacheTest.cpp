/*
 * Exercises the ini configuration cache against real files in a test folder. The usual path is to
 * write exact bytes or set values, read them back through the cache, then flush, exit or destroy
 * it and compare the bytes on disk. Changes live in memory until one of those writes them, so the
 * order of flushing and checking matters. A rewritten file gets CRLF line ends and a blank line
 * after each section, while an unchanged one keeps its bytes; sources with bare LF therefore
 * reveal any needless write.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ConfigTestSupport.h"
#include "FConfigCacheIni.h"

using testing::ElementsAre;

namespace
{

// The file the reading tests start from: every rule of the format in one place.
constexpr std::string_view SampleIni =
    "Orphan=1\r\n"
    "[Core.System]\n"
    "Key=A\r\n"
    "\r\n\r\n"
    "Key=B\n"
    "key = value \r\n"
    "Quoted=\"two words\"\r\n"
    "Lone=\"\r\n"
    "Half=\"open\r\n"
    ";Comment=1\r\n"
    "NoEquals\r\n"
    "Eq=a=b\r\n"
    "[Other]\r\n"
    "X=1\r\n"
    "[Core.System]\r\n"
    "Late=yes";

// GoogleTest builds a new fixture for each test, so no cached file carries over from one test to
// the next.
class ConfigCache : public FConfigTestBase
{
protected:
    void SetUp() override
    {
        // The base is set up before the cache is opened, as the cache is opened through the base's
        // helper.
        FConfigTestBase::SetUp();
        OpenConfigCache(false);
    }

    // Not to be called after Cache.reset(), which leaves nothing to dereference.
    FConfigCache& Config() { return *Cache; }

    // Writes a file into the folder and returns its path.
    std::string MakeFile(std::string_view Name, std::string_view Bytes)
    {
        WriteFileBytes(PathOf(Name), Bytes);
        return PathOf(Name);
    }

    // The entries of a GetSection list.
    std::vector<std::string> SectionEntries(const char* Section, const char* Filename, int32_t Size = 4096)
    {
        std::vector<char> Buffer(Size);
        EXPECT_TRUE(Config().GetSection(Section, Buffer.data(), Size, Filename));
        std::vector<std::string> Entries;
        // The list is a run of zero-ended entries closed by an empty one. After "A=1" at offset 0
        // the next entry starts at 0 + 3 + 1 = 4.
        for (const char* Entry = Buffer.data(); *Entry; Entry += Entries.back().size() + 1)
            Entries.emplace_back(Entry);
        return Entries;
    }

};

// Both [Core.System] blocks merge into one section; the pair before any header and the line
// without an equals sign are dropped. Only the first equals sign splits, and quotes go only when
// the value both starts and ends with one, which the single quote of Lone does. Spaces are kept,
// so "key = value " has the key "key " with a space and does not replace B as the last Key.
TEST_F(ConfigCache, ReadsPairsExactlyAsTheyStandInTheirSections)
{
    std::string Ini = MakeFile("Sample.ini", SampleIni);

    EXPECT_THAT(SectionEntries("Core.System", Ini.c_str()),
                ElementsAre("Key=A", "Key=B", "key = value ", "Quoted=two words", "Lone=", "Half=\"open",
                            ";Comment=1", "Eq=a=b", "Late=yes"));
    EXPECT_THAT(SectionEntries("Other", Ini.c_str()), ElementsAre("X=1"));

    // The last occurrence of a key wins, and names match without case.
    EXPECT_STREQ(Config().GetStr("core.SYSTEM", "KEY", Ini.c_str()), "B");
    // The starting text shows that a failed lookup empties the string rather than leaving it
    // alone.
    FString Orphan("unchanged");
    EXPECT_FALSE(Config().GetString("Core.System", "Orphan", Orphan, Ini.c_str()));
    EXPECT_STREQ(*Orphan, "");
}

// One changed value rewrites the whole file from memory: the merged section stands where it first
// appeared, and the dropped lines and stripped quotes do not come back.
TEST_F(ConfigCache, WritesEveryPairBackInOrderWithCrLf)
{
    std::string Ini = MakeFile("Sample.ini", SampleIni);
    Config().SetString("Other", "X", "2", Ini.c_str());
    Config().Flush(0);

    EXPECT_EQ(ReadFileBytes(Ini),
              "[Core.System]\r\nKey=A\r\nKey=B\r\nkey = value \r\nQuoted=two words\r\nLone=\r\nHalf=\"open\r\n"
              ";Comment=1\r\nEq=a=b\r\nLate=yes\r\n\r\n"
              "[Other]\r\nX=2\r\n\r\n");
}

TEST_F(ConfigCache, SetStringOfTheSameTextInOtherCaseChangesNothing)
{
    // The bare LF ends would become CRLF in a rewrite, so equal bytes prove that nothing was
    // written. "b" is compared with B, the last K, not with A.
    constexpr std::string_view Original = "[S]\nFlag=True\nK=A\nK=B\n";
    std::string Ini = MakeFile("Flags.ini", Original);

    Config().SetString("S", "Flag", "true", Ini.c_str());
    Config().SetString("s", "k", "b", Ini.c_str());
    Config().Flush(0);
    EXPECT_EQ(ReadFileBytes(Ini), Original);

    // A different value replaces the key's last occurrence.
    Config().SetString("S", "Flag", "False", Ini.c_str());
    // K=A stays as it was; only the later K=B becomes K=C.
    Config().SetString("S", "K", "C", Ini.c_str());
    Config().Flush(0);
    EXPECT_EQ(ReadFileBytes(Ini), "[S]\r\nFlag=False\r\nK=A\r\nK=C\r\n\r\n");
}

// "01" counts as true while "2" does not, so digits are read as a number that must equal one.
// "yes" and "on" are plain false.
TEST_F(ConfigCache, ReadsBooleansAsTrueOrTheNumberOne)
{
    const struct
    {
        const char* Text;
        UBOOL Expected;
    } Cases[] = {{"TRUE", 1}, {"True", 1}, {"true", 1}, {"1", 1}, {"01", 1}, {"yes", 0},
                 {"on", 0},   {"2", 0},    {"0", 0},    {"False", 0}, {"", 0}};
    const std::string Ini = PathOf("Bools.ini");
    for (const auto& Case : Cases)
    {
        Config().SetString("S", "Value", Case.Text, Ini.c_str());
        // 7 is neither expected result, so a call that leaves Value untouched fails. An empty text
        // still counts as found and gives 0.
        UBOOL Value = 7;
        EXPECT_TRUE(Config().GetBool("S", "Value", Value, Ini.c_str())) << Case.Text;
        EXPECT_EQ(Value, Case.Expected) << Case.Text;
    }
}

TEST_F(ConfigCache, MissingKeysLeaveNumbersAndGiveEmptyTexts)
{
    std::string Ini = MakeFile("Values.ini", "[S]\nInt=12\nFloat=2.25\n");
    int32_t Int = 5;
    float Float = 0.5f;
    UBOOL Bool = 1;
    EXPECT_TRUE(Config().GetInt("S", "Int", Int, Ini.c_str()));
    EXPECT_TRUE(Config().GetFloat("S", "Float", Float, Ini.c_str()));
    EXPECT_EQ(Int, 12);
    EXPECT_EQ(Float, 2.25f);

    // A missing key, a missing section and a missing file in turn; the numbers read above and the
    // initial Bool must survive all three.
    EXPECT_FALSE(Config().GetInt("S", "Missing", Int, Ini.c_str()));
    EXPECT_FALSE(Config().GetFloat("Missing", "Float", Float, Ini.c_str()));
    EXPECT_FALSE(Config().GetBool("S", "Missing", Bool, PathOf("NoSuchFile.ini").c_str()));
    EXPECT_EQ(Int, 12);
    EXPECT_EQ(Float, 2.25f);
    EXPECT_EQ(Bool, 1u);

    // Unlike numbers, text outputs are overwritten on failure, which the stale content makes
    // visible.
    char Buffer[8] = "stale";
    EXPECT_FALSE(Config().GetString("S", "Missing", Buffer, sizeof(Buffer), Ini.c_str()));
    EXPECT_STREQ(Buffer, "");
    EXPECT_STREQ(Config().GetStr("S", "Missing", Ini.c_str()), "");

    // Asking never creates a file.
    Config().Flush(0);
    EXPECT_FALSE(std::filesystem::exists(PathOf("NoSuchFile.ini")));
}

// Sections and keys are found by their whole names without case: never one whose name only
// begins like the name asked for, or that the name asked for only begins like, whatever the
// length (short names, and long ones compared eight bytes a step).
TEST_F(ConfigCache, LookupsMatchWholeNamesWithoutCase)
{
    // Section1 is the beginning of Section12 and Setting1 of Setting12, so a comparison that stops
    // early would find the wrong entry. The last section and its key have empty names, which are
    // valid too.
    std::string Ini = MakeFile("Names.ini", "[Engine.Section1]\nSetting1=a\nSetting12=b\n"
                                            "[Engine.Section12]\nSetting1=c\nA long key of several words=d\n"
                                            "[]\n=e\n");
    struct FCase
    {
        const char* Section;
        const char* Key;
        const char* Expected; // null: not found
    };
    const FCase Cases[] = {
        {"engine.section1", "SETTING1", "a"}, {"Engine.Section1", "setting12", "b"},
        {"ENGINE.SECTION12", "Setting1", "c"}, {"Engine.Section12", "Setting12", nullptr},
        {"Engine.Section", "Setting1", nullptr}, {"Engine.Section123", "Setting1", nullptr},
        {"Engine.Section1", "Setting", nullptr}, {"Engine.Section1", "Setting123", nullptr},
        {"engine.section12", "a LONG key of several WORDS", "d"}, {"Engine.Section12", "A long key of several word", nullptr},
        {"", "", "e"},
    };
    for (const FCase& Case : Cases)
    {
        // Left unset on purpose of the check: for a key that is not found, the call itself must
        // store the empty text.
        char Value[64];
        EXPECT_EQ(Config().GetString(Case.Section, Case.Key, Value, sizeof(Value), Ini.c_str()), Case.Expected != nullptr)
            << Case.Section << " " << Case.Key;
        EXPECT_STREQ(Value, Case.Expected ? Case.Expected : "") << Case.Section << " " << Case.Key;
    }
}

TEST_F(ConfigCache, ValuesAreCutToTheCallersBuffer)
{
    const std::string Ini = PathOf("Cut.ini");
    Config().SetString("S", "Long", "abcdefghij", Ini.c_str());
    // Five characters hold four of the value and the closing zero.
    char Buffer[5];
    EXPECT_TRUE(Config().GetString("S", "Long", Buffer, sizeof(Buffer), Ini.c_str()));
    EXPECT_STREQ(Buffer, "abcd");

    // A string receives what a buffer of 4096 characters holds.
    for (const size_t Length : {size_t(4095), size_t(4096), size_t(5000)})
    {
        // 4095 characters come back whole; 4096 and 5000 are both cut to 4095, since the closing
        // zero takes the last place.
        const std::string Value(Length, 'v');
        Config().SetString("S", "Longer", Value.c_str(), Ini.c_str());
        FString Text;
        EXPECT_TRUE(Config().GetString("S", "Longer", Text, Ini.c_str()));
        EXPECT_EQ(std::string(*Text), Value.substr(0, 4095)) << Length;
    }
}

// Floats are written with six decimals and booleans as words, whatever form the caller passed.
TEST_F(ConfigCache, NumbersAndBooleansAreStoredAsText)
{
    const std::string Ini = PathOf("Numbers.ini");
    Config().SetInt("S", "Int", -42, Ini.c_str());
    Config().SetFloat("S", "Float", 1.5f, Ini.c_str());
    Config().SetBool("S", "Yes", 1, Ini.c_str());
    Config().SetBool("S", "No", 0, Ini.c_str());
    Config().Flush(0);
    EXPECT_EQ(ReadFileBytes(Ini), "[S]\r\nInt=-42\r\nFloat=1.500000\r\nYes=True\r\nNo=False\r\n\r\n");
}

// The header outlives its pairs, and [B] keeps its content although the whole file is rewritten.
TEST_F(ConfigCache, EmptySectionKeepsItsHeader)
{
    std::string Ini = MakeFile("Empty.ini", "[A]\nX=1\nY=2\n[B]\nZ=3\n");
    Config().EmptySection("A", Ini.c_str());
    Config().Flush(0);
    EXPECT_EQ(ReadFileBytes(Ini), "[A]\r\n\r\n[B]\r\nZ=3\r\n\r\n");

    // Emptying an empty section is no change.
    constexpr std::string_view AlreadyEmpty = "[A]\n[B]\nZ=3\n";
    // The bare LF ends again show whether the file was written.
    std::string Other = MakeFile("AlreadyEmpty.ini", AlreadyEmpty);
    Config().EmptySection("A", Other.c_str());
    Config().Flush(0);
    EXPECT_EQ(ReadFileBytes(Other), AlreadyEmpty);
}

TEST_F(ConfigCache, GetSectionStopsAtTheFirstPairThatDoesNotFit)
{
    std::string Ini = MakeFile("List.ini", "[S]\nA=1\nBB=22\nC=3\n");
    // "A=1", its zero and the final zero take 5 characters; "BB=22" and its zero 6 more.
    std::vector<char> Buffer(16, 'X');
    // The limit of 10 is one short of the 11 that two entries need. C=3 alone would still fit, 4 +
    // 4 + 1 = 9, but the list ends at the first entry that does not. The buffer is larger than the
    // limit, so the X characters from 10 on show that nothing is written beyond it.
    EXPECT_TRUE(Config().GetSection("S", Buffer.data(), 10, Ini.c_str()));
    EXPECT_EQ(std::string(Buffer.data(), 5), std::string("A=1\0\0", 5));
    EXPECT_EQ(std::string(Buffer.data() + 10, 6), "XXXXXX");

    // Exactly 11 takes the second entry; the third would need 15.
    EXPECT_THAT(SectionEntries("S", Ini.c_str(), 11), ElementsAre("A=1", "BB=22"));

    char Missing[4] = "old";
    EXPECT_FALSE(Config().GetSection("Nothing", Missing, sizeof(Missing), Ini.c_str()));
    EXPECT_STREQ(Missing, "");
}

TEST_F(ConfigCache, DetachedFilesAreNeverWritten)
{
    const std::string New = PathOf("Detached.ini");
    Config().Detach(New.c_str());
    Config().SetString("S", "Key", "Value", New.c_str());
    EXPECT_STREQ(Config().GetStr("S", "Key", New.c_str()), "Value");

    constexpr std::string_view Original = "[S]\nKey=Disk\n";
    std::string Existing = MakeFile("Existing.ini", Original);
    // Detaching stops writing, not reading: the value on disk is still found afterwards.
    Config().Detach(Existing.c_str());
    EXPECT_STREQ(Config().GetStr("S", "Key", Existing.c_str()), "Disk");
    Config().SetString("S", "Key", "Memory", Existing.c_str());

    Config().Flush(1);
    // Destruction also writes changed files, so the disk is checked only after both chances to
    // write have passed.
    Cache.reset();
    EXPECT_FALSE(std::filesystem::exists(New));
    EXPECT_EQ(ReadFileBytes(Existing), Original);
}

// The null name and "System" lead to the main file and "user" to the user file, without regard to
// case. An .int name is kept, while other endings get .ini appended, so "a.x" becomes "a.x.ini".
TEST_F(ConfigCache, FileNamesMapToTheIniFilesTheyStandFor)
{
    const struct
    {
        std::string Given; // empty: the null name
        std::string Written;
    } Cases[] = {
        {"", PathOf("Main.ini")},
        {"System", PathOf("Main.ini")},
        {"user", PathOf("User.ini")},
        {"USER.INI", PathOf("User.ini")},
        {PathOf("Core.int"), PathOf("Core.int")},
        {PathOf("a.x"), PathOf("a.x.ini")},
        {PathOf("ab"), PathOf("ab.ini")},
    };
    for (const auto& Case : Cases)
    {
        const char* Filename = Case.Given.empty() ? nullptr : Case.Given.c_str();
        Config().SetString("S", "Key", "1", Filename);
        // The 1 also drops the file from memory. Several cases share one file, and a cached Key=1
        // would make the next SetString no change, leaving nothing to write.
        Config().Flush(1);
        EXPECT_EQ(ReadFileBytes(Case.Written), "[S]\r\nKey=1\r\n\r\n") << Case.Given;
        // Without the removal, a later case could pass on the file an earlier one left.
        std::filesystem::remove(Case.Written);
    }
}

TEST_F(ConfigCache, ReadsUtf16FilesWithEitherByteOrder)
{
    if (std::system("command -v iconv >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "iconv is not installed";
    WriteFileBytes(PathOf("Utf8.txt"), "[S]\r\nName=Caf\xC3\xA9\r\nWide=\xCE\xA9\r\n");
    const std::string Little = PathOf("Little.ini");
    const std::string Big = PathOf("Big.ini");
    // The UTF-16LE and UTF-16BE forms of iconv add no byte order mark, so printf puts one in
    // front: octal 377 376 is FF FE for little endian, 376 377 is FE FF for big.
    const std::string Command = "cd '" + Folder.Path().string() + "' && iconv -f UTF-8 -t UTF-16LE Utf8.txt > Body.le"
        + " && printf '\\377\\376' | cat - Body.le > Little.ini"
        + " && iconv -f UTF-8 -t UTF-16BE Utf8.txt > Body.be && printf '\\376\\377' | cat - Body.be > Big.ini";
    ASSERT_EQ(std::system(Command.c_str()), 0);

    for (const std::string& Ini : {Little, Big})
    {
        // U+00E9 fits in one byte and keeps its value; U+03A9 does not and comes back as 7F.
        EXPECT_STREQ(Config().GetStr("S", "Name", Ini.c_str()), "Caf\xE9") << Ini;
        EXPECT_STREQ(Config().GetStr("S", "Wide", Ini.c_str()), "\x7F") << Ini;
    }
}

// The second argument creates a missing section, the third asks for read-only use. A failed search
// or a read-only one leaves the file unmarked, so the first flush must not touch it.
TEST_F(ConfigCache, ForcedOrWritableFindSectionMarksTheFileChanged)
{
    constexpr std::string_view Original = "[S]\nKey=1\n";
    std::string Ini = MakeFile("Find.ini", Original);
    EXPECT_EQ(Config().FindSection("Missing", 0, 0, Ini.c_str()), nullptr);
    ASSERT_NE(Config().FindSection("S", 0, 1, Ini.c_str()), nullptr);
    Config().Flush(0);
    EXPECT_EQ(ReadFileBytes(Ini), Original);

    // Merely handing out a writable section marks the file changed, even though no pair is
    // altered.
    ASSERT_NE(Config().FindSection("S", 0, 0, Ini.c_str()), nullptr);
    Config().Flush(0);
    EXPECT_EQ(ReadFileBytes(Ini), "[S]\r\nKey=1\r\n\r\n");

    const std::string New = PathOf("Forced.ini");
    EXPECT_EQ(Config().FindSection("S", 0, 1, New.c_str()), nullptr);
    // Creating the section marks the file changed despite the read-only argument, so the pair
    // added through the pointer reaches the disk.
    FConfigSection* Forced = Config().FindSection("New", 1, 1, New.c_str());
    ASSERT_NE(Forced, nullptr);
    Forced->Add("Key", "Value");
    Config().Flush(0);
    EXPECT_EQ(ReadFileBytes(New), "[New]\r\nKey=Value\r\n\r\n");
}

TEST_F(ConfigCache, FlushWritesOnlyTheNamedFileAndDropRereadsFromDisk)
{
    std::string One = MakeFile("One.ini", "[S]\nKey=Old\n");
    std::string Two = MakeFile("Two.ini", "[S]\nKey=Old\n");
    Config().SetString("S", "Key", "New", One.c_str());
    Config().SetString("S", "Key", "New", Two.c_str());
    // Naming a file limits both the writing and the dropping to it; the change to Two stays
    // pending in memory.
    Config().Flush(1, One.c_str());
    EXPECT_EQ(ReadFileBytes(One), "[S]\r\nKey=New\r\n\r\n");
    EXPECT_EQ(ReadFileBytes(Two), "[S]\nKey=Old\n");

    // One was dropped, so it is read again; Two is still served from memory.
    WriteFileBytes(One, "[S]\nKey=Edited\n");
    WriteFileBytes(Two, "[S]\nKey=Edited\n");
    EXPECT_STREQ(Config().GetStr("S", "Key", One.c_str()), "Edited");
    EXPECT_STREQ(Config().GetStr("S", "Key", Two.c_str()), "New");
}

TEST_F(ConfigCache, ExitWritesAndForgetsEveryFileAndDestructionWritesTheRest)
{
    const std::string Ini = PathOf("Exit.ini");
    Config().SetString("S", "Key", "1", Ini.c_str());
    Config().Exit();
    EXPECT_EQ(ReadFileBytes(Ini), "[S]\r\nKey=1\r\n\r\n");
    std::filesystem::remove(Ini);
    // With the file gone from disk, only a copy still held in memory could be found here.
    EXPECT_EQ(Cache->Find(Ini.c_str(), 0), nullptr);

    // The cache remains usable after Exit, and this change is left for the destructor to write.
    Config().SetString("S", "Key", "2", Ini.c_str());
    Cache.reset();
    EXPECT_EQ(ReadFileBytes(Ini), "[S]\r\nKey=2\r\n\r\n");
}

TEST_F(ConfigCache, AFailedWriteKeepsTheChangesAndWarns)
{
    // The directory does not exist yet, so the first write has to fail.
    const std::filesystem::path Missing = Folder.Path() / "NotYet";
    const std::string Ini = (Missing / "Saved.ini").string();
    Config().SetString("S", "Key", "Kept", Ini.c_str());

    // The 1 would normally drop the file; after a failed write it must stay, or the change would
    // be lost.
    Config().Flush(1);
    EXPECT_EQ(LogCount(NAME_Warning), 1);
    EXPECT_STREQ(Config().GetStr("S", "Key", Ini.c_str()), "Kept");

    std::filesystem::create_directory(Missing);
    Config().Flush(0);
    EXPECT_EQ(ReadFileBytes(Ini), "[S]\r\nKey=Kept\r\n\r\n");
    // The successful write cleared the change, so a further flush adds no warning.
    Config().Flush(0);
    EXPECT_EQ(LogCount(NAME_Warning), 1);
}

TEST_F(ConfigCache, FileNamesLongerThan255CharactersAreRefused)
{
    // Kept in memory only: a component this long cannot be a file name on disk.
    const std::string Fits(251, 'a');
    Config().Detach(Fits.c_str());
    Config().SetString("S", "Key", "1", Fits.c_str());
    EXPECT_STREQ(Config().GetStr("S", "Key", Fits.c_str()), "1");
    EXPECT_EQ(LogCount(NAME_Warning), 0);

    // 252 characters reach 256 either way, by the added ".ini" or by their own ".int". Reading,
    // setting and even forced creation must all refuse such names.
    for (const std::string& TooLong : {std::string(252, 'a'), std::string(252, 'a') + ".int", std::string(5000, 'b')})
    {
        Config().SetString("S", "Key", "1", TooLong.c_str());
        UBOOL Value = 0;
        EXPECT_FALSE(Config().GetBool("S", "Key", Value, TooLong.c_str()));
        EXPECT_EQ(Config().FindSection("S", 1, 0, TooLong.c_str()), nullptr);
    }
    EXPECT_GT(LogCount(NAME_Warning), 0);
}

TEST_F(ConfigCache, DumpListsTheFileMapsHashChains)
{
    Config().Detach(PathOf("One.ini").c_str());
    Config().Detach(PathOf("Two.ini").c_str());
    FKeepingDevice Dump;
    Config().Dump(Dump);

    // Ten texts: the title, the summary and one line for each of the 8 slots, which is why slot
    // lines start at index 2.
    ASSERT_EQ(Dump.Texts.size(), 10u);
    EXPECT_EQ(Dump.Texts[0], "Files map:");
    EXPECT_EQ(Dump.Texts[1], "TMapBase: 2 items, 8 hash slots");
    int32_t Chained = 0;
    for (size_t Slot = 0; Slot < 8; Slot++)
    {
        const std::string& Line = Dump.Texts[2 + Slot];
        const std::string Prefix = "   Hash[" + std::to_string(Slot) + "] = ";
        // Searching backwards from position 0 can match only at the start, so this tests for a
        // prefix.
        ASSERT_EQ(Line.rfind(Prefix, 0), 0u) << Line;
        // The number after the prefix is the slot's chain length. Summing them avoids relying on
        // which slots the two names hash to.
        Chained += std::stoi(Line.substr(Prefix.size()));
    }
    EXPECT_EQ(Chained, 2);
}

}
