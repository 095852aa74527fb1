// The Fire package's procedural textures: the fractal base, fire, ice, and the water textures
// with their wave and wet kinds. Their script classes lay out every field, so the native
// sizes are fixed; the property lists follow the script declarations (VoClassSchema.h).
#pragma once

#include "VoClassSchema.h"
#include "VoTexture.h"

// Lays out the fields and interfaces of a family of procedural textures. Each class's fields stand
// in a macro list that is expanded inside the class body, so list order is memory order, and the
// checks at the end of the file fix the totals. The common base supplies the size masks and the
// wrapped texel access that fire draws through. In fire, pointer input appends eight-byte sparks
// to an array, and a redraw pass runs them, draws them and lets them spawn others. The water kinds
// share a base that holds a fixed table of 256 drops and a pointer to their fields.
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
    // X and Y are bytes, so a spark can only stand at texels 0 to 255 on either axis. Heat is not
    // a heat for every type: 11, 29 and 30 keep the reach of their swing there, and 35 to 37 draw
    // from C instead. Signed arguments are stored as their low byte and cast back to int8_t when
    // used.
    uint8_t Type, Heat, X, Y, A, B, C, D;
};

// A drop of a water texture, in field coordinates (texels halved).
struct FDrop
{
// All eight entries are single bytes, so no padding can arise between them and the size check
// below holds. Reordering entries would keep that check passing but still move the fields.
#define VO_PROPERTIES_FDrop(V, Bit, Bits)                                                                      \
    V(Byte, _, Type, 1, 0, N)                                                                                  \
    V(Byte, _, Depth, 1, 0, N)                                                                                 \
    V(Byte, _, X, 1, 0, N)                                                                                     \
    V(Byte, _, Y, 1, 0, N)                                                                                     \
    V(Byte, _, A, 1, 0, N)                                                                                     \
    V(Byte, _, B, 1, 0, N)                                                                                     \
    V(Byte, _, C, 1, 0, N)                                                                                     \
    V(Byte, _, D, 1, 0, N)
    VO_PROPERTIES_FDrop(VO_MEMBER, VO_BOOL_MEMBER, VO_BOOL_RUN_MEMBERS)
};
// Script declares it as the structure Drop of class WaterTexture.
VO_CLASS_SCHEMA(FDrop)
static_assert(sizeof(FDrop) == 8);

// Both masks are ANDed with coordinates, so wrapping works only for sizes that are powers of two:
// a width of 256 goes with UMask 255, and column 256 becomes 0, column -1 becomes 255.
#define VO_PROPERTIES_UFractalTexture(V, B, BOOLS)                                                             \
    V(Int, _, UMask, 1, 0, N)                                                                                  \
    V(Int, _, VMask, 1, 0, N)                                                                                  \
    V(Int, _, FractalWords, 2, 0, N) /* chosen */                                                              \
    V(Int, _, FrameCount, 1, 0, N)                                                                             \
    V(Byte, _, PlacePhase, 1, 0, N)                                                                            \
    V(Byte, _, DrawPhase, 1, 0, N)

// FrameCount, PlacePhase and DrawPhase live here, but the fire code moves them: RedrawSparks
// advances FrameCount and DrawPhase once a pass, and placing a type 2 spark advances PlacePhase.
// Sparks take their starting angle or heat from these counters, so resetting one changes how new
// sparks line up with older ones.
class UFractalTexture : public UTexture
{
    DECLARE_CLASS(UFractalTexture, UTexture)

public:
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UFractalTexture)

    void ConstructFields();
    void PostLoad() override;
    void PostEditChange() override;
    void Init(int32_t InUSize, int32_t InVSize) override;
    int32_t GetSourceTextures(TArray<UTexture*>& Sources) override;
    // Writes one value into the texture's working buffer; the base has none.
    virtual void SetTexel(int32_t U, int32_t V, float Value);
    // Texel (U, V) of mip 0, both wrapped into the texture.
    uint8_t& Texel(int32_t U, int32_t V) { return Mips(0).Data(((V & VMask) << UBits) + (U & UMask)); }
    // Whether a frame can be computed: both sizes at least 8 and mip 0 holding every texel.
    bool HasFrame() const;

