// Script AI on the physics maps: a script class below a recording pawn class whose states run
// hand-assembled code in the level's tick, and calls of a pawn's natives from a function of
// that class.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ScriptAssembler.h"
#include "VoEngineNatives.h"
#include "VoRegistration.h"
#include "../WalkSupport.h"

inline constexpr float WALKER_EYE = 27.0f;

class FAiScript
{
public:
    explicit FAiScript(UClass* Super = ARecordingPawn::StaticClass()) : Class(Builder.Class("AiPawn", Super))
    {
        Class->ClassConstructor = Super->ClassConstructor;
    }

    // A state whose code is: Steps = 1, what Write adds, Steps = 2, stop.
    UState* State(const char* Name, const std::function<void(FScriptAssembler&)>& Write)
    {
        UState* Made = Builder.State(Class, Name);
        FScriptAssembler Code;
        Code.Let().Instance(Steps).IntConst(1);
        Write(Code);
        Code.Let().Instance(Steps).IntConst(2).Stop();
        const uint16_t Table = Code.BeginLabelTable();
        Code.Name(NAME_Begin).Int(0).EndLabelTable();
        Builder.Finish(Made, Code, Table);
        return Made;
    }

    // A walker of the class (linked at the first), running State's code from its start when given.
    template<class T = APawn> T* Walker(FPhysicsLevel& Map, const FVector& Location, UState* Entered = nullptr)
    {
        if (!bLinked)
            Builder.LinkClass(Class);
        bLinked = true;
        T* Pawn = SpawnWalker<T>(Map, Location, Class);
        Pawn->BaseEyeHeight = WALKER_EYE;
        Pawn->MaxDesiredSpeed = 1.0f;
        if (!Pawn->GetStateFrame())
            Pawn->CreateStateFrame();
        if (Entered)
        {
            Pawn->GotoState(Entered->GetFName());
            Pawn->GetStateFrame()->Code = Entered->Script.GetData();
        }
        return Pawn;
    }

    int32_t StepsOf(const AActor* Pawn) const
    {
        return *reinterpret_cast<const int32_t*>(reinterpret_cast<const uint8_t*>(Pawn) + Steps->Offset);
    }

    // Runs Code (one native call) as a function of the class with Pawn as its object; its value.
    template<class T = UBOOL> T Call(AActor* Pawn, const FScriptAssembler& Code)
    {
        return CallAs<T>(Builder, Class, Pawn, Code);
    }

    // The native bound by the name "intAPawnexec<Name>", called without parameters.
    void CallByName(AActor* Pawn, const char* Name)
    {
        const std::string Symbol = std::string("intAPawnexec") + Name;
        auto* Handler = static_cast<FNativeHandler*>(
            FindNativeExport(static_cast<UPackage*>(AActor::StaticClass()->GetOuter()), Symbol.c_str(), 1));
        ASSERT_NE(Handler, nullptr) << Symbol;
        std::vector<uint8_t> Code = FScriptAssembler().EndParms().Bytes();
        UFunction* Node = Builder.Function(Class, nullptr);
        FFrame Stack(Pawn, Node, Code.data(), nullptr);
        (*Handler)(Pawn, Stack, nullptr);
    }

    FScriptBuilder Builder{UObject::GetTransientPackage()};
    UClass* Class;
    UIntProperty* Steps = Builder.Property<UIntProperty>(Class, "Steps");

private:
    bool bLinked = false;
};

inline int32_t LatentActionOf(const AActor* Actor)
{
    return Actor->GetStateFrame() ? Actor->GetStateFrame()->LatentAction : 0;
}

// The part of each trace line from its native's name on: "execMoveTo (0)".
inline std::vector<std::string> TracedNatives(const std::vector<std::string>& Lines)
{
    std::vector<std::string> Traced;
    for (const std::string& Line : Lines)
        if (Line.find("EXEC : ") != std::string::npos)
            Traced.push_back(Line.substr(Line.find("exec")));
    return Traced;
}
