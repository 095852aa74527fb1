// Packages and their binding to compiled-in code.
#include "Object/VoObjPrivate.h"
#include "VoPackage.h"

#include "VoRegistration.h"

// Binding is tried only for a package without an outer, and registrants waiting for its name are
// queued even when no native record matches.
UPackage::UPackage()
{
    if (GetOuter() || BoundRecord || BindAttempted)
        return;
    BindAttempted = 1;
    UndeferRegistrants(GetName());
    for (FNativeExportEntry* Entry = GNativeExports; Entry; Entry = Entry->Next)
    {
        if (appStricmp(Entry->PackageName, GetName()) == 0)
        {
            BoundRecord = Entry;
            GLog->Logf("Bound to %s%s", GetName(), ".dll");
            RegisterPending();
            return;
        }
    }
}

void UPackage::Destroy()
{
    if (BoundRecord)
        GLog->Logf("Unbound to %s%s", GetName(), ".dll");
    Super::Destroy();
}

void UPackage::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
}

// Appends the matching objects to GAutoRegister in their existing order. Both lists are chained
// through HashNext, so an object can be in only one of them.
void UObject::UndeferRegistrants(const char* PackageName)
{
    UObject** Tail = &GAutoRegister;
    while (*Tail)
        Tail = &(*Tail)->HashNext;
    for (UObject** Link = &GDeferredRegistrants; UObject* Object = *Link;)
    {
        if (appStricmp(Object->PendingPackage, PackageName) != 0)
        {
            // Link moves on only past an object that stays; after a removal it already leads to
            // the next one.
            Link = &Object->HashNext;
            continue;
        }
        *Link = Object->HashNext;
        Object->HashNext = nullptr;
        *Tail = Object;
        Tail = &Object->HashNext;
    }
}
