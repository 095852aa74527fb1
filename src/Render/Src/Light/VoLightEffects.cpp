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

// The walk of the plain routine over the rows of a rectangle: the index of the row's first
// point, how that grows from row to row (and its growth by 2 G), the first step along a row
// (growing by 2 H from row to row) and E, whose double is how a step grows along a row.
struct FPlainWalk
{
    const uint8_t* Shadow;
    int32_t ShadowStride;
    uint8_t* Out;
    int32_t OutStride;
    int32_t Rows;
    int32_t n;
    uint32_t RowStart, RowStartStep, FirstStep;
    uint32_t E, G, H;
    float PlaneDistance;
};

// A row's points from u to its end, one by one; D and Step are the walk's index and step at u.
void PlainPoints(const FPlainWalk& Walk, const uint8_t* Shadow, uint8_t* Out, int32_t u, uint32_t D, uint32_t Step)
{
    for (; u < Walk.n; u++)
    {
        Out[u] = PlainPoint(Shadow[u], D, Walk.PlaneDistance);
        D += Step;
        Step += 2 * Walk.E;
    }
}

void PlainRowsScalar(const FPlainWalk& Walk)
{
    uint32_t RowStart = Walk.RowStart, RowStartStep = Walk.RowStartStep, FirstStep = Walk.FirstStep;
    for (int32_t r = 0; r < Walk.Rows; r++)
    {
        PlainPoints(Walk, Walk.Shadow + r * Walk.ShadowStride, Walk.Out + r * Walk.OutStride, 0, RowStart, FirstStep);
        RowStart += RowStartStep;
        RowStartStep += 2 * Walk.G;
        FirstStep += 2 * Walk.H;
    }
}

__attribute__((target("avx512f"))) inline __m512i Splat(uint32_t Value)
{
    return _mm512_set1_epi32(static_cast<int32_t>(Value));
}

// LightFalloffTable[j] of sixteen indices, made as the table is rather than read from it: a
// gather of sixteen words costs more here than a square root and a division. The float square
// root of (j + 1) / 4096 (exact in a float) is the float nearest the double one the table
// takes (a double carries more than twice a float's bits, so rounding twice is harmless), and
// the float steps are the table's, in its order.
__attribute__((target("avx512f"))) inline __m512 FalloffOf(__m512i Index, __mmask16 Lanes)
{
    const __m512 Fraction = _mm512_maskz_mul_ps(
        Lanes, _mm512_maskz_cvtepi32_ps(Lanes, _mm512_add_epi32(Index, _mm512_set1_epi32(1))),
        _mm512_set1_ps(0.000244140625f));
    const __m512 b = _mm512_maskz_sqrt_ps(Lanes, Fraction);
    const __m512 Cubic = _mm512_maskz_mul_ps(Lanes, _mm512_maskz_mul_ps(Lanes, _mm512_maskz_add_ps(Lanes, b, b), b), b);
    const __m512 Square = _mm512_maskz_mul_ps(Lanes, _mm512_maskz_mul_ps(Lanes, b, _mm512_set1_ps(3.0f)), b);
    const __m512 Sum = _mm512_maskz_add_ps(Lanes, _mm512_maskz_sub_ps(Lanes, Cubic, Square), _mm512_set1_ps(1.0f));
    return _mm512_maskz_div_ps(Lanes, Sum, b);
}

