// Cutting the references to objects about to be deleted outside a collection.
//
// Whoever deletes objects while others may still point at them (the level frees its destroyed
// actors in batches) flags them RF_PendingDelete and has every reference to them nulled first:
// a freed object that some class default, console or kept object still names would be read
// later, and the next collection's walk would follow it into freed memory. The references are
// found as the collector finds them, by each object's own Serialize into a visiting archive, so
// whatever the collector sees is cut here too.
//
// A level with many actors deletes a batch every tick while they die fast, so the walk is kept
// short: objects whose class adds nothing to the object's Serialize have only their values
// walked, and of those only the properties that can hold a reference, each by its own walk.
#include "VoPendingDeleteCut.h"
#include "VoObjPrivate.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VoClass.h"
#include "VoProp.h"

namespace
{
// The walked object's own header (its outer and class) is never cut: the object is hashed and
// named by its outer, and cutting it would lose the object from the hash.
class FArchiveCutPendingDelete final : public FArchive
{
public:
    FArchive& operator<<(UObject*& Object) override
    {
        if (Object && (Object->GetFlags() & RF_PendingDelete) && !InHeaderOfWalked(&Object))
            Object = nullptr;
        return *this;
    }

    UObject* Walked = nullptr;

private:
    bool InHeaderOfWalked(const void* Reference) const
    {
        const auto* Header = reinterpret_cast<const uint8_t*>(Walked);
        const auto* At = static_cast<const uint8_t*>(Reference);
        return Header && At >= Header && At < Header + sizeof(UObject);
    }
};

class FPendingDeleteCut
{
public:
    explicit FPendingDeleteCut(UClass* InValuesOnlyClass) : ValuesOnlyClass(InValuesOnlyClass) {}

    // The roots, as the collector passes them first.
    void CutRoots() { Cutter << GObjRoots; }

    // Script code and layouts name fields, classes and resources, never an actor of a level: of
    // the fields only a class's default values are walked, which spares the walk of all the code.
    void CutIn(UObject* Object)
    {
        if (ValuesOnlyClass && Object->IsA(ValuesOnlyClass))
        {
            CutInValues(Object->GetClass(), reinterpret_cast<uint8_t*>(Object));
            return;
        }
        if (!Object->IsA(UField::StaticClass()))
        {
            Cutter.Walked = Object;
            Object->Serialize(Cutter);
            Cutter.Walked = nullptr;
            return;
        }
        auto* Class = Cast<UClass>(Object);
        if (Class && Class->Defaults.Num() == Class->GetPropertiesSize())
            CutInValues(Class, Class->Defaults.GetData());
    }

private:
    // The values the collector walks (SerializeValuesUntagged), by the walk of each property
    // that can hold a reference.
    void CutInValues(UStruct* Struct, uint8_t* Data)
    {
        // Objects of one class come in runs (a level's spawns): the last one's list is at hand.
        if (Struct != LastStruct)
        {
            LastStruct = Struct;
            LastHolders = &ReferenceHolders(Struct);
        }
        for (UProperty* Property : *LastHolders)
        {
            uint8_t* Value = Data + Property->Offset;
            // A reference's own walk passes it to the archive, and that is done here without the
            // two calls: most holders are plain references.
            const bool Plain = Property->GetClass() == UObjectProperty::StaticClass();
            for (int32_t i = 0; i < Property->ArrayDim; i++, Value += Property->ElementSize)
            {
                if (Plain)
                    Cutter << *reinterpret_cast<UObject**>(Value);
                else
                    Property->SerializeItem(Cutter, Value);
            }
        }
    }

    // The properties of the structure and its supers that the collector walks and that can hold
    // a reference, found once a walk: no structure is freed while it runs.
    const std::vector<UProperty*>& ReferenceHolders(UStruct* Struct)
    {
        auto Found = Holders.find(Struct);
        if (Found != Holders.end())
            return Found->second;
        std::vector<UProperty*> Made;
        Building.insert(Struct);
        for (UStruct* Level = Struct; Level; Level = Level->GetSuperStruct())
        {
            for (UField* Field = Level->Children; Field; Field = Field->Next)
            {
                auto* Property = Cast<UProperty>(Field);
                if (Property && IsWalked(Property) && MayHoldReference(Property))
                    Made.push_back(Property);
            }
        }
        Building.erase(Struct);
        return Holders.emplace(Struct, std::move(Made)).first->second;
    }

    // The collector leaves a native property to the native code's Serialize; one that is an
    // object reference is walked all the same, as the level clears its actors' references.
    static bool IsWalked(UProperty* Property)
    {
        return !(Property->PropertyFlags & CPF_Native) || Property->IsA(UObjectProperty::StaticClass());
    }

    // Values of plain kinds hold none; a structure holds one when a member can; a container when
    // its element can. A kind not known here counts as holding one, and so does a structure met
    // again inside itself (a package may nest one in its own array).
    bool MayHoldReference(UProperty* Property)
    {
        for (UClass* Plain : {UByteProperty::StaticClass(), UIntProperty::StaticClass(), UBoolProperty::StaticClass(),
                              UFloatProperty::StaticClass(), UNameProperty::StaticClass(),
                              UStrProperty::StaticClass(), UMapProperty::StaticClass()})
        {
            if (Property->IsA(Plain))
                return false;
        }
        if (auto* Value = Cast<UStructProperty>(Property))
            return Value->Struct && (Building.count(Value->Struct) || !ReferenceHolders(Value->Struct).empty());
        if (auto* Array = Cast<UArrayProperty>(Property))
            return Array->Inner && MayHoldReference(Array->Inner);
        if (auto* Fixed = Cast<UFixedArrayProperty>(Property))
            return Fixed->Inner && MayHoldReference(Fixed->Inner);
        return true;
    }

    UClass* ValuesOnlyClass;
    FArchiveCutPendingDelete Cutter;
    std::unordered_map<UStruct*, std::vector<UProperty*>> Holders;
    std::unordered_set<UStruct*> Building;
    UStruct* LastStruct = nullptr;
    const std::vector<UProperty*>* LastHolders = nullptr;
};
}

void appCutPendingDeleteReferences(UClass* ValuesOnlyClass)
{
    FPendingDeleteCut Cut(ValuesOnlyClass);
    Cut.CutRoots();
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
    {
        PrefetchFlagsOfSlotAhead(i);
        UObject* Object = GObjObjects(i);
        // An object not loaded yet holds only what its file will give it.
        if (!(Object->GetFlags() & (RF_PendingDelete | RF_NeedLoad)))
            Cut.CutIn(Object);
    }
}
