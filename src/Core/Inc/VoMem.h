// Memory stacks: chunked mark-and-release memory for temporaries that live a frame or one
// operation.
//
// Callers push bytes on top and later release everything pushed since an `FMemoryMark` in
// one step; marks are popped in the reverse order of their creation. Chunks come from
// `GMalloc` (tag "MemChunk"); a released chunk goes on one unused list shared by every stack
// and is reused before new memory is asked for, so steady use stops allocating once warm.
// `Exit` requires every chunk released. Main thread only: nothing here locks.
#pragma once

#include "CoreTypes.h"

class FMemoryStack
{
public:
    // A chunk is one allocation: this 16-byte header followed by `DataSize` bytes of data.
    struct FMemoryChunk
    {
        FMemoryChunk* Next; // older chunk of the stack, or next unused chunk
        int32_t DataSize;

        uint8_t* Data() { return reinterpret_cast<uint8_t*>(this + 1); }
    };

    // Stores the chunk size (header included) and empties the stack; allocates nothing.
    void Init(int32_t InDefaultChunkSize);
    // Asserts that every chunk was released, then frees the unused chunks of every stack.
    void Exit();

    // AllocSize bytes aligned to Align (a power of two), not cleared.
    uint8_t* PushBytes(int32_t AllocSize, int32_t Align)
    {
        uintptr_t Result = AlignUp(Top, Align);
        if (Result + static_cast<uintptr_t>(AllocSize) > reinterpret_cast<uintptr_t>(End))
        {
            // The rest of the old chunk stays unused until that chunk is released.
            AllocateNewChunk(AllocSize + Align);
            Result = AlignUp(Top, Align);
        }
        Top = reinterpret_cast<uint8_t*>(Result + AllocSize);
        return reinterpret_cast<uint8_t*>(Result);
    }

    // Makes a chunk of at least MinSize data bytes the new top chunk, reusing one if it fits.
    void AllocateNewChunk(int32_t MinSize);
    // Releases every chunk above NewTopChunk onto the unused list.
    void FreeChunks(FMemoryChunk* NewTopChunk);
    // Bytes in use: the used part of the top chunk plus the whole of every older chunk.
    int32_t GetByteCount() const;

    // Gives every unused chunk back to the allocator.
    static void FreeUnusedChunks();

private:
    friend class FMemoryMark;

    // Integer arithmetic, so that an empty stack (null `Top`) needs no special case.
    static uintptr_t AlignUp(const uint8_t* Ptr, int32_t Align)
    {
        const uintptr_t Mask = static_cast<uintptr_t>(Align) - 1;
        return (reinterpret_cast<uintptr_t>(Ptr) + Mask) & ~Mask;
    }

    uint8_t* Top = nullptr;
    uint8_t* End = nullptr;
    int32_t DefaultChunkSize = 0;
    FMemoryChunk* TopChunk = nullptr;

    static FMemoryChunk* UnusedChunks;
};

// A saved position of a stack; `Pop` releases everything pushed since it was taken.
class FMemoryMark
{
public:
    explicit FMemoryMark(FMemoryStack& InStack) : Stack(InStack), SavedTop(InStack.Top), SavedChunk(InStack.TopChunk) {}

    void Pop()
    {
        if (Stack.TopChunk != SavedChunk)
            Stack.FreeChunks(SavedChunk);
        Stack.Top = SavedTop;
    }

private:
    FMemoryStack& Stack;
    uint8_t* SavedTop;
    FMemoryStack::FMemoryChunk* SavedChunk;
};

// The global stack for per-frame temporaries, 65536-byte chunks from start-up on.
extern FMemoryStack GMem;
