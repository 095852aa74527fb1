// Fire textures: heat written by a list of sparks, then risen and cooled by one table look-up
// per texel; the life of the texture (construction, load, save, initialisation) and its
// frame. The sparks' own behaviour is in VoFireSparks.cpp, the pen in VoFirePen.cpp.
#include <algorithm>
#include <cstring>

#include "VoFireClasses.h"
#include "VoFireTexture.h"
#include "VoFractalTables.h"

namespace
{
constexpr int32_t SPARK_GROWTH = 1024;
constexpr int32_t MIN_SPARKS_LIMIT = 4;
constexpr int32_t MAX_SPARKS_LIMIT = 8192;

// The size check that the first fire texture loaded makes for the whole package.
template<class T> void CheckClassSize(const char* Assertion)
{
    if (static_cast<int32_t>(sizeof(T)) != T::StaticClass()->GetPropertiesSize())
        appFailAssert(Assertion, __FILE__, __LINE__);
}

// The list grows to Limit entries, the new ones zeroed.
void GrowSparks(TArray<FSpark>& Sparks, int32_t Limit)
{
    if (Sparks.Num() < Limit)
        Sparks.AddZeroed(Limit - Sparks.Num());
}
}

void UFireTexture::ConstructFields()
{
    UFractalTexture::ConstructFields();
    HeatTableKey = -1;
    HasHoldSparks = 1;
}

void UFireTexture::Init(int32_t InUSize, int32_t InVSize)
{
    CheckMemberOffset("FireTexture", "SparkType", &SparkType);
    UFractalTexture::Init(InUSize, InVSize);
    MakePalette(true);
    SparkType = 4;
    HeatRetention = 220;
    PenHeat = 255;
    PenSize = 96;
    PenArea = 24;
    PenRate = 16;
    PenPhase = 16;
    PenDriftX = 130;
    PenDriftY = 142;
    SparksLimit = SPARK_GROWTH;
    NumSparks = 0;
    Sparks.AddZeroed(SPARK_GROWTH);
}

void UFireTexture::BuildHeatTable()
{
    const double Loss = (255 - HeatRetention) / 16.0;
    for (int32_t i = 0; i < 1024; i++)
        HeatTable[i] = static_cast<uint8_t>(std::clamp(i / 4.0 + 1.0 - Loss, 0.0, 255.0));
    HeatTableKey = HeatRetention;
}

void UFireTexture::PostLoad()
{
    CheckClassSize<UFireTexture>("sizeof(UFireTexture)==UFireTexture::StaticClass()->GetPropertiesSize()");
    CheckClassSize<UWetTexture>("sizeof(UWetTexture)==UWetTexture::StaticClass()->GetPropertiesSize()");
    CheckClassSize<UWaveTexture>("sizeof(UWaveTexture)==UWaveTexture::StaticClass()->GetPropertiesSize()");
    CheckClassSize<UFractalTexture>(
        "sizeof(UFractalTexture)==UFractalTexture::StaticClass()->GetPropertiesSize()");
    UTexture::PostLoad();
    PolyFlags &= ~0x00000002;
    UMask = USize - 1;
    VMask = VSize - 1;
    AdoptPalette();
    if (HeatRetention != HeatTableKey)
        BuildHeatTable();
    // A stored count beyond the stored list would run sparks that do not exist.
    NumSparks = std::clamp(NumSparks, 0, Sparks.Num());
    for (int32_t i = 0; i < Sparks.Num();)
    {
        if (Sparks(i).X > UMask || Sparks(i).Y > VMask)
        {
            if (i < NumSparks)
                NumSparks--;
            Sparks.Remove(i);
        }
        else
            i++;
    }
    FitSparksToLimit();
}

void UFireTexture::FitSparksToLimit()
{
    if (Sparks.Num() == SparksLimit)
        return;
    SparksLimit = std::clamp(SparksLimit, MIN_SPARKS_LIMIT, MAX_SPARKS_LIMIT);
    if (Sparks.Num() > SparksLimit)
    {
        for (int32_t i = NumSparks - 1; i >= 0 && NumSparks > SparksLimit; i--)
        {
            if (Sparks(i).Type >= FIRST_TEMPORARY_SPARK)
                RemoveSpark(i);
        }
        NumSparks = std::min(NumSparks, SparksLimit);
        Sparks.Remove(SparksLimit, Sparks.Num() - SparksLimit);
    }
    else
        GrowSparks(Sparks, SparksLimit);
}

