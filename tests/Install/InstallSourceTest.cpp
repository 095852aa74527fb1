/*
 * Checks the path helpers of the install sources and what OpenInstallSource answers for a folder
 * and for paths it can't use. The helpers are tested on fixed texts, without touching the disk.
 * The tests of OpenInstallSource make their files in a temporary folder of their own and compare
 * whole messages, so a change of wording has to be made here too.
 */
#include "InstallTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{
TEST(SplitSourcePath, SplitsAtBothSeparatorsAndDropsEmptyComponents)
{
    struct FCase
    {
        const char* Path;
        std::vector<std::string> Components;
    };
    // Separators at either end or in a row add no empty component. "." and ".." come out as
    // ordinary names and are not resolved.
    const FCase Cases[] = {
        {"", {}},
        {"/", {}},
        {"Maps/Entry.vxm", {"Maps", "Entry.vxm"}},
        {"Maps\\Entry.vxm", {"Maps", "Entry.vxm"}},
        {"\\\\a//b\\/c/", {"a", "b", "c"}},
        {"./../x", {".", "..", "x"}},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(SplitSourcePath(Case.Path), Case.Components) << Case.Path;
}

TEST(EqualsIgnoreCase, FoldsOnlyAsciiLetters)
{
    struct FCase
    {
        const char* A;
        const char* B;
        bool bEqual;
    };
    // The bytes 0x89 and 0xA9 at the end of the last pair differ in the same bit as "[" and "{",
    // so folding by that bit alone would wrongly make them equal.
    const FCase Cases[] = {
        {"", "", true},
        {"Maps/Entry.VXM", "maps/entry.vxm", true},
        {"abc", "abd", false},
        {"abc", "abcd", false},
        {"[", "{", false}, // 0x5B and 0x7B differ only in the bit that folds letters
        {"@", "`", false},
        {"\xC3\x89", "\xC3\xA9", false}, // É and é: not ASCII, not folded
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(EqualsIgnoreCase(Case.A, Case.B), Case.bEqual) << Case.A << " / " << Case.B;
}

TEST(PathConversion, RoundTripsUtf8)
{
    // Holds UTF-8 sequences of two and of three bytes.
    const std::string Text = "Disc/\xC3\x89t\xC3\xA9/\xE6\x97\xA5\xE6\x9C\xAC.iso";
    EXPECT_EQ(PathToUtf8(Utf8ToPath(Text)), Text);
}

class OpenInstallSourceTest : public testing::Test
{
protected:
    FTempFolder Temp;

    // Expects that no source comes back, then returns the message for the caller to compare.
    std::string ErrorOf(const std::filesystem::path& Path)
    {
        std::string ErrorText;
        EXPECT_EQ(OpenInstallSource(Path, ErrorText), nullptr);
        return ErrorText;
    }
};

TEST_F(OpenInstallSourceTest, AFolderBecomesADirectorySource)
{
    std::string ErrorText;
    std::unique_ptr<FInstallSource> Source = OpenInstallSource(Temp.Path(), ErrorText);
    ASSERT_NE(Source, nullptr);
    EXPECT_EQ(Source->Describe(), PathToUtf8(Temp.Path()) + " (directory)");
}

TEST_F(OpenInstallSourceTest, NamesThePathAndWhyItCantBeUsed)
{
    const std::string NotAnImage = " is not an ISO 9660 image (a .bin, .mdf or .nrg image has to be made into a .iso first)";
    const std::filesystem::path Missing = Temp.Path() / "missing.iso";
    const std::filesystem::path Text = Temp.Path() / "readme.txt";
    const std::filesystem::path Short = Temp.Path() / "short.iso";
    const std::filesystem::path Empty = Temp.Path() / "empty.iso";
    // 40000 bytes reach past sector 16, which ends at 34816, so this file is refused for its
    // content and not for its length.
    WriteWholeFile(Text, std::string(40000, 'x'));
    // Sixteen empty sectors and the first 6 bytes of a volume descriptor, where the file ends. The
    // literal is in two pieces because "\x01CD001" would read C, D and the digits as part of the
    // hex number.
    WriteWholeFile(Short, std::string(16 * 2048 + 6, '\0').replace(16 * 2048, 6, "\x01" "CD001"));
    WriteWholeFile(Empty, "");

    EXPECT_EQ(ErrorOf(Missing), PathToUtf8(Missing) + " is not there");
    EXPECT_EQ(ErrorOf("/dev/null"), "/dev/null is not there"); // neither a folder nor a regular file
    EXPECT_EQ(ErrorOf(Text), PathToUtf8(Text) + NotAnImage);
    EXPECT_EQ(ErrorOf(Short), PathToUtf8(Short) + NotAnImage);
    EXPECT_EQ(ErrorOf(Empty), PathToUtf8(Empty) + NotAnImage);
}

TEST_F(OpenInstallSourceTest, AnImageThatCantBeReadCantBeOpened)
{
    const std::filesystem::path Locked = Temp.Path() / "locked.iso";
    WriteWholeFile(Locked, "x");
    // The temporary folder can still be deleted afterwards: removing a file takes rights on its
    // folder, not on the file.
    std::filesystem::permissions(Locked, std::filesystem::perms::none);
    if (std::ifstream(Locked).is_open())
        GTEST_SKIP() << "this user can read files without read permission (root?)";
    EXPECT_EQ(ErrorOf(Locked), PathToUtf8(Locked) + " can't be opened");
}
}
