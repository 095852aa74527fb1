// The effect natives called as compiled script calls them: by number, their arguments read
// from hand-assembled bytecode, on effect actors of an FEffectScene.
#pragma once

#include "../../Physics/Effects/EffectSceneSupport.h"
#include "../../Physics/PawnNativeCall.h"

class FEffectNatives
{
public:
    // Native Number on Effect with no arguments.
    void Run(AActor* Effect, int32_t Number) { Call.Call<int32_t>(Effect, FPawnNativeCall::Numbered(Number), {}); }

    // Native Number on Effect with the seconds of a tick, Ticks times.
    void Tick(AActor* Effect, int32_t Number, float DeltaTime, int32_t Ticks = 1)
    {
        for (int32_t i = 0; i < Ticks; i++)
        {
            FScriptAssembler Arguments;
            Arguments.FloatConst(DeltaTime);
            Call.Call<int32_t>(Effect, FPawnNativeCall::Numbered(Number), Arguments);
        }
    }

private:
    FPawnNativeCall Call;
};

// Vectors compared component by component, each within four ulps.
inline void ExpectVectorEq(const FVector& Actual, const FVector& Expected)
{
    EXPECT_FLOAT_EQ(Actual.X, Expected.X);
    EXPECT_FLOAT_EQ(Actual.Y, Expected.Y);
    EXPECT_FLOAT_EQ(Actual.Z, Expected.Z);
}
