// Public objects and preference pages from the "Public" sections of localisation files, and
// the list of languages.
#include "VoPublicObjects.h"

#include "VoClass.h"
#include "VoConfig.h"
#include "VoFile.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoSystemClass.h"

TArray<FPublicObjectEntry> GPublicObjects;
TArray<FPreferencesEntry> GPreferencePages;
FString GPublicObjectsLanguage;

namespace
{
constexpr int32_t PUBLIC_SECTION_SIZE = 32767;

FPublicObjectEntry ReadObjectEntry(const char* Value)
{
    FPublicObjectEntry Entry;
    Parse(Value, "Name=", Entry.Name);
    Parse(Value, "Class=", Entry.Class);
    Parse(Value, "MetaClass=", Entry.MetaClass);
    Parse(Value, "Description=", Entry.Description);
    Parse(Value, "Autodetect=", Entry.Autodetect);
    return Entry;
}

FPreferencesEntry ReadPreferencesEntry(const char* Value)
{
    FPreferencesEntry Entry{};
    Parse(Value, "Caption=", Entry.Caption);
    Parse(Value, "Parent=", Entry.ParentCaption);
    Parse(Value, "Class=", Entry.Class);
    Parse(Value, "Category=", Entry.Category);
    ParseUBOOL(Value, "Immediate=", Entry.Immediate);
    // Pages outlive any collection of unused names.
    Entry.Category.SetFlags(RF_Native);
    return Entry;
}

// One "key=value" line: "Object" and "Preferences" lines add their entries, others are
// skipped. The value's opening "(" and its final ")" are taken off.
void ReadPublicLine(const char* Line)
{
    const char* Equals = appStrchr(Line, '=');
    if (!Equals)
        return;
    const FString Key(static_cast<int32_t>(Equals - Line), Line);
    FString Value(Equals + 1);
    if (Value.Len() && Value(0) == '(')
        Value = Value.Mid(1, Value.Len());
    if (Value.Len() && Value(Value.Len() - 1) == ')')
        Value = Value.Left(Value.Len() - 1);

    if (appStricmp(*Key, "Object") == 0)
        GPublicObjects.AddItem(ReadObjectEntry(*Value));
    else if (appStricmp(*Key, "Preferences") == 0)
        GPreferencePages.AddItem(ReadPreferencesEntry(*Value));
}

// The "Public" section of the language's file, else of the ".int" file; 0 when neither has one.
UBOOL ReadPublicSection(const FString& IntFilename, TArray<char>& Section)
{
    const FString Stem = IntFilename.Left(IntFilename.Len() - 4);
    const FString Localized = Stem + "." + UObject::GetLanguage();
    return GConfig->GetSection("Public", Section.GetData(), Section.Num(), *Localized)
        || GConfig->GetSection("Public", Section.GetData(), Section.Num(), *IntFilename);
}

// The section holds its lines one after the other, each ended by a zero, the whole ended
// by an empty line.
void ReadPublicSections(const char* Pattern, TArray<char>& Section)
{
    const TArray<FString> Files = GFileManager->FindFiles(Pattern, 1, 0);
    for (int32_t i = 0; i < Files.Num(); i++)
    {
        // Localisation files are read from the base folder, wherever the pattern looked.
        if (!ReadPublicSection(FString(appBaseDir()) + Files(i), Section))
            continue;
        for (const char* Line = Section.GetData(); *Line; Line += appStrlen(Line) + 1)
            ReadPublicLine(Line);
    }
}

// The extensions of the package files that the search paths look for ("u" of "*.u").
bool IsPackageExtension(const char* Ext)
{
    const TArray<FString>& Paths = GSys->Paths;
    for (int32_t i = 0; i < Paths.Num(); i++)
    {
        const char* Pattern = appStrstr(*Paths(i), "*.");
        if (Pattern && appStricmp(Pattern + 2, Ext) == 0)
            return true;
    }
    return false;
}

// One entry per Core localisation file in the current folder, named by its extension.
// Core's libraries, debug files and script package are no languages.
void AddLanguages()
{
    const TArray<FString> Files = GFileManager->FindFiles("Core.*", 1, 0);
    const FString LanguageClass = ULanguage::StaticClass()->GetPathText();
    for (int32_t i = 0; i < Files.Num(); i++)
    {
        const char* Ext = appStrchr(*Files(i), '.') + 1;
        const char* LastExt = appFileExtension(*Files(i));
        if (appStricmp(LastExt, "dll") == 0 || appStricmp(LastExt, "tpk") == 0 || appStricmp(LastExt, "ilk") == 0
            || IsPackageExtension(LastExt))
            continue;
        GPublicObjects.AddItem({FString(Ext), FString("Class"), LanguageClass, FString(), FString()});
    }
}
}

void UObject::CachePublicObjects(UBOOL ForceRefresh)
{
    if (!ForceRefresh && appStricmp(GetLanguage(), *GPublicObjectsLanguage) == 0)
        return;
    GPublicObjectsLanguage = GetLanguage();
    GPublicObjects.Empty();
    GPreferencePages.Empty();

    check(GSys);
    TArray<char> Section;
    Section.Add(PUBLIC_SECTION_SIZE);
    const TArray<FString>& Paths = GSys->Paths;
    for (int32_t i = 0; i < Paths.Num(); i++)
    {
        FString Pattern = FString(appBaseDir()) + Paths(i);
        const int32_t Wildcard = Pattern.InStr("*.");
        if (Wildcard == INDEX_NONE)
            continue;
        ReadPublicSections(*(Pattern.Left(Wildcard) + "*.int"), Section);
    }
    AddLanguages();
}

void UObject::ListPublicObjects(TArray<FPublicObjectEntry>& Results, UClass* Class, UClass* MetaClass,
                                UBOOL ForceRefresh)
{
    check(Class);
    check(Class!=UClass::StaticClass() || MetaClass);
    CachePublicObjects(ForceRefresh);
    const char* ClassName = Class->GetName();
    const FString MetaClassPath = MetaClass ? FString(MetaClass->GetPathText()) : FString();
    for (int32_t i = 0; i < GPublicObjects.Num(); i++)
    {
        const FPublicObjectEntry& Entry = GPublicObjects(i);
        if (appStricmp(*Entry.Class, ClassName) == 0 && appStricmp(*Entry.MetaClass, *MetaClassPath) == 0)
            Results.AddItem(Entry);
    }
}
