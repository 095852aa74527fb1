// The stat log's natives that identify the game being logged: the map's file name, and the
// game and mutator classes, which reach the log's script as "LogGameSpecial" events.
#include "VoEngineNatives.h"
#include "VoEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"

namespace
{
// The log's script event "LogGameSpecial" with the identifier and the full name of a class;
// nothing for an object that is none.
void LogClassOf(AStatLog* Log, const char* Identifier, UObject* Object)
{
    if (!Object)
        return;
    FLogGameSpecialParms Parms{FString(Identifier), FString(Object->GetClass()->GetQualifiedName())};
    Log->CallEvent(Log->FindFunctionOrFail(ENGINE_LogGameSpecial), &Parms);
}
}

VO_ENGINE_NATIVE(AStatLog, GetMapFileName)
{
    P_FINISH;
    const ULevel* Level = static_cast<AStatLog*>(Context)->XLevel;
    *static_cast<FString*>(Result) = Level ? Level->URL.Map : FString();
}

VO_ENGINE_NATIVE(AStatLog, InitialCheck)
{
    P_GET_OBJECT(AGameInfo, Game);
    P_FINISH;
    LogClassOf(static_cast<AStatLog*>(Context), "GameClass", Game);
}

VO_ENGINE_NATIVE(AStatLog, LogMutator)
{
    P_GET_OBJECT(AMutator, Mutator);
    P_FINISH;
    LogClassOf(static_cast<AStatLog*>(Context), "GameMutator", Mutator);
}
