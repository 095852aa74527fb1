// Object, class, fixed-array, dynamic-array, map and structure properties: layout,
// comparison, copies, destruction, the archive form and the compiled-in type.
#include "VoProp.h"

#include "CoreGlobals.h"
#include "Package/VoLinkerPrivate.h"
#include "VoPackageMap.h"

namespace
{
// A structure's size rule for its alignment: 2 for 2 bytes, 1 for 1 or 3, else 4.
int32_t StructSizeAlignment(int32_t Size)
{
    if (Size == 2)
        return 2;
    return Size == 1 || Size == 3 ? 1 : 4;
}

// Only sets the flag and never clears it. BuildChains puts flagged properties on the constructor
// chain, which UStructProperty::DestroyValue walks, so a native member stays out of that
// destruction.
void NeedCtorLinkUnlessNative(UProperty* Property, bool Needed)
{
    if (Needed && !(Property->PropertyFlags & CPF_Native))
        Property->PropertyFlags |= CPF_NeedCtorLink;
}

// Containers of containers nest no deeper than this; a package's container whose inner
// property leads back to it would link itself for ever.
constexpr int32_t MAX_INNER_DEPTH = 32;
int32_t GInnerDepth = 0; // of the containers being linked, main thread only

// Inner properties are laid out at 0 in their own element. A container read from a package
// may lack one (or name something else, read as null); give it several elements (each
// element of a container is one value of its inner property, which copies and destroys as
// many as it has, past the container's own); or name a property of another outer, such as
// a member of its structure, which would be placed twice: as a member and as the element.
void LinkInner(FArchive& Ar, UProperty* Container, UProperty* Inner)
{
    if (!Inner)
        appRefuseObjectData(Container, Ar, "it has no inner property");
    // A property that is its own inner is caught at once, and a longer loop by the depth. The
    // outermost container arrives here with depth 0, so 32 nested calls pass and the next one, at
    // depth 32, is refused.
    if (Inner == Container || GInnerDepth >= MAX_INNER_DEPTH)
        appRefuseObjectData(Container, Ar, "its inner properties nest more than %i deep, or hold it",
                            MAX_INNER_DEPTH);
    if (Inner->GetOuter() != Container)
        appRefuseObjectData(Container, Ar, "its inner property %s belongs to %s", Inner->GetName(),
                            Inner->GetOuter() ? Inner->GetOuter()->GetName() : "nothing");
    // ArrayDim can be judged only after the inner property has been read from its package.
    Ar.Preload(Inner);
    if (Inner->ArrayDim != 1)
        appRefuseObjectData(Container, Ar, "its inner property has %i elements", Inner->ArrayDim);
    struct FDepth
    {
        FDepth() { GInnerDepth++; }
        ~FDepth() { GInnerDepth--; }
    } Depth; // a refusal deeper down unwinds through here
    // There is no previous property to pass: the inner one stands alone in its element and has no
    // neighbour to be packed with.
    Inner->Link(Ar, nullptr);
}

FArray* ArrayAt(void* Value)
{
    return static_cast<FArray*>(Value);
}

const FArray* ArrayAt(const void* Value)
{
    return static_cast<const FArray*>(Value);
}

// The index is widened before the multiplication: element 600,000,000 of 4 bytes lies at byte
// 2,400,000,000, which an int32_t can't hold.
uint8_t* ElementOf(FArray* Array, int32_t Index, int32_t ElementSize)
{
    return static_cast<uint8_t*>(Array->GetData()) + static_cast<size_t>(Index) * ElementSize;
}

const uint8_t* ElementOf(const FArray* Array, int32_t Index, int32_t ElementSize)
{
    return static_cast<const uint8_t*>(Array->GetData()) + static_cast<size_t>(Index) * ElementSize;
}
}

