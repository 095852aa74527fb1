// One frame of each procedural kind at 256 x 256, as the texture clock computes it: fire with
// 1,024 sparks, wave and wet with drops, ice with a moving glass. The peer of each is a numpy
// model of its kernel on arrays of the same size (numpy_models.py), in turn with ours on one
// processor by CPU time (BenchSupport.h). A memcpy of one frame's texels is printed as the
// floor, not a peer.
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "FMallocAnsi.h"
#include "NumpyModels.h"
#include "VoFireClasses.h"

namespace
{
constexpr int32_t SIZE = 256;
constexpr int32_t FRAMES = 400;

template<class T> T* MakeProcedural(const char* Name)
{
    auto* Texture = static_cast<T*>(
        UObject::ConstructObject(T::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError));
    Texture->Init(SIZE, SIZE);
    Texture->PostLoad();
    return Texture;
}

UTexture* MakePicture(const char* Name, uint8_t Multiplier)
{
    auto* Picture = static_cast<UTexture*>(UObject::ConstructObject(
        UTexture::StaticClass(), UObject::GetTransientPackage(), FName(Name), 0, nullptr, GError));
    Picture->Init(SIZE, SIZE);
    for (int32_t i = 0; i < SIZE * SIZE; i++)
        Picture->Mips(0).Data(i) = static_cast<uint8_t>(i * Multiplier + i / SIZE);
    return Picture;
}

UFireTexture* MakeFire()
{
    auto* Fire = MakeProcedural<UFireTexture>("Fire");
    // 1,024 placed sparks of the steady kinds, spread over the texture.
    const uint8_t Types[] = {0, 1, 2, 3, 9, 11, 12, 29};
    for (int32_t i = 0; i < 1024; i++)
    {
        Fire->SparkType = Types[i % 8];
        Fire->AddSpark((i * 37) % SIZE, (i * 11) % SIZE);
    }
    return Fire;
}

template<class T> void AddDrops(T* Water)
{
    for (int32_t i = 0; i < 64; i++)
    {
        Water->DropType = static_cast<uint8_t>(1 + i % 19);
        Water->AddDrop((i * 37) % SIZE, (i * 23) % SIZE);
    }
}

void CompareWithModel(const char* What, UTexture* Texture, const char* Model)
{
    CompareInTurn(What, [&] {
        return CpuSecondsOf([&] {
            for (int32_t i = 0; i < FRAMES; i++)
                Texture->NextFrame();
            benchmark::DoNotOptimize(Texture->Mips(0).Data(0));
        });
    }, "its numpy model", [&] { return NumpyModelSeconds(Model, FRAMES); }, 1e6 / FRAMES, "us");
}
}

int main()
{
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    // Making a package's object registers its compiled-in classes.
    UObject::FindOrCreatePackage(nullptr, "Fire");
    appRandSeed(1);
    UFireTexture* Fire = MakeFire();
    auto* Wave = MakeProcedural<UWaveTexture>("Wave");
    AddDrops(Wave);
    auto* Wet = MakeProcedural<UWetTexture>("Wet");
    Wet->SourceTexture = MakePicture("WetSource", 5);
    Wet->PostLoad();
    AddDrops(Wet);
    auto* Ice = MakeProcedural<UIceTexture>("Ice");
    Ice->GlassTexture = MakePicture("Glass", 3);
    Ice->SourceTexture = MakePicture("IceSource", 1);
    Ice->DriftSpeedX = 255; // two texels a frame: every frame draws
    Ice->PostLoad();

    std::vector<uint8_t> From(SIZE * SIZE, 7), To(SIZE * SIZE);
    const FSpread Copies = CpuSpread([&] {
        for (int32_t i = 0; i < FRAMES; i++)
        {
            benchmark::DoNotOptimize(From.data());
            std::memcpy(To.data(), From.data(), To.size());
            benchmark::ClobberMemory();
        }
    });
    const double Microseconds = 1e6 / FRAMES;
    std::printf("procedural textures at %dx%d, %d frames a round, %d rounds (CPU time)\n", SIZE, SIZE, FRAMES,
                COMPARISON_ROUNDS);
    CompareWithModel("fire, 1024 sparks", Fire, "fire");
    CompareWithModel("wave, 64 drops", Wave, "wave");
    CompareWithModel("wet, 64 drops", Wet, "wet");
    CompareWithModel("ice, drifting glass", Ice, "ice");
    std::printf("floor, not a peer: memcpy of a frame min %.2f median %.2f us\n", Copies.Min * Microseconds,
                Copies.Median * Microseconds);
    return 0;
}
