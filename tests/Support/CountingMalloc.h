// An allocator that counts every call and passes it on to another: tests and benchmarks of
// code that must not allocate, once warm, run on one and compare the count before and after.
#pragma once

#include "VoMalloc.h"

class FCountingMalloc : public FMalloc
{
public:
    explicit FCountingMalloc(FMalloc& InInner) : Inner(InInner) {}
    FCountingMalloc(const FCountingMalloc&) = delete;
    FCountingMalloc& operator=(const FCountingMalloc&) = delete;

    void* Malloc(uint32_t Count, const char* Tag) override
    {
        Calls++;
        return Inner.Malloc(Count, Tag);
    }
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override
    {
        Calls++;
        return Inner.Realloc(Ptr, NewCount, Tag);
    }
    void Free(void* Ptr) override
    {
        Calls++;
        Inner.Free(Ptr);
    }
    void DumpAllocs() override { Inner.DumpAllocs(); }
    void HeapCheck() override { Inner.HeapCheck(); }
    // The allocator passed on to is started and ended by its owner.
    void Init() override {}
    void Exit() override {}
    int32_t GetCurrentUsed() override { return Inner.GetCurrentUsed(); }

    int64_t Calls = 0;

protected:
    FMalloc& Inner;
};

// Serves as GMalloc for its lifetime, passing every call on to the GMalloc it replaced.
class FCountingMallocScope : public FCountingMalloc
{
public:
    FCountingMallocScope() : FCountingMalloc(*GMalloc) { GMalloc = this; }
    ~FCountingMallocScope() { GMalloc = &Inner; }
};
