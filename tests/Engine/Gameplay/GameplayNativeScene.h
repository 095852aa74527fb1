// The scene of the gameplay natives' tests: the spawning scene's level (a BSP room, a game
// engine, its collision) with actors spawned as a level spawns them, navigation points and pawns
// linked into the level's lists, and scripts of the recording actor class that call one native
// or run one ForEach loop, noting each result through a native "Note" (GNoted). The level's log
// lines are kept. Used inside RunInFreshProcess (FRESH_ENGINE_TEST).
#pragma once

#include <string>
#include <vector>

#include "../Actor/ActorNativeScene.h"
#include "../Actor/SpawnTestSupport.h"
#include "VoNavigationClasses.h"

inline constexpr uint8_t FOREACH_EXIT_TOKEN = 0x30;
inline constexpr uint8_t FOREACH_NEXT_TOKEN = 0x31;

struct FGameplayScene : FSpawnScene
{
    UClass* PointClass = Concrete<ANavigationPoint>("GpPoint");
    UClass* NoteHost = Builder.Class("GpNoteHost");
    UFunction* Note = MakeNote();

    FGameplayScene() { GNoted.clear(); }

    UFunction* MakeNote()
    {
        UFunction* Function = Builder.Function(NoteHost, "Note");
        Builder.Parm<UObjectProperty>(Function, "Other")->PropertyClass = AActor::StaticClass();
        Builder.Finish(Function, FScriptAssembler().Return().Nothing());
        Function->FunctionFlags |= FUNC_Native;
        Function->Func = NoteActor;
        Builder.LinkClass(NoteHost);
        return Function;
    }

    // An actor of Class named Name spawned at Location with no room or encroachment test.
    template<class T = AActor> T* SpawnNamed(UClass* Class, const char* Name, const FVector& Location)
    {
        return static_cast<T*>(Level->SpawnActor(Class, FName(Name), nullptr, nullptr, Location, FRotator(), nullptr, 1));
    }

    // A navigation point at Location, put in front of the level's list.
    ANavigationPoint* Point(const char* Name, const FVector& Location)
    {
        auto* Made = SpawnNamed<ANavigationPoint>(PointClass, Name, Location);
        Made->nextNavigationPoint = Info->NavigationPointList;
        Info->NavigationPointList = Made;
        return Made;
    }

    // A pawn of Class at Location, put in front of the level's pawn list.
    APawn* Pawn(const char* Name, const FVector& Location, UClass* Class = nullptr)
    {
        auto* Made = SpawnNamed<APawn>(Class ? Class : PawnClass, Name, Location);
        Made->nextPawn = Info->PawnList;
        Info->PawnList = Made;
        return Made;
    }

    AActor* Actor(const char* Name, const FVector& Location = FVector(), UClass* Class = nullptr)
    {
        return SpawnNamed(Class ? Class : ActorClass, Name, Location);
    }

    // A function of the actor class with object locals (of class Actor), its code by Write.
    template<class FWrite> UFunction* Script(std::vector<const char*> Locals, FWrite Write)
    {
        return ScriptWithLocals(Builder, ActorClass, Locals, Write);
    }

    // ForEach <Native>(<Parms>) Note(Out); then Note(Out) after the loop, run by Caller.
    template<class FParms> void NoteEach(AActor* Caller, int32_t Native, FParms Parms)
    {
        UFunction* Function = Script({"Out"}, [&](FScriptAssembler& Code, const std::vector<UProperty*>& L) {
            const auto End = Code.NewLabel();
            Code.Op(EX_Iterator).Native(Native);
            Parms(Code, L[0]);
            Code.EndParms().WordOf(End);
            EmitNote(Code, L[0]);
            Code.Op(FOREACH_NEXT_TOKEN).Mark(End).Op(FOREACH_EXIT_TOKEN);
            EmitNote(Code, L[0]);
            Code.Return().Nothing();
        });
        Caller->CallEvent(Function, nullptr);
    }

    void EmitNote(FScriptAssembler& Code, const UProperty* Local) { Code.FinalFunction(Note).Local(Local).EndParms(); }

    // Runs one native call of Caller's script; its value.
    template<class T = UBOOL> T Call(AActor* Caller, const FScriptAssembler& Code)
    {
        return CallAs<T>(Builder, ActorClass, Caller, Code);
    }

    // A property of the actor class, as an out parameter's place.
    UProperty* Field(const char* Name) const { return ActorClass->FindPropertyByName(Name); }

    // The names and results of the natives' trace lines the log received, from line First on
    // (the interpreter's lines for the script's own calls, as Note's, are left out).
    std::vector<std::string> TracesFrom(size_t First) const
    {
        std::vector<std::string> Traces;
        for (size_t i = First; i < Log.Texts.size(); i++)
        {
            const std::string& Text = Log.Texts[i];
            if (Text.find("EXEC : ") != std::string::npos && Text.find(" - exec") != std::string::npos)
                Traces.push_back(Text.substr(Text.find(" - exec") + 3));
        }
        return Traces;
    }
};
