// The bytecode verifier and both runners: each input chooses a random but well-formed token
// tree (statements, operators and natives of the base object class's table, variables of
// every type, constants, conversions, members, elements), now and then with an operand of a
// random other type. The code is verified as a load verifies it, and code that passes runs
// through the translated form and through the token walk on an object of its class: no
// refused form may reach a runner, and nothing verified may read or write outside its
// object, its frame or its temporaries.
#include <cstring>
#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "FuzzSupport.h"
#include "Script/VoBytecodeSignatures.h"
#include "Script/VoBytecodeVerify.h"
#include "Script/VoScriptCode.h"
#include "ScriptCode.h"
#include "VoNativeTable.h"
#include "VoPackage.h"
#include "VoProp.h"

namespace
{
// The input, read as a stream of choices; an exhausted input chooses 0 (the leaves).
class FChoices
{
public:
    FChoices(const uint8_t* InData, size_t InSize) : Data(InData), Size(InSize) {}
    // Each call spends one input byte, so a result is below both Count and 256: byte 13 with a
    // Count of 12 gives 1. A Count of 0 gives 0 and spends nothing.
    uint32_t Below(uint32_t Count) { return Count && Pos < Size ? Data[Pos++] % Count : 0; }
    bool Exhausted() const { return Pos >= Size; }

private:
    // Borrowed from the caller, which must keep the bytes alive while choices are read.
    const uint8_t* Data;
    size_t Size;
    size_t Pos = 0;
};

// The value letters of the native signature list (VoBytecodeSignatures.h).
constexpr char TYPES[] = "bizfnsocvr";
// Less the terminating zero: ten letters. A letter's place here is also its index in
// FVariables::ByType.
constexpr int32_t TYPE_COUNT = sizeof(TYPES) - 1;

// Only the first character of Value is read, as the result type. Operands has one type letter per
// operand; a '&' before a letter asks for a variable, a '^' for an operand behind a skip.
struct FNative
{
    int32_t Number;
    const char* Value;
    const char* Operands;
};

// The natives the code may call: all but those that leave the object's state or write files.
std::vector<FNative> CallableNatives()
{
    std::vector<FNative> Natives;
#define VO_FUZZ_NATIVE(Name, Value, Operands) Natives.push_back({OBJECT_NATIVE_##Name, Value, Operands});
    VO_OBJECT_NATIVE_SIGNATURES(VO_FUZZ_NATIVE)
#undef VO_FUZZ_NATIVE
    std::erase_if(Natives, [](const FNative& Native) {
        return Native.Number == OBJECT_NATIVE_GotoState || Native.Number == OBJECT_NATIVE_SaveConfig ||
               Native.Number == OBJECT_NATIVE_ResetConfig || Native.Number == OBJECT_NATIVE_SetFlags ||
               Native.Number == OBJECT_NATIVE_ClearFlags || Native.Number == OBJECT_NATIVE_Log ||
               Native.Number == OBJECT_NATIVE_Warn;
    });
    return Natives;
}

// One variable of each type in the class and in the function, the function's locals.
struct FVariables
{
    // Filled in the order of TYPES, which TypeIndex relies on; entry 2 is the same property as
    // Bool.
    UProperty* ByType[TYPE_COUNT] = {};
    UBoolProperty* Bool = nullptr;
    UIntProperty* Slots = nullptr;   // int[3]
    UArrayProperty* List = nullptr;  // array<int>
};

// The package, class, function and object that every input shares. They are built once; an input
// replaces only the function's code and the object's values.
class FWorld
{
public:
    FWorld()
    {
        Package = MakeRootedObject(UPackage::StaticClass(), nullptr, "FuzzBytecode");
        Class = Make<UClass>("Fuzzed", Package);
        // The class extends UObject, so its own variables lie behind UObject's properties. The
        // clearing at the end of each input counts on that.
        Class->SuperField = UObject::StaticClass();
        Class->ClassConstructor = UObject::ClassConstructor;
        Class->FriendlyName = Class->GetFName();
        Class->ProbeMask = 0;
        Class->IgnoreMask = ~uint64_t(0);
        Class->LabelTableOffset = NO_OFFSET16;
        // Both structs must exist, linked, before AddVariables stores them in the V and R
        // properties.
        Vector = Triple("FuzzVector", UFloatProperty::StaticClass());
        Rotator = Triple("FuzzRotator", UIntProperty::StaticClass());
        AddVariables(Class, Members);
        Function = Make<UFunction>("Run", Class);
        Function->FriendlyName = Function->GetFName();
        Function->ReturnValueOffset = NO_OFFSET16;
        Append(Class, Function);
        // Appended before the locals, so that the return value leads the frame and the four bytes
        // of ParmsSize cover it alone.
        auto* Return = Make<UIntProperty>("ReturnValue", Function);
        Return->ArrayDim = 1;
        Return->PropertyFlags = CPF_Parm | CPF_ReturnParm;
        Append(Function, Return);
        AddVariables(Function, Locals);
        FArchive Plain;
        // Linking gives the properties their offsets, so Return->Offset can be read only after
        // this.
        Function->Link(Plain, 1);
        Function->NumParms = 1;
        Function->ParmsSize = 4;
        Function->ReturnValueOffset = static_cast<uint16_t>(Return->Offset);
        Function->Bind();
        Class->Link(Plain, 1);
        // The defaults are sized from the linked class, hence after Link, and are ready before
        // Subject is constructed from the class.
        Class->Defaults.Empty();
        Class->Defaults.AddZeroed(Class->GetPropertiesSize());
        UObject::InitClassDefaults(Class->Defaults.GetData(), Class);
        Subject = MakeRootedObject(Class, Package, "Subject");
        Subject->CreateStateFrame();
    }

