// The global allocation operators of the program: all C++ allocation goes through GMalloc
// under the tag "new". Test programs keep the runtime's own operators.
#include <new>

#include "VoMalloc.h"

// Deleting null must do nothing, even before an allocator is installed.
static void FreeFromDelete(void* Ptr)
{
    if (Ptr)
        GMalloc->Free(Ptr);
}

void* operator new(size_t Size)
{
    return appMallocNew(Size);
}

void* operator new[](size_t Size)
{
    return appMallocNew(Size);
}

void operator delete(void* Ptr) noexcept
{
    FreeFromDelete(Ptr);
}

void operator delete[](void* Ptr) noexcept
{
    FreeFromDelete(Ptr);
}

void operator delete(void* Ptr, size_t) noexcept
{
    FreeFromDelete(Ptr);
}

void operator delete[](void* Ptr, size_t) noexcept
{
    FreeFromDelete(Ptr);
}
