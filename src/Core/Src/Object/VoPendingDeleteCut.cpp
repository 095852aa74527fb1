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
// walked, and of those only the properties that can hold a reference (VoReferenceLayout).
#include "VoPendingDeleteCut.h"
#include "VoObjPrivate.h"

#include "CoreGlobals.h"
#include "VoClass.h"
#include "Reflection/VoReferenceLayout.h"

namespace
{
// The walked object's own header (its outer and class) is never cut: the object is hashed and
// named by its outer, and cutting it would lose the object from the hash.
class FArchiveCutPendingDelete final : public FArchive
{
public:
    using FArchive::operator<<;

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
    // The values the collector walks (SerializeValuesUntagged) that can hold a reference, and the
    // native references besides.
    void CutInValues(UStruct* Struct, uint8_t* Data)
    {
        // Objects of one class come in runs (a level's spawns): the last one's list is at hand.
        if (Struct != LastStruct)
        {
            LastStruct = Struct;
            LastLayout = &ReferenceLayoutOf(Struct);
        }
        for (const FReferenceHolder& Holder : LastLayout->Holders)
        {
            if (Holder.HoldsObject)
                SerializeHolder(Cutter, Holder, Data + Holder.Offset);
        }
    }

    UClass* ValuesOnlyClass;
    FArchiveCutPendingDelete Cutter;
    UStruct* LastStruct = nullptr;
    const FReferenceLayout* LastLayout = nullptr;
};
}

void appCutPendingDeleteReferences(UClass* ValuesOnlyClass)
{
    // The editor changes its structures' fields without linking them again.
    if (GIsEditor)
        ForgetReferenceLayouts();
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
