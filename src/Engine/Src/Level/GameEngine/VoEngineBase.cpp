// The engine base: start-up and shutdown of what every engine shares (event names, URL
// defaults, the memory stack, the resource cache, the default primitive) and of audio.
#include "CoreGlobals.h"
#include "VoCache.h"
#include "VoClientClasses.h"
#include "VoCmdLine.h"
#include "VoLinker.h"
#include "VoEngine.h"
#include "VoEngineCacheSize.h"
#include "VoEngineEvents.h"
#include "VoMem.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoPrimitive.h"
#include "VoUpperLetter.h"

FMemoryStack GEngineMem;
char GYesLetter = 'Y';
char GNoLetter = 'N';

namespace
{
constexpr int32_t ENGINE_MEM_CHUNK = 65536;
}

void UEngine::Init()
{
    RegisterEngineEventNames();
    FTravelURL::StaticInit();
    GEngineMem.Init(ENGINE_MEM_CHUNK);
    const FEngineCacheSize Cache = EngineCacheSize(CacheSizeMegs);
    GCache.Init(Cache.Megabytes * 1024 * 1024, Cache.Items, nullptr, 0);
    GYesLetter = UpperLetter(GYes[0]);
    GNoLetter = UpperLetter(GNo[0]);
    DefaultPrimitive = static_cast<UPrimitive*>(
        ConstructObject(UPrimitive::StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr, GError));
    AddRootObject(this);
    PerformanceAlarms = 0;
    GLog->Log(NAME_Init, "Tarvex engine initialized");
}

void UEngine::Destroy()
{
    RemoveRootObject(this);
    Audio = nullptr;
    Render = nullptr;
    Client = nullptr;
    FTravelURL::StaticExit();
    GEngineMem.Exit();
    GCache.Exit(1);
    UObject::Destroy();
}

void UEngine::Serialize(FArchive& Ar)
{
    UObject::Serialize(Ar);
    Ar << DefaultPrimitive << Client << Render << Audio;
}

void UEngine::Flush()
{
    GCache.Flush();
    if (Client)
        Client->Flush();
}

namespace
{
// Read as the audio starts, which it does only on a client whose settings use sound, and as a
// movie plays: a run that does neither still takes the switch.
const FDeferredOption NoSoundSwitch("NOSOUND");
} // namespace

void UEngine::InitAudio()
{
    if (!UseSound || !GIsClient || ParseParam(appCmdLine(), "NOSOUND"))
        return;
    UClass* Class = LoadClass(UAudioSubsystem::StaticClass(), nullptr, "ini:Engine.Engine.AudioDevice", nullptr,
                              LOAD_FatalOnFail, nullptr);
    check(Class->IsChildOf(UAudioSubsystem::StaticClass()));
    Audio = static_cast<UAudioSubsystem*>(
        ConstructObject(Class, GetTransientPackage(), NAME_None, 0, nullptr, GError));
    if (!Audio->Init())
    {
        GLog->Log(NAME_Log, "Audio initialization failed");
        delete Audio;
        Audio = nullptr;
    }
}
