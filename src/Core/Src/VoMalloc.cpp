#include "VoMalloc.h"

#include <cstdio>
#include <cstdlib>

#include "VoOutputDevice.h"
#include "VoSeams.h"

int32_t GPageSize = 0;

void appErrorOutOfMemory()
{
    const char* Text = Seam::LocalizeError("OutOfMemory", "Core");
    GError->Log(Text);
    // Only a device that drops errors, the placeholder before start-up, comes back here.
    fprintf(stderr, "%s\n", Text);
    abort();
}

void* appMallocNew(size_t Size)
{
    if (Size >= 0x80000000u)
        appErrorOutOfMemory();
    // Every C++ allocation, even of nothing, needs an address of its own.
    void* Ptr = GMalloc->Malloc(Size ? uint32_t(Size) : 1, "new");
    if (!Ptr)
    {
        fprintf(stderr, "operator new: no memory for %zu bytes (allocator not initialised?)\n", Size);
        abort();
    }
    return Ptr;
}
