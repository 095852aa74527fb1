// Loading objects and packages: the load bracket, dotted paths, memory-only loads, imports
// between packages, failures and their reports, on packages that the python3 tool writes.
#include <functional>
#include <utility>

#include "CountingMalloc.h"
#include "LoaderTestSupport.h"
#include "Object/VoObjPrivate.h"
#include "VoPackageMap.h"
#include "VoTextBuffer.h"
#include "VoPackage.h"
#include "VoPageHold.h"

namespace
{
// Notes its post-loads, and may run something while its data is read.
class UCounted : public UObject
{
public:
    UCounted() {}
    void Serialize(FArchive& Ar) override
    {
        UObject::Serialize(Ar);
        if (OnSerialize)
            OnSerialize(this);
    }
    void PostLoad() override
    {
        UObject::PostLoad();
        PostLoaded.push_back(GetName());
    }
    static inline std::vector<std::string> PostLoaded;
    static inline std::function<void(UCounted*)> OnSerialize;
};

constexpr uint32_t PUBLIC_EXPORT = 0x00070004;

// Imports -1 Core, -2 Core.Package, -3 ObjTest, -4 ObjTest.Counted, then Extra.
std::string PackageOf(const std::string& Exports, const std::string& Extra = "")
{
    return R"({"version": 73, "names": ["None"], "guid": [1, 2, 3, 4],
        "imports": [{"class_package": "Core", "class_name": "Package", "outer": 0, "name": "Core"},
                    {"class_package": "Core", "class_name": "Class", "outer": -1, "name": "Package"},
                    {"class_package": "Core", "class_name": "Package", "outer": 0, "name": "ObjTest"},
                    {"class_package": "Core", "class_name": "Class", "outer": -3, "name": "Counted"})"
           + Extra + R"(], "exports": [)" + Exports + "]}";
}

std::string CountedExport(const char* Name, int32_t Health, int32_t Outer = 0, uint32_t Flags = PUBLIC_EXPORT)
{
    return R"({"class": -4, "outer": )" + std::to_string(Outer) + R"(, "name": ")" + Name
           + R"(", "flags": )" + std::to_string(Flags) + R"(, "properties": [{"name": "Health", "type": "int", "value": )"
           + std::to_string(Health) + "}]}";
}

// Serves as GMalloc while it lives, and notes the page holds and the calls made outside one.
class FHoldWatchingMalloc : public FCountingMallocScope, public FPageHold
{
public:
    void* Malloc(uint32_t Count, const char* Tag) override
    {
        NoteCall();
        return FCountingMallocScope::Malloc(Count, Tag);
    }
    void* Realloc(void* Ptr, uint32_t NewCount, const char* Tag) override
    {
        NoteCall();
        return FCountingMallocScope::Realloc(Ptr, NewCount, Tag);
    }
    void Free(void* Ptr) override
    {
        NoteCall();
        FCountingMallocScope::Free(Ptr);
    }
    void BeginPageHold() override
    {
        Open++;
        Opened++;
    }
    void EndPageHold() override { Open--; }

    int32_t Open = 0;
    int32_t Opened = 0;
    int64_t CallsInHold = 0;
    int64_t CallsOutsideHold = 0;

private:
    void NoteCall() { (Open ? CallsInHold : CallsOutsideHold)++; }
};

class Loading : public FLoaderTest
{
protected:
    void SetUp() override
    {
        FLoaderTest::SetUp();
        UCounted::PostLoaded.clear();
        UCounted::OnSerialize = nullptr;
        EmptyPackage("Core");
        EmptyPackage("ObjTest");
        Counted = ImportableClass("Counted", InternalConstructor<UCounted>, sizeof(UCounted));
        Add<UIntProperty>(Counted, "Health");
        TextProperty = Add<UStrProperty>(Counted, "Text");
        Finish(Counted);
        // Stuff: Group, Group.First, Second, and the private Hidden.
        Generate(PackageOf(R"({"class": -2, "name": "Group", "flags": 458756, "properties": []}, )"
                           + CountedExport("First", 5, 1) + ", " + CountedExport("Second", 6) + ", "
                           + CountedExport("Hidden", 7, 0, 0x00070000)),
                 "Stuff.u");
    }

    void TearDown() override
    {
        UCounted::OnSerialize = nullptr;
        FLoaderTest::TearDown();
    }

    int32_t Health(UObject* Object) { return *reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Object) + 72); }
    FString& Text(UObject* Object)
    {
        return *reinterpret_cast<FString*>(reinterpret_cast<uint8_t*>(Object) + TextProperty->Offset);
    }

    // File.u in the folder, written by the package writer: Exports objects File0, File1 ...
    // each with a text of TextLength characters. The objects it was written from stay in a
    // package of their own until the test ends.
    void WriteTexts(const std::string& File, int32_t Exports, int32_t TextLength)
    {
        const std::string Value(size_t(TextLength), 'x');
        WriteTexts(File, Exports, [&](int32_t) { return Value; });
    }

    // The same with the text TextOf(i) for object i.
    void WriteTexts(const std::string& File, int32_t Exports, const std::function<std::string(int32_t)>& TextOf)
    {
        TestPackage->SetFlags(RF_Public); // the file imports the class from it
        UPackage* Source = KeepForTest(UObject::FindOrCreatePackage(nullptr, (File + "Source").c_str()));
        for (int32_t i = 0; i < Exports; i++)
        {
            UObject* Object = Make(Counted, (File + std::to_string(i)).c_str(), Source);
            Object->SetFlags(RF_Public | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit);
            Text(Object) = TextOf(i).c_str();
        }
        ASSERT_TRUE(UObject::SavePackage(Source, nullptr, RF_Public, (Folder / (File + ".u")).c_str(), GError, nullptr));
    }

    UObject* Find(const char* Path) { return UObject::FindObject(Counted, nullptr, Path); }

    UClass* Counted = nullptr;
    UStrProperty* TextProperty = nullptr;
};
}

