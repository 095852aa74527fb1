// The Fire package's procedural textures: the fractal base, fire, ice, and the water textures
// with their wave and wet kinds. Their script classes lay out every field, so the native
// sizes are fixed; the property lists follow the script declarations (VoClassSchema.h).
#pragma once

#include "VoClassSchema.h"
#include "VoTexture.h"

class UFractalTexture;
class UFireTexture;
class UIceTexture;
class UWaterTexture;
class UWaveTexture;
class UWetTexture;

// C(Class, Super, ClassFlags, Within, Config, StaticConstructor), as VO_ENGINE_CLASSES.
#define VO_FIRE_CLASSES(C)                                                                                       \
    C(UFractalTexture, UTexture, CLASS_Abstract, UObject, System, Default)                                       \
    C(UFireTexture, UFractalTexture, 0, UObject, System, Default)                                                \
    C(UIceTexture, UFractalTexture, 0, UObject, System, Default)                                                 \
    C(UWaterTexture, UFractalTexture, CLASS_Abstract, UObject, System, Default)                                  \
    C(UWaveTexture, UWaterTexture, 0, UObject, System, Default)                                                  \
    C(UWetTexture, UWaterTexture, 0, UObject, System, Default)

// The package name text of every record of the Fire package.
extern char GFirePackage[];

// A spark of a fire texture; A to D mean what its type makes of them.
struct FSpark
{
    uint8_t Type, Heat, X, Y, A, B, C, D;
};

// A drop of a water texture, in field coordinates (texels halved).
struct FDrop
{
    uint8_t Type, Depth, X, Y, A, B, C, D;
};

#define VO_PROPERTIES_UFractalTexture(V, B, BOOLS)                                                             \
    V(Int, _, UMask, 1, 0, N)                                                                                  \
    V(Int, _, VMask, 1, 0, N)                                                                                  \
    V(Int, _, FractalWords, 2, 0, N) /* chosen */                                                              \
    V(Int, _, FrameCount, 1, 0, N)                                                                             \
    V(Byte, _, PlacePhase, 1, 0, N)                                                                            \
    V(Byte, _, DrawPhase, 1, 0, N)

class UFractalTexture : public UTexture
{
    DECLARE_CLASS(UFractalTexture, UTexture)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UFractalTexture)
};
VO_CLASS_SCHEMA(UFractalTexture)

#define VO_PROPERTIES_UFireTexture(V, B, BOOLS)                                                                \
    V(Byte, _, SparkType, 1, 0, N)                                                                             \
    V(Byte, _, HeatRetention, 1, 0, N)                                                                         \
    V(Byte, _, FireBytes, 2, 0, N) /* chosen */                                                                \
    V(Byte, _, FireFlags, 1, 0, N)                                                                             \
    V(Byte, _, PenBytes, 3, 0, N) /* chosen */                                                                 \
    V(Byte, _, PenHeat, 1, 0, N)                                                                               \
    V(Byte, _, PenSize, 1, 0, N)                                                                               \
    V(Byte, _, PenSize2, 1, 0, N)                                                                              \
    V(Byte, _, PenArea, 1, 0, N)                                                                               \
    V(Byte, _, PenRate, 1, 0, N)                                                                               \
    V(Byte, _, PenPhase, 1, 0, N)                                                                              \
    V(Byte, _, PenDriftX, 1, 0, N)                                                                             \
    V(Byte, _, PenDriftY, 1, 0, N)                                                                             \
    V(Byte, _, PenCopies, 1, 0, N)                                                                             \
    V(Byte, _, SparkBytes, 3, 0, N) /* chosen */                                                               \
    V(Int, _, SparksLimit, 1, 0, N)                                                                            \
    V(Int, _, NumSparks, 1, 0, N)                                                                              \
    V(Int, _, SparkWord, 1, 0, N) /* chosen */                                                                 \
    V(NativeArray, FSpark, Sparks, 1, CPF_Native, N)                                                           \
    V(Int, _, HeatTableKey, 1, 0, N)                                                                           \
    V(Byte, _, HeatTable, 1024, 0, N)                                                                          \
    V(Byte, _, HeatPad, 4, 0, N) /* chosen: not used */                                                        \
    V(Byte, _, HasHoldSparks, 1, 0, N)                                                                         \
    V(Byte, _, PressX, 1, 0, N)                                                                                \
    V(Byte, _, PressY, 1, 0, N)

class UFireTexture : public UFractalTexture
{
    DECLARE_CLASS(UFireTexture, UFractalTexture)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UFireTexture)
};
VO_CLASS_SCHEMA(UFireTexture)

