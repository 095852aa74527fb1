// Properties: fields that describe one value inside a value block (an object, a class's
// defaults, a structure value, a function's parameters and locals).
//
// Element i of a property lies at `Offset` + i x `ElementSize` in the block; `Link` of the
// outer structure places it. What the object system needs of every property lives here:
// its record and the value operations that allocation, destruction and reference clearing
// call. The property types and their other operations build on it.
#pragma once

#include "VoClass.h"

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
inline constexpr uint32_t CPF_GlobalConfig = 0x00040000; // config section of the declaring class
inline constexpr uint32_t CPF_NeedCtorLink = 0x00400000; // the value owns memory

class UProperty : public UField
{
    DECLARE_CLASS(UProperty, UField)

public:
    UProperty() {}

    // Copies one element; the base copies ElementSize raw bytes.
    virtual void CopySingleValue(void* Dest, const void* Src);
    // Copies all ArrayDim elements, one by one.
    virtual void CopyCompleteValue(void* Dest, const void* Src);
    // Frees what the value owns; the base owns nothing.
    virtual void DestroyValue(void* Dest);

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

// A reference to an object of PropertyClass (one pointer per element).
class UObjectProperty : public UProperty
{
    DECLARE_CLASS(UObjectProperty, UProperty)

public:
    UObjectProperty() {}

    UClass* PropertyClass;
    UObjectProperty* NextReference; // next on the structure's RefLink
};

// A value of a structure.
class UStructProperty : public UProperty
{
    DECLARE_CLASS(UStructProperty, UProperty)

public:
    UStructProperty() {}

    UStruct* Struct;
    UStructProperty* NextStruct; // next on the structure's StructLink
};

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

VO_ASSERT_OFFSET(UObjectProperty, PropertyClass, 160);
VO_ASSERT_OFFSET(UObjectProperty, NextReference, 168);
static_assert(sizeof(UObjectProperty) == 176);

VO_ASSERT_OFFSET(UStructProperty, Struct, 160);
VO_ASSERT_OFFSET(UStructProperty, NextStruct, 168);
static_assert(sizeof(UStructProperty) == 176);
#pragma GCC diagnostic pop