// Compares member by member, own fields first and then those of the supers, and stops at the first
// difference. A must point to a value, but B may be null: the null is passed down, and each member
// type decides what it stands for, such as a null reference or an empty array.
UBOOL StructCompare(UStruct* Struct, const uint8_t* A, const uint8_t* B)
{
    for (UStruct* Level = Struct; Level; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            UProperty* Member = Cast<UProperty>(Field);
            if (!Member)
                continue;
            for (int32_t i = 0; i < Member->ArrayDim; i++)
            {
                // Elements of a member lie ElementSize apart: with Offset 8 and ElementSize 4,
                // element 2 is at byte 16.
                const int32_t At = Member->Offset + i * Member->ElementSize;
                if (!Member->Identical(A + At, B ? B + At : nullptr))
                    return 0;
            }
        }
    }
    return 1;
}

void UObjectProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << PropertyClass;
}

void UObjectProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    ElementSize = sizeof(UObject*);
    Alignment = alignof(UObject*);
    // Alignment has to be set before this call, because PlaceAfterOuter rounds the offset up to
    // it.
    Offset = PlaceAfterOuter();
}

// A missing value on either side counts as a null reference, so a null pointer equals a stored
// null.
UBOOL UObjectProperty::Identical(const void* A, const void* B)
{
    const UObject* ObjectA = A ? *static_cast<UObject* const*>(A) : nullptr;
    const UObject* ObjectB = B ? *static_cast<UObject* const*>(B) : nullptr;
    return ObjectA == ObjectB;
}

void UObjectProperty::ExportCppType(FOutputDevice& Out)
{
    char Text[256];
    appSprintf(Text, "class %s*", PropertyClass->GetCppName());
    Out.Log(Text);
}

void UObjectProperty::SerializeItem(FArchive& Ar, void* Value)
{
    UObject*& Reference = *static_cast<UObject**>(Value);
    Ar << Reference;
    // Saving leaves the reference as it was, and a null one has nothing to check.
    if (Ar.IsLoading() && Reference)
        CheckLoadedReference(Ar, Reference);
}

UBOOL UObjectProperty::NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Value)
{
    UObject*& Reference = *static_cast<UObject**>(Value);
    const UBOOL Mapped = Map->SerializeObject(Ar, PropertyClass, Reference);
    if (Ar.IsLoading() && Reference)
        CheckReference(Reference, "Replicated value");
    return Mapped;
}

void UObjectProperty::CopySingleValue(void* Dest, const void* Src)
{
    *static_cast<UObject**>(Dest) = *static_cast<UObject* const*>(Src);
}

// References own nothing, so all elements go in one block copy: 4 elements of 8-byte pointers make
// 32 bytes.
void UObjectProperty::CopyCompleteValue(void* Dest, const void* Src)
{
    appMemcpy(Dest, Src, ArrayDim * static_cast<int32_t>(sizeof(UObject*)));
}

int32_t UObjectProperty::GetTypeId()
{
    return NAME_ObjectProperty;
}

void UClassProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << MetaClass;
    // While loading, a missing meta class is the package's fault and becomes a load error; in
    // other uses the check below treats it as the program's.
    if (!MetaClass && Ar.IsLoading())
        appThrowCorruptObject(this, "a class property without a meta class");
    check(MetaClass);
}

void UFixedArrayProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Inner << Count;
}

void UFixedArrayProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    LinkInner(Ar, this, Inner);
    // Taken in 64 bits so that the limit sees the true product: 65,536 elements of 65,536 bytes
    // would wrap to 0 in 32 bits and pass.
    const int64_t Size = int64_t{Inner->ElementSize} * Count;
    if (Count < 0 || Size > PACKAGE_MAX_OBJECT_SIZE)
        appRefuseObjectData(this, Ar, "%i elements of %i bytes are more than the %i bytes allowed", Count,
                            Inner->ElementSize, PACKAGE_MAX_OBJECT_SIZE);
    ElementSize = static_cast<int32_t>(Size);
    // At least 4 even for small elements: an inner alignment of 1 gives 4, and one of 8 stays 8.
    Alignment = Inner->Alignment > 4 ? Inner->Alignment : 4;
    Offset = PlaceAfterOuter();
    // The inner property's flag may be set by its own Link, so this must come after LinkInner. An
    // array of plain values needs no destruction and stays unflagged.
    NeedCtorLinkUnlessNative(this, (Inner->PropertyFlags & CPF_NeedCtorLink) != 0);
}

