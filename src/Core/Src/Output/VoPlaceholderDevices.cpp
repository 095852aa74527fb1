/*
 * Supplies the devices behind the global pointers before the real ones are installed. Errors sent
 * to GError go straight to the process exit, while GThrow turns its text into an exception.
 * Allocator calls go through ReportEarlyUse and appErrorf to whatever GError holds at that time.
 */
#include "VoPlaceholderDevices.h"

#include <cstdio>
#include <cstdlib>

void FNullOutError::Serialize(const char*, FName) {}

void FLogOutError::Serialize(const char*, FName) {}

void appEndWithError(const char* Text)
{
    std::fprintf(stderr, "%s\n", Text);
    std::_Exit(1);
}

void FErrorOutError::Serialize(const char* V, FName)
{
    // Going through appError here would come back to this method while GError still points at this
    // device.
    appEndWithError(V);
}

void FErrorOutError::HandleError() {}

// The text is usually a caller's stack buffer that unwinding destroys; appThrowf throws a
// copy in its static buffer instead.
void FThrowOut::Serialize(const char* V, FName)
{
    // The text goes in as an argument, so a percent sign inside it is not taken for a format
    // directive.
    appThrowf("%s", V);
}

// Being noreturn lets the allocator methods with a result call it without a return statement.
[[noreturn]] static void ReportEarlyUse(const char* Operation)
{
    appErrorf("Called %s before memory init", Operation);
}

void* FMallocError::Malloc(uint32_t, const char*)
{
    ReportEarlyUse("appMalloc");
}

void* FMallocError::Realloc(void*, uint32_t, const char*)
{
    ReportEarlyUse("appRealloc");
}

void FMallocError::Free(void*)
{
    ReportEarlyUse("appFree");
}

void FMallocError::DumpAllocs()
{
    ReportEarlyUse("appDumpAllocs");
}

void FMallocError::HeapCheck()
{
    ReportEarlyUse("appHeapCheck");
}

void FMallocError::Init()
{
    ReportEarlyUse("FMallocError::Init");
}

void FMallocError::Exit()
{
    ReportEarlyUse("FMallocError::Exit");
}

int32_t FMallocError::GetCurrentUsed()
{
    ReportEarlyUse("FMallocError::GetCurrentUsed");
}

static constinit FNullOutError NullOut;
static constinit FLogOutError LogOut;
static constinit FErrorOutError ErrorOut;
static constinit FThrowOut ThrowOut;
static constinit FMallocError MallocError;

FOutputDevice* GNull = &NullOut;

UBOOL appIsNullDevice(const FOutputDevice* Device)
{
    // Compares addresses, not types: once GNull is pointed at another device, that one counts as a
    // listener.
    return Device == &NullOut;
}
FOutputDevice* GLog = &LogOut;
FOutputDevice* GThrow = &ThrowOut;
FOutputDeviceError* GError = &ErrorOut;
FFeedbackContext* GWarn = nullptr;
FOutputDevice* GLogHook = nullptr;
FMalloc* GMalloc = &MallocError;
