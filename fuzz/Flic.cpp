// The FLIC player's archive form as packages hand it over, then its frames: the loaded player
// decodes every frame, the loop frame and on from the second, into buffers exactly as large
// as its picture, so that AddressSanitizer sees any stray read or write.
#include "FuzzSupport.h"

#include <vector>

#include "Y3DFlic.h"
#include "Y3DTestArchive.h"

namespace
{
// A caller's buffer larger than this is not handed over: the player then decodes into what it
// loaded, which the input's own size bounds.
constexpr size_t MaxCallerPixels = size_t{1} << 20;
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzCore();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    Y3DFLIC Flic;
    FY3DMemoryArchive Reader(FBytes(Data, Data + Size));
    Reader << Flic;
    if (Reader.IsError())
        return 0;

    const size_t Pixels = size_t{Flic.Width} * Flic.Height;
    const bool bCallerBuffers = Pixels <= MaxCallerPixels;
    // Sized only when handed over: a damaged picture may claim 4 GB.
    std::vector<uint8_t> FrameBuffer(bCallerBuffers ? Pixels : 0);
    std::vector<uint8_t> Palette(4 * Y3DFLIC::PaletteEntries);
    if ((!Flic.FrameBuffer || !Flic.Palette) && bCallerBuffers)
        Flic.SetBuffers(Y3DFLIC_CallerBuffer, FrameBuffer.data(), Flic.Width, Y3DFLIC_CallerBuffer, Palette.data());
    for (int32_t Frame = 0; Frame < Flic.FrameCount + 3; Frame++)
        Flic.DecodeFrame();
    return 0;
}
