// The base primitive's answers from its owner's collision cylinder: point and line checks
// and bounding queries on actors made from the fixture package, the stored bounds in their
// archive form, and random segments against a brute-force cylinder in python3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "../FixtureActorSupport.h"
#include "../ToolSupport.h"
#include "FileTestSupport.h"
#include "VoActor.h"
#include "VoPrimitive.h"

namespace
{
constexpr float RADIUS = 10.0f;
constexpr float HEIGHT = 20.0f;

// An upright cylinder of radius 10 and half-height 20 at the origin, and the primitive that
// answers for it.
struct FCylinder
{
    AActor* Owner = MakeFixtureObject<AActor>("Owner");
    UPrimitive* Primitive = MakeFixtureObject<UPrimitive>("Primitive");

    FCylinder()
    {
        Owner->Location = FVector(0.0f, 0.0f, 0.0f);
        Owner->CollisionRadius = RADIUS;
        Owner->CollisionHeight = HEIGHT;
    }
};

void ExpectVector(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-4f)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// A point above the axis whose unit direction from the origin has a Z of exactly Z.
FVector PointWithNormalZ(float Z)
{
    for (float X = 6.9282f; X < 6.9283f; X = std::nextafter(X, 7.0f))
    {
        const FVector Point(X, 0.0f, 4.0f);
        if (Point.SafeNormal().Z == Z)
            return Point;
    }
    ADD_FAILURE() << "no point with a normal Z of " << Z;
    return FVector();
}

struct FPointCase
{
    const char* Name;
    FVector Location;
    FVector Extent;
    bool Hit;
    FVector Normal;
    FVector HitLocation;
};

TEST(CylinderCheck, PointChecksAreStrictAndPlaceCapAndWallHits)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        FCylinder Cylinder;
        const FVector HalfRoot3 = PointWithNormalZ(0.5f);
        const FPointCase Cases[] = {
            {"on the wall", {10, 0, 0}, {}, false, {}, {}},
            {"on the top cap", {0, 0, 20}, {}, false, {}, {}},
            {"on the grown wall", {12, 0, 0}, {2, 0, 0}, false, {}, {}},
            {"Y extent plays no part", {0, 12, 0}, {0, 5, 0}, false, {}, {}},
            {"inside by the wall", {9, 0, 5}, {}, true, FVector(9, 0, 5).SafeNormal(), {0, 0, 5}},
            {"box by the wall", {11, 0, 0}, {2, 2, 2}, true, {1, 0, 0}, {-2, 0, 0}},
            {"box under the cap", {3, 4, 18}, {1, 1, 3}, true, FVector(3, 4, 18).SafeNormal(), {3, 4, -3}},
            {"below the bottom", {0, 0, -19}, {1, 1, 2}, true, {0, 0, -1}, {0, 0, -2}},
            {"normal Z of 0.5 is the wall", HalfRoot3, {1, 1, 1}, true, HalfRoot3.SafeNormal(), {-1, 0, HalfRoot3.Z}},
        };
        for (const FPointCase& Case : Cases)
        {
            SCOPED_TRACE(Case.Name);
            FCollisionHit Hit;
            Hit.Time = 0.25f;
            Hit.Primitive = Cylinder.Primitive;
            ASSERT_EQ(Cylinder.Primitive->PointCheck(Hit, Cylinder.Owner, Case.Location, Case.Extent, 0),
                      Case.Hit ? 0 : 1);
            if (!Case.Hit)
                continue;
            EXPECT_EQ(Hit.Actor, Cylinder.Owner);
            ExpectVector(Hit.Normal, Case.Normal);
            ExpectVector(Hit.Location, Case.HitLocation);
            EXPECT_EQ(Hit.Time, 0.25f);
            EXPECT_EQ(Hit.Primitive, Cylinder.Primitive);
        }
        FCollisionHit Hit;
        EXPECT_EQ(Cylinder.Primitive->PointCheck(Hit, nullptr, FVector(), FVector(), 0), 1);
        // A normal Z just past 0.5 takes the cap: the hit drops to the owner's height.
        const FVector Steeper(HalfRoot3.X - 0.01f, 0.0f, HalfRoot3.Z);
        ASSERT_EQ(Cylinder.Primitive->PointCheck(Hit, Cylinder.Owner, Steeper, FVector(1, 1, 1), 0), 0);
        ExpectVector(Hit.Location, FVector(Steeper.X, 0.0f, -1.0f));
    });
}

// Normal is the hit's, or on a miss what the record's normal holds afterwards: unchanged
// (zero) unless a cap or the wall was crossed before the miss was known.
struct FLineCase
{
    const char* Name;
    FVector Start;
    FVector End;
    FVector Extent;
    bool Hit;
    float Time;
    FVector Normal;
};