UBOOL UFixedArrayProperty::Identical(const void* A, const void* B)
{
    for (int32_t i = 0; i < Count; i++)
    {
        const int32_t At = i * Inner->ElementSize;
        if (!Inner->Identical(static_cast<const uint8_t*>(A) + At, B ? static_cast<const uint8_t*>(B) + At : nullptr))
            return 0;
    }
    return 1;
}

void UFixedArrayProperty::ExportCppType(FOutputDevice& Out)
{
    char Text[32];
    Inner->ExportCppType(Out);
    appSprintf(Text, "[%i]", Count);
    Out.Log(Text);
}

void UFixedArrayProperty::SerializeItem(FArchive& Ar, void* Value)
{
    for (int32_t i = 0; i < Count; i++)
        Inner->SerializeItem(Ar, static_cast<uint8_t*>(Value) + i * Inner->ElementSize);
}

UBOOL UFixedArrayProperty::NetSerializeItem(FArchive&, UPackageMap*, void*)
{
    return 1;
}

// Copies through the inner property, so elements that own memory get their own copy. LinkInner
// allows the inner property one element only, so each complete value here is exactly one array
// element.
void UFixedArrayProperty::CopySingleValue(void* Dest, const void* Src)
{
    for (int32_t i = 0; i < Count; i++)
    {
        const int32_t At = i * Inner->ElementSize;
        Inner->CopyCompleteValue(static_cast<uint8_t*>(Dest) + At, static_cast<const uint8_t*>(Src) + At);
    }
}

void UFixedArrayProperty::DestroyValue(void* Dest)
{
    for (int32_t i = 0; i < Count; i++)
        Inner->DestroyValue(static_cast<uint8_t*>(Dest) + i * Inner->ElementSize);
}

int32_t UFixedArrayProperty::GetTypeId()
{
    return NAME_FixedArrayProperty;
}

void UArrayProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Inner;
}

// Reached from the constructor of a compiled-in property whose outer is this array. An array has
// one inner property, so a second declaration fails the check.
void UArrayProperty::AddCppProperty(UProperty* Property)
{
    check(!Inner);
    check(Property);
    Inner = Property;
}

void UArrayProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    LinkInner(Ar, this, Inner);
    // The value is just the array header; the elements live in a separate block, so their size
    // plays no part in the layout here.
    ElementSize = sizeof(FArray);
    Alignment = alignof(FArray);
    Offset = PlaceAfterOuter();
    // Needed whatever the element type, because the array owns its block even when its elements
    // own nothing.
    NeedCtorLinkUnlessNative(this, true);
}

// A null B counts as an empty array, so an empty A equals it and a filled one doesn't. The loop
// reads B only when CountB is above 0, which a null B can't give.
UBOOL UArrayProperty::Identical(const void* A, const void* B)
{
    const FArray* ArrayA = ArrayAt(A);
    const int32_t CountB = B ? ArrayAt(B)->Num() : 0;
    if (ArrayA->Num() != CountB)
        return 0;
    for (int32_t i = 0; i < CountB; i++)
    {
        if (!Inner->Identical(ElementOf(ArrayA, i, Inner->ElementSize), ElementOf(ArrayAt(B), i, Inner->ElementSize)))
            return 0;
    }
    return 1;
}

void UArrayProperty::ExportCppType(FOutputDevice& Out)
{
    Out.Log("TArray<");
    Inner->ExportCppType(Out);
    Out.Log(">");
}

