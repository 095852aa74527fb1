// Cutting the references to objects about to be deleted outside a collection.
//
// Whoever deletes objects while others may still point at them (the level frees its destroyed
// actors in batches) flags them RF_PendingDelete and has every reference to them nulled first:
// a freed object that some class default, console or kept object still names would be read
// later, and the next collection's walk would follow it into freed memory. The references are
// found as the collector finds them, by each object's own Serialize into a visiting archive,
// so whatever the collector sees is cut here too.
#include "VoPendingDeleteCut.h"
#include "VoObjPrivate.h"

#include "VoClass.h"

namespace
{
// The walked object's own header (its outer and class) is never cut: the object is hashed and
// named by its outer, and cutting it would lose the object from the hash.
class FArchiveCutPendingDelete : public FArchive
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

// Script code and layouts name fields, classes and resources, never an actor of a level: of the
// fields only a class's default values are walked, which spares the walk of all the code.
void CutInObject(FArchiveCutPendingDelete& Cutter, UObject* Object)
{
    if (!Object->IsA(UField::StaticClass()))
    {
        Cutter.Walked = Object;
        Object->Serialize(Cutter);
        Cutter.Walked = nullptr;
        return;
    }
    auto* Class = Cast<UClass>(Object);
    if (Class && Class->Defaults.Num() == Class->GetPropertiesSize())
        Class->SerializeValuesUntagged(Cutter, Class->Defaults.GetData());
}
}

void appCutPendingDeleteReferences()
{
    FArchiveCutPendingDelete Cutter;
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
    {
        PrefetchFlagsOfSlotAhead(i);
        UObject* Object = GObjObjects(i);
        // An object not loaded yet holds only what its file will give it.
        if (!(Object->GetFlags() & (RF_PendingDelete | RF_NeedLoad)))
            CutInObject(Cutter, Object);
    }
}