TEST_F(Loading, APackageLoadsAndPostLoadsEveryExportOnce)
{
    UObject* Package = UObject::LoadPackage(nullptr, "Stuff", LOAD_None);
    ASSERT_NE(Package, nullptr);
    EXPECT_STREQ(Package->GetName(), "Stuff");
    UObject* First = Find("Stuff.Group.First");
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(Health(First), 5);
    EXPECT_EQ(First->GetFlags() & (RF_NeedLoad | RF_NeedPostLoad), 0u);
    EXPECT_EQ(First->GetLinker(), ReaderOf(Package));
    EXPECT_EQ(UCounted::PostLoaded, (std::vector<std::string>{"First", "Second", "Hidden"}));
    EXPECT_EQ(GObjBeginLoadCount, 0);
    EXPECT_EQ(GObjLoaded.Num(), 0);
}

// The outermost load bracket holds the allocator's pages, so that nothing a load frees goes
// back to the system and is faulted in again within the same load; the hold closes with the
// bracket, after a load error too.
TEST_F(Loading, ALoadHoldsTheAllocatorsPagesWhileItsBracketIsOpen)
{
    // The failed load first: its objects are then made afresh by the one that succeeds.
    for (const bool bFails : {true, false})
    {
        UCounted::OnSerialize = [bFails](UCounted* Object) {
            if (bFails && std::string(Object->GetName()) == "Second")
                appThrowf("Second is damaged");
        };
        FHoldWatchingMalloc Watch;
        UObject* Package = UObject::LoadPackage(nullptr, "Stuff", LOAD_NoWarnDevice);
        EXPECT_EQ(Package == nullptr, bFails);
        EXPECT_EQ(Watch.Opened, 1) << "one hold for the outermost bracket; failing " << bFails;
        EXPECT_EQ(Watch.Open, 0);
        EXPECT_GT(Watch.CallsInHold, 0);
        // A failure is reported after its bracket closed, which may allocate.
        if (!bFails)
        {
            EXPECT_EQ(Watch.CallsOutsideHold, 0);
        }
    }
}

