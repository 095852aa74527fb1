// The chunk walk over AVI files put together chunk by chunk: which streams and frames it finds,
// where it stops, and which pictures it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "Avi/VoAviFile.h"

namespace
{
using FBytes = std::vector<uint8_t>;

void Put32(FBytes& Bytes, uint32_t Value)
{
    for (int32_t Shift = 0; Shift < 32; Shift += 8)
        Bytes.push_back(uint8_t(Value >> Shift));
}

void Put16(FBytes& Bytes, uint16_t Value)
{
    Bytes.push_back(uint8_t(Value));
    Bytes.push_back(uint8_t(Value >> 8));
}

void PutCode(FBytes& Bytes, const char* Code)
{
    Bytes.insert(Bytes.end(), Code, Code + 4);
}

FBytes Join(std::initializer_list<FBytes> Parts)
{
    FBytes Bytes;
    for (const FBytes& Part : Parts)
        Bytes.insert(Bytes.end(), Part.begin(), Part.end());
    return Bytes;
}

// A chunk, padded to an even size; SizeField, when given, stands in the size field instead.
FBytes Chunk(const char* Code, const FBytes& Data, std::optional<int32_t> SizeField = std::nullopt)
{
    FBytes Bytes;
    PutCode(Bytes, Code);
    Put32(Bytes, uint32_t(SizeField.value_or(int32_t(Data.size()))));
    Bytes.insert(Bytes.end(), Data.begin(), Data.end());
    if (Data.size() % 2)
        Bytes.push_back(0);
    return Bytes;
}

FBytes List(const char* Kind, const char* Type, std::initializer_list<FBytes> Chunks)
{
    FBytes Data;
    PutCode(Data, Type);
    for (const FBytes& Part : Chunks)
        Data.insert(Data.end(), Part.begin(), Part.end());
    return Chunk(Kind, Data);
}

FBytes StreamHeader(const char* Type, uint32_t Scale, uint32_t Rate)
{
    FBytes Data;
    PutCode(Data, Type);
    PutCode(Data, "cvid");
    Data.resize(20);
    Put32(Data, Scale);
    Put32(Data, Rate);
    Data.resize(56);
    return Chunk("strh", Data);
}

FBytes VideoStream(int32_t Width, int32_t Height, uint32_t Scale = 1, uint32_t Rate = 15, const char* Codec = "cvid")
{
    FBytes Format;
    Put32(Format, 40);
    Put32(Format, uint32_t(Width));
    Put32(Format, uint32_t(Height));
    Put16(Format, 1);
    Put16(Format, 24);
    PutCode(Format, Codec);
    Format.resize(40);
    return List("LIST", "strl", {StreamHeader("vids", Scale, Rate), Chunk("strf", Format)});
}

FBytes AudioStream(uint16_t Channels, uint32_t Rate, uint16_t Bits)
{
    FBytes Format;
    Put16(Format, 1);
    Put16(Format, Channels);
    Put32(Format, Rate);
    Put32(Format, Rate * Channels * Bits / 8);
    Put16(Format, uint16_t(Channels * Bits / 8));
    Put16(Format, Bits);
    return List("LIST", "strl", {StreamHeader("auds", 1, Rate), Chunk("strf", Format)});
}

FBytes Avi(std::initializer_list<FBytes> Chunks)
{
    FBytes Body;
    PutCode(Body, "AVI ");
    for (const FBytes& Part : Chunks)
        Body.insert(Body.end(), Part.begin(), Part.end());
    return Chunk("RIFF", Body);
}

FMovieInfo Walk(const FBytes& File, bool bExpectWalked = true)
{
    FMovieInfo Info;
    EXPECT_TRUE(IsAviFile(File.data(), int32_t(File.size())));
    EXPECT_EQ(WalkAviChunks(File.data(), int32_t(File.size()), Info), bExpectWalked);
    return Info;
}

std::vector<int32_t> Values(const TArray<int32_t>& Array)
{
    return std::vector<int32_t>(Array.GetData(), Array.GetData() + Array.Num());
}

// Where the data of the N-th chunk coded Code lies in the file.
int32_t DataOffset(const FBytes& File, const char* Code, int32_t N = 0)
{
    for (size_t At = 0; At + 4 <= File.size(); At++)
        if (std::memcmp(&File[At], Code, 4) == 0 && N-- == 0)
            return int32_t(At + 8);
    return -1;
}
}

