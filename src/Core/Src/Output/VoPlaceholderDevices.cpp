#include "VoPlaceholderDevices.h"

void FNullOutError::Serialize(const char*, FName) {}

void FLogOutError::Serialize(const char*, FName) {}

void FErrorOutError::Serialize(const char*, FName) {}
void FErrorOutError::HandleError() {}

// The text is usually a caller's stack buffer that unwinding destroys; appThrowf throws a
// copy in its static buffer instead.
void FThrowOut::Serialize(const char* V, FName)
{
    appThrowf("%s", V);
}

static void ReportEarlyUse(const char* Operation)
{
    GError->Logf("Called %s before memory init", Operation);
}

void* FMallocError::Malloc(uint32_t, const char*)
{
    ReportEarlyUse("appMalloc");
    return nullptr;
}

void* FMallocError::Realloc(void*, uint32_t, const char*)
{
    ReportEarlyUse("appRealloc");
    return nullptr;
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
    return 0;
}

static constinit FNullOutError NullOut;
static constinit FLogOutError LogOut;
static constinit FErrorOutError ErrorOut;
static constinit FThrowOut ThrowOut;
static constinit FMallocError MallocError;

FOutputDevice* GNull = &NullOut;
FOutputDevice* GLog = &LogOut;
FOutputDevice* GThrow = &ThrowOut;
FOutputDeviceError* GError = &ErrorOut;
FFeedbackContext* GWarn = nullptr;
FOutputDevice* GLogHook = nullptr;
FMalloc* GMalloc = &MallocError;