TEST(CylinderCheck, LineChecksEnterThroughCapsAndWall)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        FCylinder Cylinder;
        const FLineCase Cases[] = {
            {"inside, moving in", {5, 0, 0}, {-5, 0, 0}, {}, true, 0.0f, {1, 0, 0}},
            {"inside, moving out", {5, 0, 0}, {15, 0, 0}, {}, false, 0, {}},
            {"inside, along the wall", {5, 0, 0}, {5, 10, 0}, {}, false, 0, {}},
            {"tangent to the wall", {-20, 10, 0}, {20, 10, 0}, {}, false, 0, {0, 1, 0}},
            {"down through the top cap", {0, 0, 50}, {0, 0, -50}, {}, true, 0.299f, {0, 0, 1}},
            {"up through the bottom cap", {0, 0, -50}, {0, 0, 50}, {}, true, 0.299f, {0, 0, -1}},
            {"cap entry within the back-off", {0, 0, 20.05f}, {0, 0, -79.95f}, {}, true, 0.0f, {0, 0, 1}},
            {"through the wall", {-30, 0, 0}, {30, 0, 0}, {}, true, 1.0f / 3.0f - 0.001f, {-1, 0, 0}},
            {"box through the grown wall", {-30, 0, 0}, {30, 0, 0}, {5, 5, 5}, true, 0.249f, {-1, 0, 0}},
            {"box over the grown cap", {-30, 0, 26}, {30, 0, 26}, {5, 5, 5}, false, 0, {}},
            {"ends before the wall", {-30, 0, 0}, {-15, 0, 0}, {}, false, 0, {}},
            {"passes beside", {-30, 11, 0}, {30, 11, 0}, {}, false, 0, {}},
            {"vertical beside the axis", {11, 0, 50}, {11, 0, -50}, {}, false, 0, {}},
            // Down through the top cap's plane on a line that passes 10.47 from the axis.
            {"through the cap's plane beside the wall", {-20, 9, 30}, {20, 12, -30}, {}, false, 0, {0, 0, 1}},
            // Rising so steeply that it leaves through the top (at 2/9) before it reaches the
            // wall (at 1/3).
            {"over the top before the wall", {-30, 0, 0}, {30, 0, 90}, {}, false, 0, {-1, 0, 0}},
        };
        for (const FLineCase& Case : Cases)
        {
            SCOPED_TRACE(Case.Name);
            FCollisionHit Hit;
            Hit.Primitive = Cylinder.Primitive;
            const FCollisionHit Before = Hit;
            ASSERT_EQ(Cylinder.Primitive->LineCheck(Hit, Cylinder.Owner, Case.End, Case.Start, Case.Extent, 0),
                      Case.Hit ? 0 : 1);
            if (!Case.Hit)
            {
                // A miss leaves the record as it was but for the normal it found.
                EXPECT_EQ(Hit.Primitive, Before.Primitive);
                EXPECT_EQ(Hit.Time, Before.Time);
                ExpectVector(Hit.Normal, Case.Normal, 0.0f);
                continue;
            }
            EXPECT_EQ(Hit.Actor, Cylinder.Owner);
            EXPECT_EQ(Hit.Primitive, nullptr);
            EXPECT_NEAR(Hit.Time, Case.Time, 1e-5f);
            ExpectVector(Hit.Normal, Case.Normal);
            ExpectVector(Hit.Location, Case.Start + (Case.End - Case.Start) * Hit.Time);
        }
        FCollisionHit Hit;
        EXPECT_EQ(Cylinder.Primitive->LineCheck(Hit, nullptr, FVector(0, 0, -50), FVector(0, 0, 50), FVector(), 0),
                  1);
    });
}

TEST(CylinderCheck, BoundsAreTheOwnersCylinderOrTheStoredOnes)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        FCylinder Cylinder;
        Cylinder.Owner->Location = FVector(1, 2, 3);
        for (const FBox& Box : {Cylinder.Primitive->GetCollisionBoundingBox(Cylinder.Owner),
                                Cylinder.Primitive->GetRenderBoundingBox(Cylinder.Owner, 1)})
        {
            ExpectVector(Box.Min, FVector(-10, -9, -18), 0.0f);
            ExpectVector(Box.Max, FVector(12, 13, 24), 0.0f);
            EXPECT_EQ(Box.IsValid, 1);
        }
        const FSphere Sphere = Cylinder.Primitive->GetRenderBoundingSphere(Cylinder.Owner);
        ExpectVector(Sphere, FVector(1, 2, 3), 0.0f);
        EXPECT_EQ(Sphere.W, static_cast<float>(std::sqrt(500.0)));

        UPrimitive* Stored = Cylinder.Primitive;
        Stored->BoundingBox.Min = FVector(-1, -2, -3);
        Stored->BoundingBox.IsValid = 1;
        Stored->BoundingSphere.W = 7.0f;
        EXPECT_EQ(Stored->GetCollisionBoundingBox(nullptr).Min.Z, -3.0f);
        EXPECT_EQ(Stored->GetRenderBoundingBox(nullptr, 0).IsValid, 1);
        EXPECT_EQ(Stored->GetRenderBoundingSphere(nullptr).W, 7.0f);
    });
}

