// CheckFOV with bFraction and bWide on a tall target: four traces to the samples on the
// target's cylinder, all seen. The yardstick, timed alike in the same run: the same four
// ULevel::SingleLineCheck calls made directly. What CheckFOV adds is the script call, the cone
// test and the sample grid, so the ratio should stay near 1. Figures are per call.
#include <cstdio>

#include "BenchHallSupport.h"
#include "FixtureEngineBench.h"
#include "PlacedActorSupport.h"
#include "VoActor.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"

namespace
{
constexpr int32_t CALLS = 10000;
constexpr uint32_t SIGHT_TRACE_FLAGS = 55;

FBspRoom SightRoom()
{
    FBox World;
    World.Min = FVector(-4096, -4096, -4096);
    World.Max = FVector(4096, 4096, 4096);
    World.IsValid = 1;
    return {World, {{{-1024, -1024, -256}, {1024, 1024, 256}, 1}}};
}

struct FSightBench
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    FBenchHall Hall{Builder, "SightHall", SightRoom(), {}};
    UClass* ViewerClass = ClassWithEvents(Builder, AActor::StaticClass(), "Viewer", {});
    AActor* Viewer = static_cast<AActor*>(Builder.Object(ViewerClass, "Viewer0", false));
    AActor* Target = static_cast<AActor*>(Builder.Object(ViewerClass, "Target0", false));
    UFunction* Check = Builder.Function(ViewerClass, nullptr);

    FSightBench()
    {
        Viewer->Level = Hall.Info;
        Viewer->XLevel = Hall.Level;
        Hall.Level->Actors.AddItem(Viewer);
        PlaceBlockingActor(Hall.Level, Target, Hall.Shape, FVector(400, 0, 0), 20.0f, 80.0f);
        FScriptAssembler Code;
        Code.Native(ENGINE_NATIVE_AActor_CheckFOV).VectorConst(-400, 0, 0).RotationConst(0, 0, 0);
        Code.ObjectConst(Target).FloatConst(5000.0f).FloatConst(0.5f);
        Code.Instance(ViewerClass->FindPropertyByName("Acceleration")).True().True();
        Code.FloatConst(0.0f).FloatConst(0.0f).EndParms();
        Code.InstallInto(Check);
    }

    float CallCheck()
    {
        FFrame Frame(Viewer, Check, Check->Script.GetData(), nullptr);
        float Result = 0.0f;
        Frame.Step(Viewer, &Result);
        return Result;
    }

    // The four samples: rows at +-0.9 of the height, columns at +-0.9 of the radius across.
    int32_t Traces()
    {
        int32_t Seen = 0;
        for (const float Z : {72.0f, -72.0f})
            for (const float Y : {-18.0f, 18.0f})
            {
                FCollisionHit Hit;
                Hall.Level->SingleLineCheck(Hit, Viewer, FVector(400, Y, Z), FVector(-400, 0, 0), SIGHT_TRACE_FLAGS,
                                            FVector(0, 0, 0));
                Seen += Hit.Actor == Target;
            }
        return Seen;
    }
};
}

int main()
{
    std::printf("no peer: CheckFOV is the game's own view test; its yardstick is the same four line checks made "
                "directly.\n");
    StartFixtureEngine();
    FSightBench Bench;
    if (Bench.CallCheck() != 1.0f || Bench.Traces() != 4)
    {
        std::printf("the target is not seen whole: %g, %d samples\n", Bench.CallCheck(), Bench.Traces());
        return 1;
    }
    const FSpread Checks = CpuSpread([&] {
        for (int32_t i = 0; i < CALLS; i++)
            benchmark::DoNotOptimize(Bench.CallCheck());
    });
    const FSpread Traces = CpuSpread([&] {
        for (int32_t i = 0; i < CALLS; i++)
            benchmark::DoNotOptimize(Bench.Traces());
    });
    PrintComparison("CheckFOV, bFraction and bWide, tall target", Checks, "its 4 SingleLineCheck calls", Traces,
                    1e6 / CALLS, "us");
    return 0;
}
