#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

#include "Foundation/VoCrc.h"
#include "Foundation/VoNameBatch.h"
#include "Foundation/VoTextMatch.h"
#include "VoTemplate.h"
#include "VoText.h"

namespace
{
// Runs a shell command and returns what it printed.
std::string RunCommand(const std::string& Command)
{
    std::string Output;
    if (FILE* Pipe = popen(Command.c_str(), "r"))
    {
        char Buffer[4096];
        size_t Read;
        while ((Read = fread(Buffer, 1, sizeof(Buffer), Pipe)) > 0)
            Output.append(Buffer, Read);
        pclose(Pipe);
    }
    return Output;
}

// Writes Text to a fresh temporary file and returns its name.
std::string WriteTempFile(const std::string& Text)
{
    char Path[] = "/tmp/TextTestXXXXXX";
    const int Fd = mkstemp(Path);
    EXPECT_GE(Fd, 0);
    EXPECT_EQ(write(Fd, Text.data(), Text.size()), static_cast<ssize_t>(Text.size()));
    close(Fd);
    return Path;
}

std::string Bytes(std::initializer_list<int> Values)
{
    std::string Result;
    for (int Value : Values)
        Result += static_cast<char>(Value);
    return Result;
}

int32_t FormatInto(char* Buffer, int32_t Size, const char* Fmt, ...) VO_PRINTF(3, 4);
int32_t FormatInto(char* Buffer, int32_t Size, const char* Fmt, ...)
{
    va_list Args;
    va_start(Args, Fmt);
    const int32_t Result = appFormatArgs(Buffer, Size, Fmt, Args);
    va_end(Args);
    return Result;
}

int Sign(int32_t Value)
{
    return (Value > 0) - (Value < 0);
}

// Sets the time zone for the life of the object.
class FScopedTimeZone
{
public:
    explicit FScopedTimeZone(const char* Zone)
    {
        if (const char* Old = getenv("TZ"))
            Saved = Old;
        setenv("TZ", Zone, 1);
        tzset();
    }
    ~FScopedTimeZone()
    {
        if (Saved.empty())
            unsetenv("TZ");
        else
            setenv("TZ", Saved.c_str(), 1);
        tzset();
    }

private:
    std::string Saved;
};
}

TEST(Text, BoundedCopyAndAppendCutAndTerminate)
{
    // Exact-size heap buffers, so that a write past the end is caught.
    std::vector<char> Small(5, 'x');
    appStrncpy(Small.data(), "abcdefgh", 5);
    EXPECT_STREQ(Small.data(), "abcd");
    appStrncpy(Small.data(), "ab", 5);
    EXPECT_STREQ(Small.data(), "ab");
    EXPECT_EQ(Small[3], 0) << "the rest of the buffer is zero-filled";
    EXPECT_EQ(Small[4], 0);

    std::vector<char> Buffer(8, 0);
    appStrcpy(Buffer.data(), "abc");
    appStrncat(Buffer.data(), "defghijk", 8);
    EXPECT_STREQ(Buffer.data(), "abcdefg");
    appStrncat(Buffer.data(), "xyz", 8);
    EXPECT_STREQ(Buffer.data(), "abcdefg") << "a full buffer is left unchanged";

    char Untouched[2] = {'q', 0};
    appStrncpy(Untouched, "abc", 0);
    EXPECT_EQ(Untouched[0], 'q');
}

TEST(Text, CaseInsensitiveCompareFoldsAsciiOnly)
{
    struct FCase
    {
        const char* A;
        const char* B;
        int Expected;
    };
    const FCase Cases[] = {
        {"abc", "ABD", -1},
        {"Zebra", "zEBRA", 0},
        {"abc", "ab", 1},
        {"", "", 0},
        {"[", "a", -1},  // '[' lies between 'Z' and 'a': folding is to lower case
        {"\xC4", "\xE4", -1},  // bytes from 0x80 up are not folded, and compare unsigned
        {"\x80", "a", 1},
    };
    for (const FCase& Case : Cases)
        EXPECT_EQ(Sign(appStricmp(Case.A, Case.B)), Case.Expected) << Case.A << " vs " << Case.B;

    EXPECT_EQ(appStrnicmp("HELLO world", "hello WORLD!", 11), 0);
    EXPECT_LT(appStrnicmp("HELLO world", "hello WORLD!", 12), 0);
    EXPECT_EQ(appStrnicmp("abc", "xyz", 0), 0);

    char Text[] = "mixed Case 1\xE4";
    EXPECT_STREQ(appStrupr(Text), "MIXED CASE 1\xE4");
}

