// Variable tokens: addressing locals, instance and default values, bools, static and
// dynamic array elements, structure members, and the object context that selects whose
// variables a member expression reads. Each leaves GProperty and GPropertyAddress behind
// for assignment and out parameters, and copies the value to Result when one is wanted.
#include "VoNativeTable.h"
#include "VoScriptPrivate.h"

namespace
{
UProperty* ReadProperty(FFrame& Stack)
{
    return RequireOperand<UProperty>(Stack, Stack.ReadObject(), "property");
}

void Address(FFrame& Stack, void* Result, UProperty* Property, uint8_t* Value)
{
    GProperty = Property;
    GPropertyAddress = Value;
    if (Result)
        CopyCompleteToResult(Stack, Result, Property, Value);
}

// The member expression that the last Context on None skipped.
struct FSkippedMember
{
    const uint8_t* Code = nullptr;
    int32_t Size = 0;
};
FSkippedMember GSkippedMember;

// The variable that the last skipped member names, or null. An assignment through None
// writes its value, of the variable's type, into a static block, where whatever the value
// owns must be released again. The operand is read only when the whole variable token lies
// in the skip.
UProperty* SkippedVariable(FFrame& Stack)
{
    const uint8_t* Code = GSkippedMember.Code;
    if (!Code || GSkippedMember.Size < 5)
        return nullptr;
    if (*Code != EX_LocalVariable && *Code != EX_InstanceVariable && *Code != EX_DefaultVariable)
        return nullptr;
    FFrame Operand(Stack.Object, Stack.Node, const_cast<uint8_t*>(Code + 1), nullptr);
    return Cast<UProperty>(Operand.ReadObject());
}

// The index of an element, clamped into 0..Count-1 with a warning when it lies outside.
int32_t ClampIndex(FFrame& Stack, int32_t Index, int32_t Count)
{
    if (Index >= 0 && Index < Count)
        return Index;
    Stack.Logf("Accessed array out of bounds (%i/%i)", Index, Count);
    return Index < 0 ? 0 : Count - 1;
}
}

VO_OBJECT_NATIVE(LocalVariable)
{
    UProperty* Property = ReadProperty(Stack);
    if (!Stack.Locals)
        Stack.Fatalf("Local variable %s outside a function", Property->GetName());
    Address(Stack, Result, Property, Stack.Locals + Property->Offset);
}

VO_OBJECT_NATIVE(InstanceVariable)
{
    UProperty* Property = ReadProperty(Stack);
    Address(Stack, Result, Property, reinterpret_cast<uint8_t*>(Context) + Property->Offset);
}

VO_OBJECT_NATIVE(DefaultVariable)
{
    UProperty* Property = ReadProperty(Stack);
    TArray<uint8_t>& Defaults = Context->GetClass()->Defaults;
    if (Property->Offset + Property->ArrayDim * Property->ElementSize > Defaults.Num())
        Stack.Fatalf("Default of %s outside the class's defaults", Property->GetName());
    Address(Stack, Result, Property, Defaults.GetData() + Property->Offset);
}

// The variable token that follows names a bool property; it runs without a result and the
// bit is read from the word it addressed.
VO_OBJECT_NATIVE(BoolVariable)
{
    int32_t Index;
    appMemcpy(&Index, Stack.Code + 1, sizeof(Index));
    UObject* Operand = Index >= 0 && Index < GObjObjects.Num() ? GObjObjects(Index) : nullptr;
    // Verified code lets only a bool property's variable token follow (VoBytecodeVerify.h).
    UBoolProperty* Property = RequireOperand<UBoolProperty>(Stack, Operand, "bool property");
    Stack.Step(Context, nullptr);
    GProperty = Property;
    if (!Result)
        return;
    uint32_t Word = 0;
    if (GPropertyAddress)
        appMemcpy(&Word, GPropertyAddress, sizeof(Word));
    *static_cast<UBOOL*>(Result) = (Word & Property->BitMask) ? 1 : 0;
}

VO_OBJECT_NATIVE(ArrayElement)
{
    P_GET_INT(Index);
    GProperty = nullptr;
    Stack.Step(Context, nullptr);
    if (!GProperty || !GPropertyAddress)
        return;
    Index = ClampIndex(Stack, Index, GProperty->ArrayDim);
    GPropertyAddress += Index * GProperty->ElementSize;
    if (Result)
        CopySingleToResult(Stack, Result, GProperty, GPropertyAddress);
}