// The sound stream comes first here, the video second; a RIFF list of its own (as large files
// continue) holds more frames and sound, and the index names nothing that is used.
TEST(AviWalk, StreamsAreCountedByStrlListsInsideListsAndRiff)
{
    const FBytes File = Avi({
        List("LIST", "hdrl", {Chunk("avih", FBytes(56)), AudioStream(2, 22050, 16), VideoStream(64, -48, 2, 25)}),
        List("LIST", "movi", {Chunk("01dc", FBytes(12, 1)), Chunk("00wb", {1, 2, 3, 4}), Chunk("01db", {}),
                              Chunk("01wb", FBytes(6, 9)), Chunk("00dc", FBytes(4, 7))}),
        List("RIFF", "AVIX", {List("LIST", "movi", {Chunk("01dc", FBytes(3, 2)), Chunk("00wb", {5, 6})})}),
        Chunk("idx1", FBytes(32, 0xEE)),
    });
    const FMovieInfo Info = Walk(File);
    EXPECT_EQ(Info.AudioStream, 0);
    EXPECT_EQ(Info.VideoStream, 1);
    EXPECT_EQ(Info.Width, 64);
    EXPECT_EQ(Info.Height, 48); // stored bottom-up as -48
    EXPECT_DOUBLE_EQ(Info.FramesPerSecond, 12.5);
    EXPECT_EQ(Info.AudioChannels, 2);
    EXPECT_EQ(Info.AudioRate, 22050);
    EXPECT_EQ(Info.AudioBits, 16);
    EXPECT_EQ(Info.AudioFormat, 1);
    EXPECT_TRUE(HasCinepakVideo(Info));
    EXPECT_TRUE(HasMovieSound(Info));
    // "01dc" and "01db" in file order, the empty one kept; "00dc" belongs to no video stream.
    EXPECT_EQ(Values(Info.FrameSizes), (std::vector<int32_t>{12, 0, 3}));
    EXPECT_EQ(Values(Info.FrameOffsets), (std::vector<int32_t>{DataOffset(File, "01dc"), DataOffset(File, "01db"),
                                                                DataOffset(File, "01dc", 1)}));
    // "00wb" joined in file order; "01wb" is no sound of stream 0.
    EXPECT_EQ(std::vector<uint8_t>(Info.AudioData.GetData(), Info.AudioData.GetData() + Info.AudioData.Num()),
              (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

// Only the first video stream with a rate counts, and only its format.
TEST(AviWalk, TheFirstVideoStreamWithARateIsTheMovie)
{
    const FMovieInfo Info = Walk(Avi({
        List("LIST", "hdrl", {VideoStream(8, 8, 0, 15), VideoStream(16, 12, 1, 30), VideoStream(32, 32, 1, 10)}),
        List("LIST", "movi", {Chunk("00dc", FBytes(20)), Chunk("01dc", FBytes(30)), Chunk("02dc", FBytes(40))}),
    }));
    EXPECT_EQ(Info.VideoStream, 1);
    EXPECT_EQ(Info.Width, 16);
    EXPECT_EQ(Info.Height, 12);
    EXPECT_DOUBLE_EQ(Info.FramesPerSecond, 30.0);
    EXPECT_EQ(Values(Info.FrameSizes), std::vector<int32_t>{30});
    EXPECT_EQ(Info.AudioStream, -1);
    EXPECT_FALSE(HasMovieSound(Info));
}

// A size past the end of its list ends that list; the walk goes on after the list.
TEST(AviWalk, ASizePastTheEndStopsThatLevelOnly)
{
    FBytes Broken = List("LIST", "movi", {Chunk("00dc", FBytes(10)), Chunk("00dc", FBytes(4), 1000),
                                          Chunk("00dc", FBytes(6))});
    const FMovieInfo Info = Walk(Avi({
        List("LIST", "hdrl", {VideoStream(8, 8)}),
        Broken,
        List("LIST", "movi", {Chunk("00dc", FBytes(14))}),
        Chunk("00dc", FBytes(2), -2), // a negative size ends the file's level
        Chunk("00dc", FBytes(16)),
    }));
    EXPECT_EQ(Values(Info.FrameSizes), (std::vector<int32_t>{10, 14}));
}

// Lists nest 64 deep below the file at most; deeper files are refused, whatever their size,
// without the walk recursing.
TEST(AviWalk, ListsNestAtMost64Deep)
{
    for (const int32_t Depth : {63, 64, 65, 300000})
    {
        SCOPED_TRACE(Depth);
        // Depth lists, the innermost the frame list, the outermost at the file's top level.
        const FBytes Frames = Chunk("00dc", FBytes(10));
        FBytes Body;
        PutCode(Body, "AVI ");
        const FBytes Header = List("LIST", "hdrl", {VideoStream(8, 8)});
        Body.insert(Body.end(), Header.begin(), Header.end());
        for (int32_t Level = 0; Level < Depth; Level++)
        {
            PutCode(Body, "LIST");
            Put32(Body, uint32_t(4 + (Depth - Level - 1) * 12 + Frames.size()));
            PutCode(Body, Level == Depth - 1 ? "movi" : "rec ");
        }
        Body.insert(Body.end(), Frames.begin(), Frames.end());
        const bool bWalked = Depth <= MAX_AVI_LIST_DEPTH;
        const FMovieInfo Info = Walk(Chunk("RIFF", Body), bWalked);
        EXPECT_EQ(Info.FrameSizes.Num(), bWalked ? 1 : 0);
    }
}

// Sizes of 0 or less, a height of -2^31 and pictures of more than 4096 x 4096 pixels are no
// Cinepak video; nor is another codec or a stream without frames.
TEST(AviWalk, PicturesOutsideTheLimitsAreRefused)
{
    struct FCase
    {
        int32_t Width;
        int32_t Height;
        const char* Codec;
        int32_t Frames;
        bool bAccepted;
    };
    const FCase Cases[] = {
        {4096, 4096, "cvid", 1, true},     {4096, -4096, "cvid", 1, true}, {4097, 4096, "cvid", 1, false},
        {65536, 65536, "cvid", 1, false},  {0, 8, "cvid", 1, false},       {8, 0, "cvid", 1, false},
        {-8, 8, "cvid", 1, false},         {8, INT32_MIN, "cvid", 1, false}, {INT32_MAX, 1, "cvid", 1, false},
        {16, 16, "MJPG", 1, false},        {16, 16, "cvid", 0, false},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(std::to_string(Case.Width) + "x" + std::to_string(Case.Height) + " " + Case.Codec);
        FBytes Frames;
        for (int32_t Frame = 0; Frame < Case.Frames; Frame++)
            Frames = Join({Frames, Chunk("00dc", FBytes(10))});
        FBytes Movi;
        PutCode(Movi, "movi");
        Movi.insert(Movi.end(), Frames.begin(), Frames.end());
        const FMovieInfo Info =
            Walk(Avi({List("LIST", "hdrl", {VideoStream(Case.Width, Case.Height, 1, 15, Case.Codec)}),
                      Chunk("LIST", Movi)}));
        EXPECT_EQ(HasCinepakVideo(Info), Case.bAccepted);
    }
}

// Sound plays only as 16-bit PCM with channels, a rate and data.
TEST(AviWalk, OnlySixteenBitPcmIsSound)
{
    struct FCase
    {
        uint16_t Channels;
        uint32_t Rate;
        uint16_t Bits;
        bool bData;
        bool bSound;
    };
    for (const FCase& Case : {FCase{1, 22050, 16, true, true}, FCase{1, 22050, 8, true, false},
                              FCase{0, 22050, 16, true, false}, FCase{1, 0, 16, true, false},
                              FCase{1, 22050, 16, false, false}})
    {
        SCOPED_TRACE(std::to_string(Case.Channels) + " " + std::to_string(Case.Rate) + " " + std::to_string(Case.Bits));
        const FMovieInfo Info = Walk(Avi({
            List("LIST", "hdrl", {VideoStream(8, 8), AudioStream(Case.Channels, Case.Rate, Case.Bits)}),
            List("LIST", "movi", {Chunk("00dc", FBytes(10)), Chunk("01wb", FBytes(Case.bData ? 8 : 0))}),
        }));
        EXPECT_EQ(HasMovieSound(Info), Case.bSound);
    }
}

TEST(AviWalk, OnlyRiffAviFilesAreMovies)
{
    const FBytes Good = Avi({});
    EXPECT_TRUE(IsAviFile(Good.data(), int32_t(Good.size())));
    EXPECT_FALSE(IsAviFile(Good.data(), 11));
    FBytes Wave = Good;
    std::memcpy(&Wave[8], "WAVE", 4);
    EXPECT_FALSE(IsAviFile(Wave.data(), int32_t(Wave.size())));
    FBytes List = Good;
    std::memcpy(&List[0], "LIST", 4);
    EXPECT_FALSE(IsAviFile(List.data(), int32_t(List.size())));
}