// The eight-byte compare of texts of a known length must say what appStricmp says of them:
// every byte value against its own folds and neighbours, at every place of texts of every
// length up to three steps of eight bytes.
TEST(Text, TextsMatchWithinALengthAsStricmpDoes)
{
    const std::string Filler = "aZ_9q`{@[Mz0x~Ab7";
    for (int32_t Length = 0; Length <= 24; Length++)
    {
        std::string Base;
        for (int32_t i = 0; i < Length; i++)
            Base += Filler[size_t(i * 5 + Length) % Filler.size()];
        EXPECT_TRUE(appTextsMatchWithin(Base.c_str(), Base.c_str(), Length)) << Length;
        for (int32_t Place = 0; Place < Length; Place++)
        {
            for (int32_t ByteA = 1; ByteA < 256; ByteA++)
            {
                for (const int32_t Shift : {0, 1, 32, -32, 128})
                {
                    const int32_t ByteB = (ByteA + Shift) & 0xFF;
                    if (ByteB == 0)
                        continue;
                    std::string A = Base;
                    std::string B = Base;
                    A[size_t(Place)] = static_cast<char>(ByteA);
                    B[size_t(Place)] = static_cast<char>(ByteB);
                    ASSERT_EQ(appTextsMatchWithin(A.c_str(), B.c_str(), Length), appStricmp(A.c_str(), B.c_str()) == 0)
                        << Length << " " << Place << " " << ByteA << " " << ByteB;
                }
            }
        }
    }
    // Only the bytes within the length are compared.
    EXPECT_TRUE(appTextsMatchWithin("Section12", "SECTION44", 7));
    EXPECT_FALSE(appTextsMatchWithin("Section12", "SECTION44", 8));
}

TEST(Text, StrfindMatchesOnlyAtWordStarts)
{
    struct FCase
    {
        const char* Text;
        const char* Find;
        int Position;  // -1: not found
    };
    const FCase Cases[] = {
        {"-NoSound -Server", "server", 10},
        {"XSERVER", "server", -1},
        {"SERVERS", "server", 0},
        {"USERINI=a INI=b", "INI=", 10},
        {"USERINI=a", "INI=", -1},
        {"_server", "server", 1},  // the underscore is not a letter
        {"9server", "server", -1},
        {"\xE9server", "server", 1},  // bytes from 0x80 up are neither letters nor digits
        {"abc", "", -1},
        {"", "a", -1},
    };
    for (const FCase& Case : Cases)
    {
        const char* Found = appStrfind(Case.Text, Case.Find);
        EXPECT_EQ(Found ? Found - Case.Text : -1, Case.Position) << Case.Text << " / " << Case.Find;
    }
}

TEST(Text, CrcTableGivesTheBzip2CheckValue)
{
    // The most-significant-bit-first CRC-32 over the check text, with inversion on both ends.
    uint32_t Crc = ~0u;
    for (const char* Char = "123456789"; *Char; Char++)
        Crc = (Crc << 8) ^ GCRCTable[(Crc >> 24) ^ static_cast<uint8_t>(*Char)];
    EXPECT_EQ(~Crc, 0xFC891918u);
    EXPECT_EQ(GCRCTable[0], 0u);
    EXPECT_EQ(GCRCTable[1], 0x04C11DB7u);
}