protected:
    // Fatal when the script class ClassName lays Member elsewhere than the native code does.
    void CheckMemberOffset(const char* ClassName, const char* MemberName, const void* Member);
    // A new palette in the texture's outer, grey or the default ramp, becomes the palette;
    // MipZero takes its middle colour.
    void MakePalette(bool Ramp);
    // A palette that lives in another package is copied into the texture's own (or an
    // identical one found there is used).
    void AdoptPalette();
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
    // Entries 0 to NumSparks - 1 of Sparks are live, and both SparksLimit and the array's own
    // length bound NumSparks. PenDriftX and PenDriftY are centred on 128, so 128 means little or
    // no drift and lower or higher values pick the direction. A nonzero PressX holds the column
    // where the left button went down, and release sets it back to 0.
    VO_DECLARE_PROPERTIES(VO_PROPERTIES_UFireTexture)

    void ConstructFields();
    void PostLoad() override;
    void Serialize(FArchive& Ar) override;
    void Clear(uint32_t ClearFlags) override;
    void Init(int32_t InUSize, int32_t InVSize) override;
    void NextFrame() override;
    // Besides passing the pointer to PaintSparks, this heats three texels in a row around it to
    // 255, so the pointer leaves a trace even with no button down.
    void PointerMove(int32_t Buttons, float X, float Y) override;
    void PointerClick(int32_t Buttons, float X, float Y) override;
    void SetTexel(int32_t U, int32_t V, float Value) override;

    // Appends one spark of type SparkType, with arguments taken from the pen fields at that
    // moment, so later pen changes leave placed sparks as they are. A point outside the texture or
    // a full list adds nothing, and the caller is not told. Some types add companions or merge
    // into an open line, so the count may grow by more than one or not at all.
    void AddSpark(int32_t X, int32_t Y);
    // Works out presses, releases and moves by comparing this call with the last one kept in
    // GFirePointer. That state is global, not per texture, so it has to see each pointer event in
    // order.
    void PaintSparks(int32_t X, int32_t Y, int32_t Buttons);
    // One call is one step of every spark's life. Fades, countdowns and angles advance per call
    // and not by elapsed time, so calling it twice as often makes the sparks live half as long.
    void RedrawSparks();
    // CodeX and CodeY are displacements from (X, Y) with the sign in the lowest bit: 6 is six
    // texels forward, 7 is seven back. The heat runs evenly from StartHeat to EndHeat, while the
    // path wanders at random on each call.
    void DrawLightning(int32_t X, int32_t Y, uint8_t CodeX, uint8_t CodeY, uint8_t StartHeat, uint8_t EndHeat);

private:
    void BuildHeatTable();
    void RemoveSpark(int32_t Index);
    void DropTemporarySparks();
    void FitSparksToLimit();
    // Draws and advances one spark by its type. Types below 32 are those the pen places, and they
    // stay until erased; types from 32 up are spawned by them and remove themselves when their
    // heat or countdown runs out.
    void RunSpark(int32_t Index);
    // Returns null when the list is full, so callers test the result. The slot is not cleared: it
    // keeps the bytes of an earlier spark until the caller writes those that the new type reads.
    FSpark* Spawn();
    // Moves at most one texel on each axis. DX and DY are chances and not distances: 64 steps
    // forward in half the calls, -127 steps back in 127 of 128, and 0 stays put.
    void Drift(FSpark& Spark, int8_t DX, int8_t DY);
    // Moves each axis by the difference of two random numbers from 0 to 7, so offsets run from -7
    // to 7 and small ones come up more often.
    void Jitter(FSpark& Spark);
    // Moves each axis in about half the calls only, by -7 to 8 with equal chances, so the spark
    // rests between jumps.
    void OddJitter(FSpark& Spark);
    // Gives a type 9 or 10 spark partners spread evenly around its turn. PenCopies counts the
    // first one too, so 3 adds two. They are added together or not at all, since a partial set
    // would leave a gap in the turn.
    void AddCompanions(const FSpark& First);
    // Expects the spark for this point to be the last one in the list. Either that spark becomes
    // the start of a new line, or an open line is stretched to (X, Y) and the new spark is dropped
    // again.
    void AddLinePoint(int32_t X, int32_t Y);
    // Closes the newest open line of type 23 or 24 by giving it a nonzero D. Without an open line
    // it does nothing, so it may be called on each release or pause.
    void FinishLine();
    void EraseSparksNear(int32_t X, int32_t Y);
    void HeatStepOneRow();
    void HeatStepTwoRows();
    void HoldSparks();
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

    void ConstructFields();
    void PostLoad() override;
    void Serialize(FArchive& Ar) override;
    void Lock(FTextureInfo& Info, double Time, int32_t LOD, URenderDevice* RenDev) override;
    void Init(int32_t InUSize, int32_t InVSize) override;
    void Tick(float DeltaSeconds) override;
    void NextFrame() override;
    void PointerMove(int32_t Buttons, float X, float Y) override;
    void PointerClick(int32_t Buttons, float X, float Y) override;
    int32_t GetSourceTextures(TArray<UTexture*>& Sources) override;

    void RenderGlass(float Step);
    void MoveGlass(float Step);