#define VO_PROPERTIES_UIceTexture(V, B, BOOLS)                                                                 \
    V(Object, UTexture, GlassTexture, 1, 0, N)                                                                 \
    V(Object, UTexture, SourceTexture, 1, 0, N)                                                                \
    V(Byte, _, MoveMode, 1, 0, N)                                                                              \
    V(Byte, _, MoveEveryTick, 1, 0, N)                                                                         \
    V(Byte, _, DriftSpeedX, 1, 0, N)                                                                           \
    V(Byte, _, DriftSpeedY, 1, 0, N)                                                                           \
    V(Byte, _, SwingFrequency, 1, 0, N)                                                                        \
    V(Byte, _, SwingAmplitude, 1, 0, N)                                                                        \
    V(Byte, _, IcePad, 2, 0, N) /* chosen: not used */                                                         \
    V(Int, _, IceFlags, 1, 0, N)                                                                               \
    V(Float, _, MoveTime, 1, 0, N)                                                                             \
    V(Float, _, DriftX, 1, 0, N)                                                                               \
    V(Float, _, DriftY, 1, 0, N)                                                                               \
    V(Float, _, OffsetX, 1, 0, N)                                                                              \
    V(Float, _, OffsetY, 1, 0, N)                                                                              \
    V(Int, _, IceWord, 1, 0, N) /* chosen: not used */                                                         \
    V(Int, _, LastOffsetU, 1, 0, N)                                                                            \
    V(Int, _, LastOffsetV, 1, 0, N)                                                                            \
    V(Object, UTexture, PrevGlassTexture, 1, 0, N)                                                             \
    V(Object, UTexture, PrevSourceTexture, 1, 0, N)                                                            \
    V(Slot, uint8_t*, LocalSource, 1, 0, N)                                                                    \
    V(Int, _, ForceRefresh, 1, 0, N)

class UIceTexture : public UFractalTexture
{
    DECLARE_CLASS(UIceTexture, UFractalTexture)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UIceTexture)
};
VO_CLASS_SCHEMA(UIceTexture)

#define VO_PROPERTIES_UWaterTexture(V, B, BOOLS)                                                               \
    V(Byte, _, DropType, 1, 0, N)                                                                              \
    V(Byte, _, RippleStrength, 1, 0, N)                                                                        \
    V(Byte, _, DropSpeed, 1, 0, N)                                                                             \
    V(Byte, _, DropPhase, 1, 0, N)                                                                             \
    V(Byte, _, DropBytes, 3, 0, N) /* chosen */                                                                \
    V(Byte, _, DropSize, 1, 0, N)                                                                              \
    V(Byte, _, DropDepth, 1, 0, N)                                                                             \
    V(Byte, _, DropByte, 1, 0, N) /* chosen */                                                                 \
    V(Byte, _, WaterPad, 2, 0, N) /* chosen: not used */                                                       \
    V(Int, _, NumDrops, 1, 0, N)                                                                               \
    V(Struct, FDrop, Drops, 256, 0, N)                                                                         \
    V(Slot, uint8_t*, SourceFields, 1, 0, N)                                                                   \
    V(Byte, _, SlopeTable, 1024, 0, N)                                                                         \
    V(Int, _, SlopeWord, 1, 0, N) /* chosen */                                                                 \
    V(Byte, _, FieldStepTable, 1536, 0, N)                                                                     \
    V(Byte, _, FieldPhase, 1, 0, N)                                                                            \
    V(Int, _, SlopeTableKey, 1, 0, N)

class UWaterTexture : public UFractalTexture
{
    DECLARE_CLASS(UWaterTexture, UFractalTexture)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UWaterTexture)
};
VO_CLASS_SCHEMA(UWaterTexture)

#define VO_PROPERTIES_UWaveTexture(V, B, BOOLS)                                                                \
    V(Byte, _, LightAngle, 1, 0, N)                                                                            \
    V(Byte, _, BumpMapAngle, 1, 0, N)                                                                          \
    V(Byte, _, HighlightStrength, 1, 0, N)                                                                     \
    V(Byte, _, HighlightWidth, 1, 0, N)

class UWaveTexture : public UWaterTexture
{
    DECLARE_CLASS(UWaveTexture, UWaterTexture)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UWaveTexture)
};
VO_CLASS_SCHEMA(UWaveTexture)

#define VO_PROPERTIES_UWetTexture(V, B, BOOLS)                                                                 \
    V(Object, UTexture, SourceTexture, 1, 0, N)                                                                \
    V(Object, UTexture, PrevSourceTexture, 1, 0, N)                                                            \
    V(Slot, uint8_t*, LocalSourceBitmap, 1, 0, N)

class UWetTexture : public UWaterTexture
{
    DECLARE_CLASS(UWetTexture, UWaterTexture)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UWetTexture)
};
VO_CLASS_SCHEMA(UWetTexture)

// The sizes that the script classes lay out.
static_assert(sizeof(UTexture) == 288);
static_assert(sizeof(UFractalTexture) == 312);
static_assert(sizeof(UFireTexture) == 1400);
static_assert(sizeof(UIceTexture) == 408);
static_assert(sizeof(UWaterTexture) == 4960);
static_assert(sizeof(UWaveTexture) == 4968);
static_assert(sizeof(UWetTexture) == 4984);
