#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "FileTestSupport.h"
#include "VoBitStream.h"

namespace
{
std::vector<int> BitsOf(const FBitWriter& Writer)
{
    std::vector<int> Bits;
    for (int32_t i = 0; i < Writer.GetNumBits(); i++)
        Bits.push_back(Writer.GetData()[i >> 3] >> (i & 7) & 1);
    return Bits;
}

std::vector<uint8_t> BytesOf(const uint8_t* Data, int32_t Count)
{
    return std::vector<uint8_t>(Data, Data + Count);
}

// Every byte of the writer's whole buffer, not only those written.
std::vector<uint8_t> BufferOf(const FBitWriter& Writer)
{
    return BytesOf(Writer.GetData(), (Writer.GetMaxBits() + 7) / 8);
}

std::string Hex(const uint8_t* Data, int32_t Count)
{
    static const char Digits[] = "0123456789abcdef";
    std::string Text;
    for (int32_t i = 0; i < Count; i++)
        Text += std::string{Digits[Data[i] >> 4], Digits[Data[i] & 15]};
    return Text;
}

std::vector<uint8_t> FromHex(const std::string& Text)
{
    std::vector<uint8_t> Bytes;
    for (size_t i = 0; i + 1 < Text.size(); i += 2)
        Bytes.push_back(static_cast<uint8_t>(std::stoi(Text.substr(i, 2), nullptr, 16)));
    return Bytes;
}

TEST(BitStream, ArchiveFlagsAndVersion)
{
    FBitWriter Writer(16);
    FBitReader Reader(nullptr, 16);
    for (FArchive* Ar : {static_cast<FArchive*>(&Writer), static_cast<FArchive*>(&Reader)})
    {
        EXPECT_EQ(static_cast<uint32_t>(Ar->NetVersion), 338u | 0x80000000u);
        EXPECT_LT(Ar->NetVersion, 0);
        EXPECT_TRUE(Ar->Persistent);
        EXPECT_FALSE(Ar->IsError());
    }
    EXPECT_TRUE(Writer.IsSaving() && !Writer.IsLoading());
    EXPECT_TRUE(Reader.IsLoading() && !Reader.IsSaving());
    EXPECT_EQ(Reader.GetNumBytes(), 2);
    EXPECT_FALSE(Reader.AtEnd());
}

// Value, maximum, the bits that travel and the value the reader decodes.
struct FIntCase
{
    uint32_t Value;
    uint32_t Max;
    std::vector<int> Bits;
    uint32_t Read;
};

TEST(BitStream, IntegersBelowAMaximum)
{
    const FIntCase Cases[] = {
        {5, 8, {1, 0, 1}, 5},
        {511, 1023, std::vector<int>(9, 1), 511},
        {512, 1023, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 512},
        {9, 8, {1, 0, 0}, 1},  // the high bits of a value at or above Max are dropped
        {0, 0, {}, 0},
        {1, 1, {}, 0},
        {0xFFFFFFFF, 0xFFFFFFFF, std::vector<int>(31, 1), 0x7FFFFFFF},
    };
    for (const FIntCase& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.Value << " below " << Case.Max);
        FBitWriter Writer(64);
        Writer.WriteInt(Case.Value, Case.Max);
        EXPECT_EQ(BitsOf(Writer), Case.Bits);
        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        EXPECT_EQ(Reader.ReadInt(Case.Max), Case.Read);
        EXPECT_EQ(Reader.GetPosBits(), static_cast<int32_t>(Case.Bits.size()));
        EXPECT_FALSE(Writer.IsError() || Reader.IsError());
    }
}

// A failed operation writes or reads nothing; later ones that fit go on, the error stays.
TEST(BitStream, OverflowIsAllOrNothingAndSticky)
{
    FBitWriter Writer(8);
    uint8_t Byte = 0xA5;
    Writer.Serialize(&Byte, 1);
    EXPECT_FALSE(Writer.IsError());
    Writer.WriteBit(1);
    EXPECT_TRUE(Writer.IsError());
    EXPECT_EQ(Writer.GetNumBits(), 8);
    EXPECT_EQ(BufferOf(Writer), std::vector<uint8_t>{0xA5});

    // The room an integer needs is what its maximum needs, though 511 takes 9 bits.
    FBitWriter Small(12);
    Small.WriteBit(1);
    Small.WriteBit(1);
    Small.WriteBit(1);
    Small.WriteInt(511, 1023);
    EXPECT_TRUE(Small.IsError());
    EXPECT_EQ(Small.GetNumBits(), 3);
    uint8_t Bits = 0x1F;
    Small.SerializeBits(&Bits, 5);
    EXPECT_EQ(Small.GetNumBits(), 8);
    EXPECT_EQ(BufferOf(Small), (std::vector<uint8_t>{0xFF, 0x00}));
    EXPECT_TRUE(Small.IsError());

    FBitWriter Empty(0);
    Empty.WriteInt(7, 1);
    EXPECT_FALSE(Empty.IsError());
    Empty.SetOverflowed();
    EXPECT_TRUE(Empty.IsError());
    EXPECT_EQ(Empty.GetNumBytes(), 0);
}

