// Surface lighting's inner loops on a 128 x 128 light map: 16 lights, each the plain effect
// routine over the whole lattice followed by ApplyLattice into the map, beside memcpy of the
// same light-map texels 16 times (the memory floor: every light reads and writes every texel
// once). Then the direct routines (beam, spot, ripple) per lattice point beside the plain one.
// CPU time, five rounds in turn on one processor (BenchSupport.h).
#include <cstdio>
#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "Light/VoLight.h"
#include "State/VoRenderStats.h"
#include "VoMarkerClasses.h"
#include "VoTexture.h"

namespace
{
constexpr int32_t SIZE = 128;
constexpr int32_t LIGHTS = 16;
constexpr int32_t ROUNDS_A_MEASURE = 40;
// 128 x 128 = 16384 lattice points for one light.
constexpr int32_t POINTS = SIZE * SIZE;

// Holds the map, the lights and the buffers they share. Entries keep raw pointers into Lattice and
// Palette, so neither vector may be resized after construction, and a copy of this struct would
// still point into the original's buffers.
struct FBenchLights
{
    FBenchLights()
        : Shadows(SIZE * SIZE, 127), Lattice(SIZE * SIZE), Texels(SIZE * SIZE), Copy(SIZE * SIZE), Palette(256)
    {
        GLightManager->Init();
        GMem.Init(65536);
        Map.UClamp = Map.USize = Map.VClamp = Map.VSize = SIZE;
        // With steps of 8 units, 128 points run from -512 to 504 in X and Y, on the plane Z = -40.
        GLight.LatticeBase = FVector(-512, -512, -40);
        GLight.LatticeStepU = FVector(8, 0, 0);
        GLight.LatticeStepV = FVector(0, 8, 0);
        // A fixed time gives each round the same input, whatever an effect makes of the clock.
        GLight.Time = 3.25;
        for (int32_t i = 0; i < 256; i++)
            Palette[i] = FColor(uint8_t(i / 4), uint8_t(i / 3), uint8_t(i / 2), 255);
        for (int32_t i = 0; i < LIGHTS; i++)
        {
            auto* Light = static_cast<ALight*>(UObject::ConstructObject(ALight::StaticClass(),
                                                                        UObject::GetTransientPackage(), NAME_None, 0,
                                                                        nullptr, GError));
            // The 16 lights cross the lattice diagonally, from (-480, -300) to (480, 300), 70
            // units above its plane.
            Light->Location = FVector(-480.0f + 64.0f * i, -300.0f + 40.0f * i, 30.0f);
            Light->LightRadius = 20;
            Light->LightCone = 128;
            Light->LightPeriod = 40;
            Light->Rotation = FRotator(-8000, 2000 * i, 0);
            // The reference holds only until the next emplace_back, which may move the entries.
            FLightEntry& Entry = Entries.emplace_back();
            Entry.Actor = Light;
            Entry.Radius = Light->LightRadiusInUnits();
            Entry.RRadius = 1.0f / Entry.Radius;
            // A squared distance times this runs from 0 at the light to 4093 at Radius.
            Entry.RRadiusMult = Entry.RRadius * Entry.RRadius * 4093.0f;
            Entry.PlaneDistance = 0.6f;
            // Full bounds for each light; the per-point figures in main count all of POINTS for
            // each.
            Entry.MinU = Entry.MinV = 0;
            Entry.MaxU = Entry.MaxV = SIZE;
            Entry.Lattice = Lattice.data();
            Entry.Palette = Palette.data();
        }
    }

    void LightMap(uint8_t Effect)
    {
        for (FLightEntry& Entry : Entries)
        {
            // Lattice is shared by the lights, so it must be applied before the next light's
            // routine runs.
            LightEffectOf(Effect).Routine(Map, Entry, Shadows.data(), Lattice.data());
            // Texels is passed twice, so the map is updated in place and carries over from light
            // to light and round to round.
            ApplyLattice(Map, Effect, 0, Entry, Texels.data(), Texels.data());
        }
        benchmark::DoNotOptimize(Texels.data());
    }

    void Routine(uint8_t Effect)
    {
        for (FLightEntry& Entry : Entries)
            LightEffectOf(Effect).Routine(Map, Entry, Shadows.data(), Lattice.data());
        benchmark::DoNotOptimize(Lattice.data());
    }

    void CopyTexels()
    {
        for (int32_t i = 0; i < LIGHTS; i++)
        {
            std::memcpy(Copy.data(), Texels.data(), Texels.size() * sizeof(FColor));
            benchmark::DoNotOptimize(Copy.data());
            // Makes the compiler treat memory as changed, so the repeated copies can't be merged
            // into one.
            benchmark::ClobberMemory();
        }
    }

    FTextureInfo Map;
    std::vector<uint8_t> Shadows, Lattice;
    std::vector<FColor> Texels, Copy, Palette;
    std::vector<FLightEntry> Entries;
};

template <class F> double Measure(F&& Run)
{
    return CpuSecondsOfRounds(ROUNDS_A_MEASURE, Run);
}
}

int main()
{
    std::printf("no peer: the light effects are this renderer's own; memcpy of the same texels is a floor.\n");
    // Static: arrays of static storage give their memory back through it after main returns.
    static FMallocAnsi Malloc;
    StartQuietBench(Malloc);
    StartCompiledInObjects();
    FBenchLights Bench;
    // 40 x 16 x 16384 = 10,485,760 points a measure, so 0.1 s comes to about 9.5 ns a point.
    const double LatticePoints = double(ROUNDS_A_MEASURE) * LIGHTS * POINTS;
    CompareInTurn(
        "LightEffectPlain + ApplyLattice, 16 lights on 128 x 128", [&] { return Measure([&] { Bench.LightMap(0); }); },
        "the floor, memcpy of the texels", [&] { return Measure([&] { Bench.CopyTexels(); }); }, 1e9 / LatticePoints,
        "ns a lattice point");
    // Effect picks the routine and Name is only the printed label, so the two must be changed
    // together.
    const struct
    {
        const char* Name;
        uint8_t Effect;
    } Direct[] = {{"LightEffectBeam", 4}, {"LightEffectSpot", 8}, {"LightEffectRipple", 5}};
    // The plain routine is timed afresh beside each direct one, so both sides of a comparison run
    // under like conditions.
    for (const auto& Each : Direct)
        CompareInTurn(
            Each.Name, [&] { return Measure([&] { Bench.Routine(Each.Effect); }); }, "LightEffectPlain",
            [&] { return Measure([&] { Bench.Routine(0); }); }, 1e9 / LatticePoints, "ns a lattice point");
    return 0;
}
