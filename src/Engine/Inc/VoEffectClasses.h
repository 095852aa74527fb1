// Effects: sparks, generators, sprites, weather, decals and the pooled effect meshes.
// The property lists follow the script declarations, see VoClassSchema.h.
#pragma once

#include "VoClassSchema.h"
#include "VoEngineClasses.h"
#include "VoActor.h"

#define VO_PROPERTIES_AEffects(V, B, BOOLS)                  \
    V(Object, USound, EffectSound1, 1, 0, T) /* chosen */    \
    V(Object, USound, EffectSound2, 1, 0, T) /* chosen */

class AEffects : public AActor
{
    DECLARE_CLASS(AEffects, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AEffects)
};
VO_CLASS_SCHEMA(AEffects)

#define VO_PROPERTIES_AZETH_ChainSpark(V, B, BOOLS)          \
    V(Struct, FVector, StartLoc, 1, 0, T)                    \
    V(Struct, FVector, FinishLoc, 1, 0, T)                   \
    V(Struct, FVector, startPath, 1, 0, T)                   \
    V(Struct, FVector, FinishPath, 1, 0, T)                  \
    V(Float, _, SpikeMag, 1, 0, T)                           \
    V(Float, _, EndSpikeMag, 1, 0, T)                        \
    BOOLS(                                                   \
        B(bRebuildChain, 0)                                  \
        B(bGrowing, 0) /* chosen: its bit */                 \
        B(bWave, 0) /* chosen: its bit */                    \
        B(bFadeOut, 0) /* chosen: its bit */                 \
        B(bPulse, 0) /* chosen: its bit */                   \
        B(bPulseUp, 0) /* chosen: its bit */                 \
        B(bMovingEnds, 0) /* chosen: its bit */              \
    )                                                        \
    V(Float, _, GrowthRate, 1, 0, T)                         \
    V(Float, _, JumpRange, 1, 0, T) /* chosen */             \
    V(Float, _, JumpRate, 1, 0, T) /* chosen */              \
    V(Int, _, WaveLengths, 1, 0, T)                          \
    V(Float, _, Amplitude, 1, 0, T)                          \
    V(Float, _, FadeSpeed, 1, 0, T)                          \
    V(Float, _, MinGlow, 1, 0, T)                            \
    V(Float, _, MaxGlow, 1, 0, T)                            \
    V(Float, _, Power, 1, 0, T) /* chosen */                 \
    V(Float, _, SparkDamage, 1, 0, T) /* chosen */           \
    V(Struct, FVector, SparkColor, 1, 0, T)                  \
    V(Float, _, Thickness, 1, 0, T) /* chosen */             \
    V(Float, _, SparkSoundRadius, 1, 0, T) /* chosen */      \
    V(Int, _, NumSegments, 1, 0, T)                          \
    V(Struct, FVector, P1, 1, 0, T)                          \
    V(Struct, FVector, P2, 1, 0, T) /* chosen */             \
    V(Struct, FVector, P3, 1, 0, T)                          \
    V(Float, _, TimeStep, 1, 0, T) /* chosen */              \
    V(Float, _, Growth, 1, 0, T)                             \
    V(Struct, FVector, Alter, 1, 0, T)                       \
    V(Float, _, SinScale, 1, 0, T)                           \
    V(Struct, FVector, TipLocation, 1, 0, T) /* chosen */    \
    V(Struct, FVector, StartVelocity, 1, 0, T)               \
    V(Struct, FVector, FinishVelocity, 1, 0, T) /* chosen */

class AZETH_ChainSpark : public AEffects
{
    DECLARE_CLASS(AZETH_ChainSpark, AEffects)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_ChainSpark)

    // Writes the chain's curve, wave and share per segment onto the pool's anchor for the
    // chain mode, and moves the actor to the chain's midpoint; nothing without an anchor
    // (Gameplay/Effects/VoChainSpark.cpp).
    void UpdateChain();
    // One tick of dt seconds: growth, moving ends, fading or pulsing, then the update when
    // one is asked for. Fading below 0 destroys the actor.
    void ChainTick(float DeltaTime);
    // Takes NumSegments pieces from the pool and lays them out as the chain's links.
    void SpawnChain();
};
VO_CLASS_SCHEMA(AZETH_ChainSpark)