// A new primitive's bounds are zero whatever its template holds; they travel as 25 bytes of
// box and a sphere whose radius only packages above version 61 carry.
TEST(CylinderCheck, StoredBoundsStartZeroAndLoadWithoutARadiusAtVersion61)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        UPrimitive* Template = MakeFixtureObject<UPrimitive>("Template");
        Template->BoundingBox.Max = FVector(4, 5, 6);
        Template->BoundingBox.IsValid = 1;
        Template->BoundingSphere = FSphere();
        Template->BoundingSphere.W = 9.0f;
        UPrimitive* Made = MakeFixtureObject<UPrimitive>("Made", Template);
        EXPECT_EQ(Made->BoundingBox.Max.X, 0.0f);
        EXPECT_EQ(Made->BoundingBox.IsValid, 0);
        EXPECT_EQ(Made->BoundingSphere.W, 0.0f);

        int32_t Sizes[2] = {};
        for (const int32_t Version : {61, 62})
        {
            SCOPED_TRACE(Version);
            FObjectArchive Ar(Version);
            Template->Serialize(Ar);
            Sizes[Version - 61] = static_cast<int32_t>(Ar.Bytes.size());
            Ar.StartLoading();
            UPrimitive* Loaded = MakeFixtureObject<UPrimitive>(Version == 61 ? "Old" : "New");
            Loaded->BoundingSphere.W = 3.0f;
            Loaded->Serialize(Ar);
            EXPECT_EQ(Loaded->BoundingBox.Max.Z, 6.0f);
            EXPECT_EQ(Loaded->BoundingBox.IsValid, 1);
            EXPECT_EQ(Loaded->BoundingSphere.W, Version == 61 ? 3.0f : 9.0f);
        }
        EXPECT_EQ(Sizes[1] - Sizes[0], 4);
    });
}

// What the python3 tool says about a file of cases: nothing when every case fits.
std::string RunOracle(const std::filesystem::path& Cases)
{
    return RunTool("cylinder_oracle.py", "\"" + Cases.string() + "\"");
}

// One line of the cases file: the cylinder (location, radius, half-height), the box's X and Z
// half-sizes (its Y equals its X), start, end, and the answer: hit, time and normal.
void WriteCase(std::FILE* Out, const AActor& Owner, const FVector& Extent, const FVector& Start, const FVector& End,
               UBOOL Missed, const FCollisionHit& Hit)
{
    const float Numbers[] = {Owner.Location.X, Owner.Location.Y, Owner.Location.Z, Owner.CollisionRadius,
                             Owner.CollisionHeight, Extent.X, Extent.Z, Start.X, Start.Y, Start.Z, End.X, End.Y,
                             End.Z};
    for (const float Number : Numbers)
        std::fprintf(Out, "%.9g ", Number);
    std::fprintf(Out, "%d %.9g %.9g %.9g %.9g\n", Missed ? 0 : 1, Hit.Time, Hit.Normal.X, Hit.Normal.Y, Hit.Normal.Z);
}

// Random cylinders, boxes and segments; tests/tools/cylinder_oracle.py samples every segment
// finely against the grown cylinder and checks each answer outside its tolerance bands.
TEST(CylinderCheck, RandomSegmentsAgreeWithABruteForceCylinder)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        FCylinder Cylinder;
        AActor* Owner = Cylinder.Owner;
        std::mt19937 Random(27);
        std::uniform_real_distribution<float> Unit(-1.0f, 1.0f);
        const auto Near = [&](float Spread) {
            return Owner->Location + FVector(Unit(Random), Unit(Random), Unit(Random)) * Spread;
        };
        FFileTestFolder Folder;
        const std::filesystem::path Cases = Folder / "segments.txt";
        std::FILE* Out = std::fopen(Cases.c_str(), "w");
        ASSERT_NE(Out, nullptr);
        for (int32_t i = 0; i < 3000; i++)
        {
            Owner->Location = FVector(500 * Unit(Random), 500 * Unit(Random), 500 * Unit(Random));
            Owner->CollisionRadius = 55 + 45 * Unit(Random);
            Owner->CollisionHeight = 55 + 45 * Unit(Random);
            // A third are rays; the boxes' Y half-size equals their X, as the wall only sees X.
            const float Side = i % 3 == 0 ? 0.0f : 15 + 15 * Unit(Random);
            const FVector Extent(Side, Side, i % 3 == 0 ? 0.0f : 15 + 15 * Unit(Random));
            const float Reach = 2.0f * (Owner->CollisionRadius + Owner->CollisionHeight);
            // A quarter start inside the cylinder, a tenth run vertically.
            const FVector Start =
                Near(i % 4 == 0 ? 0.5f * std::fmin(Owner->CollisionRadius, Owner->CollisionHeight) : Reach);
            FVector End = Near(Reach);
            if (i % 10 == 1)
                End = FVector(Start.X, Start.Y, End.Z);
            FCollisionHit Hit;
            const UBOOL Missed = Cylinder.Primitive->LineCheck(Hit, Owner, End, Start, Extent, 0);
            WriteCase(Out, *Owner, Extent, Start, End, Missed, Hit);
        }
        std::fclose(Out);
        EXPECT_EQ(RunOracle(Cases), "");
    });
}
}
