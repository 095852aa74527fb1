// A warm texture lock, as the renderer takes one for every surface it draws: an 8-mip texture
// whose texels are in memory, locked at the client's detail with time 0 and with a new time
// (an animation chain step). The yardstick, timed alike in the same run, is a copy of the
// record that the lock fills.
#include <cstdio>

#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "VoTexture.h"

namespace
{
constexpr int32_t LOCKS = 2000000;
constexpr int32_t MIPS = 8;

UTexture* MakeTexture(const char* Name)
{
    auto* Texture = static_cast<UTexture*>(UObject::ConstructObject(
        UTexture::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError));
    auto* Palette = static_cast<UPalette*>(UObject::ConstructObject(
        UPalette::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    Palette->Colors.AddZeroed(NUM_PAL_COLORS);
    Texture->Palette = Palette;
    Texture->LODSet = 1;
    Texture->USize = Texture->VSize = Texture->UClamp = Texture->VClamp = 1 << (MIPS - 1);
    for (int32_t i = 0; i < MIPS; i++)
        new (Texture->Mips) FTextureMip(MIPS - 1 - i, MIPS - 1 - i);
    return Texture;
}
}

int main()
{
    std::printf("no peer: a texture lock is this engine's own; the yardstick is a copy of the record it fills.\n");
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    FTextureDetail Client;
    Client.LODSetLevels[1] = 1;
    GTextureDetail = &Client;
    UTexture* Still = MakeTexture("Still");
    UTexture* Animated = MakeTexture("Animated");
    Animated->NextAnimFrame = MakeTexture("Next");
    Animated->MaxFrameRate = 0.0f;

    FTextureInfo Info;
    Still->Lock(Info, 0.0, -1, nullptr);
    const FSpread Locks = CpuSpread([&] {
        for (int32_t i = 0; i < LOCKS; i++)
        {
            Still->Lock(Info, 0.0, -1, nullptr);
            benchmark::DoNotOptimize(Info);
        }
    });
    double Time = 1.0;
    const FSpread TimedLocks = CpuSpread([&] {
        for (int32_t i = 0; i < LOCKS; i++)
        {
            Animated->Lock(Info, Time += 0.01, -1, nullptr);
            benchmark::DoNotOptimize(Info);
        }
    });
    const FTextureInfo Filled = Info;
    FTextureInfo Copy;
    const FSpread Copies = CpuSpread([&] {
        for (int32_t i = 0; i < LOCKS; i++)
        {
            benchmark::DoNotOptimize(Filled);
            Copy = Filled;
            benchmark::DoNotOptimize(Copy);
        }
    });
    const double Nanoseconds = 1e9 / LOCKS;
    std::printf("texture lock, %d mips from mip 1, %d locks a round, %d rounds (CPU time)\n", MIPS, LOCKS,
                COMPARISON_ROUNDS);
    PrintComparison("warm lock, time 0", Locks, "record copy", Copies, Nanoseconds, "ns");
    PrintComparison("warm lock with an update", TimedLocks, "record copy", Copies, Nanoseconds, "ns");
    return 0;
}