    UObject* Package;
    UClass* Class;
    UStruct* Vector;
    UStruct* Rotator;
    UFunction* Function;
    FVariables Members, Locals;
    UObject* Subject;

private:
    // What is made here is rooted, so a garbage collection cannot take it while GWorld still
    // points to it.
    template<class T> T* Make(const char* Name, UObject* Outer)
    {
        UObject* Made = UObject::ConstructObject(T::StaticClass(), Outer, FName(Name), 0, nullptr, GError);
        UObject::AddRootObject(Made);
        return static_cast<T*>(Made);
    }
    static void Append(UStruct* Outer, UField* Field)
    {
        // Walking by the address of the link lets an empty list and a filled one end the same way.
        // Fields keep the order in which they are appended.
        UField** Tail = &Outer->Children;
        while (*Tail)
            Tail = &(*Tail)->Next;
        *Tail = Field;
    }
    template<class T> T* Variable(UStruct* Outer, const char* Name, int32_t ArrayDim = 1)
    {
        T* Property = Make<T>(Name, Outer);
        Property->ArrayDim = ArrayDim;
        Append(Outer, Property);
        return Property;
    }
    // X is appended first and so heads Children, which the struct member case of Value uses as its
    // float member.
    UStruct* Triple(const char* Name, UClass* MemberClass)
    {
        auto* Struct = Make<UStruct>(Name, Class);
        Struct->FriendlyName = Struct->GetFName();
        for (const char* Member : {"X", "Y", "Z"})
        {
            auto* Property = static_cast<UProperty*>(
                UObject::ConstructObject(MemberClass, Struct, FName(Member), 0, nullptr, GError));
            Property->ArrayDim = 1;
            Append(Struct, Property);
        }
        FArchive Plain;
        Struct->Link(Plain, 1);
        return Struct;
    }
    // Runs once for the class and once for the function, so both scopes offer the same names and
    // types and VariableOf can take either.
    void AddVariables(UStruct* Outer, FVariables& Out)
    {
        Out.ByType[0] = Variable<UByteProperty>(Outer, "B");
        Out.ByType[1] = Variable<UIntProperty>(Outer, "I");
        Out.Bool = Variable<UBoolProperty>(Outer, "Z");
        Out.ByType[2] = Out.Bool;
        Out.ByType[3] = Variable<UFloatProperty>(Outer, "F");
        Out.ByType[4] = Variable<UNameProperty>(Outer, "N");
        Out.ByType[5] = Variable<UStrProperty>(Outer, "S");
        auto* Object = Variable<UObjectProperty>(Outer, "O");
        // The fuzzed class itself, so that Self is a fitting value for this variable.
        Object->PropertyClass = Class;
        Out.ByType[6] = Object;
        auto* ClassValue = Variable<UClassProperty>(Outer, "C");
        ClassValue->PropertyClass = UClass::StaticClass();
        ClassValue->MetaClass = UObject::StaticClass();
        Out.ByType[7] = ClassValue;
        auto* VectorValue = Variable<UStructProperty>(Outer, "V");
        VectorValue->Struct = Vector;
        Out.ByType[8] = VectorValue;
        auto* RotatorValue = Variable<UStructProperty>(Outer, "R");
        RotatorValue->Struct = Rotator;
        Out.ByType[9] = RotatorValue;
        Out.Slots = Variable<UIntProperty>(Outer, "Slots", 3);
        Out.List = Variable<UArrayProperty>(Outer, "List");
        // Describes the elements of List. It is set as Inner and not appended to Outer, so it is
        // no variable of its own.
        auto* Inner = static_cast<UProperty*>(
            UObject::ConstructObject(UIntProperty::StaticClass(), Out.List, NAME_None, 0, nullptr, GError));
        Inner->ArrayDim = 1;
        Out.List->Inner = Inner;
    }
};

FWorld* GWorld = nullptr;
std::vector<FNative>* GNativesToCall = nullptr;

// Emits random code of the world's function.
class FGenerator
{
public:
    FGenerator(FChoices& InChoices, FScriptAssembler& InCode) : Choices(InChoices), Code(InCode) {}

