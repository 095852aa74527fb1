// Byte, int, bool, float, name and string properties: layout, comparison, copies, the
// archive form and the compiled-in type.
#include "VoProp.h"

#include "CoreGlobals.h"
#include "Package/VoLinkerPrivate.h"
#include "VoRegistration.h"

namespace
{
// The slot-size record for an int property of a compiled-in class, or null.
const FScriptSlotSize* FindSlotSize(UProperty* Property)
{
    // A property whose outer is not a class, or is a class without RF_Native, has no record and
    // keeps the plain int layout.
    UClass* Class = Cast<UClass>(Property->GetOuter());
    if (!Class || !(Class->GetFlags() & RF_Native))
        return nullptr;
    for (const FScriptSlotSize* Record = GScriptSlotSizes; Record; Record = Record->Next)
    {
        // Names are compared without regard to case, and the first matching record in the list
        // wins.
        if (appStricmp(Record->ClassName, Class->GetName()) == 0 &&
            appStricmp(Record->PropertyName, Property->GetName()) == 0)
            return Record;
    }
    return nullptr;
}

template<class T> T& ValueAt(void* Value)
{
    return *static_cast<T*>(Value);
}

template<class T> T ValueOrZero(const void* Value)
{
    // A null pointer reads as the type's zero value, so the Identical methods below can compare
    // against a missing default, and the single copies that use this can clear their destination.
    return Value ? *static_cast<const T*>(Value) : T();
}
}

void UByteProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Enum;
}

void UByteProperty::Link(FArchive& Ar, UProperty* Prev)
{
    // Each Link in these scalar types keeps one order: the base class first, then the element size
    // and alignment, and the offset from PlaceAfterOuter last.
    Super::Link(Ar, Prev);
    ElementSize = 1;
    Alignment = 1;
    Offset = PlaceAfterOuter();
}

UBOOL UByteProperty::Identical(const void* A, const void* B)
{
    return ValueOrZero<uint8_t>(A) == ValueOrZero<uint8_t>(B);
}

void UByteProperty::ExportCppType(FOutputDevice& Out)
{
    Out.Log("BYTE");
}

void UByteProperty::SerializeItem(FArchive& Ar, void* Value)
{
    Ar << ValueAt<uint8_t>(Value);
}

UBOOL UByteProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Value)
{
    // An enumerated byte takes just the bits its name count needs: 5 names take 3 bits, 8 names
    // also 3, and 9 names take 4. Both ends must therefore have the same number of names, or all
    // that follows in the stream is misread. Without an enumeration the full 8 bits go.
    Ar.SerializeBits(Value, Enum ? static_cast<int32_t>(appCeilLogTwo(Enum->Names.Num())) : 8);
    return 1;
}

void UByteProperty::CopySingleValue(void* Dest, const void* Src)
{
    ValueAt<uint8_t>(Dest) = ValueOrZero<uint8_t>(Src);
}

void UByteProperty::CopyCompleteValue(void* Dest, const void* Src)
{
    // An element is one byte, so ArrayDim is also the byte count. Src must be a real value here,
    // while CopySingleValue takes null as zero.
    appMemcpy(Dest, Src, ArrayDim);
}

int32_t UByteProperty::GetTypeId()
{
    return NAME_ByteProperty;
}

void UIntProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    ElementSize = 4;
    Alignment = 4;
    // An int of a compiled-in class may sit in a slot wider than 4 bytes, and the record gives the
    // size of the whole slot. With Size 16 and ArrayDim 2 each element becomes 8 bytes wide; with
    // ArrayDim 3 the remainder is 1 and the layout is refused.
    if (const FScriptSlotSize* Slot = FindSlotSize(this))
    {
        // The element count of a compiled-in class's property read from its package's file
        // is outside input; one made in memory is the program's own.
        if ((ArrayDim <= 0 || Slot->Size % ArrayDim != 0) && GetLinker())
            appThrowCorruptObject(this, "Script slot %s.%s: %i bytes for %i elements", Slot->ClassName,
                                  Slot->PropertyName, Slot->Size, ArrayDim);
        // ArrayDim is tested before the remainder is taken, so a count of zero is never a divisor.
        if (ArrayDim <= 0 || Slot->Size % ArrayDim != 0)
            appErrorf("Script slot %s.%s: %i bytes for %i elements", Slot->ClassName, Slot->PropertyName,
                      Slot->Size, ArrayDim);
        else
        {
            ElementSize = Slot->Size / ArrayDim;
            Alignment = Slot->Alignment;
        }
    }
    Offset = PlaceAfterOuter();
}

