// UpdateBeamSections: lays a beam effect's pooled section pieces out along its axis, rolls them
// on, and swells their thickness with a wave that travels along the beam and a random share
// per section.
#include "VoEngineNatives.h"
#include "Actor/Natives/VoNativeTrace.h"

#include "VoEffectClasses.h"
#include "VoItemClasses.h"
#include "VoText.h"

namespace
{
// The physics mode of a beam whose sections are laid out.
constexpr uint8_t PHYS_BEAM = 39;
constexpr int32_t BEAM_SECTION_SLOTS = 128;
// Roll units a second.
constexpr float SECTION_ROLL_RATE = 25600.f;
// A section's phase along the wave per unit of wave length.
constexpr float WAVE_PHASE_SCALE = 803.84f;

int32_t ClampToSlots(int32_t Index)
{
    return Index < 0 ? 0 : Index > BEAM_SECTION_SLOTS ? BEAM_SECTION_SLOTS : Index;
}

void PlaceSection(const AZETH_BeamFX& Beam, UZETH_MultiMesh& Section, int32_t Index, int32_t Roll)
{
    Section.Location = Beam.BeamOrigin + Beam.BeamSectionAxesX * static_cast<float>(Index);
    Section.Rotation = FRotator(Beam.BeamRotation.Pitch, Beam.BeamRotation.Yaw, Roll);
    Section.ColorFilter = Beam.BeamSectionColorFilter;
    Section.AxisScale.X = Beam.SectionAxisScale.X;
    const float Random = appRandFloat() * Beam.SectionAxisYZRandomFactor;
    const float HalfAmplitude = Beam.WaveAmplitude * 0.5f;
    const float Phase = static_cast<float>(Index) * Beam.WaveLength * WAVE_PHASE_SCALE + Beam.WaveStartOffset;
    const float Wave = 1.f + HalfAmplitude + HalfAmplitude * static_cast<float>(appSin(Phase));
    Section.AxisScale.Y = (Random + Beam.SectionAxisScale.Y) * Wave;
    Section.AxisScale.Z = (Random + Beam.SectionAxisScale.Z) * Wave;
}
}

// Script sets the section range: it is held to the list's 128 slots, and empty slots are
// passed over (they draw no random share).
VO_ENGINE_NATIVE(AActor, UpdateBeamSections)
{
    auto* Actor = static_cast<AActor*>(Context);
    const FNativeTrace Trace(Actor);
    P_GET_FLOAT(DeltaTime);
    P_FINISH;
    auto* Beam = Cast<AZETH_BeamFX>(Actor);
    if (!Beam || Beam->Physics != PHYS_BEAM || !Beam->MultiMesh)
        return;
    Beam->WaveStartOffset -= DeltaTime * Beam->WaveTravelVelocity;
    const int32_t First = ClampToSlots(Beam->BeamSectionIndexFirst);
    const int32_t Last = ClampToSlots(Beam->BeamSectionIndexLast);
    int32_t Roll = 0;
    if (First < Last)
    {
        const UZETH_MultiMesh* Lead = Beam->BeamSectionList[First];
        Roll = appTrunc(static_cast<float>(Lead ? Lead->Rotation.Roll : 0) + DeltaTime * SECTION_ROLL_RATE);
    }
    for (int32_t Index = First; Index < Last; Index++)
    {
        if (UZETH_MultiMesh* Section = Beam->BeamSectionList[Index])
            PlaceSection(*Beam, *Section, Index, Roll);
    }
    Trace.Finish("execUpdateBeamSections", "0");
}
