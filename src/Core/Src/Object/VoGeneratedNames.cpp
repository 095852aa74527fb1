// Made-up object names that outlive their objects: noted as MakeUniqueObjectName makes them and
// deleted in batches once no object holds them. A batch waits until the noted names double (at
// least GENERATED_NAMES_BATCH), so each made-up name costs a constant share of the walks over
// the objects that find the ones still held; or until the live objects have halved since the
// last look, so that the names a peak of objects took (a server's 400 players leaving at once,
// each with hundreds of channels) go with them instead of waiting for as many to be made again.
// A walk then visits no more objects than were freed since the last one.
#include "VoGeneratedNames.h"
#include "VoObjPrivate.h"

#include <algorithm>

#include "CoreGlobals.h"

namespace
{
constexpr int32_t GENERATED_NAMES_BATCH = 4096;

// The indices of the made-up names that may still be in the table, and the count at which
// the next look comes.
TArray<int32_t> GeneratedNames;
int32_t NextLook = GENERATED_NAMES_BATCH;
int32_t LiveAtLastLook = 0;

int32_t LiveObjects()
{
    return GObjObjects.Num() - GObjAvailable.Num();
}

bool IsLookDue()
{
    if (GeneratedNames.Num() >= NextLook)
        return true;
    return GeneratedNames.Num() >= GENERATED_NAMES_BATCH && 2 * LiveObjects() <= LiveAtLastLook;
}

// Visits an object's names (neither loading nor saving, as the collector's tagger): each one
// passed is held.
class FArchiveHeldNames : public FArchive
{
public:
    FArchive& operator<<(FName& Name) override
    {
        Name.ClearFlags(RF_Unreachable);
        return *this;
    }
};

// Flags every noted name that is still an entry of its own as unreferenced; drops the others.
void FlagNotedNames()
{
    int32_t Kept = 0;
    for (int32_t i = 0; i < GeneratedNames.Num(); i++)
    {
        FNameEntry* Entry = FName::GetEntry(GeneratedNames(i));
        if (!Entry || (Entry->Flags & RF_Native))
            continue;
        Entry->Flags |= RF_Unreachable;
        GeneratedNames(Kept++) = GeneratedNames(i);
    }
    GeneratedNames.Remove(Kept, GeneratedNames.Num() - Kept);
}

// Every live object's own name and the names of its values; an object not loaded yet holds
// only its name.
void ClearHeldNames()
{
    FArchiveHeldNames Held;
    for (int32_t i = NextObjectSlot(0); i < GObjObjects.Num(); i = NextObjectSlot(i + 1))
    {
        UObject* Object = GObjObjects(i);
        FName Own = Object->GetFName();
        Held << Own;
        if (!(Object->GetFlags() & RF_NeedLoad))
            Object->Serialize(Held);
    }
}
}

void NoteGeneratedName(FName Name)
{
    GeneratedNames.AddItem(Name.GetIndex());
}

void ForgetGeneratedNames()
{
    GeneratedNames.Empty();
    NextLook = GENERATED_NAMES_BATCH;
    LiveAtLastLook = LiveObjects();
}

void appReclaimGeneratedNames()
{
    // Under NOGC nothing is purged, names included.
    if (!IsLookDue() || !GObjInitialized || GNoGarbagePurge)
        return;
    FlagNotedNames();
    ClearHeldNames();
    int32_t Kept = 0;
    for (int32_t i = 0; i < GeneratedNames.Num(); i++)
    {
        const int32_t Index = GeneratedNames(i);
        FNameEntry* Entry = FName::GetEntry(Index);
        if (Entry->Flags & RF_Unreachable)
        {
            GNull->Logf(NAME_DevGarbage, "Reclaimed name %i: %s", Index, Entry->Name);
            FName::DeleteEntry(Index);
            continue;
        }
        GeneratedNames(Kept++) = Index;
    }
    GeneratedNames.Remove(Kept, GeneratedNames.Num() - Kept);
    NextLook = std::max(GENERATED_NAMES_BATCH, 2 * GeneratedNames.Num());
    LiveAtLastLook = LiveObjects();
}
