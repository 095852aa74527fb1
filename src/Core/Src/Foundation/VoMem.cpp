// Memory stacks and the unused-chunk list they share.
#include "VoMem.h"

#include "VoMalloc.h"
#include "VoOutputDevice.h"

static_assert(sizeof(FMemoryStack::FMemoryChunk) == 16, "chunk data follows a 16-byte header");

FMemoryStack GMem;
FMemoryStack::FMemoryChunk* FMemoryStack::UnusedChunks = nullptr;

// Drops the pointers without releasing chunks, so the stack must hold none.
void FMemoryStack::Init(int32_t InDefaultChunkSize)
{
    DefaultChunkSize = InDefaultChunkSize;
    Top = nullptr;
    End = nullptr;
    TopChunk = nullptr;
}

void FMemoryStack::Exit()
{
    check(TopChunk==NULL);
    // The list is shared, so this also frees chunks that other stacks released.
    FreeUnusedChunks();
}

void FMemoryStack::AllocateNewChunk(int32_t MinSize)
{
    // A size that wrapped past 32 bits would make a chunk smaller than the push it serves.
    check(MinSize >= 0);

    FMemoryChunk* Chunk = nullptr;
    // First fit, not best fit. Link points at the pointer that leads to a chunk, so the head and
    // later chunks are unlinked alike.
    for (FMemoryChunk** Link = &UnusedChunks; *Link; Link = &(*Link)->Next)
    {
        if ((*Link)->DataSize >= MinSize)
        {
            Chunk = *Link;
            *Link = Chunk->Next;
            break;
        }
    }
    if (!Chunk)
    {
        // The default size includes the 16-byte header: 65536 would leave 65520 for data. A larger
        // request gets a chunk of its own size.
        const int32_t DataSize = MinSize > DefaultChunkSize - 16 ? MinSize : DefaultChunkSize - 16;
        Chunk = static_cast<FMemoryChunk*>(appMalloc(static_cast<uint32_t>(DataSize) + sizeof(FMemoryChunk), "MemChunk"));
        Chunk->DataSize = DataSize;
    }
    Chunk->Next = TopChunk;
    TopChunk = Chunk;
    Top = Chunk->Data();
    End = Top + Chunk->DataSize;
}

void FMemoryStack::FreeChunks(FMemoryChunk* NewTopChunk)
{
    // NewTopChunk must be null or in this stack's chain, or the loop would run off its end.
    while (TopChunk != NewTopChunk)
    {
        FMemoryChunk* Released = TopChunk;
        TopChunk = Released->Next;
        Released->Next = UnusedChunks;
        UnusedChunks = Released;
    }
    // Top returns to the start of the chunk's data, not to its earlier position there.
    Top = NewTopChunk ? NewTopChunk->Data() : nullptr;
    End = NewTopChunk ? Top + NewTopChunk->DataSize : nullptr;
}

int32_t FMemoryStack::GetByteCount() const
{
    if (!TopChunk)
        return 0;
    int32_t Count = static_cast<int32_t>(Top - TopChunk->Data());
    // Older chunks count in full, including tails left unused.
    for (const FMemoryChunk* Chunk = TopChunk->Next; Chunk; Chunk = Chunk->Next)
        Count += Chunk->DataSize;
    return Count;
}

void FMemoryStack::FreeUnusedChunks()
{
    while (UnusedChunks)
    {
        FMemoryChunk* Chunk = UnusedChunks;
        UnusedChunks = Chunk->Next;
        appFree(Chunk);
    }
}