void UArrayProperty::SerializeItem(FArchive& Ar, void* Value)
{
    FArray* Array = ArrayAt(Value);
    int32_t Count = Array->Num();
    Ar.SerializePackedIndex(Count);
    if (Ar.IsLoading())
    {
        // The stored count went into a local variable, so the array still knows how many old
        // elements to destroy. They are gone before the new count is judged, and a refused count
        // leaves the array empty.
        DestroyValue(Value);
        if (!Ar.IsLoadedCountSound(Count, 1))
            return;
        // Elements that own memory begin from zero, so that loading them allocates afresh.
        Array->AddZeroed(Inner->ElementSize, Count);
    }
    for (int32_t i = 0; i < Count; i++)
        Inner->SerializeItem(Ar, ElementOf(Array, i, Inner->ElementSize));
}

UBOOL UArrayProperty::NetSerializeItem(FArchive&, UPackageMap*, void*)
{
    return 1;
}

void UArrayProperty::CopySingleValue(void* Dest, const void* Src)
{
    // Destroying the destination first would otherwise empty the source as well.
    if (Dest == Src)
        return;
    FArray* DestArray = ArrayAt(Dest);
    const FArray* SrcArray = ArrayAt(Src);
    DestroyValue(Dest);
    const int32_t Count = SrcArray->Num();
    if (!Count)
        return;
    // Elements that own no memory are copied as one block, for example 3 elements of 4 bytes as 12
    // bytes, and need no zeroing because every byte is overwritten.
    if (!(Inner->PropertyFlags & CPF_NeedCtorLink))
    {
        DestArray->Add(Count, Inner->ElementSize);
        appMemcpy(DestArray->GetData(), SrcArray->GetData(), Count * Inner->ElementSize);
        return;
    }
    // Copying an inner value may first destroy what the destination holds, as this very method
    // does for nested arrays. Zeroed elements read as empty there, where leftover bytes would be
    // taken for memory to free.
    DestArray->AddZeroed(Inner->ElementSize, Count);
    for (int32_t i = 0; i < Count; i++)
        Inner->CopyCompleteValue(ElementOf(DestArray, i, Inner->ElementSize), ElementOf(SrcArray, i, Inner->ElementSize));
}

// Elements release their own memory before the block that holds them goes. The array ends up empty
// but usable, which loading and copying rely on when they refill it.
void UArrayProperty::DestroyValue(void* Dest)
{
    FArray* Array = ArrayAt(Dest);
    if (Inner->PropertyFlags & CPF_NeedCtorLink)
    {
        for (int32_t i = 0; i < Array->Num(); i++)
            Inner->DestroyValue(ElementOf(Array, i, Inner->ElementSize));
    }
    Array->Empty(Inner->ElementSize);
}

int32_t UArrayProperty::GetTypeId()
{
    return NAME_ArrayProperty;
}

void UMapProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Key << Value;
}

void UMapProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    LinkInner(Ar, this, Key);
    LinkInner(Ar, this, Value);
    // The header of an int-to-int map stands in for every map, so the key and value types don't
    // affect the size; they are linked above for their own layout.
    ElementSize = sizeof(TMap<int32_t, int32_t>);
    Alignment = alignof(TMap<int32_t, int32_t>);
    Offset = PlaceAfterOuter();
    NeedCtorLinkUnlessNative(this, true);
}

UBOOL UMapProperty::Identical(const void*, const void*)
{
    return 1;
}

void UMapProperty::ExportCppType(FOutputDevice& Out)
{
    Out.Log("TMap<");
    Key->ExportCppType(Out);
    Out.Log(",");
    Value->ExportCppType(Out);
    Out.Log(">");
}

void UMapProperty::SerializeItem(FArchive&, void*)
{
}

UBOOL UMapProperty::NetSerializeItem(FArchive&, UPackageMap*, void*)
{
    return 1;
}