// A load's allocator calls grow with its exports and never with its bytes: the same exports
// with texts of 50 characters and with texts of 50,000 (a package of 100 MB) make the same
// calls but for a few (tables that double at other moments), and twice the exports make at
// most twice the calls and as few more. The bound: at most 8 calls an export (its object, its
// text, and its share of the tables' growth) and 200 for the package and its reader. Every
// call falls inside the bracket's page hold, so a pooled allocator gives no page back to the
// system during the load, however large the file.
TEST_F(Loading, ALoadsAllocatorCallsGrowWithItsExportsNeverWithItsBytes)
{
    constexpr int64_t CALLS_PER_EXPORT = 8;
    constexpr int64_t CALLS_PER_PACKAGE = 200;
    struct FCase
    {
        const char* File;
        int32_t Exports;
        int32_t TextLength;
        int64_t Calls = 0;
    };
    FCase Cases[] = {{"Short1000", 1000, 50}, {"Short2000", 2000, 50}, {"Long2000", 2000, 50000}};
    for (FCase& Case : Cases)
    {
        WriteTexts(Case.File, Case.Exports, Case.TextLength);
        FHoldWatchingMalloc Watch;
        UObject* Package = UObject::LoadPackage(nullptr, Case.File, LOAD_None);
        ASSERT_NE(Package, nullptr) << Case.File;
        Case.Calls = Watch.CallsInHold;
        EXPECT_EQ(Watch.CallsOutsideHold, 0) << Case.File;
        EXPECT_LE(Case.Calls, CALLS_PER_EXPORT * Case.Exports + CALLS_PER_PACKAGE) << Case.File;
        const std::string LastName = Case.File + std::to_string(Case.Exports - 1);
        UObject* Last = UObject::FindObject(Counted, Package, LastName.c_str());
        ASSERT_NE(Last, nullptr) << Case.File;
        EXPECT_EQ(Text(Last).Len(), Case.TextLength) << Case.File;
    }
    EXPECT_LE(Cases[2].Calls, Cases[1].Calls + CALLS_PER_PACKAGE) << "50,000 characters a text against 50";
    EXPECT_LE(Cases[1].Calls, 2 * Cases[0].Calls + CALLS_PER_PACKAGE) << "2,000 exports against 1,000";
}