    // At most 12 top-level statements, then a return in every case. With an empty input the loop
    // emits nothing, each choice is 0, and the body is just a return of the byte-sized integer
    // constant 0.
    void Body()
    {
        for (int32_t i = 0; i < 12 && !Choices.Exhausted(); i++)
            Statement();
        Code.Return();
        if (Choices.Below(2))
            Code.Nothing();
        else
            Value('i', 0);
    }

private:
    // A type, the one wanted or now and then any other.
    char Typed(char Wanted) { return Choices.Below(12) == 0 ? TYPES[Choices.Below(TYPE_COUNT)] : Wanted; }
    // Type must be one of the letters in TYPES, since strchr finds nothing otherwise; the '-' that
    // NativeOf accepts must not get here. For example 's' gives 5, the string variable.
    int32_t TypeIndex(char Type) { return static_cast<int32_t>(std::strchr(TYPES, Type) - TYPES); }

    FVariables& Scope() { return Choices.Below(2) ? GWorld->Members : GWorld->Locals; }

    void VariableOf(char Type)
    {
        FVariables& Where = Scope();
        UProperty* Property = Where.ByType[TypeIndex(Type)];
        // The bool token is a prefix to the variable token, so it has to be emitted first.
        if (Type == 'z')
            Code.BoolVariable();
        // The token must match the property's owner: a local is found in the frame, a member in
        // the object.
        if (&Where == &GWorld->Locals)
            Code.Local(Property);
        else
            Code.Instance(Property);
    }

    void Constant(char Type)
    {
        switch (Type)
        {
        case 'b':
            Code.ByteConst(static_cast<uint8_t>(Choices.Below(256)));
            break;
        case 'i':
            // Either a full integer from -128 to 127 or the one-byte form from 0 to 255.
            Choices.Below(2) ? (void)Code.IntConst(static_cast<int32_t>(Choices.Below(256)) - 128)
                             : (void)Code.IntConstByte(static_cast<uint8_t>(Choices.Below(256)));
            break;
        case 'z':
            Choices.Below(2) ? (void)Code.True() : (void)Code.False();
            break;
        case 'f':
            // Quarter steps from -8 to 7.75, all exact in a float: a choice of 40 gives 2.
            Code.FloatConst(static_cast<float>(Choices.Below(64)) / 4.f - 8.f);
            break;
        case 'n':
            Code.NameConst(FName(Choices.Below(2) ? "Fuzz" : "None"));
            break;
        case 's':
            Code.StringConst(Choices.Below(2) ? "text" : "");
            break;
        case 'o':
            Choices.Below(2) ? (void)Code.Self() : (void)Code.NoObject();
            break;
        case 'c':
            Choices.Below(2) ? (void)Code.ObjectConst(GWorld->Class) : (void)Code.NoObject();
            break;
        case 'v':
            Code.VectorConst(1.f, static_cast<float>(Choices.Below(8)), -2.f);
            break;
        default:
            // A choice comes from one byte, so the first component stays within 0 to 255 despite
            // the larger Count.
            Code.RotationConst(static_cast<int32_t>(Choices.Below(70000)), 16384, -3);
            break;
        }
    }

