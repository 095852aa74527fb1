// The allocator interface.
//
// Every allocation of the system goes through the one global allocator `GMalloc`, naming a
// short tag text ("FArray", "NameEntry", "MemChunk" ...) that the allocators accept but do not
// keep. Before start-up `GMalloc` points at a placeholder that reports every use as an error.
// Allocators take no locks: GMalloc serves the thread that initialised it. Counts are 32-bit: a request of 2 GB or more, like memory the system
// refuses, is the fatal error "OutOfMemory".
#pragma once

#include <cstddef>

#include "CoreTypes.h"

class FMalloc
{
public:
    virtual void* Malloc(uint32_t Count, const char* Tag) = 0;
    virtual void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) = 0;
    virtual void Free(void* Ptr) = 0;
    virtual void DumpAllocs() = 0;
    virtual void HeapCheck() = 0;
    virtual void Init() = 0;
    virtual void Exit() = 0;
    virtual int32_t GetCurrentUsed() = 0;
};

extern FMalloc* GMalloc;

// The system's page size, set by FMallocWindows::Init.
extern int32_t GPageSize;

inline void* appMalloc(uint32_t Count, const char* Tag) { return GMalloc->Malloc(Count, Tag); }
inline void* appRealloc(void* Ptr, uint32_t Count, const char* Tag) { return GMalloc->Realloc(Ptr, Count, Tag); }
inline void appFree(void* Ptr) { GMalloc->Free(Ptr); }

// Raises the fatal error "OutOfMemory" through appError.
[[noreturn]] void appErrorOutOfMemory();

// Makes the calling thread the one whose operator new GMalloc serves; the pooled allocator's
// Init calls it.
void appSetMallocThread();

// The bodies of the global operators new and delete, which serve every library and thread of
// the process. On GMalloc's thread they use GMalloc under the tag "new"; other threads, and any
// thread before GMalloc's is set, use the C runtime's heap. A block goes back to the allocator
// that gave it, found from its address alone; a pooled block freed on another thread is queued
// and freed by GMalloc's thread on its next call. Alignment 0 takes the allocator's own (16
// bytes); any other is met by over-allocating, with the address the allocator gave kept just
// before the block; such a block must be freed naming the same alignment.
// appMallocNew never returns null, which C++ code could not survive: a request too large is
// "OutOfMemory", and an allocator that yields null ends the process. appTryMallocNew, for the
// nothrow forms, returns null in both cases instead.
void* appMallocNew(size_t Size, size_t Alignment = 0);
void* appTryMallocNew(size_t Size, size_t Alignment = 0);
// Freeing null does nothing, even before an allocator is installed.
void appFreeNew(void* Ptr, size_t Alignment = 0);
