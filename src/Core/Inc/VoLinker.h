// Package linkers: the tables of a package file and the reader that serves them.
//
// A package file begins with its summary (`FPackageSummary`); the name, import and export
// tables lie at the offsets it gives, and each export's data at its own `SerialOffset`.
// Every field is little-endian; counts and indices inside the tables and the data are
// packed indices (`FArchive::SerializePackedIndex`). A package index N names export N-1
// when positive, import ~N when negative, and no object when 0.
//
// A package file is outside input: it may come over the network. The reader checks every
// count, offset, size and index against the file (and an export's reads against that
// export's bytes) before it trusts them; a bad value is a thrown load error that names the
// file and the value, never a read out of bounds.
//
// `ULinker` holds what reader and writer share; `ULinkerLoad` is the reader, a linker and
// an archive at once: while an export's data is read, the linker is the archive, turning
// name and object indices into names and objects (creating, not loading, what it refers to).
// Readers are made only by `UObject::OpenPackageLinker` and stay in `GObjLoaders` until they
// are destroyed. Main thread only.
#pragma once

#include "VoObjBas.h"
#include "VoParse.h"

class ULinkerLoad;

inline constexpr uint32_t PACKAGE_FILE_TAG = 0x9E2A83C1;
// Versions the format itself tests.
inline constexpr int32_t PACKAGE_MIN_QUIET_VERSION = 60; // older files ask the user first
inline constexpr int32_t PACKAGE_LAZY_OFFSET_VERSION = 62; // lazy arrays carry a skip offset
inline constexpr int32_t PACKAGE_STRING_NAMES_VERSION = 64; // name texts are strings
inline constexpr int32_t PACKAGE_GENERATIONS_VERSION = 68; // GUID and generations, no heritage list
inline constexpr int32_t PACKAGE_FILE_VERSION = 73; // what new files are written with

// Load flags: how a load reports failure and what it may do.
inline constexpr uint32_t LOAD_None               = 0x0000;
inline constexpr uint32_t LOAD_FatalOnFail        = 0x0001; // a reported failure is also fatal
inline constexpr uint32_t LOAD_NoWarnDevice       = 0x0002; // not written to GWarn
inline constexpr uint32_t LOAD_Throw              = 0x0008; // thrown on to the caller
inline constexpr uint32_t LOAD_NoCreate           = 0x0010; // open only; Create tests existence
inline constexpr uint32_t LOAD_AllowCompiledIn    = 0x0020; // a compiled-in package needs no file
inline constexpr uint32_t LOAD_MemoryOnly         = 0x0040; // LoadObject searches memory only
inline constexpr uint32_t LOAD_NoVerify           = 0x0080; // a new reader leaves its imports alone
inline constexpr uint32_t LOAD_AllowBrokenImports = 0x1000; // unresolved imports are logged, not thrown
inline constexpr uint32_t LOAD_NoLog              = 0x2000; // no Warning line in the log
inline constexpr uint32_t LOAD_NoRemap            = 0x4000; // no retry through GObjPackageRemap

// Export and name counts of one earlier generation of a package file.
struct FGenerationInfo
{
    int32_t ExportCount = 0;
    int32_t NameCount = 0;
};

FArchive& operator<<(FArchive& Ar, FGenerationInfo& Info);

struct FPackageSummary
{
    uint32_t Tag = 0;
    int32_t FileVersion = 0;
    uint32_t PackageFlags = 0;
    int32_t NameCount = 0;
    int32_t NameOffset = 0;
    int32_t ExportCount = 0;
    int32_t ExportOffset = 0;
    int32_t ImportCount = 0;
    int32_t ImportOffset = 0;
    FGuid Guid;
    TArray<FGenerationInfo> Generations;
};

// From version 68 the GUID and the generations follow the counts; older files end with a
// heritage list of GUIDs elsewhere in the file, whose last entry is the package's GUID.
FArchive& operator<<(FArchive& Ar, FPackageSummary& Summary);

// An object of another package (or a package) that this package refers to.
struct FImportEntry
{
    FName ClassPackage;
    FName ClassName;
    int32_t PackageIndex = 0; // the import's outer: 0 for a package, else another import
    FName ObjectName;
    // Resolution, never stored.
    UObject* XObject = nullptr;
    ULinkerLoad* SourceLinker = nullptr;
    int32_t SourceIndex = INDEX_NONE;
};

FArchive& operator<<(FArchive& Ar, FImportEntry& Import);

// An object of this package.
struct FExportEntry
{
    int32_t ClassIndex = 0;   // 0: the export is a class
    int32_t SuperIndex = 0;   // super structure, else 0
    int32_t PackageIndex = 0; // outer: 0 for the package itself, else an export
    FName ObjectName;
    uint32_t ObjectFlags = 0;
    int32_t SerialSize = 0;
    int32_t SerialOffset = 0; // stored only when SerialSize is not 0
    // In memory only.
    UObject* _Object = nullptr;
    int32_t HashNext = INDEX_NONE;
};

FArchive& operator<<(FArchive& Ar, FExportEntry& Export);