TEST(Text, StrCrcCapsIgnoresCase)
{
    EXPECT_EQ(appStrCrcCaps(""), 0u);
    EXPECT_EQ(appStrCrcCaps("a"), GCRCTable['A']);
    EXPECT_EQ(appStrCrcCaps("Engine.Actor"), appStrCrcCaps("ENGINE.actor"));
    EXPECT_NE(appStrCrcCaps("Engine"), appStrCrcCaps("Engines"));
    EXPECT_NE(appStrCrcCaps("\xE4"), appStrCrcCaps("\xC4"));
    EXPECT_EQ(appStrCrcCaps(FString("Hello")), appStrCrcCaps("HELLO"));
    EXPECT_EQ(appStrCrcCaps(FString()), 0u);
}

// The hash of names must not change with the way it folds case or how many bytes it takes a
// step: tables of names saved with their bins, and every lookup, depend on the exact values.
// Each byte value, alone, inside a name and at every place of texts of every length up to
// three steps of eight bytes, against the hash written out per character.
TEST(Text, StrCrcCapsFoldsOnlyAsciiLetters)
{
    auto PlainCrcCaps = [](const std::string& Text) {
        uint32_t Hash = 0;
        for (const char Char : Text)
        {
            const uint8_t Byte = static_cast<uint8_t>(Char);
            const uint8_t Upper = (Byte >= 'a' && Byte <= 'z') ? uint8_t(Byte - 32) : Byte;
            Hash = (Hash >> 8) ^ GCRCTable[(Hash ^ Upper) & 0xFF];
        }
        return Hash;
    };
    for (int32_t Byte = 1; Byte < 256; Byte++)
    {
        const std::string Alone(1, static_cast<char>(Byte));
        const std::string Inside = "Thing" + Alone + "42";
        EXPECT_EQ(appStrCrcCaps(Alone.c_str()), PlainCrcCaps(Alone)) << Byte;
        EXPECT_EQ(appStrCrcCaps(Inside.c_str()), PlainCrcCaps(Inside)) << Byte;
    }
    for (const char* Name : {"None", "Core", "TarvexShare", "Thing19999", "zz_AZaz@[`{"})
        EXPECT_EQ(appStrCrcCaps(Name), PlainCrcCaps(Name)) << Name;
    const std::string Filler = "aZ_9q`{@[Mz0x~Ab7";
    for (size_t Length = 1; Length <= 24; Length++)
    {
        for (size_t Place = 0; Place < Length; Place++)
        {
            for (int32_t Byte = 1; Byte < 256; Byte++)
            {
                std::string Text;
                for (size_t i = 0; i < Length; i++)
                    Text += Filler[(i * 5 + Length) % Filler.size()];
                Text[Place] = static_cast<char>(Byte);
                ASSERT_EQ(appStrCrcCaps(Text.c_str()), PlainCrcCaps(Text)) << Length << " " << Place << " " << Byte;
            }
        }
    }
}

// A text read from a package is hashed with its stored length, which only damaged data
// contradicts with a zero before it: either way the hash is the text's up to its first zero,
// whatever the room holds behind it.
TEST(Text, StrCrcCapsWithinALengthIsTheTextsUpToItsZero)
{
    for (int32_t Length = 0; Length <= 24; Length++)
    {
        for (int32_t Zero = 0; Zero <= Length; Zero++)
        {
            char Room[NAME_SIZE];
            std::memset(Room, 'q', sizeof(Room));
            for (int32_t i = 0; i < Length; i++)
                Room[i] = "Thing19999_xY"[i % 13];
            Room[Zero] = 0;
            ASSERT_EQ(appStrCrcCapsWithin(Room, Length), appStrCrcCaps(Room)) << Length << " " << Zero;
        }
    }
}

