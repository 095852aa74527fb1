// Verification of the code a load brings in, before anything of the load can run it.
#include <vector>

#include "Object/VoObjPrivate.h"
#include "Package/VoLinkerPrivate.h"
#include "VoBytecodeVerify.h"
#include "VoScriptCode.h"

namespace
{
// The versions that Function overrides: a class's function overrides the super class's; a
// state's function the super state's and the class's (a state's hash holds no function of its
// class, nor a class's the functions of its super's states).
std::vector<UFunction*> OverriddenFunctions(UFunction* Function)
{
    std::vector<UFunction*> Found;
    auto Add = [&Found, Function](UStruct* Scope) {
        auto* State = Cast<UState>(Scope);
        UFunction* Overridden = State ? FindFunctionInHash(State, Function->GetFName()) : nullptr;
        if (Overridden && Overridden != Function)
            Found.push_back(Overridden);
    };
    UObject* Outer = Function->GetOuter();
    if (auto* Class = Cast<UClass>(Outer))
        Add(Class->GetSuperStruct());
    else if (auto* State = Cast<UState>(Outer))
    {
        Add(State->GetSuperStruct());
        Add(Cast<UClass>(State->GetOuter()));
    }
    return Found;
}

// A call by name reaches whichever version the object's class and state hold, with the
// arguments typed for the version the caller's code names: every version takes the same.
bool ParametersAgree(UFunction* A, UFunction* B)
{
    UField* Left = A->Children;
    UField* Right = B->Children;
    for (;; Left = Left->Next, Right = Right->Next)
    {
        auto* LeftParm = Left ? Cast<UProperty>(Left) : nullptr;
        auto* RightParm = Right ? Cast<UProperty>(Right) : nullptr;
        const bool LeftIs = LeftParm && (LeftParm->PropertyFlags & CPF_Parm);
        const bool RightIs = RightParm && (RightParm->PropertyFlags & CPF_Parm);
        if (!LeftIs || !RightIs)
            return LeftIs == RightIs;
        constexpr uint32_t Kinds = CPF_OutParm | CPF_OptionalParm | CPF_ReturnParm;
        if ((LeftParm->PropertyFlags & Kinds) != (RightParm->PropertyFlags & Kinds) ||
            !TypesAgree(PropertyValueType(LeftParm), PropertyValueType(RightParm)))
            return false;
    }
}

// A replicated function's calls go by the replication condition of its first version, which
// must be replicated too: any other has no condition, and its offset names arbitrary code.
UFunction* UnreplicatedFirstVersion(UFunction* Function)
{
    if (!(Function->FunctionFlags & FUNC_Net))
        return nullptr;
    UFunction* First = Function;
    while (auto* Super = Cast<UFunction>(First->SuperField))
        First = Super;
    return (First->FunctionFlags & FUNC_Net) ? nullptr : First;
}

// The class a structure belongs to; a class is its own.
UClass* ClassOf(UObject* Struct)
{
    for (UObject* Outer = Struct; Outer; Outer = Outer->GetOuter())
    {
        if (auto* Class = Cast<UClass>(Outer))
            return Class;
    }
    return nullptr;
}

// A state's or function's base is a version it inherits: what the base's code touches is
// laid out for the base's class, and it runs on objects of this one, which must derive from it.
FString ForeignBaseRefusal(UStruct* Struct)
{
    auto* Base = Cast<UStruct>(Struct->SuperField);
    if (!Base || Cast<UClass>(Struct) || !(Cast<UState>(Struct) || Cast<UFunction>(Struct)))
        return FString();
    UClass* Own = ClassOf(Struct);
    UClass* BaseClass = ClassOf(Base);
    if (Own && BaseClass && Own->IsChildOf(BaseClass))
        return FString();
    return FString::Printf("its base %s belongs to %s, which %s does not derive from", Base->GetPathText(),
                           BaseClass ? BaseClass->GetName() : "no class", Own ? Own->GetName() : "no class");
}

// Why Struct must not run, or an empty text.
FString Refusal(UStruct* Struct, int32_t& Offset)
{
    FString Reason;
    Offset = 0;
    const FString Foreign = ForeignBaseRefusal(Struct);
    if (Foreign.Len())
        return Foreign;
    if (auto* Function = Cast<UFunction>(Struct))
    {
        for (UFunction* Overridden : OverriddenFunctions(Function))
        {
            if (!ParametersAgree(Function, Overridden))
                return FString::Printf("its parameters differ from those of %s", Overridden->GetPathText());
        }
        if (UFunction* First = UnreplicatedFirstVersion(Function))
            return FString::Printf("it is replicated, but %s, whose condition its calls go by, is not",
                                   First->GetPathText());
        // The handler of a compiled-in native reads what its registered entry says, whatever
        // the package declares: the package's callers are typed by its declaration.
        if ((Function->FunctionFlags & FUNC_Native) && (IsCompiledIn(Function) || Function->iNative))
        {
            const FString Native = NativeDeclarationRefusal(Function);
            if (Native.Len())
                return Native;
        }
    }
    // A class without code still places the replication conditions of its fields there.
    if ((Struct->Script.Num() || Cast<UClass>(Struct)) && !VerifyBytecode(Struct, Reason, Offset))
        return Reason;
    return FString();
}
}

void VerifyLoadedBytecode(const TArray<UObject*>& Loaded)
{
    FString First;
    UStruct* FirstStruct = nullptr;
    int32_t FirstOffset = 0;
    for (int32_t i = 0; i < Loaded.Num(); i++)
    {
        auto* Struct = Cast<UStruct>(Loaded(i));
        if (!Struct || (!Struct->Script.Num() && !Cast<UState>(Struct) && !Cast<UFunction>(Struct)))
            continue;
        int32_t Offset;
        const FString Reason = Refusal(Struct, Offset);
        if (!Reason.Len())
            continue;
        Struct->Script.Empty();
        if (!FirstStruct)
        {
            FirstStruct = Struct;
            First = Reason;
            FirstOffset = Offset;
        }
    }
    if (FirstStruct)
    {
        ScriptCodeChanged();
        appThrowCorruptObject(FirstStruct, "bytecode refused at offset %i: %s", FirstOffset, *First);
    }
}
