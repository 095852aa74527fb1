// The plain allocator with a count of its allocations, for benchmarks that must show that a
// loop allocates nothing once warm.
#pragma once

#include "FMallocAnsi.h"

class FCountingMalloc : public FMallocAnsi
{
public:
    void* Malloc(uint32_t Count, const char* Tag) override
    {
        Allocs++;
        return FMallocAnsi::Malloc(Count, Tag);
    }

    int64_t Allocs = 0;
};