TEST(BitStream, BytesAtAnOddPositionStraddleTwoBytes)
{
    FBitWriter Writer(24);
    uint8_t Head = 0xFD; // only its low 3 bits, 101, are taken
    Writer.SerializeBits(&Head, 3);
    uint8_t Byte = 0xFF;
    Writer.Serialize(&Byte, 1);
    EXPECT_EQ(Writer.GetNumBits(), 11);
    EXPECT_EQ(BufferOf(Writer), (std::vector<uint8_t>{0xFD, 0x07, 0x00}));

    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    EXPECT_EQ(Reader.ReadInt(8), 5u);
    uint8_t Back = 0;
    Reader.Serialize(&Back, 1);
    EXPECT_EQ(Back, 0xFF);
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_FALSE(Reader.IsError());
}

TEST(BitStream, OverReadZeroesAndKeepsThePosition)
{
    const uint8_t Data[] = {0xFF, 0xFF};
    FBitReader Reader(Data, 12);
    Reader.ReadBit();
    uint8_t Dest[2] = {0xAA, 0xAA};
    Reader.SerializeBits(Dest, 12);
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Reader.GetPosBits(), 1);
    EXPECT_EQ(Dest[0], 0);
    EXPECT_EQ(Dest[1], 0);
    EXPECT_TRUE(Reader.AtEnd());
    // What still fits reads, with the error kept.
    EXPECT_EQ(Reader.ReadInt(1u << 11), 0x7FFu);
    EXPECT_EQ(Reader.GetPosBits(), 12);
    EXPECT_EQ(Reader.ReadBit(), 0);
    EXPECT_TRUE(Reader.IsError());
}

// Ten bits left and a maximum that needs fourteen: the ten are read, then the error.
TEST(BitStream, IntegerCutByTheEndKeepsTheBitsRead)
{
    const uint8_t Data[] = {0x55, 0x02};
    FBitReader Reader(Data, 10);
    EXPECT_EQ(Reader.ReadInt(16384), 0x255u);
    EXPECT_EQ(Reader.GetPosBits(), 10);
    EXPECT_TRUE(Reader.IsError());
}

TEST(BitStream, RestoreTakesBackWhatFollowsTheMark)
{
    FBitWriter Writer(64);
    const uint8_t Ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
    Writer.SerializeBits(const_cast<uint8_t*>(Ones), 13);
    const FBitWriterPosition Mark(Writer);
    Writer.SerializeBits(const_cast<uint8_t*>(Ones), 20);
    Writer.WriteInt(3, 0xFFFFFFFF); // 32 bits of room asked, 31 left: sets the error
    ASSERT_TRUE(Writer.IsError());

    Mark.Restore(Writer);
    EXPECT_EQ(Writer.GetNumBits(), 13);
    EXPECT_FALSE(Writer.IsError());
    EXPECT_EQ(BufferOf(Writer), (std::vector<uint8_t>{0xFF, 0x1F, 0, 0, 0, 0, 0, 0}));
    // Writing again after the mark ORs into clean bytes.
    Writer.WriteBit(0);
    Writer.WriteBit(1);
    EXPECT_EQ(Writer.GetData()[1], 0x1F | 0x40);
}

TEST(BitStream, SetDataCutsAPieceOutOfAnotherReader)
{
    const uint8_t Data[] = {0xB4, 0x6D, 0x01};
    FBitReader Packet(Data, 17);
    Packet.ReadBit();
    Packet.ReadBit();
    FBitReader Payload(nullptr, 0);
    Payload.ReadBit();
    ASSERT_TRUE(Payload.IsError());

    Payload.SetData(Packet, 12);
    EXPECT_FALSE(Payload.IsError());
    EXPECT_EQ(Payload.GetNumBits(), 12);
    EXPECT_EQ(Payload.GetPosBits(), 0);
    EXPECT_EQ(BytesOf(Payload.GetData(), Payload.GetNumBytes()), (std::vector<uint8_t>{0x6D, 0x0B}));
    EXPECT_EQ(Packet.GetPosBits(), 14);

    // Three bits left: the source errs, the new stream is zero and whole.
    Payload.SetData(Packet, 4);
    EXPECT_TRUE(Packet.IsError());
    EXPECT_EQ(Packet.GetPosBits(), 14);
    EXPECT_FALSE(Payload.IsError());
    EXPECT_EQ(Payload.GetNumBits(), 4);
    EXPECT_EQ(Payload.GetData()[0], 0);
}