#define VO_PROPERTIES_AZETH_Generator(V, B, BOOLS)                   \
    V(Int, _, Type, 1, 0, T) /* chosen */                            \
    V(Object, AActor, MaxGenerated, 1, 0, T) /* chosen */            \
    V(Float, _, Rate, 1, 0, T) /* chosen */                          \
    V(Float, _, RateVariance, 1, 0, T) /* chosen */                  \
    V(Float, _, RepeatRate, 1, 0, T) /* chosen */                    \
    V(Float, _, RepeatRateVariance, 1, 0, T) /* chosen */            \
    V(Float, _, ActorLifespan, 1, 0, T) /* chosen */                 \
    V(Float, _, ActorLifespanVariance, 1, 0, T) /* chosen */         \
    V(Float, _, Speed, 1, 0, T) /* chosen */                         \
    V(Float, _, SpeedVariance, 1, 0, T) /* chosen */                 \
    V(Float, _, DeltaSpeed, 1, 0, T) /* chosen */                    \
    V(Float, _, DirectionVariance, 1, 0, T) /* chosen */             \
    V(Int, _, Size, 1, 0, T) /* chosen */                            \
    V(Float, _, SizeVariance, 1, 0, T) /* chosen */                  \
    V(Float, _, DeltaSize, 1, 0, T)                                  \
    V(Struct, FVector, Forces, 1, 0, T)                              \
    V(Float, _, LocationVariance, 1, 0, T) /* chosen */              \
    BOOLS(                                                           \
        B(bFadeWithLife, 0)                                          \
        B(bShrinkWithLife, 0) /* chosen: its bit */                  \
    )                                                                \
    V(Float, _, MaxScaleGlow, 1, 0, T) /* chosen */                  \
    V(Object, UMesh, OverrideMesh, 1, 0, T) /* chosen */             \
    V(Object, UTexture, OverrideTexture, 1, 0, T) /* chosen */       \
    V(Int, _, OverrideDrawType, 1, 0, T) /* chosen */                \
    V(Float, _, OverrideStyle, 1, 0, T) /* chosen */                 \
    V(Int, _, NumAnimTextures, 1, 0, T) /* chosen */                 \
    V(Object, UTexture, AnimTexture, 8, 0, T)                        \
    V(Object, UTexture, SpecialTexture, 1, 0, T) /* chosen */        \
    V(Struct, FVector, SeedLocation, 1, 0, T) /* chosen */           \
    V(Struct, FVector, MMEventLocation, 1, 0, T)                     \
    BOOLS(                                                           \
        B(bMMEvent, 0)                                               \
    )                                                                \
    V(Object, AActor, Generated, 1, 0, T) /* chosen */               \
    V(Float, _, TimeToGenerate, 1, 0, T) /* chosen */                \
    V(Struct, FVector, TimeToChangeWindDir, 1, 0, T) /* chosen */    \
    V(Struct, FVector, WindDir, 1, 0, T) /* chosen */                \
    V(Struct, FVector, WindForce, 1, 0, T)                           \
    V(Object, AActor, InitialActor, 1, 0, T) /* chosen */

class AZETH_Generator : public AEffects
{
    DECLARE_CLASS(AZETH_Generator, AEffects)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Generator)
};
VO_CLASS_SCHEMA(AZETH_Generator)

#define VO_PROPERTIES_AZETH_Sparks(V, B, BOOLS)               \
    V(Float, _, RangeWidth, 1, 0, T)                          \
    V(Float, _, RangeHeight, 1, 0, T)                         \
    V(Float, _, Speed, 1, 0, T)                               \
    V(Float, _, Size, 1, 0, T)                                \
    V(Struct, FVector, Color, 1, 0, T)                        \
    V(Float, _, AverageBurstTime, 1, 0, T) /* chosen */       \
    V(Float, _, MinSparksPerBurst, 1, 0, T) /* chosen */      \
    V(Int, _, MaxSparksPerBurst, 1, 0, T)                     \
    V(Float, _, MaxWaitTime, 1, 0, T)                         \
    V(Float, _, SizeVariance, 1, 0, T)                        \
    V(Float, _, SparkLife, 1, 0, T)                           \
    V(Float, _, SparkLifeVariance, 1, 0, T)                   \
    BOOLS(                                                    \
        B(bRestoreLight, 0) /* chosen: its word and bit */    \
    )                                                         \
    V(Object, USound, SparkSound, 1, 0, T) /* chosen */       \
    V(Float, _, MaxScaleGlow, 1, 0, T)                        \
    V(Float, _, BurstDelay, 1, 0, T)                          \
    V(Struct, FVector, XAxis, 1, 0, T)                        \
    V(Struct, FVector, YAxis, 1, 0, T)                        \
    V(Struct, FVector, ZAxis, 1, 0, T)                        \
    V(Struct, FVector, SeedLocation, 1, 0, T)                 \
    V(Byte, _, saveLightType, 1, 0, T)