// The rows with AVX-512, sixteen points at a time, each lane walking every sixteenth point by
// the scalar walk's differences: lane k starts a row at D + k Step + E k (k - 1) and grows by
// 16 Step + 240 E + 32 E k a block, and that by 512 E. The terms of E alone are made once, and
// k Step follows the rows by adding 2 H k, so a row starts with adds only. The table is read
// by a masked gather (none for a block wholly dark), the float products and the rounding
// conversion are the scalar ones lane by lane, and a row's last points go under a mask.
__attribute__((target("avx512f,avx512bw,avx512vl"))) void PlainRowsWide(const FPlainWalk& Walk)
{
    constexpr int32_t LANES = 16;
    const __m512i Lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i LanePairs = _mm512_mullo_epi32(Lane, _mm512_sub_epi32(Lane, _mm512_set1_epi32(1)));
    const __m512i StartOfE = _mm512_mullo_epi32(LanePairs, Splat(Walk.E));
    const __m512i GrowOfE = _mm512_add_epi32(Splat(240 * Walk.E), _mm512_mullo_epi32(Lane, Splat(2 * LANES * Walk.E)));
    const __m512i RowStepOfLane = _mm512_mullo_epi32(Lane, Splat(2 * Walk.H));
    const __m512i GrowStep = Splat(512 * Walk.E);
    const __m512i Range = Splat(PLAIN_RANGE);
    const __m512 Plane = _mm512_set1_ps(Walk.PlaneDistance);
    __m512i LaneSteps = _mm512_mullo_epi32(Lane, Splat(Walk.FirstStep));
    uint32_t RowStart = Walk.RowStart, RowStartStep = Walk.RowStartStep, FirstStep = Walk.FirstStep;
    for (int32_t r = 0; r < Walk.Rows; r++)
    {
        const uint8_t* Shadow = Walk.Shadow + r * Walk.ShadowStride;
        uint8_t* Out = Walk.Out + r * Walk.OutStride;
        __m512i Index = _mm512_add_epi32(_mm512_add_epi32(Splat(RowStart), LaneSteps), StartOfE);
        __m512i Grow = _mm512_add_epi32(Splat(LANES * FirstStep), GrowOfE);
        for (int32_t u = 0; u < Walk.n; u += LANES)
        {
            const __mmask16 Lanes =
                Walk.n - u >= LANES ? __mmask16(0xFFFF) : __mmask16((1u << (Walk.n - u)) - 1);
            // The zeroing forms throughout: GCC 12 reports the plain ones' undefined start values
            // as maybe uninitialised once they are inlined into this loop.
            const __m512i Shadows = _mm512_maskz_cvtepu8_epi32(Lanes, _mm_maskz_loadu_epi8(Lanes, Shadow + u));
            const __mmask16 Lit = _mm512_test_epi32_mask(Shadows, Shadows) & _mm512_cmplt_epu32_mask(Index, Range);
            __m128i Bytes = _mm_setzero_si128();
            if (Lit)
            {
                const __m512 Falloff = FalloffOf(_mm512_maskz_srli_epi32(Lit, Index, 12), Lit);
                const __m512 Level =
                    _mm512_maskz_mul_ps(Lit, _mm512_maskz_mul_ps(Lit, _mm512_maskz_cvtepi32_ps(Lit, Shadows), Falloff),
                                        Plane);
                Bytes = _mm512_maskz_cvtepi32_epi8(Lit, _mm512_maskz_cvtps_epi32(Lit, Level));
            }
            _mm_mask_storeu_epi8(Out + u, Lanes, Bytes);
            Index = _mm512_add_epi32(Index, Grow);
            Grow = _mm512_add_epi32(Grow, GrowStep);
        }
        RowStart += RowStartStep;
        RowStartStep += 2 * Walk.G;
        FirstStep += 2 * Walk.H;
        LaneSteps = _mm512_add_epi32(LaneSteps, RowStepOfLane);
    }
}

__attribute__((target("avx2"))) inline __m256i Splat8(uint32_t Value)
{
    return _mm256_set1_epi32(static_cast<int32_t>(Value));
}