private:
    // Drops a glass or source that cannot be drawn with, and copies a source that cannot be
    // refracted into mip 0.
    void FitSourceAndGlass();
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

    void ConstructFields();
    void PostLoad() override;
    void Serialize(FArchive& Ar) override;
    void Destroy() override;
    void Clear(uint32_t ClearFlags) override;
    void Init(int32_t InUSize, int32_t InVSize) override;
    void PointerMove(int32_t Buttons, float X, float Y) override;
    void PointerClick(int32_t Buttons, float X, float Y) override;
    void SetTexel(int32_t U, int32_t V, float Value) override;

    void AddDrop(int32_t X, int32_t Y);
    void RemoveDropsNear(int32_t X, int32_t Y, int32_t Radius);
    void PaintDrops();
    void StepFields();

protected:
    // Drops use halved coordinates, so one field has USize / 2 by VSize / 2 cells, and this is two
    // bytes for each cell. A 256 by 256 texture gives 32768 bytes, twice 128 x 128.
    int32_t FieldBytes() const { return USize * VSize / 2; }
    // Whether the sizes are within the texels a field (or anything else made from the sizes
    // alone) is made for.
    bool SizesFitAField() const;
    void MakeFields();
    void FreeFields();

private:
    void RunDrop(FDrop& Drop);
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

    void PostLoad() override;
    void Init(int32_t InUSize, int32_t InVSize) override;
    void NextFrame() override;

private:
    void BuildBumpTable();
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

    void ConstructFields();
    void PostLoad() override;
    void Serialize(FArchive& Ar) override;
    void Destroy() override;
    void Lock(FTextureInfo& Info, double Time, int32_t LOD, URenderDevice* RenDev) override;
    void Init(int32_t InUSize, int32_t InVSize) override;
    void NextFrame() override;
    int32_t GetSourceTextures(TArray<UTexture*>& Sources) override;

    void BuildSlopeTable();

private:
    void FreeLocalSource();
};
VO_CLASS_SCHEMA(UWetTexture)

// The sizes that the script classes lay out.
static_assert(sizeof(UTexture) == 288);
// 24 bytes over the parent: five integers make 20, two phase bytes make 22, and alignment rounds
// that up. A field added to the list therefore breaks this check unless it fits in the rounding.
static_assert(sizeof(UFractalTexture) == 312);
// 1088 bytes over the fractal base, 1024 of them the heat table. The sparks themselves are not in
// this figure, as the array holds them outside the object.
static_assert(sizeof(UFireTexture) == 1400);
// 96 bytes over the fractal base. This includes gaps that alignment makes before IceFlags and
// before PrevGlassTexture, so moving a field can change the size even when none is added.
static_assert(sizeof(UIceTexture) == 408);
// 4648 bytes over the fractal base: the drops take 256 x 8 = 2048, the two tables 1024 and 1536,
// and the other fields with their padding the last 40.
static_assert(sizeof(UWaterTexture) == 4960);
// Four one-byte fields add 8, because the size stays a multiple of a pointer's alignment.
static_assert(sizeof(UWaveTexture) == 4968);
// Three pointers of 8 bytes add 24, so this figure, like the others with pointers, holds for
// 64-bit builds only.
static_assert(sizeof(UWetTexture) == 4984);