// A lookup hashes its text up to a first dot, the whole of a plain name, in one pass: the hash
// is the part's, and the stop lies at the first dot or at the zero, wherever they fall in the
// eight-byte steps. Bytes next to the dot's, and the dot's with its top bit set, stop nothing.
TEST(Text, StrCrcCapsBeforeDotIsThePartsBeforeItsFirstDot)
{
    for (int32_t Length = 0; Length <= 24; Length++)
    {
        for (int32_t Dot = 0; Dot <= Length; Dot++)
        {
            for (const char Near : {'-', '/', '\xAE'})
            {
                std::string Text;
                for (int32_t i = 0; i < Length; i++)
                    Text += i % 3 ? "Thing19999_xY"[i % 13] : Near;
                if (Dot < Length)
                    Text[Dot] = '.';
                if (Dot + 2 < Length)
                    Text[Dot + 2] = '.';
                const char* Stop = nullptr;
                const uint32_t Hash = appStrCrcCapsBeforeDot(Text.c_str(), Stop);
                ASSERT_EQ(Hash, appStrCrcCaps(Text.substr(0, Dot).c_str())) << Text;
                ASSERT_EQ(Stop, Text.c_str() + Dot) << Text;
            }
        }
    }
}

TEST(Text, CeilLogTwo)
{
    const uint32_t Inputs[] = {0, 1, 2, 3, 4, 5, 256, 257, 65536, 65537, 0x1000000, 0x1000001, 0x80000000, 0x80000001, 0xFFFFFFFF};
    const uint32_t Expected[] = {0, 0, 1, 2, 2, 3, 8, 9, 16, 17, 24, 25, 31, 32, 32};
    for (size_t Index = 0; Index < std::size(Inputs); Index++)
        EXPECT_EQ(appCeilLogTwo(Inputs[Index]), Expected[Index]) << Inputs[Index];
    for (uint32_t N = 1; N < 70000; N++)
        ASSERT_EQ(appCeilLogTwo(N), static_cast<uint32_t>(std::ceil(std::log2(static_cast<double>(N))))) << N;
}

TEST(Text, RandomSequenceIsTheSameEverywhere)
{
    // The classic linear congruential generator: seeded with 1 it yields this well-known run.
    appRandSeed(1);
    const int32_t Expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int32_t Value : Expected)
        EXPECT_EQ(appRand(), Value);

    appRandSeed(1);
    EXPECT_FLOAT_EQ(appRandFloat(), 41.0f / 32767.0f);

    appRandSeed(-123456789);
    for (int32_t Count = 0; Count < 100000; Count++)
    {
        const float Value = appRandFloat();
        ASSERT_TRUE(Value >= 0.0f && Value <= 1.0f);
    }
    appRandSeed(1);
}

TEST(Text, SprintfCutsAndReturnsMinusOne)
{
    const std::string Long(1500, 'x');
    std::vector<char> Buffer(1024, 'q');
    EXPECT_EQ(appSprintf(Buffer.data(), "%s", Long.c_str()), -1);
    EXPECT_EQ(appStrlen(Buffer.data()), 1023);

    const std::string Fits(1023, 'y');
    EXPECT_EQ(appSprintf(Buffer.data(), "%s", Fits.c_str()), 1023);
    EXPECT_EQ(appSprintf(Buffer.data(), "%s=%i", "PORT", 7777), 9);
    EXPECT_STREQ(Buffer.data(), "PORT=7777");

    std::vector<char> Small(4);
    EXPECT_EQ(FormatInto(Small.data(), 4, "%d", 1234), -1);
    EXPECT_STREQ(Small.data(), "123");
    EXPECT_EQ(FormatInto(Small.data(), 4, "%d", 123), 3);
    EXPECT_EQ(FormatInto(Small.data(), 0, "%d", 1), -1);
}

TEST(Text, SpacesClampTo255)
{
    struct FCase
    {
        int32_t Count;
        size_t Expected;
    };
    const FCase Cases[] = {{255, 255}, {3, 3}, {0, 0}, {256, 255}, {100000, 255}, {-4, 0}, {1, 1}};
    for (const FCase& Case : Cases)
    {
        const std::string Spaces = appSpaces(Case.Count);
        EXPECT_EQ(Spaces, std::string(Case.Expected, ' ')) << Case.Count;
    }
}

TEST(Text, FileExtension)
{
    EXPECT_STREQ(appFileExtension("../Maps/Entry.d/Level.unr"), "unr");
    EXPECT_STREQ(appFileExtension("Textures"), "Textures");
    EXPECT_STREQ(appFileExtension("Dir.old/Textures"), "Textures");
    EXPECT_STREQ(appFileExtension("C:Name.ext"), "ext");
    EXPECT_STREQ(appFileExtension("C:\\Dir.d\\Name"), "d\\Name") << "a backslash is no separator here";
}

