// The collision hash's grid, its links and the hashing of actors.
#include "VoCollisionHashPrivate.h"

#include "VoMalloc.h"
#include "VoOutputDevice.h"
#include "VoPrimitive.h"
#include "VoText.h"

// Links each actor into every grid cell its collision box covers, so that queries need to look
// only at nearby buckets. HashActor and UnhashActor each work out the cells from the actor's
// present state, so an actor must be unhashed before it moves and hashed again afterwards. Links
// come from a free list that grows by blocks, and those blocks are released only by the
// destructor. The shuffle tables, query tag and counters are shared by all hashes, while buckets
// and links belong to one.
int32_t FCollisionHash::ShuffleX[NUM_BUCKETS];
int32_t FCollisionHash::ShuffleY[NUM_BUCKETS];
int32_t FCollisionHash::ShuffleZ[NUM_BUCKETS];
bool FCollisionHash::ShufflesBuilt = false;
int32_t FCollisionHash::QueryTag = 0;
int32_t FCollisionHash::ActorsHashedThisFrame = 0;
int32_t FCollisionHash::LinksAddedThisFrame = 0;
int32_t FCollisionHash::LinksInUse = 0;

FCollisionHashBase* NewCollisionHash()
{
    return new FCollisionHash;
}

void* FCollisionHash::operator new(size_t Size)
{
    return appMalloc(static_cast<uint32_t>(Size), "FCollisionHash");
}

void FCollisionHash::operator delete(void* Memory)
{
    appFree(Memory);
}

// The shuffles draw from the global generator, so a fixed seed gives the same tables.
void FCollisionHash::BuildShuffles()
{
    // Each table starts as the identity and is only ever swapped, so it stays a permutation of 0
    // to 16383. As 16384 is a power of two, the XOR of three entries is always a valid bucket
    // index.
    for (int32_t i = 0; i < NUM_BUCKETS; i++)
        ShuffleX[i] = ShuffleY[i] = ShuffleZ[i] = i;
    for (int32_t i = 0; i < NUM_BUCKETS; i++)
    {
        for (int32_t* Table : {ShuffleX, ShuffleY, ShuffleZ})
        {
            const int32_t Other = appRand() % NUM_BUCKETS;
            const int32_t Kept = Table[i];
            Table[i] = Table[Other];
            Table[Other] = Kept;
        }
    }
    ShufflesBuilt = true;
}

FCollisionHash::FCollisionHash()
{
    if (!ShufflesBuilt)
        BuildShuffles();
    for (FCollisionLink*& Bucket : Buckets)
        Bucket = nullptr;
}

FCollisionHash::~FCollisionHash()
{
    for (int32_t i = 0; i < LinkBlocks.Num(); i++)
        appFree(LinkBlocks(i));
}

void FCollisionHash::ResetFrameCounters()
{
    // LinksInUse is a running total and is not reset with the frame.
    ActorsHashedThisFrame = 0;
    LinksAddedThisFrame = 0;
}

// Clamped before rounding, so that no coordinate (nor NaN) overflows the conversion.
int32_t FCollisionHash::CellOf(float V)
{
    // Cells are centred on multiples of 256: V = 0 gives cell 128, and V = 300 gives 129.17, which
    // rounds to 129.
    const float Cell = (V + 32768.0f) / static_cast<float>(CELL_SIZE);
    // The negated comparison is also true for NaN, which "Cell <= 0" would let through.
    if (!(Cell > 0.0f))
        return 0;
    if (Cell >= static_cast<float>(NUM_BUCKETS - 1))
        return NUM_BUCKETS - 1;
    return appRoundHalfEven(Cell);
}

FCellBox FCollisionHash::CellsOf(const FBox& Box)
{
    return {{CellOf(Box.Min.X), CellOf(Box.Min.Y), CellOf(Box.Min.Z)},
            {CellOf(Box.Max.X), CellOf(Box.Max.Y), CellOf(Box.Max.Z)}};
}

