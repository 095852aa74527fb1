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

#define VO_PROPERTIES_AZETH_ChainSpark(V, B, BOOLS)                 \
    V(Struct, FVector, StartLoc, 1, 0, T) /* chosen */              \
    V(Struct, FVector, FinishLoc, 1, 0, T) /* chosen */             \
    V(Object, ANavigationPoint, startPath, 1, 0, T) /* chosen */    \
    V(Float, _, FinishPath, 1, 0, T) /* chosen */                   \
    V(Float, _, SpikeMag, 1, 0, T) /* chosen */                     \
    V(Float, _, EndSpikeMag, 1, 0, T) /* chosen */                  \
    BOOLS(                                                          \
        B(bRebuildChain, 0)                                         \
    )                                                               \
    V(Float, _, GrowthRate, 1, 0, T) /* chosen */                   \
    V(Float, _, JumpRange, 1, 0, T) /* chosen */                    \
    V(Float, _, JumpRate, 1, 0, T) /* chosen */                     \
    V(Float, _, WaveLengths, 1, 0, T) /* chosen */                  \
    V(Float, _, Amplitude, 1, 0, T) /* chosen */                    \
    V(Float, _, FadeSpeed, 1, 0, T) /* chosen */                    \
    V(Float, _, MinGlow, 1, 0, T) /* chosen */                      \
    V(Float, _, MaxGlow, 1, 0, T) /* chosen */                      \
    V(Float, _, Power, 1, 0, T) /* chosen */                        \
    V(Float, _, SparkDamage, 1, 0, T) /* chosen */                  \
    V(Struct, FVector, SparkColor, 1, 0, T) /* chosen */            \
    V(Float, _, Thickness, 1, 0, T) /* chosen */                    \
    V(Float, _, SparkSoundRadius, 1, 0, T) /* chosen */             \
    V(Int, _, NumSegments, 1, 0, T) /* chosen */                    \
    V(Struct, FVector, P1, 1, 0, T) /* chosen */                    \
    V(Struct, FVector, P2, 1, 0, T) /* chosen */                    \
    V(Struct, FVector, P3, 1, 0, T) /* chosen */                    \
    V(Float, _, TimeStep, 1, 0, T) /* chosen */                     \
    V(Float, _, Growth, 1, 0, T) /* chosen */                       \
    V(Float, _, Alter, 1, 0, T) /* chosen */                        \
    V(Struct, FVector, SinScale, 1, 0, T) /* chosen */              \
    V(Struct, FVector, TipLocation, 1, 0, T) /* chosen */           \
    V(Struct, FVector, StartVelocity, 1, 0, T) /* chosen */         \
    V(Struct, FVector, FinishVelocity, 1, 0, T) /* chosen */

class AZETH_ChainSpark : public AEffects
{
    DECLARE_CLASS(AZETH_ChainSpark, AEffects)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_ChainSpark)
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
    V(Float, _, RangeWidth, 1, 0, T) /* chosen */             \
    V(Float, _, RangeHeight, 1, 0, T) /* chosen */            \
    V(Float, _, Speed, 1, 0, T) /* chosen */                  \
    V(Int, _, Size, 1, 0, T) /* chosen */                     \
    V(Struct, FVector, Color, 1, 0, T) /* chosen */           \
    V(Float, _, AverageBurstTime, 1, 0, T) /* chosen */       \
    V(Float, _, MinSparksPerBurst, 1, 0, T) /* chosen */      \
    V(Float, _, MaxSparksPerBurst, 1, 0, T) /* chosen */      \
    V(Float, _, MaxWaitTime, 1, 0, T) /* chosen */            \
    V(Float, _, SizeVariance, 1, 0, T) /* chosen */           \
    V(Float, _, SparkLife, 1, 0, T) /* chosen */              \
    V(Float, _, SparkLifeVariance, 1, 0, T) /* chosen */      \
    V(Object, USound, SparkSound, 1, 0, T) /* chosen */       \
    V(Float, _, MaxScaleGlow, 1, 0, T) /* chosen */           \
    V(Float, _, BurstDelay, 1, 0, T) /* chosen */             \
    V(Float, _, XAxis, 1, 0, T) /* chosen */                  \
    V(Float, _, YAxis, 1, 0, T) /* chosen */                  \
    V(Float, _, ZAxis, 1, 0, T) /* chosen */                  \
    V(Struct, FVector, SeedLocation, 1, 0, T) /* chosen */    \
    V(Int, _, saveLightType, 1, 0, T) /* chosen */

