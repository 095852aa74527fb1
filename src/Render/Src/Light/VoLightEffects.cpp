// Light effects: the routines that turn a light into an intensity lattice over the light map's
// rectangle of the light, one byte a lattice point, from the distance falloff, the angle of
// incidence, the stored shadows and the effect's own pattern at the level's time.
//
// The plain and modulating routines walk the squared distance by integer forward differences;
// the others evaluate every point directly.
#include <cmath>

#include <immintrin.h>

#include "Light/VoLight.h"
#include "State/VoRenderStats.h"
#include "VoActor.h"
#include "VoTexture.h"

namespace
{
constexpr float RADIANS_TO_UNITS = 65536.0f / 6.2831855f;
constexpr uint32_t PLAIN_RANGE = 0x1000000u; // the fixed-point index past the radius

float Dot(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

float TableSin(int32_t Angle)
{
    return GMath.SinTab(Angle);
}

float TableCos(int32_t Angle)
{
    return GMath.CosTab(Angle);
}

// Radians to rotator units, truncated toward zero.
int32_t AngleUnits(double Radians)
{
    return appTrunc(static_cast<float>(static_cast<float>(Radians) * RADIANS_TO_UNITS));
}

void CountEffectCall(const FTextureInfo& LightMap)
{
    GRenderStats.EffectCalls++;
    GRenderStats.EffectTexels += LightMap.UClamp * LightMap.VClamp;
}

int32_t ShadowStride(const FTextureInfo& LightMap)
{
    return 8 * ((LightMap.UClamp + 7) / 8);
}

// The quantities every direct routine starts from, at one lattice point.
struct FLatticePoint
{
    FVector V;         // from the light to the point
    float DistSquared; // |V|^2
    int32_t Shadow;    // the point's shadow byte
};

// Visits every point of the entry's rectangle, storing the byte the routine makes of it.
template <class F> void ForEachPoint(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes,
                                     uint8_t* Lattice, F&& Shade)
{
    Entry.Modulates = 0;
    CountEffectCall(LightMap);
    const int32_t Stride = ShadowStride(LightMap);
    const FVector Origin = GLight.LatticeBase - Entry.Actor->Location;
    for (int32_t v = Entry.MinV; v < Entry.MaxV; v++)
    {
        for (int32_t u = Entry.MinU; u < Entry.MaxU; u++)
        {
            FLatticePoint Point;
            Point.V = Origin + GLight.LatticeStepU * static_cast<float>(u) + GLight.LatticeStepV * static_cast<float>(v);
            Point.DistSquared = Dot(Point.V, Point.V);
            Point.Shadow = ShadowBytes[v * Stride + u];
            Lattice[v * LightMap.UClamp + u] = Point.Shadow ? static_cast<uint8_t>(Shade(Point)) : 0;
        }
    }
}

// The falloff index of a point, or -1 beyond the radius (far points overflow the rounding to a
// negative index, which is beyond the radius as well).
int32_t FalloffIndex(const FLightEntry& Entry, const FLatticePoint& Point)
{
    const int32_t j = appRoundHalfEven(Point.DistSquared * Entry.RRadiusMult);
    return j >= 0 && j < NUM_FALLOFF ? j : -1;
}

// The falloff-weighted level of a point of weight w, or 0 beyond the radius.
template <class W> auto FalloffShade(const FLightEntry& Entry, W&& Weight)
{
    return [&Entry, Weight](const FLatticePoint& Point) -> int32_t
    {
        const int32_t j = FalloffIndex(Entry, Point);
        if (j < 0)
            return 0;
        const double w = Weight(Point);
        return RoundDown(w * Point.Shadow * LightFalloffTable[j] * Entry.PlaneDistance);
    };
}

float HorizontalSquared(const FVector& V)
{
    return V.X * V.X + V.Y * V.Y;
}

// The lattice byte of one point of the plain routine at fixed-point index D.
uint8_t PlainPoint(int32_t Shadow, uint32_t D, float PlaneDistance)
{
    if (!Shadow || D >= PLAIN_RANGE)
        return 0;
    return static_cast<uint8_t>(
        appRoundHalfEven(static_cast<float>(Shadow * LightFalloffTable[D >> 12]) * PlaneDistance));
}

// One row of the plain routine, whose index starts at D with the step Step growing by TwoE a
// point. With AVX-512, sixteen points at a time, each lane walking every sixteenth point by the
// same differences (D grows by 16 Step + 240 E, and that by 512 E), the table read by a masked
// gather (none for a block wholly dark), the float products and the rounding conversion the
// scalar ones lane by lane; the rest of the row (all of it without AVX-512) point by point.
// Returns how many points it did.
__attribute__((target("avx512f,avx512bw"))) int32_t PlainRowWide(const uint8_t* Shadow, uint8_t* Out, int32_t n,
                                                                 uint32_t D, uint32_t Step, uint32_t E,
                                                                 float PlaneDistance)
{
    constexpr int32_t LANES = 16;
    // Lane k starts at D + k Step + E k (k - 1) and grows by 16 (Step + 2 E k) + 240 E.
    const __m512i Lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i LanePairs = _mm512_mullo_epi32(Lane, _mm512_sub_epi32(Lane, _mm512_set1_epi32(1)));
    const __m512i FirstSteps = _mm512_mullo_epi32(Lane, _mm512_set1_epi32(static_cast<int32_t>(Step)));
    __m512i Index = _mm512_add_epi32(_mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(D)), FirstSteps),
                                     _mm512_mullo_epi32(LanePairs, _mm512_set1_epi32(static_cast<int32_t>(E))));
    __m512i Grow = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int32_t>(LANES * Step + 240 * E)),
                                    _mm512_mullo_epi32(Lane, _mm512_set1_epi32(static_cast<int32_t>(2 * LANES * E))));
    const __m512i GrowStep = _mm512_set1_epi32(static_cast<int32_t>(512 * E));
    const __m512i Range = _mm512_set1_epi32(static_cast<int32_t>(PLAIN_RANGE));
    const __m512 Plane = _mm512_set1_ps(PlaneDistance);
    int32_t u = 0;
    for (; u + LANES <= n; u += LANES)
    {
        const __m512i Shadows = _mm512_cvtepu8_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(Shadow + u)));
        const __mmask16 Lit = _mm512_test_epi32_mask(Shadows, Shadows) & _mm512_cmplt_epu32_mask(Index, Range);
        __m128i Bytes = _mm_setzero_si128();
        if (Lit)
        {
            const __m512 Falloff = _mm512_mask_i32gather_ps(_mm512_setzero_ps(), Lit, _mm512_srli_epi32(Index, 12),
                                                            LightFalloffTable, 4);
            const __m512 Level = _mm512_mul_ps(_mm512_mul_ps(_mm512_cvtepi32_ps(Shadows), Falloff), Plane);
            Bytes = _mm512_cvtepi32_epi8(_mm512_maskz_mov_epi32(Lit, _mm512_cvtps_epi32(Level)));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + u), Bytes);
        Index = _mm512_add_epi32(Index, Grow);
        Grow = _mm512_add_epi32(Grow, GrowStep);
    }
    return u;
}

