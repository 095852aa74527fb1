// The projection of a mesh draw's lit vertices, four at a time. Each lane takes the same single
// operations as ProjectMeshVertex: the division, the products and the sums in float, the screen
// line as PixelLineOf rounds it (the subtraction in double, the conversion's rounding to even,
// INT32_MIN past 32 bits as appRoundHalfEven gives it) and the same clamp, so the records are
// bit for bit those of one vertex at a time.
#include <immintrin.h>

#include "Mesh/VoMeshDraw.h"

namespace
{
// The clamp of ClampScreen on four lanes: a sign bit gives 0, bits above the limit's the limit.
// Without the sign bit the bits order as signed integers do.
__m128 ClampFour(__m128 Values, float Limit)
{
    const __m128i Bits = _mm_castps_si128(Values);
    const __m128i LimitBits = _mm_set1_epi32(std::bit_cast<int32_t>(Limit));
    const __m128i Above = _mm_cmpgt_epi32(Bits, LimitBits);
    const __m128i Clamped = _mm_or_si128(_mm_and_si128(Above, LimitBits), _mm_andnot_si128(Above, Bits));
    return _mm_castsi128_ps(_mm_andnot_si128(_mm_srai_epi32(Bits, 31), Clamped));
}

// PixelLineOf on four lanes.
__m128i LinesOfFour(__m128 PixelY)
{
    const __m128d Half = _mm_set1_pd(0.5);
    const __m128i Low = _mm_cvtpd_epi32(_mm_sub_pd(_mm_cvtps_pd(PixelY), Half));
    const __m128i High = _mm_cvtpd_epi32(_mm_sub_pd(_mm_cvtps_pd(_mm_movehl_ps(PixelY, PixelY)), Half));
    return _mm_unpacklo_epi64(Low, High);
}

// What ProjectMeshVertex gives four vertices, lane by lane.
struct FFourProjected
{
    alignas(16) float Scales[4], Xs[4], Ys[4];
    alignas(16) int32_t Lines[4];

    void Store(FTransVertex& V, int32_t k) const
    {
        V.ProjScale = Scales[k];
        V.PixelX = Xs[k];
        V.PixelY = Ys[k];
        V.PixelLine = Lines[k];
    }
};

// The frame's projection values, read once before a loop whose stores might change the frame
// for all the compiler knows.
struct FProjection
{
    __m128 Z, CenterX, CenterY;
    float FloatX, FloatY;

    explicit FProjection(const FSceneFrame& Frame)
        : Z(_mm_set1_ps(Frame.Projection.Z)), CenterX(_mm_set1_ps(Frame.PixelCenterX)),
          CenterY(_mm_set1_ps(Frame.PixelCenterY)), FloatX(Frame.FloatX), FloatY(Frame.FloatY)
    {
    }
};

FFourProjected ProjectFour(__m128 X, __m128 Y, __m128 Z, const FProjection& Frame)
{
    const __m128 Scale = _mm_div_ps(Frame.Z, Z);
    const __m128 PixelX = _mm_add_ps(_mm_mul_ps(Scale, X), Frame.CenterX);
    const __m128 PixelY = _mm_add_ps(_mm_mul_ps(Scale, Y), Frame.CenterY);
    FFourProjected Out;
    _mm_store_ps(Out.Scales, Scale);
    _mm_store_ps(Out.Xs, ClampFour(PixelX, Frame.FloatX));
    _mm_store_ps(Out.Ys, ClampFour(PixelY, Frame.FloatY));
    _mm_store_si128(reinterpret_cast<__m128i*>(Out.Lines), LinesOfFour(PixelY));
    return Out;
}

void ProjectFour(FTransVertex* const* V, const FProjection& Frame)
{
    const FFourProjected Out =
        ProjectFour(_mm_setr_ps(V[0]->ViewPoint.X, V[1]->ViewPoint.X, V[2]->ViewPoint.X, V[3]->ViewPoint.X),
                    _mm_setr_ps(V[0]->ViewPoint.Y, V[1]->ViewPoint.Y, V[2]->ViewPoint.Y, V[3]->ViewPoint.Y),
                    _mm_setr_ps(V[0]->ViewPoint.Z, V[1]->ViewPoint.Z, V[2]->ViewPoint.Z, V[3]->ViewPoint.Z), Frame);
    for (int32_t k = 0; k < 4; k++)
        Out.Store(*V[k], k);
}
} // namespace

void ProjectMeshVertices(FTransVertex* const* Vertices, int32_t Count, const FSceneFrame& Frame)
{
    const FProjection Projection(Frame);
    FTransVertex* Lanes[4];
    int32_t Filled = 0;
    for (int32_t i = 0; i < Count; i++)
    {
        if (Vertices[i]->Outcode != 0)
            continue;
        Lanes[Filled++] = Vertices[i];
        if (Filled == 4)
        {
            ProjectFour(Lanes, Projection);
            Filled = 0;
        }
    }
    for (int32_t k = 0; k < Filled; k++)
        ProjectMeshVertex(*Lanes[k], Frame);
}

void ProjectMeshVertexLanes(FTransVertex* const* Vertices, int32_t Count, const FVertexLanes& Lanes,
                            const FSceneFrame& Frame)
{
    const FProjection Projection(Frame);
    for (int32_t i = 0; i < Count; i += 4)
    {
        const FFourProjected Out = ProjectFour(_mm_load_ps(Lanes.P[0] + i), _mm_load_ps(Lanes.P[1] + i),
                                               _mm_load_ps(Lanes.P[2] + i), Projection);
        for (int32_t k = 0; k < 4 && i + k < Count; k++)
            if (Vertices[i + k]->Outcode == 0)
                Out.Store(*Vertices[i + k], k);
    }
}
