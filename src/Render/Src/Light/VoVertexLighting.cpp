// Per-vertex light and volumetric fog of the actor that SetupForActor chose lights for: a
// diffuse term with a soft wrap and a specular glint, faded by distance, over the zone's
// ambient light; and the fog the eye's ray gathers through the light volumes it crosses.
// Distances come from the fast square-root table; the precisions of each step are fixed so that
// every platform lights a vertex alike.
#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "CoreGlobals.h"
#include "Light/VoLight.h"
#include "State/VoRenderStats.h"
#include "VoActor.h"

namespace
{
constexpr uint32_t PF_FullAmbient = 0x00400000;
constexpr uint32_t PF_EditorHighlight = 0x02000000;
constexpr uint32_t PF_VolumetricLit = 0x40000000;
constexpr uint8_t EFFECT_MODULATE = 20;

// max(0, X) as one instruction: whether a vertex faces a light follows its normal, which no
// branch predictor follows. A NaN gives 0, as std::max(0, X) does.
double NonNegative(double X)
{
    return _mm_cvtsd_f64(_mm_max_sd(_mm_set_sd(X), _mm_setzero_pd()));
}

float NonNegative(float X)
{
    return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(X), _mm_setzero_ps()));
}

float Dot3(const FVector& A, const FVector& B)
{
    return A.X * B.X + A.Y * B.Y + A.Z * B.Z;
}

// The light one entry lays on a vertex at P with unit normal N (NdotP = N . P). A vertex on
// the light itself gets nothing: its direction to the light is undefined.
float EntryIntensity(const FLightEntry& Entry, const FVector& P, const FVector& N, float NdotP, float Specular)
{
    const FVector L = Entry.Location;
    const FVector V = L - P;
    const float DistSquared = Dot3(V, V);
    if (!(DistSquared > 0.0f))
        return 0.0f;
    const float Dist = FastSqrt(DistSquared);
    const float A = Dot3(N, V);
    const double Wrap = static_cast<double>(A / Dist) + 1.0;
    double Diffuse = NonNegative(Wrap * Wrap - 1.5);
    if (Specular != 0.0f) // a glint of 0 is never above 0: most actors skip its products
    {
        const float K = 2.0f * (Dot3(N, L) - NdotP);
        const FVector Mirrored = L - N * K;
        const float PSquared = Dot3(P, P);
        const float Glint = (Dot3(P, Mirrored) - PSquared) * Specular;
        if (Glint > 0.0f && PSquared > 0.0f)
            Diffuse += 6.0 * Glint * Glint / (static_cast<double>(DistSquared) * PSquared);
    }
    return static_cast<float>((1.0 - static_cast<double>(Dist) * Entry.RRadius) * Diffuse);
}


// The darkening light, the glow, the ambient light, the cap and the editor's highlight over the
// lights' sum at a vertex whose view-space depth is Z. Made once for a batch of vertices: the
// vertices' stores could change the globals for all the compiler knows, so it would read them
// again for each vertex.
struct FVertexLightFinish
{
    const FLightEntry* Darkening;
    float Glow, Cap;
    FVector Ambient;
    bool Highlight;

    FVertexLightFinish(const FLightEntry* InDarkening, uint32_t PolyFlags)
        : Darkening(InDarkening), Glow(static_cast<float>(GLight.ActorScaleGlow * 1.4)),
          Cap(GLight.Unclamped ? 2.0f : 1.0f),
          Ambient(GLight.AmbientColor.X, GLight.AmbientColor.Y, GLight.AmbientColor.Z),
          Highlight((PolyFlags & PF_EditorHighlight) && GIsEditor)
    {
    }

    [[gnu::always_inline]] FPlane operator()(FVector Sum, float Z) const
    {
        if (Darkening)
        {
            const float R = Darkening->Radius;
            Sum = Z > R ? FVector(0.0f, 0.0f, 0.0f) : Sum * ((R - Z) / R);
        }
        FPlane Out(std::min(Cap, Sum.X * Glow + Ambient.X), std::min(Cap, Sum.Y * Glow + Ambient.Y),
                   std::min(Cap, Sum.Z * Glow + Ambient.Z), 0.0f);
        if (Highlight)
            Out = FPlane(Out.X * 0.5f + 0.5f, Out.Y * 0.5f + 0.5f, Out.Z * 0.5f + 0.5f, 0.0f);
        return Out;
    }
};