void PlainRow(const uint8_t* Shadow, uint8_t* Out, int32_t n, uint32_t D, uint32_t Step, uint32_t E,
              float PlaneDistance)
{
    static const bool Wide = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    int32_t u = Wide ? PlainRowWide(Shadow, Out, n, D, Step, E, PlaneDistance) : 0;
    D += u * Step + E * u * (u - 1);
    Step += 2 * E * u;
    for (; u < n; u++)
    {
        Out[u] = PlainPoint(Shadow[u], D, PlaneDistance);
        D += Step;
        Step += 2 * E;
    }
}

// The plain routine with the squared distance scaled by Scale: its index grows by the forward
// differences of D(i, k) = A + 2Bi + 2Ck + Ei^2 + Gk^2 + 2Hik, in wrapping 32-bit arithmetic.
void PlainLattice(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice,
                  float Scale)
{
    CountEffectCall(LightMap);
    const FVector V0 = GLight.LatticeBase + GLight.LatticeStepU * static_cast<float>(Entry.MinU) +
                       GLight.LatticeStepV * static_cast<float>(Entry.MinV) - Entry.Actor->Location;
    const float S = Entry.RRadiusMult * Scale;
    const FVector& StepU = GLight.LatticeStepU;
    const FVector& StepV = GLight.LatticeStepV;
    const uint32_t A = appRoundHalfEven(Dot(V0, V0) * S), B = appRoundHalfEven(Dot(V0, StepU) * S),
                   C = appRoundHalfEven(Dot(V0, StepV) * S), E = appRoundHalfEven(Dot(StepU, StepU) * S),
                   G = appRoundHalfEven(Dot(StepV, StepV) * S), H = appRoundHalfEven(Dot(StepU, StepV) * S);
    const int32_t Stride = ShadowStride(LightMap);
    const int32_t n = Entry.MaxU - Entry.MinU;
    uint32_t RowStart = A, RowStartStep = G + 2 * C, FirstStep = E + 2 * B;
    for (int32_t v = Entry.MinV; v < Entry.MaxV; v++)
    {
        if (n > 0)
            PlainRow(ShadowBytes + v * Stride + Entry.MinU, Lattice + v * LightMap.UClamp + Entry.MinU, n, RowStart,
                     FirstStep, E, Entry.PlaneDistance);
        RowStart += RowStartStep;
        RowStartStep += 2 * G;
        FirstStep += 2 * H;
    }
}

