// Rain and snow: drops emitted from the pool at Intensity x 2000 a second over a square around
// the seed, carried by a wind that wanders toward random targets, each given the life that
// ends its fall at the actor's height or on a shelter. The weather mode moves the drops and
// gives them back.
#include <cmath>

#include "Actor/Natives/VoNativeTrace.h"
#include "VoEffectClasses.h"
#include "VoEngineNatives.h"
#include "VoWeatherPrivate.h"

namespace
{
// Drops a second at full intensity.
constexpr float DROPS_AT_FULL = 2000.0f;
// How fast the drop velocity may turn toward the wind's target, per unit of WindActivity.
constexpr float WIND_TURN_RATE = 2500.0f;
// The still drops of a frozen field, and how long they stay.
constexpr int32_t FROZEN_DROPS = 4000;
constexpr float FROZEN_LIFE = 500.0f;

// The whole drops that Seconds hold at the given intensity, counted through the single-precision
// gap between drops as the effect always has (0.5 over 0.01 s gives 9). A count that is not a
// number the loop can run (an intensity of nothing, infinity or NaN) is none.
int32_t DropsIn(float Seconds, float Intensity)
{
    const float Gap = 1.0f / (Intensity * DROPS_AT_FULL);
    const float Count = Seconds / Gap;
    return Count >= 1.0f && Count < 2147483648.0f ? static_cast<int32_t>(Count) : 0;
}

// Moves Current toward Target by at most Step, straight along their difference.
FVector StepToward(const FVector& Current, const FVector& Target, float Step)
{
    const FVector Gap = Target - Current;
    const float Distance = Gap.Size();
    return Distance <= Step ? Target : Current + Gap * (Step / Distance);
}

// A point of the disc of Radius: a draw in the square, pulled to a random share of the radius.
void PointInDisc(float Radius, float& X, float& Y)
{
    const float Share = appRandFloat();
    X = (2.0f * appRandFloat() - 1.0f) * Radius;
    Y = (2.0f * appRandFloat() - 1.0f) * Radius;
    const float Length = std::sqrt(X * X + Y * Y);
    if (Length > 0.0f)
    {
        const float Scale = Share * Radius / Length;
        X *= Scale;
        Y *= Scale;
    }
}
}

float WeatherFallLife(float Height, float FallSpeed)
{
    const float Life = -Height / FallSpeed;
    return std::isfinite(Life) ? Life : WEATHER_INSTANT_LIFE;
}

// Puts a drop of an indoor weather into a random block of the check list, at the block's top
// and falling straight; a drop whose block is out of range keeps the place it has.
void AZETH_Weather::PlaceInBlock(UZETH_MultiMesh& Drop)
{
    const int32_t Checked = CheckedBlockCount();
    if (Checked <= 0)
        return; // no block to choose among: the drop keeps its ordinary place and life
    const int32_t Index = CheckBlock[appRand() % Checked];
    if (!IsBlockIndex(Index) || !Block[Index].bInRange)
        return;
    const FWeatherBlock& Shelter = Block[Index];
    float X, Y, Z;
    if (!Shelter.bBox)
    {
        PointInDisc(Shelter.BlockRadius, X, Y);
        Z = Shelter.BlockHeight;
        Drop.LifeSpan = WeatherFallLife(2.0f * Shelter.BlockHeight, Drop.Velocity.Z);
    }
    else if (Shelter.IsSquare())
    {
        X = (2.0f * appRandFloat() - 1.0f) * Shelter.BlockRadius;
        Y = (2.0f * appRandFloat() - 1.0f) * Shelter.BlockRadius;
        Z = Shelter.BlockHeight;
        Drop.LifeSpan = WeatherFallLife(2.0f * Shelter.BlockHeight, Drop.Velocity.Z);
    }
    else
    {
        // The full sizes, twice the half extents that the shelter tests use, as it always was.
        X = (2.0f * appRandFloat() - 1.0f) * Shelter.BoxX;
        Y = (2.0f * appRandFloat() - 1.0f) * Shelter.BoxY;
        Z = Shelter.BoxZ * 0.5f;
        Drop.LifeSpan = WeatherFallLife(Shelter.BoxZ, Drop.Velocity.Z);
    }
    Drop.Velocity.X = Drop.Velocity.Y = 0.0f;
    Drop.Location = FVector(Shelter.BlockX + X, Shelter.BlockY + Y, Shelter.BlockZ + Z);
}

