// A level for the movement benchmarks: a room of the tests' BSP builder with a collision hash,
// a mesh to give actors a shape, and a level info that has begun play; script classes whose
// events are empty functions, so that the events the moves send cost what the engine's side of
// them costs.
#pragma once

#include <initializer_list>

#include "../tests/Core/Support/ScriptAssembler.h"
#include "BenchSupport.h"
#include "BspBuilder.h"
#include "FMallocAnsi.h"
#include "VoCollisionHash.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoMem.h"
#include "VoResourceClasses.h"
#include "VoZoneClasses.h"

// The start of every hall benchmark: the object system on the runtime's heap, the memory
// stack that moves take their scratch from, and script allowed to run.
inline void StartHallBench()
{
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    GMem.Init(65536);
    GIsScriptable = 1;
}

// A script subclass of Super whose events of the given names are empty functions.
inline UClass* ClassWithEvents(FScriptBuilder& Builder, UClass* Super, const char* Name,
                               std::initializer_list<const char*> Events)
{
    UClass* Class = Builder.Class(Name, Super);
    Class->ClassConstructor = Super->ClassConstructor;
    for (const char* Event : Events)
        Builder.Finish(Builder.Function(Class, Event), FScriptAssembler().Return().Nothing());
    Builder.LinkClass(Class);
    return Class;
}

struct FBenchHall
{
    ULevel* Level = nullptr;
    ALevelInfo* Info = nullptr;
    UMesh* Shape = nullptr;

    // The room's level; its info has the given events.
    FBenchHall(FScriptBuilder& Builder, const char* Name, const FBspRoom& Room, std::initializer_list<const char*> Events)
    {
        RegisterEngineEventNames();
        UPackage* Transient = UObject::GetTransientPackage();
        const std::string Text(Name);
        Level = static_cast<ULevel*>(
            UObject::ConstructObject(ULevel::StaticClass(), Transient, FName(Name), 0, nullptr, GError));
        Level->Model = static_cast<UModel*>(UObject::ConstructObject(UModel::StaticClass(), Transient,
                                                                     FName((Text + "Model").c_str()), 0, nullptr, GError));
        BuildRoomModel(*Level->Model, Room);
        Level->Hash = NewCollisionHash();
        Shape = static_cast<UMesh*>(UObject::ConstructObject(UMesh::StaticClass(), Transient,
                                                             FName((Text + "Shape").c_str()), 0, nullptr, GError));
        Info = static_cast<ALevelInfo*>(
            Builder.Object(ClassWithEvents(Builder, ALevelInfo::StaticClass(), (Text + "Info").c_str(), Events),
                           "Info", false));
        Info->Level = Info;
        Info->XLevel = Level;
        Info->bPlayBegun = 1;
        Level->Actors.AddItem(Info);
    }
};
