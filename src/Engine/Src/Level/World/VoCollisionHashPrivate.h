// The collision hash's grid: cells of 256 units, hashed into 16384 buckets through three
// shuffled per-axis tables, and the links of actors to cells.
#pragma once

#include <algorithm>

#include "VoActor.h"
#include "VoCollisionHash.h"
#include "VoTemplate.h"

// One actor in one cell; also an entry of the free list.
struct FCollisionLink
{
    AActor* Actor;
    FCollisionLink* Next; // the next link of the bucket, or the next free link
    int32_t CellKey;      // the cell's packed coordinates (Z * 256 + Y) * 256 + X
};

// An inclusive range of cells along the three axes.
struct FCellBox
{
    int32_t Min[3];
    int32_t Max[3];
};

class FCollisionHash : public FCollisionHashBase
{
public:
    static constexpr int32_t NUM_BUCKETS = 16384;
    static constexpr int32_t CELL_SIZE = 256;
    static constexpr int32_t LINKS_PER_BLOCK = 1024;

    // Builds the scrambling tables at the first construction of the process.
    FCollisionHash();
    ~FCollisionHash() override;

    // Allocated under its own tag.
    static void* operator new(size_t Size);
    static void operator delete(void* Memory);

    void ResetFrameCounters() override;
    void HashActor(AActor* Actor) override;
    void UnhashActor(AActor* Actor) override;
    FCollisionHit* LineQuery(FMemoryStack& Mem, const FVector& End, const FVector& Start, const FVector& Extent,
                             uint8_t ExtraNodeFlags) override;
    FCollisionHit* PointQuery(FMemoryStack& Mem, const FVector& Location, const FVector& Extent,
                              uint8_t ExtraNodeFlags) override;
    FCollisionHit* RadiusQuery(FMemoryStack& Mem, const FVector& Location, float Radius) override;
    FCollisionHit* EncroachQuery(FMemoryStack& Mem, AActor* Actor, FVector Location, FRotator Rotation,
                                 uint8_t ExtraNodeFlags) override;
    void NoteActor(AActor* Actor) override;

    // The cell of one coordinate: the nearest integer to (V + 32768) / 256, halves to even,
    // clamped to the grid.
    static int32_t CellOf(float V);
    static FCellBox CellsOf(const FBox& Box);
    // The cells of the actor's collision box; none (Min above Max) for an actor without a shape.
    static FCellBox CellsOfActor(AActor* Actor);
    static int32_t CellKey(int32_t X, int32_t Y, int32_t Z) { return (Z * 256 + Y) * 256 + X; }
    static int32_t BucketOf(int32_t X, int32_t Y, int32_t Z) { return ShuffleX[X] ^ ShuffleY[Y] ^ ShuffleZ[Z]; }

    // Runs Test on every actor linked into the cells of Cells that this query has not tested
    // yet, marking each as tested.
    template<class TTest> void ForEachNewActor(const FCellBox& Cells, TTest&& Test);

    // Process-wide: the tables, the query tag and the counters.
    static int32_t ShuffleX[NUM_BUCKETS];
    static int32_t ShuffleY[NUM_BUCKETS];
    static int32_t ShuffleZ[NUM_BUCKETS];
    static bool ShufflesBuilt;
    static int32_t QueryTag;
    static int32_t ActorsHashedThisFrame;
    static int32_t LinksAddedThisFrame;
    static int32_t LinksInUse;

    FCollisionLink* Buckets[NUM_BUCKETS];
    FCollisionLink* AvailableLinks = nullptr;
    TArray<FCollisionLink*> LinkBlocks;

private:
    static void BuildShuffles();
    FCollisionLink* TakeLink();
    // Chains a new block of links into the free list, in order.
    void AddLinkBlock();
};

// The actors a query's walk found linked into its cells, in the order found, tested only once
// the walk has gathered a batch of them. The walk fetches each actor as it finds it, so the
// actors' memory, scattered over the level, arrives for a whole batch at once instead of one
// actor after another. An actor is tagged and tested in the batch's order, which is the order
// of discovery, so that results come as they would one by one.
template<class TTest> class FFoundActorBatch
{
public:
    FFoundActorBatch(int32_t InTag, TTest& InTest) : Tag(InTag), Test(InTest) {}

    void Add(AActor* Actor)
    {
        __builtin_prefetch(&Actor->CollisionTag);
        __builtin_prefetch(&Actor->Location);
        Found[Num++] = Actor;
        if (Num == CAPACITY)
            Flush();
    }

    // Tags and tests the actors gathered so far that this query has not tested yet.
    void Flush()
    {
        for (int32_t i = 0; i < Num; i++)
        {
            AActor* Actor = Found[i];
            if (Actor->CollisionTag == Tag)
                continue;
            Actor->CollisionTag = Tag;
            Test(Actor);
        }
        Num = 0;
    }

private:
    static constexpr int32_t CAPACITY = 32;

    const int32_t Tag;
    TTest& Test;
    int32_t Num = 0;
    AActor* Found[CAPACITY];
};

// The tests must not change the hash: the links of a batch are read before its actors are tested.
// Each column of cells along Z is walked a run at a time: the run's first links are fetched
// together before the walk follows them.
template<class TTest> void FCollisionHash::ForEachNewActor(const FCellBox& Cells, TTest&& Test)
{
    constexpr int32_t RUN = 16;
    FFoundActorBatch<TTest> Batch(++QueryTag, Test);
    FCollisionLink* Heads[RUN];
    for (int32_t X = Cells.Min[0]; X <= Cells.Max[0]; X++)
    {
        for (int32_t Y = Cells.Min[1]; Y <= Cells.Max[1]; Y++)
        {
            for (int32_t RunStart = Cells.Min[2]; RunStart <= Cells.Max[2]; RunStart += RUN)
            {
                const int32_t RunLength = std::min(RUN, Cells.Max[2] - RunStart + 1);
                for (int32_t i = 0; i < RunLength; i++)
                {
                    Heads[i] = Buckets[BucketOf(X, Y, RunStart + i)];
                    __builtin_prefetch(Heads[i]);
                }
                for (int32_t i = 0; i < RunLength; i++)
                {
                    const int32_t Key = CellKey(X, Y, RunStart + i);
                    for (FCollisionLink* Link = Heads[i]; Link; Link = Link->Next)
                    {
                        if (Link->CellKey == Key)
                            Batch.Add(Link->Actor);
                    }
                }
            }
        }
    }
    Batch.Flush();
}
