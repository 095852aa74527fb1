// Point, line, clear-line and zone queries of BSP models made by the test builder: the
// tolerance bands and back-offs of rays and boxes, push-outs, zones on planes, models in an
// owner's space, and random rays against a brute-force oracle in python3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "../ToolSupport.h"
#include "FileTestSupport.h"
#include "Geometry/VoBspHull.h"
#include "VoActor.h"
#include "VoModel.h"
#include "VoZoneClasses.h"

namespace
{
void ExpectVector(const FVector& Actual, const FVector& Expected, float Tolerance = 1e-3f)
{
    EXPECT_NEAR(Actual.X, Expected.X, Tolerance);
    EXPECT_NEAR(Actual.Y, Expected.Y, Tolerance);
    EXPECT_NEAR(Actual.Z, Expected.Z, Tolerance);
}

// The node whose plane is the axis-aligned plane with this normal and coordinate.
int32_t NodeOfPlane(const UModel& Model, const FVector& Normal, float At)
{
    for (int32_t i = 0; i < Model.Nodes.Num(); i++)
    {
        const FPlane& P = Model.Nodes(i).Plane;
        if (P.X == Normal.X && P.Y == Normal.Y && P.Z == Normal.Z && P.W == At * (Normal.X + Normal.Y + Normal.Z))
            return i;
    }
    ADD_FAILURE() << "no such node";
    return -1;
}

UModel* RoomModel(const char* Name, const FBspRoom& Room)
{
    UModel* Model = MakeFixtureObject<UModel>(Name);
    BuildRoomModel(*Model, Room);
    return Model;
}

// One plane through the origin facing up: solid below, empty above.
UModel* FloorModel()
{
    UModel* Model = MakeFixtureObject<UModel>("Floor");
    FBox Box;
    Box.Min = FVector(-100, -100, -100);
    Box.Max = FVector(100, 100, 0);
    BuildConvexSolidModel(*Model, {FPlane(0, 0, 1, 0)}, Box);
    return Model;
}

FRESH_ENGINE_TEST(BspTrace, ModelWithoutNodesAnswersItsOutside)
{
    UModel* Model = MakeFixtureObject<UModel>("Empty");
    const FVector Extents[] = {FVector(), FVector(4, 4, 4)};
    for (const int32_t Outside : {1, 0})
    {
        Model->RootOutside = Outside;
        for (const FVector& Extent : Extents)
        {
            FCollisionHit Hit(0.75f);
            Hit.Item = 9;
            EXPECT_EQ(Model->PointCheck(Hit, nullptr, FVector(1, 2, 3), Extent, 0), Outside);
            EXPECT_EQ(Hit.Primitive, Model);
            FCollisionHit Line(0.75f);
            Line.Item = 9;
            EXPECT_EQ(Model->LineCheck(Line, nullptr, FVector(9, 0, 0), FVector(), Extent, 0), Outside);
            EXPECT_EQ(Line.Time, 0.75f); // the record is left alone
            EXPECT_EQ(Line.Item, 9);
        }
        EXPECT_EQ(Model->LineClear(FVector(), FVector(5, 5, 5)), Outside);
    }
}

FRESH_ENGINE_TEST(BspTrace, PointsFindTheirSideAndLeaf)
{
    UModel* Model = RoomModel("Room", PillarRoom());
    struct FCase
    {
        const char* Name;
        FVector Point;
        UBOOL Clear;
    } Cases[] = {
        {"room", {100, 100, 0}, 1}, {"pillar", {0, 0, 0}, 0}, {"wall", {300, 0, 0}, 0},
        {"on the wall is solid", {256, 0, 0}, 0}, {"just inside the wall", {255.99f, 0, 0}, 1},
    };
    for (const FCase& Case : Cases)
    {
        SCOPED_TRACE(Case.Name);
        FCollisionHit Hit;
        EXPECT_EQ(Model->PointCheck(Hit, nullptr, Case.Point, FVector(), 0), Case.Clear);
        // The leaf code: the last node twice, plus 1 for its front side.
        ASSERT_GE(Hit.Item, 0);
        const FBspNode& Last = Model->Nodes(Hit.Item / 2);
        EXPECT_EQ(Hit.Item % 2 ? Last.Front : Last.Back, -1);
        EXPECT_EQ(Hit.Location.X, Case.Point.X);
    }
}

FRESH_ENGINE_TEST(BspTrace, RaysBackOffHalfAUnitWithinTheirBand)
{
    UModel* Model = RoomModel("Room", BoxRoom());
    const int32_t Wall = NodeOfPlane(*Model, FVector(-1, 0, 0), 256);
    FCollisionHit Hit;
    ASSERT_EQ(Model->LineCheck(Hit, nullptr, FVector(300, 0, 0), FVector(), FVector(), 0), 0);
    EXPECT_NEAR(Hit.Time, 255.5f / 300, 1e-6f);
    ExpectVector(Hit.Location, FVector(255.5f, 0, 0));
    ExpectVector(Hit.Normal, FVector(-1, 0, 0));
    EXPECT_EQ(Hit.Item, Wall);
    EXPECT_EQ(Hit.Primitive, Model);
    // An end within 0.001 of the plane counts as in front of it.
    FCollisionHit Band;
    EXPECT_EQ(Model->LineCheck(Band, nullptr, FVector(256.0005f, 0, 0), FVector(), FVector(), 0), 1);
    EXPECT_EQ(Model->LineCheck(Band, nullptr, FVector(256.01f, 0, 0), FVector(), FVector(), 0), 0);
    // A zero-length ray hits nothing, even in solid space.
    FCollisionHit Still;
    EXPECT_EQ(Model->LineCheck(Still, nullptr, FVector(300, 0, 0), FVector(300, 0, 0), FVector(), 0), 1);
    EXPECT_EQ(Model->LineCheck(Still, nullptr, FVector(300, 0, 0), FVector(300, 0, 0), FVector(2, 2, 2), 0), 1);
}

FRESH_ENGINE_TEST(BspTrace, RayStartingInSolidPassesOnlyWithTheFlag)
{
    UModel* Model = RoomModel("Room", BoxRoom());
    FCollisionHit Passing;
    EXPECT_EQ(Model->LineCheck(Passing, nullptr, FVector(), FVector(400, 0, 0), FVector(), NF_BoxOccluded), 1);
    FCollisionHit Hit;
    ASSERT_EQ(Model->LineCheck(Hit, nullptr, FVector(), FVector(400, 0, 0), FVector(), 0), 0);
    EXPECT_EQ(Hit.Time, 0.0f);
    EXPECT_EQ(Hit.Item, 0); // the root: no plane crossed yet
    ExpectVector(Hit.Location, FVector(400, 0, 0));
    // Leaving solid space into the room and hitting the far wall still hits with the flag.
    FCollisionHit Far;
    ASSERT_EQ(Model->LineCheck(Far, nullptr, FVector(-300, 0, 0), FVector(400, 0, 0), FVector(), NF_BoxOccluded), 0);
    EXPECT_NEAR(Far.Location.X, -255.5f, 1e-3f);
}

FRESH_ENGINE_TEST(BspTrace, SweptBoxesBackOffATenthAndMissAtExactlyOne)
{
    UModel* Model = RoomModel("Room", BoxRoom());
    const int32_t Wall = NodeOfPlane(*Model, FVector(-1, 0, 0), 256);
    const FVector Extent(10, 10, 10);
    FCollisionHit Hit;
    ASSERT_EQ(Model->LineCheck(Hit, nullptr, FVector(300, 0, 0), FVector(), Extent, 0), 0);
    EXPECT_NEAR(Hit.Time, (246.0f - 0.1f) / 300, 1e-6f);
    ExpectVector(Hit.Location, FVector(245.9f, 0, 0));
    ExpectVector(Hit.Normal, FVector(-1, 0, 0));
    EXPECT_EQ(Hit.Item, Wall);
    EXPECT_EQ(Hit.Actor, nullptr);
    // Stopping 0.05 short of touching still hits, a little before the end; 0.2 short, the
    // backed-off time is exactly 1.0: no hit.
    FCollisionHit Near;
    ASSERT_EQ(Model->LineCheck(Near, nullptr, FVector(245.95f, 0, 0), FVector(), Extent, 0), 0);
    EXPECT_LT(Near.Time, 1.0f);
    FCollisionHit Short;
    EXPECT_EQ(Model->LineCheck(Short, nullptr, FVector(245.8f, 0, 0), FVector(), Extent, 0), 1);
    EXPECT_EQ(Short.Time, 1.0f);
    // A box that moves freely inside the room.
    FCollisionHit Free;
    EXPECT_EQ(Model->LineCheck(Free, nullptr, FVector(100, 100, 0), FVector(), Extent, 0), 1);
}

FRESH_ENGINE_TEST(BspTrace, BoxPointCheckPushesOutAlongTheLeastPenetration)
{
    UModel* Model = RoomModel("Room", BoxRoom());
    AActor* Owner = MakeFixtureObject<AActor>("Owner");
    const int32_t Wall = NodeOfPlane(*Model, FVector(-1, 0, 0), 256);
    const FVector Extent(10, 10, 10);
    FCollisionHit Free;
    EXPECT_EQ(Model->PointCheck(Free, nullptr, FVector(200, 0, 0), Extent, 0), 1);
    // Without an owner the box face 0.1 outside the hull is the shortest way out.
    FCollisionHit Hit;
    ASSERT_EQ(Model->PointCheck(Hit, nullptr, FVector(250, 0, 0), Extent, 0), 0);
    ExpectVector(Hit.Location, FVector(250 - 1.02f * 4.1f, 0, 0));
    ExpectVector(Hit.Normal, FVector(-1, 0, 0));
    EXPECT_EQ(Hit.Item, -1);
    EXPECT_EQ(Hit.Time, 0.0f);
    // With an owner (here at rest at the origin) there are no box faces: the wall's node.
    FCollisionHit Owned;
    ASSERT_EQ(Model->PointCheck(Owned, Owner, FVector(250, 0, 0), Extent, 0), 0);
    ExpectVector(Owned.Location, FVector(250 - 1.02f * 4.0f, 0, 0));
    EXPECT_EQ(Owned.Item, Wall);
    EXPECT_EQ(Owned.Actor, Owner);
}

FRESH_ENGINE_TEST(BspTrace, ZonesTakeTheFrontOfAPlaneAndClearLinesTheBackOfMinusZero)
{
    UModel* Model = RoomModel("Zones", TwoZoneRoom());
    AZoneInfo* Fallback = MakeFixtureObject<AZoneInfo>("Fallback");
    AZoneInfo* Second = MakeFixtureObject<AZoneInfo>("Second");
    Model->Zones[2].ZoneActor = Second;
    EXPECT_EQ(Model->NumZones, 3);
    const FZoneRegion A = Model->ZoneRegionAt(Fallback, FVector(-200, 0, 0));
    EXPECT_EQ(A.ZoneNumber, 1);
    EXPECT_EQ(A.Zone, Fallback);
    EXPECT_GE(A.Leaf, 0);
    const FZoneRegion B = Model->ZoneRegionAt(Fallback, FVector(200, 0, 0));
    EXPECT_EQ(B.ZoneNumber, 2);
    EXPECT_EQ(B.Zone, Second);
    EXPECT_NE(A.Leaf, B.Leaf);
    // The portal lies at X = 0 and faces +X: a point on it is in zone 2.
    EXPECT_EQ(Model->ZoneRegionAt(Fallback, FVector(0, 0, -64)).ZoneNumber, 2);
    EXPECT_EQ(Model->ZoneRegionAt(Fallback, FVector(-0.01f, 0, -64)).ZoneNumber, 1);
    // The portal bounds no solid space: rays and clear lines pass the doorway.
    FCollisionHit Hit;
    EXPECT_EQ(Model->LineCheck(Hit, nullptr, FVector(200, 0, -64), FVector(-200, 0, -64), FVector(), 0), 1);
    EXPECT_EQ(Model->LineClear(FVector(-200, 0, -64), FVector(200, 0, -64)), 1);
    EXPECT_EQ(Model->LineClear(FVector(-200, 0, 64), FVector(200, 0, 64)), 0);
    // Without zones every point is in zone 0, whose actor stands when set.
    Model->NumZones = 0;
    Model->Zones[0].ZoneActor = Second;
    const FZoneRegion None = Model->ZoneRegionAt(Fallback, FVector(-200, 0, 0));
    EXPECT_EQ(None.ZoneNumber, 0);
    EXPECT_EQ(None.Zone, Second);

    UModel* Floor = FloorModel();
    // On the plane: the zone query takes the front, the point check the back (d > 0 only).
    EXPECT_EQ(Floor->ZoneRegionAt(Fallback, FVector(-5, -5, 0)).Leaf, -1);
    FCollisionHit OnPlane;
    EXPECT_EQ(Floor->PointCheck(OnPlane, nullptr, FVector(-5, -5, 0), FVector(), 0), 0);
    EXPECT_EQ(OnPlane.Item, 0); // node 0, back side
    EXPECT_EQ(Floor->LineClear(FVector(-5, -5, 10), FVector(-5, -5, 0.0f)), 1);
    EXPECT_EQ(Floor->LineClear(FVector(-5, -5, 10), FVector(-5, -5, -0.0f)), 0);
}

FRESH_ENGINE_TEST(BspTrace, SphereClassificationMarksTheVisitedNodes)
{
    UModel* Model = RoomModel("Room", BoxRoom());
    for (int32_t i = 0; i < Model->Nodes.Num(); i++)
        Model->Nodes(i).NodeFlags |= NF_IsFront | NF_IsBack;
    FSphere Sphere;
    Sphere.W = 10.0f;
    Model->ClassifyNodesBySphere(Sphere);
    // Every wall of a box room faces the centre, and the walk visits them all.
    for (int32_t i = 0; i < Model->Nodes.Num(); i++)
        EXPECT_EQ(Model->Nodes(i).NodeFlags & (NF_IsFront | NF_IsBack), NF_IsFront) << i;
}

// A tree that is one long chain, as a damaged or hostile package may hold: every walk goes
// down it to its end without running the machine stack out. Planes at Z = 0, 1, 2 ... with
// each node's front (or back) the next: a ray, a segment or a box that reaches both sides
// of every plane branches at every node.
UModel* ChainModel(const char* Name, int32_t Count, bool ViaFront)
{
    UModel* Model = MakeFixtureObject<UModel>(Name);
    Model->Nodes.AddZeroed(Count);
    for (int32_t i = 0; i < Count; i++)
    {
        FBspNode& Node = Model->Nodes(i);
        Node = FBspNode();
        Node.Plane = FPlane(0, 0, 1, static_cast<float>(i));
        (ViaFront ? Node.Front : Node.Back) = i + 1 < Count ? i + 1 : -1;
    }
    return Model;
}

FRESH_ENGINE_TEST(BspTrace, WalksDownAChainOfAMillionNodesWithoutRecursing)
{
    constexpr int32_t Count = 1000000;
    UModel* Model = ChainModel("Chain", Count, true);
    const FVector Top(0, 0, Count + 0.5f), Bottom(0, 0, -1), Middle(0, 0, Count / 2.0f);
    FCollisionHit Ray, Swept, Box;
    EXPECT_EQ(Model->LineCheck(Ray, nullptr, Bottom, Top, FVector(), 0), 1);
    EXPECT_EQ(Model->LineCheck(Swept, nullptr, Bottom, Top, FVector(1, 1, 1), 0), 1);
    EXPECT_EQ(Model->PointCheck(Box, nullptr, Middle, FVector(1, 1, Count), 0), 1);
    // For a clear line every plane bounds solid space: the walk goes down the fronts to the
    // last node, then finds solid behind it.
    EXPECT_EQ(Model->LineClear(Top, Bottom), 0);
    UModel* Back = ChainModel("BackChain", Count, false);
    FSphere Sphere;
    static_cast<FVector&>(Sphere) = Middle;
    Sphere.W = static_cast<float>(Count);
    Back->Nodes(Count - 1).NodeFlags = NF_IsFront;
    Back->ClassifyNodesBySphere(Sphere);
    EXPECT_EQ(Back->Nodes(Count - 1).NodeFlags, 0); // reached, and the sphere lies on both sides
}

// The node planes of a model in a turned and placed owner's frame, every one bit for bit as
// tests/tools/frame_plane_oracle.py carries it in double precision; without an owner a plane
// is used as stored.
FRESH_ENGINE_TEST(BspTrace, PlanesInAnOwnersFrameAgreeWithADoublePrecisionReference)
{
    FFileTestFolder Folder;
    const std::filesystem::path Cases = Folder / "frames.txt";
    std::FILE* Out = std::fopen(Cases.c_str(), "w");
    ASSERT_TRUE(Out);
    const auto Bits = [](float Value) {
        uint32_t Word;
        std::memcpy(&Word, &Value, sizeof(Word));
        return Word;
    };
    std::mt19937 Random(23);
    std::uniform_int_distribution<int32_t> Angle(0, 65535);
    std::uniform_real_distribution<float> Coordinate(-4000.0f, 4000.0f);
    std::uniform_real_distribution<float> Unit(-1.0f, 1.0f);
    AActor* Owner = MakeFixtureObject<AActor>("Owner");
    for (int32_t i = 0; i < 40; i++)
    {
        Owner->Rotation = FRotator(Angle(Random), Angle(Random), Angle(Random));
        Owner->Location = FVector(Coordinate(Random), Coordinate(Random), Coordinate(Random));
        const FWorldFrame Frame(Owner);
        const FCoords& C = Frame.Coords;
        std::fprintf(Out, "frame");
        for (const FVector* V : {&C.Origin, &C.XAxis, &C.YAxis, &C.ZAxis})
            std::fprintf(Out, " %08x %08x %08x", Bits(V->X), Bits(V->Y), Bits(V->Z));
        std::fprintf(Out, "\n");
        for (int32_t j = 0; j < 50; j++)
        {
            const FVector N = FVector(Unit(Random), Unit(Random), Unit(Random)).SafeNormal();
            const FPlane Plane(N, Coordinate(Random));
            const FPlane World = Frame.Carry(Plane);
            std::fprintf(Out, "plane %08x %08x %08x %08x %08x %08x %08x %08x\n", Bits(Plane.X), Bits(Plane.Y),
                         Bits(Plane.Z), Bits(Plane.W), Bits(World.X), Bits(World.Y), Bits(World.Z), Bits(World.W));
        }
    }
    std::fclose(Out);
    EXPECT_EQ(RunTool("frame_plane_oracle.py", "\"" + Cases.string() + "\""), "");
    const FPlane Stored(FVector(0.6f, 0.8f, 0.0f), 12.5f);
    const FPlane Unowned = FWorldFrame(nullptr).Carry(Stored);
    EXPECT_EQ(std::memcmp(&Unowned, &Stored, sizeof(FPlane)), 0);
}

// The owner's frame carries the model: a placed owner answers on a ray taken into the world
// as an owner at rest answers on the ray itself.
FRESH_ENGINE_TEST(BspTrace, ModelInOwnerSpaceAnswersLikeTheModelPreTransformed)
{
    UModel* Model = RoomModel("Room", PillarRoom());
    AActor* Resting = MakeFixtureObject<AActor>("Resting");
    AActor* Placed = MakeFixtureObject<AActor>("Placed");
    Placed->Location = FVector(1000, -500, 64);
    Placed->Rotation = FRotator(0, 16384, 0);
    const FCoords ToWorld = Placed->LocalToWorldCoords();
    std::mt19937 Random(28);
    std::uniform_real_distribution<float> Coordinate(-300.0f, 300.0f);
    int32_t Hits = 0;
    for (int32_t i = 0; i < 200; i++)
    {
        const FVector Start(Coordinate(Random), Coordinate(Random), Coordinate(Random) / 3);
        const FVector End(Coordinate(Random), Coordinate(Random), Coordinate(Random) / 3);
        const FVector WorldStart = Start.TransformPointBy(ToWorld), WorldEnd = End.TransformPointBy(ToWorld);
        for (const FVector& Extent : {FVector(), FVector(8, 8, 8)})
        {
            FCollisionHit Local, World;
            const UBOOL Expected = Model->LineCheck(Local, Resting, End, Start, Extent, 0);
            ASSERT_EQ(Model->LineCheck(World, Placed, WorldEnd, WorldStart, Extent, 0), Expected) << i;
            if (Expected)
                continue;
            Hits++;
            EXPECT_NEAR(World.Time, Local.Time, 1e-3f) << i;
            EXPECT_EQ(World.Item, Local.Item) << i;
        }
        FCollisionHit Local, World;
        EXPECT_EQ(Model->PointCheck(World, Placed, WorldStart, FVector(), 0),
                  Model->PointCheck(Local, Resting, Start, FVector(), 0));
        EXPECT_EQ(World.Item, Local.Item);
    }
    EXPECT_GT(Hits, 50);
}

// Box checks against the worst hull, a convex solid of 64 sloped faces, each run twice: a
// digest of every result, taken while each check still derived the hull's edge planes, so
// that keeping them between checks changes nothing, bit for bit.
FRESH_ENGINE_TEST(BspTrace, WorstHullBoxChecksKeepTheirResults)
{
    UModel* Solid = MakeFixtureObject<UModel>("Worst");
    FBox Box;
    Box.Min = FVector(-200, -200, -200);
    Box.Max = FVector(200, 200, 200);
    BuildConvexSolidModel(*Solid, SpherePlanes(MAX_HULL_PLANES, 100.0f), Box);
    AActor* Resting = MakeFixtureObject<AActor>("Resting");
    uint64_t Digest = 14695981039346656037ull;
    const auto Mix = [&](const auto& Value) {
        const auto* Bytes = reinterpret_cast<const uint8_t*>(&Value);
        for (size_t i = 0; i < sizeof(Value); i++)
            Digest = (Digest ^ Bytes[i]) * 1099511628211ull;
    };
    const auto MixHit = [&](UBOOL Clear, const FCollisionHit& Hit) {
        Mix(Clear);
        Mix(Hit.Time);
        Mix(Hit.Item);
        if (!Clear)
        {
            Mix(Hit.Location);
            Mix(Hit.Normal);
        }
    };
    std::mt19937 Random(64);
    std::uniform_real_distribution<float> Unit(-150.0f, 150.0f);
    int32_t Hits = 0;
    for (int32_t i = 0; i < 250; i++)
    {
        const FVector Start(Unit(Random), Unit(Random), Unit(Random)), End(Unit(Random), Unit(Random), Unit(Random));
        for (AActor* Owner : {static_cast<AActor*>(nullptr), Resting})
        {
            for (int32_t Pass = 0; Pass < 2; Pass++)
            {
                FCollisionHit Swept, Placed;
                const UBOOL SweptClear = Solid->LineCheck(Swept, Owner, End, Start, FVector(16, 16, 16), 0);
                const UBOOL PlacedClear = Solid->PointCheck(Placed, Owner, Start, FVector(16, 16, 16), 0);
                MixHit(SweptClear, Swept);
                MixHit(PlacedClear, Placed);
                Hits += !SweptClear + !PlacedClear;
            }
        }
    }
    EXPECT_GT(Hits, 500);
    EXPECT_EQ(Digest, 0x2806c8b2106ce495ull) << std::hex << Digest;
}

// Random rays through a convex solid of 64 sloped faces and through the pillar room;
// tests/tools/bsp_oracle.py samples each against the half-spaces the models were built from.
FRESH_ENGINE_TEST(BspTrace, RandomRaysAgreeWithBruteForceHalfSpaces)
{
    FFileTestFolder Folder;
    const std::filesystem::path Cases[2] = {Folder / "convex.txt", Folder / "room.txt"};
    std::mt19937 Random(1028);
    std::uniform_real_distribution<float> Unit(-1.0f, 1.0f);
    const auto RandomPoint = [&](float Scale) { return FVector(Unit(Random), Unit(Random), Unit(Random)) * Scale; };

    std::FILE* Convex = std::fopen(Cases[0].c_str(), "w");
    UModel* Solid = MakeFixtureObject<UModel>("Convex");
    const std::vector<FPlane> Planes = SpherePlanes(64, 100.0f);
    FBox Box;
    Box.Min = FVector(-200, -200, -200);
    Box.Max = FVector(200, 200, 200);
    BuildConvexSolidModel(*Solid, Planes, Box);
    for (const FPlane& P : Planes)
        std::fprintf(Convex, "plane %.9g %.9g %.9g %.9g\n", P.X, P.Y, P.Z, P.W);

    std::FILE* RoomCases = std::fopen(Cases[1].c_str(), "w");
    const FBspRoom Pillar = PillarRoom();
    UModel* Room = RoomModel("Room", Pillar);
    for (const FBspBox& B : Pillar.Boxes)
        std::fprintf(RoomCases, "%s %g %g %g %g %g %g\n", B.Zone ? "empty" : "solid", B.Min.X, B.Min.Y, B.Min.Z,
                     B.Max.X, B.Max.Y, B.Max.Z);

    for (int32_t i = 0; i < 1500; i++)
    {
        const FVector RoomStart(Unit(Random) * 250, Unit(Random) * 250, Unit(Random) * 120);
        const struct
        {
            std::FILE* Out;
            UModel* Model;
            FVector Start;
            FVector End;
        } Rays[] = {{Convex, Solid, RandomPoint(250.0f), RandomPoint(250.0f)},
                    {RoomCases, Room, RoomStart, FVector(Unit(Random) * 400, Unit(Random) * 400, Unit(Random) * 200)}};
        for (const auto& Ray : Rays)
        {
            FCollisionHit Hit;
            const UBOOL Clear = Ray.Model->LineCheck(Hit, nullptr, Ray.End, Ray.Start, FVector(), 0);
            std::fprintf(Ray.Out, "ray %.9g %.9g %.9g %.9g %.9g %.9g %d %.9g %.9g %.9g %.9g\n", Ray.Start.X,
                         Ray.Start.Y, Ray.Start.Z, Ray.End.X, Ray.End.Y, Ray.End.Z, !Clear, Clear ? 1.0f : Hit.Time,
                         Hit.Normal.X, Hit.Normal.Y, Hit.Normal.Z);
        }
    }
    std::fclose(Convex);
    std::fclose(RoomCases);
    for (const std::filesystem::path& File : Cases)
        EXPECT_EQ(RunTool("bsp_oracle.py", "\"" + File.string() + "\""), "") << File;
}
}
