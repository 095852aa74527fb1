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
#include "VoTexture.h"

namespace
{
constexpr int32_t TEXTURES = 200;
constexpr int32_t SIDE = 256;

// A 256 x 256 texture and its mips down to 1 x 1, texels of a pattern.
struct FPalettisedTexture
{
    FTextureMip Mips[MAX_TEXTURE_MIPS];
    std::vector<std::vector<uint8_t>> Texels;
    std::vector<FColor> Palette;
    FTextureInfo Info;

    FPalettisedTexture()
    {
        for (int32_t i = 0; i < NUM_PAL_COLORS; i++)
            Palette.emplace_back(uint8_t(i), uint8_t(i * 3), uint8_t(255 - i), 255);
        for (int32_t Side = SIDE; Side >= 1; Side /= 2)
        {
            std::vector<uint8_t> Bytes(size_t(Side) * size_t(Side));
            for (size_t i = 0; i < Bytes.size(); i++)
                Bytes[i] = uint8_t(i * 7 + i / 251);
            Texels.push_back(std::move(Bytes));
        }
        for (size_t m = 0; m < Texels.size(); m++)
        {
            Mips[m].USize = Mips[m].VSize = SIDE >> m;
            Mips[m].DataPtr = Texels[m].data();
            Info.Mips[m] = &Mips[m];
        }
        Info.Format = TEXF_P8;
        Info.UScale = Info.VScale = 1.0f;
        Info.NumMips = int32_t(Texels.size());
        Info.Palette = Palette.data();
    }
};
}

int main()
{
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    StayOnThisProcessor();
    UDiscardingBackend* Device = MakeDiscardingBackend();
    FPalettisedTexture Texture;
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
    std::printf("CacheTexture: least %.0f MB/s, median %.0f MB/s; memcpy: least %.0f MB/s, median %.0f MB/s; "
                "ratio of times min %.2f median %.2f\n",
                Megabytes / Uploads.Min, Megabytes / Uploads.Median, Megabytes / Copies.Min,
                Megabytes / Copies.Median, Uploads.Min / Copies.Min, Uploads.Median / Copies.Median);
    Device->Exit();
    return 0;
}
