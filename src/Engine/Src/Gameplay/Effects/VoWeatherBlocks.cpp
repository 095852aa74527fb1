// The weather's shelters: which blocks lie near enough to the seed to matter, whether the
// actor stands under one, and where a drop's fall ends on one. Cylinders stand on their
// position; boxes are centred on it, a box without BoxX being a square of half side
// BlockRadius. Drops near shelters have no acceleration, so their paths are straight lines.
#include <algorithm>
#include <cmath>

#include "VoEffectClasses.h"
#include "VoWeatherPrivate.h"

namespace
{
// How near the seed must be for the block search, beyond the block itself.
constexpr float BLOCK_SEARCH_RANGE = 1300.0f;
// Seconds between two block searches.
constexpr float BLOCK_SEARCH_WAIT = 0.4f;
// How far below the actor's feet its head reaches for the shelter test.
constexpr float HEAD_ROOM = 70.0f;
// A fall past a box's face that would already be over.
constexpr float PASSED_LIFE = 0.00001f;

int32_t WithinBlocks(int32_t Count)
{
    return Count < 0 ? 0 : Count > WEATHER_MAX_BLOCKS ? WEATHER_MAX_BLOCKS : Count;
}

float Distance2D(float X, float Y)
{
    return std::sqrt(X * X + Y * Y);
}

// The seconds until the drop falls to Height.
float TimeToHeight(const UZETH_MultiMesh& Drop, float Height)
{
    return WeatherFallLife(Drop.Location.Z - Height, Drop.Velocity.Z);
}

// The seconds until the offset Offset moving at Speed reaches the face at +-Half of one axis;
// Otherwise while it lies between them.
float TimeToFace(float Offset, float Speed, float Half, float Otherwise)
{
    if (Offset > Half)
        return -(Offset - Half) / Speed;
    if (Offset < -Half)
        return (-Offset - Half) / Speed;
    return Otherwise;
}

void ClipDropAgainstCylinder(UZETH_MultiMesh& Drop, const FWeatherBlock& Shelter, float MaxLateralMove)
{
    const float DX = Drop.Location.X - Shelter.BlockX;
    const float DY = Drop.Location.Y - Shelter.BlockY;
    const float Across = Distance2D(DX, DY);
    if (!(Across < MaxLateralMove * Drop.LifeSpan + Shelter.BlockRadius))
        return;
    const float Top = Shelter.BlockZ + Shelter.BlockHeight;
    if (Across >= Shelter.BlockRadius)
    {
        const float Reach = (Across - Shelter.BlockRadius) / Distance2D(Drop.Velocity.X, Drop.Velocity.Y);
        if (!(Reach < Drop.LifeSpan))
            return;
        if (Drop.Location.Z + Drop.Velocity.Z * Reach <= Top)
            Drop.LifeSpan = Reach; // it meets the side
        else if (const float Landing = TimeToHeight(Drop, Top); Landing < Drop.LifeSpan)
            Drop.LifeSpan = Landing;
    }
    else if (Drop.Location.Z >= Top)
    {
        const float Landing = TimeToHeight(Drop, Top);
        const float AcrossThen =
            Distance2D(DX + Drop.Velocity.X * Landing, DY + Drop.Velocity.Y * Landing);
        if (AcrossThen <= Shelter.BlockRadius && Landing < Drop.LifeSpan)
            Drop.LifeSpan = Landing;
    }
    else
        Drop.LifeSpan = WEATHER_INSTANT_LIFE; // born inside the shelter
}
}

int32_t AZETH_Weather::BlockCount() const
{
    return WithinBlocks(NumBlocks);
}

int32_t AZETH_Weather::CheckedBlockCount() const
{
    return WithinBlocks(NumCheckBlocks);
}

void AZETH_Weather::FindBlocksInRange()
{
    bNearCheckBlock = false;
    bStopped = false;
    bInsideBlock = false;
    SpawnRange = BLOCK_SEARCH_RANGE;
    WaitCheckBlocks = BLOCK_SEARCH_WAIT;
    NumCheckBlocks = 0;
    const int32_t Count = BlockCount();
    for (int32_t i = 0; i < Count; i++)
    {
        FWeatherBlock& Shelter = Block[i];
        const float DX = SeedLocation.X - Shelter.BlockX;
        const float DY = SeedLocation.Y - Shelter.BlockY;
        Shelter.bInRange = 0;
        const float Margin = CheckBlockRange + std::max(SpawnRange, Shelter.BlockRange) * 0.5f;
        const bool bNear = !Shelter.bBox || Shelter.IsSquare()
                               ? Margin + Shelter.BlockRadius > Distance2D(DX, DY)
                               : std::fabs(DX) < Shelter.BoxX / 2.0f + Margin &&
                                     std::fabs(DY) < Shelter.BoxY / 2.0f + Margin;
        if (!bNear)
            continue;
        if (IsInsideBlock(i))
            bInsideBlock = true;
        CheckBlock[NumCheckBlocks++] = i;
        bNearCheckBlock = true;
        Shelter.bInRange = 1;
    }
}

