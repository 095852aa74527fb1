// The signatures the verifier types calls by: every compiled-in native's from its registered
// entry (VoNativeSignature.h), the base object class's made from their list here, and script
// functions from the parameters they declare.
#include <unordered_map>

#include "VoBytecodeSignatures.h"
#include "VoBytecodeVerify.h"
#include "VoNativeSignature.h"
#include "VoNativeTable.h"

namespace
{
#define VO_CORE_SIGNATURE(Name, Value, Operands) {"Object", #Name, OBJECT_NATIVE_##Name, Value, Operands},
constexpr FNativeSignature CoreSignatures[] = {
    VO_OBJECT_NATIVE_SIGNATURES(VO_CORE_SIGNATURE)
    // Bound by name.
    {"Object", "DynamicLoadObject", -1, "=o", "scz"},
    {"Object", "GetEnum", -1, "n", "oi"},
    {"Object", "GetPropertyText", -1, "s", "s"},
    {"Object", "Localize", -1, "s", "sss"},
    {"Object", "Normalize", -1, "r", "r"},
    {"Object", "OrthoRotation", -1, "r", "vvv"},
    {"Object", "SetPropertyText", -1, "-", "ss"},
    {"Object", "StaticSaveConfig", -1, "-", ""},
    {"Commandlet", "Main", -1, "i", "s"},
};
#undef VO_CORE_SIGNATURE
const bool CoreSignaturesRegistered =
    RegisterNativeSignatures(CoreSignatures, static_cast<int32_t>(sizeof(CoreSignatures) / sizeof(CoreSignatures[0])));

bool IsCompiledInClass(UObject* Object)
{
    auto* Class = Cast<UClass>(Object);
    return Class && Class->NativeSize != 0;
}

// A compiled-in class by its script name: a package's class of the same name is never taken.
UClass* CompiledInClass(const char* Name)
{
    UObject* Found = UObject::FindObject(UClass::StaticClass(), OUTER_ANY, Name, 1);
    if (IsCompiledInClass(Found))
        return static_cast<UClass*>(Found);
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (IsCompiledInClass(Object) && appStricmp(Object->GetName(), Name) == 0)
            return static_cast<UClass*>(Object);
    }
    return nullptr;
}

// A structure of a compiled-in class by its name, as its package declares it.
UStruct* CompiledInStruct(const char* Name)
{
    UObject* Found = UObject::FindObject(UStruct::StaticClass(), OUTER_ANY, Name, 1);
    if (Found && IsCompiledInClass(Found->GetOuter()))
        return static_cast<UStruct*>(Found);
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        UObject* Object = GObjObjects(i);
        if (Object && Object->GetClass() == UStruct::StaticClass() && IsCompiledInClass(Object->GetOuter()) &&
            appStricmp(Object->GetName(), Name) == 0)
            return static_cast<UStruct*>(Object);
    }
    return nullptr;
}

// A resolved signature and the structures it names, which a later load may replace.
struct FResolved
{
    FSignature Signature;
    TArray<UStruct*> Structs;
    TArray<int32_t> Indices;

    bool StillValid() const
    {
        for (int32_t i = 0; i < Structs.Num(); i++)
        {
            const int32_t Index = Indices(i);
            if (Index < 0 || Index >= GObjObjects.Num() || GObjObjects(Index) != Structs(i))
                return false;
        }
        return true;
    }
};