TEST(Text, TimestampAndGmtOffset)
{
    EXPECT_TRUE(std::regex_match(appTimestamp(), std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)"))) << appTimestamp();

    struct FCase
    {
        const char* Zone;  // POSIX zones count west of UTC as positive
        const char* Expected;
    };
    const FCase Cases[] = {
        {"UTC0", "0.0"},
        {"XXX-2", "+2.0"},
        {"XXX-5:30", "+5.0"},
        {"XXX+5", "-5.0"},
        {"XXX+3:30", "-3.0"},
    };
    for (const FCase& Case : Cases)
    {
        FScopedTimeZone Zone(Case.Zone);
        EXPECT_STREQ(*appGetGMTRef(), Case.Expected) << Case.Zone;
    }
}

TEST(Text, NumbersFromText)
{
    EXPECT_EQ(appAtoi("123abc"), 123);
    EXPECT_EQ(appAtoi("  -7"), -7);
    EXPECT_EQ(appAtoi("abc"), 0);
    EXPECT_EQ(appAtoi("99999999999"), INT32_MAX);
    EXPECT_EQ(appAtoi("-99999999999"), INT32_MIN);
    EXPECT_FLOAT_EQ(appAtof("1.5e2x"), 150.0f);
    EXPECT_FLOAT_EQ(appAtof("nonsense"), 0.0f);

    char* End = nullptr;
    const char* Hex = "ffZ";
    EXPECT_EQ(appStrtoul(Hex, &End, 16), 255u);
    EXPECT_EQ(End, Hex + 2);
    EXPECT_EQ(appStrtoul("4294967295", nullptr, 10), 4294967295u);
    EXPECT_EQ(appStrtoul("4294967296", nullptr, 10), 4294967295u);
    EXPECT_EQ(appStrtoul(" -5", nullptr, 10), 4294967291u);
    EXPECT_EQ(appStrtoul("-4294967296", nullptr, 10), 4294967295u);

    EXPECT_EQ(appCeil(1.2f), 2);
    EXPECT_EQ(appCeil(-1.7f), -1);
    EXPECT_EQ(appCeil(3.0f), 3);
    EXPECT_EQ(appCeil(1e20f), INT32_MIN);
    EXPECT_EQ(appCeil(NAN), INT32_MIN);
    EXPECT_EQ(appIsNan(NAN), 1u);
    EXPECT_EQ(appIsNan(1.0), 0u);
}

TEST(Text, MemswapExchangesBlocks)
{
    std::vector<uint8_t> A(1000), B(1000);
    for (size_t Index = 0; Index < A.size(); Index++)
    {
        A[Index] = static_cast<uint8_t>(Index);
        B[Index] = static_cast<uint8_t>(Index * 7 + 3);
    }
    const std::vector<uint8_t> OldA = A, OldB = B;
    appMemswap(A.data(), B.data(), static_cast<int32_t>(A.size()));
    EXPECT_EQ(A, OldB);
    EXPECT_EQ(B, OldA);
}

// Every byte, converted to UTF-8, matches iconv; an undefined byte gives '?'. Each converted
// character comes back as its byte.
TEST(Text, Windows1252ToUtf8MatchesIconvOverAllBytes)
{
    std::string Input;
    for (int Byte = 1; Byte < 256; Byte++)
    {
        if (Byte != '\n')
            Input += static_cast<char>(Byte);
        Input += '\n';
    }
    const std::string Path = WriteTempFile(Input);
    const std::string Converted = RunCommand("iconv -c -f WINDOWS-1252 -t UTF-8 " + Path);
    unlink(Path.c_str());
    ASSERT_FALSE(Converted.empty()) << "iconv is needed";

    std::vector<std::string> Lines(1);
    for (char Char : Converted)
    {
        if (Char == '\n')
            Lines.emplace_back();
        else
            Lines.back() += Char;
    }
    ASSERT_EQ(Lines.size(), 256u);
    for (int Byte = 1; Byte < 256; Byte++)
    {
        const std::string Expected = Byte == '\n' ? "\n" : Lines[Byte - 1].empty() ? "?" : Lines[Byte - 1];
        const char Ansi[2] = {static_cast<char>(Byte), 0};
        char Utf8[8];
        EXPECT_EQ(std::string(appAnsiToUtf8(Ansi, Utf8, sizeof(Utf8))), Expected) << "byte " << Byte;

        char Back[4];
        appUtf8ToAnsi(Expected.c_str(), Back, sizeof(Back));
        EXPECT_EQ(std::string(Back), Expected == "?" ? "?" : std::string(Ansi)) << "byte " << Byte;
    }
}

TEST(Text, Utf8ToAnsiReplacesWhatItCannotHold)
{
    struct FCase
    {
        std::string Utf8;
        std::string Ansi;
    };
    const FCase Cases[] = {
        {Bytes({0xE2, 0x82, 0xAC}), Bytes({0x80})},
        {Bytes({0xC3, 0xA9, 0x41}), Bytes({0xE9, 0x41})},
        {Bytes({0xC4, 0x80}), "?"},  // U+0100 is not in Windows-1252
        {Bytes({0xF0, 0x9F, 0x98, 0x80, 0x41}), "?A"},
        {Bytes({0xE2, 0x82, 0x41}), "?A"},  // the byte that broke the sequence starts anew
        {Bytes({0xE2, 0x82}), "?"},
        {Bytes({0x80, 0xBF, 0x41}), "??A"},  // stray continuation bytes
        {Bytes({0xF8, 0xFF}), "??"},
        {Bytes({0xC1, 0x81}), "A"},  // over-long forms are not rejected
        {Bytes({0xC2, 0x81}), "?"},  // U+0081 is undefined in Windows-1252
        {Bytes({0xC2, 0xA0}), Bytes({0xA0})},
    };
    for (const FCase& Case : Cases)
    {
        char Buffer[16];
        EXPECT_EQ(std::string(appUtf8ToAnsi(Case.Utf8.c_str(), Buffer, sizeof(Buffer))), Case.Ansi);
    }
    const std::string Euro = Bytes({0xE2, 0x82, 0xAC});
    const std::string Unknown = Bytes({0x81});
    char Utf8[8];
    EXPECT_EQ(std::string(appAnsiToUtf8(Bytes({0x80}).c_str(), Utf8, sizeof(Utf8))), Euro);
    EXPECT_EQ(std::string(appAnsiToUtf8(Unknown.c_str(), Utf8, sizeof(Utf8))), "?");
}

TEST(Text, CodePageConversionsStayInsideTheBuffer)
{
    const std::string EuroText = Bytes({0x41, 0x80, 0x42});
    struct FCase
    {
        int32_t Size;
        std::string Utf8;
    };
    // A character that does not fit whole before the last byte ends the text.
    const FCase Cases[] = {
        {1, ""}, {2, "A"}, {4, "A"}, {5, "A" + Bytes({0xE2, 0x82, 0xAC})}, {6, "A" + Bytes({0xE2, 0x82, 0xAC}) + "B"},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<char> Buffer(Case.Size, 'q');
        EXPECT_EQ(std::string(appAnsiToUtf8(EuroText.c_str(), Buffer.data(), Case.Size)), Case.Utf8) << Case.Size;
    }
    for (int32_t Size = 1; Size <= 4; Size++)
    {
        std::vector<char> Buffer(Size, 'q');
        const std::string Utf8 = "ab" + Bytes({0xC3, 0xA9}) + "cd";
        const std::string Ansi = "ab" + Bytes({0xE9}) + "cd";
        EXPECT_EQ(std::string(appUtf8ToAnsi(Utf8.c_str(), Buffer.data(), Size)), Ansi.substr(0, Size - 1)) << Size;
    }
    char Untouched = 'q';
    appUtf8ToAnsi("abc", &Untouched, 0);
    appAnsiToUtf8("abc", &Untouched, 0);
    EXPECT_EQ(Untouched, 'q');
}

TEST(Text, UnicodeToAnsiNarrowsIntoRotatingBuffers)
{
    EXPECT_EQ(appUnicodeToAnsi(nullptr), nullptr);
    const char* First = appUnicodeToAnsi(u"Az\u00E9\u20AC!");
    EXPECT_STREQ(First, "Az\xE9\x7F!");

    std::u16string Long(3000, u'w');
    const char* Cut = appUnicodeToAnsi(Long.c_str());
    EXPECT_EQ(appStrlen(Cut), 1023);
    EXPECT_NE(First, Cut);
    EXPECT_STREQ(First, "Az\xE9\x7F!") << "the earlier buffer is still valid";
}

// Text for a log line: control characters as bytes and as UTF-8 code points, and the format
// characters that reorder or hide text, become visible escapes; printable Latin-1 and UTF-8
// text stays as it is, and so do the bytes of a broken or over-long sequence that are no
// control.
TEST(Text, EscapeControlsMakesControlCharactersVisible)
{
    struct FCase
    {
        const char* Text;
        const char* Escaped;
    };
    const FCase Cases[] = {
        {"", ""},
        {"plain text, \\ and all", "plain text, \\ and all"},
        // C0 controls and DEL.
        {"\x1b]0;owned\x07\x1b[2J\r\nLog: forged line", "\\x1b]0;owned\\x07\\x1b[2J\\x0d\\x0aLog: forged line"},
        {"tab\there", "tab\\x09here"},
        {"del\x7f", "del\\x7f"},
        {"\x01", "\\x01"},
        // Single bytes 0x80 to 0x9F: C1 controls to a Latin-1 terminal (0x9b is its CSI).
        {"\x80 \x9b" "31m \x9f", "\\x80 \\x9b" "31m \\x9f"},
        {"caf\xe9 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0",
         "caf\xe9 \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80 \xc2\xa0"},
        // C1 controls as UTF-8 code points.
        {"csi \xc2\x9b" "31m", "csi \\u009b" "31m"},
        {"\xc2\x80\xc2\x85\xc2\x9f", "\\u0080\\u0085\\u009f"},
        // Bidirectional marks, embeddings, overrides and isolates.
        {"\xe2\x80\xaetxt.exe", "\\u202etxt.exe"},
        {"\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac\xe2\x80\xad", "\\u202a\\u202b\\u202c\\u202d"},
        {"\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9", "\\u2066\\u2067\\u2068\\u2069"},
        {"\xe2\x80\x8e\xe2\x80\x8f\xd8\x9c", "\\u200e\\u200f\\u061c"},
        // Zero-width and other format characters, the separators, a tag past U+FFFF.
        {"g\xe2\x80\x8bh\xe2\x80\x8ci\xe2\x80\x8dj", "g\\u200bh\\u200ci\\u200dj"},
        {"\xe2\x81\xa0\xef\xbb\xbf\xc2\xad", "\\u2060\\ufeff\\u00ad"},
        {"\xe2\x80\xa8\xe2\x80\xa9", "\\u2028\\u2029"},
        {"\xf3\xa0\x80\x81", "\\U000e0001"},
        // Neighbours of the ranges stay.
        {"\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5", "\xe2\x80\x8a\xe2\x80\x90\xe2\x80\xaf\xe2\x81\xa5"},
        // Broken, over-long and surrogate forms: their bytes one by one.
        {"\xe2\x80", "\xe2\\x80"},
        {"\xe2\x80" "A", "\xe2\\x80" "A"},
        {"\xc0\x9b \xe0\x82\x9b \xc1\xbf", "\xc0\\x9b \xe0\\x82\\x9b \xc1\xbf"},
        {"\xed\xa0\x80", "\xed\xa0\\x80"},
        {"\xf4\x90\x80\x80", "\xf4\\x90\\x80\\x80"},
    };
    for (const FCase& Case : Cases)
    {
        FString Escaped;
        EXPECT_STREQ(appEscapeControls(Case.Text, Escaped), Case.Escaped) << Case.Text;
    }
}
