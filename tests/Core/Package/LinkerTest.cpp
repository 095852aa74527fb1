// The package reader: summaries, tables, the export hash, lazy arrays and damaged files, on
// packages that the independent python3 tool writes.
#include "LoaderTestSupport.h"
#include "Object/VoObjPrivate.h"
#include "VoPackage.h"

namespace
{
// The sample packages' Mesh0: no tagged values, two lazy arrays, an int.
class ULazyHolder : public UObject
{
public:
    ULazyHolder() {}
    void Serialize(FArchive& Ar) override
    {
        // The order is that of the stored data: the tagged values up to their None tag, then both
        // arrays, then the int. Tail has no value until it is read here.
        UObject::Serialize(Ar);
        Ar << Ints << Bytes << Tail;
    }
    TLazyArray<int32_t> Ints;
    TLazyArray<uint8_t> Bytes;
    int32_t Tail;
};

// The GUID stored in the sample packages; the summary test compares against it.
constexpr FGuid SampleGuid{0x11111111, 0x22222222, 0x33333333, 0x44444444};

// Opens packages without resolving their imports and reads single exports from them. A test opens
// a linker, lets ReadExport put a test class in the place of an import, and looks at the result by
// property name through Value. A package can have only one reader, so CloseReaders has to run
// before the same package name is opened again.
class PackageReader : public FLoaderTest
{
protected:
    ULinkerLoad* Open(const std::string& Path, const char* PackageName = "Sample")
    {
        // LOAD_NoVerify leaves the imports unresolved, so an import's object stays null until
        // ReadExport fills it in.
        return KeepForTest(ULinkerLoad::OpenReader(KeepForTest(UObject::FindOrCreatePackage(nullptr, PackageName)),
                                                   Path.c_str(), LOAD_NoVerify));
    }

    // The sample's Thing class: the values the sample stores, in a class of the test package.
    UClass* ThingClass()
    {
        // Stored values are matched to properties by name, so these names and types must agree
        // with the sample's tags. Count has four elements, of which the tests read the last.
        UClass* Class = ImportableClass("LoadThing", UObject::ClassConstructor, 0);
        Add<UIntProperty>(Class, "Health");
        Add<UFloatProperty>(Class, "Speed");
        Add<UBoolProperty>(Class, "bActive");
        Add<UNameProperty>(Class, "Tag");
        Add<UStrProperty>(Class, "Greeting");
        Add<UObjectProperty>(Class, "Target")->PropertyClass = UObject::StaticClass();
        Add<UIntProperty>(Class, "Count", 4);
        Finish(Class);
        return Class;
    }

    // Export Index of the linker, read with import 1 (Core.Object) standing for Class (when
    // given), as a load reads it.
    UObject* ReadExport(ULinkerLoad* Linker, int32_t Index, UClass* Class, int32_t ClassImport = 1)
    {
        // Without a Class the import keeps what an earlier call on this linker put there.
        // ExportDataReadsTaggedValues reads Inner that way after Thing, and so finds Count in it.
        if (Class)
            Linker->ImportMap(ClassImport).XObject = Class;
        UObject::BeginLoad();
        UObject* Object = KeepForTest(Linker->CreateExport(Index));
        Linker->Preload(Object);
        // Ends the load by hand instead of through the loader: the list of loaded objects is
        // dropped and the nesting count goes back to 0. When CreateExport or Preload throws, these
        // two lines are skipped, and a caller that goes on has to do the same itself.
        GObjLoaded.Empty();
        GObjBeginLoadCount = 0;
        return Object;
    }

    // Gives the value in the object's own memory: the object's address, plus the property's
    // offset, plus Index elements. For Count(3) with 4-byte elements that is 12 bytes past the
    // offset. Nothing is checked, so the property must exist, T must be its stored type and Index
    // must lie within its array.
    template<class T> T& Value(UObject* Object, const char* Name, int32_t Index = 0)
    {
        UProperty* Property = Object->GetClass()->FindPropertyByName(Name);
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset
                                     + Index * Property->ElementSize);
    }
};
}

