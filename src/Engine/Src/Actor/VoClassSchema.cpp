#include "VoClassSchema.h"

#include <cstring>
#include <memory>

#include "CoreGlobals.h"

FBoolBit BoolBit(const FClassSchema& Class, const FPropertySchema& Property)
{
    check(Property.Kind==EScriptKind::Bool);
    // A zeroed object whose only set bit is the bool's.
    auto Memory = std::make_unique<uint64_t[]>((Class.NativeSize + 7) / 8);
    Class.Construct(Memory.get());
    Property.SetBit(Memory.get());
    const auto* Bytes = reinterpret_cast<const uint8_t*>(Memory.get());
    for (int32_t Offset = sizeof(UObject); Offset + 4 <= Class.NativeSize; Offset += 4)
    {
        uint32_t Word;
        std::memcpy(&Word, Bytes + Offset, sizeof(Word));
        if (Word)
            return {Offset, Word};
    }
    return {-1, 0};
}

int32_t RegisterClassRecords(const char* ClassName, const FClassSchema& Schema, const FCppOffsetEntry* Entries,
                             int32_t EntryCount, FClassRecords& Records)
{
    if (EntryCount > 0)
        RegisterCppOffsets(&Records.Table, ClassName, Entries, EntryCount);
    int32_t Slots = 0;
    for (int32_t i = 0; i < Schema.Count; i++)
    {
        const FPropertySchema& Property = Schema.Properties[i];
        if (Property.Kind != EScriptKind::Slot)
            continue;
        check(Slots<FClassRecords::MAX_SLOTS);
        RegisterScriptSlotSize(&Records.Slots[Slots++], ClassName, Property.Name,
                               Property.ElementSize * Property.ArrayDim, 8);
    }
    return Slots;
}
