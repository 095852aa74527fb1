// A bytecode assembler for tests: emits compiled script in its memory form (operands
// unaligned and little-endian, object operands as GObjObjects indices, names as name
// indices), with labels for jump, case and label-table offsets and skip counts measured
// from the code itself. FScriptBuilder makes the classes, functions and states that run
// the code: properties laid out, parameters counted, functions bound, defaults built.
//
//   FScriptAssembler A;
//   auto Loop = A.NewLabel(), Done = A.NewLabel();
//   A.Mark(Loop).JumpIfNot(Done).Native(150).Local(I).IntConst(10).EndParms();
//   A.Let().Local(I).Native(146).Local(I).IntOne().EndParms();
//   A.Jump(Loop).Mark(Done).Return().Nothing();
//   B.Finish(Function, A);
#pragma once

#include <cstring>
#include <string_view>
#include <vector>

#include "ObjectTestSupport.h"
#include "VoClass.h"
#include "VoProp.h"
#include "VoScript.h"

class FScriptAssembler
{
public:
    using FLabel = int32_t;

    // Raw emission.
    FScriptAssembler& Op(uint8_t Token) { return Byte(Token); }
    FScriptAssembler& Byte(uint8_t Value) { return Raw(&Value, 1); }
    FScriptAssembler& Word(uint16_t Value) { return Raw(&Value, 2); }
    FScriptAssembler& Int(int32_t Value) { return Raw(&Value, 4); }
    FScriptAssembler& Float(float Value) { return Raw(&Value, 4); }
    FScriptAssembler& Name(FName Value) { return Int(Value.GetIndex()); }
    FScriptAssembler& Object(const UObject* Value) { return Int(Value ? Value->GetIndex() : -1); }
    FScriptAssembler& Text(const char* Value) { return Raw(Value, static_cast<int32_t>(std::strlen(Value)) + 1); }
    FScriptAssembler& WideText(std::u16string_view Value)
    {
        for (char16_t Unit : Value)
            Raw(&Unit, 2);
        return Word(0);
    }

    // Labels: a position in the code, used as a 16-bit or 32-bit offset before or after it is marked.
    FLabel NewLabel()
    {
        Labels.push_back(-1);
        return static_cast<FLabel>(Labels.size() - 1);
    }
    FScriptAssembler& Mark(FLabel Label)
    {
        Labels[Label] = Position();
        return *this;
    }
    FScriptAssembler& WordOf(FLabel Label) { return Fixup(Label, 2); }
    FScriptAssembler& IntOf(FLabel Label) { return Fixup(Label, 4); }

    // Skip counts: SkipWord leaves a word that EndSkip fills with the bytes emitted after it.
    struct FSkip
    {
        int32_t WordPosition;
        int32_t CountFrom;
    };
    FSkip SkipWord()
    {
        const int32_t WordPosition = Position();
        Word(0);
        return {WordPosition, Position()};
    }
    FScriptAssembler& EndSkip(FSkip Skip)
    {
        const uint16_t Count = static_cast<uint16_t>(Position() - Skip.CountFrom);
        std::memcpy(&Code[Skip.WordPosition], &Count, 2);
        return *this;
    }