// A count from a packet is checked against what the packet holds before a string or array
// is sized for it: a forged count allocates nothing and sets the error.
TEST(BitStream, CountsFromAPacketAreCheckedBeforeAllocating)
{
    FBitWriter Writer(64);
    int32_t Forged = 0x7FFFFFFF;
    Writer.SerializePackedIndex(Forged);
    FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
    FString Text;
    Reader << Text;
    EXPECT_TRUE(Reader.IsError());
    EXPECT_EQ(Text.Num(), 0);
    EXPECT_EQ(Text.Max(), 0);

    FBitWriter Honest(64);
    uint8_t Head = 1;
    Honest.SerializeBits(&Head, 3);
    FString Hello("Hi");
    Honest << Hello;
    FBitReader Back(Honest.GetData(), Honest.GetNumBits());
    Back.SerializeBits(&Head, 3);
    FString Read;
    Back << Read;
    EXPECT_FALSE(Back.IsError());
    EXPECT_STREQ(*Read, "Hi");
    EXPECT_TRUE(Back.AtEnd());
}

// One bit at a time, as the format defines it: the yardstick for the word-wise copies.
class FReferenceBits
{
public:
    void Append(const uint8_t* Src, int32_t Count)
    {
        for (int32_t j = 0; j < Count; j++)
            Bits.push_back(Src[j >> 3] >> (j & 7) & 1);
    }
    std::vector<uint8_t> Read(int32_t Pos, int32_t Count) const
    {
        std::vector<uint8_t> Out((Count + 7) / 8);
        for (int32_t j = 0; j < Count; j++)
            Out[j >> 3] |= static_cast<uint8_t>(Bits[Pos + j] << (j & 7));
        return Out;
    }
    std::vector<uint8_t> Bytes() const { return Read(0, static_cast<int32_t>(Bits.size())); }

    std::vector<int> Bits;
};

// Pieces of every length up to 300 bits at every offset, written and read word-wise, match
// the bit-at-a-time definition, and no copy touches memory beyond the bits it moves.
TEST(BitStream, PiecesMatchTheBitByBitDefinition)
{
    std::mt19937 Random(1234);
    for (int32_t Round = 0; Round < 40; Round++)
    {
        FBitWriter Writer(8 * 1024);
        FReferenceBits Reference;
        std::vector<int32_t> Lengths;
        while (true)
        {
            const int32_t Length = static_cast<int32_t>(Random() % 300);
            std::vector<uint8_t> Piece((Length + 7) / 8 + 1);
            for (uint8_t& Byte : Piece)
                Byte = static_cast<uint8_t>(Random());
            if (Writer.GetNumBits() + Length > Writer.GetMaxBits())
                break;
            Writer.SerializeBits(Piece.data(), Length);
            Reference.Append(Piece.data(), Length);
            Lengths.push_back(Length);
        }
        ASSERT_FALSE(Writer.IsError());
        ASSERT_EQ(BytesOf(Writer.GetData(), Writer.GetNumBytes()), Reference.Bytes());

        FBitReader Reader(Writer.GetData(), Writer.GetNumBits());
        int32_t Pos = 0;
        for (int32_t Length : Lengths)
        {
            // A destination of exactly the piece's bytes, so that ASan sees any overrun, and
            // dirty, so that a byte the read leaves alone shows.
            std::vector<uint8_t> Dest((Length + 7) / 8, 0xFF);
            Reader.SerializeBits(Dest.data(), Length);
            ASSERT_EQ(Dest, Reference.Read(Pos, Length)) << "piece of " << Length << " at " << Pos;
            Pos += Length;
        }
        EXPECT_EQ(Reader.GetPosBits(), Writer.GetNumBits());
        EXPECT_FALSE(Reader.IsError());
    }
}