// The type of one letter of an entry; false with Missing naming what is not loaded.
bool OperandType(const FNativeOperand& Operand, FValueType& Type, FResolved& Resolved, FString& Missing)
{
    Type = FValueType();
    Type.Dim = Operand.Dim;
    static constexpr struct
    {
        char Letter;
        EValueKind Kind;
    } Plain[] = {{'b', EValueKind::Byte},   {'i', EValueKind::Int},    {'z', EValueKind::Bool},
                 {'f', EValueKind::Float},  {'n', EValueKind::Name},   {'s', EValueKind::String},
                 {'v', EValueKind::Vector}, {'r', EValueKind::Rotator}, {'a', EValueKind::Plain}};
    for (const auto& Entry : Plain)
    {
        if (Entry.Letter == Operand.Letter)
        {
            Type.Kind = Entry.Kind;
            return true;
        }
    }
    if (Operand.Letter == 'o' || Operand.Letter == 'c')
    {
        Type.Kind = Operand.Letter == 'o' ? EValueKind::Object : EValueKind::Class;
        Type.Detail = Operand.TypeName[0] ? CompiledInClass(Operand.TypeName) : UObject::StaticClass();
        Missing = FString::Printf("class %s", Operand.TypeName);
        return Type.Detail != nullptr;
    }
    Type.Kind = EValueKind::Struct; // 't': a named structure, or any
    if (!Operand.TypeName[0])
        return true;
    UStruct* Struct = CompiledInStruct(Operand.TypeName);
    Missing = FString::Printf("struct %s", Operand.TypeName);
    if (!Struct)
        return false;
    Type.Detail = Struct;
    Resolved.Structs.AddItem(Struct);
    Resolved.Indices.AddItem(Struct->GetIndex());
    return true;
}

// The signature of an entry, its classes and structures found; false with the reason.
bool Resolve(const FNativeSignature& Entry, FResolved& Resolved, FString& Reason)
{
    FNativeOperand Operands[NATIVE_MAX_OPERANDS];
    FNativeOperand Value[NATIVE_MAX_OPERANDS];
    int32_t Count = 0, ValueCount = 0;
    FSignature& Signature = Resolved.Signature;
    Signature = FSignature();
    Signature.Iterator = Entry.Value[0] == '@';
    Signature.EngineOnly = Entry.Value[0] == '!';
    Signature.Coerced = Entry.Value[0] == '=';
    const bool NoValue = Entry.Value[0] == '-' || Signature.Iterator || Signature.EngineOnly;
    if (!ParseNativeOperands(Entry.Operands, Operands, Count) ||
        (!NoValue && (!ParseNativeOperands(Entry.Value + Signature.Coerced, Value, ValueCount) || ValueCount != 1)))
    {
        Reason = FString::Printf("the signature of native %s.%s is malformed", Entry.Class, Entry.Name);
        return false;
    }
    FString Missing;
    if (!NoValue && !OperandType(Value[0], Signature.Value, Resolved, Missing))
    {
        Reason = FString::Printf("native %s.%s yields %s, which is not loaded", Entry.Class, Entry.Name, *Missing);
        return false;
    }
    for (int32_t i = 0; i < Count; i++)
    {
        FValueType Type;
        if (!OperandType(Operands[i], Type, Resolved, Missing))
        {
            Reason = FString::Printf("native %s.%s reads %s, which is not loaded", Entry.Class, Entry.Name, *Missing);
            return false;
        }
        if (Operands[i].SkipBefore)
            Signature.SkipBefore = i;
        Signature.Operands.AddItem(Type);
        Signature.Out.AddItem(Operands[i].Out ? 1 : 0);
        Signature.Optional.AddItem(Operands[i].Optional ? 1 : 0);
    }
    return true;
}
}

// Resolved once per entry, anew when a structure it names was replaced or not loaded yet.
const FSignature* RegisteredSignature(const FNativeSignature& Entry, FString& Reason)
{
    static std::unordered_map<const FNativeSignature*, FResolved> Cache;
    auto Found = Cache.find(&Entry);
    if (Found != Cache.end() && Found->second.StillValid())
        return &Found->second.Signature;
    FResolved Resolved;
    if (!Resolve(Entry, Resolved, Reason))
    {
        Cache.erase(&Entry);
        return nullptr;
    }
    return &(Cache[&Entry] = std::move(Resolved)).Signature;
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

const FNativeSignature* NativeEntryOf(UFunction* Function)
{
    if (Function->iNative)
        return FindNativeSignature(Function->iNative);
    for (UObject* Outer = Function->GetOuter(); Outer; Outer = Outer->GetOuter())
    {
        if (Cast<UClass>(Outer))
            return FindNativeSignature(Outer->GetName(), Function->GetName());
    }
    return nullptr;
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
        Signature.Optional.AddItem((Parm->PropertyFlags & CPF_OptionalParm) ? 1 : 0);
        if (!IsReturn)
            Operands = Signature.Operands.Num();
    }
    // A trailing return value takes no argument.
    while (Signature.Operands.Num() > Operands)
    {
        Signature.Operands.Remove(Operands);
        Signature.Out.Remove(Operands);
        Signature.Optional.Remove(Operands);
    }
    return Signature;
}