    // A native of the table that yields Type, with its operands; false when none does.
    bool NativeOf(char Type, int32_t Depth)
    {
        std::vector<const FNative*> Candidates;
        for (const FNative& Native : *GNativesToCall)
        {
            // '-' stands for a statement, where the result is dropped and any native will do.
            if (*Native.Value == Type || Type == '-')
                Candidates.push_back(&Native);
        }
        if (Candidates.empty())
            return false;
        const FNative& Native = *Candidates[Choices.Below(static_cast<uint32_t>(Candidates.size()))];
        Code.Native(Native.Number);
        for (const char* Letter = Native.Operands; *Letter; Letter++)
        {
            if (*Letter == '^')
            {
                // The skip is closed after EndParms, so its length covers the operand and the end
                // of the parameters, and a runner that skips lands behind the whole call. Because
                // this returns at once, a '^' operand has to be the last in its signature.
                Code.Op(EX_Skip);
                const FScriptAssembler::FSkip Skip = Code.SkipWord();
                Value(Typed(*++Letter), Depth + 1);
                Code.EndParms().EndSkip(Skip);
                return true;
            }
            if (*Letter == '&')
            {
                // The native needs a variable here, so no constant or nested call is offered, and
                // this operand is never left out.
                VariableOf(Typed(*++Letter));
                continue;
            }
            // An exhausted input chooses 0 and so stops here, which keeps a call from growing
            // further once the bytes run out.
            if (Choices.Below(16) == 0)
                break; // left out: the rest keep their presets
            Value(Typed(*Letter), Depth + 1);
        }
        Code.EndParms();
        return true;
    }

    void Conversion(char Type, int32_t Depth)
    {
        // Token, source, target.
        static const char* const Conversions[] = {
            "\x39rv", "\x3a" "bi", "\x3b" "bz", "\x3c" "bf", "\x3d" "ib", "\x3e" "iz", "\x3f" "if", "\x40zb", "\x41zi",
            "\x42zf", "\x43" "fb", "\x44" "fi", "\x45" "fz", "\x47oz", "\x48nz", "\x49sb", "\x4asi", "\x4bsz", "\x4csf",
            "\x4dsv", "\x4esr", "\x4fvz", "\x50vr", "\x51rz", "\x52" "bs", "\x53is", "\x54zs", "\x55" "fs", "\x56os",
            "\x57ns", "\x58vs", "\x59rs"};
        std::vector<const char*> Candidates;
        for (const char* Each : Conversions)
        {
            // The third character is the type the conversion yields. Some literals in the table
            // are split in two because a following b or f would be read as part of the hex escape.
            if (Each[2] == Type)
                Candidates.push_back(Each);
        }
        // Of the types Value passes on, only 'n' has no conversion that yields it; a name becomes
        // a constant.
        if (Candidates.empty())
            return Constant(Type);
        const char* Chosen = Candidates[Choices.Below(static_cast<uint32_t>(Candidates.size()))];
        Code.Op(static_cast<uint8_t>(Chosen[0]));
        Value(Typed(Chosen[1]), Depth + 1);
    }

    void Value(char Type, int32_t Depth)
    {
        // Past depth 5 only constants and variables are left, which bounds the nesting of an
        // expression. Above that, natives have two of the eight kinds, and so do plain variables,
        // through 1 and 7.
        const uint32_t Kind = Depth > 5 ? Choices.Below(2) : Choices.Below(8);
        switch (Kind)
        {
        case 0:
            return Constant(Type);
        case 1:
            return VariableOf(Type);
        case 2:
        case 3:
            if (NativeOf(Type, Depth))
                return;
            return Constant(Type);
        case 4:
            if (Type != 'o' && Type != 'c')
                return Conversion(Type, Depth);
            return VariableOf(Type);
        case 5:
        {
            // A member of the object variable, which holds the object itself or None.
            Code.Context();
            VariableOf(Typed('o'));
            const FScriptAssembler::FSkip Skip = Code.ContextMember(static_cast<uint8_t>(Choices.Below(2) ? 4 : 0));
            // The member is looked up in the context's object, so it is taken from Members and
            // never from the locals.
            Type == 'z' ? (void)Code.BoolVariable().Instance(GWorld->Members.Bool)
                        : (void)Code.Instance(GWorld->Members.ByType[TypeIndex(Typed(Type))]);
            Code.EndSkip(Skip);
            return;
        }
        case 6:
            if (Type == 'i')
            {
                // The index comes before the array and may be any integer, also one outside the
                // three slots or the list's length. The token and the array are chosen apart, so a
                // fixed-array token can meet the dynamic list and the other way round.
                Code.Op(Choices.Below(2) ? EX_ArrayElement : EX_DynArrayElement);
                Value(Typed('i'), Depth + 1);
                FVariables& Where = Scope();
                // The parity of the code position decides, which spends no input byte.
                UProperty* Array = Code.Position() % 2 ? static_cast<UProperty*>(Where.Slots) : Where.List;
                &Where == &GWorld->Locals ? (void)Code.Local(Array) : (void)Code.Instance(Array);
                return;
            }
            if (Type == 'f')
            {
                Code.Op(EX_StructMember).Object(GWorld->Vector->Children);
                Value(Typed('v'), Depth + 1);
                return;
            }
            return Constant(Type);
        default:
            return VariableOf(Type);
        }
    }

