/*
 * Finds where a class keeps its bools and hands a class's layout to the registration calls. A
 * bool's place is measured, not declared: BoolBit builds two objects, sets the bool in one and
 * compares them, and BoolBitNamed finds the property by name first. RegisterClassRecords passes on
 * the offset entries and the slot sizes, using records the caller supplies.
 */
#include "VoClassSchema.h"

#include <cstring>
#include <memory>

#include "CoreGlobals.h"
#include "VoText.h"

FBoolBit BoolBit(const FClassSchema& Class, const FPropertySchema& Property)
{
    check(Property.Kind==EScriptKind::Bool);
    // Two objects built alike from zeroes, the bool set in one of them: the one word where
    // they differ (a constructor may set other values of its own).
    const size_t Words = (Class.NativeSize + 7) / 8;
    auto Plain = std::make_unique<uint64_t[]>(Words);
    auto Marked = std::make_unique<uint64_t[]>(Words);
    Class.Construct(Plain.get());
    Class.Construct(Marked.get());
    Property.SetBit(Marked.get());
    const auto* PlainBytes = reinterpret_cast<const uint8_t*>(Plain.get());
    const auto* MarkedBytes = reinterpret_cast<const uint8_t*>(Marked.get());
    // Starts past UObject, so a difference in the base part is never taken for the bool.
    for (int32_t Offset = sizeof(UObject); Offset + 4 <= Class.NativeSize; Offset += 4)
    {
        uint32_t PlainWord, MarkedWord;
        std::memcpy(&PlainWord, PlainBytes + Offset, sizeof(PlainWord));
        std::memcpy(&MarkedWord, MarkedBytes + Offset, sizeof(MarkedWord));
        // The XOR leaves just the changed bit: 0x1 from the constructor against 0x5 after SetBit
        // gives 0x4.
        if (PlainWord != MarkedWord)
            return {Offset, PlainWord ^ MarkedWord};
    }
    // Also reached when the constructor already sets the bool, as SetBit then changes nothing.
    return {-1, 0};
}

FBoolBit BoolBitNamed(const FClassSchema& Class, const char* Name)
{
    for (int32_t i = 0; i < Class.Count; i++)
    {
        const FPropertySchema& Property = Class.Properties[i];
        if (Property.Kind == EScriptKind::Bool && appStrcmp(Property.Name, Name) == 0)
            return BoolBit(Class, Property);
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
        // The size covers the whole array: 8-byte elements with ArrayDim 4 register 32 bytes.
        RegisterScriptSlotSize(&Records.Slots[Slots++], ClassName, Property.Name,
                               Property.ElementSize * Property.ArrayDim, 8);
    }
    return Slots;
}
