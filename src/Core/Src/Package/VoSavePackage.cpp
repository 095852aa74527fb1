// Saving a package: what is written, in which order, and how the file reaches its place.
//
// The file is written under a temporary name in the target's folder and moved onto the
// target only when complete, so that a failed save never damages the package it replaces:
// a failure while writing deletes the temporary file and leaves the target as it was; a
// failed move keeps both the target and the complete temporary file and reports the error.
#include "Config/VoLocalize.h"
#include "Config/VoLocalizeFormat.h"
#include "CoreGlobals.h"
#include "Object/VoObjPrivate.h"
#include "VoClass.h"
#include "VoFile.h"
#include "VoPackage.h"
#include "VoPlatform.h"
#include "VoSavePrivate.h"

namespace
{
// The writer's localised Core texts and their built-in wording, used when no Core
// localisation file holds them.
TLocalizeFallbackTable SaverTexts("Core", {
    {"Errors", "TransientImport", "Transient object imported: %s"},
    {"Errors", "FailedSavePrivate", "Can't save %s: Graph is linked to external private object %s"},
    {"Errors", "SaveWarning", "Error saving '%s'"},
    {"Errors", "SaveTempPath", "Can't save '%s': the path of its temporary file would be too long"},
    {"Progress", "Saving", "Saving file %s..."},
    {"Progress", "Closing", "Closing"},
});

constexpr char TEMP_FILE_NAME[] = "Save.tmp";
// Room for the temporary file's path, terminator included.
constexpr int32_t TEMP_PATH_SIZE = 256;
constexpr uint32_t RF_SaveTags = RF_SaveImport | RF_SaveExport | RF_LoadForAll;

// "Save.tmp" in Filename's folder; false when the path does not fit.
bool MakeTempFilename(const char* Filename, char (&Temp)[TEMP_PATH_SIZE])
{
    int32_t FolderLength = 0;
    for (int32_t i = 0; Filename[i]; i++)
    {
        if (Filename[i] == '/' || Filename[i] == '\\' || Filename[i] == ':')
            FolderLength = i + 1;
    }
    if (FolderLength + appStrlen(TEMP_FILE_NAME) >= TEMP_PATH_SIZE)
        return false;
    appStrncpy(Temp, Filename, FolderLength + 1);
    appStrncat(Temp, TEMP_FILE_NAME, TEMP_PATH_SIZE);
    return true;
}

// The previous save's tags go from every object and name.
void ClearSaveTags()
{
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        if (UObject* Object = GObjObjects(i))
            Object->ClearFlags(RF_SaveTags);
    }
    for (int32_t i = 0; i < FName::GetMaxNames(); i++)
    {
        if (FNameEntry* Entry = FName::GetEntry(i))
            Entry->Flags &= ~RF_SaveTags;
    }
}

void TagExports(UObject* InOuter, UObject* Base, uint32_t TopLevelFlags)
{
    FArchiveSaveTagExports Tagger(InOuter);
    if (Base)
        Tagger << Base;
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (Object && (Object->GetFlags() & TopLevelFlags) && LiesInside(Object, InOuter))
            Tagger << Object;
    }
}

// Every export's data and class, through the import tagger with the export's own run modes.
void TagImports(ULinkerSave& Linker)
{
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (!Object || !(Object->GetFlags() & RF_SaveExport))
            continue;
        if (LiesInside(Object, UObject::GetTransientPackage()))
            GError->Logf("%s", LocalizeCoreError("TransientImport", {Object->GetQualifiedName()}));
        FArchiveSaveTagImports Tagger(&Linker, Object->GetFlags());
        Object->Serialize(Tagger);
        UObject* Class = Object->GetClass();
        Tagger << Class;
    }
}

// The names the tables need; a private object of another package cannot be referred to.
void TagTableNames(ULinkerSave& Linker, const char* Filename)
{
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (!Object || !(Object->GetFlags() & (RF_SaveImport | RF_SaveExport)))
            continue;
        TagTableName(Linker, Object->GetFName());
        if (Object->GetOuter())
            TagTableName(Linker, Object->GetOuter()->GetFName());
        if (Object->GetFlags() & RF_SaveImport)
        {
            TagTableName(Linker, Object->GetClass()->GetFName());
            check(Object->GetClass()->GetOuter());
            TagTableName(Linker, Object->GetClass()->GetOuter()->GetFName());
            if (!(Object->GetFlags() & RF_Public))
                appThrowCoreError("FailedSavePrivate", {Filename, Object->GetQualifiedName()});
        }
        else
            GNull->Logf(NAME_DevSave, "Saving %s", Object->GetQualifiedName());
    }
}

// A conforming save continues the earlier version's GUID and generations.
void StartGenerations(ULinkerSave& Linker, ULinkerLoad* Conform)
{
    FPackageSummary& Summary = Linker.Summary;
    if (Conform)
    {
        GLog->Logf("Conformal save, relative to: %s, Generation %i", *Conform->Filename,
                   Conform->Summary.Generations.Num() + 1);
        Summary.Guid = Conform->Summary.Guid;
        Summary.Generations = Conform->Summary.Generations;
    }
    else
    {
        Summary.Guid = appCreateGuid();
        Summary.Generations.Empty();
    }
    Summary.Generations.AddItem(FGenerationInfo());
}