void UMapProperty::CopySingleValue(void*, const void*)
{
}

int32_t UMapProperty::GetTypeId()
{
    return NAME_MapProperty;
}

void UStructProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << Struct;
    // Link and the value operations use Struct without testing it, so a missing one has to be
    // stopped here.
    if (!Struct && Ar.IsLoading())
        appThrowCorruptObject(this, "a struct property without a structure");
}

void UStructProperty::Link(FArchive& Ar, UProperty* Prev)
{
    Super::Link(Ar, Prev);
    // The size, alignment and constructor chain read below are final only once the structure
    // itself has been loaded.
    Ar.Preload(Struct);
    ElementSize = Struct->PropertiesSize;
    const int32_t BySize = StructSizeAlignment(ElementSize);
    // The stricter of two rules wins: a 12-byte structure with MinAlignment 1 is aligned to 4 by
    // its size, while one with MinAlignment 8 keeps 8.
    Alignment = Struct->MinAlignment > BySize ? Struct->MinAlignment : BySize;
    Offset = PlaceAfterOuter();
    // Only a structure with at least one member on its constructor chain needs destruction;
    // BuildChains must have run for it by now.
    NeedCtorLinkUnlessNative(this, Struct->ConstructorLink != nullptr);
}

UBOOL UStructProperty::Identical(const void* A, const void* B)
{
    return StructCompare(Struct, static_cast<const uint8_t*>(A), static_cast<const uint8_t*>(B));
}

void UStructProperty::ExportCppType(FOutputDevice& Out)
{
    Out.Log(Struct->GetCppName());
}

void UStructProperty::SerializeItem(FArchive& Ar, void* Value)
{
    Ar.Preload(Struct);
    Struct->SerializeValuesUntagged(Ar, static_cast<uint8_t*>(Value));
}

// Copies each member through its own property instead of copying the bytes, so that a dynamic
// array inside gets its own block and isn't shared by two owners.
void UStructProperty::CopySingleValue(void* Dest, const void* Src)
{
    for (UStruct* Level = Struct; Level; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            if (UProperty* Member = Cast<UProperty>(Field))
                Member->CopyCompleteValue(static_cast<uint8_t*>(Dest) + Member->Offset,
                                          static_cast<const uint8_t*>(Src) + Member->Offset);
        }
    }
}

// Follows the constructor chain, which includes flagged members of the supers, and skips members
// that need no cleanup. It covers all elements of the property itself: with ElementSize 24, a
// member at offset 8 is destroyed at bytes 8 and 32 for two elements.
void UStructProperty::DestroyValue(void* Dest)
{
    for (UProperty* Member = Struct->ConstructorLink; Member; Member = Member->ConstructorLinkNext)
    {
        for (int32_t i = 0; i < ArrayDim; i++)
            Member->DestroyValue(static_cast<uint8_t*>(Dest) + i * ElementSize + Member->Offset);
    }
}

int32_t UStructProperty::GetTypeId()
{
    return NAME_StructProperty;
}

// Values are written bare, with no names or sizes between them, own fields first and then the
// supers'. Reading works only if the structure has the same fields in the same order as when it
// was written, and if the archive skips the same ones.
void UStruct::SerializeValuesUntagged(FArchive& Ar, uint8_t* Data)
{
    for (UStruct* Level = this; Level; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            UProperty* Property = Cast<UProperty>(Field);
            // Native members are skipped in every archive, transient ones only in persistent
            // archives, so other archives still receive them.
            if (!Property || (Property->PropertyFlags & CPF_Native) ||
                (Ar.Persistent && (Property->PropertyFlags & CPF_Transient)))
                continue;
            for (int32_t i = 0; i < Property->ArrayDim; i++)
                Property->SerializeItem(Ar, Data + Property->Offset + i * Property->ElementSize);
        }
    }
}
