// Tagged serialisation of a structure's values: every value that differs from its default
// behind its tag, and on reading each tag matched to a property by name.
//
// A package is outside input. Reading checks each tag's size against the archive before it
// trusts it, and after each value moves to where the tag says the value ends, so a value
// that reads more or less than its tag announced costs a warning, not the following tags.
#include <algorithm>

#include "VoClass.h"
#include "VoLinkerPrivate.h"
#include "VoProp.h"
#include "VoPropTag.h"

namespace
{
constexpr uint8_t TYPE_BOOL = 3;
constexpr uint8_t TYPE_OLD_STRING = 7;
constexpr uint8_t TYPE_STRUCT = 10;
constexpr int32_t OLD_STRING_LIMIT = 254;

bool IsSerialisable(const UProperty* Property, const FArchive& Ar)
{
    return !(Property->PropertyFlags & CPF_Native) && !(Ar.Persistent && (Property->PropertyFlags & CPF_Transient));
}

bool IsPlainBool(const UProperty* Property)
{
    return Property->GetClass() == UBoolProperty::StaticClass();
}

bool BoolValueOf(const UProperty* Property, const uint8_t* Value)
{
    uint32_t Word;
    appMemcpy(&Word, Value, sizeof(Word));
    return Word & static_cast<const UBoolProperty*>(Property)->BitMask;
}

void SetBoolValue(UProperty* Property, uint8_t* Value, bool Set)
{
    const uint32_t BitMask = static_cast<UBoolProperty*>(Property)->BitMask;
    if (BitMask == 0)
        appThrowCorruptObject(Property, "a bool property that was never laid out");
    uint32_t Word;
    appMemcpy(&Word, Value, sizeof(Word));
    Word = Set ? Word | BitMask : Word & ~BitMask;
    appMemcpy(Value, &Word, sizeof(Word));
}

bool IsXLevel(const FPropertyTag& Tag)
{
    return appStricmp(*Tag.Name, "XLevel") == 0;
}

void SaveElement(FArchive& Ar, UProperty* Property, int32_t Index, uint8_t* Value,
                 const uint8_t* Default)
{
    if (Property->Identical(Value, Default))
        return;
    FPropertyTag Tag;
    Tag.Name = Property->GetFName();
    Tag.Type = static_cast<uint8_t>(Property->GetTypeId());
    Tag.ArrayIndex = Index;
    if (const UStructProperty* StructProperty = Cast<UStructProperty>(Property))
        Tag.StructName = StructProperty->Struct->GetFName();
    const bool Bool = IsPlainBool(Property);
    if (!Bool)
    {
        FArchiveCountSize Counter(Ar);
        Property->SerializeItem(Counter, Value);
        Tag.Size = Counter.Count;
    }
    Tag.Info = (Index != 0 || (Bool && BoolValueOf(Property, Value))) ? 0x80 : 0;
    Ar << Tag;
    if (!Bool)
        Property->SerializeItem(Ar, Value);
}

void SaveTaggedValues(UStruct* Struct, FArchive& Ar, uint8_t* Data, UClass* DefaultsClass)
{
    const uint8_t* DefaultData = DefaultsClass ? DefaultsClass->Defaults.GetData() : nullptr;
    const int32_t DefaultsCount = DefaultsClass ? DefaultsClass->Defaults.Num() : 0;
    FPropertyIterator It{Struct, Struct->Children};
    for (It.SkipToProperty(); It.Struct; It.Field = It.Field->Next, It.SkipToProperty())
    {
        auto* Property = static_cast<UProperty*>(It.Field);
        if (!IsSerialisable(Property, Ar))
            continue;
        const int32_t Count = Property->ArrayDim;
        // A bool's bit 7 is its value, so its tag has no room for an element index: linking
        // refused bool arrays.
        check(!IsPlainBool(Property) || Count==1);
        for (int32_t i = 0; i < Count; i++)
        {
            const int32_t At = Property->Offset + i * Property->ElementSize;
            const uint8_t* Default = DefaultData && DefaultsCount >= At + Property->ElementSize ? DefaultData + At : nullptr;
            SaveElement(Ar, Property, i, Data + At, Default);
        }
    }
    FName End = NAME_None;
    Ar << End;
}

UProperty* FindTaggedProperty(UStruct* Struct, FName Name)
{
    for (UProperty* Property = Struct->PropertyLink; Property; Property = Property->PropertyLinkNext)
    {
        if (Property->GetFName() == Name)
            return Property;
    }
    return nullptr;
}

// The bytes from the archive's position to its end, or INT32_MAX when it does not know.
int32_t BytesLeft(FArchive& Ar)
{
    const int32_t Position = Ar.Tell();
    const int32_t Size = Ar.TotalSize();
    return Position == INDEX_NONE || Size == INDEX_NONE ? INT32_MAX : Size - Position;
}

void SkipValue(FArchive& Ar, const FPropertyTag& Tag)
{
    if (!IsXLevel(Tag))
        GLog->Logf(NAME_Warning, "Skipping %i bytes of type %i", Tag.Size, Tag.Type);
    uint8_t Dropped[256];
    for (int32_t Left = Tag.Size; Left > 0;)
    {
        const int32_t Part = std::min(Left, static_cast<int32_t>(sizeof(Dropped)));
        Ar.Serialize(Dropped, Part);
        Left -= Part;
    }
}

// The string of older files: bytes up to a zero, at most the tag's size (254 when it gives 0).
void LoadOldString(FArchive& Ar, const FPropertyTag& Tag, FString& Value)
{
    const int32_t Limit = Tag.Size ? Tag.Size : OLD_STRING_LIMIT;
    char Text[OLD_STRING_LIMIT + 1];
    int32_t Length = 0;
    for (int32_t i = 0; i < Limit; i++)
    {
        char C = 0;
        Ar.Serialize(&C, 1);
        if (!C)
            break;
        if (Length == OLD_STRING_LIMIT)
            appThrowf("Property %s: old string longer than %i characters", *Tag.Name, OLD_STRING_LIMIT);
        Text[Length++] = C;
    }
    Text[Length] = 0;
    Value = Text;
}

// What keeps a matched property from taking a tag's value, as a warning ("" for none); null
// when nothing does.
const char* Mismatch(UStruct* Struct, UProperty* Property, const FPropertyTag& Tag, FArchive& Ar)
{
    char* Reason = appStaticString1024();
    // Named only in a warning: making the name for every tag would cost more than the value.
    auto StructName = [Struct] { return Struct->GetQualifiedName(); };
    const auto* StructProperty = Cast<UStructProperty>(Property);
    if (Tag.Type != Property->GetTypeId())
        appSprintf(Reason, "Type mismatch in %s of %s: file %i, class %i", *Tag.Name, StructName(), Tag.Type,
                   Property->GetTypeId());
    else if (Tag.ArrayIndex >= Property->ArrayDim)
        appSprintf(Reason, "Array bounds in %s of %s: %i/%i", *Tag.Name, StructName(), Tag.ArrayIndex,
                   Property->ArrayDim);
    else if (Tag.Type == TYPE_STRUCT && !StructProperty)
        appErrorf("Cast of %s to %s failed", Property->GetQualifiedName(), "StructProperty");
    else if (Tag.Type == TYPE_STRUCT && Tag.StructName != StructProperty->Struct->GetFName())
        appSprintf(Reason, "Property %s of %s struct type mismatch %s/%s", *Tag.Name, StructName(), *Tag.StructName,
                   StructProperty->Struct->GetName());
    else if (!IsSerialisable(Property, Ar) && IsXLevel(Tag))
        Reason[0] = 0;
    else if (!IsSerialisable(Property, Ar))
        appSprintf(Reason, "Property %s of %s is not serialiable", *Tag.Name, StructName());
    else
        return nullptr;
    return Reason;
}

// A value that read other than its tag's size: the reader goes on where the tag ends.
void CheckValueEnd(FArchive& Ar, UStruct* Struct, const FPropertyTag& Tag, int32_t ValueStart)
{
    if (ValueStart == INDEX_NONE)
        return;
    const int32_t Read = Ar.Tell() - ValueStart;
    if (Read == Tag.Size)
        return;
    GLog->Logf(NAME_Warning, "Property %s of %s: read %i bytes, its tag gives %i", *Tag.Name,
               Struct->GetQualifiedName(), Read, Tag.Size);
    Ar.Seek(ValueStart + Tag.Size);
}

void LoadTaggedValues(UStruct* Struct, FArchive& Ar, uint8_t* Data)
{
    for (;;)
    {
        FPropertyTag Tag;
        Ar << Tag;
        if (Tag.Name == NAME_None)
            return;
        if (Tag.Size < 0 || Tag.Size > BytesLeft(Ar))
            appThrowf("Property %s of %s: its tag gives %i bytes, %i are left", *Tag.Name, Struct->GetQualifiedName(),
                      Tag.Size, BytesLeft(Ar));
        UProperty* Property = FindTaggedProperty(Struct, Tag.Name);
        const int32_t ValueStart = Ar.Tell();
        if (!Property)
        {
            GLog->Logf(NAME_Warning, "Property %s of %s not found", *Tag.Name, Struct->GetQualifiedName());
            SkipValue(Ar, Tag);
            continue;
        }
        if (Tag.Type == TYPE_OLD_STRING && Property->GetTypeId() == NAME_StrProperty)
        {
            if (Tag.ArrayIndex >= Property->ArrayDim)
            {
                GLog->Logf(NAME_Warning, "Array bounds in %s of %s: %i/%i", *Tag.Name, Struct->GetQualifiedName(),
                           Tag.ArrayIndex, Property->ArrayDim);
                SkipValue(Ar, Tag);
                continue;
            }
            auto* Value = reinterpret_cast<FString*>(Data + Property->Offset + Tag.ArrayIndex * Property->ElementSize);
            LoadOldString(Ar, Tag, *Value);
            if (Tag.Size) // a size of 0 leaves the text's end to its zero
                CheckValueEnd(Ar, Struct, Tag, ValueStart);
            continue;
        }
        if (const char* Reason = Mismatch(Struct, Property, Tag, Ar))
        {
            if (*Reason)
                GLog->Log(NAME_Warning, Reason);
            SkipValue(Ar, Tag);
            continue;
        }
        // The values span the structure's size; a damaged layout may have placed a property
        // past it, and its value is not written outside them.
        const int64_t ValueEnd =
            int64_t(Property->Offset) + (int64_t(Tag.ArrayIndex) + 1) * Property->ElementSize;
        if (Property->Offset < 0 || ValueEnd > Struct->GetPropertiesSize())
            appThrowf("Property %s of %s lies past its %i bytes", *Tag.Name, Struct->GetQualifiedName(),
                      Struct->GetPropertiesSize());
        uint8_t* Value = Data + Property->Offset + Tag.ArrayIndex * Property->ElementSize;
        if (IsPlainBool(Property))
            SetBoolValue(Property, Value, Tag.Info & 0x80);
        else
            Property->SerializeItem(Ar, Value);
        CheckValueEnd(Ar, Struct, Tag, ValueStart);
    }
}
}

void UStruct::SerializeTaggedValues(FArchive& Ar, uint8_t* Data, UClass* DefaultsClass)
{
    check(Ar.IsLoading() || Ar.IsSaving());
    if (Ar.IsLoading())
        LoadTaggedValues(this, Ar, Data);
    else
        SaveTaggedValues(this, Ar, Data, DefaultsClass);
}
