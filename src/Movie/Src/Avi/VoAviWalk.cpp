// The chunk walk. Every chunk's size is checked against what remains of its level before the
// walk reads or enters it, so no read leaves the file; lists are entered through a stack of
// levels of our own, since a file may nest them as deep as its size allows.
#include <cstdlib>
#include <cstring>

#include "VoAviFile.h"

namespace
{
constexpr uint32_t FourCC(const char (&Code)[5])
{
    return uint32_t(uint8_t(Code[0])) | uint32_t(uint8_t(Code[1])) << 8 | uint32_t(uint8_t(Code[2])) << 16 |
           uint32_t(uint8_t(Code[3])) << 24;
}

constexpr uint32_t ID_RIFF = FourCC("RIFF");
constexpr uint32_t ID_LIST = FourCC("LIST");
constexpr uint32_t ID_AVI = FourCC("AVI ");
constexpr uint32_t ID_STRL = FourCC("strl");
constexpr uint32_t ID_STRH = FourCC("strh");
constexpr uint32_t ID_STRF = FourCC("strf");
constexpr uint32_t TYPE_VIDS = FourCC("vids");
constexpr uint32_t TYPE_AUDS = FourCC("auds");
constexpr uint32_t CODEC_CINEPAK = FourCC("cvid");

constexpr int32_t CHUNK_HEADER = 8;
constexpr int32_t MIN_STREAM_HEADER = 32;
constexpr int32_t MIN_VIDEO_FORMAT = 20;
constexpr int32_t MIN_AUDIO_FORMAT = 16;
constexpr int32_t PCM_FORMAT = 1;

uint32_t Read32(const uint8_t* At)
{
    return uint32_t(At[0]) | uint32_t(At[1]) << 8 | uint32_t(At[2]) << 16 | uint32_t(At[3]) << 24;
}

uint16_t Read16(const uint8_t* At)
{
    return uint16_t(At[0] | At[1] << 8);
}

bool IsDigit(uint8_t Char)
{
    return Char >= '0' && Char <= '9';
}

// The walk's state across levels: the stream counter and the type of the last stream header.
class FAviWalk
{
public:
    FAviWalk(const uint8_t* InData, FMovieInfo& InInfo) : Data(InData), Info(InInfo) {}

    void EnterList(int32_t Body)
    {
        if (Read32(Data + Body) == ID_STRL)
            StreamCounter++;
    }

    // A chunk that is no list, its data at Body.
    void Chunk(uint32_t Id, int32_t Body, int32_t Size)
    {
        if (Id == ID_STRH)
            StreamHeader(Body, Size);
        else if (Id == ID_STRF)
            StreamFormat(Body, Size);
        else
            StreamData(Body, Size);
    }

private:
    void StreamHeader(int32_t Body, int32_t Size)
    {
        if (Size < MIN_STREAM_HEADER)
            return;
        StreamType = Read32(Data + Body);
        if (StreamType == TYPE_VIDS && Info.VideoStream < 0)
        {
            const uint32_t Scale = Read32(Data + Body + 20);
            const uint32_t Rate = Read32(Data + Body + 24);
            if (Scale && Rate)
            {
                Info.VideoStream = StreamCounter;
                Info.FramesPerSecond = double(Rate) / double(Scale);
            }
        }
        else if (StreamType == TYPE_AUDS && Info.AudioStream < 0)
            Info.AudioStream = StreamCounter;
    }

    void StreamFormat(int32_t Body, int32_t Size)
    {
        if (StreamType == TYPE_VIDS && StreamCounter == Info.VideoStream && Size >= MIN_VIDEO_FORMAT)
        {
            Info.Width = int32_t(Read32(Data + Body + 4));
            // A height of -2^31 has no absolute value: it counts as none.
            const int32_t Height = int32_t(Read32(Data + Body + 8));
            Info.Height = Height == INT32_MIN ? 0 : std::abs(Height);
            Info.Compression = Read32(Data + Body + 16);
        }
        else if (StreamType == TYPE_AUDS && StreamCounter == Info.AudioStream && Size >= MIN_AUDIO_FORMAT)
        {
            Info.AudioFormat = Read16(Data + Body);
            Info.AudioChannels = Read16(Data + Body + 2);
            Info.AudioRate = int32_t(Read32(Data + Body + 4));
            Info.AudioBits = Read16(Data + Body + 14);
        }
    }