bool AZETH_Weather::IsInsideBlock(int32_t Index) const
{
    if (!IsBlockIndex(Index))
        return false;
    const FWeatherBlock& Shelter = Block[Index];
    const float Height = Location.Z + HEAD_ROOM - Shelter.BlockZ;
    const float DX = Location.X - Shelter.BlockX;
    const float DY = Location.Y - Shelter.BlockY;
    if (!Shelter.bBox)
        return Height < Shelter.BlockHeight && Distance2D(DX, DY) < Shelter.BlockRadius;
    if (Shelter.IsSquare())
        return std::fabs(DX) < Shelter.BlockRadius && std::fabs(DY) < Shelter.BlockRadius &&
               Height < Shelter.BlockHeight;
    return std::fabs(DX) < Shelter.BoxX / 2.0f && std::fabs(DY) < Shelter.BoxY / 2.0f &&
           Height < Shelter.BoxZ / 2.0f;
}

void AZETH_Weather::ClipDropAgainstBlocks(UZETH_MultiMesh& Drop) const
{
    const int32_t Checked = CheckedBlockCount();
    for (int32_t k = 0; k < Checked; k++)
    {
        const int32_t Index = CheckBlock[k];
        if (!IsBlockIndex(Index) || !Block[Index].bInRange)
            continue;
        if (Block[Index].bBox)
            ClipDropAgainstBox(Drop, Block[Index]);
        else
            ClipDropAgainstCylinder(Drop, Block[Index], MaxLateralMove);
    }
}

void AZETH_Weather::ClipDropAgainstBox(UZETH_MultiMesh& Drop, const FWeatherBlock& Shelter) const
{
    const bool bSquare = Shelter.IsSquare();
    const float HalfX = bSquare ? Shelter.BlockRadius : Shelter.BoxX / 2.0f;
    const float HalfY = bSquare ? Shelter.BlockRadius : Shelter.BoxY / 2.0f;
    const float Top = Shelter.BlockZ + (bSquare ? Shelter.BlockHeight : Shelter.BoxZ / 2.0f);
    const float Reach = Drop.LifeSpan * MaxLateralMove;
    const float DX = Drop.Location.X - Shelter.BlockX;
    const float DY = Drop.Location.Y - Shelter.BlockY;
    if (!(std::fabs(DX) < HalfX + Reach && std::fabs(DY) < HalfY + Reach))
        return;
    if (std::fabs(DX) <= HalfX && std::fabs(DY) <= HalfY)
    {
        if (Drop.Location.Z < Top)
        {
            Drop.LifeSpan = WEATHER_INSTANT_LIFE; // born inside the shelter
            return;
        }
        const float Landing = TimeToHeight(Drop, Top);
        const bool bLandsOnIt = !bSquare || (std::fabs(DX + Drop.Velocity.X * Landing) <= HalfX &&
                                             std::fabs(DY + Drop.Velocity.Y * Landing) <= HalfY);
        if (bLandsOnIt && Landing < Drop.LifeSpan)
            Drop.LifeSpan = Landing;
        return;
    }
    const float Life = Drop.LifeSpan;
    const float ToX = TimeToFace(DX, Drop.Velocity.X, HalfX, Life);
    const float ToY = TimeToFace(DY, Drop.Velocity.Y, HalfY, Life);
    float Reached = Life;
    for (const float Each : {ToX, ToY})
        if (Each > 0.0f && Each < Reached)
            Reached = Each;
    if (!(Reached < Life))
        return;
    if (Drop.Location.Z + Drop.Velocity.Z * Reached > Top)
    {
        const float Landing = TimeToHeight(Drop, Top);
        if (Landing < Drop.LifeSpan)
            Drop.LifeSpan = Landing < 0.0f ? PASSED_LIFE : Landing;
    }
    else
        Drop.LifeSpan = Reached; // it meets a face
}