class AZETH_Sparks : public AEffects
{
    DECLARE_CLASS(AZETH_Sparks, AEffects)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Sparks)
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

#define VO_PROPERTIES_AZETH_Weather(V, B, BOOLS)                    \
    V(Float, _, WindForce, 1, 0, T) /* chosen */                    \
    V(Float, _, Intensity, 1, 0, T) /* chosen */                    \
    V(Float, _, WindActivity, 1, 0, T) /* chosen */                 \
    V(Float, _, Chaos, 1, 0, T) /* chosen */                        \
    V(Float, _, MaxMachineIntensity, 1, 0, T) /* chosen */          \
    V(Float, _, MinMachineIntensity, 1, 0, T) /* chosen */          \
    V(Int, _, Size, 1, 0, T) /* chosen */                           \
    V(Float, _, SizeVariance, 1, 0, T) /* chosen */                 \
    V(Float, _, MaxScaleGlow, 1, 0, T) /* chosen */                 \
    V(Float, _, CliffDropZ, 1, 0, T) /* chosen */                   \
    V(Object, AActor, CheckBlock, 1, 0, T) /* chosen */             \
    V(Int, _, NumCheckBlocks, 1, 0, T) /* chosen */                 \
    V(Int, _, NumBlocks, 1, 0, T) /* chosen */                      \
    V(Object, AActor, Block, 1, 0, T) /* chosen */                  \
    V(Struct, FVector, DestWind, 1, 0, T) /* chosen */              \
    V(Struct, FVector, SeedLocation, 1, 0, T) /* chosen */          \
    BOOLS(                                                          \
        B(bNearCheckBlock, 0)                                       \
    )                                                               \
    V(Float, _, WaitCheckBlocks, 1, 0, T) /* chosen */              \
    V(Struct, FVector, MaxLateralVelocity, 1, 0, T) /* chosen */    \
    V(Float, _, MaxLateralMove, 1, 0, T) /* chosen */               \
    V(Float, _, SpawnRange, 1, 0, T) /* chosen */                   \
    V(Float, _, DropHeight, 1, 0, T) /* chosen */                   \
    V(Float, _, CheckBlockRange, 1, 0, T) /* chosen */              \
    V(Struct, FVector, DropVelocity, 1, 0, T) /* chosen */          \
    V(Float, _, FallRate, 1, 0, T) /* chosen */                     \
    V(Float, _, FallRateVariance, 1, 0, T) /* chosen */             \
    V(Struct, FVector, DestSeedLocation, 1, 0, T) /* chosen */      \
    V(Struct, FRotator, CurrentRotation, 1, 0, T) /* chosen */      \
    V(Float, _, MaxIntensity, 1, 0, T) /* chosen */                 \
    V(Float, _, DeltaIntensityRate, 1, 0, T) /* chosen */           \
    V(Float, _, DropHeightRange, 1, 0, T) /* chosen */              \
    V(Float, _, AdjustZ, 1, 0, T) /* chosen */                      \
    V(Float, _, StartScaleGlow, 1, 0, T) /* chosen */

class AZETH_Weather : public AEffects
{
    DECLARE_CLASS(AZETH_Weather, AEffects)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_AZETH_Weather)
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
    )

class UZETH_MultiMesh : public UZETH_DllObject
{
    DECLARE_CLASS(UZETH_MultiMesh, UZETH_DllObject)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UZETH_MultiMesh)

    // A piece in use, first in the list of the anchor Pool: the free piece at the list's end
    // when there is one (it keeps the values of its last use), else a new piece of the class's
    // defaults whose outer is Outer, the effect actor that owns the anchor
    // (Gameplay/VoEffectPool.cpp).
    static UZETH_MultiMesh* AllocElement(UZETH_MultiMesh* Pool, UObject* Outer);
    // Marks the piece free and moves it to the end of its list; a free piece stays free.
    static void FreeElement(UZETH_MultiMesh* Element);
};
VO_CLASS_SCHEMA(UZETH_MultiMesh)

VO_DECLARE_PLAIN_CLASS(AZETH_Particle, AZETH_Sprite)