class AZETH_Sparks : public AEffects
{
    DECLARE_CLASS(AZETH_Sparks, AEffects)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Sparks)

    // Throws one burst from a random point of the rectangle around SeedLocation and leaves
    // the actor 20 units along XAxis from it (Gameplay/Effects/VoSparkBurst.cpp).
    void Burst();
    // Between bursts (BurstDelay above 0) the light is off; otherwise a burst, the next
    // delay, and the light back on when bRestoreLight asks for it.
    void SparkTick();
};
VO_CLASS_SCHEMA(AZETH_Sparks)

#define VO_PROPERTIES_AZETH_Sprite(V, B, BOOLS)               \
    V(Float, _, Deceleration, 1, 0, T) /* chosen */           \
    V(Struct, FVector, InitialScale, 1, 0, T) /* chosen */

class AZETH_Sprite : public AEffects
{
    DECLARE_CLASS(AZETH_Sprite, AEffects)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Sprite)
};
VO_CLASS_SCHEMA(AZETH_Sprite)

#define VO_PROPERTIES_AZETH_EXP_Smoke(V, B, BOOLS)               \
    V(Object, UTexture, Tex, 5, 0, T)                            \
    V(Object, UTexture, FadeTex, 14, 0, T)                       \
    V(Object, UTexture, TranslucentTex, 5, 0, T)

class AZETH_EXP_Smoke : public AZETH_Sprite
{
    DECLARE_CLASS(AZETH_EXP_Smoke, AZETH_Sprite)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_EXP_Smoke)
};
VO_CLASS_SCHEMA(AZETH_EXP_Smoke)

// A shelter of the weather, filled by script: a cylinder (bBox 0) of BlockRadius standing on
// (BlockX, BlockY) with its top at BlockZ + BlockHeight, a box of full sizes BoxX, BoxY, BoxZ
// around the position, or with BoxX 0 a square box of half side BlockRadius and BlockHeight.
struct FWeatherBlock
{
#define VO_PROPERTIES_FWeatherBlock(V, B, BOOLS) \
    V(Float, _, BlockX, 1, 0, N)                 \
    V(Float, _, BlockY, 1, 0, N)                 \
    V(Float, _, BlockZ, 1, 0, N)                 \
    V(Float, _, BlockRadius, 1, 0, N)            \
    V(Float, _, BlockHeight, 1, 0, N)            \
    V(Int, _, bInRange, 1, 0, N)                 \
    V(Int, _, bBox, 1, 0, N)                     \
    V(Float, _, BoxX, 1, 0, N)                   \
    V(Float, _, BoxY, 1, 0, N)                   \
    V(Float, _, BoxZ, 1, 0, N)                   \
    V(Float, _, BlockRange, 1, 0, N)
    VO_PROPERTIES_FWeatherBlock(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)

    // A box whose BoxX is 0 is the square form, tested like a cylinder's radius.
    bool IsSquare() const { return bBox != 0 && BoxX == 0.0f; }
};
VO_CLASS_SCHEMA(FWeatherBlock)
static_assert(sizeof(FWeatherBlock) == 44);

// The blocks a weather actor holds, and the most its check list can name.
inline constexpr int32_t WEATHER_MAX_BLOCKS = 60;

