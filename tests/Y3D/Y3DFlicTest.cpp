// The FLIC player: frame order and the loop, each subchunk's decoding, the archive form, and
// damaged data, which must neither read past its chunk nor write past the picture (the buffers
// here are exactly as large as the picture, so AddressSanitizer sees any stray access).
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "Y3DFlicFixture.h"

namespace
{
// A frame that paints the whole 1×1 picture with Value.
FBytes MarkFrame(uint8_t Value)
{
    // The frame is 23 bytes long: a 16-byte chunk header, a 6-byte subchunk header and one pixel.
    // Several tests below count on that size.
    return FlicChunk({FlicSubchunk(16, {Value})});
}

// Each value keeps its low byte, so a negative count can be written as it is meant: -3 becomes
// 0xFD.
FBytes Bytes(std::initializer_list<int32_t> Values)
{
    FBytes Result;
    for (int32_t Value : Values)
        Result.push_back(static_cast<uint8_t>(Value));
    return Result;
}

// Each value keeps its low 16 bits, so 0x8033 goes in with its top bit set even though the cast
// makes it negative.
FBytes Words(std::initializer_list<int32_t> Values)
{
    FBytes Result;
    for (int32_t Value : Values)
        PutInt16(Result, static_cast<int16_t>(Value));
    return Result;
}

// With a frame count of 3, the fourth chunk is the loop frame: it follows frame 3, sets the index
// back to 1, and the second chunk comes next. The first chunk is therefore shown once, at the
// start.
TEST(Y3DFlicTest, FramesRunThroughTheLoopFrameAndOnFromTheSecond)
{
    FFlicPlayer Player(Concat({MarkFrame(1), MarkFrame(2), MarkFrame(3), MarkFrame(4)}), 1, 1, 0, 3);
    const int32_t Indices[] = {1, 2, 3, 1, 2, 3, 1};
    const int32_t Chunks[] = {1, 2, 3, 4, 2, 3, 4};
    for (int32_t i = 0; i < 7; i++)
    {
        EXPECT_EQ(Player.Flic.DecodeFrame(), 23u);
        EXPECT_EQ(Player.Flic.FrameIndex, Indices[i]) << "decode " << i;
        EXPECT_EQ(Player.Pixels[0], Chunks[i]) << "decode " << i;
    }
    // Setting the buffers rewinds. The last decode showed chunk 4, so without the rewind the next
    // one would paint 2 rather than 1.
    Player.Flic.SetBuffers(2, Player.Pixels.data(), 1, 2, Player.Palette.data());
    EXPECT_EQ(Player.Flic.FrameIndex, 0);
    Player.Flic.DecodeFrame();
    EXPECT_EQ(Player.Flic.FrameIndex, 1);
    EXPECT_EQ(Player.Pixels[0], 1);
}

struct FPaletteCase
{
    const char* Name;
    FBytes Packets; // after the packet count
    uint16_t PacketCount;
    // The entries the packets must write; every other entry is checked to be untouched.
    std::vector<int32_t> SetEntries;
};

// Packet colours are entry-numbered (entry i gets i, i + 1, i + 2) so that a misplaced one shows.
FBytes PalettePacket(int32_t Skip, int32_t Count, int32_t FirstEntry)
{
    // A count of 0 is written as 0 but stands for 256 colours, so the loop below has to supply all
    // 256.
    FBytes Packet = Bytes({Skip, Count});
    for (int32_t i = 0; i < (Count ? Count : 256); i++)
        Packet = Concat({Packet, Bytes({FirstEntry + i, FirstEntry + i + 1, FirstEntry + i + 2})});
    return Packet;
}

// The parameter is the palette mode. In mode 1 the player holds its own block of three-byte
// entries; in mode 2 it writes four-byte entries into the caller's memory.
class Y3DFlicPaletteTest : public testing::TestWithParam<uint32_t>
{
};

TEST_P(Y3DFlicPaletteTest, PacketsSetTheEntriesTheySkipTo)
{
    const uint32_t Mode = GetParam();
    const int32_t EntryBytes = Mode == 1 ? 3 : 4;
    std::vector<int32_t> All(256);
    for (int32_t i = 0; i < 256; i++)
        All[i] = i;
    // A skip counts from the entry after the last one set: the first packet fills 10 to 14, so a
    // skip of 3 from 15 leads to 18. Ten colours from entry 250 set six entries and the other four
    // are dropped. Three colours need 9 bytes, so with 4 present nothing is set, not even the
    // first colour, which is complete.
    const FPaletteCase Cases[] = {
        {"two packets", Concat({PalettePacket(10, 5, 10), PalettePacket(3, 2, 18)}), 2, {10, 11, 12, 13, 14, 18, 19}},
        {"count 0 is 256", PalettePacket(0, 0, 0), 1, All},
        {"past the last entry", PalettePacket(250, 10, 250), 1, {250, 251, 252, 253, 254, 255}},
        {"truncated colours", FBytes(Bytes({0, 3, 1, 2, 3, 4})), 1, {}},
    };
    for (const FPaletteCase& Case : Cases)
    {
        FBytes Body;
        PutInt16(Body, static_cast<int16_t>(Case.PacketCount));
        FFlicPlayer Player(FlicChunk({FlicSubchunk(4, Concat({Body, Case.Packets}))}), 1, 1);
        // The fixture starts in palette mode 2, so mode 1 has to be selected before the decode.
        if (Mode == 1)
            Player.Flic.SetBuffers(2, Player.Pixels.data(), 1, 1, nullptr);
        Player.Flic.DecodeFrame();
        const uint8_t* Palette = Mode == 1 ? Player.Flic.Palette : Player.Palette.data();
        // The player's own palette is expected to start zeroed, while the caller's still shows the
        // fixture's fill.
        const uint8_t Untouched = Mode == 1 ? 0 : FFlicPlayer::Background;
        for (int32_t Entry = 0; Entry < 256; Entry++)
        {
            // The expected colour wraps to a byte as the packet's does: entry 255 holds 255, 0, 1.
            const bool Set = std::find(Case.SetEntries.begin(), Case.SetEntries.end(), Entry) != Case.SetEntries.end();
            const uint8_t* Bytes = Palette + Entry * EntryBytes;
            for (int32_t i = 0; i < 3; i++)
                EXPECT_EQ(Bytes[i], Set ? static_cast<uint8_t>(Entry + i) : Untouched) << Case.Name << " entry " << Entry;
            // The fourth byte exists in mode 2 alone, where setting an entry also sets this byte
            // to 255.
            if (Mode == 2)
            {
                EXPECT_EQ(Bytes[3], Set ? 255 : FFlicPlayer::Background) << Case.Name << " entry " << Entry;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, Y3DFlicPaletteTest, testing::Values(1u, 2u));

struct FPictureCase
{
    const char* Name;
    uint16_t Type;
    // The sign of a size means opposite things by type. In type 15 a positive size repeats the
    // next byte and a negative one copies literal bytes; in types 7 and 12 a positive size copies
    // and a negative one repeats. Type 7 counts in pairs of pixels.
    FBytes Data;
    std::vector<FBytes> Lines; // each line with its pitch's padding
};

// Subchunks that draw into a 4×3 picture whose lines are 6 bytes apart; E is the untouched
// background, and the two bytes past each line's 4 pixels must stay untouched.
TEST(Y3DFlicTest, SubchunksDrawTheirPixels)
{
    constexpr int32_t E = FFlicPlayer::Background;
    const FBytes Blank = Bytes({E, E, E, E, E, E});
    const FPictureCase Cases[] = {
        {"run-length: count 0 keeps a line, size 0 takes its byte", 15,
            Bytes({0, 3, 0, 9, 2, 5, -2, 1, 2, 1, 4, 3}),
            {Blank, Bytes({5, 5, 1, 2, E, E}), Bytes({3, 3, 3, 3, E, E})}},
        {"run-length: runs past the width are clipped", 15, Bytes({1, -6, 1, 2, 3, 4, 5, 6, 1, 7, 8}),
            {Bytes({1, 2, 3, 4, E, E}), Bytes({8, 8, 8, 8, E, E}), Blank}},
        {"byte delta with a second group", 12,
            Concat({Words({1, 1}), Bytes({1, 1, 2, 7, 8}), Words({0, 1}), Bytes({1, 0, -3, 9}), Bytes({0})}),
            {Blank, Bytes({E, 7, 8, E, E, E}), Bytes({9, 9, 9, E, E, E})}},
        {"byte delta: lines above the top and below the bottom are dropped", 12,
            Concat({Words({-1, 5}), Bytes({1, 0, 1, 1}), Bytes({1, 3, 2, 2, 2}), Bytes({0, 0, 0})}),
            {Bytes({E, E, E, 2, E, E}), Blank, Blank}},
        {"word delta with a line skip and a last pixel", 7,
            Concat({Words({2, -1, 0x8033, 1}), Bytes({0, 1, 1, 2}), Words({1}), Bytes({2, -1, 5, 6})}),
            {Blank, Bytes({1, 2, E, 0x33, E, E}), Bytes({E, E, 5, 6, E, E})}},
        {"word delta: pixels past the width and lines past the bottom are dropped", 7,
            Concat({Words({2, -2, 1}), Bytes({0, -4, 7, 8}), Words({1}), Bytes({0, 1, 1, 1})}),
            {Blank, Blank, Bytes({7, 8, 7, 8, E, E})}},
        {"uncompressed", 16, Bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}),
            {Bytes({1, 2, 3, 4, E, E}), Bytes({5, 6, 7, 8, E, E}), Bytes({9, 10, 11, 12, E, E})}},
        {"uncompressed, short", 16, Bytes({1, 2, 3, 4, 5, 6}),
            {Bytes({1, 2, 3, 4, E, E}), Bytes({5, 6, E, E, E, E}), Blank}},
        {"mono palette", 11, Concat({Words({1}), Bytes({0, 1, 9, 9, 9})}), {Blank, Blank, Blank}},
        {"black frame", 13, {}, {Blank, Blank, Blank}},
    };
    for (const FPictureCase& Case : Cases)
    {
        FFlicPlayer Player(FlicChunk({FlicSubchunk(Case.Type, Case.Data)}), 4, 3, 6);
        Player.Flic.DecodeFrame();
        for (int32_t Y = 0; Y < 3; Y++)
            EXPECT_EQ(Player.Line(Y), Case.Lines[Y]) << Case.Name << ", line " << Y;
        // None of these types may touch the palette, the mono palette of type 11 included.
        EXPECT_EQ(Player.Palette, FBytes(1024, FFlicPlayer::Background)) << Case.Name;
    }
}

TEST(Y3DFlicTest, StreamHoldsOwnBlocksOnlyInMode1)
{
    const FBytes Data = Concat({FlicChunk({FlicSubchunk(16, Bytes({1, 2, 3, 4, 5, 6}))}), MarkFrame(9)});
    FFlicPlayer Player(Data, 3, 2);
    // Four 16-bit fields, the data size, the data, then buffer mode, pitch and palette mode. In
    // mode 2 neither the pixels nor the palette are stored.
    EXPECT_EQ(SaveBytes(Player.Flic).size(), 8 + 4 + Data.size() + 4 + 4 + 4);

    Player.Flic.SetBuffers(1, nullptr, 0, 1, nullptr);
    Player.Flic.DecodeFrame();
    // No frame here sets a palette, so this byte is written by hand to show that the block itself
    // is saved and loaded.
    Player.Flic.Palette[5] = 77;
    const FBytes Saved = SaveBytes(Player.Flic);
    // Mode 1 adds 3 × 2 pixels after the pitch and 256 × 3 = 768 palette bytes after the palette
    // mode.
    EXPECT_EQ(Saved.size(), 8 + 4 + Data.size() + 4 + 4 + 3 * 2 + 4 + 768);

    Y3DFLIC Loaded;
    EXPECT_FALSE(LoadBytes(Saved, Loaded).IsError());
    EXPECT_EQ(FBytes(Loaded.FlicData, Loaded.FlicData + Loaded.DataSize), Data);
    // The play position is not part of the stream: the player was saved after one decode, yet the
    // loaded one starts at the first chunk.
    EXPECT_EQ(Loaded.ReadPos, Loaded.FlicData);
    EXPECT_EQ(Loaded.FrameIndex, 0);
    EXPECT_EQ(Loaded.Pitch, 3);
    // These pixels come from the stored block, as nothing has been decoded since the load.
    EXPECT_EQ(FBytes(Loaded.FrameBuffer, Loaded.FrameBuffer + 6), Bytes({1, 2, 3, 4, 5, 6}));
    EXPECT_NE(Loaded.FrameBuffer, Player.Flic.FrameBuffer);
    EXPECT_EQ(Loaded.Palette[5], 77);
    EXPECT_EQ(SaveBytes(Loaded), Saved);
}

// Overwrites the 32-bit value at Offset of a stream.
FBytes Patched(FBytes Stream, size_t Offset, int32_t Value)
{
    // The stream is a copy, so the caller's stays intact for the next case. Offset + 4 must not
    // exceed its size, since the copy does not check.
    FBytes Field;
    PutInt32(Field, Value);
    std::copy(Field.begin(), Field.end(), Stream.begin() + static_cast<ptrdiff_t>(Offset));
    return Stream;
}

TEST(Y3DFlicTest, DamagedStreamsFailTheLoadAndLeaveThePlayerNew)
{
    const FBytes Data = MarkFrame(1);
    const FBytes Stream = FlicStream(1, 2, 2, Data);
    // The buffer mode follows four 16-bit fields, the 32-bit data size and the data. The pitch
    // lies 4 bytes further on and the palette mode 8.
    const size_t ModeOffset = 12 + Data.size();
    // Ends after buffer mode 1 and a pitch of 2, where a 2×2 picture needs 4 pixel bytes. The
    // cases below supply 3 of them, or all 4 and then 767 of the palette's 768 bytes.
    const FBytes OwnBuffer = Concat({FBytes(Stream.begin(), Stream.begin() + ModeOffset), Bytes({1, 0, 0, 0, 2, 0, 0, 0})});
    struct FCase
    {
        const char* Name;
        FBytes Stream;
    } Cases[] = {
        {"data size past the end", Patched(Stream, 8, static_cast<int32_t>(Data.size() + 20))},
        {"data size of 4 GB", Patched(Stream, 8, -1)},
        {"buffer mode 3", Patched(Stream, ModeOffset, 3)},
        {"palette mode 0", Patched(Stream, ModeOffset + 8, 0)},
        {"own buffer past the end", Concat({OwnBuffer, Bytes({1, 2, 3})})},
        {"own palette past the end", Concat({OwnBuffer, Bytes({1, 2, 3, 4}), Bytes({1, 0, 0, 0}), FBytes(767)})},
    };
    for (const FCase& Case : Cases)
    {
        Y3DFLIC Flic;
        // Mode 1 is set before the load so that the checks below would show anything left over
        // from the earlier state.
        Flic.SetBuffers(1, nullptr, 0, 1, nullptr);
        EXPECT_TRUE(LoadBytes(Case.Stream, Flic).IsError()) << Case.Name;
        EXPECT_EQ(Flic.FlicData, nullptr) << Case.Name;
        EXPECT_EQ(Flic.DataSize, 0u) << Case.Name;
        EXPECT_EQ(Flic.FrameBuffer, nullptr) << Case.Name;
        EXPECT_EQ(Flic.Palette, nullptr) << Case.Name;
        EXPECT_EQ(Flic.Width, 0) << Case.Name;
        EXPECT_EQ(Flic.DecodeFrame(), 0u) << Case.Name;
    }
}

TEST(Y3DFlicTest, OwnBufferLoadsWithWholeLines)
{
    FBytes Stream = FlicStream(1, 2, 2, MarkFrame(1));
    // Removes the buffer mode, pitch and palette mode, to write them again with a stored pixel
    // block between the last two.
    Stream.resize(Stream.size() - 12);
    Stream = Concat({Stream, Bytes({1, 0, 0, 0, 99, 0, 0, 0, 1, 2, 3, 4, 2, 0, 0, 0})});
    Y3DFLIC Flic;
    EXPECT_FALSE(LoadBytes(Stream, Flic).IsError());
    // The stored pitch of 99 gives way to the width. Two lines of 99 bytes would need 198 bytes
    // where the stream holds 4.
    EXPECT_EQ(Flic.Pitch, 2);
    EXPECT_EQ(FBytes(Flic.FrameBuffer, Flic.FrameBuffer + 4), Bytes({1, 2, 3, 4}));
}

// A mode other than 1 or 2 gives no buffer or palette, whatever the caller passes, and frees
// the player's own block of the mode before.
TEST(Y3DFlicTest, OtherModesDrawNothing)
{
    const FBytes Frame = FlicChunk({FlicSubchunk(4, Concat({Words({1}), PalettePacket(0, 1, 1)})), FlicSubchunk(16, {7})});
    FFlicPlayer Player(Frame, 1, 1);
    // Gives the player blocks of its own first, so that the next call has something to release.
    Player.Flic.SetBuffers(1, nullptr, 0, 1, nullptr);
    Player.Flic.SetBuffers(3, Player.Pixels.data(), 1, 0, Player.Palette.data());
    EXPECT_EQ(Player.Flic.FrameBuffer, nullptr);
    EXPECT_EQ(Player.Flic.Palette, nullptr);
    // The chunk is still walked and its full size returned, although there is nowhere to draw.
    EXPECT_EQ(Player.Flic.DecodeFrame(), Frame.size());
    EXPECT_EQ(Player.Pixels[0], FFlicPlayer::Background);
    EXPECT_EQ(Player.Palette, FBytes(1024, FFlicPlayer::Background));
}

TEST(Y3DFlicTest, NoDataDecodesNothing)
{
    Y3DFLIC Flic;
    EXPECT_EQ(Flic.DecodeFrame(), 0u);
    EXPECT_EQ(Flic.FrameIndex, 0);
    // Unlike the player above, this one has been loaded, with a data size of 0.
    FFlicPlayer Player({}, 1, 1);
    EXPECT_EQ(Player.Flic.DecodeFrame(), 0u);
    EXPECT_EQ(Player.Flic.FrameIndex, 0);
}

// A chunk whose size cannot be trusted rewinds; the frame before it was decoded normally.
TEST(Y3DFlicTest, DamagedFrameChunksRewind)
{
    // One size is below the 16-byte header, one is 24 for the 23 bytes that remain, and the last
    // chunk is too short to hold a header at all.
    FBytes Short = MarkFrame(2);
    Short[0] = 15;
    FBytes Long = MarkFrame(2);
    Long[0] = static_cast<uint8_t>(Long.size() + 1);
    for (const FBytes& Damaged : {Short, Long, Bytes({1, 2, 3})})
    {
        FFlicPlayer Player(Concat({MarkFrame(1), Damaged}), 1, 1, 0, 2);
        Player.Flic.DecodeFrame();
        EXPECT_EQ(Player.Flic.DecodeFrame(), 0u);
        EXPECT_EQ(Player.Flic.FrameIndex, 0);
        EXPECT_EQ(Player.Flic.ReadPos, Player.Flic.FlicData);
        EXPECT_EQ(Player.Pixels[0], 1);
    }
}

TEST(Y3DFlicTest, OtherChunksAreCountedAndSkipped)
{
    // The chunk holds a valid subchunk that would paint 7, so an untouched pixel shows that the
    // chunk's type alone made the player skip it.
    const FBytes Prefix = FlicChunk({FlicSubchunk(16, {7})}, 0xF100);
    FFlicPlayer Player(Concat({Prefix, MarkFrame(1)}), 1, 1, 0, 2);
    EXPECT_EQ(Player.Flic.DecodeFrame(), Prefix.size());
    EXPECT_EQ(Player.Flic.FrameIndex, 1);
    EXPECT_EQ(Player.Pixels[0], FFlicPlayer::Background);
    Player.Flic.DecodeFrame();
    EXPECT_EQ(Player.Flic.FrameIndex, 2);
    EXPECT_EQ(Player.Pixels[0], 1);
}

// A bad subchunk ends its frame: what follows it in the chunk is not handled.
TEST(Y3DFlicTest, DamagedSubchunksEndTheFrame)
{
    const FBytes Paint = FlicSubchunk(16, {5});
    const FBytes Repaint = FlicSubchunk(16, {4});
    FBytes SizeZero = FlicSubchunk(16, {6});
    SizeZero[0] = 0;
    FBytes PastChunk = FlicSubchunk(16, {6});
    // The size becomes 7 + 7 + 1 = 15, one more than the 14 bytes left in the chunk. The frame
    // that follows keeps this inside the data, so the check has to be against the chunk's end.
    PastChunk[0] = static_cast<uint8_t>(PastChunk.size() + Repaint.size() + 1);
    for (const FBytes& Damaged : {SizeZero, PastChunk})
    {
        FFlicPlayer Player(Concat({FlicChunk({Paint, Damaged, Repaint}), MarkFrame(9)}), 1, 1, 0, 2);
        Player.Pixels[0] = 0;
        Player.Flic.DecodeFrame();
        EXPECT_EQ(Player.Pixels[0], 5);
        EXPECT_EQ(Player.Flic.FrameIndex, 1);
        // The next frame is found through the chunk's own size, so the bad subchunk does not
        // disturb it.
        Player.Flic.DecodeFrame();
        EXPECT_EQ(Player.Pixels[0], 9);
    }
}

// Every cut of each subchunk, whose counts then claim more than it holds: the decoders stop at
// the cut. The data block is exactly as long as the frame, so AddressSanitizer sees any read
// past it.
TEST(Y3DFlicTest, TruncatedSubchunksStayInsideTheirData)
{
    const std::pair<uint16_t, FBytes> Subchunks[] = {
        {4, Concat({Words({1}), PalettePacket(0, 4, 0)})},
        {7, Concat({Words({2, -1, 0x8033, 2}), Bytes({0, 1, 1, 2, 0, -1, 3, 4}), Words({1}), Bytes({1, 1, 5, 6})})},
        {12, Concat({Words({1, 2}), Bytes({2, 0, 2, 1, 2, 1, -3, 4}), Bytes({1, 1, 1, 9})})},
        {15, Bytes({2, -2, 1, 2, 2, 3, 1, 4, 5, 2, -1, 6, 1, 7})},
        {16, FBytes(16, 3)},
    };
    for (const auto& [Type, Body] : Subchunks)
        for (size_t Cut = 0; Cut < Body.size(); Cut++)
        {
            FFlicPlayer Player(FlicChunk({FlicSubchunk(Type, FBytes(Body.begin(), Body.begin() + Cut))}), 4, 4);
            // The subchunk and chunk sizes match the cut data, so the frame counts as whole: 16 +
            // 6 header bytes plus the cut.
            EXPECT_EQ(Player.Flic.DecodeFrame(), 22 + Cut) << "type " << Type << ", cut " << Cut;
        }
}
}
