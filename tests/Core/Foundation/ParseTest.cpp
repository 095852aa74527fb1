/*
 * Runs the text-parsing functions over tables of inputs: keyed values, switches, command words,
 * tokens, lines and tab-separated fields. The keyed readers search a stream for a match text and
 * leave their output alone when it is not found. The cursor readers move the caller's pointer past
 * what they consumed, so their tests compare the remaining text or loop until the text is used up.
 * Tests that touch shared state, the localised true word and the name table, put it back
 * themselves.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "VoName.h"
#include "VoParse.h"
#include "VoTemplate.h"
#include "VoText.h"

namespace
{
// Reads every line of Text with ParseLine into buffers of MaxLen characters.
std::vector<std::string> AllLines(const char* Text, UBOOL Exact, int32_t MaxLen = 256)
{
    std::vector<std::string> Lines;
    std::vector<char> Buffer(MaxLen);
    for (const char* Cursor = Text; ParseLine(Cursor, Buffer.data(), MaxLen, Exact);)
    {
        Lines.emplace_back(Buffer.data());
        if (Lines.size() > 100)
            break;
    }
    return Lines;
}

// Reads every field of Text with ParseTabField; an empty field is written as "<0>".
std::vector<std::string> AllFields(const char* Text, int32_t MaxLen)
{
    std::vector<std::string> Fields;
    // MaxLen does not count the terminator here, unlike in ParseLine: 3 stores "abc" and needs
    // four bytes.
    std::vector<char> Buffer(MaxLen + 1);
    // The return value cannot end this loop, because an empty field returns 0 with text still to
    // come: "\tx" gives "<0>" and then "x".
    for (const char* Cursor = Text; *Cursor && Fields.size() < 100;)
    {
        const UBOOL Stored = ParseTabField(Cursor, Buffer.data(), MaxLen);
        Fields.emplace_back(Stored ? std::string(Buffer.data()) : "<0>");
        EXPECT_EQ(Stored != 0, Buffer[0] != 0);
    }
    return Fields;
}
}

TEST(Parse, TextValues)
{
    struct FCase
    {
        const char* Stream;
        const char* Match;
        const char* Expected;  // null: not found
    };
    // A key counts only at the start of a word: in "XPORT=1" a letter precedes PORT=, so it is
    // refused, while '-', '?' or a blank may precede it. A refused match does not end the search,
    // which is how INI= passes over USERINI= and reaches Main2.ini.
    const FCase Cases[] = {
        {"-PORT=7777 -Log", "PORT=", "7777"},
        {"XPORT=1", "PORT=", nullptr},
        {"USERINI=User2.ini", "INI=", nullptr},
        {"USERINI=User2.ini INI=Main2.ini", "INI=", "Main2.ini"},
        {"USERINI=User2.ini INI=Main2.ini", "userini=", "User2.ini"},
        {"INI=\"My Games/Main 2.ini\" -log", "INI=", "My Games/Main 2.ini"},
        {"INI=\"Unclosed value", "INI=", "Unclosed value"},
        {"LOG=a,b", "LOG=", "a"},
        {"LOG=a\tb", "LOG=", "a"},
        {"LOG=a\r\nb", "LOG=", "a"},
        {"LOG= next", "LOG=", ""},
        {"LOG=", "LOG=", ""},
        {"NAME=first NAME=second", "NAME=", "first"},
        {"map?Name=Player?Class=Scout", "Class=", "Scout"},
    };
    for (const FCase& Case : Cases)
    {
        // The preset text tells a key that is missing from one with an empty value: "LOG=" returns
        // 1 and writes "".
        char Value[64] = "untouched";
        EXPECT_EQ(Parse(Case.Stream, Case.Match, Value, sizeof(Value)), Case.Expected ? 1u : 0u) << Case.Stream;
        EXPECT_STREQ(Value, Case.Expected ? Case.Expected : "untouched") << Case.Stream;
    }
}

TEST(Parse, ValuesAreCutToTheBuffer)
{
    std::vector<char> Small(4);
    EXPECT_EQ(Parse("A=abcdef", "A=", Small.data(), 4), 1u);
    EXPECT_STREQ(Small.data(), "abc");
    EXPECT_EQ(Parse("A=\"abcdef\"", "A=", Small.data(), 4), 1u);
    EXPECT_STREQ(Small.data(), "abc");

    const std::string Long = "A=" + std::string(5000, 'v');
    FString Value;
    EXPECT_EQ(Parse(Long.c_str(), "A=", Value), 1u);
    EXPECT_EQ(Value.Len(), 4095);
    FString Kept("kept");
    EXPECT_EQ(Parse("B=1", "A=", Kept), 0u);
    EXPECT_STREQ(*Kept, "kept");
}

TEST(Parse, NumberValues)
{
    int32_t Int = 5;
    EXPECT_EQ(Parse("-PORT=7777 -Log", "PORT=", Int), 1u);
    EXPECT_EQ(Int, 7777);
    EXPECT_EQ(Parse("PORT=abc", "PORT=", Int), 1u);
    EXPECT_EQ(Int, 0) << "a non-numeric value reads as 0";
    Int = 5;
    EXPECT_EQ(Parse("XPORT=1", "PORT=", Int), 0u);
    EXPECT_EQ(Int, 5);
    EXPECT_EQ(Parse("N=-12", "N=", Int), 1u);
    EXPECT_EQ(Int, -12);

    uint32_t Unsigned = 0;
    EXPECT_EQ(Parse("SEED=4294967295", "SEED=", Unsigned), 1u);
    EXPECT_EQ(Unsigned, 4294967295u);

    float Float = 0;
    EXPECT_EQ(Parse("SCALE=1.25,", "SCALE=", Float), 1u);
    EXPECT_FLOAT_EQ(Float, 1.25f);
}

TEST(Parse, BooleanValues)
{
    // The return value tells only whether the key was found. On, TRUE and 1 read as true; yes,
    // unlike them, reads as false, as does an empty value.
    const struct
    {
        const char* Stream;
        UBOOL Found;
        UBOOL Value;
    } Cases[] = {
        {"FLAG=On", 1, 1},   {"FLAG=TRUE", 1, 1},  {"FLAG=1", 1, 1},
        {"FLAG=off", 1, 0},  {"FLAG=no", 1, 0},    {"FLAG=0", 1, 0},
        {"FLAG=yes", 1, 0},  {"FLAG=", 1, 0},      {"OTHER=1", 0, 7},
    };
    for (const auto& Case : Cases)
    {
        UBOOL Value = 7;
        EXPECT_EQ(ParseUBOOL(Case.Stream, "FLAG=", Value), Case.Found) << Case.Stream;
        EXPECT_EQ(Value, Case.Value) << Case.Stream;
    }

    // The localised true word counts as well.
    char Saved[LOCALIZED_WORD_SIZE];
    // GTrue is global, so later tests would see the German word if it were not restored. The
    // checks in between are EXPECT, which carries on after a failure and so reaches the restore.
    appStrcpy(Saved, GTrue);
    appStrcpy(GTrue, "Wahr");
    UBOOL Value = 0;
    EXPECT_EQ(ParseUBOOL("FLAG=wahr", "FLAG=", Value), 1u);
    EXPECT_EQ(Value, 1u);
    appStrcpy(GTrue, Saved);
}

TEST(Parse, NameValues)
{
    // Names need the table, which may already be running in this process; only a table started
    // here is shut down at the end.
    const bool HadTable = FName::GetInitialized();
    if (!HadTable)
        FName::StaticInit();

    FName Name;
    EXPECT_EQ(Parse("CLASS=SomeParsedClass,x", "CLASS=", Name), 1u);
    EXPECT_STREQ(*Name, "SomeParsedClass");
    EXPECT_EQ(Name, FName("someparsedclass", FNAME_Find));

    const std::string Long = "CLASS=" + std::string(100, 'n');
    EXPECT_EQ(Parse(Long.c_str(), "CLASS=", Name), 1u);
    EXPECT_EQ(std::string(*Name), std::string(63, 'n'));

    EXPECT_EQ(Parse("LOG=x", "CLASS=", Name), 0u);
    EXPECT_EQ(std::string(*Name), std::string(63, 'n'));

    if (!HadTable)
        FName::StaticExit();
}

TEST(Parse, GuidNeedsExactly32HexDigits)
{
    FGuid Guid;
    EXPECT_EQ(Parse("GUID=0123456789abcdefFEDCBA9876543210", "GUID=", Guid), 1u);
    EXPECT_EQ(Guid, (FGuid{0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210}));

    const char* const BadLengths[] = {
        "GUID=0123456789abcdefFEDCBA987654321",
        "GUID=0123456789abcdefFEDCBA98765432100",
        "GUID=",
    };
    for (const char* Stream : BadLengths)
    {
        // With 31, 33 or 0 digits the key still counts as found, but the value becomes FGuid(). A
        // return of 1 therefore does not mean that the GUID was valid.
        Guid = FGuid{1, 2, 3, 4};
        EXPECT_EQ(Parse(Stream, "GUID=", Guid), 1u) << Stream;
        EXPECT_EQ(Guid, FGuid()) << Stream;
    }

    Guid = FGuid{1, 2, 3, 4};
    EXPECT_EQ(Parse("OTHER=0123456789abcdefFEDCBA9876543210", "GUID=", Guid), 0u);
    EXPECT_EQ(Guid, (FGuid{1, 2, 3, 4}));
}

TEST(Parse, SwitchesFollowDashOrSlash)
{
    struct FCase
    {
        const char* Stream;
        const char* Param;
        UBOOL Expected;
    };
    // A refused occurrence does not stop the search: "+nosound" is passed over and "-nosound"
    // found. As the end is not tested, a longer switch also sets any switch whose name it begins
    // with.
    const FCase Cases[] = {
        {"map -nosound", "NoSound", 1},
        {"map /NOSOUND -log", "NoSound", 1},
        {"-nosound", "NoSound", 1},
        {"NoSound", "NoSound", 0},  // the stream's first character is never the switch's start
        {"map NoSound", "NoSound", 0},
        {"map +nosound -nosound", "NoSound", 1},
        {"map -xnosound", "NoSound", 0},  // not inside a longer word
        {"map -nosound_x", "NoSound", 1},  // the end is not tested
        {"-STRICTER", "STRICT", 1},
        {"map -STRICT", "STRICT", 1},
        {"", "STRICT", 0},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(ParseParam(Case.Stream, Case.Param), Case.Expected) << Case.Stream << " / " << Case.Param;
}

TEST(Parse, CommandWords)
{
    struct FCase
    {
        const char* Text;
        const char* Command;
        UBOOL Expected;
        const char* Rest;
    };
    // A letter or digit after the command makes it another word, but '_' does not. After a match
    // the blanks behind it are skipped too, so "  EXIT  5" leaves "5".
    const FCase Cases[] = {
        {"  EXIT  5", "EXIT", 1, "5"},
        {"exit", "EXIT", 1, ""},
        {"\tEXIT\t", "EXIT", 1, ""},
        {"EXITS", "EXIT", 0, "EXITS"},
        {"  EXITNOW", "EXIT", 0, "EXITNOW"},  // blanks stay skipped either way
        {"EXIT_NOW", "EXIT", 1, "_NOW"},
        {"EXIT9", "EXIT", 0, "EXIT9"},
        {"  QUIT", "EXIT", 0, "QUIT"},
        {"EX", "EXIT", 0, "EX"},
    };
    for (const FCase& Case : Cases)
    {
        const char* Cursor = Case.Text;
        EXPECT_EQ(ParseCommand(Cursor, Case.Command), Case.Expected) << '"' << Case.Text << '"';
        EXPECT_STREQ(Cursor, Case.Rest) << '"' << Case.Text << '"';
    }
}

TEST(Parse, Tokens)
{
    struct FCase
    {
        const char* Text;
        UBOOL UseEscape;
        int32_t MaxLen;
        UBOOL Expected;
        const char* Token;
        const char* Rest;
    };
    // MaxLen includes the terminator, so 4 keeps three characters. The result is 0 for an empty
    // token even when the cursor moved past a pair of quotes, so 0 alone does not mean the end of
    // the text.
    const FCase Cases[] = {
        {"  abc def", 0, 64, 1, "abc", " def"},
        {"a\tb", 0, 64, 1, "a", "\tb"},
        {"\"a b\" c", 0, 64, 1, "a b", " c"},
        {"\"unclosed quote", 0, 64, 1, "unclosed quote", ""},
        {"\"\" x", 0, 64, 0, "", " x"},
        {"", 0, 64, 0, "", ""},
        {" \t ", 0, 64, 0, "", ""},
        {"\"a\\\"b\" c", 1, 64, 1, "a\"b", " c"},
        {"\"a\\\"b\" c", 0, 64, 1, "a\\", "b\" c"},
        {"\"ab\\", 1, 64, 1, "ab", ""},  // a backslash before the end ends the token
        {"abc\\\"d e", 1, 64, 1, "abc\\\"d", " e"},  // no escapes outside quotes
        {"\"abcdef\" x", 0, 4, 1, "abc", "def\" x"},  // a full buffer stops a quoted token
        {"\"abc\" x", 0, 4, 1, "abc", " x"},
        {"abcdef x", 0, 4, 1, "abc", " x"},  // an unquoted one is consumed whole
        {"abc", 0, 1, 0, "", ""},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<char> Buffer(Case.MaxLen, 'q');
        const char* Cursor = Case.Text;
        EXPECT_EQ(ParseToken(Cursor, Buffer.data(), Case.MaxLen, Case.UseEscape), Case.Expected) << Case.Text;
        EXPECT_STREQ(Buffer.data(), Case.Token) << Case.Text;
        EXPECT_STREQ(Cursor, Case.Rest) << Case.Text;
    }

    const std::string Long = std::string(2000, 't') + " next";
    const char* Cursor = Long.c_str();
    FString Token;
    EXPECT_EQ(ParseToken(Cursor, Token, 0), 1u);
    // The unquoted token is consumed whole: 1023 characters are kept, 977 dropped, and the cursor
    // still stops at the blank.
    EXPECT_EQ(Token.Len(), 1023);
    EXPECT_STREQ(Cursor, " next");
}

TEST(Parse, LinesWithAndWithoutExact)
{
    using FLines = std::vector<std::string>;
    struct FCase
    {
        const char* Text;
        UBOOL Exact;
        FLines Lines;
    };
    // With Exact set only line ends split the text. Without it '|' splits as well and // hides the
    // rest of the line, both only outside quotes, and a run of separators after a line is
    // swallowed, so "a\n\r|\nb|" gives two lines.
    const FCase Cases[] = {
        {"a|b", 0, {"a", "b"}},
        {"a|b", 1, {"a|b"}},
        {"say \"a|b\"|c", 0, {"say \"a|b\"", "c"}},
        {"a // note\nb", 0, {"a ", "b"}},
        {"a // note\nb", 1, {"a // note", "b"}},
        {"\"//x\" // y", 0, {"\"//x\" "}},
        {"x // note | y", 0, {"x ", " y"}},  // '|' ends a comment's line too
        {"x // \"| y", 0, {"x "}},  // a quote inside a comment still toggles
        {"a\r\n\r\nb", 1, {"a", "", "b"}},
        {"a\r\n\r\nb", 0, {"a", "b"}},
        {"a\n\r|\nb|", 0, {"a", "b"}},
        {"a\n", 1, {"a"}},
        {"a\n\n", 1, {"a", ""}},
        {"|", 0, {""}},
        {"", 0, {}},
        {"", 1, {}},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(AllLines(Case.Text, Case.Exact), Case.Lines) << Case.Text;

    EXPECT_EQ(AllLines("abcdefg", 1, 4), (FLines{"abc", "def", "g"}));
    // The limit of five counts a, b, the blank and both slashes. The next call starts at " cdef"
    // without knowing it was inside a comment, so it returns it as text.
    EXPECT_EQ(AllLines("ab // cdef", 0, 6), (FLines{"ab ", " cdef"})) << "dropped comment characters count";

    const std::string Long = std::string(5000, 'l') + "\nnext";
    const char* Cursor = Long.c_str();
    FString Line;
    EXPECT_EQ(ParseLine(Cursor, Line, 1), 1u);
    EXPECT_EQ(Line.Len(), 4095);
}

TEST(Parse, SkipBlanksAndComments)
{
    struct FCase
    {
        const char* Text;
        const char* Rest;
    };
    // Blanks, line ends and ; comments are skipped in any mix until a word begins; a ; behind the
    // word is left for the caller.
    const FCase Cases[] = {
        {" \t\r\n; a comment\n  ;another\r\nword ; x", "word ; x"},
        {"; only a comment", ""},
        {"word", "word"},
        {"", ""},
    };
    for (const FCase& Case : Cases)
    {
        const char* Cursor = Case.Text;
        SkipBlanksAndComments(Cursor);
        EXPECT_STREQ(Cursor, Case.Rest);
    }
}

TEST(Parse, TabFieldQuoting)
{
    using FFields = std::vector<std::string>;
    struct FCase
    {
        const char* Text;
        int32_t MaxLen;
        FFields Fields;
    };
    // A quote that opens the field is removed; inside or outside quotes a doubled one gives one,
    // so x"""y becomes x""y. With MaxLen 3, "abcdef" comes in two pieces, and the tab left behind
    // then reads as an empty field. The split literals keep the following b and c from being read
    // as part of the hex escape.
    const FCase Cases[] = {
        {"a\tb\tc", 64, {"a", "b", "c"}},
        {"\"\"\tx", 64, {"<0>", "x"}},
        {"\tx", 64, {"<0>", "x"}},
        {"\"quoted, text\"\tnext", 64, {"quoted, text", "next"}},
        {"\"say \"\"hi\"\"\"\t", 64, {"say \"hi\""}},
        {"5\" tall", 64, {"5\" tall"}},
        {"x\"\"\"y", 64, {"x\"\"y"}},
        {"a\x97" "b", 64, {"a-b"}},
        {"wait\x85", 64, {"wait..."}},
        {"a\x85", 5, {"a..."}},
        {"ab\x85" "c", 5, {"abc"}},  // fewer than 4 places left: the ellipsis is dropped
        {"abcdef\tg", 3, {"abc", "def", "<0>", "g"}},  // a full buffer leaves the rest unread
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(AllFields(Case.Text, Case.MaxLen), Case.Fields) << Case.Text;

    // AllFields stops before this call: at the end of the text the result is 0, but the buffer is
    // still emptied.
    const char* Empty = "";
    char Buffer[4] = "xyz";
    EXPECT_EQ(ParseTabField(Empty, Buffer, 3), 0u);
    EXPECT_STREQ(Buffer, "");
}