void UFireTexture::RemoveSpark(int32_t Index)
{
    Sparks(Index) = Sparks(NumSparks - 1);
    NumSparks--;
}

void UFireTexture::DropTemporarySparks()
{
    for (int32_t i = NumSparks - 1; i >= 0; i--)
    {
        if (Sparks(i).Type >= FIRST_TEMPORARY_SPARK)
            RemoveSpark(i);
    }
}

void UFireTexture::Serialize(FArchive& Ar)
{
    UTexture::Serialize(Ar);
    if (Ar.IsSaving())
    {
        NumSparks = std::clamp(NumSparks, 0, Sparks.Num());
        DropTemporarySparks();
        Sparks.Remove(NumSparks, Sparks.Num() - NumSparks);
    }
    int32_t Count = Sparks.Num();
    Ar.SerializePackedIndex(Count);
    if (Ar.IsLoading())
    {
        if (Count < 0 || !Ar.IsLoadedCountSound(Count, sizeof(FSpark)))
            appThrowf("Fire texture %s: %i sparks run past the file", GetName(), Count);
        Sparks.Empty(Count);
        Sparks.AddZeroed(Count);
    }
    for (int32_t i = 0; i < Count; i++)
        Ar.Serialize(&Sparks(i), sizeof(FSpark));
    // The limit is held to its range at load; growing to a stored limit beyond it would
    // allocate what the load then throws away.
    GrowSparks(Sparks, std::min(SparksLimit, MAX_SPARKS_LIMIT));
}

void UFireTexture::Clear(uint32_t ClearFlags)
{
    UTexture::Clear(ClearFlags);
    if (ClearFlags & 1)
    {
        NumSparks = 0;
        HasHoldSparks = 0;
    }
}

void UFireTexture::SetTexel(int32_t U, int32_t V, float Value)
{
    Texel(U, V) = static_cast<uint8_t>(static_cast<int32_t>(Value));
}

void UFireTexture::NextFrame()
{
    // The heat step works on row copies of MAX_FIRE_WIDTH bytes: a wider texture computes
    // nothing rather than write past them.
    if (!HasFrame() || USize > MAX_FIRE_WIDTH)
        return;
    RedrawSparks();
    if (FireFlags & 1)
        HeatStepTwoRows();
    else
        HeatStepOneRow();
    if (HasHoldSparks)
        HoldSparks();
}

void UFireTexture::HoldSparks()
{
    bool Found = false;
    for (int32_t i = 0; i < NumSparks; i++)
    {
        FSpark& Spark = Sparks(i);
        if (Spark.Type != 22)
            continue;
        Found = true;
        uint8_t& Held = Texel(Spark.X, Spark.Y);
        Spark.B = Held;
        if (Held < 38)
            Held = Spark.A;
    }
    if (!Found)
        HasHoldSparks = 0;
}

void UFireTexture::HeatStepOneRow()
{
    uint8_t* Texels = &Mips(0).Data(0);
    const int32_t Mask = USize - 1;
    uint8_t First[MAX_FIRE_WIDTH];
    uint8_t Row[MAX_FIRE_WIDTH];
    std::memcpy(First, Texels, USize);
    for (int32_t y = 0; y < VSize; y++)
    {
        uint8_t* Out = Texels + y * USize;
        const uint8_t* Below = y + 1 < VSize ? Out + USize : First;
        std::memcpy(Row, Out, USize);
        for (int32_t x = 0; x < USize; x++)
            Out[x] = HeatTable[Row[x] + Row[(x - 1) & Mask] + Row[(x + 1) & Mask] + Below[x]];
    }
}

void UFireTexture::HeatStepTwoRows()
{
    uint8_t* Texels = &Mips(0).Data(0);
    const int32_t Mask = USize - 1;
    uint8_t FirstRows[2 * MAX_FIRE_WIDTH];
    std::memcpy(FirstRows, Texels, 2 * USize);
    auto OldRow = [&](int32_t y) { return y < VSize ? Texels + y * USize : FirstRows + (y - VSize) * USize; };
    for (int32_t y = 0; y < VSize; y++)
    {
        uint8_t* Out = Texels + y * USize;
        const uint8_t* Next = OldRow(y + 1);
        const uint8_t* After = OldRow(y + 2);
        for (int32_t x = 0; x < USize; x++)
            Out[x] = HeatTable[Next[x] + Next[(x - 1) & Mask] + Next[(x + 1) & Mask] + After[x]];
    }
}
