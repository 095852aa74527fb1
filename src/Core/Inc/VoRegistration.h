// Registration records: how a package's compiled-in code describes itself to the object
// system before main runs.
//
// Static initialisers build the records in the package's static storage and push them onto
// three global lists, newest first; nothing is checked or looked up while they are built,
// and nothing allocates. The object system only reads the lists afterwards: export records
// when it binds classes and natives, offset tables when it checks a compiled-in class's
// layout, slot sizes when it lays out integer properties that compiled code makes wider.
// Records are never freed.
#pragma once

#include <cstdint>

#include "CoreTypes.h"
#include "VoObjBas.h"

class UPackage;

// A compiled-in class ("autoclassUObject") or native function ("intUObjectexecAbs").
struct FNativeExportEntry
{
    const char* PackageName;
    const char* Symbol;
    void* Value; // the cell holding the class object's address or the native handler
    FNativeExportEntry* Next;
};

struct FCppOffsetEntry
{
    const char* PropertyName;
    uintptr_t Offset; // compared as a 32-bit value
};

// Where a compiled-in class keeps its script-visible fields.
struct FCppOffsetTable
{
    const char* ClassName; // the script name, without prefix
    const FCppOffsetEntry* Entries;
    int32_t Count;
    FCppOffsetTable* Next;
};

// An integer property that compiled code makes wider than script's 4 bytes.
struct FScriptSlotSize
{
    const char* ClassName;
    const char* PropertyName;
    int32_t Size;      // all array elements together
    int32_t Alignment;
    FScriptSlotSize* Next;
};

extern FNativeExportEntry* GNativeExports;
extern FCppOffsetTable* GCppOffsetTables;
extern FScriptSlotSize* GScriptSlotSizes;

FNativeExportEntry* RegisterNativeExport(FNativeExportEntry* Entry, const char* PackageName, const char* Symbol,
                                         void* Value);
FCppOffsetTable* RegisterCppOffsets(FCppOffsetTable* Table, const char* ClassName, const FCppOffsetEntry* Entries,
                                    int32_t Count);
FScriptSlotSize* RegisterScriptSlotSize(FScriptSlotSize* Record, const char* ClassName, const char* PropertyName,
                                        int32_t Size, int32_t Alignment);

// The cell of the first export record of the package with Symbol (package name without case,
// symbol exactly), or null. Checked lookups that fail are fatal unless "nobind" was given.
void* FindNativeExport(UPackage* Package, const char* Symbol, UBOOL Checked);
