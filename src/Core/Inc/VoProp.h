// Properties: fields that describe one value inside a value block (an object, a class's
// defaults, a structure value, a function's parameters and locals).
//
// Element i of a property lies at `Offset` + i x `ElementSize` in the block; `Link` of the
// outer structure places it. Every generic value operation of the system (serialisation,
// configuration, collection, parameter passing, replication, text) goes through the virtual
// operations here, one implementation per type.
//
// Text output goes to a caller's buffer of a given size and is cut there, never overrun:
// structures and arrays easily exceed any fixed buffer. Port flags: PPF_Localized uses the
// localised True and False, PPF_Delimited marks a value inside a parenthesised list, where
// strings are quoted.
#pragma once

#include "VoClass.h"

class UPackageMap;

// Property flags (`UProperty::PropertyFlags`).
inline constexpr uint32_t CPF_Const        = 0x00000002; // script may not set it from text
inline constexpr uint32_t CPF_OptionalParm = 0x00000010; // may be left out of a console call
inline constexpr uint32_t CPF_Net          = 0x00000020; // replicated: RepOffset is stored
inline constexpr uint32_t CPF_Parm         = 0x00000080; // a function parameter, return value included
inline constexpr uint32_t CPF_OutParm      = 0x00000100; // copied back to the caller
inline constexpr uint32_t CPF_ReturnParm   = 0x00000400; // the function's return value
inline constexpr uint32_t CPF_Native       = 0x00001000; // belongs to compiled-in code: never serialised
inline constexpr uint32_t CPF_Transient    = 0x00002000; // kept out of persistent archives
inline constexpr uint32_t CPF_Config       = 0x00004000; // read from and written to the class's ini file
inline constexpr uint32_t CPF_Localized    = 0x00008000; // read from the localisation files
inline constexpr uint32_t CPF_Travel       = 0x00010000; // carried to the next level by a travelling player
inline constexpr uint32_t CPF_GlobalConfig = 0x00040000; // config section of the declaring class
inline constexpr uint32_t CPF_NeedCtorLink = 0x00400000; // the value owns memory

inline constexpr int32_t PPF_Localized = 0x1;
inline constexpr int32_t PPF_Delimited = 0x2;

// Selects the constructor of properties that compiled-in code declares.
enum ECppProperty
{
    EC_CppProperty
};

class UProperty : public UField
{
    DECLARE_CLASS(UProperty, UField)

public:
    UProperty() : ArrayDim(1) {}
    // A property of compiled-in code at a fixed offset, over memory that AllocateObject
    // prepared with the outer and name; it joins the head of its outer's fields.
    UProperty(ECppProperty, int32_t InOffset, const char* InCategory, uint32_t InFlags);

    // Places the property after Prev in its outer, whose PropertiesSize is the size so far.
    virtual void Link(FArchive& Ar, UProperty* Prev);
    // Whether one element equals another; a null Other stands for a zeroed value.
    virtual UBOOL Identical(const void* A, const void* B);
    // The compiled-in declaration of the property.
    virtual void ExportCpp(FOutputDevice& Out, UBOOL IsLocal, UBOOL IsParm);
    virtual void ExportCppType(FOutputDevice& Out);
    virtual void SerializeItem(FArchive& Ar, void* Value);
    virtual UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Value);
    // One element as text, cut to ValueSize - 1 characters.
    virtual void ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue,
                                const uint8_t* DefaultValue, int32_t PortFlags);
    // The text after the value, or null when Buffer does not begin with a value of the type.
    virtual const char* ImportText(const char* Buffer, uint8_t* Data, int32_t PortFlags);
    // Element Index of the property in Data as text, unless it equals Delta's.
    virtual UBOOL ExportText(int32_t Index, char* ValueStr, int32_t ValueSize, const uint8_t* Data,
                             const uint8_t* Delta, int32_t PortFlags);
    // Copies one element; the base copies ElementSize raw bytes.
    virtual void CopySingleValue(void* Dest, const void* Src);
    // Copies all ArrayDim elements, one by one.
    virtual void CopyCompleteValue(void* Dest, const void* Src);
    // Frees what the value owns; the base owns nothing.
    virtual void DestroyValue(void* Dest);
    // Whether the property takes part in text export and import.
    virtual UBOOL IsPortable();
    // The name index of the property's class name.
    virtual int32_t GetTypeId();

    void Serialize(FArchive& Ar) override;

    // The outer's size so far rounded up to this property's alignment.
    int32_t PlaceAfterOuter() const;

    int32_t ArrayDim;           // elements of a static array; 1 for one value
    int32_t ElementSize;        // bytes of one element
    uint32_t PropertyFlags;
    FName Category;             // editor category, None for none
    uint16_t RepOffset;         // the replication condition in the owning class's Script
    uint16_t RepIndex;          // the first element's record in the class's ClassReps
    int32_t Offset;             // element 0 in the value block
    int32_t Alignment;          // the value's alignment in bytes
    UProperty* PropertyLinkNext;
    UProperty* ConfigLinkNext;
    UProperty* ConstructorLinkNext;
    UProperty* RepOwner;        // the property whose replication condition this one shares
};

