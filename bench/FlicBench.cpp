// Decoding speed of the FLIC player, as an animated texture plays it: a 256×256 animation whose
// first frame is run-length coded and whose other frames are word deltas that change a third of
// the lines, decoded into a caller's frame buffer and palette (modes 2 and 2). The peer is
// FFmpeg's FLIC decoder on the same frame chunks (FlicDecoderPeer.h), in turn with ours on one
// processor by CPU time (BenchSupport.h), after both have shown the same pictures for two
// rounds of the animation. A memcpy of the 64 KB picture is printed as the floor, not a peer.
// Playing must not allocate: the allocations made while frames decode are counted and must be
// none.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "CountingMalloc.h"
#include "FlicDecoderPeer.h"
#include "FMallocAnsi.h"
#include "VoArchive.h"
#include "Y3DFlic.h"

namespace
{
constexpr int32_t Side = 256;
constexpr int32_t FrameCount = 30; // a third of the lines changes each frame: every line 10 times
constexpr int32_t Versions = FrameCount / 3; // after the loop frame every line is back at its first version
constexpr int32_t TimedFrames = 30000; // whole rounds of the delta frames

using FBytes = std::vector<uint8_t>;
using FPicture = std::vector<FBytes>;

void Put16(FBytes& Bytes, uint32_t Value)
{
    Bytes.push_back(static_cast<uint8_t>(Value));
    Bytes.push_back(static_cast<uint8_t>(Value >> 8));
}

void Put32(FBytes& Bytes, uint32_t Value)
{
    Put16(Bytes, Value & 0xFFFF);
    Put16(Bytes, Value >> 16);
}

// Line Y at its Version: runs of one colour between stretches of varied pixels, as drawn art has.
FBytes PictureLine(int32_t Y, int32_t Version)
{
    FBytes Line(Side);
    for (int32_t X = 0; X < Side; X++)
        Line[X] = static_cast<uint8_t>((X / 32 + Y / 16 + Version) % 4 == 0 ? (X * 7 + Y * 13 + Version * 31) : (X / 32 + Version) * 17);
    return Line;
}

FBytes Subchunk(uint16_t Type, const FBytes& Data)
{
    FBytes Bytes;
    Put32(Bytes, static_cast<uint32_t>(6 + Data.size()));
    Put16(Bytes, Type);
    Bytes.insert(Bytes.end(), Data.begin(), Data.end());
    return Bytes;
}

FBytes FrameChunk(const FBytes& Subchunk)
{
    FBytes Bytes;
    Put32(Bytes, static_cast<uint32_t>(16 + Subchunk.size()));
    Put16(Bytes, 0xF1FA);
    Put16(Bytes, 1);
    Bytes.resize(16);
    Bytes.insert(Bytes.end(), Subchunk.begin(), Subchunk.end());
    return Bytes;
}

// Length of the run of equal units (1 or 2 pixels) at X, at most 127 units.
int32_t EqualRun(const FBytes& Line, int32_t X, int32_t Unit)
{
    int32_t Count = 1;
    while (Count < 127 && X + (Count + 1) * Unit <= Side
        && std::equal(Line.begin() + X, Line.begin() + X + Unit, Line.begin() + X + Count * Unit))
        Count++;
    return Count;
}

// Packets of runs of 3 or more equal units and copies of up to 127 units between them; the
// run-length picture's sizes count copies negative, the deltas' count repeats negative.
void AppendRuns(FBytes& Out, const FBytes& Line, int32_t Unit, bool WithSkips, int32_t& Packets)
{
    for (int32_t X = 0; X < Side; Packets++)
    {
        if (WithSkips)
            Out.push_back(0);
        const int32_t Run = EqualRun(Line, X, Unit);
        if (Run >= 3)
        {
            Out.push_back(static_cast<uint8_t>(WithSkips ? -Run : Run));
            Out.insert(Out.end(), Line.begin() + X, Line.begin() + X + Unit);
            X += Run * Unit;
            continue;
        }
        int32_t Count = 0;
        while (Count < 127 && X + Count * Unit < Side && EqualRun(Line, X + Count * Unit, Unit) < 3)
            Count++;
        Out.push_back(static_cast<uint8_t>(WithSkips ? Count : -Count));
        Out.insert(Out.end(), Line.begin() + X, Line.begin() + X + Count * Unit);
        X += Count * Unit;
    }
}

FBytes RunLengthFrame(const FPicture& Picture)
{
    FBytes Data;
    for (const FBytes& Line : Picture)
    {
        FBytes Packets;
        int32_t Count = 0;
        AppendRuns(Packets, Line, 1, false, Count);
        Data.push_back(static_cast<uint8_t>(Count));
        Data.insert(Data.end(), Packets.begin(), Packets.end());
    }
    return FrameChunk(Subchunk(15, Data));
}

// Each changed line is coded whole, after a line-skip word over the unchanged ones.
FBytes WordDeltaFrame(const FPicture& From, const FPicture& To)
{
    FBytes Data;
    int32_t Lines = 0;
    int32_t Skipped = 0;
    for (int32_t Y = 0; Y < Side; Y++)
    {
        if (From[Y] == To[Y])
        {
            Skipped++;
            continue;
        }
        if (Skipped)
            Put16(Data, static_cast<uint16_t>(-Skipped));
        Skipped = 0;
        FBytes Packets;
        int32_t Count = 0;
        AppendRuns(Packets, To[Y], 2, true, Count);
        Put16(Data, static_cast<uint32_t>(Count));
        Data.insert(Data.end(), Packets.begin(), Packets.end());
        Lines++;
    }
    FBytes Body;
    Put16(Body, static_cast<uint32_t>(Lines));
    Body.insert(Body.end(), Data.begin(), Data.end());
    return FrameChunk(Subchunk(7, Body));
}

// The frames and the loop frame. Frame K + 1 moves the lines whose number leaves K % 3 over 3
// to their next version, so the loop frame brings back the first picture.
FBytes Animation()
{
    FPicture Picture(Side);
    for (int32_t Y = 0; Y < Side; Y++)
        Picture[Y] = PictureLine(Y, 0);
    FBytes Data = RunLengthFrame(Picture);
    std::vector<int32_t> Version(Side, 0);
    for (int32_t K = 1; K <= FrameCount; K++)
    {
        FPicture Next = Picture;
        for (int32_t Y = K % 3; Y < Side; Y += 3)
            Next[Y] = PictureLine(Y, Version[Y] = (Version[Y] + 1) % Versions);
        const FBytes Frame = WordDeltaFrame(Picture, Next);
        Data.insert(Data.end(), Frame.begin(), Frame.end());
        Picture = std::move(Next);
    }
    return Data;
}

// Loads the player as a package would, in modes 2 and 2 with nothing of its own but the data.
class FBytesReader : public FArchive
{
public:
    explicit FBytesReader(const FBytes& InBytes) : Bytes(InBytes) { Loading = 1; }
    void Serialize(void* V, int32_t Length) override
    {
        std::memcpy(V, Bytes.data() + Pos, Length);
        Pos += Length;
    }
    int32_t Tell() override { return Pos; }
    int32_t TotalSize() override { return static_cast<int32_t>(Bytes.size()); }

private:
    const FBytes& Bytes;
    int32_t Pos = 0;
};

void LoadPlayer(Y3DFLIC& Flic, const FBytes& Data)
{
    FBytes Stream;
    for (uint32_t Value : {uint32_t(FrameCount), uint32_t(Side), uint32_t(Side), 1u})
        Put16(Stream, Value);
    Put32(Stream, static_cast<uint32_t>(Data.size()));
    Stream.insert(Stream.end(), Data.begin(), Data.end());
    for (uint32_t Value : {2u, uint32_t(Side), 2u})
        Put32(Stream, Value);
    FBytesReader Reader(Stream);
    Reader << Flic;
}

// The peer holding every frame chunk of the data, in order.
void AddFrames(FFlicDecoderPeer& Peer, const FBytes& Data)
{
    for (size_t At = 0; At + 4 <= Data.size();)
    {
        const uint32_t Size = Data[At] | Data[At + 1] << 8 | Data[At + 2] << 16 | uint32_t(Data[At + 3]) << 24;
        Peer.AddFrame(Data.data() + At, static_cast<int32_t>(Size));
        At += Size;
    }
}

// The chunk after Chunk as our player plays them: after the loop frame, the first delta.
int32_t NextChunk(int32_t Chunk)
{
    return Chunk % FrameCount + 1;
}

// Whether both decoders show the same picture after every frame of two rounds of the animation.
bool SamePictures(const FBytes& Data, FFlicDecoderPeer& Peer)
{
    Y3DFLIC Flic;
    LoadPlayer(Flic, Data);
    FBytes Ours(Side * Side), Theirs(Side * Side), Palette(1024);
    Flic.SetBuffers(Y3DFLIC_CallerBuffer, Ours.data(), Side, Y3DFLIC_CallerBuffer, Palette.data());
    for (int32_t i = 0, Chunk = 0; i <= 2 * FrameCount; i++, Chunk = NextChunk(Chunk))
        if (!Flic.DecodeFrame() || !Peer.DecodeInto(Chunk, Theirs.data()) || Ours != Theirs)
            return false;
    return true;
}
}