// Short pieces go through one word where the buffer holds a whole word at their place, and
// byte by byte in a stream's last bytes: pieces of every short length fill streams of every
// small capacity up to the last bit, match the definition, and the piece that no longer fits
// fails alone, on both sides.
TEST(BitStream, ShortPiecesUpToTheLastBit)
{
    for (int32_t Capacity = 1; Capacity <= 160; Capacity++)
    {
        for (int32_t Length = 1; Length <= 57; Length++)
        {
            FBitWriter Writer(Capacity);
            FReferenceBits Reference;
            std::vector<uint8_t> Piece((Length + 7) / 8);
            for (int32_t Written = 0; Written + Length <= Capacity; Written += Length)
            {
                for (uint8_t& Byte : Piece)
                    Byte = static_cast<uint8_t>(Written * 37 + Byte * 5 + 1);
                Writer.SerializeBits(Piece.data(), Length);
                Reference.Append(Piece.data(), Length);
            }
            const int32_t Full = Writer.GetNumBits();
            ASSERT_FALSE(Writer.IsError()) << Capacity << " " << Length;
            Writer.SerializeBits(Piece.data(), Length);
            ASSERT_TRUE(Writer.IsError());
            ASSERT_EQ(Writer.GetNumBits(), Full);
            ASSERT_EQ(BytesOf(Writer.GetData(), (Capacity + 7) / 8), [&] {
                std::vector<uint8_t> Bytes = Reference.Bytes();
                Bytes.resize((Capacity + 7) / 8);
                return Bytes;
            }()) << Capacity << " " << Length;

            FBitReader Reader(Writer.GetData(), Full);
            for (int32_t Pos = 0; Pos < Full; Pos += Length)
            {
                std::vector<uint8_t> Dest((Length + 7) / 8, 0xFF);
                Reader.SerializeBits(Dest.data(), Length);
                ASSERT_EQ(Dest, Reference.Read(Pos, Length)) << Capacity << " " << Length << " at " << Pos;
            }
            ASSERT_FALSE(Reader.IsError());
            std::vector<uint8_t> Past((Length + 7) / 8, 0xFF);
            Reader.SerializeBits(Past.data(), Length);
            EXPECT_TRUE(Reader.IsError());
            EXPECT_EQ(Past, std::vector<uint8_t>(Past.size(), 0));
            EXPECT_EQ(Reader.GetPosBits(), Full);
        }
    }
}

// The integer encoding as defined, one bit at a time: the bits of Value below Max.
std::vector<int> DefinedIntBits(uint32_t Value, uint32_t Max)
{
    std::vector<int> Bits;
    uint32_t Sent = 0;
    for (uint32_t Mask = 1; Mask && Sent + Mask < Max; Mask <<= 1)
    {
        Bits.push_back((Value & Mask) != 0);
        Sent += Value & Mask;
    }
    return Bits;
}

// Random values (some at or above their maximum) below random maxima, each written after a
// random number of bits, travel as defined; each is read back from a stream that ends right
// after it, so that reads near the end take the bit-by-bit path.
TEST(BitStream, IntegersMatchTheDefinition)
{
    std::mt19937 Random(99);
    const uint32_t Maxima[] = {0, 1, 2, 3, 8, 1023, 1024, 16384, 0x7FFFFFFF, 0x80000000, 0x80000001, 0xFFFFFFFF};
    for (int32_t Round = 0; Round < 2000; Round++)
    {
        const uint32_t Max = Round % 2 ? Maxima[Random() % std::size(Maxima)] : static_cast<uint32_t>(Random());
        const uint32_t Value = Random() % 3 ? (Max ? static_cast<uint32_t>(Random()) % Max : 0)
                                            : static_cast<uint32_t>(Random());
        const int32_t Offset = static_cast<int32_t>(Random() % 16);
        SCOPED_TRACE(testing::Message() << Value << " below " << Max << " at " << Offset);
        FBitWriter Writer(64);
        for (int32_t i = 0; i < Offset; i++)
            Writer.WriteBit(Random() & 1);
        Writer.WriteInt(Value, Max);
        std::vector<int> Written = BitsOf(Writer);
        Written.erase(Written.begin(), Written.begin() + Offset);
        const std::vector<int> Defined = DefinedIntBits(Value, Max);
        ASSERT_EQ(Written, Defined);

        uint32_t Expected = 0;
        for (size_t i = 0; i < Defined.size(); i++)
            Expected |= static_cast<uint32_t>(Defined[i]) << i;
        for (int32_t Slack : {0, 40})
        {
            FBitReader Reader(nullptr, Writer.GetNumBits() + Slack);
            if (Writer.GetNumBytes())
                std::memcpy(Reader.GetData(), Writer.GetData(), static_cast<size_t>(Writer.GetNumBytes()));
            for (int32_t i = 0; i < Offset; i++)
                Reader.ReadBit();
            ASSERT_EQ(Reader.ReadInt(Max), Expected);
            ASSERT_EQ(Reader.GetPosBits(), Writer.GetNumBits());
            ASSERT_FALSE(Reader.IsError());
        }
    }
}

