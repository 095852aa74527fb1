// Polygon operations of brushes: halves, cuts by a plane (recomputed by python3 on random
// convex polygons), transforms, and the normalisation of a vector.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "FileTestSupport.h"
#include "ObjectTestSupport.h"
#include "ToolSupport.h"
#include "VoPolys.h"

namespace
{
// A polygon whose vertex i is (i, 10 i, 0), with fields the operations must keep.
FPoly Numbered(int32_t Count)
{
    FPoly Poly;
    Poly.NumVertices = Count;
    for (int32_t i = 0; i < Count && i < FPoly::MAX_VERTICES; i++)
        Poly.Vertices[i] = FVector(static_cast<float>(i), 10.0f * i, 0.0f);
    Poly.Base = FVector(1, 2, 3);
    Poly.Normal = FVector(0, 0, 1);
    Poly.PolyFlags = 0x40;
    Poly.iPolyLink = 7;
    Poly.PanU = 5;
    return Poly;
}

// The vertices' numbers (their X) in order.
std::vector<int32_t> Order(const FPoly& Poly)
{
    std::vector<int32_t> Numbers;
    for (int32_t i = 0; i < Poly.NumVertices; i++)
        Numbers.push_back(static_cast<int32_t>(Poly.Vertices[i].X));
    return Numbers;
}

// A polygon in the plane z = 0 whose vertices lie at the given heights above (Z) the plane
// x = 0, so a cut by that plane sees those distances.
FPoly AtDistances(const std::vector<float>& Distances)
{
    FPoly Poly;
    Poly.NumVertices = static_cast<int32_t>(Distances.size());
    for (int32_t i = 0; i < Poly.NumVertices; i++)
        Poly.Vertices[i] = FVector(Distances[i], static_cast<float>(i), 0.0f);
    return Poly;
}
const FPlane PLANE_X(1, 0, 0, 0);

TEST(Polygon, SplitInHalfSharesTheEdgeFromTheMiddleVertexToTheFirst)
{
    struct FCase
    {
        int32_t Count;
        std::vector<int32_t> Kept, Other;
    };
    const FCase Cases[] = {
        {4, {0, 1, 2}, {2, 3, 0}},
        {5, {0, 1, 2}, {2, 3, 4, 0}},
        {14, {0, 1, 2, 3, 4, 5, 6, 7}, {7, 8, 9, 10, 11, 12, 13, 0}},
        {16, {0, 1, 2, 3, 4, 5, 6, 7, 8}, {8, 9, 10, 11, 12, 13, 14, 15, 0}},
    };
    for (const FCase& Case : Cases)
    {
        FPoly Poly = Numbered(Case.Count), Other;
        Poly.SplitInHalf(Other);
        EXPECT_EQ(Order(Poly), Case.Kept) << Case.Count;
        EXPECT_EQ(Order(Other), Case.Other) << Case.Count;
        for (const FPoly* Half : {&Poly, &Other})
        {
            EXPECT_EQ(Half->PolyFlags, 0x80000040u);
            EXPECT_EQ(Half->iPolyLink, 7);
            EXPECT_EQ(Half->PanU, 5);
            EXPECT_EQ(Half->Base.Z, 3.0f);
        }
    }
}

TEST(Polygon, SplitInHalfOfTooFewOrTooManyVerticesIsFatal)
{
    FThrowingErrorDevice Error;
    FOutputDeviceError* const SavedError = GError;
    GError = &Error;
    for (const int32_t Count : {3, 17})
    {
        FPoly Poly = Numbered(Count), Other;
        EXPECT_EQ(FatalErrorOf([&] { Poly.SplitInHalf(Other); }),
                  "FPoly::SplitInHalf: " + std::to_string(Count) + " Vertices");
    }
    GError = SavedError;
}

TEST(Polygon, SplitByPlaneCountsOnlyVerticesBeyondTheTolerance)
{
    struct FCase
    {
        std::vector<float> Distances;
        int32_t Side;
    };
    const FCase Cases[] = {
        {{0.2f, -0.2f, 0.25f, -0.25f}, FPoly::SP_Coplanar}, // within 0.25, whatever the sides
        {{0.2f, -0.3f, -0.3f}, FPoly::SP_Back},
        {{0.3f, -0.2f, 0.0f}, FPoly::SP_Front},
        {{0.3f, -0.3f, 0.0f}, FPoly::SP_Split},
        {{}, FPoly::SP_Coplanar},
    };
    for (const FCase& Case : Cases)
    {
        FPoly Front, Back;
        Front.NumVertices = Back.NumVertices = 9;
        EXPECT_EQ(AtDistances(Case.Distances).SplitByPlane(PLANE_X, &Front, &Back), Case.Side)
            << Case.Distances.size();
        EXPECT_EQ(Case.Side == FPoly::SP_Split ? 4 : 9, Front.NumVertices) << "parts are cut only when split";
    }
    FPoly Unchanged = AtDistances({5, -5, 5});
    EXPECT_EQ(Unchanged.SplitByPlane(PLANE_X, nullptr, nullptr), FPoly::SP_Split);
}

// A square with corners at x = +-2 cut at x = 0: each part gets the two crossings and its own
// corners, in winding order, with the cut polygon's plane and flags and nothing else.
TEST(Polygon, SplitByPlaneCutsASpanningPolygonIntoBothParts)
{
    FPoly Square;
    Square.NumVertices = 4;
    Square.Vertices[0] = FVector(-2, -1, 0);
    Square.Vertices[1] = FVector(2, -1, 0);
    Square.Vertices[2] = FVector(2, 1, 0);
    Square.Vertices[3] = FVector(-2, 1, 0);
    Square.Base = FVector(-2, -1, 0);
    Square.Normal = FVector(0, 0, 1);
    Square.PolyFlags = 0x21;
    Square.iSurfLink = 4;
    FPoly Front, Back;
    Front.iSurfLink = Back.iSurfLink = -1;
    ASSERT_EQ(Square.SplitByPlane(PLANE_X, &Front, &Back), FPoly::SP_Split);
    const auto Points = [](const FPoly& Poly) {
        std::vector<std::pair<float, float>> Result;
        for (int32_t i = 0; i < Poly.NumVertices; i++)
            Result.push_back({Poly.Vertices[i].X, Poly.Vertices[i].Y});
        return Result;
    };
    using FPoints = std::vector<std::pair<float, float>>;
    EXPECT_EQ(Points(Front), (FPoints{{0, -1}, {2, -1}, {2, 1}, {0, 1}}));
    EXPECT_EQ(Points(Back), (FPoints{{-2, -1}, {0, -1}, {0, 1}, {-2, 1}}));
    for (const FPoly* Part : {&Front, &Back})
    {
        EXPECT_EQ(Part->PolyFlags, 0x21u);
        EXPECT_EQ(Part->Normal.Z, 1.0f);
        EXPECT_EQ(Part->Base.X, -2.0f);
        EXPECT_EQ(Part->iSurfLink, -1);
    }
}

// A regular 16-gon with one corner behind the plane: the front part would need 17 vertices,
// more than a polygon holds, and comes back empty; the back part is the cut-off corner.
TEST(Polygon, SplitByPlaneLeavesAPartThatWouldNeedMoreThanSixteenVerticesEmpty)
{
    FPoly Gon;
    Gon.NumVertices = 16;
    for (int32_t i = 0; i < 16; i++)
    {
        const double Angle = 2.0 * 3.14159265358979 * i / 16;
        Gon.Vertices[i] = FVector(static_cast<float>(100 * std::cos(Angle)), static_cast<float>(100 * std::sin(Angle)), 0);
    }
    FPoly Front, Back;
    ASSERT_EQ(Gon.SplitByPlane(FPlane(-1, 0, 0, -95), &Front, &Back), FPoly::SP_Split);
    EXPECT_EQ(Front.NumVertices, 0);
    EXPECT_EQ(Back.NumVertices, 3);
    EXPECT_EQ(Back.Vertices[1].X, 100.0f);
}

// Random convex polygons of 3 to 16 vertices in random planes, cut by random planes through
// their neighbourhood; tests/tools/split_poly_oracle.py recomputes every side and both parts.
TEST(Polygon, SplitByPlaneAgreesWithPython)
{
    std::mt19937 Random(56);
    std::uniform_real_distribution<float> Unit(-1.0f, 1.0f);
    const auto RandomVector = [&](float Spread) {
        return FVector(Unit(Random), Unit(Random), Unit(Random)) * Spread;
    };
    FFileTestFolder Folder;
    const std::filesystem::path Cases = Folder / "splits.txt";
    std::FILE* Out = std::fopen(Cases.c_str(), "w");
    ASSERT_NE(Out, nullptr);
    const auto Write = [Out](const FPoly& Poly) {
        std::fprintf(Out, " %d", Poly.NumVertices);
        for (int32_t i = 0; i < Poly.NumVertices; i++)
            std::fprintf(Out, " %.9g %.9g %.9g", Poly.Vertices[i].X, Poly.Vertices[i].Y, Poly.Vertices[i].Z);
    };
    for (int32_t Case = 0; Case < 2000; Case++)
    {
        // A circle's points at sorted angles, in the plane of two random directions.
        const FVector Centre = RandomVector(1000.0f);
        const FVector U = RandomVector(1.0f).SafeNormal();
        FVector V = RandomVector(1.0f);
        V = (V - U * (V.X * U.X + V.Y * U.Y + V.Z * U.Z)).SafeNormal();
        const float Radius = 5.0f + 200.0f * std::fabs(Unit(Random));
        FPoly Poly;
        Poly.NumVertices = 3 + Case % 14;
        std::vector<float> Angles;
        for (int32_t i = 0; i < Poly.NumVertices; i++)
            Angles.push_back(3.14159265f * Unit(Random));
        std::sort(Angles.begin(), Angles.end());
        for (int32_t i = 0; i < Poly.NumVertices; i++)
            Poly.Vertices[i] = Centre + U * (Radius * std::cos(Angles[i])) + V * (Radius * std::sin(Angles[i]));
        FVector Normal = RandomVector(1.0f).SafeNormal();
        const FVector Through = Centre + RandomVector(Case % 5 == 0 ? 0.2f : Radius);
        const FPlane Plane(Normal, Through.X * Normal.X + Through.Y * Normal.Y + Through.Z * Normal.Z);
        FPoly Front, Back;
        const int32_t Side = Poly.SplitByPlane(Plane, &Front, &Back);
        Write(Poly);
        std::fprintf(Out, " %.9g %.9g %.9g %.9g %d", Plane.X, Plane.Y, Plane.Z, Plane.W, Side);
        if (Side == FPoly::SP_Split)
        {
            Write(Front);
            Write(Back);
        }
        std::fprintf(Out, "\n");
    }
    std::fclose(Out);
    EXPECT_EQ(RunTool("split_poly_oracle.py", "\"" + Cases.string() + "\""), "");
}

// A turn of a quarter about Z, with Base and the vertices taken 10 along X first and put 100
// up Z after.
TEST(Polygon, TransformByReversesTheWindingOnlyForANegativeOrientation)
{
    FModelCoords Coords;
    Coords.PointXform = FCoords(FVector(50, 50, 50), FVector(0, 1, 0), FVector(-1, 0, 0), FVector(0, 0, 1));
    Coords.VectorXform = Coords.PointXform;
    for (const float Orientation : {-1.0f, 0.0f, 1.0f})
    {
        FPoly Poly = Numbered(5);
        Poly.TextureU = FVector(1, 0, 0);
        Poly.Normal = FVector(0, 2, 0);
        Poly.TransformBy(Coords, FVector(10, 0, 0), FVector(0, 0, 100), Orientation);
        // Vertex i: (i - 10, 10 i, 0) turned to (10 i, 10 - i, 0), then raised; the origin unused.
        std::vector<int32_t> Expected = {0, 1, 2, 3, 4};
        if (Orientation < 0)
            Expected = {4, 3, 2, 1, 0};
        for (int32_t i = 0; i < 5; i++)
        {
            const float Was = static_cast<float>(Expected[i]);
            EXPECT_EQ(Poly.Vertices[i].X, 10.0f * Was) << Orientation;
            EXPECT_EQ(Poly.Vertices[i].Y, 10.0f - Was) << Orientation;
            EXPECT_EQ(Poly.Vertices[i].Z, 100.0f) << Orientation;
        }
        EXPECT_EQ(Poly.Base.X, 2.0f);
        EXPECT_EQ(Poly.Base.Y, 9.0f);
        EXPECT_EQ(Poly.Base.Z, 103.0f);
        EXPECT_EQ(Poly.TextureU.Y, -1.0f) << "vectors skip PreSubtract and PostAdd";
        EXPECT_EQ(Poly.TextureU.Z, 0.0f);
        EXPECT_EQ(Poly.Normal.X, 1.0f) << "renormalised";
        EXPECT_EQ(Poly.Normal.Y, 0.0f);
    }
}

TEST(Polygon, NormalizeLeavesAVectorTooShortToScale)
{
    struct FCase
    {
        FVector In, Out;
        bool bDone;
    };
    const FCase Cases[] = {
        {FVector(3, 4, 0), FVector(0.6f, 0.8f, 0), true},
        {FVector(0, 0, -0.001f), FVector(0, 0, -1), true},
        {FVector(0.00005f, 0, 0), FVector(0.00005f, 0, 0), false}, // squared length below 1e-8
        {FVector(), FVector(), false},
    };
    for (const FCase& Case : Cases)
    {
        FVector V = Case.In;
        EXPECT_EQ(V.Normalize(), Case.bDone) << Case.In.X;
        EXPECT_FLOAT_EQ(V.X, Case.Out.X);
        EXPECT_FLOAT_EQ(V.Y, Case.Out.Y);
        EXPECT_FLOAT_EQ(V.Z, Case.Out.Z);
    }
}
}
