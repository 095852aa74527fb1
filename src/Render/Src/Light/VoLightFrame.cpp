// The frame's lights for the device's traced shadows: one record per lit actor of the level,
// with its colour, class of change and the phase of its effect at the level's time.
#include <cmath>

#include "Light/VoLight.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoRender.h"
#include "VoRenderDevice.h"
#include "VoSceneFrame.h"
#include "VoZoneClasses.h"

namespace
{
constexpr double TWO_PI = 6.283185307179586;
constexpr double FOUR_PI = 12.566370614359172;
constexpr double EIGHT_PI = 25.132741228718345;

// Effects 15 and 20 shape surface light only; they give the device nothing.
UBOOL GivesFrameLight(const AActor* Actor)
{
    // A null slot in the actor list fails the first test, before anything is read through it.
    return Actor && !Actor->bDeleteMe && Actor->LightType && Actor->LightBrightness && !Actor->bIsGhost &&
           Actor->LightEffect != 15 && Actor->LightEffect != 20;
}

// The phase of an effect's animation at time T, as the surface routines move it.
double EffectPhase(uint8_t Effect, const AActor& Light, double T)
{
    // Phases wrap by whole periods while still double, so the float they end up in stays precise
    // however long the level runs.
    switch (Effect)
    {
    case 4:
    {
        double Phase = Light.LightPhase * 0.09817477042468103 + TWO_PI;
        if (Light.LightPeriod)
            Phase += T * 35.0 / Light.LightPeriod;
        // LightEffectBeam adds four times an angle, as low as -4 pi, and fmod keeps a negative
        // sum's sign, so moving a phase under 4 pi by 8 pi would change its beams. From 4 pi up,
        // whole turns of 8 pi drop out: 40 becomes 14.87.
        if (Phase >= FOUR_PI)
            Phase = std::fmod(Phase - FOUR_PI, EIGHT_PI) + FOUR_PI;
        return Phase;
    }
    case 5:
        // Table angle units, 65536 a turn: the ripple's 35 a second times 1024, so T = 2 gives
        // 71680, wrapped to 6144. Case 6 is 35 * 2048 and case 9 is 4000 * 16.
        return std::fmod(T * 35840.0, 65536.0);
    case 6:
        return std::fmod(T * 71680.0, 65536.0);
    case 9:
        return std::fmod(T * 64000.0, 65536.0);
    case 10:
    case 16:
        return std::fmod(T * 5.0, TWO_PI);
    case 18:
        return std::fmod(T * 3.5, TWO_PI);
    default:
        return 0.0;
    }
}

void FillFrameLight(FTraceLightInfo& Record, URender* Render, AActor& Light, UBOOL Animate, double T)
{
    Record.Actor = &Light;
    Record.Location = Light.Location;
    Record.Direction = LightDirection(Light);
    Record.Radius = Light.LightRadiusInUnits();
    // An effect number past the table falls back to 0, the plain routine; EffectPhase below reads
    // this checked value.
    Record.Effect = Light.LightEffect < NUM_LIGHT_EFFECTS ? Light.LightEffect : 0;
    Record.Cone = Light.LightCone;
    Record.SpecialLit = Light.bSpecialLit ? 1 : 0;
    Record.Phase = static_cast<float>(EffectPhase(Record.Effect, Light, T));
    float Brightness = Light.LightBrightness / 255.0f;
    Render->LightTypeBrightness(Animate, &Light, Brightness, Record.Color);
    const float Scale = Brightness * Light.Level->Brightness;
    Record.Color = FPlane(Record.Color.X * Scale, Record.Color.Y * Scale, Record.Color.Z * Scale, Record.Color.W);
    Record.Motion = static_cast<uint8_t>(LightChangeClass(Light));
}
}

void FLightManager::LightFrame(URender* Render, FSceneFrame* Frame)
{
    FMemoryMark Mark(GMem);
    ULevel& Level = *Frame->Level;
    const double T = Level.GetLevelInfo()->TimeSeconds;
    // Room for every actor, so Count cannot overrun it whichever of them pass the test.
    auto* Records = reinterpret_cast<FTraceLightInfo*>(
        GMem.PushBytes(Level.Actors.Num() * static_cast<int32_t>(sizeof(FTraceLightInfo)), 8));
    const UBOOL Animate = (Frame->Viewport->Actor->ShowFlags & 0x800) != 0;
    int32_t Count = 0;
    for (int32_t i = 0; i < Level.Actors.Num(); i++)
    {
        AActor* Actor = Level.Actors(i);
        if (!GivesFrameLight(Actor))
            continue;
        FTraceLightInfo& Record = *new (&Records[Count++]) FTraceLightInfo;
        FillFrameLight(Record, Render, *Actor, Animate, T);
    }
    // The records go back to GMem at the Pop below, so a device that needs them later must copy
    // them during this call.
    Frame->Viewport->RenDev->SetTraceLevel(Frame, Records, Count);
    Mark.Pop();
}