// What reader and writer share: the package served and its tables.
class ULinker : public UObject
{
    DECLARE_CLASS(ULinker, UObject)

public:
    ULinker() {}
    ULinker(UObject* InRoot, const char* InFilename);

    void Serialize(FArchive& Ar) override;

    // The class name, a blank and the dotted path of import i.
    const char* ImportFullName(int32_t i);
    // The class name, a blank, the path (or the root's), "." and the dotted path of export i.
    const char* ExportFullName(int32_t i, const char* FakeRoot = nullptr);

    UObject* LinkerRoot;
    FPackageSummary Summary;
    TArray<FName> NameMap;
    TArray<FImportEntry> ImportMap;
    TArray<FExportEntry> ExportMap;
    int32_t Success;     // 123456 once constructed, 1 once a reader is fully open
    FString Filename;
    uint32_t ContextFlags; // the RF_LoadFor bits of this run
};

inline constexpr int32_t EXPORT_HASH_BINS = 256;

// The package reader. Its archive half reads the file through `Loader`.
class ULinkerLoad : public ULinker, public FArchive
{
public:
    using Super = ULinker;
    static UClass* StaticClass();
    // Destroy is routed before a reader is deleted; this only covers a reader deleted bare.
    ~ULinkerLoad() noexcept override { RouteDestroy(); }

    ULinkerLoad() {}

    // Opens a reader of Filename for the package InRoot: reads the summary and the tables,
    // joins GObjLoaders and verifies the imports unless LOAD_NoVerify. Throws a load error
    // text on failure, having destroyed the partly built reader.
    static ULinkerLoad* OpenReader(UObject* InRoot, const char* InFilename, uint32_t InLoadFlags);

    void Destroy() override;
    void Serialize(FArchive& Ar) override;

    // Export index of the object, or INDEX_NONE; PackageIndex INDEX_NONE accepts any outer.
    int32_t FindExportIndex(FName ClassName, FName ClassPackage, FName ObjectName, int32_t PackageIndex);
    // The export's object (created, not loaded); null when missing unless FailIfMissing,
    // which throws. With LOAD_NoCreate only a non-null token tells that it exists.
    UObject* Create(UClass* ObjectClass, FName ObjectName, uint32_t InLoadFlags, UBOOL FailIfMissing);
    // The object of export i, created when its flags fit this run; null otherwise.
    UObject* CreateExport(int32_t i);
    // The object of a package index, creating exports and resolved imports as needed.
    UObject* IndexToObject(int32_t Index);
    // Creates the object of every export.
    void LoadAllExports();
    // Resolves every import once (against other packages' readers, or memory).
    void VerifyImports();
    // Clears the linker of export i's object, checking that it is the export's.
    void DetachExport(int32_t i);
    // The class name and class package of export i, as the export hash sees them.
    FName ExportClassName(int32_t i);
    FName ExportClassPackage(int32_t i);

    // The archive half.
    void Serialize(void* V, int32_t Length) override;
    void Preload(UObject* Object) override;
    FArchive& operator<<(UObject*& Object) override;
    FArchive& operator<<(FName& Name) override;
    int32_t Tell() override;
    int32_t TotalSize() override;
    void Seek(int32_t InPos) override;
    void AttachLazyLoader(FLazyLoader* LazyLoader) override;
    void DetachLazyLoader(FLazyLoader* LazyLoader) override;
    ULinkerLoad* GetPackageReader() override { return this; }

    uint32_t LoadFlags;
    int32_t Verified;
    int32_t ExportHash[EXPORT_HASH_BINS];
    TArray<FLazyLoader*> LazyLoaders;
    FArchive* Loader; // the file, read only within its bounds (and an export's, while one is read)

private:
    ULinkerLoad(UObject* InRoot, const char* InFilename, uint32_t InLoadFlags);

    void Open();
    void ReadSummary();
    void ReadTables();
    void ReadNames();
    void CheckTables();
    void BuildExportHash();
    void VerifyImport(int32_t i);
    // Searches SourceLinker of import i for it; whether the search may stop.
    UBOOL FindImportInSource(int32_t i);
    UBOOL FindImportInMemory(int32_t i, UObject* Pkg);
    void ReportBrokenImport(int32_t i);
};

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
VO_ASSERT_OFFSET(ULinker, LinkerRoot, 72);
VO_ASSERT_OFFSET(ULinker, Summary, 80);
VO_ASSERT_OFFSET(ULinker, NameMap, 152);
VO_ASSERT_OFFSET(ULinker, ImportMap, 168);
VO_ASSERT_OFFSET(ULinker, ExportMap, 184);
VO_ASSERT_OFFSET(ULinker, Success, 200);
VO_ASSERT_OFFSET(ULinker, Filename, 208);
VO_ASSERT_OFFSET(ULinker, ContextFlags, 224);
static_assert(sizeof(ULinker) == 232);
#pragma GCC diagnostic pop

// Throws the localised Core error Key, filled with its texts.
[[noreturn]] void appThrowCoreError(const char* Key, std::initializer_list<const char*> Args);
