// A level to tick: its info first, and actors of script classes whose events note what they
// receive ("Name Event", with the time of the events that carry one).
// Used inside RunInFreshProcess, over the fixture game with Engine loaded.
#pragma once

#include <string>
#include <vector>

#include "FixtureActorSupport.h"
#include "ScriptAssembler.h"
#include "VoClientClasses.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

struct FTickNote
{
    std::string Text; // "Receiver Event"
    float DeltaSeconds;
};
inline std::vector<FTickNote> GTickNotes;

inline void NoteTickEvent(UObject* Context, FFrame& Stack, void*)
{
    const auto* Function = static_cast<UFunction*>(Stack.Node);
    const float Delta = Function->ParmsSize ? *reinterpret_cast<float*>(Stack.Locals) : 0.f;
    GTickNotes.push_back({std::string(Context->GetName()) + " " + Function->GetName(), Delta});
}

// The notes whose text is Text.
inline int32_t NotesOf(const std::string& Text)
{
    int32_t Count = 0;
    for (const FTickNote& Note : GTickNotes)
        Count += Note.Text == Text;
    return Count;
}

struct FTickScene
{
    FScriptBuilder Builder{UObject::GetTransientPackage()};
    ALevelInfo* Info = MakeFixtureObject<ALevelInfo>("Info");
    ULevel* Level = MakeFixtureObject<ULevel>("Level");
    UClass* ActorClass = Noting(AActor::StaticClass(), "TickActor");
    UClass* PawnClass = Noting(APawn::StaticClass(), "TickPawn");
    UClass* PlayerClass = Noting(APlayerPawn::StaticClass(), "TickPlayer");

    FTickScene()
    {
        RegisterEngineEventNames();
        GTickNotes.clear();
        Info->bPlayBegun = 1;
        Info->TimeDilation = 1.f;
        Info->Level = Info;
        Info->XLevel = Level;
        Level->Actors.AddItem(Info);
        Level->FirstTickedIndex = 1;
    }

    UClass* Plain(UClass* Super, const char* Name)
    {
        UClass* Class = Builder.Class(Name, Super);
        Class->ClassConstructor = Super->ClassConstructor;
        return Class;
    }

    // A script class of Super whose tick events, and the notifies Beat1..Beat5, note themselves.
    UClass* Noting(UClass* Super, const char* Name)
    {
        UClass* Class = Plain(Super, Name);
        for (const char* Event : {"Tick", "PlayerInput", "PlayerTick", "UpdateEyeHeight"})
        {
            UFunction* Function = Builder.Function(Class, Event);
            Builder.Parm<UFloatProperty>(Function, "DeltaSeconds");
            Builder.Finish(Function, FScriptAssembler().Return().Nothing());
            Function->Func = NoteTickEvent;
        }
        for (const char* Event : {"Timer", "AnimEnd", "Expired", "PainTimer", "Beat1", "Beat2", "Beat3", "Beat4", "Beat5"})
        {
            UFunction* Function = Builder.Function(Class, Event);
            Builder.Finish(Function, FScriptAssembler().Return().Nothing());
            Function->Func = NoteTickEvent;
        }
        Builder.LinkClass(Class);
        return Class;
    }

    // An actor of Class at the end of the level's list: the server's own, awake for good, and
    // ticked in the last frame as far as the level's parity tells.
    template<class T = AActor> T* Spawn(const char* Name, UClass* Class = nullptr)
    {
        auto* Made = static_cast<T*>(Builder.Object(Class ? Class : ActorClass, Name, false));
        Made->Level = Info;
        Made->XLevel = Level;
        Made->Role = 4;
        Made->bNeverDormant = 1;
        Made->bTickMark = static_cast<uint32_t>(1 - Level->TickParity);
        Level->Actors.AddItem(Made);
        return Made;
    }

    // A player pawn that a player controls (a connection: its input poll is empty).
    APlayerPawn* SpawnPlayer(const char* Name, UClass* Class = nullptr)
    {
        auto* Pawn = Spawn<APlayerPawn>(Name, Class ? Class : PlayerClass);
        Pawn->bPawnActor = 1;
        Pawn->Player = MakeFixtureObject<UDemoRecConnection>((std::string(Name) + "Connection").c_str());
        return Pawn;
    }
};