    // "NNdb", "NNdc" (video frames, kept also when empty) and "NNwb" (sound) of stream NN.
    void StreamData(int32_t Body, int32_t Size)
    {
        const uint8_t* Code = Data + Body - CHUNK_HEADER;
        if (!IsDigit(Code[0]) || !IsDigit(Code[1]))
            return;
        const int32_t Stream = 10 * (Code[0] - '0') + (Code[1] - '0');
        if (Stream == Info.VideoStream && Code[2] == 'd' && (Code[3] == 'b' || Code[3] == 'c'))
        {
            Info.FrameOffsets.AddItem(Body);
            Info.FrameSizes.AddItem(Size);
        }
        else if (Stream == Info.AudioStream && Code[2] == 'w' && Code[3] == 'b' && Size > 0)
        {
            const int32_t At = Info.AudioData.Add(Size);
            std::memcpy(&Info.AudioData(At), Data + Body, size_t(Size));
        }
    }

    const uint8_t* Data;
    FMovieInfo& Info;
    int32_t StreamCounter = -1;
    uint32_t StreamType = 0;
};

// One level of the walk: the next chunk's position and the level's end.
struct FAviLevel
{
    int64_t Pos;
    int64_t End;
};
}

bool IsAviFile(const uint8_t* Data, int32_t Size)
{
    return Size >= 12 && Read32(Data) == ID_RIFF && Read32(Data + 8) == ID_AVI;
}

bool WalkAviChunks(const uint8_t* Data, int32_t Size, FMovieInfo& Info)
{
    FAviWalk Walk(Data, Info);
    FAviLevel Levels[MAX_AVI_LIST_DEPTH + 1];
    int32_t Depth = 0;
    Levels[Depth++] = {12, Size};
    while (Depth > 0)
    {
        FAviLevel& Level = Levels[Depth - 1];
        if (Level.End - Level.Pos < CHUNK_HEADER)
        {
            Depth--;
            continue;
        }
        const int32_t At = int32_t(Level.Pos);
        const uint32_t Id = Read32(Data + At);
        const int32_t ChunkSize = int32_t(Read32(Data + At + 4));
        // A size past the end of its level ends that level only.
        if (ChunkSize < 0 || ChunkSize > Level.End - Level.Pos - CHUNK_HEADER)
        {
            Depth--;
            continue;
        }
        const int32_t Body = At + CHUNK_HEADER;
        Level.Pos = int64_t(Body) + ChunkSize + (ChunkSize & 1);
        if ((Id == ID_RIFF || Id == ID_LIST) && ChunkSize > 3)
        {
            if (Depth > MAX_AVI_LIST_DEPTH)
                return false;
            Walk.EnterList(Body);
            Levels[Depth++] = {Body + 4, int64_t(Body) + ChunkSize};
        }
        else
            Walk.Chunk(Id, Body, ChunkSize);
    }
    return true;
}

bool HasCinepakVideo(const FMovieInfo& Info)
{
    return Info.VideoStream >= 0 && Info.Compression == CODEC_CINEPAK && Info.Width > 0 && Info.Height > 0 &&
           int64_t{Info.Width} * Info.Height <= MAX_MOVIE_PIXELS && Info.FrameOffsets.Num() > 0;
}

bool HasMovieSound(const FMovieInfo& Info)
{
    return Info.AudioStream >= 0 && Info.AudioFormat == PCM_FORMAT && Info.AudioBits == 16 &&
           Info.AudioChannels > 0 && Info.AudioRate > 0 && Info.AudioData.Num() > 0;
}