    // Tokens with their operands; expression operands follow as further calls.
    FScriptAssembler& Local(const UProperty* Property) { return Op(EX_LocalVariable).Object(Property); }
    FScriptAssembler& Instance(const UProperty* Property) { return Op(EX_InstanceVariable).Object(Property); }
    FScriptAssembler& Default(const UProperty* Property) { return Op(EX_DefaultVariable).Object(Property); }
    FScriptAssembler& BoolVariable() { return Op(EX_BoolVariable); }
    FScriptAssembler& Let() { return Op(EX_Let); }
    FScriptAssembler& LetBool() { return Op(EX_LetBool); }
    FScriptAssembler& IntConst(int32_t Value) { return Op(EX_IntConst).Int(Value); }
    FScriptAssembler& IntConstByte(uint8_t Value) { return Op(EX_IntConstByte).Byte(Value); }
    FScriptAssembler& ByteConst(uint8_t Value) { return Op(EX_ByteConst).Byte(Value); }
    FScriptAssembler& FloatConst(float Value) { return Op(EX_FloatConst).Float(Value); }
    FScriptAssembler& StringConst(const char* Value) { return Op(EX_StringConst).Text(Value); }
    FScriptAssembler& NameConst(FName Value) { return Op(EX_NameConst).Name(Value); }
    FScriptAssembler& ObjectConst(const UObject* Value) { return Op(EX_ObjectConst).Object(Value); }
    FScriptAssembler& VectorConst(float X, float Y, float Z) { return Op(EX_VectorConst).Float(X).Float(Y).Float(Z); }
    FScriptAssembler& RotationConst(int32_t Pitch, int32_t Yaw, int32_t Roll)
    {
        return Op(EX_RotationConst).Int(Pitch).Int(Yaw).Int(Roll);
    }
    FScriptAssembler& IntZero() { return Op(EX_IntZero); }
    FScriptAssembler& IntOne() { return Op(EX_IntOne); }
    FScriptAssembler& True() { return Op(EX_True); }
    FScriptAssembler& False() { return Op(EX_False); }
    FScriptAssembler& NoObject() { return Op(EX_NoObject); }
    FScriptAssembler& Self() { return Op(EX_Self); }
    FScriptAssembler& Nothing() { return Op(EX_Nothing); }
    FScriptAssembler& Stop() { return Op(EX_Stop); }
    FScriptAssembler& Return() { return Op(EX_Return); }
    FScriptAssembler& EndParms() { return Op(EX_EndFunctionParms); }
    FScriptAssembler& Jump(FLabel Target) { return Op(EX_Jump).WordOf(Target); }
    FScriptAssembler& JumpIfNot(FLabel Target) { return Op(EX_JumpIfNot).WordOf(Target); }
    FScriptAssembler& Switch(uint8_t Size) { return Op(EX_Switch).Byte(Size); }
    FScriptAssembler& Case(FLabel NextCase) { return Op(EX_Case).WordOf(NextCase); }
    FScriptAssembler& DefaultCase() { return Op(EX_Case).Word(0xFFFF); }
    FScriptAssembler& FinalFunction(const UFunction* Function) { return Op(EX_FinalFunction).Object(Function); }
    FScriptAssembler& VirtualFunction(FName Function) { return Op(EX_VirtualFunction).Name(Function); }
    FScriptAssembler& GlobalFunction(FName Function) { return Op(EX_GlobalFunction).Name(Function); }
    // A native by number: one byte below 256, else an extended-call token and a byte.
    FScriptAssembler& Native(int32_t Number)
    {
        if (Number < 256)
            return Op(static_cast<uint8_t>(Number));
        return Op(static_cast<uint8_t>(EX_ExtendedNative + Number / 256)).Byte(static_cast<uint8_t>(Number % 256));
    }
    // Context: the object expression follows, then ContextMember, the member, and EndSkip.
    FScriptAssembler& Context() { return Op(EX_Context); }
    FSkip ContextMember(uint8_t ResultSize)
    {
        FSkip Skip = SkipWord();
        Byte(ResultSize);
        Skip.CountFrom = Position();
        return Skip;
    }

    // A state's label table: padding so that its entries start at a multiple of 4, the token,
    // then entries ended by EndLabelTable. Returns the table's offset for LabelTableOffset.
    uint16_t BeginLabelTable()
    {
        while ((Position() + 1) % 4 != 0)
            Nothing();
        Op(EX_LabelTable);
        return static_cast<uint16_t>(Position());
    }
    FScriptAssembler& LabelEntry(FName Label, FLabel Target) { return Name(Label).IntOf(Target); }
    FScriptAssembler& EndLabelTable() { return Name(NAME_None).Int(0); }

    int32_t Position() const { return static_cast<int32_t>(Code.size()); }