UBOOL UIntProperty::Identical(const void* A, const void* B)
{
    // The value is the first 4 bytes of the element; the rest of a wider slot takes no part in the
    // comparison.
    return ValueOrZero<int32_t>(A) == ValueOrZero<int32_t>(B);
}

void UIntProperty::ExportCppType(FOutputDevice& Out)
{
    Out.Log("INT");
}

void UIntProperty::SerializeItem(FArchive& Ar, void* Value)
{
    Ar << ValueAt<int32_t>(Value);
}

UBOOL UIntProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Value)
{
    Ar << ValueAt<int32_t>(Value);
    return 1;
}

void UIntProperty::CopySingleValue(void* Dest, const void* Src)
{
    // This copies the int value alone, whereas CopyCompleteValue steps by ElementSize and so takes
    // the whole of wider slots along.
    appMemcpy(Dest, Src, 4);
}

void UIntProperty::CopyCompleteValue(void* Dest, const void* Src)
{
    appMemcpy(Dest, Src, ArrayDim * ElementSize);
}

int32_t UIntProperty::GetTypeId()
{
    return NAME_IntProperty;
}

void UBoolProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // Archives that load or save do not carry the mask, because Link assigns it again from the
    // order of the properties.
    if (!Ar.IsLoading() && !Ar.IsSaving())
        Ar << BitMask;
}

void UBoolProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    ElementSize = 4;
    Alignment = 4;
    UBoolProperty* PrevBool = Cast<UBoolProperty>(Prev);
    UField* Outer = static_cast<UField*>(GetOuter());
    // Neighbouring bools share a 32-bit word if the outer packs them. The first gets mask 1, the
    // next 2, then 4, all at one offset. Shifting the mask of the 32nd gives 0, so the 33rd starts
    // a new word with mask 1. Prev must already be linked, since its offset and mask are read
    // here.
    if (PrevBool && Outer->PacksBools() && static_cast<uint32_t>(PrevBool->BitMask << 1) != 0)
    {
        Offset = PrevBool->Offset;
        BitMask = PrevBool->BitMask << 1;
    }
    else
    {
        Offset = PlaceAfterOuter();
        BitMask = 1;
    }
}

UBOOL UBoolProperty::Identical(const void* A, const void* B)
{
    // The exclusive or leaves the bits that differ, and the mask drops those of other bools. Words
    // 6 and 2 differ in bit 4: they are unequal under mask 4 and identical under mask 2.
    return ((ValueOrZero<uint32_t>(A) ^ ValueOrZero<uint32_t>(B)) & BitMask) == 0;
}

void UBoolProperty::ExportCppType(FOutputDevice& Out)
{
    Out.Log("BITFIELD");
}

void UBoolProperty::SerializeItem(FArchive& Ar, void* Value)
{
    uint8_t Bit = (ValueAt<uint32_t>(Value) & BitMask) ? 1 : 0;
    // A bool fills a whole byte in the archive form, against a single bit in NetSerializeItem.
    Ar << Bit;
    if (Ar.IsLoading())
        ValueAt<uint32_t>(Value) = Bit ? (ValueAt<uint32_t>(Value) | BitMask) : (ValueAt<uint32_t>(Value) & ~BitMask);
}

UBOOL UBoolProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Value)
{
    uint8_t Bit = (ValueAt<uint32_t>(Value) & BitMask) ? 1 : 0;
    // Bit is filled from memory before the call for sending, and holds the received bit after it
    // when loading.
    Ar.SerializeBits(&Bit, 1);
    if (Ar.IsLoading())
        ValueAt<uint32_t>(Value) = Bit ? (ValueAt<uint32_t>(Value) | BitMask) : (ValueAt<uint32_t>(Value) & ~BitMask);
    return 1;
}

void UBoolProperty::CopySingleValue(void* Dest, const void* Src)
{
    // The destination keeps its other bits: with mask 4, a destination of 3 and a source of 4 give
    // 7. A null source clears the bit.
    ValueAt<uint32_t>(Dest) = (ValueAt<uint32_t>(Dest) & ~BitMask) | (ValueOrZero<uint32_t>(Src) & BitMask);
}

