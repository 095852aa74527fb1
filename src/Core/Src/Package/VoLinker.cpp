// The package file's summary and tables, and what reader and writer share.
#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoLinker.h"
#include "Package/VoLinkerPrivate.h"

// The order here is the order in the file.
FArchive& operator<<(FArchive& Ar, FGenerationInfo& Info)
{
    return Ar << Info.ExportCount << Info.NameCount;
}

namespace
{
constexpr int32_t GUID_BYTES = 16;

FArchive& SerializeGuid(FArchive& Ar, FGuid& Guid)
{
    return Ar << Guid.A << Guid.B << Guid.C << Guid.D;
}

// The heritage list of older files: the package's GUIDs, the last being its own.
void LoadHeritage(FArchive& Ar, FPackageSummary& Summary)
{
    // These files carry no generation list, so a single generation is made from the summary's own
    // counts, which must have been read before this call.
    int32_t HeritageCount = 0;
    int32_t HeritageOffset = 0;
    Ar << HeritageCount << HeritageOffset;
    Summary.Generations.Empty(1);
    Summary.Generations.AddItem({Summary.ExportCount, Summary.NameCount});
    if (HeritageCount == 0)
        return;
    // The GUIDs lie elsewhere in the file; reading has to continue behind the two numbers just
    // read.
    const int32_t Resume = Ar.Tell();
    const int32_t Size = Ar.TotalSize();
    // The end is computed in 64 bits: a count of 268,435,456 times 16 bytes is 2^32, which would
    // wrap to 0 in 32 bits and pass. With offset 100 and count 3 the file needs at least 148
    // bytes. An archive of unknown size skips the upper bound.
    const bool Fits = HeritageCount > 0 && HeritageOffset >= 0
                      && (Size == INDEX_NONE
                          || static_cast<int64_t>(HeritageOffset) + int64_t{HeritageCount} * GUID_BYTES <= Size);
    if (!Fits)
    {
        Ar.Error = 1;
        return;
    }
    Ar.Seek(HeritageOffset);
    // Each pass overwrites the same field, so the last GUID read is the one kept.
    for (int32_t i = 0; i < HeritageCount; i++)
        SerializeGuid(Ar, Summary.Guid);
    Ar.Seek(Resume);
}

void SerializeGenerations(FArchive& Ar, FPackageSummary& Summary)
{
    int32_t Count = Summary.Generations.Num();
    Ar << Count;
    if (Ar.IsLoading())
    {
        // The count comes from the file, so it is tested before memory is taken for it. A refused
        // count becomes 0 and the loop below reads no entries.
        if (!Ar.IsLoadedCountSound(Count, sizeof(FGenerationInfo)))
            Count = 0;
        Summary.Generations.Empty(Count);
        Summary.Generations.AddZeroed(Count);
    }
    for (int32_t i = 0; i < Summary.Generations.Num(); i++)
        Ar << Summary.Generations(i);
}
}

FArchive& operator<<(FArchive& Ar, FPackageSummary& Summary)
{
    Ar << Summary.Tag << Summary.FileVersion << Summary.PackageFlags << Summary.NameCount << Summary.NameOffset
       << Summary.ExportCount << Summary.ExportOffset << Summary.ImportCount << Summary.ImportOffset;
    // When loading, the line above has just filled FileVersion, so the file itself picks the
    // layout; when saving, the caller's value does.
    if (Summary.FileVersion >= PACKAGE_GENERATIONS_VERSION)
    {
        SerializeGuid(Ar, Summary.Guid);
        SerializeGenerations(Ar, Summary);
    }
    else if (Ar.IsLoading())
        LoadHeritage(Ar, Summary);
    else
    {
        // Written only for completeness: an empty heritage list.
        int32_t Empty = 0;
        Ar << Empty << Empty;
    }
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FImportEntry& Import)
{
    SerializeImportEntry(Ar, Import);
    return Ar;
}

FArchive& operator<<(FArchive& Ar, FExportEntry& Export)
{
    SerializeExportEntry(Ar, Export);
    return Ar;
}