    // The code with every label resolved.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> Resolved = Code;
        for (const FFixup& Fix : Fixups)
        {
            const int32_t Target = Labels[Fix.Label];
            std::memcpy(&Resolved[Fix.Position], &Target, Fix.Size);
        }
        return Resolved;
    }
    void InstallInto(UStruct* Struct) const
    {
        const std::vector<uint8_t> Resolved = Bytes();
        Struct->Script.Empty();
        Struct->Script.Add(static_cast<int32_t>(Resolved.size()));
        if (!Resolved.empty())
            std::memcpy(Struct->Script.GetData(), Resolved.data(), Resolved.size());
    }

private:
    struct FFixup
    {
        int32_t Position;
        FLabel Label;
        int32_t Size;
    };

    FScriptAssembler& Raw(const void* Data, int32_t Size)
    {
        const auto* Bytes = static_cast<const uint8_t*>(Data);
        Code.insert(Code.end(), Bytes, Bytes + Size);
        return *this;
    }
    FScriptAssembler& Fixup(FLabel Label, int32_t Size)
    {
        Fixups.push_back({Position(), Label, Size});
        return Size == 2 ? Word(0) : Int(0);
    }

    std::vector<uint8_t> Code;
    std::vector<int32_t> Labels;
    std::vector<FFixup> Fixups;
};

// Makes script classes, functions and states in a package, as the loader would leave them.
class FScriptBuilder
{
public:
    explicit FScriptBuilder(UObject* InPackage) : Package(InPackage) {}

    // A script class whose objects are plain UObject records with script variables after them.
    UClass* Class(const char* Name, UClass* Super = nullptr)
    {
        auto* NewClass = static_cast<UClass*>(Make(UClass::StaticClass(), Name, Package));
        NewClass->SuperField = Super ? Super : UObject::StaticClass();
        NewClass->ClassConstructor = UObject::ClassConstructor;
        NewClass->FriendlyName = NewClass->GetFName();
        NewClass->ProbeMask = 0;
        NewClass->IgnoreMask = ~uint64_t(0);
        NewClass->LabelTableOffset = NO_OFFSET16;
        return NewClass;
    }

    // A property appended to the outer's fields in declaration order.
    template<class T> T* Property(UStruct* Outer, const char* Name, uint32_t PropertyFlags = 0, int32_t ArrayDim = 1)
    {
        auto* NewProperty = static_cast<T*>(Make(T::StaticClass(), Name, Outer));
        NewProperty->ArrayDim = ArrayDim;
        NewProperty->PropertyFlags = PropertyFlags;
        Append(Outer, NewProperty);
        return NewProperty;
    }
    // A parameter (CPF_Parm added), to be declared before the function's locals.
    template<class T> T* Parm(UFunction* Function, const char* Name, uint32_t PropertyFlags = 0)
    {
        return Property<T>(Function, Name, PropertyFlags | CPF_Parm);
    }

    // A function of a class or state; its parameters and locals follow, then Finish.
    UFunction* Function(UStruct* Outer, const char* Name, uint32_t FunctionFlags = 0, uint16_t Native = 0)
    {
        auto* NewFunction = static_cast<UFunction*>(Make(UFunction::StaticClass(), Name, Outer));
        NewFunction->FriendlyName = NewFunction->GetFName();
        NewFunction->FunctionFlags = FunctionFlags;
        NewFunction->iNative = Native;
        NewFunction->ReturnValueOffset = NO_OFFSET16;
        Append(Outer, NewFunction);
        return NewFunction;
    }

    // A structure of a class; its members follow.
    UStruct* Structure(UStruct* Outer, const char* Name)
    {
        auto* NewStruct = static_cast<UStruct*>(Make(UStruct::StaticClass(), Name, Outer));
        NewStruct->FriendlyName = NewStruct->GetFName();
        return NewStruct;
    }

    // A state of the class; its functions follow, then Finish.
    UState* State(UClass* Outer, const char* Name, UState* Super = nullptr, uint32_t StateFlags = 0)
    {
        auto* NewState = static_cast<UState*>(Make(UState::StaticClass(), Name, Outer));
        NewState->SuperField = Super;
        NewState->FriendlyName = NewState->GetFName();
        NewState->StateFlags = StateFlags;
        NewState->ProbeMask = 0;
        NewState->IgnoreMask = ~uint64_t(0);
        NewState->LabelTableOffset = NO_OFFSET16;
        Append(Outer, NewState);
        return NewState;
    }

