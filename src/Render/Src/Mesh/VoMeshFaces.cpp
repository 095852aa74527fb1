// The face normals and verdicts of a vertex mesh's triangles sixteen at a time, on processors
// with AVX-512. Each corner's compact point is loaded whole and the sixteen transposed into
// lanes (a gather of sixteen costs more here than the loads); every lane then takes the single
// operations of MeshFaceNormal and of the back-face test in the same order, so each normal and
// verdict is bit for bit the one-at-a-time result.
#include <immintrin.h>

#include <bit>
#include <cstddef>

#include "Mesh/VoMeshDraw.h"
#include "VoMesh.h"

namespace
{
constexpr uint32_t CULL_BITS = PF_MeshDraw | PF_TwoSided | PF_Invisible;

bool HasAvx512()
{
    static const bool Has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
    return Has;
}

// GCC 12's AVX-512 intrinsics start many results from an undefined register, which it then
// reports as maybe uninitialised: a false report.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// One corner of sixteen triangles as X, Y, Z and out-code lanes. Register k takes the points of
// triangles k, k + 4, k + 8 and k + 12 in its four quarters, each loaded whole; the
// transposition within the quarters then leaves triangle 4j + k in lane 4j + k.
struct FSixteenPoints
{
    __m512 X, Y, Z;
    __m512i Codes;
};

__attribute__((target("avx512f,avx512dq"))) FSixteenPoints LoadCorners(const FCompactPoint* Points,
                                                                       const FMeshTri* Tris, int32_t Corner)
{
    __m512 R[4];
    for (int32_t k = 0; k < 4; k++)
    {
        const auto Load = [&](int32_t t) { return _mm_loadu_ps(&Points[Tris[t].VertexIndex[Corner]].X); };
        const __m256 Low = _mm256_insertf128_ps(_mm256_castps128_ps256(Load(k)), Load(k + 4), 1);
        const __m256 High = _mm256_insertf128_ps(_mm256_castps128_ps256(Load(k + 8)), Load(k + 12), 1);
        R[k] = _mm512_insertf32x8(_mm512_castps256_ps512(Low), High, 1);
    }
    const __m512 T0 = _mm512_unpacklo_ps(R[0], R[1]), T1 = _mm512_unpackhi_ps(R[0], R[1]);
    const __m512 T2 = _mm512_unpacklo_ps(R[2], R[3]), T3 = _mm512_unpackhi_ps(R[2], R[3]);
    return {_mm512_shuffle_ps(T0, T2, 0x44), _mm512_shuffle_ps(T0, T2, 0xEE), _mm512_shuffle_ps(T1, T3, 0x44),
            _mm512_castps_si512(_mm512_shuffle_ps(T1, T3, 0xEE))};
}

// FastInvSqrt of sixteen lanes. The mantissa's table is read by a gather; the exponent's
// factor, (2^(e - 127))^-0.5 as the table holds it, is made from the exponent e instead: a power
// of two, times the float nearest the square root of 2 when e - 127 is odd; infinity for e 0,
// and 0 for e 255 (infinities and NaNs). The test of these draws checks it against the table.
__attribute__((target("avx512f,avx512dq"))) __m512 FastInvSqrt16(__m512 X)
{
    const __m512i Bits = _mm512_castps_si512(X);
    const __m512i Mantissa = _mm512_and_si512(_mm512_srli_epi32(Bits, 13), _mm512_set1_epi32(0x3FF));
    const __m512i Biased = _mm512_and_si512(_mm512_srli_epi32(Bits, 23), _mm512_set1_epi32(0xFF));
    const __m512i Negated = _mm512_sub_epi32(_mm512_set1_epi32(127), Biased); // the factor is 2^(Negated / 2)
    const __mmask16 Odd = _mm512_test_epi32_mask(Negated, _mm512_set1_epi32(1));
    const __m512i Root = _mm512_mask_blend_epi32(Odd, _mm512_set1_epi32(std::bit_cast<int32_t>(1.0f)),
                                                 _mm512_set1_epi32(std::bit_cast<int32_t>(1.41421356f)));
    __m512i Factor = _mm512_add_epi32(Root, _mm512_slli_epi32(_mm512_srai_epi32(Negated, 1), 23));
    Factor = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(Biased, _mm512_setzero_si512()), Factor,
                                     _mm512_set1_epi32(0x7F800000));
    Factor = _mm512_mask_blend_epi32(_mm512_cmpeq_epi32_mask(Biased, _mm512_set1_epi32(0xFF)), Factor,
                                     _mm512_setzero_si512());
    return _mm512_mul_ps(_mm512_i32gather_ps(Mantissa, LightInvSqrtMantissa, 4), _mm512_castsi512_ps(Factor));
}

// Where each of the 48 floats of sixteen (X, Y, Z) records comes from: the first permutation
// of each 16-float block takes X and Y lanes, the second puts the Z lanes in.
struct FInterleave
{
    alignas(64) int32_t XY[3][16];
    alignas(64) int32_t Z[3][16];
};
constexpr FInterleave MakeInterleave()
{
    FInterleave Table{};
    for (int32_t p = 0; p < 48; p++)
    {
        const int32_t Normal = p / 3, Component = p % 3, Block = p / 16, Slot = p % 16;
        Table.XY[Block][Slot] = Component == 1 ? 16 + Normal : Normal;
        Table.Z[Block][Slot] = Component == 2 ? 16 + Normal : Slot;
    }
    return Table;
}
constexpr FInterleave INTERLEAVE = MakeInterleave();

