/*
 * Checks how property values travel between objects and text files: configuration through
 * LoadConfig, SaveConfig and ResetConfig, localised text through LoadLocalizedValues and
 * SetLanguage. A test builds a class, adds its properties, calls Finish and then makes objects,
 * because values are read and written in raw memory at offsets that Link sets. The files live in
 * the folder held by Config, and WriteIni also refreshes GConfig, the cache that loading and
 * saving go through.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ConfigTestSupport.h"
#include "CoreGlobals.h"
#include "PropertyTestSupport.h"
#include "VoConfig.h"

using testing::HasSubstr;

namespace
{

// Classes of the test package with configuration properties, a configuration cache over
// "Main.ini" in a fresh folder that is also the current one (per-object files, templates and
// localisation files are found there).
class ObjectConfig : public FPropertyTest
{
protected:
    void SetUp() override
    {
        FPropertyTest::SetUp();
        Config.emplace();
    }

    void TearDown() override
    {
        Config.reset();
        FPropertyTest::TearDown();
    }

    UClass* MakeConfigClass(const char* Name, uint32_t ClassFlags = CLASS_Config, UClass* Super = nullptr)
    {
        UClass* Class = MakeClass(Name, UObject::ClassConstructor, sizeof(UObject), Super, ClassFlags);
        // Classes with this name are stored in Main.ini, except where CLASS_PerObjectConfig sends
        // their objects to the file of the outer.
        Class->ClassConfigName = NAME_System;
        return Class;
    }

    // Lays the class out and gives it defaults, as loading a class does.
    void Finish(UClass* Class)
    {
        Link(Class);
        // Emptied first so that AddZeroed leaves exactly GetPropertiesSize bytes, whatever the
        // array held before.
        Class->Defaults.Empty();
        Class->Defaults.AddZeroed(Class->GetPropertiesSize());
        UObject::InitClassDefaults(Class->Defaults.GetData(), Class);
    }

    UArrayProperty* AddStringArray(UStruct* Outer, const char* Name, uint32_t Flags = CPF_Config)
    {
        auto* Array = Add<UArrayProperty>(Outer, Name, 1, Flags);
        Array->Inner = MakeInner<UStrProperty>(Array);
        return Array;
    }

    template<class T> static T& ValueOf(UObject* Object, UProperty* Property, int32_t Index = 0)
    {
        // The address is the object plus Offset plus Index times ElementSize. Neither T nor Index
        // is checked, so T must be the property's value type and Index must stay below its array
        // size.
        return *reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(Object) + Property->Offset +
                                     Index * Property->ElementSize);
    }

    static std::string Strings(const TArray<FString>& Array)
    {
        std::string Text;
        for (int32_t i = 0; i < Array.Num(); i++)
            Text += std::string(i ? "," : "") + *Array(i);
        return Text;
    }

    void WriteIni(const char* Name, const std::string& Text)
    {
        WriteFileBytes(Config->Folder.Path() / Name, Text);
        // The flush follows the write so that the next lookup reads the new file instead of cached
        // text.
        GConfig->Flush(1);
    }

    std::string ReadIni(const char* Name) { return ReadFileBytes(Config->Folder.Path() / Name); }

    std::optional<FConfigFolderScope> Config;
};

TEST_F(ObjectConfig, StaticArrayElementsHaveIndexedKeysAndAGapKeepsItsValue)
{
    UClass* Settings = MakeConfigClass("Settings");
    auto* Names = Add<UStrProperty>(Settings, "Names", 3, CPF_Config);
    auto* Count = Add<UIntProperty>(Settings, "Count", 1, CPF_Config);
    Finish(Settings);
    UObject* Object = Make(Settings, "One");
    ValueOf<FString>(Object, Names, 1) = "Kept";
    WriteIni("Main.ini", "[ObjTest.Settings]\r\nNames[0]=A\r\nNames[2]=C\r\nCount=5\r\n");

    Object->LoadConfig();
    EXPECT_STREQ(*ValueOf<FString>(Object, Names, 0), "A");
    EXPECT_STREQ(*ValueOf<FString>(Object, Names, 1), "Kept");
    EXPECT_STREQ(*ValueOf<FString>(Object, Names, 2), "C");
    EXPECT_EQ(ValueOf<int32_t>(Object, Count), 5);

    ValueOf<FString>(Object, Names, 1) = "B";
    Object->SaveConfig();
    // Keys already in the file keep their places, and Names[1], which is new to it, goes behind
    // Count.
    EXPECT_EQ(ReadIni("Main.ini"), "[ObjTest.Settings]\r\nNames[0]=A\r\nNames[2]=C\r\nCount=5\r\nNames[1]=B\r\n\r\n");
}

TEST_F(ObjectConfig, DynamicArraysKeepTheirOrderBothWays)
{
    UClass* Settings = MakeConfigClass("Settings");
    auto* Paths = AddStringArray(Settings, "Paths");
    Finish(Settings);
    UObject* Object = Make(Settings, "One");
    ValueOf<TArray<FString>>(Object, Paths).AddItem("Untouched");

    WriteIni("Main.ini", "[Other]\r\nX=1\r\n");
    Object->LoadConfig();
    EXPECT_EQ(Strings(ValueOf<TArray<FString>>(Object, Paths)), "Untouched"); // no section: left alone

    // Keys match in any case and need not be adjacent: the three lines give A,B,C in file order.
    WriteIni("Main.ini", "[ObjTest.Settings]\r\nPaths=A\r\nOther=1\r\npaths=B\r\nPaths=C\r\n");
    Object->LoadConfig();
    EXPECT_EQ(Strings(ValueOf<TArray<FString>>(Object, Paths)), "A,B,C");

    TArray<FString>& Values = ValueOf<TArray<FString>>(Object, Paths);
    Values.Empty();
    Values.AddItem("Z");
    Values.AddItem("Y");
    Object->SaveConfig();
    // Saving replaces the three old lines with the current two, placed after the remaining key. Z
    // before Y shows that the values are not sorted.
    EXPECT_THAT(ReadIni("Main.ini"), HasSubstr("[ObjTest.Settings]\r\nOther=1\r\nPaths=Z\r\nPaths=Y\r\n"));

    WriteIni("Main.ini", "[ObjTest.Settings]\r\nOther=1\r\n");
    Object->LoadConfig();
    EXPECT_EQ(Strings(ValueOf<TArray<FString>>(Object, Paths)), ""); // section without the key: emptied
}

TEST_F(ObjectConfig, AGlobalPropertyLivesInTheSectionOfItsDeclaringClass)
{
    UClass* Base = MakeConfigClass("Base");
    auto* Level = Add<UIntProperty>(Base, "Level", 1, CPF_Config | CPF_GlobalConfig);
    auto* Own = Add<UIntProperty>(Base, "Own", 1, CPF_Config);
    Finish(Base);
    UClass* Derived = MakeConfigClass("Derived", CLASS_Config, Base);
    Finish(Derived);
    UObject* Object = Make(Derived, "One");
    // Both sections hold both keys, so the values tell which one was used: Level comes from Base
    // as 7, Own from Derived as 2.
    WriteIni("Main.ini", "[ObjTest.Base]\r\nLevel=7\r\nOwn=1\r\n[ObjTest.Derived]\r\nLevel=9\r\nOwn=2\r\n");

    Object->LoadConfig();
    EXPECT_EQ(ValueOf<int32_t>(Object, Level), 7);
    EXPECT_EQ(ValueOf<int32_t>(Object, Own), 2);

    ValueOf<int32_t>(Object, Level) = 8;
    Object->SaveConfig();
    EXPECT_THAT(ReadIni("Main.ini"), HasSubstr("[ObjTest.Base]\r\nLevel=8\r\n"));
    // Level=9 stays as it was, since the save wrote the 8 to the Base section alone.
    EXPECT_THAT(ReadIni("Main.ini"), HasSubstr("[ObjTest.Derived]\r\nLevel=9\r\nOwn=2\r\n"));
}

TEST_F(ObjectConfig, APerObjectSectionLivesInTheFileOfTheOuter)
{
    UClass* Settings = MakeConfigClass("Settings", CLASS_Config | CLASS_PerObjectConfig);
    auto* Count = Add<UIntProperty>(Settings, "Count", 1, CPF_Config);
    Finish(Settings);
    // Written before the object is made, since allocation already reads it. The file is named
    // after the outer, ObjTest, and the section after the object, Thing.
    WriteIni("ObjTest.ini", "[Thing]\r\nCount=3\r\n");

    UObject* Object = Make(Settings, "Thing"); // read at allocation
    EXPECT_EQ(ValueOf<int32_t>(Object, Count), 3);
    ValueOf<int32_t>(Object, Count) = 4;
    Object->SaveConfig();
    EXPECT_EQ(ReadIni("ObjTest.ini"), "[Thing]\r\nCount=4\r\n\r\n");
    EXPECT_EQ(ReadIni("Main.ini"), "");
}

TEST_F(ObjectConfig, AClassWithoutConfigLoadsNothingEvenUnderAConfigSuper)
{
    UClass* Base = MakeConfigClass("Base");
    auto* Count = Add<UIntProperty>(Base, "Count", 1, CPF_Config);
    Finish(Base);
    UClass* Plain = MakeConfigClass("Plain", 0, Base);
    Finish(Plain);
    UObject* Object = Make(Plain, "One");
    // Each section offers a value, 3 and 4, so a result of 0 shows that neither was read.
    WriteIni("Main.ini", "[ObjTest.Base]\r\nCount=3\r\n[ObjTest.Plain]\r\nCount=4\r\n");
    Object->LoadConfig(1);
    EXPECT_EQ(ValueOf<int32_t>(Object, Count), 0);
}

TEST_F(ObjectConfig, SavingFlushesAndReloadsTheDefaultsOfTheWholeFamily)
{
    UClass* Base = MakeConfigClass("Base");
    auto* Count = Add<UIntProperty>(Base, "Count", 1, CPF_Config);
    Finish(Base);
    UClass* Derived = MakeConfigClass("Derived", CLASS_Config, Base);
    Finish(Derived);
    UObject* Object = Make(Base, "One");
    ValueOf<int32_t>(Object, Count) = 6;
    // No load is called after this, so the 6 seen in the default objects of both classes was put
    // there by SaveConfig.
    Object->SaveConfig();
    EXPECT_EQ(ReadIni("Main.ini"), "[ObjTest.Base]\r\nCount=6\r\n\r\n");
    EXPECT_EQ(ValueOf<int32_t>(Base->GetDefaultObject(), Count), 6);
    // The derived class reads its super's section first, then its own, which lacks the key.
    EXPECT_EQ(ValueOf<int32_t>(Derived->GetDefaultObject(), Count), 6);
}

TEST_F(ObjectConfig, ResetCopiesTheTemplateSectionAndReloadsObjects)
{
    UClass* Settings = MakeConfigClass("Settings");
    auto* Count = Add<UIntProperty>(Settings, "Count", 1, CPF_Config);
    Finish(Settings);
    UObject* Object = Make(Settings, "One");
    WriteIni("Default.ini", "[ObjTest.Settings]\r\nCount=11\r\n");
    WriteIni("Main.ini", "[ObjTest.Settings]\r\nCount=2\r\nExtra=kept\r\n");

    // Under another configuration name the reset takes neither the 11 of Default.ini nor the 2 of
    // Main.ini, and Count stays 0.
    Settings->ClassConfigName = FName("Elsewhere");
    UObject::ResetConfig(Settings);
    EXPECT_EQ(ValueOf<int32_t>(Object, Count), 0);

    Settings->ClassConfigName = NAME_System;
    // The template's 11 replaces the 2, and the object and the defaults are reloaded. Extra is not
    // in the template and survives, so the reset merges keys rather than replacing the section.
    UObject::ResetConfig(Settings);
    EXPECT_EQ(ValueOf<int32_t>(Object, Count), 11);
    EXPECT_EQ(ValueOf<int32_t>(Settings->GetDefaultObject(), Count), 11);
    EXPECT_STREQ(GConfig->GetStr("ObjTest.Settings", "Extra", "System"), "kept");
}

// Localised values come from the package's file in the current language.
class LocalizedValues : public ObjectConfig
{
protected:
    void SetUp() override
    {
        ObjectConfig::SetUp();
        GIsStarted = 1;
        // SetLanguage also reads these words from the Core file of the language, so the file has
        // to be there before the first call.
        WriteFileBytes(Config->Folder.Path() / "Core.int", "[General]\nNone=None\nTrue=True\nFalse=False\nYes=Yes\nNo=No\n");
    }

    void TearDown() override
    {
        // The language is global, so it goes back to int here, while the folder with Core.int
        // still exists and GIsStarted is still 1.
        UObject::SetLanguage("int");
        GIsStarted = SavedStarted;
        ObjectConfig::TearDown();
    }

    UBOOL SavedStarted = GIsStarted;
};

TEST_F(LocalizedValues, FollowTheLanguageAndKeepMissingOnes)
{
    UClass* Titled = MakeConfigClass("Titled", CLASS_Localized);
    auto* Title = Add<UStrProperty>(Titled, "Title", 1, CPF_Localized);
    auto* Hint = Add<UStrProperty>(Titled, "Hint", 1, CPF_Localized);
    Finish(Titled);
    // An object's section bears its own name, here Thing, while the default object uses the class
    // name, Titled.
    WriteFileBytes(Config->Folder.Path() / "ObjTest.int", "[Thing]\nTitle=Hello\nHint=Int hint\n[Titled]\nTitle=Default\n");
    // Hint has no line here, so it stays "Int hint" after the switch while Title changes.
    WriteFileBytes(Config->Folder.Path() / "ObjTest.det", "[Thing]\nTitle=Hallo\n");
    UObject* Object = Make(Titled, "Thing");

    Object->LoadLocalizedValues();
    Titled->GetDefaultObject()->LoadLocalizedValues();
    EXPECT_STREQ(*ValueOf<FString>(Object, Title), "Hello");
    EXPECT_STREQ(*ValueOf<FString>(Titled->GetDefaultObject(), Title), "Default");

    // SetLanguage reloads living objects itself; the test makes no further LoadLocalizedValues
    // call.
    UObject::SetLanguage("det");
    EXPECT_STREQ(UObject::GetLanguage(), "det");
    EXPECT_STREQ(*ValueOf<FString>(Object, Title), "Hallo");
    EXPECT_STREQ(*ValueOf<FString>(Object, Hint), "Int hint");

    // This value is in neither file, so a second read would show by overwriting it.
    ValueOf<FString>(Object, Title) = "Changed";
    UObject::SetLanguage("DET"); // the same language: nothing is read again
    EXPECT_STREQ(*ValueOf<FString>(Object, Title), "Changed");
    EXPECT_STREQ(UObject::GetLanguage(), "det");
}

TEST_F(LocalizedValues, LongLanguagesAndWordsAreCutToTheirBuffers)
{
    // Both are longer than their buffers: of the 100 letters 63 are kept, of the 300
    // LOCALIZED_WORD_SIZE - 1, which leaves a place for the terminator.
    const std::string Language(100, 'x');
    const std::string Word(300, 'w');
    // The file name holds the cut language, so the words are found only if the lookup uses the 63
    // letters too.
    WriteFileBytes(Config->Folder.Path() / ("Core." + Language.substr(0, 63) + ".ini"),
                   "[General]\nNone=" + Word + "\nTrue=T\nFalse=F\nYes=Y\nNo=N\n");
    UObject::SetLanguage(Language.c_str());
    EXPECT_EQ(std::string(UObject::GetLanguage()), Language.substr(0, 63));
    EXPECT_EQ(std::string(GNone), Word.substr(0, LOCALIZED_WORD_SIZE - 1));
    EXPECT_STREQ(GTrue, "T");
    UObject::SetLanguage("int");
    EXPECT_STREQ(GNone, "None");
    EXPECT_STREQ(GTrue, "True");
}

}
