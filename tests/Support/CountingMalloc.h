// An allocator that counts every call and passes it on to GMalloc, serving as GMalloc for its
// lifetime: tests of code that must not allocate run inside one.
#pragma once

#include "VoMalloc.h"

class FCountingMallocScope : public FMalloc
{
public:
    FCountingMallocScope() : Inner(*GMalloc) { GMalloc = this; }
    ~FCountingMallocScope() { GMalloc = &Inner; }
    FCountingMallocScope(const FCountingMallocScope&) = delete;
    FCountingMallocScope& operator=(const FCountingMallocScope&) = delete;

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
    void Init() override {}
    void Exit() override {}
    int32_t GetCurrentUsed() override { return Inner.GetCurrentUsed(); }

    int32_t Calls = 0;

private:
    FMalloc& Inner;
};
