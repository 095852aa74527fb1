/*
 * Checks the string class through its archive form, formatting, substrings, comparisons and edits.
 * The archive tests pass strings through in-memory archives: SaveBytes returns the bytes written,
 * and LoadBytes returns the reader, whose error flag and position show how far loading got. The
 * other tests call the class directly. Each test builds its own strings.
 */
#include <gtest/gtest.h>

#include <string>

#include "Y3DString.h"
#include "Y3DTestArchive.h"

namespace
{
TEST(Y3DStringTest, ArchiveFormIsLengthThenCharacters)
{
    Y3DSTRING Empty, Abc("abc");
    EXPECT_EQ(SaveBytes(Empty), (FBytes{0, 0}));
    EXPECT_EQ(SaveBytes(Abc), (FBytes{3, 0, 'a', 'b', 'c'}));

    // Starts with text, so that loading an empty string must be seen to replace it.
    Y3DSTRING Loaded("old");
    EXPECT_FALSE(LoadBytes(FBytes{0, 0}, Loaded).IsError());
    EXPECT_EQ(Loaded.Len(), 0);
    EXPECT_FALSE(LoadBytes(FBytes{3, 0, 'a', 'b', 'c'}, Loaded).IsError());
    EXPECT_TRUE(Loaded == "abc");
}

// A damaged length sets the error, leaves the string empty and reads nothing more.
TEST(Y3DStringTest, DamagedLengthIsAnError)
{
    // As signed 16-bit lengths these are -1, 4 with only three characters left, and -32768.
    const FBytes Cases[] = {{0xFF, 0xFF, 'a'}, {4, 0, 'a', 'b', 'c'}, {0x00, 0x80}};
    for (const FBytes& Bytes : Cases)
    {
        Y3DSTRING Loaded("old");
        FY3DMemoryArchive Reader = LoadBytes(Bytes, Loaded);
        EXPECT_TRUE(Reader.IsError());
        EXPECT_EQ(Loaded.Len(), 0);
        // Just the two length bytes were consumed.
        EXPECT_EQ(Reader.Pos, 2);
    }
}

TEST(Y3DStringTest, OverlongTextIsSavedCut)
{
    Y3DSTRING Long(std::string(40000, 'x').c_str());
    const FBytes Bytes = SaveBytes(Long);
    // 32767 is the largest signed 16-bit length, stored low byte first as FF 7F. The size is
    // asserted because the bytes are indexed next.
    ASSERT_EQ(Bytes.size(), 2u + 32767u);
    EXPECT_EQ(Bytes[0], 0xFF);
    EXPECT_EQ(Bytes[1], 0x7F);
    Y3DSTRING Loaded;
    EXPECT_FALSE(LoadBytes(Bytes, Loaded).IsError());
    EXPECT_EQ(Loaded.Len(), 32767);
}

TEST(Y3DStringTest, FormattingCutsAt1023Characters)
{
    const std::string Long(2000, 'y');
    // The cut takes the end of the result, here the last 977 y's and the exclamation mark. Text
    // given without arguments is not cut this way, as the 40000 characters above show.
    Y3DSTRING Formatted("%s!", Long.c_str());
    EXPECT_EQ(Formatted.Len(), 1023);
    EXPECT_EQ(Y3DSTRING("%d-%s", 42, "a").Text, std::string("42-a"));
}

TEST(Y3DStringTest, MidPadsWithBlanks)
{
    struct FCase
    {
        const char* Text;
        int32_t First, Count;
        const char* Expected;
    };
    // A start at or past the end gives an empty string without padding. Otherwise the result has
    // exactly Count characters: from 1, "abc" has two left, so two blanks fill up the four.
    const FCase Cases[] = {{"abc", 5, 3, ""}, {"abc", 3, 1, ""}, {"abc", 1, 4, "bc  "}, {"abcdef", 1, 2, "bc"},
        {"abc", 0, 0, ""}};
    for (const FCase& Case : Cases)
        EXPECT_EQ(std::string(Y3DSTRING(Case.Text).Mid(Case.First, Case.Count).Text), Case.Expected)
            << Case.Text << " " << Case.First << " " << Case.Count;
}

TEST(Y3DStringTest, StripExtensionKeepsTextBeforeFirstDot)
{
    EXPECT_TRUE(Y3DSTRING("name.tar.gz").StripExtension() == "name");
    EXPECT_TRUE(Y3DSTRING("name").StripExtension() == "name");
    EXPECT_TRUE(Y3DSTRING(".hidden").StripExtension() == "");
}

TEST(Y3DStringTest, ComparisonsFoldOnlyWhenAsked)
{
    const Y3DSTRING Upper("ABC"), Lower("abc");
    EXPECT_EQ(Upper.Compare(Lower), 0);
    EXPECT_FALSE(Upper == Lower);
    EXPECT_TRUE(Upper.EqualsNoCase(Lower));
    // Passes only with folding: c sorts before d, but the raw byte of c is greater than that of D.
    EXPECT_LT(Y3DSTRING("abc").Compare(Y3DSTRING("ABD")), 0);
    EXPECT_GT(Y3DSTRING("b").Compare(Y3DSTRING("A")), 0);
    // Only A-Z fold: Windows-1252 letters stay as they are.
    EXPECT_FALSE(Y3DSTRING("\xC4").EqualsNoCase(Y3DSTRING("\xE4")));
}

// The steps build on one another, each working on the text the previous one left.
TEST(Y3DStringTest, EditsAndSearches)
{
    Y3DSTRING Text("Bone");
    Text = Text; // built in a new buffer before the old one goes
    EXPECT_TRUE(Text == "Bone");
    // Set to a nonzero value so that the append can be seen to reset it.
    Text.Extra = 5;
    Text += '1';
    EXPECT_TRUE(Text == "Bone1");
    EXPECT_EQ(Text.Extra, 0);
    // Assigning null leaves the text alone, whereas constructing from null, at the end, gives an
    // empty string.
    Text = static_cast<const char*>(nullptr);
    EXPECT_TRUE(Text == "Bone1");
    EXPECT_EQ(Text.Find(Y3DSTRING("ne")), 2);
    EXPECT_EQ(Text.Find(Y3DSTRING("NE")), INDEX_NONE);
    EXPECT_EQ(Text.FindChar('1'), 4);
    EXPECT_EQ(Text.FindChar('x'), INDEX_NONE);
    // Lowers the text in place and returns its length.
    EXPECT_EQ(Text.ToLower(), 5);
    EXPECT_TRUE(Text == "bone1");
    EXPECT_TRUE(Text.SetLength(2) == "bo");
    EXPECT_TRUE(Text.SetLength(4) == "bo  ");
    Text.Empty();
    EXPECT_TRUE(Text == "");
    EXPECT_TRUE(Y3DSTRING(static_cast<const char*>(nullptr)) == "");
}
}
