// The placeholder devices that the global device pointers hold from the first instruction
// of the process until Core start-up installs the real ones.
//
// They have no fields and are constant-initialised, so the pointers are valid before any
// code runs. Before start-up, logging is dropped, a fatal error ends the process with its
// text on standard error and exit code 1, and so does any use of the allocator.
#pragma once

#include "VoMalloc.h"
#include "VoOutputDevice.h"

// GNull: a sink for failures that are only to be returned, not reported.
class FNullOutError : public FOutputDevice
{
public:
    void Serialize(const char* V, FName Event) override;
};

// Whether Device is the built-in GNull, which drops every line unread.
UBOOL appIsNullDevice(const FOutputDevice* Device);

// GLog until start-up.
class FLogOutError : public FOutputDevice
{
public:
    void Serialize(const char* V, FName Event) override;
};

// Ends the process at once with Text on standard error and exit code 1: what a fatal error
// does while nothing is there to unwind to or report it. Static destructors do not run.
[[noreturn]] void appEndWithError(const char* Text);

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

// GMalloc until an allocator is installed: every operation is the fatal error
// "Called %s before memory init".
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