// A string value reads as its stored form says, in every form a package can hold: the count
// (which counts the terminator, negative for 16-bit characters) leads, a 16-bit character
// above 255 reads as 127, a text without its terminator loses its last character, and a count
// larger than the file leaves the text empty and the reader at the tag's end.
TEST_F(Loading, AStringValueReadsAsItsStoredFormSays)
{
    struct FCase
    {
        const char* Stored; // the value's bytes in hex
        const char* Text;
    };
    const FCase Cases[] = {
        {"0461626300", "abc"},
        {"83680169000000", "\x7f" "i"},
        {"00", ""},
        {"0100", ""},
        {"03616263", "ab"},
        {"7fffffff0f6162", ""},
    };
    std::string Exports;
    for (size_t i = 0; i < std::size(Cases); i++)
        Exports += std::string(i ? ", " : "") + R"({"class": -4, "name": "Text)" + std::to_string(i)
                   + R"(", "flags": 458756, "properties": [{"name": "Text", "type": "str", "raw": ")"
                   + Cases[i].Stored + "\"}]}";
    Generate(PackageOf(Exports), "Texts.u");
    ASSERT_NE(UObject::LoadPackage(nullptr, "Texts", LOAD_None), nullptr);
    for (size_t i = 0; i < std::size(Cases); i++)
    {
        UObject* Object = Find(("Texts.Text" + std::to_string(i)).c_str());
        ASSERT_NE(Object, nullptr) << Cases[i].Stored;
        EXPECT_STREQ(*Text(Object), Cases[i].Text) << Cases[i].Stored;
    }
    EXPECT_TRUE(Logged("Property Text of Class ObjTest.Counted: read 5 bytes, its tag gives 7"));
}

// The reader takes an object's bytes from a window of the file and refills the window where
// they run past its end, keeping the part it holds. In a package several windows long, with
// texts of many lengths so that the windows' edges fall at every place within an object's
// bytes, every object reads its own text.
TEST_F(Loading, EveryObjectReadsItsOwnTextAcrossTheReadersWindows)
{
    constexpr int32_t Exports = 600;
    auto TextOf = [](int32_t i) {
        return std::string(size_t(200 + i * 37 % 1500), char('a' + i % 26)) + std::to_string(i);
    };
    WriteTexts("Windows", Exports, TextOf);
    UObject* Package = UObject::LoadPackage(nullptr, "Windows", LOAD_None);
    ASSERT_NE(Package, nullptr);
    for (int32_t i = 0; i < Exports; i++)
    {
        UObject* Object = UObject::FindObject(Counted, Package, ("Windows" + std::to_string(i)).c_str());
        ASSERT_NE(Object, nullptr) << i;
        ASSERT_EQ(std::string(*Text(Object)), TextOf(i)) << i;
    }
}

// The reader decodes a packed index in line where the window holds its longest form before the
// end of the object's data, and otherwise checks how long it is first. Each object here ends
// with its None tag in a form of one to five bytes (forms a reader takes but the writer never
// writes), right after a text; an index that the object's end cuts short is a load error.
TEST_F(Loading, APackedIndexAtTheEndOfAnObjectReadsInEveryLength)
{
    const char* Nones[] = {"00", "4000", "408000", "40808000", "4080808000"};
    // The text "abc": its tag (a string, size code 5, 5 bytes), its count and its characters.
    const std::string TextTag = R"({"name": "Text"}, {"raw": "5d050461626300"})";
    std::string Exports;
    for (size_t i = 0; i < std::size(Nones); i++)
        Exports += (i ? ", " : "") + std::string(R"({"class": -4, "name": "End)") + std::to_string(i)
                   + R"(", "flags": 458756, "data": [)" + TextTag + R"(, {"raw": ")" + Nones[i] + "\"}]}";
    Generate(PackageOf(Exports), "Ends.u");
    UObject* Package = UObject::LoadPackage(nullptr, "Ends", LOAD_None);
    ASSERT_NE(Package, nullptr);
    for (size_t i = 0; i < std::size(Nones); i++)
    {
        UObject* Object = UObject::FindObject(Counted, Package, ("End" + std::to_string(i)).c_str());
        ASSERT_NE(Object, nullptr) << Nones[i];
        EXPECT_STREQ(*Text(Object), "abc") << Nones[i];
    }
    const std::string Cut = R"({"class": -4, "name": "Cut", "flags": 458756, "data": [)" + TextTag;
    Generate(PackageOf(Cut + R"(, {"raw": "4080"}]})"), "CutEnd.u");
    EXPECT_EQ(UObject::LoadPackage(nullptr, "CutEnd", LOAD_NoWarnDevice), nullptr);
    EXPECT_TRUE(Logged("runs past the end of the object's data")) << Log.Texts.back();
}

// The reader takes a name table's entry whole from its window where the window holds
// the longest entry, and field by field near the window's end. In a name table of about
// 270 KB, two of the reader's 128 KB windows, with names of every length a name may have,
// every object is found by its name.
TEST_F(Loading, EveryNameReadsWholeAcrossTheReadersWindows)
{
    constexpr int32_t Exports = 7000;
    auto NameOf = [](int32_t i) {
        const std::string Number = "N" + std::to_string(i);
        const size_t Length = size_t(1 + i * 7 % (NAME_SIZE - 1));
        return Number + std::string(Length > Number.size() ? Length - Number.size() : 0, 'q');
    };
    TestPackage->SetFlags(RF_Public); // the file imports the class from it
    UPackage* Source = KeepForTest(UObject::FindOrCreatePackage(nullptr, "NamesSource"));
    for (int32_t i = 0; i < Exports; i++)
    {
        UObject* Object = Make(Counted, NameOf(i).c_str(), Source);
        Object->SetFlags(RF_Public | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit);
        Text(Object) = NameOf(i).c_str();
    }
    ASSERT_TRUE(UObject::SavePackage(Source, nullptr, RF_Public, (Folder / "Names.u").c_str(), GError, nullptr));
    UObject* Package = UObject::LoadPackage(nullptr, "Names", LOAD_None);
    ASSERT_NE(Package, nullptr);
    for (int32_t i = 0; i < Exports; i++)
    {
        UObject* Object = UObject::FindObject(Counted, Package, NameOf(i).c_str());
        ASSERT_NE(Object, nullptr) << NameOf(i);
        ASSERT_EQ(std::string(*Text(Object)), NameOf(i));
    }
}

// A name's text is stored with its zero, which the reader counts on to take the text where it
// lies; a text stored without its zero (damaged data) loses its last character instead of
// running on into the bytes behind it. The names around it read whole.
TEST_F(Loading, ANameStoredWithoutItsZeroLosesItsLastCharacter)
{
    std::string Exports;
    for (const char* Name : {"Cut0Z", "Cut1Z", "Cut2Z"})
        Exports += std::string(Exports.empty() ? "" : ", ") + CountedExport(Name, 7);
    const std::string Path = Generate(PackageOf(Exports), "CutNames.u");
    std::string Bytes = ReadFileBytes(Path);
    const std::string Stored("\x06" "Cut1Z", 7); // the packed count, the text and its zero
    const size_t At = Bytes.find(Stored);
    ASSERT_NE(At, std::string::npos);
    Bytes[At + 6] = 'Y';
    WriteFileBytes(Path, Bytes);
    ASSERT_NE(UObject::LoadPackage(nullptr, "CutNames", LOAD_None), nullptr);
    for (const char* Name : {"CutNames.Cut0Z", "CutNames.Cut1Z", "CutNames.Cut2Z"})
        EXPECT_NE(Find(Name), nullptr) << Name;
}

// A file cut short by another program while it is read fails the load with a clean error,
// where the failed read of the file was the program's fatal error. The package is larger
// than the reader's window, and is cut when the first of its objects has been read.
TEST_F(Loading, AFileCutShortWhileItIsReadFailsTheLoad)
{
    const std::pair<const char*, uintmax_t> Cuts[] = {{"CutToNothing", 0}, {"CutInHalf", 150000}};
    for (const auto& [File, Length] : Cuts)
    {
        WriteTexts(File, 300, 1000);
        const std::string Path = Folder / (std::string(File) + ".u");
        bool Cut = false;
        UCounted::OnSerialize = [&](UCounted*) {
            if (!std::exchange(Cut, true))
                std::filesystem::resize_file(Path, Length);
        };
        EXPECT_EQ(UObject::LoadPackage(nullptr, File, LOAD_NoWarnDevice), nullptr) << File;
        UCounted::OnSerialize = nullptr;
        EXPECT_TRUE(Logged("the file was cut short while it was read")) << File;
        EXPECT_EQ(GObjBeginLoadCount, 0);
        Log.Texts.clear();
    }
}

// A load error while the bracket's objects are read fails that load, not the program: the
// objects leave the reader, and a later load makes them afresh.
TEST_F(Loading, AnErrorWhileObjectsAreReadFailsTheLoad)
{
    UCounted::OnSerialize = [](UCounted* Object) {
        if (std::string(Object->GetName()) == "Second")
            appThrowf("Second is damaged");
    };
    EXPECT_EQ(UObject::LoadPackage(nullptr, "Stuff", LOAD_NoWarnDevice), nullptr);
    EXPECT_TRUE(Logged("Failed to load package: Second is damaged"));
    EXPECT_EQ(GObjBeginLoadCount, 0);
    EXPECT_EQ(GObjLoaded.Num(), 0);
    UObject* Abandoned = Find("Stuff.Group.First");
    ASSERT_NE(Abandoned, nullptr);
    EXPECT_EQ(Abandoned->GetLinker(), nullptr);

    UCounted::OnSerialize = nullptr;
    ASSERT_NE(UObject::LoadPackage(nullptr, "Stuff", LOAD_None), nullptr);
    UObject* First = Find("Stuff.Group.First");
    ASSERT_NE(First, nullptr);
    EXPECT_NE(First->GetLinker(), nullptr);
    EXPECT_EQ(Health(First), 5);
}

// Two exports naming one object (same name, outer and class) are damaged data: the second
// must not reset the object the first made and read, whatever refers to it by then.
TEST_F(Loading, TwoExportsNamingOneObjectFailTheLoad)
{
    Generate(PackageOf(CountedExport("Twin", 5) + ", " + CountedExport("Twin", 6)), "Twins.u");
    EXPECT_EQ(UObject::LoadPackage(nullptr, "Twins", LOAD_NoWarnDevice), nullptr);
    EXPECT_TRUE(Logged("another export already made it"));
    EXPECT_EQ(GObjBeginLoadCount, 0);
    EXPECT_EQ(GObjLoaded.Num(), 0);
    // The first export's object is still the one its reader holds.
    UObject* Twin = Find("Twins.Twin");
    ASSERT_NE(Twin, nullptr);
    ASSERT_NE(Twin->GetLinker(), nullptr);
    EXPECT_EQ(Twin->GetLinker()->ExportMap(0)._Object, Twin);
    EXPECT_EQ(Twin->GetLinker()->ExportMap(1)._Object, nullptr);
}

// A class export whose super is itself would be bound walking that chain for ever.
TEST_F(Loading, AClassThatIsItsOwnSuperFailsTheLoad)
{
    Generate(PackageOf(R"({"class": 0, "super": 1, "name": "Loop", "flags": 458756, "data": []})"), "Loop.u");
    EXPECT_EQ(UObject::LoadPackage(nullptr, "Loop", LOAD_NoWarnDevice), nullptr);
    EXPECT_TRUE(Logged("the supers of Class Loop.Loop form a cycle")) << Log.Texts.back();
    EXPECT_EQ(GObjBeginLoadCount, 0);
}

// An export whose class leads back to it, at once or through the export it is making first,
// would be made again while it is being made, for ever.
TEST_F(Loading, AnExportWhoseClassLeadsBackToItFailsTheLoad)
{
    struct FCase
    {
        const char* Package;
        const char* Exports;
        const char* Error;
    };
    const FCase Cases[] = {
        {"SelfClass", R"({"class": 1, "name": "Self", "flags": 458756, "properties": []})",
         "SelfClass.Self leads back to it"},
        {"PairClass",
         R"({"class": 2, "name": "First", "flags": 458756, "properties": []},
            {"class": 1, "name": "Second", "flags": 458756, "properties": []})",
         "PairClass.First leads back to it"},
    };
    for (const FCase& Case : Cases)
    {
        Generate(PackageOf(Case.Exports), (std::string(Case.Package) + ".u").c_str());
        EXPECT_EQ(UObject::LoadPackage(nullptr, Case.Package, LOAD_NoWarnDevice), nullptr) << Case.Package;
        EXPECT_TRUE(Logged(Case.Error)) << Log.Texts.back();
        EXPECT_EQ(GObjBeginLoadCount, 0) << Case.Package;
    }
}

TEST_F(Loading, ADottedPathMakesItsGroupsAndLoadsTheObject)
{
    UObject* First = UObject::LoadObject(Counted, nullptr, "Stuff.Group.First", nullptr, LOAD_None, nullptr);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(Health(First), 5);
    UObject* Group = UObject::FindObject(UPackage::StaticClass(), nullptr, "Stuff.Group");
    ASSERT_NE(Group, nullptr);
    EXPECT_EQ(First->GetOuter(), Group);
    EXPECT_FALSE(static_cast<UPackage*>(Group)->BoundRecord);
    // Only what the object needed was made.
    EXPECT_EQ(Find("Stuff.Second"), nullptr);
}

TEST_F(Loading, AMemoryOnlyLoadFindsOnlyWhatIsLoaded)
{
    const uint32_t Quiet = LOAD_MemoryOnly | LOAD_NoWarnDevice;
    EXPECT_EQ(UObject::LoadObject(Counted, nullptr, "Stuff.Second", nullptr, Quiet, nullptr), nullptr);
    EXPECT_TRUE(Logged("Failed to load 'Counted Stuff.Second'"));
    EXPECT_EQ(GObjLoaders.Num(), 0);
    UObject::LoadPackage(nullptr, "Stuff", LOAD_None);
    EXPECT_NE(UObject::LoadObject(Counted, nullptr, "Stuff.Second", nullptr, Quiet, nullptr), nullptr);
}

TEST_F(Loading, LoadClassRefusesAClassOfAnotherBase)
{
    EXPECT_EQ(UObject::LoadClass(UTextBuffer::StaticClass(), nullptr, "ObjTest.Counted", nullptr, LOAD_NoWarnDevice,
                                 nullptr),
              nullptr);
    EXPECT_TRUE(Logged("Class ObjTest.Counted is not a child class of Class Core.TextBuffer"));
    EXPECT_EQ(UObject::LoadClass(UObject::StaticClass(), nullptr, "ObjTest.Counted", nullptr, LOAD_None, nullptr),
              Counted);
}

TEST_F(Loading, AnOpenReaderIsReusedAndItsGuidChecked)
{
    UObject::BeginLoad();
    ULinkerLoad* Reader = UObject::OpenPackageLinker(nullptr, "Stuff", LOAD_None, nullptr, nullptr);
    ASSERT_NE(Reader, nullptr);
    EXPECT_EQ(UObject::OpenPackageLinker(Reader->LinkerRoot, nullptr, LOAD_None, nullptr, nullptr), Reader);
    const FGuid Other{9, 9, 9, 9};
    EXPECT_EQ(ThrownBy([&] { UObject::OpenPackageLinker(nullptr, "Stuff", LOAD_Throw, nullptr, &Other); }),
              "Package 'Stuff' version mismatch");
    const FGuid Same{1, 2, 3, 4};
    EXPECT_EQ(UObject::OpenPackageLinker(nullptr, "Stuff", LOAD_None, nullptr, &Same), Reader);
    UObject::EndLoad();
}

TEST_F(Loading, APrivateImportFailsUnlessBrokenImportsAreAllowed)
{
    UClass* LodMesh = ImportableClass("LodMesh", UObject::ClassConstructor, sizeof(UObject));
    Finish(LodMesh);
    Generate(PackageOf(R"({"class": -5, "name": "Rock", "flags": 458756, "properties": []})",
                       R"(, {"class_package": "Core", "class_name": "Class", "outer": -3, "name": "LodMesh"})"),
             "Meshes.u");
    // Client imports Stuff.Hidden, which is private, and a Mesh Rock that Meshes holds as a LodMesh.
    Generate(R"({"version": 73, "names": ["None"],
        "imports": [{"class_package": "Core", "class_name": "Package", "outer": 0, "name": "Stuff"},
                    {"class_package": "ObjTest", "class_name": "Counted", "outer": -1, "name": "Hidden"},
                    {"class_package": "Core", "class_name": "Package", "outer": 0, "name": "Meshes"},
                    {"class_package": "ObjTest", "class_name": "Mesh", "outer": -3, "name": "Rock"}]})",
             "Client.u");
    EXPECT_EQ(UObject::LoadPackage(nullptr, "Client", LOAD_NoWarnDevice), nullptr);
    EXPECT_TRUE(Logged("Failed to load package: Can't import private Counted Counted Stuff.Hidden"));

    auto* Client = static_cast<UPackage*>(UObject::LoadPackage(nullptr, "Client", LOAD_AllowBrokenImports));
    ASSERT_NE(Client, nullptr);
    EXPECT_NE(Client->PackageFlags & PKG_BrokenLinks, 0u);
    EXPECT_TRUE(Logged("ERROR: Broken import: Counted Counted Stuff.Hidden (file "));
    ULinkerLoad* Reader = ReaderOf(Client);
    ASSERT_NE(Reader, nullptr);
    EXPECT_EQ(Reader->IndexToObject(-2), nullptr);
    EXPECT_STREQ(*Reader->ImportMap(3).ClassName, "LodMesh");
    EXPECT_EQ(Reader->ImportMap(3).SourceIndex, 0);
}