// The last light of the list that darkens (the one that counts), or null.
const FLightEntry* DarkeningLight()
{
    const FLightEntry* Darkening = nullptr;
    for (const FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
        if (Entry->Actor->LightEffect == EFFECT_MODULATE)
            Darkening = Entry;
    return Darkening;
}

// Whether the entry adds light of its own to a vertex.
bool AddsLight(const FLightEntry& Entry)
{
    return Entry.Actor->LightEffect != EFFECT_MODULATE && Entry.Opt != 3;
}

FVector SumOfLights(const FVector& P, const FVector& N, float NdotP)
{
    FVector Sum(0.0f, 0.0f, 0.0f);
    const float Specular = GLight.Actor->Specular;
    for (const FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        if (!AddsLight(*Entry))
            continue;
        const float H = NonNegative(EntryIntensity(*Entry, P, N, NdotP, Specular));
        Sum = Sum + FVector(Entry->Color.X, Entry->Color.Y, Entry->Color.Z) * H;
    }
    return Sum;
}

// Four vertices side by side, one array a coordinate.
struct FVertexQuads
{
    float* P[3];
    float* N[3];
    float* Sum[3];
};

__m128 Load4(const float* Lane)
{
    return _mm_load_ps(Lane);
}

// LightSqrtTable's FastSqrt of four floats: the table is read lane by lane.
__m128 FastSqrt4(__m128 X)
{
    const __m128i Bits = _mm_castps_si128(X);
    const __m128i High = _mm_and_si128(_mm_srli_epi32(Bits, 1), _mm_set1_epi32(0x3F800000));
    alignas(16) uint32_t Index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(Index), _mm_and_si128(_mm_srli_epi32(Bits, 13), _mm_set1_epi32(0x7FF)));
    const __m128 Table = _mm_setr_ps(LightSqrtTable[Index[0]], LightSqrtTable[Index[1]], LightSqrtTable[Index[2]],
                                     LightSqrtTable[Index[3]]);
    return _mm_castsi128_ps(_mm_add_epi32(High, _mm_castps_si128(Table)));
}

// (1 - Dist x RRadius) x max(0, (A / Dist + 1)^2 - 1.5) in double for two lanes, as
// EntryIntensity reckons it without a glint.
__m128d FalloffTimesWrap(__m128 Dist, __m128 Ratio, __m128d RRadius)
{
    const __m128d Wrap = _mm_add_pd(_mm_cvtps_pd(Ratio), _mm_set1_pd(1.0));
    const __m128d Diffuse = _mm_max_pd(_mm_sub_pd(_mm_mul_pd(Wrap, Wrap), _mm_set1_pd(1.5)), _mm_setzero_pd());
    const __m128d Falloff = _mm_sub_pd(_mm_set1_pd(1.0), _mm_mul_pd(_mm_cvtps_pd(Dist), RRadius));
    return _mm_mul_pd(Falloff, Diffuse);
}

// EntryIntensity without a glint, then max(0, .), for the four vertices at Lane: every step in
// the precision and order of the one-vertex path, so that each lane's bits are the same.
__m128 EntryIntensity4(const FLightEntry& Entry, const FVertexQuads& Q, int32_t Lane)
{
    const __m128 Vx = _mm_sub_ps(_mm_set1_ps(Entry.Location.X), Load4(Q.P[0] + Lane));
    const __m128 Vy = _mm_sub_ps(_mm_set1_ps(Entry.Location.Y), Load4(Q.P[1] + Lane));
    const __m128 Vz = _mm_sub_ps(_mm_set1_ps(Entry.Location.Z), Load4(Q.P[2] + Lane));
    const __m128 DistSquared = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Vx, Vx), _mm_mul_ps(Vy, Vy)), _mm_mul_ps(Vz, Vz));
    const __m128 Lit = _mm_cmpgt_ps(DistSquared, _mm_setzero_ps());
    const __m128 Dist = FastSqrt4(DistSquared);
    const __m128 A = _mm_add_ps(_mm_add_ps(_mm_mul_ps(Load4(Q.N[0] + Lane), Vx), _mm_mul_ps(Load4(Q.N[1] + Lane), Vy)),
                                _mm_mul_ps(Load4(Q.N[2] + Lane), Vz));
    const __m128 Ratio = _mm_div_ps(A, Dist);
    const __m128d RRadius = _mm_set1_pd(static_cast<double>(Entry.RRadius));
    const __m128 Low = _mm_cvtpd_ps(FalloffTimesWrap(Dist, Ratio, RRadius));
    const __m128 High = _mm_cvtpd_ps(
        FalloffTimesWrap(_mm_movehl_ps(Dist, Dist), _mm_movehl_ps(Ratio, Ratio), RRadius));
    const __m128 Intensity = _mm_and_ps(Lit, _mm_movelh_ps(Low, High));
    return _mm_max_ps(Intensity, _mm_setzero_ps());
}

