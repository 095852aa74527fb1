// The intro movie player's Cinepak decoder beside ffmpeg's, CPU time against CPU time
// (BenchSupport.h): every frame of the tests' intro movie made 30 s long (320 x 240 testsrc at
// 15 frames a second, Cinepak, with its 16-bit sound) decoded in file order, against
// "ffmpeg -benchmark" decoding the same file to nothing (its own user + system seconds, which
// leave out its start). The goal: at most twice ffmpeg's time a frame. A memcpy of one frame's
// pixels is the floor. The movie is made once by the tests' movie tool and kept in the
// temporary folder (ffmpeg's Cinepak encoder takes its time).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Avi/VoAviFile.h"
#include "BenchSupport.h"
#include "Cinepak/VoCinepak.h"

namespace
{
constexpr int32_t ROUNDS_OF_FRAMES = 4; // the movie's frames decoded this many times a round
constexpr int32_t COPIES = 20000;

const std::filesystem::path Movie = std::filesystem::temp_directory_path() / "MovieBench-320x240-30s.avi";

bool MakeMovie()
{
    if (std::filesystem::exists(Movie))
        return true;
    const std::string Command = std::string("python3 ") + TARVEX_MOVIE_TOOL + " intro ffmpeg " + Movie.string() +
                                ".part 30 && mv " + Movie.string() + ".part " + Movie.string();
    return std::system(Command.c_str()) == 0;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

void DecodeAll(FCinepakDecoder& Decoder, const std::vector<uint8_t>& File, const FMovieInfo& Info)
{
    for (int32_t Frame = 0; Frame < Info.FrameOffsets.Num(); Frame++)
        if (Info.FrameSizes(Frame) > 0)
            Decoder.DecodeFrame(&File[size_t(Info.FrameOffsets(Frame))], Info.FrameSizes(Frame));
    benchmark::DoNotOptimize(Decoder.Pixels.data());
}
}

int main()
{
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;
    if (!MakeMovie())
    {
        std::printf("the movie tool could not make %s (python3 with numpy, ffmpeg)\n", Movie.c_str());
        return 1;
    }
    const std::vector<uint8_t> File = ReadFile(Movie);
    FMovieInfo Info;
    if (!IsAviFile(File.data(), int32_t(File.size())) || !WalkAviChunks(File.data(), int32_t(File.size()), Info) ||
        !HasCinepakVideo(Info))
    {
        std::printf("%s is no Cinepak movie\n", Movie.c_str());
        return 1;
    }
    const int32_t Frames = Info.FrameOffsets.Num();
    std::printf("%s: %dx%d, %d frames\n", Movie.c_str(), Info.Width, Info.Height, Frames);

    FCinepakDecoder Decoder(Info.Width, Info.Height);
    CompareInTurn(
        "Cinepak decoding",
        [&] {
            return CpuSecondsOf([&] {
                       for (int32_t Round = 0; Round < ROUNDS_OF_FRAMES; Round++)
                           DecodeAll(Decoder, File, Info);
                   }) /
                   ROUNDS_OF_FRAMES;
        },
        "ffmpeg -f null", [&] { return FfmpegSeconds("-threads 1 -i " + Movie.string() + " -an -f null -"); },
        1e3 / Frames, "ms a frame");

    std::vector<uint32_t> Copy(Decoder.Pixels.size());
    const FSpread CopySeconds = CpuSpread([&] {
        for (int32_t i = 0; i < COPIES; i++)
        {
            std::memcpy(Copy.data(), Decoder.Pixels.data(), Copy.size() * sizeof(uint32_t));
            benchmark::ClobberMemory();
        }
    });
    std::printf("floor, not a peer: memcpy of one frame's pixels (%zu bytes): min %.4f median %.4f ms\n",
                Copy.size() * sizeof(uint32_t), CopySeconds.Min * 1e3 / COPIES, CopySeconds.Median * 1e3 / COPIES);
    return 0;
}