// An element of a dynamic array: the element's property and address become the addressed
// variable. An index outside the array is clamped with a warning; an empty array has no
// element to stand in: a warning, and nothing is addressed, as through None. The array
// operand is a dynamic array variable in verified code.
VO_OBJECT_NATIVE(DynArrayElement)
{
    P_GET_INT(Index);
    GProperty = nullptr;
    GPropertyAddress = nullptr;
    Stack.Step(Context, nullptr);
    if (!GPropertyAddress)
    {
        // Through None: what an assignment writes is an element.
        if (auto* Skipped = Cast<UArrayProperty>(GProperty))
            GProperty = Skipped->Inner;
        return;
    }
    UProperty* Inner = static_cast<UArrayProperty*>(GProperty)->Inner;
    auto* Array = reinterpret_cast<FArray*>(GPropertyAddress);
    if (Array->Num() == 0)
    {
        Stack.Logf("Accessed array out of bounds (%i/%i)", Index, 0);
        GProperty = Inner;
        GPropertyAddress = nullptr;
        return;
    }
    Index = ClampIndex(Stack, Index, Array->Num());
    Address(Stack, Result, Inner, static_cast<uint8_t*>(Array->GetData()) + Index * Inner->ElementSize);
}

VO_OBJECT_NATIVE(StructMember)
{
    UProperty* Member = ReadProperty(Stack);
    UStruct* Struct = Cast<UStruct>(Member->GetOuter());
    if (!Struct)
        appErrorf("Cast of %s to %s failed", UObject::QualifiedNameOf(Member->GetOuter()), "Struct");
    uint8_t* Temporary = VO_STACK_BLOCK(Struct->GetPropertiesSize());
    appMemset(Temporary, 0, StackBlockSize(Struct->GetPropertiesSize()));
    GPropertyAddress = nullptr;
    Stack.Step(Context, Temporary);
    GProperty = Member;
    if (GPropertyAddress)
        GPropertyAddress += Member->Offset;
    if (Result)
        CopyCompleteToResult(Stack, Result, Member, Temporary + Member->Offset);
    Struct->DestroyValues(Temporary);
}

// A member of another object. Through None the member is skipped, nothing is addressed and
// the result is zeroed; GProperty names the skipped variable, if the member is one.
VO_OBJECT_NATIVE(Context)
{
    UObject* NewContext = nullptr;
    Stack.Step(Context, &NewContext);
    if (NewContext)
    {
        Stack.Code += 3;
        return Stack.Step(NewContext, Result);
    }
    Stack.Logf("Accessed None");
    const uint16_t Skip = Stack.ReadWord();
    const uint8_t Size = Stack.ReadByte();
    GSkippedMember = {Stack.Code, Skip};
    Stack.SkipCode(Skip);
    GPropertyAddress = nullptr;
    GProperty = SkippedVariable(Stack);
    if (Result)
    {
        CheckResultSize(Stack, Result, Size);
        appMemset(Result, 0, Size);
    }
}

// Through None the value still runs for its side effects and lands in a static block, from
// which whatever it owns is released again: the variable that the left side names (a member
// of None, an element of one, a member of a structure of one) tells its type. Only a static
// array larger than the whole block could not be released there; no compiled class has one.
VO_OBJECT_NATIVE(Let)
{
    GPropertyAddress = nullptr;
    GProperty = nullptr;
    GSkippedMember = {};
    Stack.Step(Stack.Object, nullptr);
    if (GPropertyAddress)
        return Stack.Step(Stack.Object, GPropertyAddress);
    Stack.Logf(NAME_ScriptWarning, "Attempt to assigned variable through None");
    alignas(16) static uint8_t Discarded[SCRIPT_MAX_LOCALS_SIZE];
    UProperty* Target = GProperty;
    const int32_t TargetSize = Target ? Target->ArrayDim * Target->ElementSize : 0;
    if (TargetSize > static_cast<int32_t>(sizeof(Discarded)))
        Target = nullptr;
    appMemset(Discarded, 0, Target && TargetSize > 16 ? TargetSize : 16);
    GPropertyAddress = Discarded;
    {
        FScratchGuard Guard(Discarded, SCRIPT_SCRATCH_SIZE, true);
        Stack.Step(Stack.Object, Discarded);
    }
    if (Target)
        Target->DestroyValue(Discarded);
}

VO_OBJECT_NATIVE(LetBool)
{
    GPropertyAddress = nullptr;
    GProperty = nullptr;
    Stack.Step(Stack.Object, nullptr);
    uint8_t* Address = GPropertyAddress;
    UProperty* BoolProperty = GProperty;
    P_GET_UBOOL(Value);
    // Verified code assigns only to a bool variable, which addressed its word or nothing.
    if (!Address)
        return;
    const uint32_t Mask = static_cast<UBoolProperty*>(BoolProperty)->BitMask;
    uint32_t Word;
    appMemcpy(&Word, Address, sizeof(Word));
    Word = Value ? (Word | Mask) : (Word & ~Mask);
    appMemcpy(Address, &Word, sizeof(Word));
}

VO_OBJECT_NATIVE(Self)
{
    *static_cast<UObject**>(Result) = Context;
}