FCellBox FCollisionHash::CellsOfActor(AActor* Actor)
{
    UPrimitive* Primitive = Actor->GetPrimitive();
    // Min above Max makes the cell loops run zero times, so such an actor gets no links.
    if (!Primitive)
        return {{0, 0, 0}, {-1, -1, -1}};
    return CellsOf(Primitive->GetCollisionBoundingBox(Actor));
}

void FCollisionHash::AddLinkBlock()
{
    auto* Block = static_cast<FCollisionLink*>(appMalloc(sizeof(FCollisionLink) * LINKS_PER_BLOCK, "FCollisionLink"));
    for (int32_t i = 0; i < LINKS_PER_BLOCK; i++)
        Block[i].Next = i + 1 < LINKS_PER_BLOCK ? &Block[i + 1] : nullptr;
    // Overwriting the list head loses nothing, because TakeLink calls this only when the free list
    // is empty.
    AvailableLinks = Block;
    LinkBlocks.AddItem(Block);
}

FCollisionLink* FCollisionHash::TakeLink()
{
    if (!AvailableLinks)
        AddLinkBlock();
    FCollisionLink* Link = AvailableLinks;
    AvailableLinks = Link->Next;
    return Link;
}

void FCollisionHash::HashActor(AActor* Actor)
{
    check(Actor->bCollideActors);
    // UnhashActor skips such actors too, so an actor has to be unhashed before bDeleteMe is set or
    // its links stay behind.
    if (Actor->bDeleteMe)
        return;
    NoteActor(Actor);
    ActorsHashedThisFrame++;
    // A box from (0, 0, 0) to (300, 100, 100) covers X cells 128 to 129 and cell 128 on the other
    // axes, so it takes two links.
    const FCellBox Cells = CellsOfActor(Actor);
    for (int32_t X = Cells.Min[0]; X <= Cells.Max[0]; X++)
    {
        for (int32_t Y = Cells.Min[1]; Y <= Cells.Max[1]; Y++)
        {
            for (int32_t Z = Cells.Min[2]; Z <= Cells.Max[2]; Z++)
            {
                FCollisionLink* Link = TakeLink();
                FCollisionLink*& Bucket = Buckets[BucketOf(X, Y, Z)];
                *Link = {Actor, Bucket, CellKey(X, Y, Z)};
                Bucket = Link;
                LinksAddedThisFrame++;
                LinksInUse++;
            }
        }
    }
    // UnhashActor compares against this to detect a move made while hashed.
    Actor->ColLocation = Actor->Location;
}

void FCollisionHash::UnhashActor(AActor* Actor)
{
    check(Actor->bCollideActors);
    if (Actor->bDeleteMe)
        return;
    const FVector& At = Actor->Location;
    const FVector& Hashed = Actor->ColLocation;
    // After a move the recomputed cells could miss the old links. Only the location is compared,
    // so the collision shape must not change while hashed either.
    if (At.X != Hashed.X || At.Y != Hashed.Y || At.Z != Hashed.Z)
        appErrorf("%s moved without proper hashing", Actor->GetQualifiedName());
    const FCellBox Cells = CellsOfActor(Actor);
    for (int32_t X = Cells.Min[0]; X <= Cells.Max[0]; X++)
    {
        for (int32_t Y = Cells.Min[1]; Y <= Cells.Max[1]; Y++)
        {
            for (int32_t Z = Cells.Min[2]; Z <= Cells.Max[2]; Z++)
            {
                // Link points at the pointer leading to the current entry, so removing the head
                // and removing a later entry work alike. All of the actor's links in the bucket go
                // at once, even those of other cells that share it; a later visit then finds none.
                for (FCollisionLink** Link = &Buckets[BucketOf(X, Y, Z)]; *Link;)
                {
                    if ((*Link)->Actor != Actor)
                    {
                        Link = &(*Link)->Next;
                        continue;
                    }
                    FCollisionLink* Freed = *Link;
                    *Link = Freed->Next;
                    // Next is reused for the free list, so the bucket has to be relinked past this
                    // entry first.
                    Freed->Next = AvailableLinks;
                    AvailableLinks = Freed;
                    LinksInUse--;
                }
            }
        }
    }
    NoteActor(Actor);
}

void FCollisionHash::NoteActor(AActor*)
{
}
