// Configuration values of objects and class defaults: read from, written to and reset from
// the ini files through GConfig, each value in its property's text form.
//
// A value's section is the path text of a class ("Engine.Engine"): the class being loaded,
// or the declaring class for a global configuration property; an object of a per-object
// configuration class has a section of its own, named after it, in its outer's file. A
// static array takes one key per element ("Name[1]"), a dynamic array one line per element
// under the property's name, in element order. Missing sections and keys leave values alone.
#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoConfig.h"
#include "VoPackage.h"
#include "VoProp.h"

namespace
{
constexpr int32_t ConfigValueSize = 1024;
constexpr int32_t TemplateSectionSize = 32767;

// Calls Visit on every property of the class and its supers, the class's own first.
template<class TVisit> void ForEachProperty(UClass* Class, TVisit Visit)
{
    FPropertyIterator It{Class, Class->Children};
    for (It.SkipToProperty(); It.Struct; It.Field = It.Field->Next, It.SkipToProperty())
        Visit(static_cast<UProperty*>(It.Field));
}

// The key of element Index: the property's name, with "[Index]" for a static array.
const char* ElementKey(const UProperty* Property, int32_t Index, char* Key, int32_t KeySize)
{
    if (Property->ArrayDim > 1)
        appStrncpy(Key, *FString::Printf("%s[%i]", Property->GetName(), Index), KeySize);
    else
        appStrncpy(Key, Property->GetName(), KeySize);
    return Key;
}

uint8_t* ElementOf(FArray* Array, int32_t Index, int32_t ElementSize)
{
    return static_cast<uint8_t*>(Array->GetData()) + Index * ElementSize;
}

void ReadArray(UArrayProperty* Property, uint8_t* Value, const char* Section, const char* File)
{
    const FConfigSection* Lines = GConfig->FindSection(Section, 0, 1, File);
    if (!Lines)
        return;
    TArray<const char*> Values;
    for (int32_t i = 0; i < Lines->Num(); i++)
    {
        if (appStricmp(*Lines->KeyAt(i), Property->GetName()) == 0)
            Values.AddItem(*Lines->ValueAt(i));
    }
    Property->DestroyValue(Value);
    auto* Array = reinterpret_cast<FArray*>(Value);
    UProperty* Inner = Property->Inner;
    Array->AddZeroed(Inner->ElementSize, Values.Num());
    for (int32_t i = 0; i < Values.Num(); i++)
        Inner->ImportText(Values(i), ElementOf(Array, i, Inner->ElementSize), 0);
}

void ReadElements(UProperty* Property, uint8_t* Value, const char* Section, const char* File)
{
    for (int32_t i = 0; i < Property->ArrayDim; i++)
    {
        char Key[NAME_SIZE + 16];
        char Text[ConfigValueSize];
        if (GConfig->GetString(Section, ElementKey(Property, i, Key, sizeof(Key)), Text, sizeof(Text), File))
            Property->ImportText(Text, Value + i * Property->ElementSize, 0);
    }
}

void WriteArray(UArrayProperty* Property, const uint8_t* Value, const char* Section, const char* File)
{
    FConfigSection* Lines = GConfig->FindSection(Section, 1, 0, File);
    check(Lines);
    Lines->Remove(Property->GetName());
    const auto* Array = reinterpret_cast<const FArray*>(Value);
    UProperty* Inner = Property->Inner;
    for (int32_t i = 0; i < Array->Num(); i++)
    {
        char Text[ConfigValueSize];
        const uint8_t* Element = static_cast<const uint8_t*>(Array->GetData()) + i * Inner->ElementSize;
        Inner->ExportTextItem(Text, sizeof(Text), Element, nullptr, 0);
        Lines->Add(Property->GetName(), Text);
    }
}

void WriteElements(UProperty* Property, const uint8_t* Value, const char* Section, const char* File)
{
    for (int32_t i = 0; i < Property->ArrayDim; i++)
    {
        char Key[NAME_SIZE + 16];
        char Text[ConfigValueSize];
        Property->ExportTextItem(Text, sizeof(Text), Value + i * Property->ElementSize, nullptr, 0);
        GConfig->SetString(Section, ElementKey(Property, i, Key, sizeof(Key)), Text, File);
    }
}

// LoadConfig with propagation on the defaults of every class that is Base or derives from it.
void ReloadFamilyDefaults(UClass* Base)
{
    for (TObjectIterator<UClass> It; It; ++It)
    {
        if (!It->IsChildOf(Base))
            continue;
        check(It->Defaults.Num()==It->GetPropertiesSize());
        It->GetDefaultObject()->LoadConfig(1);
    }
}

// Where an object's values live: its own section in per-object mode, else a class's.
struct FConfigPlace
{
    UBOOL PerObject;
    const char* File;
};

FConfigPlace ConfigPlaceOf(UObject* Object, const char* Filename)
{
    UClass* Class = Object->GetClass();
    const UBOOL PerObject = (Class->ClassFlags & CLASS_PerObjectConfig) && Object->GetIndex() != INDEX_NONE;
    if (!Filename)
    {
        const bool InOwnFile = PerObject && Object->GetOuter() != UObject::GetTransientPackage();
        Filename = InOwnFile ? Object->GetOuter()->GetName() : *Class->ClassConfigName;
    }
    return {PerObject, Filename};
}

void SectionOf(UObject* Object, const FConfigPlace& Place, UProperty* Property, UClass* Class, char* Buffer,
               int32_t BufferSize)
{
    if (Place.PerObject)
    {
        appStrncpy(Buffer, Object->GetName(), BufferSize);
        return;
    }
    UClass* SectionClass = (Property->PropertyFlags & CPF_GlobalConfig) ? Property->OwningClass() : Class;
    SectionClass->GetPathText(nullptr, Buffer, BufferSize);
}
}