#define VO_PROPERTIES_AZETH_Weather(V, B, BOOLS)                    \
    V(Float, _, WindForce, 1, 0, T) /* chosen */                    \
    V(Float, _, Intensity, 1, 0, T)                                 \
    V(Float, _, WindActivity, 1, 0, T)                              \
    V(Float, _, Chaos, 1, 0, T)                                     \
    V(Float, _, MaxMachineIntensity, 1, 0, T) /* chosen */          \
    V(Float, _, MinMachineIntensity, 1, 0, T) /* chosen */          \
    V(Float, _, Size, 1, 0, T)                                      \
    V(Float, _, SizeVariance, 1, 0, T)                              \
    V(Float, _, MaxScaleGlow, 1, 0, T) /* chosen */                 \
    V(Float, _, CliffDropZ, 1, 0, T) /* chosen */                   \
    V(Int, _, CheckBlock, WEATHER_MAX_BLOCKS, 0, T)                 \
    V(Int, _, NumCheckBlocks, 1, 0, T)                              \
    V(Int, _, NumBlocks, 1, 0, T)                                   \
    V(Struct, FWeatherBlock, Block, WEATHER_MAX_BLOCKS, 0, T)       \
    V(Struct, FVector, DestWind, 1, 0, T)                           \
    V(Struct, FVector, SeedLocation, 1, 0, T)                       \
    BOOLS(                                                          \
        B(bNearCheckBlock, 0)                                       \
        B(bBuildUp, 0) /* chosen: its bit */                        \
        B(bBlocksOnly, 0) /* chosen: its bit */                     \
        B(bStopped, 0) /* chosen: its bit */                        \
        B(bInsideBlock, 0) /* chosen: its bit */                    \
        B(bFrozenField, 0) /* chosen: its bit */                    \
    )                                                               \
    V(Float, _, WaitCheckBlocks, 1, 0, T)                           \
    V(Struct, FVector, MaxLateralVelocity, 1, 0, T) /* chosen */    \
    V(Float, _, MaxLateralMove, 1, 0, T)                            \
    V(Float, _, SpawnRange, 1, 0, T)                                \
    V(Float, _, DropHeight, 1, 0, T)                                \
    V(Float, _, CheckBlockRange, 1, 0, T)                           \
    V(Struct, FVector, DropVelocity, 1, 0, T)                       \
    V(Float, _, FallRate, 1, 0, T)                                  \
    V(Float, _, FallRateVariance, 1, 0, T)                          \
    V(Struct, FVector, DestSeedLocation, 1, 0, T) /* chosen */      \
    V(Struct, FRotator, CurrentRotation, 1, 0, T)                   \
    V(Float, _, MaxIntensity, 1, 0, T)                              \
    V(Float, _, DeltaIntensityRate, 1, 0, T)                        \
    V(Float, _, DropHeightRange, 1, 0, T)                           \
    V(Float, _, AdjustZ, 1, 0, T) /* chosen */                      \
    V(Float, _, StartScaleGlow, 1, 0, T) /* chosen */

class AZETH_Weather : public AEffects
{
    DECLARE_CLASS(AZETH_Weather, AEffects)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Weather)

    // One tick of dt seconds: intensity, wind, the block search every 0.4 s and the drops
    // this tick's share of Intensity x 2000 a second gives (Gameplay/Effects/VoWeather.cpp).
    void WeatherTick(float DeltaTime);
    // The first field of drops, each already part way down its fall; a frozen field is 4000
    // still drops.
    void InitialSetUp();
    // A new drop from the pool, placed, aimed and given the life that ends its fall.
    UZETH_MultiMesh* EmitDrop();
    // Lists in CheckBlock the blocks near enough to SeedLocation to shelter a drop
    // (Gameplay/Effects/VoWeatherBlocks.cpp).
    void FindBlocksInRange();
    // Whether the actor itself stands under block Index.
    bool IsInsideBlock(int32_t Index) const;
    // Shortens the drop's life to end where it meets a block in range.
    void ClipDropAgainstBlocks(UZETH_MultiMesh& Drop) const;
    void ClipDropAgainstBox(UZETH_MultiMesh& Drop, const FWeatherBlock& Shelter) const;

private:
    // Script fills the block lists: their counts are taken within the arrays' 60 entries, and
    // a check entry naming no filled block is passed over.
    int32_t BlockCount() const;
    int32_t CheckedBlockCount() const;
    bool IsBlockIndex(int32_t Index) const { return Index >= 0 && Index < BlockCount(); }
    // Whether drops fall this tick: always outdoors, indoors only with a block in range.
    bool MayEmit() const;
    // Moves an indoor drop into a random block of the check list.
    void PlaceInBlock(UZETH_MultiMesh& Drop);
};
VO_CLASS_SCHEMA(AZETH_Weather)

#define VO_PROPERTIES_ADecal(V, B, BOOLS)                  \
    V(Int, _, MultiDecalLevel, 1, 0, T) /* chosen */       \
    V(Float, _, LastRenderedTime, 1, 0, T) /* chosen */    \
    V(Array, KInt, SurfList, 1, 0, T)

