/*
 * Writes small pieces of script for scene classes and fills in their defaults. The builders run
 * while a class is being put together; the defaults go straight into its Defaults data, so callers
 * link the class first.
 */
#include "VoSceneScript.h"
#include "VoSampleScript.h"

#include <utility>

#include "VoActor.h"
#include "VoEngineNatives.h"

void EmitSleep(FScriptAssembler& Code, float Seconds)
{
    Code.Native(ENGINE_NATIVE_AActor_Sleep).FloatConst(Seconds).EndParms();
}

void BuildStateChangingEvent(FFixtureScript& Script, UStruct* Owner, const char* Name, const char* Next)
{
    UFunction* Event = Script.Builder.Function(Owner, Name);
    Script.Properties(Event, MakeStructSchema<FActorEventParms>());
    FScriptAssembler Code;
    // Next is written as a bare name, so its state may be built after this event.
    Code.Native(OBJECT_NATIVE_GotoState).NameConst(FName(Next)).EndParms().Return().Nothing();
    Script.Builder.Finish(Event, Code);
}

UState* BuildPlainState(FFixtureScript& Script, UClass* Class, const char* Name)
{
    UState* State = Script.Builder.State(Class, Name);
    State->SetFlags(RF_Public); // the actor's state frame refers to it from a saved level
    Script.Builder.Finish(State, FScriptAssembler());
    return State;
}

void GiveSceneDefaults(UClass* Class, float Radius, float Height)
{
    SetDefaultBool(Class, "bNeverDormant");
    SetDefaultBool(Class, "bCollideActors");
    SetDefault<float>(Class, "CollisionRadius", Radius);
    SetDefault<float>(Class, "CollisionHeight", Height);
}

void GiveWalkerDefaults(UClass* Walker)
{
    GiveSceneDefaults(Walker, 17.0f, 39.0f);
    // SetDefault writes as many bytes as its type has, unchecked: one here, four for Health.
    SetDefault<uint8_t>(Walker, "Physics", PHYS_Walking);
    // Each value needs its f suffix, as the pairs must share one type to form a list.
    for (const auto& [Setting, Value] : {std::pair{"GroundSpeed", 200.0f}, std::pair{"AccelRate", 1024.0f},
                                         std::pair{"AirSpeed", 200.0f}, std::pair{"Mass", 100.0f},
                                         std::pair{"MaxDesiredSpeed", 1.0f}})
        SetDefault<float>(Walker, Setting, Value);
    SetDefault<int32_t>(Walker, "Health", 100);
    // Each flag is ORed in by its mask, which leaves other bits of the word alone.
    for (const char* Setting : {"bMovable", "bCollideWorld", "bBlockActors", "bBlockPlayers", "bPawnActor", "bCanWalk"})
        SetDefaultBool(Walker, Setting);
}