// The rows with AVX2, eight points at a time, by the AVX-512 form's lane walk (lane k starts a row
// at D + k Step + E k (k - 1) and grows by 8 Step + 56 E + 16 E k a block, and that by 128 E).
// The table is read by a masked gather (none for a block wholly dark), the products and the
// rounding conversion are the scalar ones lane by lane, and each point's byte is the low byte
// of its word, as the scalar cast takes it. A row's last points go one by one from lane 0's
// index, since eight bytes read past them could leave the shadow rows.
__attribute__((target("avx2"))) void PlainRowsAvx2(const FPlainWalk& Walk)
{
    constexpr int32_t LANES = 8;
    const __m256i Lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i LanePairs = _mm256_mullo_epi32(Lane, _mm256_sub_epi32(Lane, _mm256_set1_epi32(1)));
    const __m256i StartOfE = _mm256_mullo_epi32(LanePairs, Splat8(Walk.E));
    const __m256i GrowOfE =
        _mm256_add_epi32(Splat8(LANES * (LANES - 1) * Walk.E), _mm256_mullo_epi32(Lane, Splat8(2 * LANES * Walk.E)));
    const __m256i RowStepOfLane = _mm256_mullo_epi32(Lane, Splat8(2 * Walk.H));
    const __m256i GrowStep = Splat8(2 * LANES * LANES * Walk.E);
    const __m256i Zero = _mm256_setzero_si256();
    const __m256 Plane = _mm256_set1_ps(Walk.PlaneDistance);
    // The low byte of each word, gathered in the first four bytes of each half.
    const __m256i LowBytes = _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 4, 8,
                                              12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1);
    __m256i LaneSteps = _mm256_mullo_epi32(Lane, Splat8(Walk.FirstStep));
    uint32_t RowStart = Walk.RowStart, RowStartStep = Walk.RowStartStep, FirstStep = Walk.FirstStep;
    for (int32_t r = 0; r < Walk.Rows; r++)
    {
        const uint8_t* Shadow = Walk.Shadow + r * Walk.ShadowStride;
        uint8_t* Out = Walk.Out + r * Walk.OutStride;
        __m256i Index = _mm256_add_epi32(_mm256_add_epi32(Splat8(RowStart), LaneSteps), StartOfE);
        __m256i Grow = _mm256_add_epi32(Splat8(LANES * FirstStep), GrowOfE);
        int32_t u = 0;
        for (; u + LANES <= Walk.n; u += LANES)
        {
            const __m256i Shadows =
                _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(Shadow + u)));
            const __m256i InRange = _mm256_cmpeq_epi32(_mm256_srli_epi32(Index, 24), Zero);
            const __m256i Lit = _mm256_andnot_si256(_mm256_cmpeq_epi32(Shadows, Zero), InRange);
            __m128i Bytes = _mm_setzero_si128();
            if (!_mm256_testz_si256(Lit, Lit))
            {
                const __m256 Falloff = _mm256_mask_i32gather_ps(_mm256_setzero_ps(), LightFalloffTable,
                                                                _mm256_srli_epi32(Index, 12),
                                                                _mm256_castsi256_ps(Lit), 4);
                const __m256 Level = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(Shadows), Falloff), Plane);
                const __m256i Words = _mm256_shuffle_epi8(_mm256_and_si256(_mm256_cvtps_epi32(Level), Lit), LowBytes);
                Bytes = _mm_unpacklo_epi32(_mm256_castsi256_si128(Words), _mm256_extracti128_si256(Words, 1));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(Out + u), Bytes);
            Index = _mm256_add_epi32(Index, Grow);
            Grow = _mm256_add_epi32(Grow, GrowStep);
        }
        const uint32_t D = static_cast<uint32_t>(_mm256_cvtsi256_si32(Index));
        PlainPoints(Walk, Shadow, Out, u, D, FirstStep + 2 * Walk.E * u);
        RowStart += RowStartStep;
        RowStartStep += 2 * Walk.G;
        FirstStep += 2 * Walk.H;
        LaneSteps = _mm256_add_epi32(LaneSteps, RowStepOfLane);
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
    const int32_t n = Entry.MaxU - Entry.MinU;
    if (n < 1 || Entry.MaxV <= Entry.MinV)
        return;
    const int32_t Stride = ShadowStride(LightMap);
    const FPlainWalk Walk{ShadowBytes + Entry.MinV * Stride + Entry.MinU,
                          Stride,
                          Lattice + Entry.MinV * LightMap.UClamp + Entry.MinU,
                          LightMap.UClamp,
                          Entry.MaxV - Entry.MinV,
                          n,
                          A,
                          G + 2 * C,
                          E + 2 * B,
                          E,
                          G,
                          H,
                          Entry.PlaneDistance};
    switch (GLightVectors)
    {
    case ELightVectors::Avx512:
        PlainRowsWide(Walk);
        break;
    case ELightVectors::Avx2:
        PlainRowsAvx2(Walk);
        break;
    case ELightVectors::None:
        PlainRowsScalar(Walk);
        break;
    }
}

__attribute__((target("avx512f"))) void ComputedFalloffsWide(const int32_t* Indices, float* Out, int32_t Count)
{
    for (int32_t i = 0; i < Count; i += 16)
    {
        const __mmask16 Lanes = Count - i >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (Count - i)) - 1);
        _mm512_mask_storeu_ps(Out + i, Lanes, FalloffOf(_mm512_maskz_loadu_epi32(Lanes, Indices + i), Lanes));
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

ELightVectors WidestLightVectors()
{
    // GLightVectors asks during static initialisation: the processor's features are read first.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
        return ELightVectors::Avx512;
    return __builtin_cpu_supports("avx2") ? ELightVectors::Avx2 : ELightVectors::None;
}

ELightVectors GLightVectors = WidestLightVectors();

bool ComputedFalloffs(const int32_t* Indices, float* Out, int32_t Count)
{
    if (!__builtin_cpu_supports("avx512f"))
        return false;
    ComputedFalloffsWide(Indices, Out, Count);
    return true;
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
