// The script natives through which an actor brings new actors into its level and leaves it:
// each is a thin bridge to the level's SpawnActor and DestroyActor. An actor outside a level
// spawns nothing and cannot be destroyed.
#include "VoEngineNatives.h"
#include "VoNativeTrace.h"

#include "VoActor.h"
#include "VoLevel.h"
#include "VoLinker.h"
#include "VoPawnClasses.h"

namespace
{
// Reads Spawn's five optional parameters after the class and spawns; the caller notes that it
// spawned and the new actor takes SpawnTag when one is given.
void SpawnFromStack(AActor* Actor, UClass* SpawnClass, FFrame& Stack, void* Result)
{
    const FNativeTrace Trace(Actor);
    P_GET_OBJECT_OPTX(AActor, SpawnOwner, nullptr);
    P_GET_NAME_OPTX(SpawnTag, NAME_None);
    P_GET_VECTOR_OPTX(SpawnLocation, Actor->Location);
    P_GET_ROTATOR_OPTX(SpawnRotation, Actor->Rotation);
    P_GET_OBJECT_OPTX(AActor, Template, nullptr);
    P_FINISH;
    AActor* Spawned = nullptr;
    if (SpawnClass && Actor->XLevel)
        Spawned = Actor->XLevel->SpawnActor(SpawnClass, NAME_None, SpawnOwner, Actor->Instigator, SpawnLocation,
                                            SpawnRotation, Template);
    if (Spawned)
    {
        Actor->bSpawnedActor = 1;
        if (SpawnTag != NAME_None)
            Spawned->Tag = SpawnTag;
    }
    *static_cast<AActor**>(Result) = Spawned;
    Trace.Finish("execSpawn", Spawned ? Spawned->GetName() : "0");
}

UBOOL DestroyCaller(AActor* Actor)
{
    return Actor->XLevel ? Actor->XLevel->DestroyActor(Actor) : 0;
}
}

VO_ENGINE_NATIVE(AActor, Spawn)
{
    P_GET_OBJECT(UClass, SpawnClass);
    SpawnFromStack(static_cast<AActor*>(Context), SpawnClass, Stack, Result);
}

// The class by its name among the loaded classes, else loaded as an actor class.
VO_ENGINE_NATIVE(AActor, SpawnUsingString)
{
    P_GET_STR(ClassName);
    auto* SpawnClass = static_cast<UClass*>(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, *ClassName));
    if (!SpawnClass)
        SpawnClass = UObject::LoadClass(AActor::StaticClass(), nullptr, *ClassName, nullptr, LOAD_NoWarnDevice, nullptr);
    SpawnFromStack(static_cast<AActor*>(Context), SpawnClass, Stack, Result);
}

VO_ENGINE_NATIVE(AActor, Destroy)
{
    P_FINISH;
    *static_cast<UBOOL*>(Result) = DestroyCaller(static_cast<AActor*>(Context));
}

// The message goes out as a script warning of the calling frame; then the actor goes.
VO_ENGINE_NATIVE(AActor, Error)
{
    P_GET_STR(Message);
    P_FINISH;
    Stack.Logf("%s", *Message);
    DestroyCaller(static_cast<AActor*>(Context));
}
