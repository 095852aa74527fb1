// The plain allocator: the C runtime's heap, for machines with little memory ("lowmem").
#pragma once

#include <cstdlib>

#include "VoMalloc.h"
#include "VoOutputDevice.h"

class FMallocAnsi : public FMalloc
{
public:
    void* Malloc(uint32_t Count, const char* /*Tag*/) override
    {
        if (Count == 0)
            return nullptr;
        void* Ptr = malloc(Count);
        check(Ptr);
        return Ptr;
    }

    // realloc of null allocates, so one call covers both; its failure is fatal because a
    // container would take the null for its new storage and lose the old block.
    void* Realloc(void* Ptr, uint32_t NewCount, const char* /*Tag*/) override
    {
        if (NewCount == 0)
        {
            Free(Ptr);
            return nullptr;
        }
        // A new block straight from malloc: realloc would only pass it on.
        void* Result = Ptr ? realloc(Ptr, NewCount) : malloc(NewCount);
        if (!Result)
            appErrorOutOfMemory();
        return Result;
    }

    void Free(void* Ptr) override
    {
        if (Ptr)
            free(Ptr);
    }

    void DumpAllocs() override { GLog->Log(NAME_Exit, "Allocation checking disabled"); }

    // glibc offers no walk of its heap to validate, so there is nothing to check here.
    void HeapCheck() override {}

    void Init() override {}
    void Exit() override {}
    int32_t GetCurrentUsed() override { return 0; }
};