// The lights' sums of Count vertices (Count rounded up to four in the arrays), light by light.
void SumOfLightsByQuads(const FVertexQuads& Q, int32_t Count)
{
    for (int32_t k = 0; k < 3; k++)
        std::fill(Q.Sum[k], Q.Sum[k] + Count, 0.0f);
    for (const FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        if (!AddsLight(*Entry))
            continue;
        const __m128 Color[3] = {_mm_set1_ps(Entry->Color.X), _mm_set1_ps(Entry->Color.Y), _mm_set1_ps(Entry->Color.Z)};
        for (int32_t Lane = 0; Lane < Count; Lane += 4)
        {
            const __m128 H = EntryIntensity4(*Entry, Q, Lane);
            for (int32_t k = 0; k < 3; k++)
                _mm_store_ps(Q.Sum[k] + Lane, _mm_add_ps(Load4(Q.Sum[k] + Lane), _mm_mul_ps(Color[k], H)));
        }
    }
}

bool HasAvx512()
{
    static const bool Has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return Has;
}

// GCC 12's AVX-512 intrinsics start many results from an undefined register, which it then
// reports as maybe uninitialised: a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// FastSqrt4 on sixteen lanes, the table read by one gather.
__attribute__((target("avx512f,avx512dq"))) __m512 FastSqrt16(__m512 X)
{
    const __m512i Bits = _mm512_castps_si512(X);
    const __m512i High = _mm512_and_si512(_mm512_srli_epi32(Bits, 1), _mm512_set1_epi32(0x3F800000));
    const __m512i Index = _mm512_and_si512(_mm512_srli_epi32(Bits, 13), _mm512_set1_epi32(0x7FF));
    const __m512 Table = _mm512_i32gather_ps(Index, LightSqrtTable, 4);
    return _mm512_castsi512_ps(_mm512_add_epi32(High, _mm512_castps_si512(Table)));
}

// FalloffTimesWrap on eight lanes, converted back to float.
__attribute__((target("avx512f,avx512dq"))) __m256 FalloffTimesWrap8(__m256 Dist, __m256 Ratio, __m512d RRadius)
{
    const __m512d Wrap = _mm512_add_pd(_mm512_cvtps_pd(Ratio), _mm512_set1_pd(1.0));
    const __m512d Diffuse =
        _mm512_max_pd(_mm512_sub_pd(_mm512_mul_pd(Wrap, Wrap), _mm512_set1_pd(1.5)), _mm512_setzero_pd());
    const __m512d Falloff = _mm512_sub_pd(_mm512_set1_pd(1.0), _mm512_mul_pd(_mm512_cvtps_pd(Dist), RRadius));
    return _mm512_cvtpd_ps(_mm512_mul_pd(Falloff, Diffuse));
}

// EntryIntensity4 on the sixteen vertices at Lane, each lane's steps those of the one-vertex
// path.
__attribute__((target("avx512f,avx512dq"))) __m512 EntryIntensity16(const FLightEntry& Entry, const FVertexQuads& Q,
                                                                   int32_t Lane)
{
    const __m512 Vx = _mm512_sub_ps(_mm512_set1_ps(Entry.Location.X), _mm512_load_ps(Q.P[0] + Lane));
    const __m512 Vy = _mm512_sub_ps(_mm512_set1_ps(Entry.Location.Y), _mm512_load_ps(Q.P[1] + Lane));
    const __m512 Vz = _mm512_sub_ps(_mm512_set1_ps(Entry.Location.Z), _mm512_load_ps(Q.P[2] + Lane));
    const __m512 DistSquared =
        _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(Vx, Vx), _mm512_mul_ps(Vy, Vy)), _mm512_mul_ps(Vz, Vz));
    const __mmask16 Lit = _mm512_cmp_ps_mask(DistSquared, _mm512_setzero_ps(), _CMP_GT_OS);
    const __m512 Dist = FastSqrt16(DistSquared);
    const __m512 A = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(_mm512_load_ps(Q.N[0] + Lane), Vx),
                                                 _mm512_mul_ps(_mm512_load_ps(Q.N[1] + Lane), Vy)),
                                   _mm512_mul_ps(_mm512_load_ps(Q.N[2] + Lane), Vz));
    const __m512 Ratio = _mm512_div_ps(A, Dist);
    const __m512d RRadius = _mm512_set1_pd(static_cast<double>(Entry.RRadius));
    const __m256 Low = FalloffTimesWrap8(_mm512_castps512_ps256(Dist), _mm512_castps512_ps256(Ratio), RRadius);
    const __m256 High =
        FalloffTimesWrap8(_mm512_extractf32x8_ps(Dist, 1), _mm512_extractf32x8_ps(Ratio, 1), RRadius);
    const __m512 Both = _mm512_insertf32x8(_mm512_castps256_ps512(Low), High, 1);
    return _mm512_max_ps(_mm512_maskz_mov_ps(Lit, Both), _mm512_setzero_ps());
}