class ADecal : public AActor
{
    DECLARE_CLASS(ADecal, AActor)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_ADecal)

    // A new decal lies on no surface yet, whatever its template's list holds.
    void ConstructFields() { SurfList.Empty(); }

    // Lays the decal on the surface of Model that a trace of TraceDistance along its facing
    // hits, turned by DecalDir (a zero vector: a random direction), and on the neighbours that
    // its MultiDecalLevel reaches; returns that surface's texture, or null when it lies on none
    // (VoDecal.cpp).
    UTexture* AttachDecal(UModel& Model, float TraceDistance, const FVector& DecalDir);
    // Takes the decal's records off Model's surfaces, one per entry of SurfList.
    void DetachDecal(UModel& Model);
};
VO_CLASS_SCHEMA(ADecal)

// The pooled pieces of an effect: a list that hangs off the actor's MultiMesh (the anchor, a
// piece that is never handed out), pieces in use first and free ones after them, so that a walk
// from the anchor's Next that stops at the first free piece visits exactly those in use.
#define VO_PROPERTIES_UZETH_DllObject(V, B, BOOLS)            \
    V(Object, UZETH_DllObject, Prev, 1, 0, T) /* chosen */    \
    V(Object, UZETH_DllObject, Next, 1, 0, T) /* chosen */    \
    V(Object, UZETH_DllObject, Head, 1, 0, T) /* chosen */    \
    V(Object, UZETH_DllObject, Tail, 1, 0, T) /* chosen */    \
    BOOLS(                                                    \
        B(bFree, 0)                                           \
    )

class UZETH_DllObject : public UObject
{
    DECLARE_CLASS(UZETH_DllObject, UObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UZETH_DllObject)
};
VO_CLASS_SCHEMA(UZETH_DllObject)

// bNoSplit is each effect mode's own mark on a piece (a spark's child that spawns no more, a
// particle that landed, a follower, a second phase); on a chain's anchor it switches the wave.
// bDrawInFront, on an anchor, draws the union sprite of its elements at a depth just past the eye.
#define VO_PROPERTIES_UZETH_MultiMesh(V, B, BOOLS)   \
    V(Float, _, LifeSpan, 1, 0, T)                   \
    V(Struct, FVector, Location, 1, 0, T)            \
    V(Struct, FRotator, Rotation, 1, 0, T)           \
    V(Struct, FVector, Velocity, 1, 0, T)            \
    V(Struct, FVector, Acceleration, 1, 0, T)        \
    V(Float, _, DrawScale, 1, 0, T)                  \
    V(Float, _, ScaleGlow, 1, 0, T)                  \
    V(Object, UTexture, Texture, 1, 0, T)            \
    V(Struct, FVector, AxisScale, 1, 0, T)           \
    V(Struct, FVector, ColorFilter, 1, 0, T)         \
    V(Byte, _, Style, 1, 0, T)                       \
    V(Float, _, Phase, 1, 0, T)                      \
    V(Float, _, Angle, 1, 0, T)                      \
    V(Float, _, Use1, 1, 0, T)                       \
    V(Float, _, Use2, 1, 0, T)                       \
    V(Float, _, Use3, 1, 0, T)                       \
    V(Struct, FVector, Vect1, 1, 0, T)               \
    V(Struct, FVector, Vect2, 1, 0, T)               \
    BOOLS(                                           \
        B(bNoSplit, 0)                               \
        B(bDrawInFront, 0) /* chosen */              \
    )

class UZETH_MultiMesh : public UZETH_DllObject
{
    DECLARE_CLASS(UZETH_MultiMesh, UZETH_DllObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UZETH_MultiMesh)

    // A piece in use, first in the list of the anchor Pool: the free piece at the list's end
    // when there is one (it keeps the values of its last use), else a new piece of the class's
    // defaults whose outer is Outer, the effect actor that owns the anchor
    // (Gameplay/Effects/VoEffectPool.cpp).
    static UZETH_MultiMesh* AllocElement(UZETH_MultiMesh* Pool, UObject* Outer);
    // Marks the piece free and moves it to the end of its list; a free piece stays free.
    static void FreeElement(UZETH_MultiMesh* Element);

    // Drops what the walks over this pool kept of it.
    void Destroy() override;
};
VO_CLASS_SCHEMA(UZETH_MultiMesh)

VO_DECLARE_PLAIN_CLASS(AZETH_Particle, AZETH_Sprite)
