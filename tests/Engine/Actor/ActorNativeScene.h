// A level over the BSP box room (walls at +-256) with a collision hash, its info and actors of
// a script class that records what reaches it: the native function "Note" records its actor
// argument, the sound events record their parameters. Scripts run as functions of that class.
#pragma once

#include <string>
#include <vector>

#include "../BspBuilder.h"
#include "../FixtureActorSupport.h"
#include "../RoomLevelSupport.h"
#include "ScriptAssembler.h"
#include "VoCollisionHash.h"
#include "VoEngineEvents.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"
#include "VoMesh.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

// What the recording natives and events received, in order.
inline std::vector<std::string> GNoted;

// Vectors and rotators compared component by component.
inline std::vector<float> Components(const FVector& V)
{
    return {V.X, V.Y, V.Z};
}
inline std::vector<int32_t> Components(const FRotator& R)
{
    return {R.Pitch, R.Yaw, R.Roll};
}

inline std::string NameOrNone(const UObject* Object)
{
    return Object ? Object->GetName() : "None";
}

inline void NoteActor(UObject*, FFrame& Stack, void*)
{
    P_GET_OBJECT(AActor, Noted);
    P_FINISH;
    GNoted.push_back(NameOrNone(Noted));
}

// Runs one native call as a new function of Host with Caller as the script's object; its value.
template<class T = UBOOL> T CallAs(FScriptBuilder& Builder, UClass* Host, UObject* Caller, const FScriptAssembler& Code)
{
    UFunction* Node = Builder.Function(Host, nullptr);
    Code.InstallInto(Node);
    FFrame Frame(Caller, Node, Node->Script.GetData(), nullptr);
    T Result{};
    Frame.Step(Caller, &Result);
    return Result;
}

// A function of Class with the given object locals (of class Actor), its code written by Write.
template<class FWrite>
UFunction* ScriptWithLocals(FScriptBuilder& Builder, UClass* Class, const std::vector<const char*>& Locals, FWrite Write)
{
    UFunction* Function = Builder.Function(Class, nullptr);
    std::vector<UProperty*> Made;
    for (const char* Local : Locals)
    {
        auto* Property = Builder.Property<UObjectProperty>(Function, Local);
        Property->PropertyClass = AActor::StaticClass();
        Made.push_back(Property);
    }
    FScriptAssembler Code;
    Write(Code, Made);
    Builder.Finish(Function, Code);
    return Function;
}

struct FNativeScene
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    ULevel* Level = MakeFixtureObject<ULevel>("TestLevel");
    UModel* Model = MakeFixtureObject<UModel>("TestModel");
    UMesh* Shape = MakeFixtureObject<UMesh>("Shape"); // what colliding actors collide with
    UClass* InfoClass = Recording(ALevelInfo::StaticClass(), "RecInfo");
    UClass* ActorClass = Recording(AActor::StaticClass(), "RecActor");
    UClass* PawnClass = Recording(APawn::StaticClass(), "RecPawn");
    UFunction* Note = nullptr;
    ALevelInfo* Info = nullptr;

    FNativeScene()
    {
        Info = OpenRoomLevel(Builder, Level, Model, InfoClass, BoxRoom());
        for (UField* Field = ActorClass->Children; Field && !Note; Field = Field->Next)
            Note = Field->GetFName() == FName("Note") ? Cast<UFunction>(Field) : nullptr;
        GNoted.clear();
    }
    ~FNativeScene()
    {
        CloseRoomLevel(Level);
    }

    UClass* Recording(UClass* Super, const char* Name)
    {
        UClass* Class = Builder.Class(Name, Super);
        Class->ClassConstructor = Super->ClassConstructor;
        UFunction* NoteFunction = Builder.Function(Class, "Note");
        Builder.Parm<UObjectProperty>(NoteFunction, "Other")->PropertyClass = AActor::StaticClass();
        Builder.Finish(NoteFunction, FScriptAssembler().Return().Nothing());
        NoteFunction->FunctionFlags |= FUNC_Native;
        NoteFunction->Func = NoteActor;
        // The events that moves send, which these tests do not look at.
        for (const char* Event : {"Touch", "UnTouch", "Bump", "Bump2", "ZoneChange", "ActorEntered", "ActorLeaving",
                                  "HeadZoneChange", "FootZoneChange", "EncroachedBy", "EncroachingOn"})
        {
            UFunction* Function = Builder.Function(Class, Event);
            Builder.Parm<UObjectProperty>(Function, "Other")->PropertyClass = AActor::StaticClass();
            Builder.Finish(Function, FScriptAssembler().Return().Nothing());
        }
        for (const char* Event : {"BaseChange", "HitWall"})
            Builder.Finish(Builder.Function(Class, Event), FScriptAssembler().Return().Nothing());
        Builder.LinkClass(Class);
        return Class;
    }

    // An actor of Class in the level, placed and hashed when it collides.
    template<class T = AActor> T* Place(UClass* Class, const char* Name, const FVector& Location, bool Collides = false)
    {
        auto* Made = static_cast<T*>(Builder.Object(Class, Name, false));
        Made->Level = Info;
        Made->XLevel = Level;
        Made->Location = Location;
        Made->CollisionRadius = 20.0f;
        Made->CollisionHeight = 40.0f;
        Level->Actors.AddItem(Made);
        if (Collides)
        {
            Made->Mesh = Shape;
            Made->bCollideActors = Made->bBlockActors = Made->bBlockPlayers = 1;
            Level->Hash->HashActor(Made);
        }
        return Made;
    }
    AActor* Actor(const char* Name, const FVector& Location = FVector(0, 0, 0), bool Collides = false)
    {
        return Place(ActorClass, Name, Location, Collides);
    }

    // A function of the actor class with the given object locals, its code written by Write;
    // run by Run.
    template<class FWrite> UFunction* Script(std::vector<const char*> Locals, FWrite Write)
    {
        return ScriptWithLocals(Builder, ActorClass, Locals, Write);
    }
    static void Run(AActor* Caller, UFunction* Function) { Caller->CallEvent(Function, nullptr); }

    // Runs one native call of Caller's script; its value.
    template<class T = UBOOL> T Call(AActor* Caller, const FScriptAssembler& Code)
    {
        return CallAs<T>(Builder, ActorClass, Caller, Code);
    }

    // Code: Note(Local).
    void EmitNote(FScriptAssembler& Code, const UProperty* Local) { Code.FinalFunction(Note).Local(Local).EndParms(); }
};
