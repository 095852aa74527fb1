// JudgeFacesBySixteen, the vertex mesh's sixteen-lane face normals and verdicts, against
// MeshFaceNormal and the back-face rule one triangle at a time: the same normal bits and the same
// visible triangles in the same order, for whole and partial runs of sixteen, both mirror signs
// and the flags that turn culling off. The triangles include a degenerate one, corners beyond a
// side and triangles that only share a side with some of their corners.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

#include "Light/VoLight.h"
#include "Mesh/VoMeshDraw.h"
#include "VoMesh.h"

namespace
{
struct FFaceCase
{
    std::vector<FCompactPoint> Points;
    std::vector<FMeshTri> Triangles;
};

FFaceCase MakeFaces(int32_t Count)
{
    FFaceCase Case;
    uint32_t Seed = 2024;
    auto Next = [&Seed] {
        Seed = Seed * 1103515245u + 12345u;
        return (Seed >> 8) & 0xFFFF;
    };
    for (int32_t i = 0; i < 64; i++)
    {
        const float X = static_cast<float>(Next() % 400) - 200.0f, Y = static_cast<float>(Next() % 400) - 200.0f;
        const uint32_t Code = (i % 2 == 0 ? OUT_Left : 0) | (i % 3 == 0 ? OUT_Top : 0);
        Case.Points.push_back({X * 0.37f, Y * 0.61f, 50.0f + static_cast<float>(Next() % 500), Code});
    }
    for (int32_t t = 0; t < Count; t++)
    {
        FMeshTri Tri;
        for (uint16_t& Corner : Tri.VertexIndex)
            Corner = static_cast<uint16_t>(Next() % 64);
        if (t == 3)
            Tri.VertexIndex[2] = Tri.VertexIndex[0]; // no area: the normal is 0 over the epsilon
        Tri.PolyFlags = t % 6 == 1 ? uint32_t{PF_TwoSided} : t % 6 == 4 ? uint32_t{PF_Invisible} : 0u;
        Case.Triangles.push_back(Tri);
    }
    return Case;
}

bool Visible(const FFaceCase& Case, const FMeshTri& Tri, const FVector& Normal, uint32_t Flags, float Mirror)
{
    const FCompactPoint &A = Case.Points[Tri.VertexIndex[0]], &B = Case.Points[Tri.VertexIndex[1]],
                        &C = Case.Points[Tri.VertexIndex[2]];
    const bool Outside = (A.Code & B.Code & C.Code) != 0;
    const bool Culls = ((Flags | Tri.PolyFlags) & (PF_MeshDraw | PF_TwoSided | PF_Invisible)) == PF_MeshDraw;
    const bool Away = !(Dot(Normal, A.Point()) * Mirror < 0.0f);
    return !Outside && !(Culls && Away);
}

bool SameBits(const FVector& A, const FVector& B)
{
    return std::bit_cast<uint32_t>(A.X) == std::bit_cast<uint32_t>(B.X) &&
           std::bit_cast<uint32_t>(A.Y) == std::bit_cast<uint32_t>(B.Y) &&
           std::bit_cast<uint32_t>(A.Z) == std::bit_cast<uint32_t>(B.Z);
}
} // namespace

