// movie_dump: walks an AVI file with the movie player's chunk walk, decodes every video frame
// with its Cinepak decoder and writes each decoded picture as a binary PPM, so that other
// decoders can be compared with it.
//
//   movie_dump MOVIE.avi FOLDER
//
// writes FOLDER/frame0001.ppm onwards, one per frame in file order (an empty frame repeats
// the picture before it), and prints "WIDTH HEIGHT FRAMES".
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Avi/VoAviFile.h"
#include "Cinepak/VoCinepak.h"
#include "FMallocAnsi.h"

namespace
{
[[noreturn]] void Fail(const std::string& Message)
{
    std::fprintf(stderr, "movie_dump: %s\n", Message.c_str());
    std::exit(1);
}

std::vector<uint8_t> ReadFile(const char* Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    if (!Stream)
        Fail(std::string("cannot open ") + Path);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

void WritePpm(const std::string& Path, const FCinepakDecoder& Decoder)
{
    std::vector<uint8_t> Rgb;
    Rgb.reserve(Decoder.Pixels.size() * 3);
    for (uint32_t Pixel : Decoder.Pixels)
        for (int32_t Shift : {16, 8, 0})
            Rgb.push_back(uint8_t(Pixel >> Shift));
    std::ofstream Stream(Path, std::ios::binary);
    Stream << "P6\n" << Decoder.Width << ' ' << Decoder.Height << "\n255\n";
    Stream.write(reinterpret_cast<const char*>(Rgb.data()), std::streamsize(Rgb.size()));
    if (!Stream)
        Fail("cannot write " + Path);
}
}

int main(int argc, char** argv)
{
    if (argc != 3)
        Fail("usage: movie_dump MOVIE.avi FOLDER");
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;

    const std::vector<uint8_t> File = ReadFile(argv[1]);
    FMovieInfo Info;
    if (!IsAviFile(File.data(), int32_t(File.size())))
        Fail("not an AVI file");
    if (!WalkAviChunks(File.data(), int32_t(File.size()), Info) || !HasCinepakVideo(Info))
        Fail("no Cinepak video");
    FCinepakDecoder Decoder(Info.Width, Info.Height);
    for (int32_t Frame = 0; Frame < Info.FrameOffsets.Num(); Frame++)
    {
        if (Info.FrameSizes(Frame) > 0)
            Decoder.DecodeFrame(&File[size_t(Info.FrameOffsets(Frame))], Info.FrameSizes(Frame));
        char Name[32];
        std::snprintf(Name, sizeof(Name), "/frame%04d.ppm", Frame + 1);
        WritePpm(argv[2] + std::string(Name), Decoder);
    }
    std::printf("%d %d %d\n", Info.Width, Info.Height, Info.FrameOffsets.Num());
    return 0;
}
