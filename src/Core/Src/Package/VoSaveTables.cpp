// The package writer's tables: names, imports and exports, each ordered by how often the
// saved data uses its entries (most used first, so the most frequent references take the
// shortest packed indices). A conforming save first puts the entries of the earlier version
// at their old positions, so that indices into the earlier file stay valid.
#include <algorithm>

#include "VoClass.h"
#include "VoSavePrivate.h"

namespace
{
// Orders Items[First...] by the use count that Uses gives, most used first; equal counts
// keep their order, so that saving the same objects twice writes the same file.
template<class T, class F> void SortByUse(TArray<T>& Items, int32_t First, F Uses)
{
    if (First >= Items.Num())
        return;
    std::stable_sort(Items.GetData() + First, Items.GetData() + Items.Num(),
                     [&](const T& A, const T& B) { return Uses(A) > Uses(B); });
}

int32_t FindNameFrom(const TArray<FName>& Names, int32_t First, FName Name)
{
    for (int32_t i = First; i < Names.Num(); i++)
    {
        if (Names(i) == Name)
            return i;
    }
    return INDEX_NONE;
}

// Position M takes the earlier version's name M: swapped in from further down when the new
// table has it, otherwise written again (the new name that stood there moves to the end).
// None is swapped in like any name, so that the table never holds it twice; a name that the
// reader dropped for another run mode reads as None and is written as None.
void ConformNames(TArray<FName>& Names, const ULinkerLoad& Conform)
{
    for (int32_t M = 0; M < Conform.NameMap.Num(); M++)
    {
        const FName Old = Conform.NameMap(M);
        const int32_t Found = FindNameFrom(Names, M, Old);
        if (Found != INDEX_NONE)
            std::swap(Names(M), Names(Found));
        else if (M < Names.Num())
        {
            Names.AddItem(Names(M));
            Names(M) = Old;
        }
        else
            Names.AddItem(Old);
    }
}

int32_t ObjectUses(const ULinkerSave& Linker, const UObject* Object)
{
    return Object && Object->GetIndex() < Linker.ObjectIndices.Num() ? Linker.ObjectIndices(Object->GetIndex()) : 0;
}

// The new exports at the earlier version's indices by full name; an earlier export that has
// no match leaves an empty entry, and the unmatched new exports follow in their order.
void ConformExports(TArray<FExportEntry>& Exports, UObject* InOuter, ULinkerLoad& Conform)
{
    TArray<FExportEntry> New = Exports;
    TMap<FString, int32_t> ByFullName;
    for (int32_t i = 0; i < New.Num(); i++)
        ByFullName.Set(New(i)._Object->GetQualifiedName(), i);
    Exports.Empty(New.Num());
    char Root[1024];
    InOuter->GetPathText(nullptr, Root, sizeof(Root));
    for (int32_t i = 0; i < Conform.ExportMap.Num(); i++)
    {
        const int32_t* Found = ByFullName.Find(FString(Conform.ExportFullName(i, Root)));
        if (Found && New(*Found)._Object)
        {
            Exports.AddItem(New(*Found));
            New(*Found)._Object = nullptr;
        }
        else
            Exports.AddItem(FExportEntry());
    }
    for (int32_t i = 0; i < New.Num(); i++)
    {
        if (New(i)._Object)
            Exports.AddItem(New(i));
    }
}
}

void BuildNameMap(ULinkerSave& Linker, ULinkerLoad* Conform)
{
    TArray<FName>& Names = Linker.NameMap;
    Names.Empty();
    for (int32_t i = 0; i < FName::GetMaxNames(); i++)
    {
        if (const FNameEntry* Entry = FName::GetEntry(i); Entry && (Entry->Flags & RF_SaveName))
            Names.AddItem(FName(static_cast<EName>(i)));
    }
    if (Conform)
        ConformNames(Names, *Conform);
    SortByUse(Names, Conform ? Conform->NameMap.Num() : 0,
              [&](FName Name) { return Linker.NameIndices(Name.GetIndex()); });
    for (int32_t i = 0; i < Linker.NameIndices.Num(); i++)
        Linker.NameIndices(i) = 0;
    for (int32_t i = 0; i < Names.Num(); i++)
        Linker.NameIndices(Names(i).GetIndex()) = i;
    Linker.Summary.NameCount = Names.Num();
}

void BuildImportMap(ULinkerSave& Linker)
{
    TArray<FImportEntry>& Imports = Linker.ImportMap;
    Imports.Empty();
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (!Object || !(Object->GetFlags() & RF_SaveImport))
            continue;
        FImportEntry Import;
        Import.ClassPackage = Object->GetClass()->GetOuter()->GetFName();
        Import.ClassName = Object->GetClass()->GetFName();
        Import.ObjectName = Object->GetFName();
        Import.XObject = Object;
        Imports.AddItem(Import);
    }
    Linker.Summary.ImportCount = Imports.Num();
    SortByUse(Imports, 0, [&](const FImportEntry& Import) { return ObjectUses(Linker, Import.XObject); });
}

void BuildExportMap(ULinkerSave& Linker, UObject* InOuter, ULinkerLoad* Conform)
{
    TArray<FExportEntry>& Exports = Linker.ExportMap;
    Exports.Empty();
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (!Object || !(Object->GetFlags() & RF_SaveExport))
            continue;
        FExportEntry Export;
        Export.ObjectName = Object->GetFName();
        Export.ObjectFlags = Object->GetFlags() & RF_LoadMask;
        Export._Object = Object;
        Exports.AddItem(Export);
    }
    if (Conform)
        ConformExports(Exports, InOuter, *Conform);
    SortByUse(Exports, Conform ? Conform->ExportMap.Num() : 0,
              [&](const FExportEntry& Export) { return ObjectUses(Linker, Export._Object); });
    Linker.Summary.ExportCount = Exports.Num();
}

void MapObjectIndices(ULinkerSave& Linker)
{
    TArray<int32_t>& Indices = Linker.ObjectIndices;
    auto SetIndex = [&](const UObject* Object, int32_t Index) {
        if (Object && Object->GetIndex() < Indices.Num())
            Indices(Object->GetIndex()) = Index;
    };
    for (int32_t i = 0; i < Indices.Num(); i++)
        Indices(i) = 0;
    for (int32_t i = 0; i < Linker.ExportMap.Num(); i++)
        SetIndex(Linker.ExportMap(i)._Object, i + 1);
    for (int32_t i = 0; i < Linker.ImportMap.Num(); i++)
        SetIndex(Linker.ImportMap(i).XObject, ~i);
}