// SumOfLightsByQuads sixteen vertices at a time (Count rounded up to sixteen in the arrays).
__attribute__((target("avx512f,avx512dq"))) void SumOfLightsBySixteen(const FVertexQuads& Q, int32_t Count)
{
    for (int32_t k = 0; k < 3; k++)
        std::fill(Q.Sum[k], Q.Sum[k] + Count, 0.0f);
    for (const FLightEntry* Entry = GLight.LightList; Entry < GLight.LastLight; Entry++)
    {
        if (!AddsLight(*Entry))
            continue;
        const __m512 Color[3] = {_mm512_set1_ps(Entry->Color.X), _mm512_set1_ps(Entry->Color.Y),
                                 _mm512_set1_ps(Entry->Color.Z)};
        for (int32_t Lane = 0; Lane < Count; Lane += 16)
        {
            const __m512 H = EntryIntensity16(*Entry, Q, Lane);
            for (int32_t k = 0; k < 3; k++)
                _mm512_store_ps(Q.Sum[k] + Lane,
                                _mm512_add_ps(_mm512_load_ps(Q.Sum[k] + Lane), _mm512_mul_ps(Color[k], H)));
        }
    }
}
#pragma GCC diagnostic pop
}

// Called once a vertex: the mesh draw times its whole vertex loop into MeshLightTime, so that
// two counter reads a call do not cost more than the light itself.
FPlane FLightManager::LightVertex(FPlane& Out, const FTransVertex& Vertex, uint32_t PolyFlags)
{
    if (PolyFlags & PF_FullAmbient)
        return Out = FVertexLightFinish(nullptr, PolyFlags)(FVector(0.5f, 0.5f, 0.5f), 0.0f);
    GRenderStats.VertLights += static_cast<int32_t>(GLight.LastLight - GLight.LightList);
    const FVector& P = Vertex.ViewPoint;
    const FVector N(Vertex.Normal.X, Vertex.Normal.Y, Vertex.Normal.Z);
    return Out = FVertexLightFinish(DarkeningLight(), PolyFlags)(SumOfLights(P, N, Vertex.Normal.W), P.Z);
}

namespace
{
// LightVertices where the vertices need no lanes: every one full ambient, or a glint, whose
// branches stay one vertex at a time; false, having done nothing, otherwise.
bool LightWithoutLanes(FTransVertex* const* Vertices, int32_t Count, uint32_t PolyFlags)
{
    if (PolyFlags & PF_FullAmbient)
    {
        const FVertexLightFinish Finish(nullptr, PolyFlags);
        for (int32_t i = 0; i < Count; i++)
            Vertices[i]->Light = Finish(FVector(0.5f, 0.5f, 0.5f), 0.0f);
        return true;
    }
    if (GLight.Actor->Specular == 0.0f)
        return false;
    GRenderStats.VertLights += static_cast<int32_t>(GLight.LastLight - GLight.LightList) * Count;
    const FVertexLightFinish Finish(DarkeningLight(), PolyFlags);
    for (int32_t i = 0; i < Count; i++)
    {
        FTransVertex& V = *Vertices[i];
        const FVector N(V.Normal.X, V.Normal.Y, V.Normal.Z);
        V.Light = Finish(SumOfLights(V.ViewPoint, N, V.Normal.W), V.ViewPoint.Z);
    }
    return true;
}

// The lights' sums over the lanes, sixteen or four vertices at a time, and each vertex's light
// finished from its sum.
void LightFromLanes(FTransVertex* const* Vertices, int32_t Count, const FVertexLanes& Lanes, uint32_t PolyFlags)
{
    GRenderStats.VertLights += static_cast<int32_t>(GLight.LastLight - GLight.LightList) * Count;
    const FVertexLightFinish Finish(DarkeningLight(), PolyFlags);
    FMemoryMark Mark(GMem);
    FVertexQuads Q{{Lanes.P[0], Lanes.P[1], Lanes.P[2]}, {Lanes.N[0], Lanes.N[1], Lanes.N[2]}, {}};
    for (float*& Array : Q.Sum)
        Array = reinterpret_cast<float*>(GMem.PushBytes(static_cast<int32_t>(sizeof(float)) * Lanes.Padded, 64));
    if (HasAvx512())
        SumOfLightsBySixteen(Q, Lanes.Padded);
    else
        SumOfLightsByQuads(Q, Lanes.Padded);
    for (int32_t i = 0; i < Count; i++)
    {
        FTransVertex& V = *Vertices[i];
        V.Light = Finish(FVector(Q.Sum[0][i], Q.Sum[1][i], Q.Sum[2][i]), V.ViewPoint.Z);
    }
    Mark.Pop();
}
} // namespace

