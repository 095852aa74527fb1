// Spark bursts: at random intervals the emitter jumps to a random point of a rectangle around
// its seed, throws a handful of pooled sparks along its X axis and flashes its light. The spark
// mode moves the sparks and gives them back; between bursts the light is off.
#include "Actor/Natives/VoNativeTrace.h"
#include "VoEffectClasses.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"

namespace
{
// How far along XAxis the emitter waits after a burst.
constexpr float BURST_LEAD = 20.0f;
}

void AZETH_Sparks::Burst()
{
    const float Across = 2.0f * appRandFloat() - 1.0f;
    const float Along = 2.0f * appRandFloat() - 1.0f;
    const FVector Point = SeedLocation + YAxis * RangeWidth * Across + ZAxis * RangeHeight * Along;
    XLevel->FarMoveActor(this, Point, 0, 0);
    // Script sets the limit: at 0 or below there is no count to draw (a remainder by 0 faults,
    // a negative one would still throw sparks), so the burst only moves and flashes.
    const int32_t Count = MaxSparksPerBurst > 0 && MultiMesh ? appRand() % MaxSparksPerBurst : 0;
    for (int32_t i = 0; i < Count; i++)
    {
        UZETH_MultiMesh* Spark = UZETH_MultiMesh::AllocElement(MultiMesh, this);
        Spark->Acceleration = FVector(0.0f, 0.0f, -300.0f);
        Spark->Location = Location;
        Spark->DrawScale = appRandFloat() * SizeVariance + Size;
        const float Forward = appRandFloat() + 0.5f;
        const float Side = appRandFloat() - 0.5f;
        const float Up = appRandFloat() - 0.5f;
        Spark->Velocity = (XAxis * Forward + YAxis * Side + ZAxis * Up) * Speed;
        Spark->ScaleGlow = MaxScaleGlow;
        Spark->Style = 3;
        Spark->LifeSpan = appRandFloat() * SparkLifeVariance + SparkLife;
        Spark->Rotation = Rotation;
        Spark->ColorFilter = Color;
        Spark->bNoSplit = false; // a fresh spark may split once
        Spark->Texture = Texture;
        Spark->Angle = 0.0f;
        Spark->Phase = appRandFloat() * SizeVariance + Size;
    }
    XLevel->FarMoveActor(this, Point + XAxis * BURST_LEAD, 0, 0);
}

void AZETH_Sparks::SparkTick()
{
    if (BurstDelay > 0.0f)
    {
        LightType = 0;
        return;
    }
    Burst();
    BurstDelay = appRandFloat() * MaxWaitTime;
    if (bRestoreLight)
        LightType = saveLightType;
}

// The seconds since the last tick are read and not used: script counts BurstDelay down.
VO_ENGINE_NATIVE(AZETH_Sparks, SparkTick)
{
    auto* Sparks = static_cast<AZETH_Sparks*>(Context);
    const FNativeTrace Trace(Sparks);
    P_GET_FLOAT(DeltaTime);
    P_FINISH;
    (void)DeltaTime;
    Sparks->SparkTick();
    Trace.Finish("execSparkTick", "0");
}