TEST(MeshFaces, EveryFaceOfARunOfSixteenIsJudgedAsOneAtATime)
{
    BuildPowerTables(LightInvSqrtMantissa, LightInvSqrtExponent, -0.5); // FastInvSqrt's tables, as Init builds them
    const struct
    {
        int32_t Count;
        uint32_t Flags;
        float Mirror;
    } Cases[] = {{15, PF_MeshDraw, 1.0f}, {16, PF_MeshDraw, 1.0f}, {40, PF_MeshDraw, 1.0f},
                 {48, PF_MeshDraw, -1.0f}, {33, PF_MeshDraw | PF_TwoSided, 1.0f}, {32, 0, 1.0f}};
    for (const auto& Case : Cases)
    {
        SCOPED_TRACE(testing::Message() << Case.Count << " triangles, flags " << Case.Flags << ", mirror "
                                        << Case.Mirror);
        const FFaceCase Faces = MakeFaces(Case.Count);
        std::vector<FVector> Normals(Case.Count, FVector(-1, -1, -1));
        std::vector<int32_t> Shown(Case.Count, -1);
        int32_t ShownCount = 0;
        const int32_t Judged =
            JudgeFacesBySixteen({Faces.Points.data(), Faces.Triangles.data(), Case.Flags, Case.Mirror}, Case.Count,
                                Normals.data(), Shown.data(), ShownCount);
        if (Judged == 0 && Case.Count >= 16)
            GTEST_SKIP() << "no AVX-512: the four-lane path judges every face";
        EXPECT_EQ(Judged, Case.Count / 16 * 16);
        std::vector<int32_t> Expected;
        for (int32_t t = 0; t < Judged; t++)
        {
            const FMeshTri& Tri = Faces.Triangles[t];
            const FVector One = MeshFaceNormal(Faces.Points[Tri.VertexIndex[0]].Point(),
                                               Faces.Points[Tri.VertexIndex[1]].Point(),
                                               Faces.Points[Tri.VertexIndex[2]].Point(), 0.001f);
            EXPECT_TRUE(SameBits(Normals[t], One)) << "triangle " << t;
            if (Visible(Faces, Tri, One, Case.Flags, Case.Mirror))
                Expected.push_back(t);
        }
        for (int32_t t = Judged; t < Case.Count; t++)
            EXPECT_EQ(Normals[t].X, -1.0f) << "triangle " << t << " is left to the caller";
        EXPECT_EQ(std::vector<int32_t>(Shown.begin(), Shown.begin() + ShownCount), Expected);
        if (Judged > 0) // some of each verdict, or the comparison proves little
        {
            EXPECT_GT(Expected.size(), 0u);
            EXPECT_LT(Expected.size(), static_cast<size_t>(Judged));
        }
    }
}

// The sixteen-lane inverse square root makes the exponent's factor instead of reading its
// table: right triangles of legs 2^(j/8) give squared normal lengths of every exponent from
// the epsilon's to past the largest float (infinity), each normal with MeshFaceNormal's bits.
TEST(MeshFaces, NormalsOfEveryLengthTakeTheTablesFactor)
{
    BuildPowerTables(LightInvSqrtMantissa, LightInvSqrtExponent, -0.5);
    FFaceCase Faces;
    for (int32_t j = -32; j < 288; j++)
    {
        const float Leg = std::exp2(static_cast<float>(j) / 8.0f);
        const uint16_t First = static_cast<uint16_t>(Faces.Points.size());
        Faces.Points.push_back({0.0f, 0.0f, 100.0f, 0});
        Faces.Points.push_back({Leg, 0.0f, 100.0f, 0});
        Faces.Points.push_back({0.0f, Leg, 100.0f, 0});
        FMeshTri Tri;
        Tri.VertexIndex[0] = First;
        Tri.VertexIndex[1] = static_cast<uint16_t>(First + 1);
        Tri.VertexIndex[2] = static_cast<uint16_t>(First + 2);
        Faces.Triangles.push_back(Tri);
    }
    const int32_t Count = static_cast<int32_t>(Faces.Triangles.size());
    std::vector<FVector> Normals(Count);
    std::vector<int32_t> Shown(Count);
    int32_t ShownCount = 0;
    if (JudgeFacesBySixteen({Faces.Points.data(), Faces.Triangles.data(), PF_MeshDraw, 1.0f}, Count, Normals.data(),
                            Shown.data(), ShownCount) == 0)
        GTEST_SKIP() << "no AVX-512: the four-lane path judges every face";
    std::vector<bool> Exponents(256);
    for (int32_t t = 0; t < Count; t++)
    {
        const FMeshTri& Tri = Faces.Triangles[t];
        const FVector A = Faces.Points[Tri.VertexIndex[0]].Point(), B = Faces.Points[Tri.VertexIndex[1]].Point(),
                      C = Faces.Points[Tri.VertexIndex[2]].Point();
        const FVector N = Cross(A - B, C - A);
        Exponents[(std::bit_cast<uint32_t>(Dot(N, N) + 0.001f) >> 23) & 0xFF] = true;
        EXPECT_TRUE(SameBits(Normals[t], MeshFaceNormal(A, B, C, 0.001f))) << "legs of 2^(" << t - 32 << "/8)";
    }
    for (uint32_t e = 117; e < 256; e++) // from the epsilon's exponent up, infinity's included
        EXPECT_TRUE(Exponents[e]) << "no length of exponent " << e;
}
