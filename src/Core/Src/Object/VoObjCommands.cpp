// The object system's console commands: MEM, DUMPNATIVES, GET, SET and the OBJ family.
//
// Words are matched whole and without case, in the order below; the first match decides.
// DUMPNATIVES, OBJ GARBAGE, OBJ MARK and OBJ MARKCHECK write to the log, MEM to the
// allocator's own report, everything else to the command's output device.
#include <cstddef>

#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoGarbage.h"
#include "VoLinker.h"
#include "VoMalloc.h"
#include "VoObjCommandsPrivate.h"
#include "VoObjPrivate.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoScript.h"

namespace
{
// Matches a console line against the command words and runs the helper for it. ExecObjectCommand
// takes the first word; after OBJ it hands the remaining text to ExecObjCommand, which matches the
// second word, and helpers with arguments parse what is left. MARK and MARKCHECK work as a pair:
// the first leaves RF_ListMark on the objects, and the second reads it in a later command.
void DumpNatives()
{
    for (int32_t i = 0; i < EX_Max; i++)
    {
        if (GNatives[i] == UndefinedNative)
            GLog->Logf("Native index %i is available", i);
    }
}

// A full collection that purges even under "NOGC".
void CollectOnRequest()
{
    const int32_t SavedNoPurge = GNoGarbagePurge;
    // Cleared just for this call and then put back, or later collections would ignore the setting
    // too.
    GNoGarbagePurge = 0;
    UObject::GarbageCollect(RF_Native | (GIsEditor ? RF_EditorKeep : 0));
    GNoGarbagePurge = SavedNoPurge;
}

void MarkObjects()
{
    GLog->Log("Marking objects");
    // Old marks are not cleared first, so a second MARK adds the newer objects to those already
    // marked.
    for (FObjectIterator It; It; ++It)
        It->SetFlags(RF_ListMark);
}

void CheckMarks()
{
    GLog->Log("Unmarked objects:");
    for (FObjectIterator It; It; ++It)
    {
        // An object created after MARK lacks the flag, so MARK, some work, then MARKCHECK shows
        // what the work left behind.
        if (!(It->GetFlags() & RF_ListMark))
            GLog->Log(It->GetQualifiedName());
    }
}

void ShowReferencers(const char* Str, FOutputDevice& Ar)
{
    UObject* Class = nullptr;
    UObject* Target = nullptr;
    // CLASS= must be read first because its result is the type that NAME= is looked up with. The
    // short-circuit keeps a null class out of that lookup.
    if (!ParseObject(Str, "CLASS=", UClass::StaticClass(), Class, OUTER_ANY) || !Class
        || !ParseObject(Str, "NAME=", static_cast<UClass*>(Class), Target, OUTER_ANY) || !Target)
        return;
    Ar.Log("");
    Ar.Logf("Referencers of %s:", Target->GetQualifiedName());
    for (FObjectIterator It; It; ++It)
    {
        // A fresh archive for each object starts the count anew, so a hit belongs to that object
        // alone.
        FArchiveFindCulprit Culprit(Target);
        It->Serialize(Culprit);
        if (Culprit.Count)
            Ar.Logf("   %s", It->GetQualifiedName());
    }
    Ar.Log("");
    Ar.Logf("Shortest reachability from root to %s:", Target->GetQualifiedName());
    const TArray<UObject*> Route = FArchiveTraceRoute::RouteTo(Target);
    for (int32_t i = 0; i < Route.Num(); i++)
    {
        // Only the first entry, where the route starts, gets a note; the later ones are plain
        // links towards the target.
        const char* Note = i > 0 ? "" : (Route(i)->GetFlags() & RF_Native) ? " (native)" : " (root)";
        Ar.Logf("   %s%s", Route(i)->GetQualifiedName(), Note);
    }
    if (!Route.Num())
        Ar.Log("   (Object is not currently rooted)");
    Ar.Log("");
}

void ShowClassTree(UClass* Class, int32_t Depth, FOutputDevice& Ar)
{
    Ar.Logf("%s%s", appSpaces(Depth * 2), Class->GetName());
    // Each call scans all classes for direct children, and a class without any ends the recursion.
    // Depth 3 indents by six spaces.
    for (TObjectIterator<UClass> It; It; ++It)
    {
        if (It->GetSuperClass() == Class)
            ShowClassTree(*It, Depth + 1, Ar);
    }
}

void ShowDependencies(const char* Str, FOutputDevice& Ar)
{
    UObject* Package = nullptr;
    if (!ParseObject(Str, "PACKAGE=", UPackage::StaticClass(), Package, nullptr) || !Package)
        return;
    TArray<UObject*> Exclude;
    // Reads EXCLUDE0= to EXCLUDE15=. Every index is tried, so gaps in the numbering do no harm.
    for (int32_t i = 0; i < 16; i++)
    {
        char Name[NAME_SIZE];
        if (Parse(Str, *FString::Printf("EXCLUDE%i=", i), Name, sizeof(Name)))
            Exclude.AddItem(UObject::FindOrCreatePackage(nullptr, Name));
    }
    Ar.Logf("Dependencies of %s:", Package->GetPathText());
    for (FObjectIterator It; It; ++It)
    {
        // Only objects directly in the package are passed on, not those nested deeper. The lister
        // does its work in its constructor, so the variable is not used again.
        if (It->GetOuter() == Package)
            FArchiveShowReferences Lister(Ar, Package, *It, Exclude);
    }
}

void ShowFunctionHashes(FOutputDevice& Ar)
{
    Ar.Log("Class VfHashes:");
    for (TObjectIterator<UState> It; It; ++It)
    {
        Ar.Logf("%s:", It->GetName());
        for (int32_t Bucket = 0; Bucket < FUNCTION_HASH_SIZE; Bucket++)
        {
            int32_t Length = 0;
            // Counts the fields chained in one bucket: three linked fields print 3, an empty
            // bucket 0.
            for (UField* Field = It->FunctionHash[Bucket]; Field; Field = Field->FieldHashNext)
                Length++;
            Ar.Logf("   %i: %i", Bucket, Length);
        }
    }
}

// Rounds down, so 1535 bytes give 1 and 1023 give 0.
int32_t Kilobytes(size_t Bytes)
{
    return static_cast<int32_t>(Bytes / 1024);
}

// The memory of a linker's name entries: each one's fixed part, its text and terminator.
size_t NameEntryBytes(const ULinkerLoad* Linker)
{
    size_t Bytes = 0;
    for (int32_t i = 0; i < Linker->NameMap.Num(); i++)
    {
        // Measures up to the text and adds its real length, since sizeof would count the whole
        // Name member. A name in two linkers' maps counts for both.
        if (Linker->NameMap(i) != NAME_None)
            Bytes += offsetof(FNameEntry, Name) + appStrlen(*Linker->NameMap(i)) + 1;
    }
    return Bytes;
}

void ShowLinkers(FOutputDevice& Ar)
{
    Ar.Log("Linkers:");
    for (int32_t i = 0; i < GObjLoaders.Num(); i++)
    {
        ULinkerLoad* Linker = Cast<ULinkerLoad>(GObjLoaders(i));
        if (!Linker)
        {
            GError->Logf("Cast of %s to %s failed", UObject::QualifiedNameOf(GObjLoaders(i)), "LinkerLoad");
            continue;
        }
        // Names shows two sizes: the map's own elements, then the entries behind them. Import and
        // export sizes cover the elements in use, not spare capacity or memory they point to.
        Ar.Logf("%s (%s): Names=%i (%iK/%iK) Imports=%i (%iK) Exports=%i (%iK) Gen=%i Lazy=%i", *Linker->Filename,
                UObject::QualifiedNameOf(Linker->LinkerRoot), Linker->NameMap.Num(),
                Kilobytes(Linker->NameMap.Num() * sizeof(FName)), Kilobytes(NameEntryBytes(Linker)),
                Linker->ImportMap.Num(), Kilobytes(Linker->ImportMap.Num() * sizeof(FImportEntry)),
                Linker->ExportMap.Num(), Kilobytes(Linker->ExportMap.Num() * sizeof(FExportEntry)),
                Linker->Summary.Generations.Num(), Linker->LazyLoaders.Num());
    }
}

UBOOL ExecObjCommand(const char* Str, FOutputDevice& Ar)
{
    if (ParseCommand(Str, "GARBAGE"))
        CollectOnRequest();
    else if (ParseCommand(Str, "MARK"))
        MarkObjects();
    else if (ParseCommand(Str, "MARKCHECK"))
        CheckMarks();
    else if (ParseCommand(Str, "REFS"))
        ShowReferencers(Str, Ar);
    else if (ParseCommand(Str, "HASH"))
        FName::DisplayHash(Ar);
    else if (ParseCommand(Str, "CLASSES"))
        ShowClassTree(UObject::StaticClass(), 0, Ar);
    else if (ParseCommand(Str, "DEPENDENCIES"))
        ShowDependencies(Str, Ar);
    else if (ParseCommand(Str, "LIST"))
        ListObjects(Str, Ar);
    else if (ParseCommand(Str, "VFHASH"))
        ShowFunctionHashes(Ar);
    else if (ParseCommand(Str, "LINKERS"))
        ShowLinkers(Ar);
    else
        return 0;
    return 1;
}
}

// Returns 1 once a word is recognized, even if its helper gave up on bad arguments. Only OBJ
// passes on a result, so an unknown second word gives 0.
UBOOL UObject::ExecObjectCommand(const char* Str, FOutputDevice& Ar)
{
    if (ParseCommand(Str, "MEM"))
        GMalloc->DumpAllocs();
    else if (ParseCommand(Str, "DUMPNATIVES"))
        DumpNatives();
    else if (ParseCommand(Str, "GET"))
        GetDefaultProperty(Str, Ar);
    else if (ParseCommand(Str, "SET"))
        SetProperty(Str, Ar);
    else if (ParseCommand(Str, "OBJ"))
        return ExecObjCommand(Str, Ar);
    else
        return 0;
    return 1;
}