// The function of a class made in memory (a test's, a tool's) that declares native Number,
// which it registers itself, or null. A compiled-in class's natives are typed by their
// registered entries, and a function read from a package is never taken.
UFunction* InMemoryNativeDeclaration(int32_t Number)
{
    for (int32_t i = 0; i < GObjObjects.Num(); i++)
    {
        auto* Function = Cast<UFunction>(GObjObjects(i));
        if (Function && Function->iNative == Number && !IsCompiledIn(Function) && !Function->GetLinker() &&
            !(Function->GetFlags() & RF_NeedLoad))
            return Function;
    }
    return nullptr;
}

bool TypesAgree(const FValueType& A, const FValueType& B)
{
    return A.Kind == B.Kind && ValueFits(A, B, EValueUse::Assign) && ValueFits(B, A, EValueUse::Assign);
}

// Why a package's declaration of a native disagrees with what its handler reads, or an empty
// text: each parameter must fit the handler's operand, out where it is out, and the return
// value must be what the handler writes. A function of a package's own class that takes a
// compiled-in native's number stands for that native wherever it is called or overridden, so
// it declares the native's parameters and value exactly, and a number no native registered
// stands for nothing.
FString NativeDeclarationRefusal(UFunction* Function)
{
    const bool Exact = !IsCompiledIn(Function);
    const FNativeSignature* Entry = NativeEntryOf(Function);
    if (!Entry && Exact && Function->iNative && Function->GetLinker())
        return FString::Printf("native %s takes the number %i, which no native has registered", Function->GetName(),
                               Function->iNative);
    if (!Entry)
        return FString();
    FString Reason;
    const FSignature* Registered = RegisteredSignature(*Entry, Reason);
    if (!Registered)
        return Reason;
    const FSignature Declared = DeclaredSignature(Function, false);
    const char* Name = Function->GetName();
    if (Declared.Operands.Num() != Registered->Operands.Num())
        return FString::Printf("native %s declares %i parameters, its handler reads %i", Name, Declared.Operands.Num(),
                               Registered->Operands.Num());
    for (int32_t i = 0; i < Declared.Operands.Num(); i++)
    {
        const FValueType& Operand = Registered->Operands(i);
        const bool Fits = Exact ? TypesAgree(Declared.Operands(i), Operand)
                                : ValueFits(Declared.Operands(i), Operand, EValueUse::Operand);
        if (Declared.Out(i) != Registered->Out(i) || !Fits)
            return FString::Printf("parameter %i of native %s is %s%s, its handler reads %s%s", i + 1, Name,
                                   Declared.Out(i) ? "out " : "", *DescribeValueType(Declared.Operands(i)),
                                   Registered->Out(i) ? "out " : "", *DescribeValueType(Operand));
    }
    const bool NoValue = Declared.Value.Kind == EValueKind::Void;
    const bool SameValue = NoValue == (Registered->Value.Kind == EValueKind::Void) &&
                           (NoValue || (Exact ? TypesAgree(Registered->Value, Declared.Value)
                                              : ValueFits(Registered->Value, Declared.Value, EValueUse::Assign)));
    if (!SameValue)
        return FString::Printf("native %s returns %s, its handler writes %s", Name, *DescribeValueType(Declared.Value),
                               *DescribeValueType(Registered->Value));
    return FString();
}
