// The value operations that every property has.
#include "VoProp.h"

// Copies raw bytes, which suits only values that own no separate storage.
void UProperty::CopySingleValue(void* Dest, const void* Src)
{
    appMemcpy(Dest, Src, ElementSize);
}

void UProperty::CopyCompleteValue(void* Dest, const void* Src)
{
    // Elements lie end to end: with ArrayDim 3 and ElementSize 4, the copies start at bytes 0, 4
    // and 8.
    for (int32_t i = 0; i < ArrayDim; i++)
        CopySingleValue(static_cast<uint8_t*>(Dest) + i * ElementSize, static_cast<const uint8_t*>(Src) + i * ElementSize);
}

void UProperty::DestroyValue(void*)
{
}