void LightEffectPlain(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    Entry.Modulates = 0;
    PlainLattice(LightMap, Entry, ShadowBytes, Lattice, 4096.0f);
}

void LightEffectPlainChanging(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes,
                              uint8_t* Lattice)
{
    LightEffectPlain(LightMap, Entry, ShadowBytes, Lattice);
}

// The lattice ends at 0.6 of the radius, the falloff stretched to that distance.
void LightEffectModulate(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    PlainLattice(LightMap, Entry, ShadowBytes, Lattice, 11377.77777777778f);
    Entry.Modulates = 1;
}

void LightEffectBeam(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    const AActor& Light = *Entry.Actor;
    const double t = Light.LightPeriod ? GLight.Time * 35.0 / Light.LightPeriod : 0.0;
    const double Start = Light.LightPhase * 0.09817477 + t + 6.283185307179586;
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 FalloffShade(Entry, [Start](const FLatticePoint& Point) -> double
                 {
                     const double q = std::fmod(appAtan2(Point.V.X, Point.V.Y) * 4.0 + Start, 25.132741228718345);
                     if (!(q >= 3.1415927 && q <= 9.424778))
                         return 0.0;
                     double w = TableCos(AngleUnits(q)) * 0.5 + 0.5;
                     const float Near = HorizontalSquared(Point.V) * 6e-05f;
                     if (Near < 1.0f)
                         w *= Near;
                     return w;
                 }));
}

void LightEffectRotor(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    const double Turn = GLight.Time * 3.5;
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 FalloffShade(Entry, [Turn](const FLatticePoint& Point) -> double
                 {
                     double w = TableCos(AngleUnits(Turn + appAtan2(Point.V.X, Point.V.Y) * 6.0)) * 0.5 + 0.5;
                     const float Near = HorizontalSquared(Point.V) * 0.0001f;
                     if (Near < 1.0f)
                         w = Near * w + (1.0f - Near);
                     return w;
                 }));
}

void LightEffectRipple(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    const double Wave = GLight.Time * 35.0;
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 FalloffShade(Entry, [Wave](const FLatticePoint& Point) -> double
                 {
                     const int32_t d = appTrunc(FastSqrt(Point.DistSquared));
                     return TableSin(appTrunc((d - Wave) * 1024.0)) * 0.3 + 0.7;
                 }));
}

void LightEffectSlowRipple(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes,
                           uint8_t* Lattice)
{
    const double Wave = GLight.Time * 35.0;
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 FalloffShade(Entry, [Wave](const FLatticePoint& Point) -> double
                 {
                     const int32_t d = appTrunc(FastSqrt(Point.DistSquared));
                     return TableSin(appTrunc(((d >> 2) - Wave) * 2048.0)) * 0.3 + 0.7;
                 }));
}

void LightEffectInterference(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes,
                             uint8_t* Lattice)
{
    const double f = GLight.Time * 4000.0;
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 FalloffShade(Entry, [f](const FLatticePoint& Point) -> double
                 {
                     const int32_t i = appTrunc(FastSqrt(Point.DistSquared) * 8.0f);
                     return (TableCos(appTrunc((i + f) * 16.0)) * 0.1 + 0.9) *
                            (TableSin(appTrunc((2 * i - f) * 16.0)) * 0.1 + 0.9) *
                            (TableSin(appTrunc(((i >> 1) - f) * 16.0)) * 0.1 + 0.9);
                 }));
}