// The operations that every type of property implements for its own values.
#define DECLARE_PROPERTY_VALUE_OPERATIONS                                                                      \
    void Link(FArchive& Ar, UProperty* Prev) override;                                                         \
    UBOOL Identical(const void* A, const void* B) override;                                                    \
    void ExportCppType(FOutputDevice& Out) override;                                                           \
    void SerializeItem(FArchive& Ar, void* Value) override;                                                    \
    UBOOL NetSerializeItem(FArchive& Ar, UPackageMap* Map, void* Value) override;                              \
    void ExportTextItem(char* ValueStr, int32_t ValueSize, const uint8_t* PropertyValue,                       \
                        const uint8_t* DefaultValue, int32_t PortFlags) override;                              \
    const char* ImportText(const char* Buffer, uint8_t* Data, int32_t PortFlags) override;                     \
    void CopySingleValue(void* Dest, const void* Src) override;                                                \
    int32_t GetTypeId() override;

class UByteProperty : public UProperty
{
    DECLARE_CLASS(UByteProperty, UProperty)

public:
    UByteProperty() {}
    using Super::Super;

    void Serialize(FArchive& Ar) override;
    DECLARE_PROPERTY_VALUE_OPERATIONS
    void CopyCompleteValue(void* Dest, const void* Src) override;

    UEnum* Enum; // names the values, or null
};

// Int, float and name values: one 4-byte word each.
class UIntProperty : public UProperty
{
    DECLARE_CLASS(UIntProperty, UProperty)

public:
    UIntProperty() {}
    using Super::Super;

    DECLARE_PROPERTY_VALUE_OPERATIONS
    void CopyCompleteValue(void* Dest, const void* Src) override;
};

class UBoolProperty : public UProperty
{
    DECLARE_CLASS(UBoolProperty, UProperty)

public:
    UBoolProperty() {}
    using Super::Super;

    void Serialize(FArchive& Ar) override;
    DECLARE_PROPERTY_VALUE_OPERATIONS

    uint32_t BitMask; // the bit of the 32-bit word at Offset that holds the value
};

class UFloatProperty : public UProperty
{
    DECLARE_CLASS(UFloatProperty, UProperty)

public:
    UFloatProperty() {}
    using Super::Super;

    DECLARE_PROPERTY_VALUE_OPERATIONS
    void CopyCompleteValue(void* Dest, const void* Src) override;
};

// A reference to an object of PropertyClass (one pointer per element).
class UObjectProperty : public UProperty
{
    DECLARE_CLASS(UObjectProperty, UProperty)

public:
    UObjectProperty() {}
    using Super::Super;

    void Serialize(FArchive& Ar) override;
    DECLARE_PROPERTY_VALUE_OPERATIONS
    void CopyCompleteValue(void* Dest, const void* Src) override;

    // Whether Object may be the value: None, an object of PropertyClass, and for a class
    // property a class derived from MetaClass.
    UBOOL Accepts(const UObject* Object);
    // Value is what outside data (a package, a peer, text) gave the property: kept where the
    // property accepts it, else warned of, naming Source (where the data came from), and None.
    void CheckReference(UObject*& Value, const char* Source);
    // CheckReference for a value Ar loaded, naming the package and object it reads.
    void CheckLoadedReference(FArchive& Ar, UObject*& Value);

    UClass* PropertyClass;
    UObjectProperty* NextReference; // next on the structure's RefLink
};

// A reference to a class that is MetaClass or derives from it.
class UClassProperty : public UObjectProperty
{
    DECLARE_CLASS(UClassProperty, UObjectProperty)

public:
    UClassProperty() {}
    using Super::Super;

    void Serialize(FArchive& Ar) override;

    UClass* MetaClass;
};

class UNameProperty : public UProperty
{
    DECLARE_CLASS(UNameProperty, UProperty)

public:
    UNameProperty() {}
    using Super::Super;

    DECLARE_PROPERTY_VALUE_OPERATIONS
    void CopyCompleteValue(void* Dest, const void* Src) override;
};

// An FString per element.
class UStrProperty : public UProperty
{
    DECLARE_CLASS(UStrProperty, UProperty)

public:
    UStrProperty() {}
    using Super::Super;

    DECLARE_PROPERTY_VALUE_OPERATIONS
    void DestroyValue(void* Dest) override;
};

// Count values of Inner held in one element.
class UFixedArrayProperty : public UProperty
{
    DECLARE_CLASS(UFixedArrayProperty, UProperty)

public:
    UFixedArrayProperty() {}
    using Super::Super;

    void Serialize(FArchive& Ar) override;
    DECLARE_PROPERTY_VALUE_OPERATIONS
    void DestroyValue(void* Dest) override;

    UProperty* Inner;
    int32_t Count;
};

// A dynamic array (FArray) of Inner values.
class UArrayProperty : public UProperty
{
    DECLARE_CLASS(UArrayProperty, UProperty)

public:
    UArrayProperty() {}
    using Super::Super;

