#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VoBitStreamString.h"

namespace
{
using FBytes = std::vector<uint8_t>;

// A stored string's bytes behind HeadBits bits of something else, as a bunch carries them,
// and TailBytes bytes of what follows it.
FBitWriter Stored(FBytes Bytes, int32_t HeadBits, int32_t TailBytes = 0)
{
    Bytes.resize(Bytes.size() + TailBytes, 0xA5);
    FBitWriter Writer(HeadBits + static_cast<int32_t>(Bytes.size()) * 8);
    uint8_t Head = 0x5A;
    Writer.SerializeBits(&Head, HeadBits);
    if (!Bytes.empty())
        Writer.Serialize(Bytes.data(), static_cast<int32_t>(Bytes.size()));
    return Writer;
}

struct FStringRead
{
    std::string Text;
    int32_t Num = 0;
    int32_t Max = 0;
    UBOOL Error = 0;
    int32_t PosBits = 0;

    bool operator==(const FStringRead&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const FStringRead& Read)
{
    return Out << "{" << testing::PrintToString(Read.Text) << " Num " << Read.Num << " Max " << Read.Max << " Error "
               << Read.Error << " Pos " << Read.PosBits << "}";
}

// Reads one string after HeadBits bits, through the bit reader's own form or the archive's,
// into a string that already holds Previous.
FStringRead ReadString(const FBitWriter& Writer, int32_t HeadBits, const char* Previous, bool bThroughArchive)
{
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    uint8_t Head = 0;
    Reader.SerializeBits(&Head, HeadBits);
    FString Text(Previous);
    if (bThroughArchive)
        static_cast<FArchive&>(Reader) << Text;
    else
        Reader << Text;
    return {std::string(*Text, Text.Num()), Text.Num(), Text.Max(), Reader.IsError(), Reader.GetPosBits()};
}

// A string read from a bit reader is the archive's string to the byte: the characters, the
// exact storage, the error flag and where the reader stops, for good and damaged forms alike,
// at every bit offset, over a string that held text before, and with its count near the end
// of the stream or followed by a word's worth of bytes, which the count is read from at once.
TEST(BitStreamString, ReadsAsTheArchiveFormDoes)
{
    FBytes Long{0x40 | (70 & 0x3F), 70 >> 6};
    Long.insert(Long.end(), 69, 'x');
    Long.push_back(0);
    const struct
    {
        const char* Name;
        FBytes Bytes;
    } Cases[] = {
        {"plain", {3, 'H', 'i', 0}},
        {"empty", {0}},
        {"only the terminator", {1, 0}},
        {"a count of two bytes", Long},
        {"wide characters", {0x83, 65, 0, 0x2C, 0x01, 0, 0}},
        {"unterminated", {3, 'a', 'b', 'c'}},
        {"count beyond the bytes left", {10, 'a', 'b', 0}},
        {"wide count beyond the bytes left", {0x82, 65, 0}},
        {"the lowest count", {0xC0, 0x80, 0x80, 0x80, 0x10}},
        {"count cut off by the end", {0x45}},
        {"count of four bytes cut off", {0x40, 0x80, 0x80}},
        {"nothing left", {}},
    };
    for (const auto& Case : Cases)
        for (int32_t HeadBits : {0, 3, 7})
            for (int32_t TailBytes : {0, 3, 8})
                for (const char* Previous : {"", "held before"})
                {
                    SCOPED_TRACE(testing::Message() << Case.Name << ", head " << HeadBits << ", tail " << TailBytes
                                                    << ", over \"" << Previous << "\"");
                    const FBitWriter Writer = Stored(Case.Bytes, HeadBits, TailBytes);
                    EXPECT_EQ(ReadString(Writer, HeadBits, Previous, false),
                              ReadString(Writer, HeadBits, Previous, true));
                }
}

// The lines of a control bunch follow one another; the line that does not fit ends the reading
// with the error set, and leaves the string empty without storage.
TEST(BitStreamString, LinesFollowOneAnotherUntilOneDoesNotFit)
{
    const FBitWriter Writer = Stored({3, 'H', 'i', 0, 4, 'y', 'o', 'u', 0, 9, 'c', 'u', 't'}, 5);
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    uint8_t Head = 0;
    Reader.SerializeBits(&Head, 5);
    std::vector<std::string> Lines;
    FString Text;
    while (!Reader.AtEnd())
    {
        Reader << Text;
        if (Reader.IsError())
            break;
        Lines.push_back(*Text);
    }
    EXPECT_EQ(Lines, (std::vector<std::string>{"Hi", "you"}));
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Text.Num(), 0);
    EXPECT_EQ(Text.Max(), 0);
}
}
