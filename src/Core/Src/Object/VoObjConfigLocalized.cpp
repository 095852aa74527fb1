// Localised values of objects and class defaults, and the current language.
//
// A localised property's value comes from the localisation file of its package in the
// current language: section = the object's name (a class's defaults: the class's name),
// key = the property's name ("Name[1]" for a static array's elements). The language and the
// localised words are fixed-size buffers: a longer text is cut to fit.
#include "Config/VoLocalize.h"
#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoLocalizeFallback.h"
#include "VoProp.h"

namespace
{
constexpr int32_t LanguageSize = 64;
char GLanguage[LanguageSize] = "int";

// The words every exported bool and every language change looks up: a game folder without
// Core.int still writes True and False, never the lookup's marker, and logs no miss for them.
TLocalizeFallbackTable CoreWords("Core", {
    {"General", "None", "None"},
    {"General", "True", "True"},
    {"General", "False", "False"},
    {"General", "Yes", "Yes"},
    {"General", "No", "No"},
});

void ReadLocalizedElements(UProperty* Property, uint8_t* Value, const char* Section, const char* Package)
{
    for (int32_t i = 0; i < Property->ArrayDim; i++)
    {
        const FString Key = Property->ArrayDim > 1 ? FString::Printf("%s[%i]", Property->GetName(), i)
                                                   : FString(Property->GetName());
        const char* Text = Localize(Section, *Key, Package, GLanguage, 1);
        if (*Text)
            Property->ImportText(Text, Value + i * Property->ElementSize, 0);
    }
}

void RefillWord(char* Word, const char* Key)
{
    appStrncpy(Word, LocalizeGeneral(Key, "Core"), LOCALIZED_WORD_SIZE);
}
}

void UObject::LoadLocalizedValues(UBOOL Propagate, UClass* InClass)
{
    if (!InClass)
        InClass = Class;
    if (!(InClass->ClassFlags & CLASS_Localized) || GIsEditor)
        return;
    if (Propagate && InClass->GetSuperClass())
        LoadLocalizedValues(Propagate, InClass->GetSuperClass());
    const UObject* Named = Index == INDEX_NONE ? static_cast<const UObject*>(InClass) : this;
    char Section[NAME_SIZE];
    char Package[NAME_SIZE];
    appStrncpy(Section, Named->GetName(), sizeof(Section));
    appStrncpy(Package, Named->GetOuter()->GetName(), sizeof(Package));
    LocalizeProperties(this, InClass, Section, Package);
}

void LocalizeProperties(UObject* Object, UClass* Class, const char* Section, const char* Package)
{
    FPropertyIterator It{Class, Class->Children};
    for (It.SkipToProperty(); It.Struct; It.Field = It.Field->Next, It.SkipToProperty())
    {
        auto* Property = static_cast<UProperty*>(It.Field);
        if (Property->PropertyFlags & CPF_Localized)
            ReadLocalizedElements(Property, reinterpret_cast<uint8_t*>(Object) + Property->Offset, Section, Package);
    }
}

const char* UObject::GetLanguage()
{
    return GLanguage;
}

void UObject::SetLanguage(const char* LanguageExt)
{
    if (appStricmp(LanguageExt, GLanguage) == 0)
        return;
    appStrncpy(GLanguage, LanguageExt, LanguageSize);
    RefillWord(GNone, "None");
    RefillWord(GTrue, "True");
    RefillWord(GFalse, "False");
    RefillWord(GYes, "Yes");
    RefillWord(GNo, "No");
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        if (GObjObjects(i))
            GObjObjects(i)->OnLanguageChanged();
    }
}
