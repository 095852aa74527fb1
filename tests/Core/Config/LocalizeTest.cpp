/*
 * Checks the lookup of localised texts and the search for package files, both run with real files
 * in a fresh folder that is made the current one. A lookup goes through the file of the current
 * language, then the "int" file, then the records registered as built-in texts, and last yields a
 * marked key or an empty text. The Localization fixture gives the lookups their own GConfig and
 * started state, and PackageSearch adds search paths and a cache folder on top of it. Some tests
 * put their own file manager into GFileManager to watch or narrow what the search sees.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Config/VoLocalize.h"
#include "ConfigTestSupport.h"
#include "CoreGlobals.h"
#include "FConfigCacheIni.h"
#include "SystemObjectTestSupport.h"
#include "VoPackage.h"
#include "VoParse.h"

namespace
{

// Built-in texts, registered as modules register theirs: during static initialisation.
FLocalizeFallback BuiltinText;
FLocalizeFallback OverriddenText;
FLocalizeFallback HiddenText;
FLocalizeFallback HidingRecord;
FLocalizeFallback CaptionText;
// The array exists for its initialisers, which register the records; nothing reads it. A braced
// list is evaluated from left to right, so HidingRecord is registered after HiddenText and is the
// newer of the two.
[[maybe_unused]] const FLocalizeFallback* const Registered[] = {
    RegisterLocalizeFallback(&BuiltinText, "LocTest", "Errors", "Builtin", "Built-in text"),
    RegisterLocalizeFallback(&OverriddenText, "LocTest", "Errors", "InFile", "Built-in text"),
    RegisterLocalizeFallback(&HiddenText, "LocTest", "Errors", "Hidden", "Older text"),
    RegisterLocalizeFallback(&HidingRecord, "LocTest", "Errors", "Hidden", nullptr),
    RegisterLocalizeFallback(&CaptionText, "CapDrv", "CapRenderDevice", "ClassCaption", "Caption"),
};

// Runs in its own folder as the program runs in its own: relative names are found there.
class Localization : public FConfigTestBase
{
protected:
    // The folder is changed before the files are written, because their names are relative. The
    // old folder, GConfig and GIsStarted are kept first, since they belong to the whole program
    // and other tests rely on them.
    void SetUp() override
    {
        FConfigTestBase::SetUp();
        SavedDirectory = std::filesystem::current_path();
        std::filesystem::current_path(Folder.Path());
        SavedConfig = GConfig;
        SavedStarted = GIsStarted;
        Cache = std::make_unique<FConfigCacheIni>();
        GConfig = Cache.get();
        GIsStarted = 1;
        UObject::SetLanguage("int");
        WriteFileBytes("LocTest.int", "[Errors]\nOnlyInt=Int text\nBoth=Int both\nInFile=File text\n");
        WriteFileBytes("LocTest.det", "[Errors]\nOnlyDet=Det text\nBoth=Det both\n");
        // The language switch reads the localised words from here.
        WriteFileBytes("Core.int", "[General]\nNone=None\nTrue=True\nFalse=False\nYes=Yes\nNo=No\n");
    }

    // The language goes back to "int" while the test's cache and started state still serve
    // lookups. GConfig is restored before the cache is destroyed, so it doesn't point at a dead
    // object, and the cache goes while the test's folder is still the current one.
    void TearDown() override
    {
        UObject::SetLanguage("int");
        GIsStarted = SavedStarted;
        GConfig = SavedConfig;
        Cache.reset();
        std::filesystem::current_path(SavedDirectory);
        FConfigTestBase::TearDown();
    }

    // Counts the lines logged under NAME_Localization, so lines of other kinds don't disturb the
    // tests that expect silence.
    int32_t MissingTextLines() { return LogCount(NAME_Localization); }

private:
    std::filesystem::path SavedDirectory;
    FConfigCache* SavedConfig = nullptr;
    UBOOL SavedStarted = 0;
};

// Either condition alone is enough to get the key back: first the program isn't started although a
// cache exists, then it is started without a cache. "OnlyInt" has a text in LocTest.int, so a
// lookup that did read the file would show.
TEST_F(Localization, BeforeStartUpEveryLookupYieldsItsKey)
{
    GIsStarted = 0;
    EXPECT_STREQ(Localize("Errors", "OnlyInt", "LocTest"), "OnlyInt");
    GIsStarted = 1;
    GConfig = nullptr;
    EXPECT_STREQ(LocalizeError("OnlyInt", "LocTest"), "OnlyInt");
    EXPECT_EQ(MissingTextLines(), 0);
}

TEST_F(Localization, FallsBackFromTheLanguageToIntToTheBuiltInTexts)
{
    UObject::SetLanguage("det");
    EXPECT_STREQ(Localize("Errors", "Both", "LocTest"), "Det both");
    EXPECT_STREQ(Localize("Errors", "OnlyDet", "LocTest"), "Det text");
    // LocTest.det has no OnlyInt, so the text of LocTest.int is taken. Builtin is in neither file
    // and comes from the registered record, while InFile has both a record and a file text, and
    // the file wins.
    EXPECT_STREQ(Localize("Errors", "OnlyInt", "LocTest"), "Int text");
    EXPECT_STREQ(Localize("Errors", "Builtin", "LocTest"), "Built-in text");
    EXPECT_STREQ(Localize("Errors", "InFile", "LocTest"), "File text");
    // An explicit language overrides the current one.
    EXPECT_STREQ(Localize("Errors", "Both", "LocTest", "INT"), "Int both");
    EXPECT_EQ(MissingTextLines(), 0);
}

TEST_F(Localization, BuiltInTextsMatchOnPackageSectionAndKeyAlone)
{
    EXPECT_STREQ(Localize("ERRORS", "builtin", "loctest"), "Built-in text");
    // The null language means the current one; the last argument makes the text optional, so a
    // miss gives an empty text instead of the marked key.
    EXPECT_STREQ(Localize("Errors", "Builtin", "LocTest", nullptr, 1), "Built-in text");
    EXPECT_STREQ(Localize("General", "Builtin", "LocTest", nullptr, 1), "");
    EXPECT_STREQ(Localize("Errors", "Builtin", "Other", nullptr, 1), "");
    // A newer record without a text hides the older one.
    EXPECT_STREQ(Localize("Errors", "Hidden", "LocTest", nullptr, 1), "");
}

TEST_F(Localization, AMissingTextIsLoggedOnceAndMarkedInTheInternationalLanguage)
{
    for (const char* Language : {"int", "det"})
    {
        UObject::SetLanguage(Language);
        // A fresh device drops the lines kept so far, those of the language switch and the
        // previous pass included. The comparisons below with one-element lists then prove that a
        // miss logs exactly one line.
        Log() = FKeepingDevice();
        // The mark names "int" in both passes: with "det" current, the lookup still ends at the
        // international language.
        EXPECT_STREQ(Localize("Errors", "Foo", "Core"), "<?int?Core.Errors.Foo?>") << Language;
        EXPECT_EQ(Log().Texts, std::vector<std::string>{"No localization: Core.Errors.Foo (int)"});
        EXPECT_EQ(Log().Events, std::vector<int32_t>{NAME_Localization});
    }
}

TEST_F(Localization, OptionalLookupsOfMissingTextsAreEmptyAndSilent)
{
    UObject::SetLanguage("det");
    EXPECT_STREQ(Localize("Errors", "Foo", "LocTest", nullptr, 1), "");
    EXPECT_STREQ(Localize("Errors", "Foo", "NoSuchPackage", nullptr, 1), "");
    EXPECT_EQ(MissingTextLines(), 0);
}

TEST_F(Localization, ShorthandsLookInTheirSections)
{
    // One key with a different text in each section, so a shorthand that looked in the wrong
    // section would return the wrong letter.
    WriteFileBytes("Short.int", "[Errors]\nK=E\n[General]\nK=G\n[Progress]\nK=P\n[Query]\nK=Q\n");
    EXPECT_STREQ(LocalizeError("K", "Short"), "E");
    EXPECT_STREQ(LocalizeGeneral("K", "Short"), "G");
    EXPECT_STREQ(LocalizeProgress("K", "Short"), "P");
    EXPECT_STREQ(LocalizeQuery("K", "Short"), "Q");
}

TEST_F(Localization, ResultsStayValidForTheNextLookups)
{
    // The pointer is kept without copying the text. The 255 lookups after it make 256 results in
    // all, and the first must still be readable then; storage reused any earlier would show "Int
    // both" here.
    const char* First = Localize("Errors", "OnlyInt", "LocTest");
    for (int32_t i = 0; i < 255; i++)
        Localize("Errors", "Both", "LocTest");
    EXPECT_STREQ(First, "Int text");
}

TEST_F(Localization, ClassCaptionsComeFromTheClassesPackage)
{
    EXPECT_STREQ(GetClassCaption("CapDrv.CapRenderDevice"), "Caption");
    // The file is written after the first lookup has already answered from the built-in record.
    // The new text must still be found, so the earlier miss of the file may not be remembered.
    WriteFileBytes("CapDrv.int", "[CapRenderDevice]\nClassCaption=From file\n");
    EXPECT_STREQ(GetClassCaption("CapDrv.CapRenderDevice"), "From file");
    // Without a dot there is no package to look in, and the name comes back unchanged.
    EXPECT_STREQ(GetClassCaption("NoDot"), "NoDot");
}

// Package search: a tree of folders under the test's folder, and the search settings
// pointing into it.
class PackageSearch : public Localization
{
protected:
    // The base fixture must run first: it enters the test's folder, and the folders made here have
    // relative names. The order of Paths is the order of the search, Maps before System.
    void SetUp() override
    {
        Localization::SetUp();
        System = std::make_unique<FTestSystemObject>();
        GSys->Paths.AddItem("Maps\\*.unr");
        GSys->Paths.AddItem("System\\*.u");
        GSys->CachePath = "Cache";
        GSys->CacheExt = ".uxx";
        for (const char* Directory : {"Maps", "System", "Cache"})
            std::filesystem::create_directory(Directory);
    }

    // The system object goes first, the reverse of SetUp, and the base fixture then puts back the
    // rest.
    void TearDown() override
    {
        System.reset();
        Localization::TearDown();
    }

    std::unique_ptr<FTestSystemObject> System;

    // The path found, or "-" when nothing was.
    std::string Find(const char* In, const FGuid* Guid = nullptr)
    {
        // Large enough for the longest path used here: the deep folder is 4 + 4 * 81 = 328
        // characters and "\Far.unr" adds 8, so 336.
        char Out[1024];
        return appFindPackageFile(In, Guid, Out, sizeof(Out)) ? Out : "-";
    }
};

TEST_F(PackageSearch, TriesTheNameThenEachPathWithTheLanguageVariantFirst)
{
    WriteFileBytes("Maps/Level.unr", "plain");
    WriteFileBytes("Maps/Level.det_unr", "variant");
    WriteFileBytes("System/Engine.u", "");
    WriteFileBytes("Loose.u", "");

    EXPECT_EQ(Find("Level"), "Maps\\Level.unr");
    EXPECT_EQ(Find("Engine"), "System\\Engine.u");
    EXPECT_EQ(Find("Engine.u"), "System\\Engine.u");
    EXPECT_EQ(Find("Loose.u"), "Loose.u");
    EXPECT_EQ(Find("Nothing"), "-");
    EXPECT_EQ(Find("Level.DLL"), "-");

    // The variant's extension is the language, an underscore and the plain extension: "unr"
    // becomes "det_unr". Engine has no variant, so its plain file is still found.
    UObject::SetLanguage("det");
    EXPECT_EQ(Find("Level"), "Maps\\Level.det_unr");
    EXPECT_EQ(Find("Engine"), "System\\Engine.u");
}

// Counts the writers opened for appending: the cache's way of touching a file.
class FTouchCountingFileManager : public FFileManagerStd
{
public:
    // A touch is recognised by exactly the append flag together with GNull as error device; other
    // writers pass through uncounted.
    FArchive* CreateFileWriter(const char* Filename, uint32_t WriteFlags, FOutputDevice* Error) override
    {
        if (WriteFlags == FILEWRITE_Append && Error == GNull)
            Touched.push_back(Filename);
        return FFileManagerStd::CreateFileWriter(Filename, WriteFlags, Error);
    }

    std::vector<std::string> Touched;
};

TEST_F(PackageSearch, FindsAPackageInTheCacheByItsGuidAndTouchesIt)
{
    FTouchCountingFileManager Counting;
    GFileManager = &Counting;
    const FGuid Guid{0x0123ABCD, 0x1, 0xFFFFFFFF, 0xA0};
    // The file name is the four numbers of the GUID, each as eight upper-case hexadecimal digits:
    // 0x1 becomes 00000001 and 0xA0 becomes 000000A0. CachePath goes before it and CacheExt after
    // it.
    const std::string Expected = "Cache\\0123ABCD00000001FFFFFFFF000000A0.uxx";
    WriteFileBytes("Cache/0123ABCD00000001FFFFFFFF000000A0.uxx", "cached");

    // Without a GUID the cache isn't consulted, though a fitting file lies there.
    EXPECT_EQ(Find("Textures", nullptr), "-");
    EXPECT_EQ(Find("Textures", &Guid), Expected);
    EXPECT_EQ(Counting.Touched, std::vector<std::string>{Expected});
    // Touching opens the file for appending and writes nothing, so its bytes must be unchanged.
    EXPECT_EQ(ReadFileBytes("Cache/0123ABCD00000001FFFFFFFF000000A0.uxx"), "cached");
}

// A file system whose names match only in their exact spelling, as the search's last pass
// expects of some platforms.
class FExactCaseFileManager : public FFileManagerStd
{
public:
    // The standard manager finds names in any case by itself, which would hide the last pass of
    // the search. Asking the file system for the exact spelling first, and answering -1 as for a
    // missing file, makes the earlier passes fail.
    int32_t FileSize(const char* Filename) override
    {
        std::string Path = Filename;
        std::replace(Path.begin(), Path.end(), '\\', '/');
        std::error_code Error;
        return std::filesystem::is_regular_file(Path, Error) ? FFileManagerStd::FileSize(Filename) : -1;
    }
};

TEST_F(PackageSearch, FallsBackToASearchWithoutCase)
{
    FExactCaseFileManager ExactCase;
    GFileManager = &ExactCase;
    WriteFileBytes("System/CORE.U", "");

    EXPECT_EQ(Find("core"), "System\\CORE.U");
    ASSERT_FALSE(Log().Texts.empty());
    EXPECT_EQ(Log().Texts.back(), "Case-insensitive search: core -> System\\CORE.U");
    EXPECT_EQ(Log().Events.back(), NAME_Log);
}

TEST_F(PackageSearch, PathsLongerThanTheBufferAreNeverTaken)
{
    // Deeper than 255 characters, as Linux paths often are.
    std::string Deep = "Maps";
    for (int32_t i = 0; i < 4; i++)
        Deep += "/" + std::string(80, 'd');
    std::filesystem::create_directories(Deep);
    WriteFileBytes(Deep + "/Far.unr", "");
    std::string DeepPattern = Deep;
    std::replace(DeepPattern.begin(), DeepPattern.end(), '/', '\\');
    // The search settings are written with backslashes, so the folder made with slashes is
    // converted before it becomes a pattern.
    GSys->Paths.AddItem(*FString::Printf("%s\\*.unr", DeepPattern.c_str()));

    EXPECT_EQ(Find("Far"), DeepPattern + "\\Far.unr");

    char Out[256];
    // The fill makes a missing closing zero visible. The path needs 336 characters, so a length of
    // 255 means the cut text fills the buffer with its zero in the last byte.
    std::memset(Out, 'X', sizeof(Out));
    EXPECT_FALSE(appFindPackageFile("Far", nullptr, Out, sizeof(Out)));
    EXPECT_EQ(std::strlen(Out), 255u);
    char Tiny[8];
    EXPECT_FALSE(appFindPackageFile("Far", nullptr, Tiny, sizeof(Tiny)));
    EXPECT_LT(std::strlen(Tiny), sizeof(Tiny));
}

}