// The elevation angle of V above the horizontal, for spots and stripes.
double Elevation(const FVector& V)
{
    return appAtan2(FastSqrt(HorizontalSquared(V)), V.Z);
}

void LightEffectSpots(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    const double f = GLight.Time * 5.0;
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 FalloffShade(Entry, [f](const FLatticePoint& Point) -> double
                 {
                     const double c1 = TableCos(AngleUnits(f + appAtan2(Point.V.X, Point.V.Y) * 11.0)) * 0.5 + 0.5;
                     const double c2 = TableCos(AngleUnits(f + Elevation(Point.V) * 11.0)) * 0.5 + 0.5;
                     double m = c1 + c2 - c1 * c2;
                     const float Near = HorizontalSquared(Point.V) * 5e-05f;
                     if (Near < 1.0f)
                         m *= Near;
                     return 1.0 - m;
                 }));
}

void LightEffectStripes(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    const double f = GLight.Time * 5.0;
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 FalloffShade(Entry, [f](const FLatticePoint& Point) -> double
                 { return TableCos(AngleUnits(f + Elevation(Point.V) * 11.0)) * 0.5 + 0.5; }));
}

// A cone of LightCone / 256 of a half turn's cosine around the light's direction; a cone of 0
// is empty.
void LightEffectSpot(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    const FVector Dir = LightDirection(*Entry.Actor);
    const float c = 1.0f - Entry.Actor->LightCone * 0.00390625f;
    const float k = Entry.Actor->LightCone ? 1.0f / (1.0f - c) : 0.0f;
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 FalloffShade(Entry, [Dir, c, k](const FLatticePoint& Point) -> double
                 {
                     const float Along = Dot(Dir, Point.V);
                     if (Along <= 0.0f || Along * Along <= Point.DistSquared * c * c)
                         return 0.0;
                     const float g = FastInvSqrt(Point.DistSquared) * Along * k - k * c;
                     return g * g;
                 }));
}

void LightEffectLinear(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 [&Entry](const FLatticePoint& Point) -> int32_t
                 {
                     if (FalloffIndex(Entry, Point) < 0)
                         return 0;
                     return RoundDown((1.02 - FastSqrt(Point.DistSquared) * Entry.RRadius) * Point.Shadow);
                 });
}

void LightEffectShell(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 [&Entry](const FLatticePoint& Point) -> int32_t
                 {
                     if (FalloffIndex(Entry, Point) < 0)
                         return 0;
                     const float r = FastSqrt(Point.DistSquared) * Entry.RRadius;
                     if (!(r > 0.8f && r < 1.0f))
                         return 0;
                     return RoundDown((1.0 - std::fabs(r - 0.9) * 10.0) * Point.Shadow);
                 });
}

// The horizontal distance alone: a point far above the light is lit.
void LightEffectCylinder(FTextureInfo& LightMap, FLightEntry& Entry, const uint8_t* ShadowBytes, uint8_t* Lattice)
{
    ForEachPoint(LightMap, Entry, ShadowBytes, Lattice,
                 [&Entry](const FLatticePoint& Point) -> int32_t
                 {
                     const int32_t Value = RoundDown(
                         (1.0f - HorizontalSquared(Point.V) * Entry.RRadius * Entry.RRadius) * Point.Shadow);
                     return Value < 1 ? 0 : Value;
                 });
}
}

const FLightEffect LightEffectTable[NUM_LIGHT_EFFECTS] = {
    {LightEffectPlain, 0, 0},         {LightEffectPlain, 0, 1},    {LightEffectPlain, 0, 1},
    {LightEffectPlain, 0, 1},         {LightEffectBeam, 1, 0},     {LightEffectRipple, 1, 0},
    {LightEffectSlowRipple, 1, 0},    {LightEffectPlainChanging, 1, 0}, {LightEffectSpot, 0, 0},
    {LightEffectInterference, 1, 0},  {LightEffectSpots, 1, 0},    {LightEffectPlain, 0, 0},
    {LightEffectSpot, 0, 0},          {LightEffectLinear, 0, 0},   {LightEffectShell, 0, 0},
    {LightEffectPlain, 0, 0},         {LightEffectStripes, 1, 0},  {LightEffectCylinder, 0, 0},
    {LightEffectRotor, 1, 0},         {LightEffectPlain, 0, 0},    {LightEffectModulate, 1, 1},
};
