// Garbage collection: tag what the roots reach, then destroy and free the rest.
//
// A collection is one uninterrupted pass on the main thread. The purge runs in two passes so
// that every Destroy sees all other garbage still in memory before anything is freed.
// Compiled-in objects are never freed: their memory is static.
#include "VoGarbage.h"
#include "VoObjPrivate.h"

#include "CoreGlobals.h"
#include "Script/VoScriptCode.h"
#include "VoClass.h"

#ifdef TARVEX_GC_STRESS
bool GGarbageStress = true;
#else
bool GGarbageStress = false;
#endif
int32_t GNoGarbagePurge = 0;
int32_t GPurgeNatives = 0;
int32_t GGarbageRefs = 0;

void UObject::SerializeRoots(FArchive& Ar, uint32_t KeepFlags, uint32_t RequiredFlags)
{
    Ar << GObjRoots;
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
    {
        // A copy: an archive that clears references must not clear the table's slot.
        UObject* Object = GObjObjects(i);
        if (Object && (Object->ObjectFlags & KeepFlags) && (Object->ObjectFlags & RequiredFlags) == RequiredFlags)
            Ar << Object;
    }
}

void UObject::GarbageCollect(uint32_t KeepFlags)
{
    GLog->Log("Collecting garbage");
    FArchiveTagUsed Tagger;
    SerializeRoots(Tagger, KeepFlags, RF_GarbageTag);
    PurgeGarbage();
}

// A stress collection runs where native code may hold names that no object uses yet: the
// name handed to a construction, or one kept across a script call. Those would be purged and
// their index reused, so stress collections free objects only; names go at real collections.
namespace
{
void KeepAllNames()
{
    for (int32_t i = FName::NextEntryFrom(0); i < FName::GetMaxNames(); i = FName::NextEntryFrom(i + 1))
        FName::GetEntry(i)->Flags &= ~RF_Unreachable;
}
}

void CollectGarbageUnderStress(std::initializer_list<UObject*> InHand)
{
    static bool Collecting = false;
    if (Collecting || !GObjInitialized || GObjBeginLoadCount || GObjRegisterDepth || GIsCriticalError)
        return;
    struct FQuietCollection
    {
        FOutputDevice* SavedLog = GLog;
        FQuietCollection()
        {
            Collecting = true;
            GLog = GNull;
        }
        ~FQuietCollection()
        {
            Collecting = false;
            GLog = SavedLog;
        }
    } Quiet;
    FArchiveTagUsed Tagger;
    UObject::SerializeRoots(Tagger, RF_Native, RF_GarbageTag);
    FArchive& Walk = Tagger;
    for (UObject* Object : InHand)
        Walk << Object;
    KeepAllNames();
    UObject::PurgeGarbage();
}

void UObject::PurgeGarbage()
{
    if (GNoGarbagePurge)
    {
        GLog->Log("Not purging garbage");
        return;
    }
    GLog->Log("Purging garbage");
    int32_t CountBefore = 0;
    int32_t CountPurged = 0;
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
    {
        PrefetchFlagsOfSlotAhead(i);
        UObject* Object = GObjObjects(i);
        CountBefore++;
        if ((Object->ObjectFlags & RF_Unreachable) && (!(Object->ObjectFlags & RF_Native) || GPurgeNatives))
        {
            GNull->Logf(NAME_DevGarbage, "Garbage collected object %i: %s", i, Object->GetName());
            Object->RouteDestroy();
            CountPurged++;
        }
    }
    // Translated script holds pointers to the objects its code names.
    if (CountPurged)
        ScriptCodeChanged();
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
    {
        PrefetchFlagsOfSlotAhead(i);
        UObject* Object = GObjObjects(i);
        if ((Object->ObjectFlags & RF_Unreachable) && !(Object->ObjectFlags & RF_Native))
            delete Object;
    }
    ForgetGeneratedNames();
    for (int32_t i = FName::NextEntryFrom(0); i < FName::GetMaxNames(); i = FName::NextEntryFrom(i + 1))
    {
        const FNameEntry* Entry = FName::GetEntry(i);
        if ((Entry->Flags & RF_Unreachable) && !(Entry->Flags & RF_Native))
        {
            GNull->Logf(NAME_DevGarbage, "Garbage collected name %i: %s", i, Entry->Name);
            FName::DeleteEntry(i);
        }
    }
    GLog->Logf("Garbage: objects: %i->%i; refs: %i", CountBefore, CountBefore - CountPurged, GGarbageRefs);
}
