// The global allocation operators of the program: C++ allocation on GMalloc's thread goes
// through GMalloc under the tag "new", on other threads to the C runtime's heap. Test programs
// keep the runtime's own operators.
//
// Here they replace the operators of every library in the process, which may allocate with
// one form and free with another, so every replaceable form is defined and all meet in the
// same functions.
#include <new>

#include "VoMalloc.h"

void* operator new(size_t Size)
{
    return appMallocNew(Size);
}

void* operator new[](size_t Size)
{
    return appMallocNew(Size);
}

void* operator new(size_t Size, const std::nothrow_t&) noexcept
{
    return appTryMallocNew(Size);
}

void* operator new[](size_t Size, const std::nothrow_t&) noexcept
{
    return appTryMallocNew(Size);
}

void* operator new(size_t Size, std::align_val_t Alignment)
{
    return appMallocNew(Size, size_t(Alignment));
}

void* operator new[](size_t Size, std::align_val_t Alignment)
{
    return appMallocNew(Size, size_t(Alignment));
}

void* operator new(size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return appTryMallocNew(Size, size_t(Alignment));
}

void* operator new[](size_t Size, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    return appTryMallocNew(Size, size_t(Alignment));
}

void operator delete(void* Ptr) noexcept
{
    appFreeNew(Ptr);
}

void operator delete[](void* Ptr) noexcept
{
    appFreeNew(Ptr);
}

void operator delete(void* Ptr, size_t) noexcept
{
    appFreeNew(Ptr);
}

void operator delete[](void* Ptr, size_t) noexcept
{
    appFreeNew(Ptr);
}

void operator delete(void* Ptr, const std::nothrow_t&) noexcept
{
    appFreeNew(Ptr);
}

void operator delete[](void* Ptr, const std::nothrow_t&) noexcept
{
    appFreeNew(Ptr);
}

void operator delete(void* Ptr, std::align_val_t Alignment) noexcept
{
    appFreeNew(Ptr, size_t(Alignment));
}

void operator delete[](void* Ptr, std::align_val_t Alignment) noexcept
{
    appFreeNew(Ptr, size_t(Alignment));
}

void operator delete(void* Ptr, size_t, std::align_val_t Alignment) noexcept
{
    appFreeNew(Ptr, size_t(Alignment));
}

void operator delete[](void* Ptr, size_t, std::align_val_t Alignment) noexcept
{
    appFreeNew(Ptr, size_t(Alignment));
}

void operator delete(void* Ptr, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    appFreeNew(Ptr, size_t(Alignment));
}

void operator delete[](void* Ptr, std::align_val_t Alignment, const std::nothrow_t&) noexcept
{
    appFreeNew(Ptr, size_t(Alignment));
}
