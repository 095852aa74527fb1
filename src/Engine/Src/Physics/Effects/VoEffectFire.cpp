// Fire particles (mode 50): each element runs through the states of a flame (ignite, flame,
// then glow and smoke or a puff, then end), each state setting its growth, brightness change,
// lift and colour drift for a fixed time. The fire's owner parameterises it: its ColorFilter
// holds the puff chance (X), the report switch (Y) and the palette (Z), its DrawScale the size
// D, its ScaleGlow the strength S and its TweenRate the brightness cap.
#include <optional>

#include "VoEffectPhysics.h"
#include "VoText.h"

namespace
{
enum EFireState : int32_t
{
    FIRE_Ignite,
    FIRE_Flame,
    FIRE_Glow,
    FIRE_Smoke,
    FIRE_End,
    FIRE_Puff,
    FIRE_StateCount,
};

// A state entered this late (its timer below this) is cut short: the particle ends.
constexpr double FIRE_LATE = -0.15;

// The two palettes of the fire's colours: palette 1 and every other value.
struct FPaletteVector
{
    FVector One;
    FVector Other;
};

// What entering a state writes; an empty field keeps its value. Products with D and S are
// formed in double precision and stored as floats.
struct FFireState
{
    float Phase = 0.0f;                                  // seconds in the state
    std::optional<double> GrowthPerD = {};               // Use1 = D × this
    float GlowRate = 0.0f;                               // Use2
    std::optional<double> Use3PerS = {};                 // Use3 = S × this
    std::optional<double> LiftPerS = {};                 // Vect1 = (0, 0, S × this)
    std::optional<FPaletteVector> Colour = {};           // ColorFilter
    std::optional<FPaletteVector> ColourDrift = {};      // Vect2
    bool bSetsTexture = false;                           // Texture = the smoke actor's Tex[0]
    std::optional<bool> bTagged = {};
    std::optional<float> LifeSpan = {};
    std::optional<float> DrawScale = {};
    std::optional<float> ScaleGlow = {};
    EFireState Next = FIRE_End;                          // the flame's is a draw, see EnterFireState
};

constexpr FPaletteVector Same(const FVector& V)
{
    return {V, V};
}

// Indexed by state: what entering each state writes.
const FFireState GFireStates[FIRE_StateCount] = {
    // FIRE_Ignite
    {.Phase = 0.2f, .GrowthPerD = 1.4999999776482584, .GlowRate = 4.0f, .Use3PerS = 0.0, .LiftPerS = 300.0,
     .Colour = Same(FVector(1, 1, 1)), .ColourDrift = Same(FVector(0, 0, -5)), .bTagged = true, .DrawScale = 0.0f,
     .ScaleGlow = 0.0f, .Next = FIRE_Flame},
    // FIRE_Flame
    {.Phase = 0.3f, .GrowthPerD = 0.9999999602635717, .GlowRate = 0.6666666269302368f, .Use3PerS = 12.0,
     .LiftPerS = 0.0, .Colour = Same(FVector(1, 1, 0)),
     .ColourDrift = FPaletteVector{FVector(0, -1.9999998807907104f, 0), FVector(-3.3333332538604736f, 0, 0)},
     .Next = FIRE_Glow},
    // FIRE_Glow
    {.Phase = 0.5f, .GrowthPerD = 0.8, .GlowRate = 0.0f, .Use3PerS = 9.0, .LiftPerS = 1.0,
     .Colour = FPaletteVector{FVector(1, 0.4f, 0), FVector(0, 1, 0)},
     .ColourDrift = FPaletteVector{FVector(-1.4f, -0.2f, 0.6f), FVector(1, -1, 1)}, .bSetsTexture = true,
     .Next = FIRE_Smoke},
    // FIRE_Smoke
    {.Phase = 0.5f, .GrowthPerD = 0.20000000000000018, .GlowRate = -2.0f, .Use3PerS = -9.0, .LiftPerS = -100.0,
     .Colour = FPaletteVector{FVector(0.3f, 0.3f, 0.3f), FVector(0.5f, 0.5f, 0.5f)},
     .ColourDrift = FPaletteVector{FVector(0.4f, 0.4f, 0.4f), FVector(0, 0, 0)}, .Next = FIRE_End},
    // FIRE_End
    {.Phase = 10000.0f, .GlowRate = 0.0f, .bTagged = false, .LifeSpan = 0.001f, .DrawScale = 0.0001f,
     .ScaleGlow = 0.0f, .Next = FIRE_Smoke},
    // FIRE_Puff
    {.Phase = 0.5f, .GrowthPerD = -2.96, .GlowRate = -2.0f, .Use3PerS = 1.0, .LiftPerS = 0.0,
     .Colour = FPaletteVector{FVector(1, 0.4f, 0), FVector(0, 1, 0)}, .ColourDrift = Same(FVector(0, 0, 0)),
     .bSetsTexture = true, .Next = FIRE_End},
};

struct FFireParams
{
    float Chance;   // a flame puffs when a draw is above it
    float Report;   // 1: the particle count is logged after each tick
    bool bPaletteOne;
    double D;
    double S;
    float GlowCap;  // 0: no cap
    const AZETH_EXP_Smoke* Smoke; // null: the fire's textures stay as they are
};

FFireParams FireParamsOf(const AActor& Actor, const AActor& Owner)
{
    return {Owner.ColorFilter.X, Owner.ColorFilter.Y, Owner.ColorFilter.Z == 1.0f, Owner.DrawScale, Owner.ScaleGlow,
            Owner.TweenRate, Cast<AZETH_EXP_Smoke>(&Actor)};
}

void EnterFireState(UZETH_MultiMesh& Particle, const FFireState& State, const FFireParams& Fire)
{
    Particle.Phase = State.Phase;
    if (State.GrowthPerD)
        Particle.Use1 = float(Fire.D * *State.GrowthPerD);
    Particle.Use2 = State.GlowRate;
    if (State.Use3PerS)
        Particle.Use3 = float(Fire.S * *State.Use3PerS);
    if (State.LiftPerS)
        Particle.Vect1 = FVector(0.0f, 0.0f, float(Fire.S * *State.LiftPerS));
    if (State.Colour)
        Particle.ColorFilter = Fire.bPaletteOne ? State.Colour->One : State.Colour->Other;
    if (State.ColourDrift)
        Particle.Vect2 = Fire.bPaletteOne ? State.ColourDrift->One : State.ColourDrift->Other;
    if (State.bSetsTexture && Fire.Smoke)
        Particle.Texture = Fire.Smoke->Tex[0];
    if (State.bTagged)
        SetTagged(Particle, *State.bTagged);
    if (State.LifeSpan)
        Particle.LifeSpan = *State.LifeSpan;
    if (State.DrawScale)
        Particle.DrawScale = *State.DrawScale;
    if (State.ScaleGlow)
        Particle.ScaleGlow = *State.ScaleGlow;
    const bool bPuff = &State == &GFireStates[FIRE_Flame] && appRandFloat() > Fire.Chance;
    Particle.Angle = float(bPuff ? FIRE_Puff : State.Next);
}

// When the state's time is up the particle enters the state its Angle names (a late one ends);
// a number outside the states enters none.
void AdvanceFireState(UZETH_MultiMesh& Particle, const FFireParams& Fire)
{
    if (!(Particle.Phase < 0.0f))
        return;
    if (Particle.Phase < FIRE_LATE)
        Particle.Angle = float(FIRE_End);
    const int32_t State = appTrunc(Particle.Angle);
    if (State >= 0 && State < FIRE_StateCount)
        EnterFireState(Particle, GFireStates[State], Fire);
}

void MoveFireParticle(UZETH_MultiMesh& Particle, float DeltaTime, float GlowCap)
{
    const float Growth = Particle.Use1;
    Particle.Velocity = Particle.Velocity + (Particle.Acceleration * Growth + Particle.Vect1) * DeltaTime;
    Particle.Location = Particle.Location + Particle.Velocity * DeltaTime;
    Particle.DrawScale += Growth * DeltaTime;
    Particle.ColorFilter = Particle.ColorFilter + Particle.Vect2 * DeltaTime;
    Particle.ScaleGlow += Particle.Use2 * DeltaTime;
    if (GlowCap != 0.0f && Particle.ScaleGlow > GlowCap)
        Particle.ScaleGlow = GlowCap;
}
}

void AActor::PhysicsFire(float DeltaTime)
{
    if (!Owner)
        return;
    const FFireParams Fire = FireParamsOf(*this, *Owner);
    int32_t Count = 0;
    ForEachPiece(*this, [&](UZETH_MultiMesh& Particle) {
        Particle.Phase -= DeltaTime;
        Particle.LifeSpan -= DeltaTime;
        AdvanceFireState(Particle, Fire);
        MoveFireParticle(Particle, DeltaTime, Fire.GlowCap);
        Count++;
        return Particle.LifeSpan > 0.0f;
    });
    if (MultiMesh && Fire.Report == 1.0f)
        GLog->Logf("Number of Fire Particle in a Fire :%d", Count);
}
