// Packages binding to compiled-in code, text buffers, factories, exporters and generated
// object names.
#include "FFileManagerStd.h"
#include "ObjectTestSupport.h"
#include "System/VoExporter.h"
#include "VoFactory.h"
#include "VoTextBuffer.h"
#include "VoRegistration.h"

namespace
{
UClass* CodePkgClass = nullptr;
FNativeExportEntry CodePkgEntry;
// Registration runs while this file's statics are initialised, so the record exists before a test
// body starts. The entry needs static storage because a bound package keeps a pointer to it in
// BoundRecord.
const FNativeExportEntry* const CodePkgRecord =
    RegisterNativeExport(&CodePkgEntry, "CodePkg", "autoclassUCodePkgThing", &CodePkgClass);

// A feedback device that keeps what it is told and answers no.
class FKeepingFeedback : public FFeedbackContext
{
public:
    // The text is copied into a std::string, so it outlives the caller's buffer. The name passed
    // with it is dropped.
    void Serialize(const char* V, FName) override { Texts.emplace_back(V); }
    UBOOL AskYesNo(const char*, ...) override { return 0; }
    void BeginSlowTask(const char*, UBOOL, UBOOL) override {}
    void EndSlowTask() override {}
    UBOOL StatusUpdate(int32_t, int32_t, const char*, ...) override { return 1; }
    void Reserved5() override {}
    std::vector<std::string> Texts;
};

// Points the global file manager at a standard one for each test, so that imports read real files
// from Folder.
class PackageObjects : public FObjectTest
{
protected:
    void SetUp() override
    {
        FObjectTest::SetUp();
        GFileManager = &FileManager;
    }
    void TearDown() override
    {
        // The global must stop pointing at FileManager before this fixture, which owns it, is
        // destroyed.
        GFileManager = SavedFileManager;
        FObjectTest::TearDown();
    }

    // Compares whole lines, so a test has to give the complete message and not a part of it.
    bool Logged(const std::string& Text) const
    {
        return std::find(Log.Texts.begin(), Log.Texts.end(), Text) != Log.Texts.end();
    }

    FFileTestFolder Folder;
    FFileManagerStd FileManager;
    FKeepingFeedback Warn;

private:
    // Initialised when the fixture is constructed, which is before SetUp replaces the global, so
    // it holds the earlier manager.
    FFileManager* SavedFileManager = GFileManager;
};
}

TEST_F(PackageObjects, ATopLevelPackageBindsToItsCompiledInCode)
{
    // The lower-case name still finds the record registered as "CodePkg", so the match ignores
    // case.
    auto* Bound = KeepForTest(UObject::FindOrCreatePackage(nullptr, "codepkg"));
    EXPECT_EQ(Bound->BoundRecord, &CodePkgEntry);
    EXPECT_EQ(Bound->BindAttempted, 1);
    EXPECT_TRUE(Logged("Bound to codepkg.dll"));

    // Cleared so that the empty log checked below speaks for the next two packages alone.
    Log.Texts.clear();
    // The same name inside another package is a group: binding is not even attempted, and
    // BindAttempted stays 0.
    auto* Group = KeepForTest(UObject::FindOrCreatePackage(TestPackage, "CodePkg"));
    EXPECT_FALSE(Group->BoundRecord);
    EXPECT_EQ(Group->BindAttempted, 0);
    auto* Plain = UObject::FindOrCreatePackage(nullptr, "NoCodePkg");
    EXPECT_FALSE(Plain->BoundRecord);
    EXPECT_TRUE(Log.Texts.empty());

    Bound->RouteDestroy();
    EXPECT_TRUE(Logged("Unbound to codepkg.dll"));
}

TEST_F(PackageObjects, ATextBufferCollectsWhatIsWrittenToIt)
{
    auto* Buffer = static_cast<UTextBuffer*>(Make(UTextBuffer::StaticClass(), "Collected"));
    EXPECT_STREQ(*Buffer->Text, "");
    FOutputDevice& Device = *Buffer;
    Device.Log("a");
    // The category adds nothing to the text, and no line break is put between the two writes,
    // hence "ab".
    Device.Log(NAME_Warning, "b");
    EXPECT_STREQ(*Buffer->Text, "ab");
}