int main()
{
    static FMallocAnsi PlainMalloc;
    static FCountingMalloc Malloc(PlainMalloc);
    GMalloc = &Malloc;

    const FBytes Data = Animation();
    FFlicDecoderPeer Peer(Side, Side);
    AddFrames(Peer, Data);
    if (!Peer.Ready() || !SamePictures(Data, Peer))
    {
        std::printf("FFmpeg's FLIC decoder did not open, or its pictures differ from ours\n");
        return 1;
    }
    Y3DFLIC Flic;
    LoadPlayer(Flic, Data);
    FBytes Pixels(Side * Side);
    FBytes Palette(1024);
    FBytes Copy(Side * Side);
    Flic.SetBuffers(Y3DFLIC_CallerBuffer, Pixels.data(), Side, Y3DFLIC_CallerBuffer, Palette.data());
    Flic.DecodeFrame();
    Peer.Decode(0);
    int32_t PeerChunk = 0; // the chunk the peer decoded last

    std::printf("FLIC %dx%d, %d frames and the loop frame (%zu bytes)\n", Side, Side, FrameCount, Data.size());
    const double PerFrame = 1e6 / TimedFrames;
    const int64_t AllocsBefore = Malloc.Calls;
    CompareInTurn("word-delta frames (a third of the lines)", [&] {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < TimedFrames; i++)
                Flic.DecodeFrame();
            benchmark::DoNotOptimize(Pixels.data());
        });
    }, "FFmpeg's FLIC decoder", [&] {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < TimedFrames; i++)
                Peer.Decode(PeerChunk = NextChunk(PeerChunk));
        });
    }, PerFrame, "us a frame");
    // The run-length first frame alone: rewinding in modes 2 allocates nothing either.
    CompareInTurn("run-length first frame", [&] {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < TimedFrames / 10; i++)
            {
                Flic.SetBuffers(Y3DFLIC_CallerBuffer, Pixels.data(), Side, Y3DFLIC_CallerBuffer, Palette.data());
                Flic.DecodeFrame();
            }
            benchmark::DoNotOptimize(Pixels.data());
        });
    }, "FFmpeg's FLIC decoder", [&] {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < TimedFrames / 10; i++)
                Peer.Decode(0);
        });
    }, 10 * PerFrame, "us a frame");
    const int64_t Allocs = Malloc.Calls - AllocsBefore;
    const FSpread CopySeconds = CpuSpread([&] {
        for (int32_t i = 0; i < TimedFrames; i++)
        {
            std::memcpy(Copy.data(), Pixels.data(), Copy.size());
            benchmark::ClobberMemory();
        }
    });
    std::printf("floor, not a peer: memcpy of the 64 KB picture min %.2f median %.2f us\n", CopySeconds.Min * PerFrame,
                CopySeconds.Median * PerFrame);
    std::printf("allocations while playing: %lld\n", static_cast<long long>(Allocs));
    return Allocs == 0 ? 0 : 1;
}
