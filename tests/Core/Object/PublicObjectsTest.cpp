/*
 * Checks the lists of public objects and preference pages that ListPublicObjects builds from the
 * [Public] sections of localisation files, and when it builds them again. The fixture swaps the
 * global file manager, configuration and system object for its own, writes small localisation
 * files, and puts everything back in TearDown. Configuration calls go through a counting wrapper
 * to a real cache, so a test can tell a query answered from the kept lists from one that read the
 * files. The lists are globals, so they too have to be cleared between tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "FConfigCacheIni.h"
#include "FFileManagerStd.h"
#include "Object/VoPublicObjects.h"
#include "ObjectTestSupport.h"
#include "VoConfig.h"
#include "VoPlatform.h"
#include "VoSystemClass.h"

namespace
{
// Passes everything on to the cache it wraps and counts the section reads.
class FCountingConfig : public FConfigCache
{
public:
    explicit FCountingConfig(FConfigCache& InInner) : Inner(InInner) {}

    UBOOL GetBool(const char* S, const char* K, UBOOL& V, const char* F) override { return Inner.GetBool(S, K, V, F); }
    UBOOL GetInt(const char* S, const char* K, int32_t& V, const char* F) override { return Inner.GetInt(S, K, V, F); }
    UBOOL GetFloat(const char* S, const char* K, float& V, const char* F) override { return Inner.GetFloat(S, K, V, F); }
    UBOOL GetString(const char* S, const char* K, FString& V, const char* F) override
    {
        return Inner.GetString(S, K, V, F);
    }
    UBOOL GetString(const char* S, const char* K, char* V, int32_t Size, const char* F) override
    {
        return Inner.GetString(S, K, V, Size, F);
    }
    const char* GetStr(const char* S, const char* K, const char* F) override { return Inner.GetStr(S, K, F); }
    UBOOL GetSection(const char* S, char* Result, int32_t Size, const char* F) override
    {
        // Only whole-section reads are counted, since the tests use them as the sign that the
        // lists are being rebuilt; the other calls pass through unseen.
        SectionReads++;
        return Inner.GetSection(S, Result, Size, F);
    }
    FConfigSection* FindSection(const char* S, UBOOL Force, UBOOL Const, const char* F) override
    {
        return Inner.FindSection(S, Force, Const, F);
    }
    void EmptySection(const char* S, const char* F) override { Inner.EmptySection(S, F); }
    void SetBool(const char* S, const char* K, UBOOL V, const char* F) override { Inner.SetBool(S, K, V, F); }
    void SetInt(const char* S, const char* K, int32_t V, const char* F) override { Inner.SetInt(S, K, V, F); }
    void SetFloat(const char* S, const char* K, float V, const char* F) override { Inner.SetFloat(S, K, V, F); }
    void SetString(const char* S, const char* K, const char* V, const char* F) override { Inner.SetString(S, K, V, F); }
    void Flush(UBOOL Drop, const char* F) override { Inner.Flush(Drop, F); }
    void Detach(const char* F) override { Inner.Detach(F); }
    void Init(const char* SystemIni, const char* UserIni) override { Inner.Init(SystemIni, UserIni); }
    void Exit() override { Inner.Exit(); }
    void Dump(FOutputDevice& Ar) override { Inner.Dump(Ar); }

    int32_t SectionReads = 0;

private:
    // Held by reference and not owned: the wrapped cache has to outlive this object.
    FConfigCache& Inner;
};

// Localisation files lie in the program's folder, where the lists are read from: each test
// writes its own there under a name of this process, and takes them away again. Core's
// files lie in a working folder of the test's own.
class PublicObjectsTest : public FObjectTest
{
protected:
    void SetUp() override
    {
        FObjectTest::SetUp();
        SavedFileManager = GFileManager;
        GFileManager = &FileManager;
        // Has to be read before the next line changes it, as TearDown needs the old directory.
        SavedDirectory = FileManager.GetDefaultDirectory();
        FileManager.SetDefaultDirectory(Folder.Path().c_str());
        Cache.Init((Folder / "Main.ini").c_str(), (Folder / "User.ini").c_str());
        SavedConfig = GConfig;
        // The global points to the wrapper and not to Cache itself; otherwise the section reads
        // would go uncounted.
        GConfig = &Counting;
        SavedSys = GSys;
        GSys = static_cast<USystem*>(Make(USystem::StaticClass(), "PublicObjectsSystem"));
        // The pattern names package files of this process's prefix. The tests write only
        // localisation files with that prefix, and their entries are found without any .u file
        // being there.
        GSys->Paths.AddItem(FString((Prefix + "*.u").c_str()));
    }

    void TearDown() override
    {
        // The language and the lists are global. Left as they are, the next test could be answered
        // from this test's entries or read files of the wrong language.
        UObject::SetLanguage("int");
        GPublicObjects.Empty();
        GPreferencePages.Empty();
        GPublicObjectsLanguage = "";
        // Done while GSys is still the test's own object; after the next line it would empty the
        // paths of the previous system object.
        GSys->Paths.Empty();
        GSys = SavedSys;
        GConfig = SavedConfig;
        for (const std::string& Written : BaseFiles)
            std::filesystem::remove(Written);
        // The directory goes back before the previous file manager does, and the base teardown
        // comes last, when the globals no longer point to this fixture's members.
        FileManager.SetDefaultDirectory(*SavedDirectory);
        GFileManager = SavedFileManager;
        FObjectTest::TearDown();
    }

    // A localisation file of a package of this test, in the program's folder.
    void WriteLocalization(const std::string& NameAndExt, const std::string& Text)
    {
        // The parts are joined without a separator, so the base folder's text has to end in one.
        // For process 123, A.int becomes VoPublicTest123A.int. The path is noted before the file
        // is written, so that TearDown also removes a file left half written; removing one that
        // does not exist is no error.
        BaseFiles.push_back(std::string(appBaseDir()) + Prefix + NameAndExt);
        WriteFileBytes(BaseFiles.back(), Text);
    }

    // The entries' names of a query.
    std::vector<std::string> Names(UClass* Class, UClass* MetaClass, UBOOL ForceRefresh = 0)
    {
        TArray<FPublicObjectEntry> Results;
        // The results keep the order in which the query gives them, so the comparisons in the
        // tests check order as well as content.
        UObject::ListPublicObjects(Results, Class, MetaClass, ForceRefresh);
        std::vector<std::string> Result;
        for (int32_t i = 0; i < Results.Num(); i++)
            Result.emplace_back(*Results(i).Name);
        return Result;
    }

    const std::string Prefix = "VoPublicTest" + std::to_string(getpid());
    FFileTestFolder Folder;
    FFileManagerStd FileManager;
    FConfigCacheIni Cache;
    // Declared after Cache on purpose: members are destroyed in reverse order, so the wrapper goes
    // before the cache it refers to.
    FCountingConfig Counting{Cache};
    std::vector<std::string> BaseFiles;

private:
    FFileManager* SavedFileManager = nullptr;
    FConfigCache* SavedConfig = nullptr;
    USystem* SavedSys = nullptr;
    FString SavedDirectory;
};

TEST_F(PublicObjectsTest, EntriesComeFromThePublicSectionsOfEveryPackage)
{
    // Object lines become public objects and the Preferences line a preference page. The Other
    // line has a valid form and class Texture, so it would show up in the Texture query if the key
    // were not checked.
    WriteLocalization("A.int", "[Public]\r\n"
                               "Object=(Name=ObjTest.GameA,Class=Class,MetaClass=ObjTest.GameInfo,Description=First)\r\n"
                               "Object=(Name=ObjTest.SkinA,Class=Texture,Description=Skin)\r\n"
                               "Preferences=(Caption=Audio,Parent=Advanced,Class=ObjTest.Audio,Category=VoPubSound,"
                               "Immediate=True)\r\n"
                               "Other=(Name=Ignored,Class=Texture)\r\n");
    // SkinB lacks its opening bracket and must be read all the same. BigGame has a meta-class
    // whose name ends in GameInfo, which a comparison of name endings would wrongly accept.
    WriteLocalization("B.int", "[Public]\r\n"
                               "Object=Name=ObjTest.SkinB,Class=Texture)\r\n"
                               "object=(Name=ObjTest.BigGame,Class=Class,MetaClass=ObjTest.BigGameInfo)\r\n");
    // The files give this class by its bare name, Texture, while meta-classes are given with their
    // package, as in ObjTest.GameInfo.
    UClass* Texture = MakeClass("Texture", UObject::ClassConstructor, sizeof(UObject));
    UClass* GameInfo = MakeClass("GameInfo", UObject::ClassConstructor, sizeof(UObject));

    EXPECT_EQ(Names(Texture, nullptr), (std::vector<std::string>{"ObjTest.SkinA", "ObjTest.SkinB"}));
    // Only entries naming exactly the meta-class's path, not a class derived from it.
    EXPECT_EQ(Names(UClass::StaticClass(), GameInfo), std::vector<std::string>{"ObjTest.GameA"});

    TArray<FPublicObjectEntry> Results;
    UObject::ListPublicObjects(Results, UClass::StaticClass(), GameInfo, 0);
    EXPECT_STREQ(*Results(0).Description, "First");
    // Asserted, not just expected, because the next line takes element 0 and needs it to exist.
    ASSERT_EQ(GPreferencePages.Num(), 1);
    const FPreferencesEntry& Page = GPreferencePages(0);
    EXPECT_STREQ(*Page.Caption, "Audio");
    EXPECT_STREQ(*Page.ParentCaption, "Advanced");
    EXPECT_STREQ(*Page.Class, "ObjTest.Audio");
    EXPECT_STREQ(*Page.Category, "VoPubSound");
    EXPECT_TRUE(Page.Category.GetFlags() & RF_Native);
    // The text True in the file has become the number 1.
    EXPECT_EQ(Page.Immediate, 1u);

    // Asking for classes without saying which meta-class is a fatal error; for other classes, such
    // as Texture above, a null meta-class is accepted.
    EXPECT_NE(FatalErrorOf([&] { Names(UClass::StaticClass(), nullptr); }), "");
}

TEST_F(PublicObjectsTest, LanguagesAreTheCoreLocalisationFilesOfTheWorkingFolder)
{
    // Of these five only int and est are languages; the others share the name Core but have
    // extensions that are left out, and ILK shows that upper case does not get round this.
    for (const char* Name : {"Core.int", "Core.u", "Core.dll", "Core.ILK", "Core.est"})
        WriteFileBytes(Folder.Path() / Name, "");
    // The order is alphabetical, although int was written first and est last.
    EXPECT_EQ(Names(UClass::StaticClass(), ULanguage::StaticClass()), (std::vector<std::string>{"est", "int"}));
    EXPECT_STREQ(*GPublicObjects(0).MetaClass, "Core.Language");
}

TEST_F(PublicObjectsTest, TheListsAreReadOncePerLanguage)
{
    WriteLocalization("A.int", "[Public]\r\nObject=(Name=ObjTest.SkinA,Class=Texture)\r\n");
    WriteLocalization("A.est", "[Public]\r\nObject=(Name=ObjTest.PielA,Class=Texture)\r\n");
    // A file of the language without the section gives way to the ".int" file.
    WriteLocalization("B.int", "[Public]\r\nObject=(Name=ObjTest.SkinB,Class=Texture)\r\n");
    WriteLocalization("B.est", "[Other]\r\nKey=Value\r\n");
    UClass* Texture = MakeClass("Texture", UObject::ClassConstructor, sizeof(UObject));

    EXPECT_EQ(Names(Texture, nullptr), (std::vector<std::string>{"ObjTest.SkinA", "ObjTest.SkinB"}));
    // Taken after the first query, which had to read the files. The same query again must leave
    // the count as it is, which proves that it was answered from the kept list.
    const int32_t Reads = Counting.SectionReads;
    EXPECT_GT(Reads, 0);
    EXPECT_EQ(Names(Texture, nullptr), (std::vector<std::string>{"ObjTest.SkinA", "ObjTest.SkinB"}));
    EXPECT_EQ(Counting.SectionReads, Reads);

    UObject::SetLanguage("est");
    // PielA replaces SkinA, so the two languages of a package are not merged. B.est exists but has
    // no [Public] section, so SkinB comes from B.int.
    EXPECT_EQ(Names(Texture, nullptr), (std::vector<std::string>{"ObjTest.PielA", "ObjTest.SkinB"}));
    EXPECT_GT(Counting.SectionReads, Reads);
    const int32_t EstReads = Counting.SectionReads;
    // The language has not changed, so only the forced refresh can raise the count; the names
    // returned are of no interest here.
    Names(Texture, nullptr, 1);
    EXPECT_GT(Counting.SectionReads, EstReads);
}
}
