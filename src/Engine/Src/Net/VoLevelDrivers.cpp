/*
 * Demo recording and listening build their drivers here, while listening and demo playback narrow
 * the level's engine here before they use it.
 */
#include "Net/VoLevelDrivers.h"

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoLinker.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"

UNetDriver* NewConfiguredDriver(const char* ClassKey)
{
    UClass* Class = UObject::LoadClass(UNetDriver::StaticClass(), nullptr, ClassKey, nullptr, LOAD_FatalOnFail, nullptr);
    return static_cast<UNetDriver*>(
        UObject::ConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
}

UGameEngine* CastEngineToGameEngine(UEngine* Engine)
{
    // A null engine ends the same way as one of another class, with NULL in the message for its
    // name.
    if (!Engine || !Engine->IsA(UGameEngine::StaticClass()))
        appErrorf("Cast of %s to %s failed", Engine ? Engine->GetQualifiedName() : "NULL", "GameEngine");
    return static_cast<UGameEngine*>(Engine);
}
