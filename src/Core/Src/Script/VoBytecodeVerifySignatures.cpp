// The signatures the verifier types calls by: the base object class's natives from their
// list, other functions and natives from the parameters they declare.
#include "VoBytecodeSignatures.h"
#include "VoBytecodeVerify.h"
#include "VoNativeTable.h"

namespace
{

FValueType LetterType(char Letter)
{
    switch (Letter)
    {
    case 'b':
        return {EValueKind::Byte};
    case 'i':
        return {EValueKind::Int};
    case 'z':
        return {EValueKind::Bool};
    case 'f':
        return {EValueKind::Float};
    case 'n':
        return {EValueKind::Name};
    case 's':
        return {EValueKind::String};
    case 'o':
        return {EValueKind::Object, UObject::StaticClass()};
    case 'c':
        return {EValueKind::Class, UObject::StaticClass()};
    case 'v':
        return {EValueKind::Vector};
    case 'r':
        return {EValueKind::Rotator};
    default:
        return {EValueKind::Void};
    }
}

// The base object class's natives by number, from their signature list.
struct FCoreSignatures
{
    FCoreSignatures()
    {
        auto Add = [this](int32_t Number, const char* Value, const char* Operands) {
            FSignature& Signature = Table[Number];
            Signature.Value = LetterType(*Value);
            for (const char* Letter = Operands; *Letter; Letter++)
            {
                if (*Letter == '^')
                {
                    Signature.SkipBefore = Signature.Operands.Num();
                    continue;
                }
                const bool Out = *Letter == '&';
                if (Out)
                    Letter++;
                Signature.Operands.AddItem(LetterType(*Letter));
                Signature.Out.AddItem(Out ? 1 : 0);
            }
            Known[Number] = true;
        };
#define VO_ADD_SIGNATURE(Name, Value, Operands) Add(OBJECT_NATIVE_##Name, Value, Operands);
        VO_OBJECT_NATIVE_SIGNATURES(VO_ADD_SIGNATURE)
#undef VO_ADD_SIGNATURE
    }
    FSignature Table[EX_Max];
    bool Known[EX_Max] = {};
};

}

const FSignature* CoreNativeSignature(int32_t Number)
{
    static const FCoreSignatures Signatures;
    return Number >= 0 && Number < EX_Max && Signatures.Known[Number] ? &Signatures.Table[Number] : nullptr;
}

bool IsCompiledIn(UFunction* Function)
{
    for (UObject* Outer = Function->GetOuter(); Outer; Outer = Outer->GetOuter())
    {
        if (auto* Class = Cast<UClass>(Outer))
            return Class->NativeSize != 0;
    }
    return false;
}

// The signature a function declares. A native's handler reads the parameters but the return
// value; a script function's arguments fill its leading parameters in their order, so a
// return value declared before other parameters takes an argument as well.
FSignature DeclaredSignature(UFunction* Function, bool ScriptBody)
{
    FSignature Signature;
    Signature.ScriptBody = ScriptBody;
    int32_t Operands = 0;
    for (UField* Field = Function->Children; Field; Field = Field->Next)
    {
        auto* Parm = Cast<UProperty>(Field);
        if (!Parm || !(Parm->PropertyFlags & CPF_Parm))
            break;
        const bool IsReturn = Parm->PropertyFlags & CPF_ReturnParm;
        if (IsReturn)
            Signature.Value = PropertyValueType(Parm);
        if (IsReturn && !ScriptBody)
            continue;
        Signature.Operands.AddItem(PropertyValueType(Parm));
        Signature.Out.AddItem((Parm->PropertyFlags & CPF_OutParm) ? 1 : 0);
        if (!IsReturn)
            Operands = Signature.Operands.Num();
    }
    Signature.Undeclared = !ScriptBody && !Function->Children && IsCompiledIn(Function);
    // A trailing return value takes no argument.
    while (Signature.Operands.Num() > Operands)
    {
        Signature.Operands.Remove(Operands);
        Signature.Out.Remove(Operands);
    }
    return Signature;
}


// The function of a compiled-in class that declares native Number, or null: a package's own
// declaration of a number says nothing about what the handler reads. The object table is
// searched once per number; a compiled-in function found stays the answer while it is still
// that object.
UFunction* NativeDeclaration(int32_t Number)
{
    static UFunction* Known[EX_Max] = {};
    UFunction* Cached = Known[Number];
    if (Cached)
    {
        const int32_t Index = Cached->GetIndex();
        if (Index >= 0 && Index < GObjObjects.Num() && GObjObjects(Index) == Cached && Cached->iNative == Number)
            return Cached;
        Known[Number] = nullptr;
    }
    // A class made in memory (a test's, a tool's) declares natives it registers itself; a
    // function read from a package is never taken.
    UFunction* Unloaded = nullptr;
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        auto* Function = Cast<UFunction>(GObjObjects(i));
        if (!Function || Function->iNative != Number)
            continue;
        if (IsCompiledIn(Function))
            return Known[Number] = Function;
        if (!Unloaded && !Function->GetLinker() && !(Function->GetFlags() & RF_NeedLoad))
            Unloaded = Function;
    }
    return Unloaded;
}

