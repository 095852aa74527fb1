// The dialog-input actor's property test: a condition term that compares a property of the
// actor tested, named with its class, against a value.
#include "CoreGlobals.h"
#include "VoClass.h"
#include "VoGameplayClasses.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoProp.h"
#include "VoText.h"

namespace
{
constexpr int32_t TOKEN_SIZE = 257;   // 256 characters of a token
constexpr int32_t VALUE_SIZE = 1024; // a property's text

// The first property of that name (ignoring case) of the class or, failing that, of its
// supers in turn.
UProperty* FindClassProperty(UClass* Class, const char* Name)
{
    for (UStruct* Struct = Class; Struct; Struct = Struct->GetSuperStruct())
    {
        for (UField* Field = Struct->Children; Field; Field = Field->Next)
        {
            auto* Property = Cast<UProperty>(Field);
            if (Property && appStricmp(Property->GetName(), Name) == 0)
                return Property;
        }
    }
    return nullptr;
}

// "!=" compares texts on every property, "==" and "=" on all but floats; the rest compares
// numbers.
int32_t Compare(const UProperty* Property, const char* Operator, const char* Value, const char* Expected)
{
    const bool bFloat = Property->IsA(UFloatProperty::StaticClass());
    const bool bEquals = appStricmp(Operator, "==") == 0 || appStricmp(Operator, "=") == 0;
    if (bEquals && !bFloat)
        return appStricmp(Expected, Value) == 0;
    if (appStricmp(Operator, "!=") == 0)
        return appStricmp(Expected, Value) != 0;
    const float A = appAtof(Value);
    const float B = appAtof(Expected);
    if (bEquals)
        return A == B;
    if (appStricmp(Operator, "<") == 0)
        return A < B;
    if (appStricmp(Operator, "<=") == 0)
        return A <= B;
    if (appStricmp(Operator, ">") == 0)
        return A > B;
    if (appStricmp(Operator, ">=") == 0)
        return A >= B;
    return -1;
}
}

int32_t AZETH_DialogInput::TestProperty(AActor* Actor, const char* Text)
{
    if (!Actor)
        return 0;
    const char* Cursor = Text;
    char ClassName[TOKEN_SIZE];
    char PropertyName[TOKEN_SIZE];
    if (!ParseToken(Cursor, ClassName, TOKEN_SIZE, 0))
        return -1;
    auto* Class = Cast<UClass>(FindObject(UClass::StaticClass(), OUTER_ANY, ClassName));
    if (!Class || !ParseToken(Cursor, PropertyName, TOKEN_SIZE, 0))
        return -1;
    UProperty* Property = FindClassProperty(Class, PropertyName);
    if (!Property)
        return -1;
    if (!Actor->IsA(Class))
    {
        GLog->Logf("ZETH_DialogInput: Actor Does Not Match Class.");
        return -1;
    }
    char Value[VALUE_SIZE] = "";
    if (Class->Defaults.Num())
        Property->ExportTextItem(Value, VALUE_SIZE, reinterpret_cast<uint8_t*>(Actor) + Property->Offset, nullptr, 0);
    char Operator[TOKEN_SIZE];
    char Expected[TOKEN_SIZE];
    if (!ParseToken(Cursor, Operator, TOKEN_SIZE, 0) || !ParseToken(Cursor, Expected, TOKEN_SIZE, 0))
        return -1;
    return Compare(Property, Operator, Value, Expected);
}
