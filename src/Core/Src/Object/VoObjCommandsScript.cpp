// Console lines that call a script function: the function's name, then its parameters as
// text, read in declaration order through their properties' text import.
#include "CoreGlobals.h"
#include "VoObjPrivate.h"
#include "VoParse.h"
#include "VoProp.h"

namespace
{
bool IsCallParameter(const UProperty* Property)
{
    return (Property->PropertyFlags & (CPF_Parm | CPF_ReturnParm)) == CPF_Parm;
}

// The executing object goes into a first parameter that can hold it, without any text.
bool TakesExecutor(UProperty* Property, UObject* Executor)
{
    auto* Reference = Cast<UObjectProperty>(Property);
    return Executor && Reference && (!Reference->PropertyClass || Executor->IsA(Reference->PropertyClass));
}

// Fills the parameter block from the text; false (after reporting it) when a parameter that
// is not optional cannot be read. An optional one that cannot be read ends the list.
bool ReadParameters(UFunction* Function, const char* Str, uint8_t* Parms, UObject* Executor, FOutputDevice& Ar)
{
    bool First = true;
    for (UField* Field = Function->Children; Field; Field = Field->Next, First = false)
    {
        auto* Property = Cast<UProperty>(Field);
        if (!Property || !IsCallParameter(Property))
            break;
        uint8_t* Value = Parms + Property->Offset;
        if (First && TakesExecutor(Property, Executor))
        {
            *reinterpret_cast<UObject**>(Value) = Executor;
            continue;
        }
        SkipBlanksAndComments(Str);
        const char* Rest = Property->ImportText(Str, Value, PPF_Localized);
        if (Rest)
        {
            Str = Rest;
            continue;
        }
        if (Property->PropertyFlags & CPF_OptionalParm)
            break;
        Ar.Log(LocalizeCoreError("BadProperty", {Function->GetName(), Property->GetName()}));
        return false;
    }
    return true;
}
}

UBOOL UObject::ExecScriptCommand(const char* Str, FOutputDevice& Ar, UObject* Executor)
{
    if (!GIsScriptable)
        return 0;
    char Token[64];
    if (!ParseToken(Str, Token, sizeof(Token), 1))
        return 0;
    const FName Name(Token, FNAME_Find);
    if (Name == NAME_None)
        return 0;
    UFunction* Function = FindFunction(Name);
    if (!Function || !(Function->FunctionFlags & FUNC_Exec))
        return 0;
    TArray<uint8_t> Parms;
    Parms.AddZeroed(Function->ParmsSize);
    if (ReadParameters(Function, Str, Parms.GetData(), Executor, Ar))
        CallEvent(Function, Parms.GetData());
    for (UProperty* Property = Function->ConstructorLink; Property; Property = Property->ConstructorLinkNext)
        Property->DestroyValue(Parms.GetData() + Property->Offset);
    return 1;
}