TEST_F(Loading, ANestedLoadLeavesReadingAndPostLoadToTheOutermostEnd)
{
    Generate(PackageOf(CountedExport("Third", 3)), "Other.u");
    std::vector<std::string> PostLoadedInside;
    UObject* Third = nullptr;
    UCounted::OnSerialize = [&](UCounted* Object) {
        if (std::string(Object->GetName()) != "First")
            return;
        Third = UObject::LoadObject(Counted, nullptr, "Other.Third", nullptr, LOAD_None, nullptr);
        PostLoadedInside = UCounted::PostLoaded;
    };
    try
    {
        UObject::LoadPackage(nullptr, "Stuff", LOAD_None);
    }
    catch (const std::string& Fatal)
    {
        FAIL() << Fatal;
    }
    ASSERT_NE(Third, nullptr);
    EXPECT_TRUE(PostLoadedInside.empty());
    EXPECT_EQ(Health(Third), 3);
    EXPECT_EQ(UCounted::PostLoaded, (std::vector<std::string>{"First", "Second", "Hidden", "Third"}));
}

TEST_F(Loading, AnObjectMissingFromTarvexIIsLookedForInTarvexShare)
{
    Generate(PackageOf(CountedExport("Shared", 8)), "TarvexShare.u");
    UObject* TarvexI = KeepForTest(UObject::FindOrCreatePackage(nullptr, "TarvexI"));
    UObject* Shared = UObject::LoadObject(Counted, TarvexI, "Shared", nullptr, LOAD_NoWarnDevice, nullptr);
    ASSERT_NE(Shared, nullptr);
    EXPECT_STREQ(Shared->GetOuter()->GetName(), "TarvexShare");
    EXPECT_EQ(Health(Shared), 8);
    // Missing from both: with LOAD_Throw the retry's own failure comes out.
    const std::string Thrown = ThrownBy(
        [&] { UObject::LoadObject(Counted, TarvexI, "Nowhere", nullptr, LOAD_Throw | LOAD_NoWarnDevice, nullptr); });
    EXPECT_EQ(Thrown, "Failed to find object 'Counted TarvexShare.Nowhere'");
}

