// GET and SET: a class's property read from its defaults, or set in every object of the
// class and in its defaults, which are then saved to the configuration.
#include "VoClass.h"
#include "VoObjCommandsPrivate.h"
#include "VoParse.h"
#include "VoProp.h"

namespace
{
constexpr int32_t ValueTextSize = 4096;

// The class named by the first token: in the outer its path names, else the first of that
// name in any outer. Reports an unknown one.
UClass* ParseClass(const char*& Str, FOutputDevice& Ar)
{
    char Token[256];
    if (!ParseToken(Str, Token, sizeof(Token), 1))
        Token[0] = 0;
    UObject* Outer = nullptr;
    const char* Name = Token;
    if (*Token && UObject::ResolvePath(Outer, Name, 0, 0))
    {
        if (auto* Found = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), Outer, Name)))
            return Found;
        const FName ClassName(Name, FNAME_Find);
        for (TObjectIterator<UClass> It; ClassName != NAME_None && It; ++It)
        {
            if (It->GetFName() == ClassName)
                return *It;
        }
    }
    Ar.Logf(NAME_ExecWarning, "Unrecognized class %s", Token);
    return nullptr;
}

UProperty* ParseProperty(const char*& Str, UClass* Class, FOutputDevice& Ar)
{
    char Token[256];
    if (!ParseToken(Str, Token, sizeof(Token), 1))
        Token[0] = 0;
    UProperty* Property = *Token ? Class->FindPropertyByName(Token) : nullptr;
    if (!Property)
        Ar.Logf(NAME_ExecWarning, "Unrecognized property %s", Token);
    return Property;
}
}

void GetDefaultProperty(const char* Str, FOutputDevice& Ar)
{
    UClass* Class = ParseClass(Str, Ar);
    UProperty* Property = Class ? ParseProperty(Str, Class, Ar) : nullptr;
    if (!Property)
        return;
    char Value[ValueTextSize] = "";
    if (Class->Defaults.Num())
        Property->ExportTextItem(Value, sizeof(Value), Class->Defaults.GetData() + Property->Offset, nullptr,
                                 PPF_Localized);
    Ar.Log(Value);
}

void SetProperty(const char* Str, FOutputDevice& Ar)
{
    UClass* Class = ParseClass(Str, Ar);
    UProperty* Property = Class ? ParseProperty(Str, Class, Ar) : nullptr;
    if (!Property)
        return;
    while (*Str == ' ' || *Str == '\t')
        Str++;
    for (FObjectIterator It(Class); It; ++It)
    {
        Property->ImportText(Str, reinterpret_cast<uint8_t*>(*It) + Property->Offset, PPF_Localized);
        It->PostEditChange();
    }
    check(Class->Defaults.Num()==Class->GetPropertiesSize());
    Property->ImportText(Str, Class->Defaults.GetData() + Property->Offset, PPF_Localized);
    Class->GetDefaultObject()->SaveConfig(CPF_Config);
}
