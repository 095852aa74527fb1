// The collision hash: cells and their rounding, links per actor, the moved-actor check, and
// the queries' results, their order and their one test per actor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../../FixtureActorSupport.h"
#include "Level/World/VoCollisionHashPrivate.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoPrimitive.h"
#include "VoResourceClasses.h"
#include "VoText.h"

namespace
{
// A cell is 256 units wide and the grid starts at -32768, so the cell is (coordinate + 32768) /
// 256, rounded. Coordinate 0 gives 32768 / 256 = 128.
TEST(CollisionHash, CellsRoundToTheNearestWithHalvesToEvenAndClampToTheGrid)
{
    struct FCase
    {
        float Coordinate;
        int32_t Cell;
    };
    // Out-of-range values land in the first or last cell, 0 or 16383, instead of outside the grid,
    // and a NaN lands in cell 0.
    for (const FCase& Case : std::vector<FCase>{{-32768.0f, 0},
                                                {-32896.0f, 0},
                                                {-1.0e9f, 0},
                                                {-32768.0f + 127.0f, 0},
                                                {-32768.0f + 128.0f, 0}, // 0.5: halves to even
                                                {-32768.0f + 129.0f, 1},
                                                {-32768.0f + 384.0f, 2}, // 1.5: to 2
                                                {0.0f, 128},
                                                {4161152.0f, 16382},     // 16382.5: to 16382
                                                {4161153.0f, 16383},
                                                {1.0e9f, 16383},
                                                {NAN, 0}})
        EXPECT_EQ(FCollisionHash::CellOf(Case.Coordinate), Case.Cell) << Case.Coordinate;
}

TEST(CollisionHash, TheSameSeedGivesTheSameShuffles)
{
    auto Build = [](int32_t Seed) {
        appRandSeed(Seed);
        // The shuffle tables are static and shared by every hash. Clearing the flag makes the next
        // new hash build them again from the seed just set.
        FCollisionHash::ShufflesBuilt = false;
        delete NewCollisionHash();
        return std::vector<int32_t>(FCollisionHash::ShuffleY, FCollisionHash::ShuffleY + FCollisionHash::NUM_BUCKETS);
    };
    // Build returns a copy, as the next call overwrites the static table.
    const std::vector<int32_t> First = Build(7);
    EXPECT_EQ(Build(7), First);
    EXPECT_NE(Build(8), First);
    // There are as many entries as buckets, so all buckets can be seen only if no entry repeats.
    std::vector<bool> Seen(FCollisionHash::NUM_BUCKETS);
    for (int32_t Entry : First)
        Seen[Entry] = true;
    EXPECT_EQ(std::count(Seen.begin(), Seen.end(), true), FCollisionHash::NUM_BUCKETS) << "a permutation";
}

// Colliding actors over a fresh hash; each collides through a mesh of its own, which gives
// the plain cylinder.
struct FHashScene
{
    FCollisionHash* Hash = static_cast<FCollisionHash*>(NewCollisionHash());
    UMesh* Shape = MakeFixtureObject<UMesh>("Shape");
    // Query results are allocated from GMem above this mark, so a hit list stays readable until
    // the scene ends and must not be used after it.
    FMemoryMark Mark{GMem};

    ~FHashScene()
    {
        Mark.Pop();
        delete Hash;
    }

