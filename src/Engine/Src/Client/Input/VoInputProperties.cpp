// The cached list of a class's input properties.
#include "VoInputProperties.h"

#include "CoreGlobals.h"

namespace
{
constexpr uint64_t INPUT_LIST_KIND = 31;
constexpr int32_t LIST_ALIGNMENT = 8;
// The properties start after the count, on their own alignment.
constexpr int32_t HEADER_BYTES = 8;

bool IsInputProperty(const UProperty* Property)
{
    const bool Driven = Cast<UByteProperty>(Property) || Cast<UFloatProperty>(Property);
    return Driven && (Property->PropertyFlags & CPF_Input);
}

template<class TVisit> void ForEachDeclaredInputProperty(UClass* Class, TVisit&& Visit)
{
    // The iterator may stand on a field that is no property, so it skips ahead before the first
    // read and after each step; the cast below relies on this.
    FPropertyIterator It{Class, Class->Children};
    for (It.SkipToProperty(); It.Struct; It.Field = It.Field->Next, It.SkipToProperty())
    {
        auto* Property = static_cast<UProperty*>(It.Field);
        if (IsInputProperty(Property))
            Visit(Property);
    }
}
}

uint64_t FInputPropertyList::CacheId(const UClass* Class)
{
    // The kind is below 256, so it fills the low byte alone: class index 3 gives 3 * 256 + 31 =
    // 799.
    return static_cast<uint64_t>(Class->GetIndex()) * 256 + INPUT_LIST_KIND;
}

FInputPropertyList::FInputPropertyList(UClass* Class)
{
    const uint64_t Id = CacheId(Class);
    uint8_t* Data = GCache.Get(Id, Item, LIST_ALIGNMENT);
    if (!Data)
    {
        // The block is sized before it is filled, so a first walk counts; the second must accept
        // the same properties or it would write past the end.
        int32_t Found = 0;
        ForEachDeclaredInputProperty(Class, [&](UProperty*) { Found++; });
        const int32_t Size = HEADER_BYTES + Found * static_cast<int32_t>(sizeof(UProperty*));
        Data = GCache.Create(Id, Item, Size, LIST_ALIGNMENT, 0);
        *reinterpret_cast<int32_t*>(Data) = Found;
        auto** Slot = reinterpret_cast<UProperty**>(Data + HEADER_BYTES);
        ForEachDeclaredInputProperty(Class, [&](UProperty* Property) { *Slot++ = Property; });
    }
    // Both pointers lead into the cached block, so they hold only until the destructor unlocks
    // Item.
    Count = reinterpret_cast<int32_t*>(Data);
    Properties = reinterpret_cast<UProperty**>(Data + HEADER_BYTES);
}
