// Tagged serialisation of a structure's values: every value that differs from its default
// behind its tag, and on reading each tag matched to a property by name.
//
// A package is outside input. Reading checks each tag's size against the archive before it
// trusts it, and after each value moves to where the tag says the value ends, so a value
// that reads more or less than its tag announced costs a warning, not the following tags.
#include <algorithm>
#include <type_traits>

#include "VoClass.h"
#include "VoLinkerPrivate.h"
#include "VoProp.h"
#include "VoPropTag.h"

namespace
{
constexpr uint8_t TYPE_OLD_STRING = 7;
// The most bytes the fields of a stored tag after its name can take: its info byte, structure
// name, size and index.
constexpr int32_t MAX_TAG_FIELD_BYTES = 1 + MaxPackedIndexBytes + 4 + 4;
constexpr int32_t OLD_STRING_LIMIT = 254;

bool IsSerialisable(const UProperty* Property, const FArchive& Ar)
{
    return !(Property->PropertyFlags & CPF_Native) && !(Ar.Persistent && (Property->PropertyFlags & CPF_Transient));
}

bool IsPlainBool(const UProperty* Property)
{
    return Property->GetClass() == UBoolProperty::StaticClass();
}

// The property classes whose values reading takes its own way, looked up once: the loop asks
// about every tag's property, and each StaticClass is a call out of line. The classes are
// compiled in and live as long as the program.
struct FValueKinds
{
    const UClass* Bool;
    const UClass* Str;
    const UClass* Int;
    const UClass* Float;
};

const FValueKinds& ValueKinds()
{
    static const FValueKinds Kinds{UBoolProperty::StaticClass(), UStrProperty::StaticClass(),
                                   UIntProperty::StaticClass(), UFloatProperty::StaticClass()};
    return Kinds;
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

// The bytes from the reader's position to its end, or INT32_MAX when it does not know.
template<class TReader> int32_t BytesLeft(TReader& Reader)
{
    const int32_t Position = Reader.Tell();
    const int32_t Size = Reader.TotalSize();
    return Position == INDEX_NONE || Size == INDEX_NONE ? INT32_MAX : Size - Position;
}

template<class TReader> void SkipValue(TReader& Reader, const FPropertyTag& Tag)
{
    if (!IsXLevel(Tag))
        GLog->Logf(NAME_Warning, "Skipping %i bytes of type %i", Tag.Size, Tag.Type);
    uint8_t Dropped[256];
    for (int32_t Left = Tag.Size; Left > 0;)
    {
        const int32_t Part = std::min(Left, static_cast<int32_t>(sizeof(Dropped)));
        Reader.Serialize(Dropped, Part);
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

// Whether a matched property takes a tag's value. Runs for every tag, so it stays in line and
// leaves the reasons (and the frame their formatting needs) to Mismatch: as a call, its frame
// cost as much as its tests.
[[gnu::always_inline]] inline bool TakesValue(UProperty* Property, const FPropertyTag& Tag, const FArchive& Ar)
{
    if (Tag.Type != Property->GetTypeId() || Tag.ArrayIndex >= Property->ArrayDim || !IsSerialisable(Property, Ar))
        return false;
    if (Tag.Type != TAG_TYPE_STRUCT)
        return true;
    const auto* StructProperty = Cast<UStructProperty>(Property);
    return StructProperty && Tag.StructName == StructProperty->Struct->GetFName();
}

// What keeps a matched property from taking a tag's value, as a warning ("" for none).
const char* Mismatch(UStruct* Struct, UProperty* Property, const FPropertyTag& Tag)
{
    const int32_t TypeId = Property->GetTypeId();
    const bool StructTag = Tag.Type == TAG_TYPE_STRUCT;
    const auto* StructProperty = StructTag ? Cast<UStructProperty>(Property) : nullptr;
    char* Reason = appStaticString1024();
    // Named only in a warning: making the name for every tag would cost more than the value.
    auto StructName = [Struct] { return Struct->GetQualifiedName(); };
    if (Tag.Type != TypeId)
        appSprintf(Reason, "Type mismatch in %s of %s: file %i, class %i", *Tag.Name, StructName(), Tag.Type, TypeId);
    else if (Tag.ArrayIndex >= Property->ArrayDim)
        appSprintf(Reason, "Array bounds in %s of %s: %i/%i", *Tag.Name, StructName(), Tag.ArrayIndex,
                   Property->ArrayDim);
    else if (StructTag && !StructProperty)
        appErrorf("Cast of %s to %s failed", Property->GetQualifiedName(), "StructProperty");
    else if (StructTag && Tag.StructName != StructProperty->Struct->GetFName())
        appSprintf(Reason, "Property %s of %s struct type mismatch %s/%s", *Tag.Name, StructName(), *Tag.StructName,
                   StructProperty->Struct->GetName());
    else if (IsXLevel(Tag))
        Reason[0] = 0;
    else
        appSprintf(Reason, "Property %s of %s is not serialiable", *Tag.Name, StructName());
    return Reason;
}

// A value that read other than its tag's size: warned of, and the reader goes on where the
// tag ends.
template<class TReader>
[[gnu::noinline]] void MoveToValueEnd(TReader& Reader, FArchive& Ar, UStruct* Struct, const FPropertyTag& Tag,
                                      int32_t ValueStart)
{
    GLog->Logf(NAME_Warning, "Property %s of %s: read %i bytes, its tag gives %i", *Tag.Name,
               Struct->GetQualifiedName(), Reader.Tell() - ValueStart, Tag.Size);
    Ar.Seek(ValueStart + Tag.Size);
}

// Whether the value read to where its tag says it ends; in line, as it runs after every value,
// and the warning's frame only where it did not.
template<class TReader>
[[gnu::always_inline]] inline void CheckValueEnd(TReader& Reader, FArchive& Ar, UStruct* Struct,
                                                 const FPropertyTag& Tag, int32_t ValueStart)
{
    if (ValueStart != INDEX_NONE && Reader.Tell() - ValueStart != Tag.Size)
        MoveToValueEnd(Reader, Ar, Struct, Tag, ValueStart);
}

// A tag through any archive; through the package reader's direct reader a tag is read whole
// from the window while the window holds the longest a tag can be.
void LoadTag(FArchive& Ar, FPropertyTag& Tag)
{
    LoadPropertyTag(Ar, Tag);
}

void LoadTagFields(FLinkerRecordReader& Record, FPropertyTag& Tag)
{
    LoadPropertyTagFields(Record, Tag);
}

// Field by field, every read checked: out of line, kept out of the loop over an object's tags,
// where the tags read whole from the window are the common case.
[[gnu::noinline]] void LoadTagFields(FLinkerDirectReader& Reader, FPropertyTag& Tag)
{
    LoadPropertyTagFields(Reader, Tag);
}

// Every object's values end with a None tag in the object's last bytes, fewer than the longest
// tag takes, so there the window is never known to hold a whole tag: the name is read first, in
// line, and only the fields of a tag that goes on are read whole or field by field.
void LoadTag(FLinkerDirectReader& Reader, FPropertyTag& Tag)
{
    Reader << Tag.Name;
    if (Tag.Name != NAME_None)
        Reader.ReadRecord(MAX_TAG_FIELD_BYTES, [&](auto& Ar) { LoadTagFields(Ar, Tag); });
}

// One element's value. The package reader takes the commonest kinds (strings and 4-byte words,
// read exactly as their SerializeItem reads them) straight from its file; every other kind,
// and every value of another archive, goes through the property.
template<class TReader>
void LoadValue(TReader& Reader, FArchive& Ar, UProperty* Property, const FValueKinds& Kinds, const UClass* Kind,
               uint8_t* Value)
{
    if constexpr (std::is_same_v<TReader, FLinkerDirectReader>)
    {
        if (Kind == Kinds.Str)
        {
            LoadString(Reader, *reinterpret_cast<FString*>(Value));
            return;
        }
        if (Kind == Kinds.Int || Kind == Kinds.Float)
        {
            Reader.Serialize(Value, 4);
            return;
        }
    }
    Property->SerializeItem(Ar, Value);
}

// Reads tags through Reader, which is Ar itself or the package reader's direct reader over
// Ar's file; what is rare (seeks, old strings, values of other kinds) goes through Ar.
template<class TReader> void LoadTaggedValues(UStruct* Struct, TReader& Reader, FArchive& Ar, uint8_t* Data)
{
    const FValueKinds& Kinds = ValueKinds();
    for (;;)
    {
        FPropertyTag Tag;
        LoadTag(Reader, Tag);
        if (Tag.Name == NAME_None)
            return;
        if (Tag.Size < 0 || Tag.Size > BytesLeft(Reader))
            appThrowf("Property %s of %s: its tag gives %i bytes, %i are left", *Tag.Name, Struct->GetQualifiedName(),
                      Tag.Size, BytesLeft(Reader));
        UProperty* Property = FindTaggedProperty(Struct, Tag.Name);
        const int32_t ValueStart = Reader.Tell();
        if (!Property)
        {
            GLog->Logf(NAME_Warning, "Property %s of %s not found", *Tag.Name, Struct->GetQualifiedName());
            SkipValue(Reader, Tag);
            continue;
        }
        if (Tag.Type == TYPE_OLD_STRING && Property->GetTypeId() == NAME_StrProperty)
        {
            if (Tag.ArrayIndex >= Property->ArrayDim)
            {
                GLog->Logf(NAME_Warning, "Array bounds in %s of %s: %i/%i", *Tag.Name, Struct->GetQualifiedName(),
                           Tag.ArrayIndex, Property->ArrayDim);
                SkipValue(Reader, Tag);
                continue;
            }
            auto* Value = reinterpret_cast<FString*>(Data + Property->Offset + Tag.ArrayIndex * Property->ElementSize);
            LoadOldString(Ar, Tag, *Value);
            if (Tag.Size) // a size of 0 leaves the text's end to its zero
                CheckValueEnd(Reader, Ar, Struct, Tag, ValueStart);
            continue;
        }
        if (!TakesValue(Property, Tag, Ar))
        {
            if (const char* Reason = Mismatch(Struct, Property, Tag); *Reason)
                GLog->Log(NAME_Warning, Reason);
            SkipValue(Reader, Tag);
            continue;
        }
        // The values span the structure's size; a damaged layout may have placed a property
        // past it, and its value is not written outside them. Checked here, at the write, and
        // not once when the structure links: a damaged package can place a linked structure's
        // property again later, as the inner of another structure's container. The size is
        // read as the field, which no structure's GetPropertiesSize departs from, without the
        // virtual call for every value.
        const int64_t ValueEnd =
            int64_t(Property->Offset) + (int64_t(Tag.ArrayIndex) + 1) * Property->ElementSize;
        if (Property->Offset < 0 || ValueEnd > Struct->PropertiesSize)
            appThrowf("Property %s of %s lies past its %i bytes", *Tag.Name, Struct->GetQualifiedName(),
                      Struct->PropertiesSize);
        uint8_t* Value = Data + Property->Offset + Tag.ArrayIndex * Property->ElementSize;
        const UClass* Kind = Property->GetClass();
        if (Kind == Kinds.Bool)
            SetBoolValue(Property, Value, Tag.Info & 0x80);
        else
            LoadValue(Reader, Ar, Property, Kinds, Kind, Value);
        CheckValueEnd(Reader, Ar, Struct, Tag, ValueStart);
    }
}
}

void UStruct::SerializeTaggedValues(FArchive& Ar, uint8_t* Data, UClass* DefaultsClass)
{
    check(Ar.IsLoading() || Ar.IsSaving());
    if (Ar.IsLoading())
    {
        if (ULinkerLoad* Linker = Ar.GetPackageReader())
        {
            FLinkerDirectReader Reader(*Linker);
            LoadTaggedValues(this, Reader, Ar, Data);
        }
        else
            LoadTaggedValues(this, Ar, Ar, Data);
    }
    else
        SaveTaggedValues(this, Ar, Data, DefaultsClass);
}
