// Resolving a package's imports: against the export tables of the packages they come from,
// or against compiled-in objects in memory.
#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoClass.h"
#include "VoLinkerPrivate.h"
#include "VoPackage.h"

namespace
{
// The bucket of the export hash (VoLinkerLoad) for an import's class and name.
int32_t ImportBucket(const FImportEntry& Import)
{
    const int32_t PackageIndex =
        Import.ClassPackage == NAME_TarvexShare ? NAME_TarvexI : Import.ClassPackage.GetIndex();
    return (Import.ClassName.GetIndex() * 7 + PackageIndex * 31 + Import.ObjectName.GetIndex())
           & (EXPORT_HASH_BINS - 1);
}

// Only compiled-in objects that are public and never saved stand in for a missing export.
constexpr uint32_t RF_CompiledInImport = RF_Native | RF_Public | RF_NeverSaved;
}

void ULinkerLoad::VerifyImports()
{
    if (Verified)
        return;
    if (UPackage* Package = Cast<UPackage>(LinkerRoot))
        Package->PackageFlags &= ~PKG_BrokenLinks;
    try
    {
        for (int32_t i = 0; i < ImportMap.Num(); i++)
            VerifyImport(i);
    }
    catch (const char*)
    {
        GObjLoaders.RemoveItem(this);
        throw;
    }
    Verified = 1;
}

// Entries of ImportMap are read by index throughout: verifying may append to it.
void ULinkerLoad::VerifyImport(int32_t i)
{
    {
        const FImportEntry& Import = ImportMap(i);
        if (Import.SourceIndex != INDEX_NONE || Import.ClassPackage == NAME_None || Import.ClassName == NAME_None
            || Import.ObjectName == NAME_None)
            return;
    }
    UObject* Pkg = nullptr;
    int32_t Depth = 0;
    if (const int32_t OuterIndex = ImportMap(i).PackageIndex; OuterIndex != 0)
    {
        VerifyImport(~OuterIndex);
        ImportMap(i).SourceLinker = ImportMap(~OuterIndex).SourceLinker;
        // An outer that stayed unresolved leaves nothing to search this import in.
        if (!ImportMap(i).SourceLinker)
            return ReportBrokenImport(i);
        int32_t Top = i;
        for (; ImportMap(Top).PackageIndex != 0; Depth++)
            Top = ~ImportMap(Top).PackageIndex;
        Pkg = FindOrCreatePackage(nullptr, *ImportMap(Top).ObjectName);
    }
    else
    {
        const FImportEntry& Import = ImportMap(i);
        if (Import.ClassName != NAME_Package || Import.ClassPackage != NAME_Core)
            appThrowCorruptPackage(*Filename, "the top-level import %s is not a package", ImportFullName(i));
        const FName PackageName = Import.ObjectName;
        try
        {
            ImportMap(i).SourceLinker = OpenPackageLinker(FindOrCreatePackage(nullptr, *PackageName), nullptr,
                                                          LOAD_Throw, nullptr, nullptr);
        }
        catch (const char*)
        {
            // Objects of TarvexI may have moved to TarvexShare: its file is tried once.
            if (ImportMap(i).ObjectName != NAME_TarvexI)
                throw;
            ImportMap(i).SourceLinker = OpenPackageLinker(FindOrCreatePackage(nullptr, *FName(NAME_TarvexShare)),
                                                          nullptr, LOAD_Throw, nullptr, nullptr);
        }
    }
    if (FindImportInSource(i))
        return;
    // Meshes of older packages were saved as level-of-detail meshes.
    if (appStricmp(*ImportMap(i).ClassName, "Mesh") == 0)
    {
        ImportMap(i).ClassName = FName("LodMesh");
        if (FindImportInSource(i))
            return;
    }
    if (ImportMap(i).SourceIndex != INDEX_NONE || !Pkg)
        return;
    if (FindImportInMemory(i, Pkg))
        return;
    ReportBrokenImport(i);
}