TEST_F(Loading, DetachingExportsKeepsTheReaderOpen)
{
    UObject::LoadPackage(nullptr, "Stuff", LOAD_None);
    UObject* First = Find("Stuff.Group.First");
    ULinkerLoad* Reader = First->GetLinker();
    UObject::DetachLoaders(Reader->LinkerRoot, 1, 0);
    EXPECT_EQ(First->GetLinker(), nullptr);
    EXPECT_EQ(Reader->ExportMap(1)._Object, nullptr);
    EXPECT_EQ(GObjLoaders.Num(), 3); // Core, ObjTest and Stuff
    UObject::DetachLoaders(Reader->LinkerRoot, 0, 1);
    EXPECT_EQ(GObjLoaders.Num(), 2);
}

TEST_F(Loading, ASandboxAdmitsOnlyItsPackagesAndNumbersTheirExports)
{
    auto* Map = static_cast<UPackageMap*>(Make(UPackageMap::StaticClass(), "Sandbox"));
    EXPECT_EQ(UObject::LoadObject(Counted, nullptr, "Stuff.Second", nullptr, LOAD_NoWarnDevice, Map), nullptr);
    EXPECT_TRUE(Logged("Package 'Stuff' is not accessible in this sandbox"));

    UObject* Second = UObject::LoadObject(Counted, nullptr, "Stuff.Second", nullptr, LOAD_None, nullptr);
    ASSERT_NE(Second, nullptr);
    FPackageInfo& Info = *new (Map->List) FPackageInfo;
    Info.Parent = Second->GetOuter();
    Info.Linker = Second->GetLinker();
    Map->LinkerMap.Set(Info.Linker, 0);
    EXPECT_TRUE(Map->HasPackage(Second->GetOuter()));
    EXPECT_EQ(UObject::LoadObject(Counted, nullptr, "Stuff.Second", nullptr, LOAD_None, Map), Second);
    // Not numbered yet, then exports 0 to 2 from 10 on.
    EXPECT_EQ(Map->ObjectToIndex(Second), INDEX_NONE);
    Info.ObjectBase = 10;
    Info.ObjectCount = 3;
    EXPECT_EQ(Map->ObjectToIndex(Second), 12);
    Info.ObjectCount = 2;
    EXPECT_EQ(Map->ObjectToIndex(Second), INDEX_NONE);
    EXPECT_EQ(Map->ObjectToIndex(Counted), INDEX_NONE);
    EXPECT_EQ(Map->ObjectToIndex(nullptr), INDEX_NONE);
    Map->List.Empty();
}
