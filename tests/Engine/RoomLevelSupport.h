// A level for the scene fixtures: the builder's room with a collision hash and a level info
// that has begun play, so that moves, traces and events run as in a loaded map.
#pragma once

#include "BspBuilder.h"
#include "ScriptAssembler.h"
#include "VoCollisionHash.h"
#include "VoEngineEvents.h"
#include "VoLevel.h"
#include "VoZoneClasses.h"

// Makes Level a level of Room on Model and gives it an info of InfoClass, which it returns.
inline ALevelInfo* OpenRoomLevel(FScriptBuilder& Builder, ULevel* Level, UModel* Model, UClass* InfoClass,
                                 const FBspRoom& Room)
{
    RegisterEngineEventNames();
    BuildRoomModel(*Model, Room);
    Level->Model = Model;
    Level->Hash = NewCollisionHash();
    auto* Info = static_cast<ALevelInfo*>(Builder.Object(InfoClass, "Info", false));
    Info->Level = Info;
    Info->XLevel = Level;
    Info->bPlayBegun = 1;
    Level->Actors.AddItem(Info);
    return Info;
}

// Frees the collision hash, which no object owns.
inline void CloseRoomLevel(ULevel* Level)
{
    delete Level->Hash;
    Level->Hash = nullptr;
}
