// The texture cache's uploads: fresh 256 x 256 palettised textures with their mip chains
// through CacheTexture (palette expansion into every mip of the record) into a backend that
// takes each mip into one reused upload buffer, in MB/s of uploaded texels. The yardstick,
// timed alike in the same run, is a memcpy of the same bytes into the same buffer.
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
    StayOnThisProcessor();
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
    const size_t BytesPerRound = Device->UploadedBytes;
    const FSpread Uploads = CpuSpread(Round);
    // The same bytes, mip by mip of the record (256 x 256 down to 2 x 2), from a source of them.
    std::vector<uint8_t> Source(Device->Upload.size(), 3);
    const FSpread Copies = CpuSpread([&] {
        for (int32_t i = 0; i < TEXTURES; i++)
        {
            for (int32_t Side = SIDE; Side >= 2; Side /= 2)
            {
                std::memcpy(Device->Upload.data(), Source.data(), size_t(Side) * size_t(Side) * 4);
                benchmark::DoNotOptimize(Device->Upload.data());
            }
        }
    });
    const double Megabytes = double(BytesPerRound) / 1e6;
    std::printf("texture uploads, %d palettised %dx%d textures with mips a round (%.2f MB of texels), %d rounds "
                "(CPU time)\n",
                TEXTURES, SIDE, SIDE, Megabytes, COMPARISON_ROUNDS);
    std::printf("CacheTexture: least %.0f MB/s, median %.0f MB/s; floor memcpy: least %.0f MB/s, median %.0f MB/s; "
                "ratio of times min %.2f median %.2f\n",
                Megabytes / Uploads.Min, Megabytes / Uploads.Median, Megabytes / Copies.Min,
                Megabytes / Copies.Median, Uploads.Min / Copies.Min, Uploads.Median / Copies.Median);
    Device->Exit();
    return 0;
}
