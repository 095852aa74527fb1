// The texture cache's uploads: fresh 256 x 256 palettised textures with their mip chains
// through CacheTexture (palette expansion into every mip of the record) into a backend that
// takes each mip into one reused upload buffer, in milliseconds a round (its megabytes of
// uploaded texels printed above). The yardstick, timed alike in turn in the same run, is a
// memcpy of the same bytes into the same buffer.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "DiscardingBackend.h"
#include "PalettisedTexture.h"
#include "VoTexture.h"

namespace
{
constexpr int32_t TEXTURES = 200;
constexpr int32_t SIDE = 256;
}

int main()
{
    std::printf("no peer: the texture cache is this device's own; memcpy of the same bytes is a floor.\n");
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    UDiscardingBackend* Device = MakeDiscardingBackend();
    FPalettisedTexture Texture(SIDE);
    uint64_t CacheId = 0;
    // Each round makes every texture anew: new cache ids, a Flush between rounds.
    auto Round = [&] {
        for (int32_t i = 0; i < TEXTURES; i++)
        {
            Texture.Info.CacheID = ++CacheId;
            Device->CacheTexture(0, Texture.Info, 0, 1);
        }
        Device->Flush(0);
    };
    Round();
    const double Megabytes = double(Device->UploadedBytes) / 1e6;
    // The same bytes, mip by mip of the record (256 x 256 down to 2 x 2), from a source of them.
    std::vector<uint8_t> Source(Device->Upload.size(), 3);
    const auto Copies = [&] {
        for (int32_t i = 0; i < TEXTURES; i++)
        {
            for (int32_t Side = SIDE; Side >= 2; Side /= 2)
            {
                std::memcpy(Device->Upload.data(), Source.data(), size_t(Side) * size_t(Side) * 4);
                benchmark::DoNotOptimize(Device->Upload.data());
            }
        }
    };
    std::printf("texture uploads, %d palettised %dx%d textures with mips a round (%.2f MB of texels), %d rounds "
                "(CPU time)\n",
                TEXTURES, SIDE, SIDE, Megabytes, COMPARISON_ROUNDS);
    CompareInTurn("texture uploads, a round", [&] { return CpuSecondsOf(Round); }, "memcpy floor",
                  [&] { return CpuSecondsOf(Copies); }, 1e3, "ms");
    Device->Exit();
    return 0;
}
