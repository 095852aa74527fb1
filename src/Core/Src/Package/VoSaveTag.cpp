// The package writer's tagging: which objects a save writes as exports, which it refers to as
// imports, and how often the saved data uses each object and name.
#include "VoClass.h"
#include "VoSavePrivate.h"

namespace
{
// Saving archives that write nothing: the data passes through them as it would through the
// writer, with the writer's version and every run mode on.
void SetUpTaggingArchive(FArchive& Ar)
{
    Ar.PackageVersion = PACKAGE_FILE_VERSION;
    Ar.Saving = 1;
    Ar.Persistent = 1;
    Ar.ForEditor = 1;
    Ar.Reserved1 = 1;
    Ar.Reserved2 = 1;
}
}

uint32_t SaveLoadForFlags(uint32_t ObjectFlags)
{
    return (ObjectFlags & RF_SkipClient ? 0 : RF_LoadForClient) | (ObjectFlags & RF_SkipServer ? 0 : RF_LoadForServer)
           | (ObjectFlags & RF_SkipEdit ? 0 : RF_LoadForEdit);
}

bool LiesInside(const UObject* Object, const UObject* Outer)
{
    for (const UObject* It = Object->GetOuter(); It; It = It->GetOuter())
    {
        if (It == Outer)
            return true;
    }
    return false;
}

FArchiveSaveTagExports::FArchiveSaveTagExports(UObject* InOuter) : Outer(InOuter)
{
    SetUpTaggingArchive(*this);
}

FArchive& FArchiveSaveTagExports::operator<<(UObject*& Object)
{
    if (!Object || !LiesInside(Object, Outer) || (Object->GetFlags() & (RF_NeverSaved | RF_SaveExport)))
        return *this;
    Object->SetFlags(RF_SaveExport | SaveLoadForFlags(Object->GetFlags()));
    UObject* Class = Object->GetClass();
    UObject* ObjectOuter = Object->GetOuter();
    *this << Class << ObjectOuter;
    Object->Serialize(*this);
    return *this;
}

FArchiveSaveTagImports::FArchiveSaveTagImports(ULinkerSave* InLinker, uint32_t InContextFlags)
    : Linker(InLinker), ContextFlags(InContextFlags & RF_LoadForAll)
{
    SetUpTaggingArchive(*this);
}

FArchive& FArchiveSaveTagImports::operator<<(UObject*& Object)
{
    if (!Object || Object->IsBeingDeleted())
        return *this;
    const uint32_t Flags = Object->GetFlags();
    if ((Flags & RF_NeverSaved) && !(Flags & RF_Public))
        return *this;
    if (Object->GetIndex() < Linker->ObjectIndices.Num())
        Linker->ObjectIndices(Object->GetIndex())++;
    if (Flags & RF_SaveExport)
        return *this;
    Object->SetFlags(RF_SaveImport | SaveLoadForFlags(Flags));
    UObject* Outer = Object->GetOuter();
    return *this << Outer;
}

FArchive& FArchiveSaveTagImports::operator<<(FName& Name)
{
    Name.SetFlags(ContextFlags | RF_SaveName);
    if (Name.GetIndex() < Linker->NameIndices.Num())
        Linker->NameIndices(Name.GetIndex())++;
    return *this;
}

void TagTableName(ULinkerSave& Linker, FName Name)
{
    FArchiveSaveTagImports(&Linker, RF_LoadForAll) << Name;
}
