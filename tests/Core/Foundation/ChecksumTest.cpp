/*
 * Tests the memory CRC, the MD5 functions and the helpers that load and save whole files. Expected
 * values come from fixed tables, from the tools md5sum and iconv, or from bytes the test writes
 * itself. The MD5 tables go through one helper that runs init, any number of updates and final,
 * then turns the digest into hexadecimal text. The file tests share a fixture that holds a test
 * folder and the file manager passed to each load or save.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "FFileManagerStd.h"
#include "FileTestSupport.h"
#include "Foundation/VoCrc.h"
#include "VoMd5.h"
#include "VoFile.h"

namespace fs = std::filesystem;

namespace
{
TEST(MemCrc, GivesTheCheckValueAndChainsOverBlocks)
{
    EXPECT_EQ(appMemCrc("", 0, 0), 0u);
    EXPECT_EQ(appMemCrc("123456789", 9, 0), 0xFC891918u);
    const std::string Data = PatternBytes(1000);
    const uint32_t Whole = appMemCrc(Data.data(), 1000, 0);
    // The third argument carries the CRC of the bytes before the block. Splits 0 and 1000 make one
    // of the two blocks empty, so an empty block has to hand the running value on unchanged.
    for (int32_t Split : {0, 1, 4, 500, 999, 1000})
        EXPECT_EQ(appMemCrc(Data.data() + Split, 1000 - Split, appMemCrc(Data.data(), Split, 0)), Whole)
            << "split at " << Split;
}

// Taking the array by reference fixes the digest size at compile time. The high half of each byte
// comes first, so 0x0C becomes "0c", as md5sum prints it.
std::string ToHex(const uint8_t (&Digest)[16])
{
    static const char Digits[] = "0123456789abcdef";
    std::string Hex;
    for (uint8_t Byte : Digest)
    {
        Hex += Digits[Byte >> 4];
        Hex += Digits[Byte & 15];
    }
    return Hex;
}

// The digest of Data fed in pieces of the given sizes, the last one repeated to the end.
std::string Md5(std::string_view Data, std::initializer_list<size_t> Pieces = {1u << 30})
{
    FMD5Context Context;
    appMD5Init(&Context);
    // Empty data skips the loop, so its digest comes from init and final alone. The last piece
    // size must not be zero, or Pos would stop advancing.
    for (size_t Pos = 0, Index = 0; Pos < Data.size(); Index++)
    {
        // Once the list runs out, the index stays on its last entry: {1, 63, 64, 65, 7} feeds
        // those five sizes and then 7 bytes at a time.
        const size_t Piece = Pieces.begin()[std::min(Index, Pieces.size() - 1)];
        const size_t Length = std::min(Piece, Data.size() - Pos);
        appMD5Update(&Context, reinterpret_cast<const uint8_t*>(Data.data() + Pos), static_cast<int32_t>(Length));
        Pos += Length;
    }
    uint8_t Digest[16];
    appMD5Final(Digest, &Context);
    return ToHex(Digest);
}

TEST(Md5, MatchesTheRfcTestSuite)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [Text, Digest] : Cases)
        EXPECT_EQ(Md5(Text), Digest) << '"' << Text << '"';
}

// Lengths around the padding's edges, fed whole and in uneven pieces, against md5sum.
TEST(Md5, MatchesMd5sum)
{
    FFileTestFolder Temp;
    // MD5 appends one marker byte and an 8-byte length, then fills up to a multiple of 64. So 55
    // bytes still fit one block (55 + 1 + 8 = 64) while 56 need a second; 119 and 120 are the same
    // edge one block later.
    for (size_t Length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 100000u})
    {
        const std::string Data = PatternBytes(Length);
        WriteFileBytes(Temp.Path() / "data.bin", Data);
        // md5sum prints 32 hexadecimal digits and then the file name, which is cut off here.
        const std::string Expected = RunTool("md5sum " + (Temp / "data.bin")).substr(0, 32);
        EXPECT_EQ(Md5(Data), Expected) << Length << " bytes";
        // The first two pieces fill a block exactly, the third is a whole block, and the fourth
        // leaves one byte over for the pieces of 7 to build on.
        EXPECT_EQ(Md5(Data, {1, 63, 64, 65, 7}), Expected) << Length << " bytes in pieces";
    }
}

TEST(Md5, FinalClearsTheContext)
{
    FMD5Context Context;
    appMD5Init(&Context);
    appMD5Update(&Context, reinterpret_cast<const uint8_t*>("abc"), 3);
    uint8_t Digest[16];
    appMD5Final(Digest, &Context);
    const FMD5Context Cleared = {};
    // Compares the whole object byte for byte, so anything left over from hashing "abc" fails the
    // test.
    EXPECT_EQ(std::memcmp(&Context, &Cleared, sizeof(Context)), 0);
}

class WholeFile : public testing::Test
{
protected:
    // Returns a string by value; callers use c_str() within the same call expression, while that
    // temporary still lives.
    std::string Path(const char* Name) const { return Temp / Name; }

    FFileTestFolder Temp;
    FFileManagerStd Files;
};

TEST_F(WholeFile, LoadsBytes)
{
    const std::string Data = PatternBytes(3000);
    WriteFileBytes(Path("data.bin"), Data);
    TArray<uint8_t> Bytes;
    EXPECT_TRUE(appLoadFileToArray(Bytes, Path("data.bin").c_str(), &Files));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(Bytes.GetData()), Bytes.Num()), Data);
    // The array still holds 3000 bytes here, so loading an empty file has to succeed and also drop
    // the old contents.
    WriteFileBytes(Path("empty.bin"), "");
    EXPECT_TRUE(appLoadFileToArray(Bytes, Path("empty.bin").c_str(), &Files));
    EXPECT_EQ(Bytes.Num(), 0);
}

// Both results start out filled, so a load that cleared its target before finding the file missing
// would show.
TEST_F(WholeFile, AMissingFileLeavesTheResultAlone)
{
    TArray<uint8_t> Bytes;
    Bytes.AddItem(7);
    FString Text("kept");
    EXPECT_FALSE(appLoadFileToArray(Bytes, Path("missing").c_str(), &Files));
    EXPECT_FALSE(appLoadFileToString(Text, Path("missing").c_str(), &Files));
    EXPECT_EQ(Bytes.Num(), 1);
    EXPECT_STREQ(*Text, "kept");
}

TEST_F(WholeFile, LoadsTextFromEightOrSixteenBitFiles)
{
    struct FCase
    {
        std::string Bytes;
        std::string Expected;
    };
    // Texts with zero bytes need an explicit length, or the string would end at the first zero.
    // Literals are split after some escapes because a hex escape swallows every hex digit that
    // follows it. FF FE 41 00 42 00 holds the low byte first and gives "AB"; FE FF 01 00 is the
    // unit 256 and gives 0x7F.
    const FCase Cases[] = {
        {"plain text\r\n", "plain text\r\n"},
        {"", ""},
        {"\xFF\xFE", ""},
        {std::string("\xFF\xFE" "A\0B\0", 6), "AB"},
        {std::string("\xFE\xFF\0A", 4), "A"},
        {std::string("\xFF\xFE" "\xE9\0" "\xAC\x20", 6), "\xE9\x7F"}, // a unit above 255 becomes 127
        {std::string("\xFE\xFF" "\x01\x00", 4), "\x7F"},
        {"\xFF\xFE" "A", "\xFF\xFE" "A"},                              // odd size: 8-bit text
        {"\xEF\xBB\xBF" "abc", "\xEF\xBB\xBF" "abc"},                  // a UTF-8 mark stays
    };
    for (const FCase& Case : Cases)
    {
        WriteFileBytes(Path("text.txt"), Case.Bytes);
        FString Text("old");
        EXPECT_TRUE(appLoadFileToString(Text, Path("text.txt").c_str(), &Files));
        EXPECT_EQ(std::string(*Text, Text.Len()), Case.Expected);
    }
}

TEST_F(WholeFile, AZeroByteStaysInTheLoadedText)
{
    WriteFileBytes(Path("text.txt"), std::string("ab\0cd", 5));
    FString Text;
    EXPECT_TRUE(appLoadFileToString(Text, Path("text.txt").c_str(), &Files));
    EXPECT_EQ(Text.Len(), 5);
    EXPECT_STREQ(*Text, "ab");
}

// UTF-16 in both byte orders as iconv writes it, with each byte-order mark.
TEST_F(WholeFile, LoadsUtf16MadeByIconv)
{
    WriteFileBytes(Path("utf8.txt"), "Gr\xC3\xBC\xC3\x9F" "e, caf\xC3\xA9 \xE2\x80\x93 5\xE2\x82\xAC\r\nzweite Zeile");
    // One byte per character: U+00FC, U+00DF and U+00E9 fit and keep their value, while the dash
    // U+2013 and the euro sign U+20AC are above 255 and become 0x7F.
    const std::string Expected = "Gr\xFC\xDF" "e, caf\xE9 \x7F 5\x7F\r\nzweite Zeile";
    const std::string In = Path("utf8.txt");
    // With the byte order named, iconv writes no mark, so printf puts FF FE (octal 377 376) in
    // front.
    RunTool("{ printf '\\377\\376'; iconv -f UTF-8 -t UTF-16LE " + In + "; } > " + Path("le.txt"));
    RunTool("{ printf '\\376\\377'; iconv -f UTF-8 -t UTF-16BE " + In + "; } > " + Path("be.txt"));
    RunTool("iconv -f UTF-8 -t UTF-16 " + In + " > " + Path("native.txt"));
    for (const char* Name : {"le.txt", "be.txt", "native.txt"})
    {
        // A file of two bytes would hold the mark alone, which is what a failed iconv leaves
        // behind.
        ASSERT_GT(fs::file_size(Path(Name)), 2u) << Name;
        FString Text;
        EXPECT_TRUE(appLoadFileToString(Text, Path(Name).c_str(), &Files));
        EXPECT_EQ(std::string(*Text), Expected) << Name;
    }
}

TEST_F(WholeFile, SavesTheCharactersWithoutTerminatorOrMark)
{
    // The old text is longer than the new one, so a save that did not cut the file would leave a
    // visible tail.
    WriteFileBytes(Path("text.txt"), "a much longer old text");
    EXPECT_TRUE(appSaveStringToFile(FString("caf\xE9\r\n"), Path("text.txt").c_str(), &Files));
    EXPECT_EQ(ReadFileBytes(Path("text.txt")), "caf\xE9\r\n");
    FString Loaded;
    EXPECT_TRUE(appLoadFileToString(Loaded, Path("text.txt").c_str(), &Files));
    EXPECT_STREQ(*Loaded, "caf\xE9\r\n");
}

TEST_F(WholeFile, SavingReportsFailures)
{
    WriteFileBytes(Path("kept.txt"), "kept");
    // Saving an empty string counts as a failure and must neither truncate an existing file nor
    // create a new one.
    EXPECT_FALSE(appSaveStringToFile(FString(), Path("kept.txt").c_str(), &Files));
    EXPECT_FALSE(appSaveStringToFile(FString(), Path("new.txt").c_str(), &Files));
    EXPECT_EQ(ReadFileBytes(Path("kept.txt")), "kept");
    EXPECT_FALSE(fs::exists(Path("new.txt")));
    EXPECT_FALSE(appSaveStringToFile(FString("x"), Path("missing/new.txt").c_str(), &Files));
    EXPECT_FALSE(appSaveStringToFile(FString("x"), "/dev/full", &Files)); // the write itself fails
}

// Opening a file through the placeholder is a fatal error that ends the process.
TEST_F(WholeFile, ThePlaceholderFileManagerCannotLoadOrSave)
{
    FKeptGlobalDevices Kept;
    FFileManagerError Placeholder;
    FString Text;
    TArray<uint8_t> Bytes;
    const testing::ExitedWithCode Fatal(1);
    EXPECT_EXIT(appLoadFileToString(Text, Path("any").c_str(), &Placeholder), Fatal, "CreateFileReader");
    EXPECT_EXIT(appLoadFileToArray(Bytes, Path("any").c_str(), &Placeholder), Fatal, "CreateFileReader");
    EXPECT_EXIT(appSaveStringToFile(FString("x"), Path("any").c_str(), &Placeholder), Fatal, "CreateFileWriter");
    // EXPECT_EXIT runs its statement in a child process, so whatever the fatal error records there
    // does not reach this process.
    EXPECT_THAT(Kept.Error.Texts, testing::IsEmpty());
}
}
