// The input class's configurable properties: the aliases and one binding per named key, made
// at start-up over the input object's native members, so that the user ini's section
// "Engine.Input" fills every input object's defaults.
#include <cstddef>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoProp.h"

namespace
{
// Every key of EInputKey is named "IK_<key>"; its ini key is the name without the prefix.
constexpr int32_t KEY_PREFIX_LENGTH = 3;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The structure "Alias" of the input class: the name first, then its command list.
UStruct* DeclareAliasStruct(UClass* InputClass)
{
    auto* Alias = static_cast<UStruct*>(
        UObject::ConstructObject(UStruct::StaticClass(), InputClass, FName("Alias"), RF_Public, nullptr, GError));
    DeclareCppProperty<UStrProperty>(Alias, FName("Command"), offsetof(FInputAlias, Command), "", CPF_Config);
    DeclareCppProperty<UNameProperty>(Alias, FName("Alias"), offsetof(FInputAlias, Alias), "", CPF_Config);
    Alias->FriendlyName = Alias->GetFName();
    Alias->PropertiesSize = sizeof(FInputAlias);
    Alias->MinAlignment = alignof(FInputAlias);
    FArchive Plain;
    Alias->Link(Plain, 0);
    return Alias;
}

void DeclareAliases(UClass* InputClass)
{
    UStruct* Alias = DeclareAliasStruct(InputClass);
    auto* Aliases = DeclareCppProperty<UStructProperty>(InputClass, FName("Aliases"), offsetof(UInput, Aliases),
                                                        "Aliases", CPF_Config);
    Aliases->Struct = Alias;
    Aliases->ArrayDim = UInput::MAX_ALIASES;
}

void DeclareBindings(UClass* InputClass)
{
    auto* InputKeys = static_cast<UEnum*>(
        UObject::FindObjectOrFail(UEnum::StaticClass(), AActor::StaticClass(), "EInputKey"));
    check(InputKeys->Names.Num()>=IK_MAX);
    for (int32_t Key = 0; Key < IK_MAX; Key++)
    {
        const FName KeyName = InputKeys->Names(Key);
        if (KeyName == NAME_None)
            continue;
        const char* Name = *KeyName;
        check(appStrlen(Name)>KEY_PREFIX_LENGTH);
        const int32_t Offset = static_cast<int32_t>(offsetof(UInput, Bindings) + Key * sizeof(FString));
        DeclareCppProperty<UStrProperty>(InputClass, FName(Name + KEY_PREFIX_LENGTH), Offset, "RawKeys", CPF_Config);
    }
}
#pragma GCC diagnostic pop
}

void UInput::StaticInitInput()
{
    // The Engine package is read only as far as the maps need it, and making a class's export
    // reads the class again from the package; the viewport's load of its input class by name
    // would make it and read away the declarations and the ini's values. The class is made
    // first, and declared on as the package's reader holds it.
    UClass* InputClass = LoadClass(StaticClass(), nullptr, StaticClass()->GetPathText(), nullptr, 0, nullptr);
    check(InputClass==StaticClass());
    DeclareAliases(InputClass);
    DeclareBindings(InputClass);
    FArchive Plain;
    InputClass->Link(Plain, 0);
    check(InputClass->Defaults.Num()==InputClass->GetPropertiesSize());
    InputClass->GetDefaultObject()->LoadConfig(1);
}