TEST_F(PackageReader, SummariesOfEveryVersion)
{
    struct FCase
    {
        const char* Fixture;
        int32_t Version;
        FGuid Guid;
        int32_t Generations;
    };
    // Only sample73 has a second generation, and only heritage67-empty has the zero GUID.
    const FCase Cases[] = {{"sample61", 61, SampleGuid, 1}, {"sample63", 63, SampleGuid, 1},
                           {"sample67", 67, SampleGuid, 1}, {"sample73", 73, SampleGuid, 2},
                           {"heritage67-empty", 67, FGuid(), 1}};
    for (const FCase& Case : Cases)
    {
        ULinkerLoad* Linker = Open(Fixture(Case.Fixture, "Sample.u"));
        FPackageSummary& Summary = Linker->Summary;
        EXPECT_EQ(Summary.FileVersion, Case.Version) << Case.Fixture;
        EXPECT_EQ(Linker->PackageVersion, Case.Version);
        EXPECT_TRUE(Summary.Guid == Case.Guid) << Case.Fixture;
        // Has to stop the test on a mismatch, because Last() below needs at least one generation.
        ASSERT_EQ(Summary.Generations.Num(), Case.Generations) << Case.Fixture;
        // The last generation describes the package as it is now, so its counts equal the sizes of
        // the tables: 6 exports and 24 names.
        EXPECT_EQ(Summary.Generations.Last().ExportCount, 6);
        EXPECT_EQ(Summary.Generations.Last().NameCount, 24);
        EXPECT_EQ(static_cast<UPackage*>(Linker->LinkerRoot)->PackageFlags, PKG_Downloadable);
        EXPECT_EQ(Linker->Success, 1);
        // Each round opens a file under the package name Sample, which is refused while the
        // previous reader exists.
        CloseReaders();
    }
}

TEST_F(PackageReader, TablesAsStored)
{
    ULinkerLoad* Linker = Open(Fixture("sample73", "Sample.u"));
    ASSERT_EQ(Linker->NameMap.Num(), 24);
    EXPECT_STREQ(*Linker->NameMap(11), "Thing");
    ASSERT_EQ(Linker->ImportMap.Num(), 6);
    const FImportEntry& Boom = Linker->ImportMap(5);
    EXPECT_STREQ(*Boom.ClassPackage, "Engine");
    EXPECT_STREQ(*Boom.ClassName, "Sound");
    // A negative index names an import, counted from -1: -5 is import 4, the Sounds package that
    // appears in the full name below. Positive ones name exports, counted from 1, and 0 is
    // neither.
    EXPECT_EQ(Boom.PackageIndex, -5);
    EXPECT_STREQ(Linker->ImportFullName(5), "Sound Engine.Sounds.Boom");
    ASSERT_EQ(Linker->ExportMap.Num(), 6);
    EXPECT_STREQ(Linker->ExportFullName(2), "Object Sample.Thing.Inner");
    EXPECT_EQ(Linker->ExportMap(2).ObjectFlags, 0x00070000u);
    // The empty entry of a deleted export stores no offset.
    EXPECT_EQ(Linker->ExportMap(3).SerialSize, 0);
    EXPECT_EQ(Linker->ExportMap(3).SerialOffset, 0);
    EXPECT_EQ(Linker->ExportMap(3).ObjectName, NAME_None);
}

// The reader takes small values from a window of the file: tables longer than the window read
// whole, names whose indices lie across the window's edges included.
TEST_F(PackageReader, TablesLongerThanTheReadWindowReadWhole)
{
    // At 8 bytes an entry the table takes 48,000 bytes. The test means something only while that
    // is more than the read window, so a larger window needs a larger count.
    constexpr int32_t ImportCount = 6000; // 8 bytes each, two-byte name indices
    std::string Imports;
    for (int32_t i = 0; i < ImportCount; i++)
        Imports += (i ? ", " : "") + std::string(R"({"class_package": "Core", "class_name": "Package", )")
                   + R"("outer": 0, "name": "P)" + std::to_string(i) + R"("})";
    const std::string Path =
        Generate(R"({"version": 73, "names": ["None"], "imports": [)" + Imports + "]}", "Wide.u");
    ULinkerLoad* Linker = Open(Path, "Wide");
    ASSERT_EQ(Linker->ImportMap.Num(), ImportCount);
    for (int32_t i = 0; i < ImportCount; i++)
    {
        // Each name carries its own number, so an entry that was skipped, doubled or shifted shows
        // at once. The assertion stops at the first bad one instead of reporting thousands.
        ASSERT_EQ(std::string(*Linker->ImportMap(i).ObjectName), "P" + std::to_string(i)) << i;
        ASSERT_EQ(Linker->ImportMap(i).ClassName, NAME_Package) << i;
    }
}

