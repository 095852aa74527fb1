// The collision hash's grid: cells of 256 units, hashed into 16384 buckets through three
// shuffled per-axis tables, and the links of actors to cells.
#pragma once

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

template<class TTest> void FCollisionHash::ForEachNewActor(const FCellBox& Cells, TTest&& Test)
{
    const int32_t Tag = ++QueryTag;
    for (int32_t X = Cells.Min[0]; X <= Cells.Max[0]; X++)
    {
        for (int32_t Y = Cells.Min[1]; Y <= Cells.Max[1]; Y++)
        {
            for (int32_t Z = Cells.Min[2]; Z <= Cells.Max[2]; Z++)
            {
                const int32_t Key = CellKey(X, Y, Z);
                for (FCollisionLink* Link = Buckets[BucketOf(X, Y, Z)]; Link; Link = Link->Next)
                {
                    AActor* Actor = Link->Actor;
                    if (Link->CellKey != Key || Actor->CollisionTag == Tag)
                        continue;
                    Actor->CollisionTag = Tag;
                    Test(Actor);
                }
            }
        }
    }
}