class BitStreamTool : public testing::Test
{
protected:
    // Runs the independent tool with Arguments and Input on its standard input.
    std::string Run(const std::string& Arguments, const std::string& Input)
    {
        WriteFileBytes(Folder / "input.json", Input);
        const char* Tools = std::getenv("TARVEX_TOOLS");
        const std::filesystem::path Tool = std::filesystem::path(Tools ? Tools : "tests/tools") / "bitstream.py";
        std::string Output = RunTool("python3 '" + Tool.string() + "' " + Arguments + " < '"
                                     + Folder / "input.json" + "' 2>&1");
        while (!Output.empty() && Output.back() == '\n')
            Output.pop_back();
        return Output;
    }

    FFileTestFolder Folder;
};

// The writer's bytes of a mix of bits, odd-offset bytes and bounded integers decode in the
// tool to what was written, and the tool's bytes of the same mix are the writer's.
TEST_F(BitStreamTool, ReadsWhatTheWriterWroteAndWritesWhatTheReaderReads)
{
    FBitWriter Writer(256);
    Writer.WriteBit(1);
    Writer.WriteInt(5, 8);
    uint8_t Bytes[] = {0xA1, 0x5C, 0xFF};
    Writer.Serialize(Bytes, 3);
    Writer.WriteInt(511, 1023);
    Writer.WriteInt(512, 1023);
    uint8_t Odd[] = {0xFF, 0x7A};
    Writer.SerializeBits(Odd, 13);
    Writer.WriteInt(9, 8);
    Writer.WriteInt(123456789, 0xFFFFFFFF);
    Writer.WriteBit(0);
    ASSERT_FALSE(Writer.IsError());

    const std::string Shapes = R"([["bit"], ["int", 8], ["bytes", 3], ["int", 1023], ["int", 1023], ["bits", 13],
                                   ["int", 8], ["int", 4294967295], ["bit"]])";
    EXPECT_EQ(Run("decode " + std::to_string(Writer.GetNumBits()) + " " + Hex(Writer.GetData(), Writer.GetNumBytes()),
                  Shapes),
              R"([1, 5, "a15cff", 511, 512, "ff1a", 1, 123456789, 0])");

    const std::string Ops = R"([["bit", 1], ["int", 5, 8], ["bytes", "a15cff"], ["int", 511, 1023],
                                ["int", 512, 1023], ["bits", 13, "ff7a"], ["int", 9, 8],
                                ["int", 123456789, 4294967295], ["bit", 0]])";
    const std::string Encoded = Run("encode", Ops);
    const std::string Expected = "{\"bits\": " + std::to_string(Writer.GetNumBits()) + ", \"data\": \""
                                 + Hex(Writer.GetData(), Writer.GetNumBytes()) + "\"}";
    ASSERT_EQ(Encoded, Expected);

    const size_t DataStart = Encoded.find("\"data\": \"") + 9;
    const std::vector<uint8_t> Stream = FromHex(Encoded.substr(DataStart, Encoded.rfind('"') - DataStart));
    FBitReader Reader(Stream.data(), Writer.GetNumBits());
    EXPECT_EQ(Reader.ReadBit(), 1);
    EXPECT_EQ(Reader.ReadInt(8), 5u);
    uint8_t Back[3] = {};
    Reader.Serialize(Back, 3);
    EXPECT_EQ(BytesOf(Back, 3), BytesOf(Bytes, 3));
    EXPECT_EQ(Reader.ReadInt(1023), 511u);
    EXPECT_EQ(Reader.ReadInt(1023), 512u);
    uint8_t OddBack[2] = {};
    Reader.SerializeBits(OddBack, 13);
    EXPECT_EQ(BytesOf(OddBack, 2), (std::vector<uint8_t>{0xFF, 0x1A}));
    EXPECT_EQ(Reader.ReadInt(8), 1u);
    EXPECT_EQ(Reader.ReadInt(0xFFFFFFFF), 123456789u);
    EXPECT_EQ(Reader.ReadBit(), 0);
    EXPECT_TRUE(Reader.AtEnd());
    EXPECT_FALSE(Reader.IsError());
}
} // namespace