FVertexLanes MakeVertexLanes(int32_t Count)
{
    FVertexLanes Lanes;
    Lanes.Padded = HasAvx512() ? (Count + 15) & ~15 : (Count + 3) & ~3;
    for (float** Array : {&Lanes.P[0], &Lanes.P[1], &Lanes.P[2], &Lanes.N[0], &Lanes.N[1], &Lanes.N[2]})
        *Array = reinterpret_cast<float*>(GMem.PushBytes(static_cast<int32_t>(sizeof(float)) * Lanes.Padded, 64));
    return Lanes;
}

void LightVertices(FTransVertex* const* Vertices, int32_t Count, uint32_t PolyFlags)
{
    if (LightWithoutLanes(Vertices, Count, PolyFlags))
        return;
    FMemoryMark Mark(GMem);
    const FVertexLanes Lanes = MakeVertexLanes(Count);
    for (int32_t i = 0; i < Lanes.Padded; i++)
        Lanes.Put(i, *Vertices[std::min(i, Count - 1)]); // the last lanes repeat the last vertex
    LightFromLanes(Vertices, Count, Lanes, PolyFlags);
    Mark.Pop();
}

void LightVertexLanes(FTransVertex* const* Vertices, int32_t Count, const FVertexLanes& Lanes, uint32_t PolyFlags)
{
    if (!LightWithoutLanes(Vertices, Count, PolyFlags))
        LightFromLanes(Vertices, Count, Lanes, PolyFlags);
}

namespace
{
// A point at the eye has no ray and gathers no fog.
FPlane VertexFog(const FVector& Point, uint32_t PolyFlags)
{
    FPlane Out(0.0f, 0.0f, 0.0f, 0.0f);
    const float P2 = Dot3(Point, Point);
    if (!(PolyFlags & PF_VolumetricLit) || !(P2 > 0.0f))
        return Out;
    for (FLightEntry* const* It = GLight.VolumetricList; It < GLight.LastVolumetric; It++)
    {
        const FLightEntry& Entry = **It;
        const float M = 2.0f * VolumeFogDensity(Entry, Point);
        if (!(M > 0.0f))
            continue;
        const float Alpha = std::min(1.0f, M * Entry.VolColor.W);
        Out.X = std::min(1.0f, M * Entry.VolColor.X + (1.0f - Alpha) * Out.X);
        Out.Y = std::min(1.0f, M * Entry.VolColor.Y + (1.0f - Alpha) * Out.Y);
        Out.Z = std::min(1.0f, M * Entry.VolColor.Z + (1.0f - Alpha) * Out.Z);
        Out.W = std::min(1.0f, Alpha + Out.W);
    }
    return Out;
}
} // namespace

// Timed by the mesh draw, as LightVertex is.
FPlane FLightManager::FogVertex(FPlane& Out, const FVector& Point, uint32_t PolyFlags)
{
    return Out = VertexFog(Point, PolyFlags);
}

bool VerticesTakeFog(uint32_t PolyFlags)
{
    return PolyFlags & PF_VolumetricLit;
}

void FogVertices(FTransVertex* const* Vertices, int32_t Count, uint32_t PolyFlags)
{
    if (!VerticesTakeFog(PolyFlags)) // most actors stand in no fog: skip the per-vertex tests
    {
        for (int32_t i = 0; i < Count; i++)
            Vertices[i]->Fog = FPlane(0.0f, 0.0f, 0.0f, 0.0f);
        return;
    }
    for (int32_t i = 0; i < Count; i++)
        Vertices[i]->Fog = VertexFog(Vertices[i]->ViewPoint, PolyFlags);
}