    void Serialize(FArchive& Ar) override;
    void AddCppProperty(UProperty* Property) override;
    DECLARE_PROPERTY_VALUE_OPERATIONS
    void DestroyValue(void* Dest) override;

    UProperty* Inner;
};

// A map from Key to Value values; its values take part in nothing but their layout.
class UMapProperty : public UProperty
{
    DECLARE_CLASS(UMapProperty, UProperty)

public:
    UMapProperty() {}
    using Super::Super;

    void Serialize(FArchive& Ar) override;
    DECLARE_PROPERTY_VALUE_OPERATIONS

    UProperty* Key;
    UProperty* Value;
};

// A value of a structure.
class UStructProperty : public UProperty
{
    DECLARE_CLASS(UStructProperty, UProperty)

public:
    UStructProperty() {}
    using Super::Super;

    void Serialize(FArchive& Ar) override;
    DECLARE_PROPERTY_VALUE_OPERATIONS
    void DestroyValue(void* Dest) override;

    UStruct* Struct;
    UStructProperty* NextStruct; // next on the structure's StructLink
};

// The cursor of a walk over every property of a structure and then of each super structure.
struct FPropertyIterator
{
    UStruct* Struct;
    UField* Field;

    // Moves on to the first property from Field on, continuing through the super
    // structures; when none is left, Struct becomes null and the walk is over.
    void SkipToProperty();
};

// Whether every property of Struct and its supers has identical values in A and B (B null:
// zero), element by element.
UBOOL StructCompare(UStruct* Struct, const uint8_t* A, const uint8_t* B);

// Reads one token of a text value into Result (Size bytes): a quoted string with escapes, a
// plain token of letters, digits, "-", "_" (and "." when Dotted), or one other character,
// which is left unconsumed. The text after the token, or null on failure.
const char* ReadToken(const char* Buffer, char* Result, int32_t Size, UBOOL Dotted = 0);

// A property that compiled-in code declares (a static constructor): on Outer (a class, or an
// array property for its element) at Offset of the compiled class, public. It joins the head of
// Outer's fields, so a class declares its properties from the last to the first.
UObject* AllocateCppProperty(UClass* PropertyClass, UObject* Outer, FName Name);
template<class T>
T* DeclareCppProperty(UObject* Outer, FName Name, int32_t Offset, const char* Category, uint32_t Flags)
{
    return ConstructInPlace<T>(AllocateCppProperty(T::StaticClass(), Outer, Name), EC_CppProperty, Offset, Category,
                               Flags);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
VO_ASSERT_OFFSET(UProperty, ArrayDim, 96);
VO_ASSERT_OFFSET(UProperty, ElementSize, 100);
VO_ASSERT_OFFSET(UProperty, PropertyFlags, 104);
VO_ASSERT_OFFSET(UProperty, Category, 108);
VO_ASSERT_OFFSET(UProperty, RepOffset, 112);
VO_ASSERT_OFFSET(UProperty, RepIndex, 114);
VO_ASSERT_OFFSET(UProperty, Offset, 116);
VO_ASSERT_OFFSET(UProperty, Alignment, 120);
VO_ASSERT_OFFSET(UProperty, PropertyLinkNext, 128);
VO_ASSERT_OFFSET(UProperty, ConfigLinkNext, 136);
VO_ASSERT_OFFSET(UProperty, ConstructorLinkNext, 144);
VO_ASSERT_OFFSET(UProperty, RepOwner, 152);
static_assert(sizeof(UProperty) == 160);

VO_ASSERT_OFFSET(UByteProperty, Enum, 160);
static_assert(sizeof(UByteProperty) == 168);
static_assert(sizeof(UIntProperty) == 160);
VO_ASSERT_OFFSET(UBoolProperty, BitMask, 160);
static_assert(sizeof(UBoolProperty) == 168);
static_assert(sizeof(UFloatProperty) == 160);
VO_ASSERT_OFFSET(UObjectProperty, PropertyClass, 160);
VO_ASSERT_OFFSET(UObjectProperty, NextReference, 168);
static_assert(sizeof(UObjectProperty) == 176);
VO_ASSERT_OFFSET(UClassProperty, MetaClass, 176);
static_assert(sizeof(UClassProperty) == 184);
static_assert(sizeof(UNameProperty) == 160);
static_assert(sizeof(UStrProperty) == 160);
VO_ASSERT_OFFSET(UFixedArrayProperty, Inner, 160);
VO_ASSERT_OFFSET(UFixedArrayProperty, Count, 168);
static_assert(sizeof(UFixedArrayProperty) == 176);
VO_ASSERT_OFFSET(UArrayProperty, Inner, 160);
static_assert(sizeof(UArrayProperty) == 168);
VO_ASSERT_OFFSET(UMapProperty, Key, 160);
VO_ASSERT_OFFSET(UMapProperty, Value, 168);
static_assert(sizeof(UMapProperty) == 176);
VO_ASSERT_OFFSET(UStructProperty, Struct, 160);
VO_ASSERT_OFFSET(UStructProperty, NextStruct, 168);
static_assert(sizeof(UStructProperty) == 176);
#pragma GCC diagnostic pop
