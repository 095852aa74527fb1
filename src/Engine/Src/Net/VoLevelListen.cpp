// Opening a level to network players: its net driver from the configured class, the packages
// every client must have, and the server actors that the game engine's configuration lists.
#include "CoreGlobals.h"
#include "Net/VoLevelDrivers.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoZoneClasses.h"

namespace
{
constexpr int32_t MAX_SERVER_ACTOR_CLASS = 240;

// Every configurable property of the actor's class chain named Key takes the value's text.
void SetConfigProperty(AActor* Actor, const char* Key, const char* Value)
{
    for (UProperty* Property = Actor->GetClass()->PropertyLink; Property; Property = Property->PropertyLinkNext)
    {
        if ((Property->PropertyFlags & CPF_Config) && appStricmp(Property->GetName(), Key) == 0)
            Property->ImportText(Value, reinterpret_cast<uint8_t*>(Actor) + Property->Offset, 0);
    }
}

// One entry: a class path, then Key=Value settings of the spawned actor's configurable
// properties; tokens without "=" say nothing.
void SpawnServerActor(ULevel* Level, const FString& Entry)
{
    const char* Str = *Entry;
    char ClassPath[MAX_SERVER_ACTOR_CLASS] = "";
    ParseToken(Str, ClassPath, sizeof(ClassPath), 1);
    GLog->Logf("Spawning: %s", ClassPath);
    UClass* Class = UObject::LoadClass(AActor::StaticClass(), nullptr, ClassPath, nullptr, 0, nullptr);
    AActor* Actor = Class ? Level->SpawnActor(Class) : nullptr;
    if (!Actor)
        return;
    FString Token;
    while (ParseToken(Str, Token, 1))
    {
        const char* Setting = *Token;
        if (const char* Equals = appStrchr(Setting, '='))
            SetConfigProperty(Actor, *FString(static_cast<int32_t>(Equals - Setting), Setting), Equals + 1);
    }
}
}

UBOOL ULevel::Listen(FString& Error)
{
    if (NetDriver)
    {
        Error = LocalizeError("NetAlready", "Engine");
        return 0;
    }
    if (!GetLinker())
    {
        Error = LocalizeError("NetListen", "Engine");
        return 0;
    }
    NetDriver = NewConfiguredDriver("ini:Engine.Engine.NetworkDevice");
    if (!NetDriver->InitServer(this, URL, Error))
    {
        GLog->Logf("Failed to listen: %s", *Error);
        delete NetDriver;
        NetDriver = nullptr;
        return 0;
    }
    UGameEngine* GameEngine = CastEngineToGameEngine(Engine);
    GameEngine->BuildServerPackageMap(NetDriver, this);
    for (int32_t i = 0; i < GameEngine->ServerActors.Num(); i++)
        SpawnServerActor(this, GameEngine->ServerActors(i));
    ALevelInfo* Info = GetLevelInfo();
    Info->NetMode = Engine->Client ? NM_ListenServer : NM_DedicatedServer;
    Info->NextSwitchCountdown = NetDriver->ServerTravelPause;
    return 1;
}