void WriteExportData(ULinkerSave& Linker, UObject* InOuter)
{
    for (int32_t i = 0; i < Linker.ExportMap.Num(); i++)
    {
        FExportEntry& Export = Linker.ExportMap(i);
        UObject* Object = Export._Object;
        if (!Object)
            continue;
        if (Object->GetClass() != UClass::StaticClass())
        {
            Export.ClassIndex = Linker.MapObject(Object->GetClass());
            check(Export.ClassIndex!=0);
        }
        if (UStruct* Struct = Cast<UStruct>(Object); Struct && Struct->GetSuperStruct())
        {
            Export.SuperIndex = Linker.MapObject(Struct->GetSuperStruct());
            check(Export.SuperIndex!=0);
        }
        if (Object->GetOuter() != InOuter)
        {
            check(LiesInside(Export._Object->GetOuter(), InOuter));
            Export.PackageIndex = Linker.MapObject(Object->GetOuter());
            check(Export.PackageIndex>0);
        }
        Export.SerialOffset = Linker.Tell();
        Object->Serialize(Linker);
        Export.SerialSize = Linker.Tell() - Export.SerialOffset;
    }
}

void WriteTables(ULinkerSave& Linker, UObject* InOuter)
{
    FArchive& Ar = Linker;
    Linker.Summary.ImportOffset = Linker.Tell();
    for (int32_t i = 0; i < Linker.ImportMap.Num(); i++)
    {
        FImportEntry& Import = Linker.ImportMap(i);
        if (UObject* Outer = Import.XObject->GetOuter())
        {
            check(!LiesInside(Import.XObject->GetOuter(), InOuter));
            Import.PackageIndex = Linker.MapObject(Outer);
            check(Import.PackageIndex<0);
        }
        Ar << Import;
    }
    Linker.Summary.ExportOffset = Linker.Tell();
    for (int32_t i = 0; i < Linker.ExportMap.Num(); i++)
        Ar << Linker.ExportMap(i);
}

// Summary, name table, export data, import table, export table; then the final summary.
void WritePackageFile(ULinkerSave& Linker, UObject* InOuter, const char* Filename, ULinkerLoad* Conform)
{
    FArchive& Ar = Linker;
    TagImports(Linker);
    TagTableNames(Linker, Filename);
    StartGenerations(Linker, Conform);
    Ar << Linker.Summary;
    Linker.Summary.NameOffset = Linker.Tell();
    BuildNameMap(Linker, Conform);
    for (int32_t i = 0; i < Linker.NameMap.Num(); i++)
        Ar << *FName::GetEntry(Linker.NameMap(i).GetIndex());
    BuildImportMap(Linker);
    BuildExportMap(Linker, InOuter, Conform);
    MapObjectIndices(Linker);
    WriteExportData(Linker, InOuter);
    WriteTables(Linker, InOuter);
    if (GWarn)
        GWarn->StatusUpdate(0, 0, "%s", LocalizeProgress("Closing", "Core"));
    Linker.Summary.Generations.Last() = {Linker.Summary.ExportCount, Linker.Summary.NameCount};
    Linker.Seek(0);
    Ar << Linker.Summary;
    Linker.CloseFile();
}

void DeleteLinker(ULinkerSave*& Linker)
{
    if (!Linker)
        return;
    Linker->RouteDestroy();
    delete Linker;
    Linker = nullptr;
}

void LogSaveTime(uint32_t StartCycles)
{
    GLog->Logf("Save=%f", (appCycles() - StartCycles - 34) * GSecondsPerCycle * 1000.0);
}
}

UBOOL UObject::SavePackage(UObject* InOuter, UObject* Base, uint32_t TopLevelFlags, const char* Filename,
                           FOutputDevice* Error, ULinkerLoad* Conform)
{
    check(InOuter);
    check(Filename);
    const uint32_t StartCycles = appCycles();
    if (auto* Package = Cast<UPackage>(InOuter))
        Package->PackageFlags |= PKG_Downloadable;
    char TempFilename[TEMP_PATH_SIZE];
    if (!MakeTempFilename(Filename, TempFilename))
    {
        Error->Logf(NAME_Warning, "%s", LocalizeCoreError("SaveTempPath", {Filename}));
        return 0;
    }
    if (GWarn)
        GWarn->StatusUpdate(0, 0, "%s",
                            appFormatLocalized(appStaticString1024(), 1024, LocalizeProgress("Saving", "Core"),
                                               {Filename}));
    DetachLoaders(InOuter, 0, 1);
    ClearSaveTags();
    TagExports(InOuter, Base, TopLevelFlags);

    ULinkerSave* Linker = nullptr;
    try
    {
        Linker = ULinkerSave::OpenWriter(InOuter, TempFilename);
        WritePackageFile(*Linker, InOuter, Filename, Conform);
    }
    catch (const char* Thrown)
    {
        FCaughtText Text(Thrown);
        DeleteLinker(Linker);
        GFileManager->Delete(TempFilename, 0, 0);
        Error->Logf(NAME_Warning, "%s", *Text);
        LogSaveTime(StartCycles);
        return 0;
    }
    DeleteLinker(Linker);
    LogSaveTime(StartCycles);

    GLog->Logf("Moving '%s' to '%s'", TempFilename, Filename);
    if (GFileManager->Move(Filename, TempFilename, 1, 0, 0))
        return 1;
    // The complete file stays under its temporary name beside the package it would replace.
    const char* Warning = LocalizeCoreError("SaveWarning", {Filename});
    Error->Logf(NAME_Warning, "%s", Warning);
    if (GWarn)
        GWarn->Logf(NAME_Warning, "%s", Warning);
    return 0;
}