    // Lays out the parameters and locals, counts the parameters, installs the code and binds.
    void Finish(UFunction* Target, const FScriptAssembler& Code)
    {
        FArchive Plain;
        Target->Link(Plain, 1);
        Target->NumParms = 0;
        Target->ParmsSize = 0;
        Target->ReturnValueOffset = NO_OFFSET16;
        for (UField* Field = Target->Children; Field; Field = Field->Next)
        {
            auto* Parm = Cast<UProperty>(Field);
            if (!Parm || !(Parm->PropertyFlags & CPF_Parm))
                break;
            Target->NumParms++;
            Target->ParmsSize = static_cast<uint16_t>(Parm->Offset + Parm->ArrayDim * Parm->ElementSize);
            if (Parm->PropertyFlags & CPF_ReturnParm)
                Target->ReturnValueOffset = static_cast<uint16_t>(Parm->Offset);
        }
        Code.InstallInto(Target);
        Target->Bind();
    }

    // Installs a state's code; LabelTable is the offset BeginLabelTable returned, if any.
    void Finish(UState* Target, const FScriptAssembler& Code, uint16_t LabelTable = NO_OFFSET16)
    {
        Code.InstallInto(Target);
        Target->LabelTableOffset = LabelTable;
    }

    // Lays the class out, builds the function hashes of the class and its states, and the
    // default object. States are linked before the class, supers before their children. As a
    // script compiler does, the class and each state probe the events they and their supers
    // define (bits set before are kept).
    void LinkClass(UClass* Target)
    {
        FArchive Plain;
        for (UField* Field = Target->Children; Field; Field = Field->Next)
        {
            if (auto* Child = Cast<UState>(Field))
            {
                Child->ProbeMask |= DeclaredProbes(Child);
                Child->Link(Plain, 1);
            }
        }
        Target->ProbeMask |= DeclaredProbes(Target);
        Target->Link(Plain, 1);
        Target->Defaults.Empty();
        Target->Defaults.AddZeroed(Target->GetPropertiesSize());
        UObject::InitClassDefaults(Target->Defaults.GetData(), Target);
    }

    // An object of a script class, with a state frame when asked.
    UObject* Object(UClass* Class, const char* Name, bool WithStateFrame = true)
    {
        UObject* NewObject = Make(Class, Name, Package);
        if (WithStateFrame)
            NewObject->CreateStateFrame();
        return NewObject;
    }

    // The probe bits of the probe events that a class or state and its supers define: native
    // ones and those whose body does something. A declaration alone (a body that only returns,
    // as a package declares the events its engine sends) probes nothing: the engine asks
    // whether an actor probes SpecialHandling to tell a special node from a plain one.
    static uint64_t DeclaredProbes(UStruct* Struct)
    {
        uint64_t Mask = 0;
        for (; Struct; Struct = Struct->GetSuperStruct())
        {
            for (UField* Field = Struct->Children; Field; Field = Field->Next)
            {
                auto* Event = Cast<UFunction>(Field);
                if (Event && IsProbeName(Event->GetFName()) && !IsDeclarationOnly(Event))
                    Mask |= uint64_t(1) << (Event->GetFName().GetIndex() - PROBE_NAME_FIRST);
            }
        }
        return Mask;
    }

    static bool IsDeclarationOnly(const UFunction* Event)
    {
        return !(Event->FunctionFlags & FUNC_Native) && Event->Script.Num() == 2 && Event->Script(0) == EX_Return &&
               Event->Script(1) == EX_Nothing;
    }

private:
    static UObject* Make(UClass* Class, const char* Name, UObject* Outer)
    {
        return KeepForTest(UObject::ConstructObject(Class, Outer, Name ? FName(Name) : FName(), 0, nullptr, GError));
    }
    static void Append(UStruct* Outer, UField* Field)
    {
        UField** Tail = &Outer->Children;
        while (*Tail)
            Tail = &(*Tail)->Next;
        *Tail = Field;
    }

    UObject* Package;
};