UBOOL ULinkerLoad::FindImportInSource(int32_t i)
{
    const FImportEntry& Import = ImportMap(i);
    ULinkerLoad* Source = Import.SourceLinker;
    if (!Source)
        return 0;
    const FImportEntry* Outer = Import.PackageIndex ? &ImportMap(~Import.PackageIndex) : nullptr;
    for (int32_t j = Source->ExportHash[ImportBucket(Import)]; j != INDEX_NONE; j = Source->ExportMap(j).HashNext)
    {
        const FExportEntry& Export = Source->ExportMap(j);
        const FName ClassPackage = Source->ExportClassPackage(j);
        const bool Matches =
            Export.ObjectName == Import.ObjectName && Source->ExportClassName(j) == Import.ClassName
            && (ClassPackage == Import.ClassPackage
                || (Import.ClassPackage == NAME_TarvexI && ClassPackage == NAME_TarvexShare))
            && (!Outer || !Outer->SourceLinker || Export.PackageIndex == 0
                || Export.PackageIndex == Outer->SourceIndex + 1);
        if (!Matches)
            continue;
        if (Export.ObjectFlags & RF_Public)
        {
            ImportMap(i).SourceIndex = j;
            return 0;
        }
        if (!(LoadFlags & LOAD_AllowBrokenImports))
            appThrowCoreError("FailedImportPrivate", {*Import.ClassName, ImportFullName(i)});
        ReportBrokenImport(i);
        return 1;
    }
    return 0;
}

// A compiled-in object of the import's class (or a subclass) in the import's top package;
// a class that tolerates missing objects leaves the import unresolved without complaint.
UBOOL ULinkerLoad::FindImportInMemory(int32_t i, UObject* Pkg)
{
    const FImportEntry& Import = ImportMap(i);
    UObject* ClassPackage = FindObject(UPackage::StaticClass(), nullptr, *Import.ClassPackage);
    auto* FindClass =
        ClassPackage ? static_cast<UClass*>(FindObject(UClass::StaticClass(), ClassPackage, *Import.ClassName)) : nullptr;
    if (FindClass)
    {
        UObject* Found = FindObject(FindClass, Pkg, *Import.ObjectName);
        if (Found && (Found->GetFlags() & RF_CompiledInImport) == RF_CompiledInImport)
        {
            ImportMap(i).XObject = Found;
            return 1;
        }
    }
    const bool Tolerated = FindClass && (FindClass->ClassFlags & CLASS_TolerateMissing);
    if (Tolerated && GReportConflicts)
        GLog->Logf("Missing %s %s", *Import.ClassName, ImportFullName(i));
    if (Pkg->GetFName() == NAME_TarvexI && Import.PackageIndex != 0 && ImportMap(~Import.PackageIndex).PackageIndex == 0)
    {
        // Objects of TarvexI that moved to TarvexShare: look for them there.
        FImportEntry Share;
        Share.ClassPackage = NAME_Core;
        Share.ClassName = NAME_Package;
        Share.ObjectName = NAME_TarvexShare;
        const int32_t ShareIndex = ImportMap.AddItem(Share);
        ImportMap(i).PackageIndex = ~ShareIndex;
        VerifyImport(ShareIndex);
        VerifyImport(i);
        return 1;
    }
    return Tolerated;
}

void ULinkerLoad::ReportBrokenImport(int32_t i)
{
    if (!(LoadFlags & LOAD_AllowBrokenImports))
        appThrowCoreError("FailedImport", {*ImportMap(i).ClassName, ImportFullName(i)});
    if (UPackage* Package = Cast<UPackage>(LinkerRoot))
        Package->PackageFlags |= PKG_BrokenLinks;
    GLog->Logf("ERROR: Broken import: %s %s (file %s)", *ImportMap(i).ClassName, ImportFullName(i), *Filename);
}
