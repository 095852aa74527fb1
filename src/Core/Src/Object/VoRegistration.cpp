/*
 * Keeps three linked lists of native records and looks up exports by package and symbol.
 * Registration fills a record the caller supplies and pushes it at the head, so it allocates
 * nothing, and the record must stay in place as long as its list is walked.
 */
#include "VoRegistration.h"

#include "Config/VoLocalize.h"
#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoPackage.h"
#include "VoParse.h"

// Constant-initialised, so that records pushed by any static initialiser find them ready.
constinit FNativeExportEntry* GNativeExports = nullptr;
constinit FCppOffsetTable* GCppOffsetTables = nullptr;
constinit FScriptSlotSize* GScriptSlotSizes = nullptr;

FNativeExportEntry* RegisterNativeExport(FNativeExportEntry* Entry, const char* PackageName, const char* Symbol,
                                         void* Value)
{
    *Entry = {PackageName, Symbol, Value, GNativeExports};
    GNativeExports = Entry;
    return Entry;
}

FCppOffsetTable* RegisterCppOffsets(FCppOffsetTable* Table, const char* ClassName, const FCppOffsetEntry* Entries,
                                    int32_t Count)
{
    *Table = {ClassName, Entries, Count, GCppOffsetTables};
    GCppOffsetTables = Table;
    return Table;
}

FScriptSlotSize* RegisterScriptSlotSize(FScriptSlotSize* Record, const char* ClassName, const char* PropertyName,
                                        int32_t Size, int32_t Alignment)
{
    *Record = {ClassName, PropertyName, Size, Alignment, GScriptSlotSizes};
    GScriptSlotSizes = Record;
    return Record;
}

namespace
{
const FDeferredOption NoBind("nobind");

// With nobind on the command line, even a checked lookup that fails returns null instead of
// raising the error.
bool MayReportMissing(UBOOL Checked)
{
    return Checked && !ParseParam(appCmdLine(), *NoBind);
}
}

void* FindNativeExport(UPackage* Package, const char* Symbol, UBOOL Checked)
{
    if (!Package->BoundRecord)
    {
        if (MayReportMissing(Checked))
            appErrorf(LocalizeError("NotDll", "Core"), Package->GetName(), Symbol);
        return nullptr;
    }
    // Newest first: of two entries with the same package and symbol, the one registered later is
    // met. Package names match in any case, symbols only exactly.
    for (FNativeExportEntry* Entry = GNativeExports; Entry; Entry = Entry->Next)
    {
        if (appStricmp(Entry->PackageName, Package->GetName()) != 0 || appStrcmp(Entry->Symbol, Symbol) != 0)
            continue;
        // A match with a null value counts as not found, and older entries behind it are not
        // tried.
        if (!Entry->Value)
            break;
        GNull->Logf(NAME_DevBind, "Found %s in %s%s", Symbol, Package->GetName(), ".dll");
        return Entry->Value;
    }
    if (MayReportMissing(Checked))
        appErrorf(LocalizeError("NotInDll", "Core"), Symbol, Package->GetName());
    return nullptr;
}
