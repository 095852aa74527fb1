/*
 * Checks an install source opened on a plain folder: how it looks up paths, lists folders and
 * reads files. SetUp writes a small tree and opens it once for each test, and the tests then go
 * through Source alone. Names are matched without regard to case, which is why the tree holds two
 * files whose names differ only in that.
 */
#include "InstallTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class DirectorySourceTest : public testing::Test
{
protected:
    FTempFolder Temp;
    // Built from Temp, so it has to be declared after it.
    std::filesystem::path Disc = Temp.Path() / "Disc";
    std::unique_ptr<FInstallSource> Source;

    void SetUp() override
    {
        WriteWholeFile(Disc / "Maps" / "Entry.VXM", "entry map");
        WriteWholeFile(Disc / "System" / "Core.tpk", RandomBytes(70001, 1));
        // This pair needs a file system that tells case apart; elsewhere the second write would
        // replace the first.
        WriteWholeFile(Disc / "Same.txt", "mixed");
        WriteWholeFile(Disc / "SAME.TXT", "upper");
        std::filesystem::create_directories(Disc / "Empty Folder");
        std::string ErrorText;
        Source = OpenInstallSource(Disc, ErrorText);
        ASSERT_NE(Source, nullptr) << ErrorText;
    }
};

TEST_F(DirectorySourceTest, FindsFilesWhateverTheCaseAndSeparators)
{
    for (const char* Path : {"Maps/Entry.VXM", "maps/entry.vxm", "MAPS\\ENTRY.vxm", "/maps//Entry.vxm/", "\\Maps\\\\entry.VXM"})
        EXPECT_EQ(ReadSourceFile(*Source, Path), "entry map") << Path;
    EXPECT_EQ(ReadSourceFile(*Source, "system/core.TPK", 4096), RandomBytes(70001, 1));
}

TEST_F(DirectorySourceTest, TheExactSpellingWinsOverAnotherCase)
{
    EXPECT_EQ(ReadSourceFile(*Source, "Same.txt"), "mixed");
    EXPECT_EQ(ReadSourceFile(*Source, "SAME.TXT"), "upper");

    // Spelled neither way: the one the listing yields first.
    std::vector<FSourceEntry> Entries;
    ASSERT_TRUE(Source->ListFiles("", Entries));
    auto First = std::find_if(Entries.begin(), Entries.end(), [](const FSourceEntry& Entry) { return EqualsIgnoreCase(Entry.Name, "same.txt"); });
    ASSERT_NE(First, Entries.end());
    // The order of a directory listing isn't fixed, so the expected content is taken from the
    // listing itself.
    EXPECT_EQ(ReadSourceFile(*Source, "same.TXT"), First->Name == "Same.txt" ? "mixed" : "upper");
}

TEST_F(DirectorySourceTest, OnlyFilesOpenAndOnlyFoldersList)
{
    std::vector<FSourceEntry> Entries;
    EXPECT_EQ(Source->OpenFile("maps"), nullptr);
    EXPECT_EQ(Source->OpenFile(""), nullptr);
    EXPECT_EQ(Source->OpenFile("Maps/Missing.vxm"), nullptr);
    EXPECT_EQ(Source->OpenFile("Missing/Entry.vxm"), nullptr);
    EXPECT_FALSE(Source->ListFiles("Maps/Entry.VXM", Entries));
    EXPECT_FALSE(Source->ListFiles("Missing", Entries));
    EXPECT_TRUE(Source->ListFiles("empty folder", Entries));
    // Also shows that the two failed calls before left no entries behind.
    EXPECT_TRUE(Entries.empty());
}

TEST_F(DirectorySourceTest, ListsNamesKindsAndSizes)
{
    std::vector<FSourceEntry> Entries;
    ASSERT_TRUE(Source->ListFiles("", Entries));
    std::vector<std::tuple<std::string, bool, uint64_t>> Listed;
    for (const FSourceEntry& Entry : Entries)
        Listed.emplace_back(Entry.Name, Entry.bDirectory, Entry.Size);
    // Sorted by name in byte order, so "SAME.TXT" comes before "Same.txt" ('A' is 65, 'a' is 97).
    std::sort(Listed.begin(), Listed.end());
    const std::vector<std::tuple<std::string, bool, uint64_t>> Expected = {
        {"Empty Folder", true, 0}, {"Maps", true, 0}, {"SAME.TXT", false, 5}, {"Same.txt", false, 5}, {"System", true, 0}};
    EXPECT_EQ(Listed, Expected);

    // Entries still holds the five entries of the root; a size of 1 shows that the call replaces
    // them.
    ASSERT_TRUE(Source->ListFiles("SYSTEM", Entries));
    ASSERT_EQ(Entries.size(), 1u);
    EXPECT_EQ(Entries[0].Name, "Core.tpk");
    EXPECT_EQ(Entries[0].Size, 70001u);
}

TEST_F(DirectorySourceTest, ReadsStopAtTheEndOfTheFile)
{
    std::unique_ptr<FSourceFile> File = Source->OpenFile("Maps/Entry.VXM");
    ASSERT_NE(File, nullptr);
    ASSERT_EQ(File->Size(), 9u);
    char Buffer[16] = {};
    // Offset 9 is just past the last byte: nothing to read, and no error.
    EXPECT_EQ(File->Read(9, Buffer, 4), 0u);
    EXPECT_EQ(File->Read(100, Buffer, 4), 0u);
    // Asks for 16 bytes at offset 6 of 9, so 9 - 6 = 3 are left to give.
    EXPECT_EQ(File->Read(6, Buffer, 16), 3u);
    EXPECT_EQ(std::string(Buffer, 3), "map");
    EXPECT_EQ(File->Read(0, Buffer, 5), 5u); // a read after one that hit the end
    EXPECT_EQ(std::string(Buffer, 5), "entry");
}
}
