// Building the lists of the properties whose values can hold a reference or a name.
#include "VoReferenceLayout.h"

#include <unordered_map>
#include <unordered_set>

#include "VoClass.h"

namespace
{
using EKind = FReferenceHolder::EKind;

// Node-based: a list stays where it is while others are added, so lists can name each other.
std::unordered_map<UStruct*, FReferenceLayout> GLayouts;
std::unordered_set<UStruct*> GBuilding;

bool IsExactly(UProperty* Property, UClass* Class)
{
    return Property->GetClass() == Class;
}

bool IsReference(UProperty* Property)
{
    return IsExactly(Property, UObjectProperty::StaticClass()) || IsExactly(Property, UClassProperty::StaticClass());
}

// Kinds whose values hold neither a reference nor a name (a map's values take part in nothing).
// Only these exact kinds: a kind derived from one may serialise its values otherwise.
bool HoldsNothing(UProperty* Property)
{
    for (UClass* Plain : {UByteProperty::StaticClass(), UIntProperty::StaticClass(), UBoolProperty::StaticClass(),
                          UFloatProperty::StaticClass(), UStrProperty::StaticClass(), UMapProperty::StaticClass()})
    {
        if (IsExactly(Property, Plain))
            return true;
    }
    return false;
}

bool AnyObjectHolder(const FReferenceLayout& Layout)
{
    for (const FReferenceHolder& Holder : Layout.Holders)
    {
        if (Holder.HoldsObject && !Holder.Native)
            return true;
    }
    return false;
}

FReferenceHolder MakeHolder(EKind Kind, UProperty* Property, int32_t Count, int32_t Stride,
                            const FReferenceLayout* Inner = nullptr)
{
    const bool HoldsObject = Kind == EKind::Names ? false : Inner ? AnyObjectHolder(*Inner) : true;
    return FReferenceHolder{Kind, (Property->PropertyFlags & CPF_Native) != 0, HoldsObject, Property->Offset, Count,
                            Stride, Property, Inner};
}

// The walk of each element through the property itself: always right, never the quickest. A
// structure met again inside itself (a package may nest one in its own array) is walked so.
FReferenceHolder ItemsHolder(UProperty* Property)
{
    return MakeHolder(EKind::Items, Property, Property->ArrayDim, Property->ElementSize);
}

// The list of a structure a value holds, or null when the structure is being listed (it holds
// itself) and must be walked by its properties.
const FReferenceLayout* LayoutOfMember(UStruct* Struct)
{
    return GBuilding.count(Struct) ? nullptr : &ReferenceLayoutOf(Struct);
}

// The holder of one property, added to Holders; none when its values hold nothing.
void AddHolder(std::vector<FReferenceHolder>& Holders, UProperty* Property)
{
    if (IsReference(Property))
        Holders.push_back(MakeHolder(EKind::Objects, Property, Property->ArrayDim, Property->ElementSize));
    else if (Property->PropertyFlags & CPF_Native)
    {
        // Native code passes its own values; the cut clears its references all the same.
        if (Property->IsA(UObjectProperty::StaticClass()))
            Holders.push_back(ItemsHolder(Property));
    }
    else if (HoldsNothing(Property))
        return;
    else if (IsExactly(Property, UNameProperty::StaticClass()))
        Holders.push_back(MakeHolder(EKind::Names, Property, Property->ArrayDim, Property->ElementSize));
    else if (IsExactly(Property, UStructProperty::StaticClass()))
    {
        UStruct* Struct = static_cast<UStructProperty*>(Property)->Struct;
        if (!Struct)
            return;
        const FReferenceLayout* Inner = LayoutOfMember(Struct);
        if (!Inner)
            Holders.push_back(ItemsHolder(Property));
        else if (!Inner->Holders.empty())
            Holders.push_back(MakeHolder(EKind::Structs, Property, Property->ArrayDim, Property->ElementSize, Inner));
    }
    else if (IsExactly(Property, UArrayProperty::StaticClass()))
    {
        UProperty* Element = static_cast<UArrayProperty*>(Property)->Inner;
        if (!Element || HoldsNothing(Element))
            return;
        if (Property->ArrayDim == 1 && IsReference(Element))
            Holders.push_back(MakeHolder(EKind::ObjectArray, Property, 1, Element->ElementSize));
        else if (Property->ArrayDim == 1 && IsExactly(Element, UStructProperty::StaticClass()) &&
                 static_cast<UStructProperty*>(Element)->Struct)
        {
            const FReferenceLayout* Inner = LayoutOfMember(static_cast<UStructProperty*>(Element)->Struct);
            if (!Inner)
                Holders.push_back(ItemsHolder(Property));
            else if (!Inner->Holders.empty())
                Holders.push_back(MakeHolder(EKind::StructArray, Property, 1, Element->ElementSize, Inner));
        }
        else
            Holders.push_back(ItemsHolder(Property));
    }
    else if (IsExactly(Property, UFixedArrayProperty::StaticClass()))
    {
        auto* Fixed = static_cast<UFixedArrayProperty*>(Property);
        if (!Fixed->Inner || HoldsNothing(Fixed->Inner))
            return;
        // Each element is Count values of Inner side by side: as many references in a row.
        if (IsReference(Fixed->Inner) && Property->ElementSize == Fixed->Count * Fixed->Inner->ElementSize)
            Holders.push_back(
                MakeHolder(EKind::Objects, Property, Property->ArrayDim * Fixed->Count, Fixed->Inner->ElementSize));
        else
            Holders.push_back(ItemsHolder(Property));
    }
    else
        Holders.push_back(ItemsHolder(Property)); // a kind not known here may hold anything
}

// Field by field, as the values' walk goes, so that the holders come in the order it passes them.
FReferenceLayout BuildLayout(UStruct* Struct)
{
    FReferenceLayout Layout;
    for (UStruct* Level = Struct; Level; Level = Level->GetSuperStruct())
    {
        for (UField* Field = Level->Children; Field; Field = Field->Next)
        {
            if (auto* Property = Cast<UProperty>(Field))
                AddHolder(Layout.Holders, Property);
        }
    }
    return Layout;
}
}

const FReferenceLayout& ReferenceLayoutOf(UStruct* Struct)
{
    const auto Found = GLayouts.find(Struct);
    if (Found != GLayouts.end())
        return Found->second;
    GBuilding.insert(Struct);
    FReferenceLayout Made = BuildLayout(Struct);
    GBuilding.erase(Struct);
    return GLayouts.emplace(Struct, std::move(Made)).first->second;
}

void ForgetReferenceLayouts()
{
    // Destroying a level's functions forgets once for each: the table's buckets are cleared once.
    if (!GLayouts.empty())
        GLayouts.clear();
}