TEST_F(PackageReader, NamesOutsideTheRunReadAsNone)
{
    // Must be set before the package is opened, since the names are filtered as the table is read.
    // A name left out keeps its slot as None, so the indices stored in the file still fit.
    GIsClient = 0;
    ULinkerLoad* Linker = Open(Fixture("sample67", "Sample.u"));
    EXPECT_EQ(Linker->NameMap(22), NAME_None); // ClientOnly
    EXPECT_EQ(Linker->NameMap(23), NAME_None); // Unflagged
    UClass* Thing = ThingClass();
    UObject* Object = ReadExport(Linker, 1, Thing);
    // The stored tag refers to the name that was filtered out; on a client the same value reads as
    // ClientOnly.
    EXPECT_EQ(Value<FName>(Object, "Tag"), NAME_None);
    CloseReaders();
    // The linker's name map does not follow the flag, so the package is closed and read again.
    GIsClient = 1;
    Linker = Open(Fixture("sample67", "Sample.u"));
    EXPECT_STREQ(*Linker->NameMap(22), "ClientOnly");
    EXPECT_EQ(Linker->NameMap(23), NAME_None);
}

TEST_F(PackageReader, ExportDataReadsTaggedValues)
{
    UClass* ThingType = ThingClass();
    for (const char* Sample : {"sample61", "sample73"})
    {
        ULinkerLoad* Linker = Open(Fixture(Sample, "Sample.u"));
        UObject* Thing = ReadExport(Linker, 1, ThingType);
        EXPECT_EQ(Value<int32_t>(Thing, "Health"), 5) << Sample;
        EXPECT_EQ(Value<float>(Thing, "Speed"), 1.5f);
        EXPECT_NE(Value<uint32_t>(Thing, "bActive"), 0u);
        EXPECT_STREQ(*Value<FName>(Thing, "Tag"), "ClientOnly");
        EXPECT_STREQ(*Value<FString>(Thing, "Greeting"), "Hello");
        EXPECT_EQ(Value<UObject*>(Thing, "Target"), nullptr); // an unverified import
        UObject* Inner = ReadExport(Linker, 2, nullptr);
        // Inner's outer is export 1, which was read just before: the linker must hand back that
        // same object and not build a second one.
        EXPECT_EQ(Inner->GetOuter(), Thing);
        EXPECT_EQ(Value<int32_t>(Inner, "Count", 3), 7);
        CloseReaders();
    }
}

TEST_F(PackageReader, LazyArraysWithAndWithoutTheSkipOffset)
{
    UClass* Holder = ImportableClass("LazyHolder", InternalConstructor<ULazyHolder>, sizeof(ULazyHolder));
    for (const char* Sample : {"sample61", "sample63", "sample73"})
    {
        ULinkerLoad* Linker = Open(Fixture(Sample, "Sample.u"));
        // Mesh0 is export 4 and its class is import 3, not the import 1 that the Thing exports
        // use.
        auto* Mesh = static_cast<ULazyHolder*>(ReadExport(Linker, 4, Holder, 3));
        // Tail is stored behind both arrays, so its right value shows that the reader passed over
        // them to the exact byte.
        EXPECT_EQ(Mesh->Tail, 0x12345678) << Sample;
        EXPECT_EQ(Linker->LazyLoaders.Num(), 2);
        // Without a skip offset the arrays wait for their first use.
        EXPECT_EQ(Mesh->Ints.Num(), Linker->PackageVersion >= 62 ? 3 : 0) << Sample;
        // In the newer samples Ints already counts three elements before this call, and it must
        // still count three after it; in sample61 the count goes from 0 to 3.
        Mesh->Ints.Load();
        Mesh->Bytes.Load();
        ASSERT_EQ(Mesh->Ints.Num(), 3) << Sample;
        EXPECT_EQ(Mesh->Ints(2), 3);
        ASSERT_EQ(Mesh->Bytes.Num(), 2);
        EXPECT_EQ(Mesh->Bytes(1), 2);
        CloseReaders(1);
        // The array outlives its reader, so closing must detach it; a pointer left here would name
        // a closed archive.
        EXPECT_EQ(Mesh->Ints.SavedArchive, nullptr);
    }
}

