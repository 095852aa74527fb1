// flic_dump: decodes an FLC animation with the animation library's FLIC player and writes each
// frame through its palette as a binary PPM, so that other decoders can be compared with it.
//
//   flic_dump ANIMATION.flc FOLDER FRAMES
//
// writes FOLDER/frame0001.ppm to FOLDER/frameNNNN.ppm, FRAMES frames in the player's own order:
// the animation's frames, the loop frame, then on from the second frame. The file is a 128-byte
// FLC header (magic 0xAF12, frame count, width, height, depth 8) followed by the frame chunks.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "FMallocAnsi.h"
#include "Y3DFlic.h"
#include "Y3DFlicStream.h"

namespace
{
constexpr size_t HeaderBytes = 128;

[[noreturn]] void Fail(const std::string& Message)
{
    std::fprintf(stderr, "flic_dump: %s\n", Message.c_str());
    std::exit(1);
}

uint16_t HeaderValue(const FBytes& File, size_t Offset)
{
    return static_cast<uint16_t>(File[Offset] | File[Offset + 1] << 8);
}

FBytes ReadFile(const char* Path)
{
    std::ifstream Stream(Path, std::ios::binary);
    if (!Stream)
        Fail(std::string("cannot open ") + Path);
    return FBytes(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
}

void WritePpm(const std::string& Path, const Y3DFLIC& Flic, const FBytes& Pixels, const FBytes& Palette)
{
    std::ofstream Stream(Path, std::ios::binary);
    Stream << "P6\n" << Flic.Width << ' ' << Flic.Height << "\n255\n";
    for (uint8_t Index : Pixels)
        Stream.write(reinterpret_cast<const char*>(&Palette[4 * Index]), 3);
    if (!Stream)
        Fail("cannot write " + Path);
}
}

int main(int argc, char** argv)
{
    if (argc != 4)
        Fail("usage: flic_dump ANIMATION.flc FOLDER FRAMES");
    static FMallocAnsi Malloc;
    Malloc.Init();
    GMalloc = &Malloc;

    const FBytes File = ReadFile(argv[1]);
    if (File.size() < HeaderBytes || HeaderValue(File, 4) != 0xAF12 || HeaderValue(File, 12) != 8)
        Fail("not an 8-bit FLC file");
    const FBytes Data(File.begin() + HeaderBytes, File.end());
    Y3DFLIC Flic;
    FY3DMemoryArchive Reader(FlicStream(HeaderValue(File, 6), HeaderValue(File, 8), HeaderValue(File, 10), Data));
    Reader << Flic;
    if (Reader.IsError())
        Fail("the player did not load the animation");

    FBytes Pixels(static_cast<size_t>(Flic.Width) * Flic.Height);
    FBytes Palette(4 * Y3DFLIC::PaletteEntries);
    Flic.SetBuffers(Y3DFLIC_CallerBuffer, Pixels.data(), Flic.Width, Y3DFLIC_CallerBuffer, Palette.data());
    const int32_t Frames = std::atoi(argv[3]);
    for (int32_t i = 1; i <= Frames; i++)
    {
        Flic.DecodeFrame();
        char Name[32];
        std::snprintf(Name, sizeof(Name), "/frame%04d.ppm", i);
        WritePpm(argv[2] + std::string(Name), Flic, Pixels, Palette);
    }
    return 0;
}
