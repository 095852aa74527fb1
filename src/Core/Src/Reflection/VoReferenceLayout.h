// Where the values of a structure can hold what a reference walk follows: object references,
// and names (a collection keeps the names that values use). The collector's walk and the cut of
// references to deleted objects read values through these lists instead of asking every property
// of every object to serialise its value: most properties hold neither, and a reference found
// here costs a load, not three virtual calls.
//
// A structure's list is built the first time a walk meets the structure after it linked, and
// every list is dropped whenever any structure links or is destroyed: a list names the lists of
// its members' structures, and a destroyed structure's memory may come back as another one.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "VoProp.h"

struct FReferenceLayout;

// A property of the structure or a super whose values can hold a reference or a name.
struct FReferenceHolder
{
    enum class EKind : uint8_t
    {
        Objects,     // Count references, Stride apart
        Names,       // Count names, Stride apart
        Structs,     // Count values of a structure laid out as Inner, Stride apart
        ObjectArray, // a dynamic array of references
        StructArray, // a dynamic array of values of a structure laid out as Inner, Stride apart
        Items,       // any other kind: each of Count elements through the property's SerializeItem
    };

    EKind Kind;
    bool Native;      // CPF_Native: native code's Serialize passes it, not the values' walk
    bool HoldsObject; // can hold an object reference, not names alone
    int32_t Offset;
    int32_t Count;
    int32_t Stride;
    UProperty* Property;
    const FReferenceLayout* Inner;
};

struct FReferenceLayout
{
    std::vector<FReferenceHolder> Holders;
};

// The holders of a structure's values, with its supers'. Besides the properties the values' walk
// passes, it lists native object references: the cut clears those too.
const FReferenceLayout& ReferenceLayoutOf(UStruct* Struct);

// Drops every list: a structure linked or is being destroyed.
void ForgetReferenceLayouts();

// Passes the references and names a value of a holder holds (at Value, the holder's offset
// within its block) to Ar, as the property's SerializeItem passes them to a visiting archive.
// TArchive is the archive's own final class, so that its operators are called directly.
template<class TArchive> void SerializeHolder(TArchive& Ar, const FReferenceHolder& Holder, uint8_t* Value);

// Passes what a block of values holds to Ar, as SerializeValuesUntagged passes it to a visiting
// archive that is not persistent: native properties are left out.
template<class TArchive> void SerializeReferences(TArchive& Ar, const FReferenceLayout& Layout, uint8_t* Data)
{
    for (const FReferenceHolder& Holder : Layout.Holders)
    {
        if (!Holder.Native)
            SerializeHolder(Ar, Holder, Data + Holder.Offset);
    }
}

template<class TArchive> void SerializeHolder(TArchive& Ar, const FReferenceHolder& Holder, uint8_t* Value)
{
    using EKind = FReferenceHolder::EKind;
    switch (Holder.Kind)
    {
    case EKind::Objects:
        for (int32_t i = 0; i < Holder.Count; i++)
            Ar << *reinterpret_cast<UObject**>(Value + i * Holder.Stride);
        break;
    case EKind::Names:
        for (int32_t i = 0; i < Holder.Count; i++)
            Ar << *reinterpret_cast<FName*>(Value + i * Holder.Stride);
        break;
    case EKind::Structs:
        for (int32_t i = 0; i < Holder.Count; i++)
            SerializeReferences(Ar, *Holder.Inner, Value + i * Holder.Stride);
        break;
    case EKind::ObjectArray:
    {
        FArray* Array = reinterpret_cast<FArray*>(Value);
        const int32_t Count = Array->Num();
        for (int32_t i = 0; i < Count; i++)
            Ar << static_cast<UObject**>(Array->GetData())[i];
        break;
    }
    case EKind::StructArray:
    {
        FArray* Array = reinterpret_cast<FArray*>(Value);
        const int32_t Count = Array->Num();
        for (int32_t i = 0; i < Count; i++)
            SerializeReferences(Ar, *Holder.Inner, static_cast<uint8_t*>(Array->GetData()) + i * Holder.Stride);
        break;
    }
    case EKind::Items:
        for (int32_t i = 0; i < Holder.Count; i++)
            Holder.Property->SerializeItem(Ar, Value + i * Holder.Stride);
        break;
    }
}