    void Statement()
    {
        // Chosen before the kind of statement and spent even where it goes unused, so moving it
        // would change what existing inputs generate.
        const char Type = TYPES[Choices.Below(TYPE_COUNT)];
        switch (Choices.Below(5))
        {
        case 0:
            if (Type == 'z')
            {
                Code.LetBool();
                VariableOf('z');
            }
            else
            {
                Code.Let();
                VariableOf(Typed(Type));
            }
            return Value(Typed(Type), 0);
        case 1:
        {
            // The label is marked behind the nested statement, so the jump only goes forward and
            // cannot form a loop. The nesting carries no depth: it ends because each level spends
            // input, and an exhausted input chooses the assignment.
            const FScriptAssembler::FLabel Over = Code.NewLabel();
            Code.JumpIfNot(Over);
            Value(Typed('z'), 0);
            Statement();
            Code.Mark(Over);
            return;
        }
        case 2:
            if (!NativeOf('-', 0))
                Code.Nothing();
            return;
        default:
            return Value(Type, 0);
        }
    }

    FChoices& Choices;
    FScriptAssembler& Code;
};
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzObjects();
    GIsScriptable = 1;
    // The object system must be up before this, and CallableNatives must have run before the loop
    // below marks the string natives.
    GWorld = new FWorld;
    GNativesToCall = new std::vector<FNative>(CallableNatives());
    // Binding Core's functions marks the natives whose value is a string, so that a statement
    // releases what one leaves in the scratch; there is no Core package here to bind.
    for (const FNative& Native : *GNativesToCall)
        GStringNatives[Native.Number] |= *Native.Value == 's';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    FChoices Choices(Data, Size);
    FScriptAssembler Code;
    FGenerator(Choices, Code).Body();
    // Tested before the code is installed, so an input that is too long leaves the function as it
    // was.
    if (Code.Position() > 60000)
        return 0;
    UFunction* Function = GWorld->Function;
    Code.InstallInto(Function);
    // The same function gets new code for each input, so nothing derived from the last input's
    // code may be used again.
    ScriptCodeChanged();
    FString Reason;
    int32_t Offset;
    // Nothing has run yet, so Subject needs no clearing on this path.
    if (!VerifyBytecode(Function, Reason, Offset))
        return 0;
    // The second run starts from the values the first one left in Subject, so the two may end
    // differently; their results are not compared.
    for (const bool Translated : {true, false})
    {
        GScriptTranslation = Translated;
        // Reset for each run, or the first would use up part of the second's allowance.
        UObject::ResetScriptLimits();
        uint8_t Parms[16] = {};
        GWorld->Subject->CallEvent(Function, Parms);
    }
    GScriptTranslation = true;
    // The object's values go back to zero for the next input.
    auto* Values = reinterpret_cast<uint8_t*>(GWorld->Subject);
    // Destroying comes first, while the strings and the list still hold their pointers; zeroing
    // alone would leak their memory. Zeroing then keeps the next input from meeting released
    // pointers.
    GWorld->Class->DestroyValues(Values);
    // Clearing starts behind UObject's own properties, so the object keeps its class, its name and
    // its state frame.
    const int32_t First = UObject::StaticClass()->GetPropertiesSize();
    appMemset(Values + First, 0, GWorld->Class->GetPropertiesSize() - First);
    return 0;
}