TEST_F(PackageReader, TheExportHashFindsLaterExportsFirstAndMeshesAsLodMeshes)
{
    // Class -2 is import 1, the LodMesh class. Outer 2 is the second export, Group, so the third
    // export is a Rock inside Group while the first is a Rock at the top of the package.
    Generate(R"({"version": 73, "names": ["None"],
        "imports": [{"class_package": "Core", "class_name": "Package", "outer": 0, "name": "Engine"},
                    {"class_package": "Core", "class_name": "Class", "outer": -1, "name": "LodMesh"}],
        "exports": [{"class": -2, "name": "Rock", "flags": 458756, "properties": []},
                    {"class": -2, "name": "Group", "flags": 458756, "properties": []},
                    {"class": -2, "outer": 2, "name": "Rock", "flags": 458756, "properties": []}]})",
             "Hashes.u");
    ULinkerLoad* Linker = Open(Folder / "Hashes.u", "Hashes");
    const FName Engine("Engine");
    // Results count exports from 0. With INDEX_NONE the outer does not matter and both Rocks fit;
    // the later one, 2, wins.
    EXPECT_EQ(Linker->FindExportIndex(FName("LodMesh"), Engine, FName("Rock"), INDEX_NONE), 2);
    // Outer 0 is the package itself, which leaves only the top-level Rock.
    EXPECT_EQ(Linker->FindExportIndex(FName("LodMesh"), Engine, FName("Rock"), 0), 0);
    // No export has the class Mesh: asking for it also finds those of class LodMesh. A name that
    // is not there gives INDEX_NONE even so.
    EXPECT_EQ(Linker->FindExportIndex(FName("Mesh"), Engine, FName("Rock"), INDEX_NONE), 2);
    EXPECT_EQ(Linker->FindExportIndex(FName("Mesh"), Engine, FName("Stone"), INDEX_NONE), INDEX_NONE);
}

// Exports come in runs of one class, a class of the package first: each export hashes under
// the names of its own class, taken anew wherever the class changes.
TEST_F(PackageReader, TheExportHashFindsEachExportUnderItsOwnClass)
{
    Generate(R"({"version": 73, "names": ["None"],
        "imports": [{"class_package": "Core", "class_name": "Package", "outer": 0, "name": "Engine"},
                    {"class_package": "Core", "class_name": "Class", "outer": -1, "name": "Rock"}],
        "exports": [{"class": 0, "name": "Pebble", "flags": 458756, "data": []},
                    {"class": 0, "name": "Boulder", "flags": 458756, "data": []},
                    {"class": -2, "name": "Granite", "flags": 458756, "properties": []},
                    {"class": -2, "name": "Basalt", "flags": 458756, "properties": []},
                    {"class": 1, "name": "Flint", "flags": 458756, "properties": []},
                    {"class": -2, "name": "Slate", "flags": 458756, "properties": []}]})",
             "Runs.u");
    ULinkerLoad* Linker = Open(Folder / "Runs.u", "Runs");
    struct FCase
    {
        const char* ClassName;
        const char* ClassPackage;
        const char* Name;
        int32_t Index;
    };
    // Class 0 marks an export that is itself a class, found under Core's Class. Flint's class 1 is
    // the first export, Pebble, so its class package is the file's own, Runs. Slate goes back to
    // Rock after Flint, which fails if the names of the previous run are kept.
    const FCase Cases[] = {{"Class", "Core", "Pebble", 0},  {"Class", "Core", "Boulder", 1},
                           {"Rock", "Engine", "Granite", 2}, {"Rock", "Engine", "Basalt", 3},
                           {"Pebble", "Runs", "Flint", 4},   {"Rock", "Engine", "Slate", 5}};
    for (const FCase& Case : Cases)
        EXPECT_EQ(Linker->FindExportIndex(FName(Case.ClassName), FName(Case.ClassPackage), FName(Case.Name),
                                          INDEX_NONE),
                  Case.Index)
            << Case.Name;
}

