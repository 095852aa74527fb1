// The placeholder devices that the global device pointers hold from the first instruction
// of the process until Core start-up installs the real ones.
//
// They have no fields and are constant-initialised, so the pointers are valid before any
// code runs. Before start-up, logging is dropped, fatal errors are dropped (a failed
// assertion stops the process, see appFailAssert), and allocation fails with a report to
// `GError`.
#pragma once

#include "VoMalloc.h"
#include "VoOutputDevice.h"

// GNull: a sink for failures that are only to be returned, not reported.
class FNullOutError : public FOutputDevice
{
public:
    void Serialize(const char* V, FName Event) override;
};

// GLog until start-up.
class FLogOutError : public FOutputDevice
{
public:
    void Serialize(const char* V, FName Event) override;
};

// GError until start-up.
class FErrorOutError : public FOutputDeviceError
{
public:
    void Serialize(const char* V, FName Event) override;
    void HandleError() override;
};

// GThrow: throws the text as a `const char*`, as appThrowf does.
class FThrowOut : public FOutputDevice
{
public:
    void Serialize(const char* V, FName Event) override;
};

// GMalloc until an allocator is installed: every operation reports
// "Called %s before memory init" to `GError` and fails.
class FMallocError : public FMalloc
{
public:
    void* Malloc(uint32_t Count, const char* Tag) override;
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override;
    void Free(void* Ptr) override;
    void DumpAllocs() override;
    void HeapCheck() override;
    void Init() override;
    void Exit() override;
    int32_t GetCurrentUsed() override;
};