// ContextFlags is fixed here from the run's mode. CreateExport makes only exports sharing at least
// one of these bits: with client and server set but no editor, an export flagged for editing alone
// yields null.
ULinker::ULinker(UObject* InRoot, const char* InFilename)
    : LinkerRoot(InRoot)
    , Success(123456)
    , Filename(InFilename)
    , ContextFlags((GIsEditor ? RF_LoadForEdit : 0) | (GIsClient ? RF_LoadForClient : 0)
                   | (GIsServer ? RF_LoadForServer : 0))
{
    check(LinkerRoot);
    check(InFilename);
}

void ULinker::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    // The tables are only counted for their memory; the names and object references inside them
    // are passed to the archive one by one below.
    ImportMap.CountBytes(Ar);
    ExportMap.CountBytes(Ar);
    Ar << NameMap << LinkerRoot;
    for (int32_t i = 0; i < ExportMap.Num(); i++)
        Ar << ExportMap(i).ObjectName;
    for (int32_t i = 0; i < ImportMap.Num(); i++)
    {
        FImportEntry& Import = ImportMap(i);
        UObject* Source = Import.SourceLinker; // a linker is a UObject at offset 0 of its record
        // The archive takes a reference to a UObject pointer and may change it, so the local is
        // written back to the entry afterwards.
        Ar << Source;
        Import.SourceLinker = reinterpret_cast<ULinkerLoad*>(Source);
        Ar << Import.ClassPackage << Import.ClassName;
    }
}

namespace
{
// The dotted chain of imports from the top package down to import i. The chain's
// termination was checked when the tables were read.
void AppendImportPath(const TArray<FImportEntry>& Imports, int32_t i, char* Buffer, int32_t Size)
{
    // A negative PackageIndex names another import by its complement: -1 is import 0, -3 is import
    // 2. Recursing before appending puts the outermost name first.
    const FImportEntry& Import = Imports(i);
    if (Import.PackageIndex < 0)
    {
        AppendImportPath(Imports, ~Import.PackageIndex, Buffer, Size);
        appStrncat(Buffer, ".", Size);
    }
    appStrncat(Buffer, *Import.ObjectName, Size);
}

// Walks up through enclosing exports, whose indices are positive and one too high: 5 means export
// 4. An index of 0 ends the chain; the package's own name is left to the caller.
void AppendExportPath(const TArray<FExportEntry>& Exports, int32_t i, char* Buffer, int32_t Size)
{
    const FExportEntry& Export = Exports(i);
    if (Export.PackageIndex > 0)
    {
        AppendExportPath(Exports, Export.PackageIndex - 1, Buffer, Size);
        appStrncat(Buffer, ".", Size);
    }
    appStrncat(Buffer, *Export.ObjectName, Size);
}
}

// Gives "Class Package.Group.Name". The text lies in a shared static buffer, so a caller that
// keeps it must copy it. Longer paths are cut at the buffer's size.
const char* ULinker::ImportFullName(int32_t i)
{
    char* Buffer = appStaticString1024();
    appStrncpy(Buffer, *ImportMap(i).ClassName, 1024);
    appStrncat(Buffer, " ", 1024);
    AppendImportPath(ImportMap, i, Buffer, 1024);
    return Buffer;
}

const char* ULinker::ExportFullName(int32_t i, const char* FakeRoot)
{
    // A class index of 0 marks an export that is itself a class, so no table entry is looked up
    // for it. Otherwise 3 is export 2 and -3 is import 2.
    const int32_t ClassIndex = ExportMap(i).ClassIndex;
    const char* ClassName = ClassIndex > 0   ? *ExportMap(ClassIndex - 1).ObjectName
                            : ClassIndex < 0 ? *ImportMap(~ClassIndex).ObjectName
                                             : *FName(NAME_Class);
    char* Buffer = appStaticString1024();
    appStrncpy(Buffer, ClassName, 1024);
    appStrncat(Buffer, " ", 1024);
    // Exports do not hold the package in their outer chain, so its path is put in front here, or
    // FakeRoot in its place when the caller gives one.
    appStrncat(Buffer, FakeRoot ? FakeRoot : LinkerRoot->GetPathText(), 1024);
    appStrncat(Buffer, ".", 1024);
    AppendExportPath(ExportMap, i, Buffer, 1024);
    return Buffer;
}
