// The chain spark: an arc between two points, drawn as a chain of pooled pieces. Its natives
// keep the arc's description (growth, ends, wave, brightness) and write it onto the pool's
// anchor, where the chain mode reads it to lay the pieces out; the pieces themselves are only
// set up once, when the chain is spawned.
#include "Actor/Natives/VoNativeTrace.h"
#include "VoEffectClasses.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"

namespace
{
// The sideways wave of a chain that runs from P1 to P3: a random direction across the run,
// Amplitude long (left at zero length when the draws give none).
FVector WaveAcross(const FVector& Run, float Amplitude)
{
    const FCoords Across = GMath.UnitCoords / Run.Rotation();
    const float Side = 2.0f * appRandFloat() - 1.0f;
    const float Up = 2.0f * appRandFloat() - 1.0f;
    FVector Wave = Across.YAxis * Side + Across.ZAxis * Up;
    const float Length = Wave.Size();
    if (Length > 0.0f)
        Wave = Wave * (Amplitude / Length);
    return Wave;
}
}

void AZETH_ChainSpark::UpdateChain()
{
    UZETH_MultiMesh* Anchor = MultiMesh;
    if (!Anchor)
        return;
    Anchor->Location = startPath;
    Anchor->Velocity = FinishPath + FinishLoc - StartLoc;
    Anchor->Acceleration = FinishLoc - StartLoc;
    // A chain of fewer than two pieces has no segment to share the growth out over: its one
    // piece takes it whole instead of dividing by zero or a negative count.
    Anchor->Phase = Growth / static_cast<float>(NumSegments - 1 > 1 ? NumSegments - 1 : 1);
    Anchor->Vect2 = StartLoc;
    Anchor->bNoSplit = bWave; // on the anchor this bit switches the chain mode's wave
    if (bWave)
    {
        Alter = WaveAcross(P3 - P1, Amplitude);
        SinScale = static_cast<float>(WaveLengths) * 6.28f;
        Anchor->AxisScale = Alter;
        Anchor->Angle = SinScale;
    }
    XLevel->FarMoveActor(this, (StartLoc + FinishLoc) * 0.5f, 0, 0);
}

void AZETH_ChainSpark::ChainTick(float DeltaTime)
{
    if (bGrowing)
    {
        Growth += DeltaTime * GrowthRate;
        if (Growth > 1.0f)
        {
            Growth = 1.0f;
            bGrowing = false;
        }
        bRebuildChain = true;
    }
    else
        Growth = 1.0f;
    if (bMovingEnds)
    {
        StartLoc = StartLoc + StartVelocity * DeltaTime;
        FinishLoc = FinishLoc + FinishVelocity * DeltaTime;
        bRebuildChain = true;
    }
    if (bFadeOut)
    {
        ScaleGlow -= FadeSpeed * DeltaTime;
        LightBrightness = static_cast<uint8_t>(static_cast<int32_t>(ScaleGlow * 100.0f));
        if (ScaleGlow < 0.0f)
            XLevel->DestroyActor(this);
    }
    else if (bPulse)
    {
        if (bPulseUp)
        {
            ScaleGlow += FadeSpeed * DeltaTime;
            if (ScaleGlow > MaxGlow)
            {
                ScaleGlow = MaxGlow;
                bPulseUp = false;
            }
        }
        else
        {
            ScaleGlow -= FadeSpeed * DeltaTime;
            if (ScaleGlow < MinGlow)
            {
                ScaleGlow = MinGlow;
                bPulseUp = true;
            }
        }
    }
    // The chain mode clears the request once it has laid the pieces out again.
    if (bRebuildChain)
        UpdateChain();
}

// Script may call it before it has made the anchor: then there is no pool to fill.
void AZETH_ChainSpark::SpawnChain()
{
    if (!MultiMesh)
        return;
    for (int32_t i = 0; i < NumSegments; i++)
    {
        UZETH_MultiMesh* Link = UZETH_MultiMesh::AllocElement(MultiMesh, this);
        Link->Use1 = SpikeMag;
        Link->Use2 = EndSpikeMag;
        Link->Vect1.Z = -999999.0f;
        Link->Vect2.Z = -999999.0f;
        Link->ColorFilter = SparkColor;
        Link->Style = 3;
        Link->DrawScale = 1.0f;
        Link->ScaleGlow = 1.0f;
        Link->AxisScale = AxisScale;
    }
}

VO_ENGINE_NATIVE(AZETH_ChainSpark, ChainSparkTick)
{
    auto* Chain = static_cast<AZETH_ChainSpark*>(Context);
    const FNativeTrace Trace(Chain);
    P_GET_FLOAT(DeltaTime);
    P_FINISH;
    Chain->ChainTick(DeltaTime);
    Trace.Finish("execChainSparkTick", "0");
}

VO_ENGINE_NATIVE(AZETH_ChainSpark, SpawnChain)
{
    auto* Chain = static_cast<AZETH_ChainSpark*>(Context);
    const FNativeTrace Trace(Chain);
    P_FINISH;
    Chain->SpawnChain();
    Trace.Finish("execSpawnChain", "0");
}

VO_ENGINE_NATIVE(AZETH_ChainSpark, ForceUpdate)
{
    auto* Chain = static_cast<AZETH_ChainSpark*>(Context);
    const FNativeTrace Trace(Chain);
    P_FINISH;
    Chain->UpdateChain();
    Trace.Finish("execForceUpdate", "0");
}