TEST_F(PackageObjects, ATextFileImportsAsATextBuffer)
{
    const std::string Path = Folder / "Notes.txt";
    WriteFileBytes(Path, "first line\r\nsecond line\r\n");
    UObject* Result = UFactory::ImportObjectFromFile(UTextBuffer::StaticClass(), TestPackage, FName("Notes"), 0,
                                                     Path.c_str(), nullptr, nullptr, nullptr, &Warn);
    ASSERT_NE(Result, nullptr);
    EXPECT_EQ(Result->GetClass(), UTextBuffer::StaticClass());
    // Both carriage returns and line feeds must come through the import unchanged.
    EXPECT_STREQ(*static_cast<UTextBuffer*>(Result)->Text, "first line\r\nsecond line\r\n");
    EXPECT_TRUE(Logged("FactoryCreateText: TextBuffer with TextBufferFactory (0 1 " + Path + ")"));
    // The factory made for the import is gone again.
    EXPECT_FALSE(TObjectIterator<UTextBufferFactory>());
}

TEST_F(PackageObjects, WithoutAFileOrAnExactFactoryNothingIsImported)
{
    EXPECT_EQ(UFactory::ImportObjectFromFile(UTextBuffer::StaticClass(), TestPackage, FName("Empty"), 0, "", nullptr,
                                             nullptr, nullptr, &Warn),
              nullptr);
    EXPECT_EQ(Warn.Texts, std::vector<std::string>{"NoFindImport"});
    // Text buffer factories make text buffers only: a base class finds none.
    const std::string Path = Folder / "Notes.txt";
    // The file exists this time, so the null result comes from the search for a factory and not
    // from a missing path.
    WriteFileBytes(Path, "text");
    EXPECT_EQ(UFactory::ImportObjectFromFile(UObject::StaticClass(), TestPackage, FName("Base"), 0, Path.c_str(),
                                             nullptr, nullptr, nullptr, &Warn),
              nullptr);
}

TEST_F(PackageObjects, FactoriesAndExportersListTheirFormats)
{
    for (UClass* Class : {UFactory::StaticClass(), UExporter::StaticClass()})
    {
        auto* Formats = Cast<UArrayProperty>(Class->FindPropertyByName("Formats"));
        ASSERT_NE(Formats, nullptr) << Class->GetName();
        EXPECT_EQ(Formats->GetFlags() & RF_Public, RF_Public);
        EXPECT_STREQ(Formats->Inner->GetName(), "StrProperty0");
        EXPECT_EQ(Formats->Inner->GetClass(), UStrProperty::StaticClass());
    }
    const uint8_t* Default = UTextBufferFactory::StaticClass()->Defaults.GetData();
    TArray<FString> Formats;
    // Copies only the array's header out of the class defaults, so Formats borrows storage it
    // doesn't own.
    std::memcpy(static_cast<void*>(&Formats), Default + 136, sizeof(Formats));
    ASSERT_EQ(Formats.Num(), 1);
    EXPECT_STREQ(*Formats(0), "txt;Text files");
    // With its header zeroed, the local array's destructor has nothing to free. Otherwise the
    // class would be left with freed storage.
    std::memset(static_cast<void*>(&Formats), 0, sizeof(Formats)); // the defaults own the storage
}

TEST_F(PackageObjects, GeneratedNamesSkipTakenOnes)
{
    UClass* Class = MakeClass("Widget42", UObject::ClassConstructor, sizeof(UObject));
    Class->ClassUnique = 3;
    Make(Class, "Widget3");
    // The digits of "Widget42" are dropped before numbering. The counter gives 3 first, which is
    // taken, then 4, and is left at 5 for the next call.
    EXPECT_STREQ(*UObject::MakeUniqueObjectName(TestPackage, Class), "Widget4");
    EXPECT_EQ(Class->ClassUnique, 5);
}