TEST_F(PackageReader, ASecondReaderOfAPackageIsRefused)
{
    const std::string Path = Fixture("minimal73", "Minimal.u");
    Open(Path, "Minimal");
    // Both calls find the same package object by its name, and the first reader is still
    // registered. The refused one must not stay in the list, hence the count of 1 below.
    EXPECT_EQ(ThrownBy([&] { Open(Path, "Minimal"); }), "Package Minimal already has a file reader");
    EXPECT_EQ(GObjLoaders.Num(), 1);
}

TEST_F(PackageReader, DamagedTablesAreLoadErrors)
{
    struct FCase
    {
        const char* Fixture;
        const char* Error;
    };
    // Each text is only a part of the expected message, chosen to tell which check caught the
    // damage.
    const FCase Cases[] = {
        {"bad-tag", "Aborted"},
        {"bad-name-count", "the name table (1000 entries at"},
        {"bad-import-count", "the import table (-1 entries"},
        {"bad-export-count", "is damaged"},
        {"bad-table-offset", "the import table (6 entries at 1048576) does not fit in the file"},
        {"bad-name-length", "name 1 is damaged or longer than 63 characters"},
        {"long-name", "name 23 is damaged or longer than 63 characters"},
        {"bad-name-index", "Bad name index 200/24"},
        {"bad-class-index", "export 1 has the class -99"},
        {"bad-outer-index", "export 2 has the class -2, super 0 and outer 99"},
        {"outer-cycle", "the outers of export 2 form a cycle"},
        {"serial-offset-beyond", "export 1 has"},
        {"serial-size-beyond", "export 1 has"},
        {"truncated", "does not fit in the file"},
    };
    for (const FCase& Case : Cases)
    {
        const std::string Thrown = ThrownBy([&] { Open(Fixture(Case.Fixture, "Damaged.u"), "Damaged"); });
        EXPECT_NE(Thrown.find(Case.Error), std::string::npos) << Case.Fixture << ": " << Thrown;
        // A failed open must take its linker off the list again. No round closes readers, so one
        // left behind would also make the next round fail as a second reader of Damaged.
        EXPECT_EQ(GObjLoaders.Num(), 0) << Case.Fixture;
    }
}

TEST_F(PackageReader, DamagedExportDataIsALoadError)
{
    struct FCase
    {
        const char* Fixture;
        const char* Error;
    };
    const FCase Cases[] = {
        {"bad-tag-size", "Property Health of Class ObjTest.LoadThing: its tag gives 400 bytes"},
        {"bad-tag-name", "Bad name index 77/24"},
        {"unterminated-tags", "runs past the end of the object's data"},
    };
    UClass* Thing = ThingClass();
    for (const FCase& Case : Cases)
    {
        ULinkerLoad* Linker = Open(Fixture(Case.Fixture, "Damaged.u"), "Damaged");
        // The unterminated tags are in export 2, the other damage in export 1. The class is passed
        // for both, as each round's new linker has an empty import.
        const int32_t Index = std::string(Case.Fixture) == "unterminated-tags" ? 2 : 1;
        const std::string Thrown = ThrownBy([&] { ReadExport(Linker, Index, Thing); });
        EXPECT_NE(Thrown.find(Case.Error), std::string::npos) << Case.Fixture << ": " << Thrown;
        // ReadExport threw before its own clean-up, so the load state is reset here for the next
        // round.
        GObjLoaded.Empty();
        GObjBeginLoadCount = 0;
        CloseReaders();
    }
}

TEST_F(PackageReader, ASerialSizeMismatchIsALoadError)
{
    ULinkerLoad* Linker = Open(Fixture("sample73", "Sample.u"));
    // Read as a Thing, Mesh0 stops at its None tag, short of its lazy arrays.
    const std::string Error = ThrownBy([&] { ReadExport(Linker, 4, ThingClass(), 3); });
    // The None tag is the single byte read. The loader compares what was read with the export's
    // stored size, so a class that reads too little is reported and not passed over.
    EXPECT_NE(Error.find("Mesh0: Serial size mismatch: Got 1, Expected"), std::string::npos) << Error;
}
