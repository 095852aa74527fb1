// What the package writer's sources share: the tagging archives that decide what a save
// writes, and the building of the file's three tables.
#pragma once

#include "VoLinkerSave.h"

// The run modes an object can be made for.
inline constexpr uint32_t RF_LoadForAll = RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;
// The bit of a name entry's flags that puts the name into the file's name table.
inline constexpr uint32_t RF_SaveName = RF_SaveExport;

// The load-for bits that saving gives an object with these flags: each unless its skip bit.
uint32_t SaveLoadForFlags(uint32_t ObjectFlags);

// Whether Outer lies on Object's chain of outers (Object itself does not count).
bool LiesInside(const UObject* Object, const UObject* Outer);

// Tags, as exports, the objects inside the saved outer that the objects passed to it reach
// through their classes, outers and data. Writes nothing.
class FArchiveSaveTagExports : public FArchive
{
public:
    explicit FArchiveSaveTagExports(UObject* InOuter);

    FArchive& operator<<(UObject*& Object) override;

private:
    UObject* Outer;
};

// Scans one export's data: counts every reference and name it writes in the writer's index
// arrays, tags the referenced objects that are not exports (and their outers) as imports, and
// flags the names for writing with the export's load-for bits. Writes nothing.
class FArchiveSaveTagImports : public FArchive
{
public:
    FArchiveSaveTagImports(ULinkerSave* InLinker, uint32_t InContextFlags);

    FArchive& operator<<(UObject*& Object) override;
    FArchive& operator<<(FName& Name) override;

private:
    ULinkerSave* Linker;
    uint32_t ContextFlags; // the scanned export's RF_LoadFor bits
};

// Counts a name the tables need and flags it for writing in every run mode.
void TagTableName(ULinkerSave& Linker, FName Name);

// The tables, as the save writes them (the conform reader, when given, fixes the prefix of
// the name and export tables). The name table also fills NameIndices with the positions.
void BuildNameMap(ULinkerSave& Linker, ULinkerLoad* Conform);
void BuildImportMap(ULinkerSave& Linker);
void BuildExportMap(ULinkerSave& Linker, UObject* InOuter, ULinkerLoad* Conform);
// Turns the use counts of ObjectIndices into package indices.
void MapObjectIndices(ULinkerSave& Linker);