UZETH_MultiMesh* AZETH_Weather::EmitDrop()
{
    UZETH_MultiMesh* Drop = UZETH_MultiMesh::AllocElement(MultiMesh, this);
    Drop->Acceleration = FVector();
    const float X = appRandFloat() * SpawnRange - SpawnRange * 0.5f + SeedLocation.X;
    const float Y = appRandFloat() * SpawnRange - SpawnRange * 0.5f + SeedLocation.Y;
    const float Z = appRandFloat() * DropHeightRange + DropHeight + SeedLocation.Z;
    Drop->Location = FVector(X, Y, Z);
    Drop->DrawScale = appRandFloat() * SizeVariance + Size;
    Drop->Velocity = DropVelocity;
    Drop->ScaleGlow = StartScaleGlow;
    Drop->Texture = Texture;
    Drop->Velocity.Z += appRandFloat() * FallRateVariance;
    Drop->Style = Style;
    // A drop that starts below the actor's height, or never falls to it, ends at once.
    Drop->LifeSpan = WeatherFallLife(Drop->Location.Z - Location.Z, Drop->Velocity.Z);
    if (Drop->LifeSpan < 0.0f)
        Drop->LifeSpan = WEATHER_INSTANT_LIFE;
    if (bBlocksOnly)
        PlaceInBlock(*Drop);
    else if (bNearCheckBlock)
        ClipDropAgainstBlocks(*Drop);
    else
    {
        const FVector Swirl = RandomUnitVector();
        Drop->Acceleration = FVector(Swirl.X * FallRate * Chaos, Swirl.Y * FallRate * Chaos, 0.0f);
    }
    Drop->Rotation = FRotator(CurrentRotation.Pitch, CurrentRotation.Yaw, appRand());
    return Drop;
}

// Weather that falls only inside its blocks emits nothing while none is in range.
bool AZETH_Weather::MayEmit() const
{
    return bNearCheckBlock || !bBlocksOnly;
}

void AZETH_Weather::WeatherTick(float DeltaTime)
{
    const float Change = DeltaTime * DeltaIntensityRate;
    float Level = Intensity;
    if (bBuildUp)
        Level = Level < MaxIntensity ? Level + Change : Level > MaxIntensity ? Level - Change : Level;
    else if (Level > 0.0f)
        Level -= Change;
    Intensity = Level > 1.0f ? 1.0f : Level;
    if (Intensity <= 0.0f)
    {
        bStopped = true;
        Intensity = 0.0f;
        return;
    }
    if (appRandFloat() < WindActivity)
    {
        const FVector Direction = RandomUnitVector();
        DestWind = FVector(Direction.X * MaxLateralMove, Direction.Y * MaxLateralMove, FallRate);
    }
    DropVelocity = StepToward(DropVelocity, DestWind, WindActivity * DeltaTime * WIND_TURN_RATE);
    WaitCheckBlocks -= DeltaTime;
    if (WaitCheckBlocks <= 0.0f)
        FindBlocksInRange();
    if (!MayEmit())
        return;
    if (!MultiMesh)
    {
        GLog->Log("Weather bad MultiMesh");
        return;
    }
    if (Intensity > 0.01f)
        for (int32_t i = DropsIn(DeltaTime, Intensity); i > 0; i--)
            EmitDrop();
}

void AZETH_Weather::InitialSetUp()
{
    SeedLocation = Location;
    int32_t Count = DropsIn(1.0f, Intensity);
    if (bFrozenField)
    {
        MaxIntensity = 0.0f;
        Count = FROZEN_DROPS;
    }
    DropVelocity.X = DropVelocity.Y = 0.0f;
    if (!MayEmit())
        return;
    if (!MultiMesh)
    {
        GLog->Log("Weather bad MultiMesh");
        return;
    }
    for (int32_t i = 0; i < Count; i++)
    {
        UZETH_MultiMesh* Drop = EmitDrop();
        // Part way down already, so that the first field does not fall as one sheet.
        const float Gone = appRandFloat() * Drop->LifeSpan - 0.001f;
        if (Gone > 0.0f)
        {
            Drop->LifeSpan -= Gone;
            Drop->Location = Drop->Location + Drop->Velocity * Gone;
        }
        if (bFrozenField)
        {
            Drop->Velocity = FVector();
            Drop->Acceleration = FVector();
            Drop->LifeSpan = FROZEN_LIFE;
        }
    }
}

VO_ENGINE_NATIVE(AZETH_Weather, WeatherTick)
{
    auto* Weather = static_cast<AZETH_Weather*>(Context);
    const FNativeTrace Trace(Weather);
    P_GET_FLOAT(DeltaTime);
    P_FINISH;
    Weather->WeatherTick(DeltaTime);
    Trace.Finish("execWeatherTick", "0");
}

VO_ENGINE_NATIVE(AZETH_Weather, InitialSetUp)
{
    auto* Weather = static_cast<AZETH_Weather*>(Context);
    const FNativeTrace Trace(Weather);
    P_FINISH;
    Weather->InitialSetUp();
    Trace.Finish("execInitialSetUp", "0");
}
