// Appending lights to the light list. A writer keeps the list's end, its Opt counts and the
// changed flag in locals while a run of lights is offered, and writes them back once: a surface
// offers its whole run at a time, and keeping the three in memory between the offers chained
// every offer on the stores of the one before.
#pragma once

#include "Light/VoLight.h"
#include "VoActor.h"

// Whether a static light's light never changes: steady and an effect of two zero flag words.
inline UBOOL IsUnchangingLight(const AActor& Light)
{
    const FLightEffect& Effect = LightEffectOf(Light.LightEffect);
    return Light.LightType == 1 && !Effect.bLatticeChanges && !Effect.bApplyChanges;
}

class FLightListWriter
{
public:
    FLightListWriter()
        : Last(GLight.LastLight), LightsChanged(GLight.LightsChanged),
          Counts{GLight.OptCounts[0], GLight.OptCounts[1], GLight.OptCounts[2]}
    {
    }
    FLightListWriter(const FLightListWriter&) = delete;
    FLightListWriter& operator=(const FLightListWriter&) = delete;

    // Appends one entry for Light (Actor is the actor being lit, null for a surface); false
    // when the light is refused: the list is full, or the light gives no light here and has
    // not changed since the surface was last lit.
    UBOOL Add(AActor* Actor, AActor* Light)
    {
        if (Last >= GLight.LightList + FLightState::MAX_LIGHTS)
            return 0;
        UBOOL Force = 0;
        if (Light->LastRenderTime > GLight.SurfaceStamp)
            Force = LightsChanged = 1;
        else
        {
            if (Light->LightType == 0 || Light->bIsGhost || Light == Actor)
                return 0;
            Force = LightsChanged;
        }
        if (Light->LightBrightness == 0 && !Force)
            return 0;
        FLightEntry& Entry = *Last++;
        Entry.Opt = OptOf(Actor, *Light);
        // Three compares rather than an indexed count, which would keep the counts in memory.
        Counts[0] += Entry.Opt == 0;
        Counts[1] += Entry.Opt == 1;
        Counts[2] += Entry.Opt == 2;
        Entry.Actor = Light;
        Entry.IsVolumetric = 0;
        Entry.ShadowBits = nullptr;
        Entry.Shadowed = 0;
        if (Light->bLightingDirty)
            LightsChanged = 1;
        return 1;
    }

    // Whether offering Light for a surface, with nothing changed before it, would leave the
    // changed flag clear and list no changing or dynamic light: an unchanged light that is
    // refused, or listed as an unchanging static light or as one that lights no surface.
    static bool IsQuiet(AActor& Light)
    {
        if (Light.LastRenderTime > GLight.SurfaceStamp)
            return false;
        if (Light.LightType == 0 || Light.bIsGhost || Light.LightBrightness == 0)
            return true;
        const int32_t Opt = OptOf(nullptr, Light);
        return (Opt == 0 || Opt == 3) && !Light.bLightingDirty;
    }

    // The entry the last accepted light made.
    FLightEntry& LastEntry() { return Last[-1]; }

    // Stores the list's end, counts and changed flag back into the module state.
    void Commit()
    {
        GLight.LastLight = Last;
        GLight.LightsChanged = LightsChanged;
        GLight.OptCounts[0] = Counts[0];
        GLight.OptCounts[1] = Counts[1];
        GLight.OptCounts[2] = Counts[2];
    }

private:
    static constexpr uint8_t EFFECT_NO_SURFACE_LIGHT = 15;

    // 2 for a light of an actor, 3 for one that lights no surface, else its class of change
    // (a static light's without the class test LightChangeClass makes for the others).
    static int32_t OptOf(const AActor* Actor, AActor& Light)
    {
        if (Actor)
            return 2;
        if (Light.LightEffect == EFFECT_NO_SURFACE_LIGHT)
            return 3;
        if (Light.bStatic)
            return IsUnchangingLight(Light) ? 0 : 1;
        return LightChangeClass(Light);
    }

    FLightEntry* Last;
    UBOOL LightsChanged;
    int32_t Counts[3];
};