__attribute__((target("avx512f,avx512dq"))) void StoreSixteenNormals(__m512 X, __m512 Y, __m512 Z, FVector* Normals)
{
    float* Out = &Normals->X;
    for (int32_t Block = 0; Block < 3; Block++)
    {
        const __m512 XY = _mm512_permutex2var_ps(X, _mm512_load_si512(INTERLEAVE.XY[Block]), Y);
        _mm512_storeu_ps(Out + 16 * Block, _mm512_permutex2var_ps(XY, _mm512_load_si512(INTERLEAVE.Z[Block]), Z));
    }
}

// The flags of sixteen triangles. The records lie 20 bytes apart, so triangle t's flags are
// word 5t + 3 of the 320 bytes the sixteen fill: five loads, then permutations bring triangles 0
// to 5 from the first two registers, 6 to 12 from the next two and 13 to 15 from the last (each
// by the word's place in its pair, 5t + 3 mod 32). A gather of sixteen costs more.
__attribute__((target("avx512f,avx512dq"))) __m512i LoadFlags(const FMeshTri* Tris)
{
    static_assert(sizeof(FMeshTri) == 20 && offsetof(FMeshTri, PolyFlags) == 12);
    const __m512i Place = _mm512_setr_epi32(3, 8, 13, 18, 23, 28, 1, 6, 11, 16, 21, 26, 31, 4, 9, 14);
    const auto* Bytes = reinterpret_cast<const uint8_t*>(Tris);
    __m512i R[5];
    for (int32_t k = 0; k < 5; k++)
        R[k] = _mm512_loadu_si512(Bytes + 64 * k);
    const __m512i First = _mm512_permutex2var_epi32(R[0], Place, R[1]);
    const __m512i Middle = _mm512_permutex2var_epi32(R[2], Place, R[3]);
    const __m512i Last = _mm512_permutexvar_epi32(Place, R[4]);
    return _mm512_mask_blend_epi32(0xE000, _mm512_mask_blend_epi32(0x1FC0, First, Middle), Last);
}

__attribute__((target("avx512f,avx512dq"))) int32_t JudgeBySixteen(const FFaceInputs& In, int32_t Num,
                                                                   FVector* Normals, int32_t* Visible,
                                                                   int32_t& VisibleCount)
{
    const __m512i Lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i Flags = _mm512_set1_epi32(static_cast<int32_t>(In.Flags));
    const __m512 Mirror = _mm512_set1_ps(In.MirrorSign);
    int32_t t = 0;
    for (; t + 16 <= Num; t += 16)
    {
        const FMeshTri* Tris = In.Triangles + t;
        const FSixteenPoints A = LoadCorners(In.Points, Tris, 0), B = LoadCorners(In.Points, Tris, 1),
                             C = LoadCorners(In.Points, Tris, 2);
        const __m512 Ex = _mm512_sub_ps(A.X, B.X), Ey = _mm512_sub_ps(A.Y, B.Y), Ez = _mm512_sub_ps(A.Z, B.Z);
        const __m512 Fx = _mm512_sub_ps(C.X, A.X), Fy = _mm512_sub_ps(C.Y, A.Y), Fz = _mm512_sub_ps(C.Z, A.Z);
        __m512 Nx = _mm512_sub_ps(_mm512_mul_ps(Ey, Fz), _mm512_mul_ps(Ez, Fy));
        __m512 Ny = _mm512_sub_ps(_mm512_mul_ps(Ez, Fx), _mm512_mul_ps(Ex, Fz));
        __m512 Nz = _mm512_sub_ps(_mm512_mul_ps(Ex, Fy), _mm512_mul_ps(Ey, Fx));
        const __m512 Length = _mm512_add_ps(
            _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(Nx, Nx), _mm512_mul_ps(Ny, Ny)), _mm512_mul_ps(Nz, Nz)),
            _mm512_set1_ps(0.001f));
        const __m512 Inverse = FastInvSqrt16(Length);
        Nx = _mm512_mul_ps(Nx, Inverse);
        Ny = _mm512_mul_ps(Ny, Inverse);
        Nz = _mm512_mul_ps(Nz, Inverse);
        StoreSixteenNormals(Nx, Ny, Nz, Normals + t);
        const __m512 Along =
            _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(Nx, A.X), _mm512_mul_ps(Ny, A.Y)), _mm512_mul_ps(Nz, A.Z));
        const __mmask16 Facing = _mm512_cmp_ps_mask(_mm512_mul_ps(Along, Mirror), _mm512_setzero_ps(), _CMP_LT_OS);
        const __mmask16 Culls = _mm512_cmpeq_epi32_mask(
            _mm512_and_si512(_mm512_or_si512(Flags, LoadFlags(Tris)), _mm512_set1_epi32(CULL_BITS)),
            _mm512_set1_epi32(PF_MeshDraw));
        const __m512i Shared = _mm512_and_si512(_mm512_and_si512(A.Codes, B.Codes), C.Codes);
        const __mmask16 Outside = _mm512_test_epi32_mask(Shared, Shared);
        const __mmask16 Hidden = Outside | (Culls & static_cast<__mmask16>(~Facing));
        const __mmask16 Shown = static_cast<__mmask16>(~Hidden);
        _mm512_mask_compressstoreu_epi32(Visible + VisibleCount, Shown, _mm512_add_epi32(Lanes, _mm512_set1_epi32(t)));
        VisibleCount += __builtin_popcount(Shown);
    }
    return t;
}
#pragma GCC diagnostic pop
} // namespace

int32_t JudgeFacesBySixteen(const FFaceInputs& In, int32_t Num, FVector* Normals, int32_t* Visible,
                            int32_t& VisibleCount)
{
    return HasAvx512() ? JudgeBySixteen(In, Num, Normals, Visible, VisibleCount) : 0;
}
