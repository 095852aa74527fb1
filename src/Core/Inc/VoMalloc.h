// The allocator interface.
//
// Every allocation of the system goes through the one global allocator `GMalloc`, naming a
// short tag text ("FArray", "NameEntry", "MemChunk" ...) that the allocators accept but do not
// keep. Before start-up `GMalloc` points at a placeholder that reports every use as an error.
// No locking: the allocators run on the main thread only. Counts are 32-bit: a request of 2 GB
// or more, like memory the system refuses, is the fatal error "OutOfMemory".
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

// Raises the fatal error "OutOfMemory" through GError. It never returns, even to a device that
// drops the error: the caller has no memory to carry on with.
[[noreturn]] void appErrorOutOfMemory();

// The body of the global operator new: GMalloc under the tag "new". It never returns null,
// which C++ code could not survive; an allocator that yields null ends the process.
void* appMallocNew(size_t Size);
