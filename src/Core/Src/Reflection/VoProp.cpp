// What every property shares: its stored record, the base value operations, compiled-in
// declarations and portability. The typed operations live in the VoProp*.cpp beside it.
#include "VoProp.h"

#include "CoreGlobals.h"

namespace
{
// Flags of properties stored by package version 61 or older that mean nothing any more.
constexpr uint32_t CPF_ObsoleteBefore62 = 0x00080040;

// The base versions of the typed operations end here, so a property type that lacks an override is
// named in the error instead of having its value handled as some other type.
void ReportAbstract(UProperty* Property, const char* Operation)
{
    appErrorf("%s: %s of a property of no known type", Property->GetQualifiedName(), Operation);
}
}

// The new property hands itself to its outer, which must therefore be a field and already be set
// when this body runs. UArrayProperty, for one, takes the property handed over as its Inner.
UProperty::UProperty(ECppProperty, int32_t InOffset, const char* InCategory, uint32_t InFlags)
    : ArrayDim(1), PropertyFlags(InFlags), Category(InCategory), Offset(InOffset)
{
    SuperField = nullptr;
    static_cast<UField*>(GetOuter())->AddCppProperty(this);
}

UObject* AllocateCppProperty(UClass* PropertyClass, UObject* Outer, FName Name)
{
    return UObject::AllocateObject(PropertyClass, Outer, Name, RF_Public, nullptr, GError);
}

void UProperty::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << ArrayDim << PropertyFlags << Category;
    // The flags read just above decide whether an offset follows in the stream, so they have to
    // come first.
    if (PropertyFlags & CPF_Net)
        Ar << RepOffset;
    if (Ar.IsLoading())
    {
        if (Ar.PackageVersion <= 61)
            PropertyFlags &= ~CPF_ObsoleteBefore62;
        // Only compiled code owns a native variable's value: one of a class without compiled
        // code would be neither freed nor walked by the collector, its value leaked and the
        // objects it names freed under it.
        UClass* Owner = OwningClass();
        if (!Owner || !Owner->NativeSize)
            PropertyFlags &= ~CPF_Native;
        // Neither value is stored: typed Link calls place the property again, and the constructor
        // chain is rebuilt when the owning structure links.
        Offset = 0;
        ConstructorLinkNext = nullptr;
    }
}

void UProperty::Link(FArchive&, UProperty*)
{
}

UBOOL UProperty::Identical(const void*, const void*)
{
    ReportAbstract(this, "Identical");
    return 0;
}

void UProperty::ExportCppType(FOutputDevice&)
{
    ReportAbstract(this, "ExportCppType");
}

void UProperty::SerializeItem(FArchive&, void*)
{
    ReportAbstract(this, "SerializeItem");
}

// Types without an override travel in their archive form and report success unconditionally, while
// an object property passes on the package map's answer.
UBOOL UProperty::NetSerializeItem(FArchive& Ar, UPackageMap*, void* Value)
{
    SerializeItem(Ar, Value);
    return 1;
}

void UProperty::ExportTextItem(char* ValueStr, int32_t, const uint8_t*, const uint8_t*, int32_t)
{
    // Ends the text before reporting, so the buffer holds an empty string and no leftover
    // characters.
    ValueStr[0] = 0;
    ReportAbstract(this, "ExportTextItem");
}

const char* UProperty::ImportText(const char*, uint8_t*, int32_t)
{
    ReportAbstract(this, "ImportText");
    return nullptr;
}

// A plain byte copy suits only values that own no memory; dynamic arrays override it to give the
// copy its own elements.
void UProperty::CopySingleValue(void* Dest, const void* Src)
{
    appMemcpy(Dest, Src, ElementSize);
}

// Goes through CopySingleValue, so a type that overrides only that one still copies whole values
// correctly. With ArrayDim 3 and ElementSize 4 the copies start at bytes 0, 4 and 8.
void UProperty::CopyCompleteValue(void* Dest, const void* Src)
{
    for (int32_t i = 0; i < ArrayDim; i++)
        CopySingleValue(static_cast<uint8_t*>(Dest) + i * ElementSize, static_cast<const uint8_t*>(Src) + i * ElementSize);
}

void UProperty::DestroyValue(void*)
{
}

UBOOL UProperty::IsPortable()
{
    if (ArrayDim * ElementSize == 0)
        return 0;
    // A native or transient property is ruled out only when it has no category; with one it still
    // counts as portable.
    if (Category == NAME_None && (PropertyFlags & (CPF_Native | CPF_Transient)))
        return 0;
    return GetFName() == NAME_Class ? 0 : 1;
}

int32_t UProperty::GetTypeId()
{
    ReportAbstract(this, "GetTypeId");
    return NAME_None;
}

// The outer's size so far is the first free byte, which is why LayOutProperties updates it after
// each property. A size of 10 with alignment 4 gives (10 + 3) / 4 * 4 = 12.
int32_t UProperty::PlaceAfterOuter() const
{
    const int32_t Size = static_cast<UField*>(GetOuter())->GetPropertiesSize();
    return Alignment > 1 ? (Size + Alignment - 1) / Alignment * Alignment : Size;
}

void UProperty::ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm)
{
    const bool IsString = IsA(UStrProperty::StaticClass());
    const bool IsOut = (PropertyFlags & CPF_OutParm) != 0;
    char Text[256];
    if (IsParm && IsString && !IsOut)
        Out.Log("const ");
    ExportCppType(Out);
    char Suffix[16] = "";
    if (ArrayDim != 1)
        appSprintf(Suffix, "[%i]", ArrayDim);
    // Only a single bool member becomes a one-bit field; locals, parameters and arrays of bools
    // are written as full variables.
    if (IsA(UBoolProperty::StaticClass()))
    {
        if (ArrayDim == 1 && !IsLocal && !IsParm)
            appSprintf(Text, " %s%s:1", GetName(), Suffix);
        else
            appSprintf(Text, IsOut ? "& %s%s" : " %s%s", GetName(), Suffix);
    }
    else if (IsString)
    {
        if (IsParm)
            appSprintf(Text, ArrayDim > 1 ? "* %s" : "& %s", GetName());
        else if (IsLocal)
            appSprintf(Text, " %s", GetName());
        else
            appSprintf(Text, "NoInit %s%s", GetName(), Suffix);
    }
    else if (IsParm)
    {
        if (ArrayDim > 1)
            appSprintf(Text, "* %s", GetName());
        else
            appSprintf(Text, IsOut ? "& %s%s" : " %s%s", GetName(), Suffix);
    }
    else
        appSprintf(Text, " %s%s", GetName(), Suffix);
    Out.Log(Text);
}

// Stays put if it already stands on a property, so a caller must step Field on before calling
// again. Once a level's fields run out it moves to the super's, and a null Struct marks the end.
void FPropertyIterator::SkipToProperty()
{
    while (Struct && !(Field && Field->IsA(UProperty::StaticClass())))
    {
        if (Field)
            Field = Field->Next;
        else if ((Struct = Struct->GetSuperStruct()) != nullptr)
            Field = Struct->Children;
    }
}