void UObject::LoadConfig(UBOOL Propagate, UClass* InClass, const char* Filename)
{
    if (!InClass)
        InClass = Class;
    // Without a configuration cache (compiled-in classes registering before one exists)
    // there is nothing to read.
    if (!(InClass->ClassFlags & CLASS_Config) || !GConfig)
        return;
    if (Propagate && InClass->GetSuperClass())
        LoadConfig(Propagate, InClass->GetSuperClass(), Filename);
    const FConfigPlace Place = ConfigPlaceOf(this, Filename);
    ForEachProperty(InClass, [&](UProperty* Property) {
        if (!(Property->PropertyFlags & CPF_Config) || Cast<UMapProperty>(Property))
            return;
        char Section[1024];
        SectionOf(this, Place, Property, InClass, Section, sizeof(Section));
        uint8_t* Value = reinterpret_cast<uint8_t*>(this) + Property->Offset;
        if (UArrayProperty* Array = Cast<UArrayProperty>(Property))
            ReadArray(Array, Value, Section, Place.File);
        else
            ReadElements(Property, Value, Section, Place.File);
    });
}

void UObject::SaveConfig(uint32_t RequiredFlags, const char* Filename)
{
    const FConfigPlace Place = ConfigPlaceOf(this, Filename);
    ForEachProperty(Class, [&](UProperty* Property) {
        if ((Property->PropertyFlags & RequiredFlags) != RequiredFlags)
            return;
        char Section[1024];
        SectionOf(this, Place, Property, Class, Section, sizeof(Section));
        const uint8_t* Value = reinterpret_cast<const uint8_t*>(this) + Property->Offset;
        if (UArrayProperty* Array = Cast<UArrayProperty>(Property))
            WriteArray(Array, Value, Section, Place.File);
        else if (Cast<UMapProperty>(Property))
        {
            FConfigSection* Lines = GConfig->FindSection(Section, 1, 0, Place.File);
            check(Lines);
            Lines->Remove(Property->GetName());
        }
        else
            WriteElements(Property, Value, Section, Place.File);
    });
    GConfig->Flush(0);
    UClass* Top = Class;
    while (Top->GetSuperClass() && (Top->GetSuperClass()->ClassFlags & CLASS_Config))
        Top = Top->GetSuperClass();
    ReloadFamilyDefaults(Top);
}

void UObject::ResetConfig(UClass* Class)
{
    const FName ConfigName = Class->ClassConfigName;
    if (ConfigName != NAME_System && ConfigName != NAME_User)
        return;
    const char* Template = ConfigName == NAME_System ? "Default.ini" : "DefUser.ini";
    char Section[1024];
    Class->GetPathText(nullptr, Section, sizeof(Section));
    TArray<char> Lines;
    Lines.AddZeroed(TemplateSectionSize);
    if (GConfig->GetSection(Section, Lines.GetData(), TemplateSectionSize, Template))
    {
        for (const char* Line = Lines.GetData(); *Line; Line += appStrlen(Line) + 1)
        {
            const char* Equals = appStrchr(Line, '=');
            if (!Equals)
                continue;
            const FString Key(static_cast<int32_t>(Equals - Line), Line);
            GConfig->SetString(Section, *Key, Equals + 1, *ConfigName);
        }
    }
    ReloadFamilyDefaults(Class);
    for (FObjectIterator It(Class); It; ++It)
    {
        It->LoadConfig(1);
        It->PostEditChange();
    }
}
