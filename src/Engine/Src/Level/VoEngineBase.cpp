// The engine base: start-up and shutdown of what every engine shares (event names, URL
// defaults, the memory stack, the resource cache, the default primitive) and of audio.
#include "CoreGlobals.h"
#include "VoCache.h"
#include "VoClientClasses.h"
#include "VoCmdLine.h"
#include "VoLinker.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoMem.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoPrimitive.h"

// Sets up the shared memory, cache and defaults before creating the default primitive and rooting
// the engine object. Destroy unroots the engine first, then clears its subsystem pointers and
// releases the shared state before the base class finishes. InitAudio is a separate step that Init
// does not call.
FMemoryStack GEngineMem;
char GYesLetter = 'Y';
char GNoLetter = 'N';

namespace
{
constexpr int32_t ENGINE_MEM_CHUNK = 65536;
// The upper limit also keeps the byte count in Init within int32_t: 1024 * 1024 * 1024 is
// 1073741824, while 2048 megabytes would overflow.
constexpr int32_t MAX_CACHE_MEGS = 1024;
constexpr int32_t SMALL_CACHE_ITEMS = 2048;
constexpr int32_t CACHE_ITEMS = 4096;

// A dedicated server keeps the smallest cache.
int32_t CacheMegabytes(int32_t CacheSizeMegs)
{
    if (!GIsClient)
        return 1;
    return CacheSizeMegs < 1 ? 1 : CacheSizeMegs > MAX_CACHE_MEGS ? MAX_CACHE_MEGS : CacheSizeMegs;
}

char UpperLetter(char Letter)
{
    // Characters outside a to z pass through unchanged.
    return Letter >= 'a' && Letter <= 'z' ? static_cast<char>(Letter - 'a' + 'A') : Letter;
}
}

void UEngine::Init()
{
    RegisterEngineEventNames();
    FTravelURL::StaticInit();
    GEngineMem.Init(ENGINE_MEM_CHUNK);
    const int32_t Megs = CacheMegabytes(CacheSizeMegs);
    // A one-megabyte cache, which a dedicated server always gets, has 2048 item slots instead of
    // 4096.
    GCache.Init(Megs * 1024 * 1024, Megs == 1 ? SMALL_CACHE_ITEMS : CACHE_ITEMS, nullptr, 0);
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
    // The pointers are only cleared; nothing is deleted here.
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
}

void UEngine::InitAudio()
{
    if (!UseSound || !GIsClient || ParseParam(appCmdLine(), "NOSOUND"))
        return;
    UClass* Class = LoadClass(UAudioSubsystem::StaticClass(), nullptr, "ini:Engine.Engine.AudioDevice", nullptr,
                              LOAD_FatalOnFail, nullptr);
    // The class is named by the ini file, so its type is checked before the static casts below
    // rely on it.
    check(Class->IsChildOf(UAudioSubsystem::StaticClass()));
    Audio = static_cast<UAudioSubsystem*>(
        ConstructObject(Class, GetTransientPackage(), NAME_None, 0, nullptr, GError));
    // A device that fails to start is not fatal: it is deleted and Audio goes back to null, so
    // users of Audio have to allow for null.
    if (!Audio->Init())
    {
        GLog->Log(NAME_Log, "Audio initialization failed");
        delete Audio;
        Audio = nullptr;
    }
}
