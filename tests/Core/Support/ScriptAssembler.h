// Script classes for tests: FScriptBuilder makes the classes, functions and states that run
// code FScriptAssembler (ScriptCode.h) emits: properties laid out, parameters counted,
// functions bound, defaults built, and the code verified as a load verifies it.
//
//   FScriptAssembler A;
//   auto Loop = A.NewLabel(), Done = A.NewLabel();
//   A.Mark(Loop).JumpIfNot(Done).Native(150).Local(I).IntConst(10).EndParms();
//   A.Let().Local(I).Native(146).Local(I).IntOne().EndParms();
//   A.Jump(Loop).Mark(Done).Return().Nothing();
//   B.Finish(Function, A);
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ObjectTestSupport.h"
#include "ScriptCode.h"
#include "Script/VoBytecodeVerify.h"
#include "VoClass.h"
#include "VoProp.h"
#include "VoScript.h"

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

    // Lays the class out (LinkUnverified), then verifies the code of the class, its states
    // and their functions as a load does: code that a test builds is what a compiler emits,
    // and a refusal of it fails the test.
    void LinkClass(UClass* Target)
    {
        LinkUnverified(Target);
        for (const std::string& Refusal : Refusals(Target))
        {
            if (!GReportRefusedBytecode)
                appErrorf("bytecode refused: %s", Refusal.c_str());
            GReportRefusedBytecode(Refusal);
        }
    }

    // The verifier's refusals of the code of a linked class, its states and their functions,
    // each as "<path> at <offset>: <reason>".
    static std::vector<std::string> Refusals(UClass* Target)
    {
        std::vector<std::string> Found;
        auto Verify = [&Found](UStruct* Struct) {
            FString Reason;
            int32_t Offset = 0;
            if (Struct->Script.Num() && !VerifyBytecode(Struct, Reason, Offset))
                Found.push_back(std::string(Struct->GetPathText()) + " at " + std::to_string(Offset) + ": " + *Reason);
        };
        Verify(Target);
        for (UField* Field = Target->Children; Field; Field = Field->Next)
        {
            if (auto* Function = Cast<UFunction>(Field))
                Verify(Function);
            auto* State = Cast<UState>(Field);
            if (!State)
                continue;
            Verify(State);
            for (UField* Inner = State->Children; Inner; Inner = Inner->Next)
            {
                if (auto* Function = Cast<UFunction>(Inner))
                    Verify(Function);
            }
        }
        return Found;
    }

    // LinkClass without the verification, for tests of what the interpreter does with code no
    // load would let through: lays the class out, builds the function hashes of the class and
    // its states, and the default object. States are linked before the class, supers before
    // their children. As a script compiler does, the class and each state probe the events they
    // and their supers define (bits set before are kept).
    void LinkUnverified(UClass* Target)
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