    // Makes the actor without hashing it, for tests that hash it themselves or only pass it to a
    // query.
    AActor* Actor(const char* Name, const FVector& Location, float Radius = 20.0f, float Height = 40.0f)
    {
        AActor* Made = MakeFixtureObject<AActor>(Name);
        Made->Mesh = Shape;
        Made->bCollideActors = 1;
        Made->Location = Location;
        Made->CollisionRadius = Radius;
        Made->CollisionHeight = Height;
        return Made;
    }
    AActor* Hashed(const char* Name, const FVector& Location, float Radius = 20.0f, float Height = 40.0f)
    {
        AActor* Made = Actor(Name, Location, Radius, Height);
        // Comes last, because the hash reads the actor's shape, place and size at this moment;
        // changing them later without unhashing first breaks the link between actor and cells.
        Hash->HashActor(Made);
        return Made;
    }
};

// Keeps the order of the hit list, which several tests check as well as its content.
std::vector<AActor*> ActorsOf(const FCollisionHit* Hit)
{
    std::vector<AActor*> Result;
    for (; Hit; Hit = Hit->Next)
        Result.push_back(Hit->Actor);
    return Result;
}

// Walks the free list itself rather than trusting a counter, so links lost on the way back would
// show up as a shortfall.
int32_t FreeLinks(const FCollisionHash& Hash)
{
    int32_t Count = 0;
    for (const FCollisionLink* Link = Hash.AvailableLinks; Link; Link = Link->Next)
        Count++;
    return Count;
}

FRESH_ENGINE_TEST(CollisionHash, AnActorOwnsOneLinkPerCellOfItsBoxAndGivesThemAllBack)
{
    FHashScene Scene;
    // x and y 117..139 span cells 128 and 129; z 56..456 spans cells 128 to 130.
    AActor* Big = Scene.Actor("Big", FVector(128, 128, 256), 10.0f, 199.0f);
    // The counter is static, not one per hash, so the test compares against its value at the
    // start.
    const int32_t InUse = FCollisionHash::LinksInUse;
    Scene.Hash->ResetFrameCounters();
    Scene.Hash->HashActor(Big);
    // One link for each cell of the box: 2 in x times 2 in y times 3 in z.
    EXPECT_EQ(FCollisionHash::LinksInUse - InUse, 12);
    EXPECT_EQ(FCollisionHash::LinksAddedThisFrame, 12);
    EXPECT_EQ(FCollisionHash::ActorsHashedThisFrame, 1);
    EXPECT_EQ(FreeLinks(*Scene.Hash), FCollisionHash::LINKS_PER_BLOCK - 12);
    // Hashing notes where the actor was; unhashing relies on the actor still being there.
    EXPECT_EQ(Big->ColLocation.Z, 256.0f);
    Scene.Hash->UnhashActor(Big);
    EXPECT_EQ(FCollisionHash::LinksInUse, InUse);
    EXPECT_EQ(FreeLinks(*Scene.Hash), FCollisionHash::LINKS_PER_BLOCK);

    AActor* Small = Scene.Hashed("Small", FVector(0, 0, 0));
    // At the origin the box lies well within cell 128 on each axis, which reaches 128 units to
    // either side, so one link is enough.
    EXPECT_EQ(FCollisionHash::LinksInUse - InUse, 1);
    Scene.Hash->UnhashActor(Small);

    // A deleted actor is neither hashed nor unhashed.
    Small->bDeleteMe = 1;
    // The deleted actor would have taken one link, as it did above; the count stays where it was.
    Scene.Hash->HashActor(Small);
    EXPECT_EQ(FCollisionHash::LinksInUse, InUse);
}

FRESH_ENGINE_TEST(CollisionHash, MoreLinksThanABlockTakeAnotherBlock)
{
    FHashScene Scene;
    AActor* Huge = Scene.Hashed("Huge", FVector(0, 0, 0), 2000.0f, 2000.0f); // 17 cells a side
    // The box reaches 8 cells to each side of cell 128, so 17 x 17 x 17 = 4913 links are needed,
    // which takes five blocks.
    EXPECT_EQ(Scene.Hash->LinkBlocks.Num(), 5);
    Scene.Hash->UnhashActor(Huge);
    // Unhashing returns the links to the free list but keeps the blocks, ready for the next actor.
    EXPECT_EQ(FreeLinks(*Scene.Hash), 5 * FCollisionHash::LINKS_PER_BLOCK);
}

FRESH_ENGINE_TEST(CollisionHash, AnActorThatMovedWhileHashedIsAFatalError)
{
    FHashScene Scene;
    AActor* Mover = Scene.Hashed("Mover", FVector(10, 10, 10));
    // One unit is enough to raise the error, although the actor is still in the same cell: the
    // place is compared, not the cell.
    Mover->Location.X += 1.0f;
    EXPECT_EQ(FatalErrorOf([&] { Scene.Hash->UnhashActor(Mover); }),
              "Actor Transient.Mover moved without proper hashing");
    // Back where it was hashed, the actor can be unhashed in the normal way.
    Mover->Location.X -= 1.0f;
    Scene.Hash->UnhashActor(Mover);
}

FRESH_ENGINE_TEST(CollisionHash, ALineQueryTestsAnActorSpanningManyCellsOnce)
{
    FHashScene Scene;
    // The box spans cells 124 to 132 in x and in y, so the line meets this actor in one cell after
    // another.
    AActor* Wall = Scene.Hashed("Wall", FVector(0, 0, 0), 1000.0f, 50.0f);
    Scene.Hashed("Aside", FVector(3000, 3000, 0));
    const int32_t TagBefore = FCollisionHash::QueryTag;
    const FCollisionHit* Hits =
        Scene.Hash->LineQuery(GMem, FVector(1500, 0, 0), FVector(-1500, 0, 0), FVector(0, 0, 0), 0);
    EXPECT_EQ(ActorsOf(Hits), std::vector<AActor*>{Wall});
    // Each query takes a new tag and stamps it on the actors it tests. An actor that already bears
    // the tag is passed over in later cells, which is why the wall is listed once.
    EXPECT_EQ(Wall->CollisionTag, TagBefore + 1);
    // The end of the line is passed before its start, so the line runs from x -1500 to 1500 and
    // meets the wall at -1000. A thousandth of its 3000 units is 3, which puts the hit near -1003.
    EXPECT_NEAR(Hits->Location.X, -1000.0f, 5.0f); // backed off by a thousandth of the way
    EXPECT_EQ(Hits->Item, -1);
    EXPECT_EQ(ActorsOf(Scene.Hash->LineQuery(GMem, FVector(0, 0, 500), FVector(0, 0, 200), FVector(0, 0, 0), 0)),
              std::vector<AActor*>{});
}

FRESH_ENGINE_TEST(CollisionHash, ARadiusEqualToTheDistanceLeavesTheActorOut)
{
    FHashScene Scene;
    AActor* Near = Scene.Hashed("Near", FVector(60, 80, 0)); // 100 from the origin
    // The distance is measured to the actor's centre, not to its cylinder, and must be less than
    // the radius: 60 and 80 give exactly 100.
    EXPECT_TRUE(ActorsOf(Scene.Hash->RadiusQuery(GMem, FVector(0, 0, 0), 100.0f)).empty());
    EXPECT_EQ(ActorsOf(Scene.Hash->RadiusQuery(GMem, FVector(0, 0, 0), 100.01f)), std::vector<AActor*>{Near});
}

// Two actors in one cell: the later hashed heads the bucket, so it is found first.
FRESH_ENGINE_TEST(CollisionHash, QueriesListInReverseOrderOfDiscoveryButEncroachmentInOrder)
{
    FHashScene Scene;
    AActor* First = Scene.Hashed("First", FVector(0, 0, 0));
    AActor* Second = Scene.Hashed("Second", FVector(10, 0, 0));
    // Second heads the bucket and is discovered first. These three queries put each new hit in
    // front of the list, so First ends up leading.
    const std::vector<AActor*> FirstFirst{First, Second};
    EXPECT_EQ(ActorsOf(Scene.Hash->RadiusQuery(GMem, FVector(5, 0, 0), 50.0f)), FirstFirst);
    EXPECT_EQ(ActorsOf(Scene.Hash->PointQuery(GMem, FVector(5, 0, 0), FVector(1, 1, 1), 0)), FirstFirst);
    EXPECT_EQ(ActorsOf(Scene.Hash->LineQuery(GMem, FVector(5, 0, -100), FVector(5, 0, 100), FVector(0, 0, 0), 0)),
              FirstFirst);

    // Left out of the hash: an encroachment query takes the actor to test as an argument and does
    // not need it hashed.
    AActor* Intruder = Scene.Actor("Intruder", FVector(500, 500, 0));
    // The actor is tried at the given place and rotation and then put back, as the last two checks
    // confirm. Hits are appended here, so the list keeps the order of discovery.
    const FCollisionHit* Encroached =
        Scene.Hash->EncroachQuery(GMem, Intruder, FVector(5, 0, 0), FRotator(0, 100, 0), 0);
    EXPECT_EQ(ActorsOf(Encroached), (std::vector<AActor*>{Second, First}));
    EXPECT_EQ(Encroached->Primitive, nullptr);
    EXPECT_EQ(Encroached->Time, 1.0f);
    EXPECT_EQ(Intruder->Location.X, 500.0f) << "put back";
    EXPECT_EQ(Intruder->Rotation.Yaw, 0);
}

FRESH_ENGINE_TEST(CollisionHash, EncroachmentLeavesOutTheActorItself)
{
    FHashScene Scene;
    AActor* Self = Scene.Hashed("Self", FVector(0, 0, 0));
    AActor* Other = Scene.Hashed("Other", FVector(30, 0, 0));
    // The centres are 30 apart and the radii add up to 40, so the two overlap. Self is in the same
    // cells and would overlap itself if it were not left out.
    EXPECT_EQ(ActorsOf(Scene.Hash->EncroachQuery(GMem, Self, FVector(0, 0, 0), FRotator(), 0)),
              std::vector<AActor*>{Other});
    // The place passed in decides, not the actor's own: 1000 units up, nothing is in reach
    // although Self still stands beside Other.
    EXPECT_TRUE(ActorsOf(Scene.Hash->EncroachQuery(GMem, Self, FVector(0, 0, 1000), FRotator(), 0)).empty());
    EXPECT_EQ(FatalErrorOf([&] { Scene.Hash->EncroachQuery(GMem, nullptr, FVector(), FRotator(), 0); })
                  .find("Actor!=NULL") != std::string::npos,
              true);
}

// An actor without a brush or mesh collides through its level's engine's default primitive;
// without a level, or in a level that has no engine, it has no shape and collides with nothing.
FRESH_ENGINE_TEST(CollisionHash, AnActorWithoutAShapeOfItsOwnNeedsItsLevelsEngine)
{
    FHashScene Scene;
    AActor* Plain = Scene.Actor("Plain", FVector(0, 0, 0));
    Plain->Mesh = nullptr;
    auto* Level = MakeFixtureObject<ULevel>("Level");
    auto* Engine = MakeFixtureObject<UGameEngine>("Engine");
    auto* Default = MakeFixtureObject<UPrimitive>("Default");
    Engine->DefaultPrimitive = Default;
    const int32_t InUse = FCollisionHash::LinksInUse;
    const auto Found = [&] { return ActorsOf(Scene.Hash->PointQuery(GMem, FVector(0, 0, 0), FVector(1, 1, 1), 0)); };

    // Covers both ways of having no shape: no level at all, and a level whose engine is not set
    // yet.
    for (ULevel* In : {static_cast<ULevel*>(nullptr), Level})
    {
        Plain->XLevel = In;
        EXPECT_EQ(Plain->GetPrimitive(), nullptr);
        Scene.Hash->HashActor(Plain);
        EXPECT_EQ(FCollisionHash::LinksInUse, InUse);
        EXPECT_TRUE(Found().empty());
        EXPECT_EQ(Scene.Hash->EncroachQuery(GMem, Plain, FVector(0, 0, 0), FRotator(), 0), nullptr);
        // An actor that took no links can be unhashed without an error, so callers need not check
        // for a shape first.
        Scene.Hash->UnhashActor(Plain);
    }

    // The shape is looked up through the level at the time of use, so setting the engine now is
    // enough for Plain, whose level is already set.
    Level->Engine = Engine;
    EXPECT_EQ(Plain->GetPrimitive(), Default);
    Scene.Hash->HashActor(Plain);
    EXPECT_EQ(FCollisionHash::LinksInUse, InUse + 1);
    EXPECT_EQ(Found(), std::vector<AActor*>{Plain});
    Scene.Hash->UnhashActor(Plain);
    EXPECT_EQ(FCollisionHash::LinksInUse, InUse);
}

// The query box reaches every cell that an actor's box shares with it, however far apart the
// two centres' cells lie; actors in cells outside the box are never tested.
FRESH_ENGINE_TEST(CollisionHash, QueriesFindActorsByTheirCellsOnly)
{
    FHashScene Scene;
    AActor* Left = Scene.Hashed("Left", FVector(-200, 0, 0), 100.0f, 40.0f); // cells 127 to 128
    AActor* Far = Scene.Hashed("Far", FVector(5000, 0, 0));
    const int32_t Tag = FCollisionHash::QueryTag;
    // The query box, x 90 to 110, lies in cell 128, which Left's box also reaches. Left is
    // therefore tested, but its centre is 300 away and the radius is 10, so it is not found.
    EXPECT_TRUE(ActorsOf(Scene.Hash->RadiusQuery(GMem, FVector(100, 0, 0), 10.0f)).empty());
    EXPECT_EQ(Left->CollisionTag, Tag + 1) << "tested: it shares cell 128";
    EXPECT_NE(Far->CollisionTag, Tag + 1) << "never tested";
}
// Many actors over a column of cells taller than the walk takes at a time, more of them than a
// batch of found actors, many spanning several cells: each is found once, at the first cell of
// the query's box it lies in (x, then y, then z), the later hashed first within a cell.
FRESH_ENGINE_TEST(CollisionHash, ManyActorsComeInTheOrderOfTheirFirstCell)
{
    FHashScene Scene;
    std::vector<AActor*> Actors;
    // A small generator of its own with a fixed seed keeps the crowd independent of the engine's
    // random state. Next(900) gives whole numbers from -450 to 449.
    uint32_t Seed = 5;
    const auto Next = [&](int32_t Span) {
        Seed = Seed * 1103515245u + 12345u;
        return static_cast<float>(static_cast<int32_t>((Seed >> 8) % static_cast<uint32_t>(Span)) - Span / 2);
    };
    for (int32_t i = 0; i < 150; i++)
    {
        const std::string Name = "Crowd" + std::to_string(i);
        // Radii run from 20 to 140 and heights from 40 to 400, so many boxes cross cell borders.
        Actors.push_back(Scene.Hashed(Name.c_str(), FVector(Next(900), Next(900), Next(6000)), 20.0f + i % 5 * 30.0f,
                                      40.0f + i % 7 * 60.0f));
    }
    const FVector Center(0, 0, 0);
    const float Radius = 5000.0f;
    FBox QueryBox;
    QueryBox.Min = Center - FVector(Radius, Radius, Radius);
    QueryBox.Max = Center + FVector(Radius, Radius, Radius);
    // Works out the same cells as the radius query: 5000 units reach 20 cells to each side, cells
    // 108 to 148.
    const FCellBox Box = FCollisionHash::CellsOf(QueryBox);
    struct FFirst
    {
        int32_t Cell[3];
        int32_t Hashed;
        AActor* Actor;
    };
    std::vector<FFirst> Firsts;
    for (int32_t i = 0; i < static_cast<int32_t>(Actors.size()); i++)
    {
        const FCellBox Own = FCollisionHash::CellsOfActor(Actors[i]);
        // The walk meets an actor first in the lowest cell that its own box and the query's box
        // share, which on each axis is the larger of the two minimums.
        Firsts.push_back({{std::max(Own.Min[0], Box.Min[0]), std::max(Own.Min[1], Box.Min[1]),
                           std::max(Own.Min[2], Box.Min[2])}, i, Actors[i]});
    }
    // Compares x, then y, then z, the order of the walk. Within one cell the actor hashed later
    // comes first, because it stands nearer the head of the bucket.
    std::sort(Firsts.begin(), Firsts.end(), [](const FFirst& A, const FFirst& B) {
        if (!std::equal(A.Cell, A.Cell + 3, B.Cell))
            return std::lexicographical_compare(A.Cell, A.Cell + 3, B.Cell, B.Cell + 3);
        return A.Hashed > B.Hashed;
    });
    std::vector<AActor*> Discovered;
    for (const FFirst& Each : Firsts)
        Discovered.push_back(Each.Actor);
    // Guards the test itself: if the column of cells became short, the walk would no longer have
    // to take it in several parts.
    ASSERT_GT(Box.Max[2] - Box.Min[2], 16);

    const std::vector<AActor*> Found = ActorsOf(Scene.Hash->RadiusQuery(GMem, Center, Radius));
    // The radius query puts each hit in front of the last, so its list is the order of discovery
    // backwards.
    EXPECT_EQ(Found, std::vector<AActor*>(Discovered.rbegin(), Discovered.rend()));
    // Not hashed, and as large as the query box, so it covers the same cells and overlaps the
    // whole crowd. Its hits must come in the order of discovery itself.
    AActor* Crowd = Scene.Actor("Everywhere", Center, Radius, Radius);
    std::vector<AActor*> Encroached = ActorsOf(Scene.Hash->EncroachQuery(GMem, Crowd, Center, FRotator(), 0));
    EXPECT_EQ(Encroached, Discovered);
}
}