int32_t UBoolProperty::GetTypeId()
{
    return NAME_BoolProperty;
}

void UFloatProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    ElementSize = 4;
    Alignment = 4;
    Offset = PlaceAfterOuter();
}

UBOOL UFloatProperty::Identical(const void* A, const void* B)
{
    // This is the float comparison, not one of bytes: 0 and -0 are identical, while a NaN differs
    // even from itself.
    return ValueOrZero<float>(A) == ValueOrZero<float>(B);
}

void UFloatProperty::ExportCppType(FOutputDevice& Out)
{
    Out.Log("FLOAT");
}

void UFloatProperty::SerializeItem(FArchive& Ar, void* Value)
{
    Ar << ValueAt<float>(Value);
}

UBOOL UFloatProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Value)
{
    Ar << ValueAt<float>(Value);
    return 1;
}

void UFloatProperty::CopySingleValue(void* Dest, const void* Src)
{
    appMemcpy(Dest, Src, 4);
}

void UFloatProperty::CopyCompleteValue(void* Dest, const void* Src)
{
    appMemcpy(Dest, Src, ArrayDim * 4);
}

int32_t UFloatProperty::GetTypeId()
{
    return NAME_FloatProperty;
}

void UNameProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    ElementSize = sizeof(FName);
    Alignment = alignof(FName);
    Offset = PlaceAfterOuter();
}

UBOOL UNameProperty::Identical(const void* A, const void* B)
{
    return ValueOrZero<FName>(A) == ValueOrZero<FName>(B);
}

void UNameProperty::ExportCppType(FOutputDevice& Out)
{
    Out.Log("FName");
}

void UNameProperty::SerializeItem(FArchive& Ar, void* Value)
{
    Ar << ValueAt<FName>(Value);
}

UBOOL UNameProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Value)
{
    SerializeItem(Ar, Value);
    return 1;
}

void UNameProperty::CopySingleValue(void* Dest, const void* Src)
{
    ValueAt<FName>(Dest) = ValueOrZero<FName>(Src);
}

void UNameProperty::CopyCompleteValue(void* Dest, const void* Src)
{
    // Names are copied as raw bytes, ArrayDim of them in one block.
    appMemcpy(Dest, Src, ArrayDim * static_cast<int32_t>(sizeof(FName)));
}

int32_t UNameProperty::GetTypeId()
{
    return NAME_NameProperty;
}

void UStrProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    ElementSize = sizeof(FString);
    Alignment = alignof(FString);
    Offset = PlaceAfterOuter();
    // A string owns memory, so a property without CPF_Native is marked with CPF_NeedCtorLink.
    if (!(PropertyFlags & CPF_Native))
        PropertyFlags |= CPF_NeedCtorLink;
}

UBOOL UStrProperty::Identical(const void* A, const void* B)
{
    // Null counts as the empty string. Case is ignored, so "Abc" and "ABC" are identical and a
    // delta export drops a change of case alone.
    const char* TextA = A ? **static_cast<const FString*>(A) : "";
    const char* TextB = B ? **static_cast<const FString*>(B) : "";
    return appStricmp(TextA, TextB) == 0;
}

void UStrProperty::ExportCppType(FOutputDevice& Out)
{
    Out.Log("FString");
}

void UStrProperty::SerializeItem(FArchive& Ar, void* Value)
{
    Ar << ValueAt<FString>(Value);
}

UBOOL UStrProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Value)
{
    SerializeItem(Ar, Value);
    return 1;
}

void UStrProperty::CopySingleValue(void* Dest, const void* Src)
{
    // Copying a string onto itself is skipped. For any other destination Src must point to a
    // string, as null is not handled here.
    if (Dest != Src)
        ValueAt<FString>(Dest) = *static_cast<const FString*>(Src);
}

void UStrProperty::DestroyValue(void* Dest)
{
    // Dest is the first of ArrayDim strings in a row, and each gives up its text.
    for (int32_t i = 0; i < ArrayDim; i++)
        (static_cast<FString*>(Dest) + i)->Empty();
}

int32_t UStrProperty::GetTypeId()
{
    return NAME_StrProperty;
}
