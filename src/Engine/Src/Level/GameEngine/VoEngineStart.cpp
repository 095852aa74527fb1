// Engine start: the first-run configuration, the marker and the game engine.
#include "VoEngineStart.h"

#include <algorithm>

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoConfig.h"
#include "VoEngine.h"
#include "VoFile.h"
#include "VoLinker.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoRenderDeviceChoice.h"
#include "VoTestHarness.h"
#include "VoText.h"

namespace
{
// A stored FirstRun below this has the save slots named. InitEngine then stores at least
// FIRST_RUN_DONE, which is higher, so later starts skip that step unless the FirstRun switch asks
// for it again.
constexpr int32_t NAME_SLOTS_BELOW = 220;
constexpr int32_t FIRST_RUN_DONE = 338;
constexpr const char* ENGINE_SECTION = "Engine.Engine";
constexpr const char* DEFAULT_RENDER_DEVICE = "D3D12Drv.D3D12RenderDevice";
// A configured device outside this list is replaced at a client's start, so a new render device
// needs its class name here to be selectable.
constexpr const char* KNOWN_RENDER_DEVICES[] = {"NullDrv.NullRenderDevice", "D3D12Drv.D3D12RenderDevice",
                                                "VulkanDrv.VulkanRenderDevice"};

// Values are kept as ini text, numbers and switches alike, because they are written with
// SetString.
struct FDefaultSetting
{
    const char* Section;
    const char* Key;
    const char* Value;
};

// Written to the main ini where the key is missing, in this order.
constexpr FDefaultSetting CLIENT_DEFAULTS[] = {
    {"ZivAru.WindowsClient", "OptionsScale", "0"},
    {"ZivAru.WindowsClient", "Metrics", "Off"},
    {"VulkanDrv.VulkanRenderDevice", "UseVSync", "False"},
    {"VulkanDrv.VulkanRenderDevice", "MultiSamples", "1"},
    {"VulkanDrv.VulkanRenderDevice", "Anisotropy", "1"},
    {"VulkanDrv.VulkanRenderDevice", "RayTracedShadows", "False"},
    {"VulkanDrv.VulkanRenderDevice", "RayTracedAO", "False"},
    {"VulkanDrv.VulkanRenderDevice", "RayTracedSoftShadows", "False"},
    {"VulkanDrv.VulkanRenderDevice", "RayTracedBounce", "2"},
    {"VulkanDrv.VulkanRenderDevice", "UnclampedLightMaps", "False"},
    {"D3D12Drv.D3D12RenderDevice", "UseVSync", "False"},
    {"D3D12Drv.D3D12RenderDevice", "MultiSamples", "1"},
    {"D3D12Drv.D3D12RenderDevice", "Anisotropy", "1"},
    {"D3D12Drv.D3D12RenderDevice", "RayTracedShadows", "False"},
    {"D3D12Drv.D3D12RenderDevice", "RayTracedAO", "False"},
    {"D3D12Drv.D3D12RenderDevice", "RayTracedSoftShadows", "False"},
    {"D3D12Drv.D3D12RenderDevice", "RayTracedBounce", "2"},
    {"D3D12Drv.D3D12RenderDevice", "UnclampedLightMaps", "False"},
};

// Every save file in the save folder ("Save3.tqs" is slot 3) gets the name "Saved game"
// where its slot has none.
void NameSaveSlots()
{
    const TArray<FString> Files = GFileManager->FindFiles("..\\Save\\*.tqs", 1, 0);
    for (int32_t i = 0; i < Files.Num(); i++)
    {
        // Skips the four characters of "Save" and reads the digits up to the dot: "Save12.tqs"
        // leaves "12.tqs", slot 12. The length test keeps the pointer inside shorter names, which
        // count as slot 0.
        const int32_t Slot = appAtoi(Files(i).Len() > 4 ? *Files(i) + 4 : "");
        char Key[64];
        appSprintf(Key, "SlotNames[%i]", Slot);
        if (!*GConfig->GetStr("TarvexShare.TarvexSlotMenu", Key, "user"))
            GConfig->SetString("TarvexShare.TarvexSlotMenu", Key, "Saved game", "user");
    }
}

// The comparison ignores case, and a setting that matches no known device, an empty one included,
// gets the default.
void ReplaceUnknownRenderDevice(const char* Key)
{
    const FString Device = GConfig->GetStr(ENGINE_SECTION, Key);
    for (const char* Known : KNOWN_RENDER_DEVICES)
    {
        if (appStricmp(*Device, Known) == 0)
            return;
    }
    GLog->Logf(NAME_Init, "%s: %s in place of %s", Key, DEFAULT_RENDER_DEVICE, *Device);
    GConfig->SetString(ENGINE_SECTION, Key, DEFAULT_RENDER_DEVICE);
}

void WriteClientDefaults()
{
    ReplaceUnknownRenderDevice("GameRenderDevice");
    ReplaceUnknownRenderDevice("WindowedRenderDevice");
    if (ParseParam(appCmdLine(), "changevideo") && !GTestHarness.bActive)
        AskForRenderDevice();
    for (const FDefaultSetting& Setting : CLIENT_DEFAULTS)
    {
        FString Ignored;
        // Only the result counts, not the text read: a key that is there keeps the player's value.
        if (!GConfig->GetString(Setting.Section, Setting.Key, Ignored))
            GConfig->SetString(Setting.Section, Setting.Key, Setting.Value);
    }
    // F12 gets its binding only while it has none, so a player's own binding stays.
    if (!*GConfig->GetStr("Engine.Input", "F12", "User"))
        GConfig->SetString("Engine.Input", "F12", "Metrics", "User");
}

// Whether this run made the marker, which it alone may then remove before an orderly exit.
bool GMadeRunningMarker = false;

// An empty file; a marker that cannot be made is not reported. The run holds a lock on it, so
// that a later start in this folder tells a live run's marker from one that a crash left.
void CreateRunningMarker(bool WasThere)
{
    delete GFileManager->CreateFileWriter(RUNNING_INI, 0, GNull);
    // The file exists by now in either case, so only the caller's earlier look can tell a new
    // marker from one that was already there. The size test leaves the flag off when the file
    // could not be made.
    GMadeRunningMarker = !WasThere && GFileManager->FileSize(RUNNING_INI) >= 0;
    appHoldFileLock(RUNNING_INI);
}
}

// Does nothing when the marker was there before this run. Clearing the flag makes a second call
// harmless.
void ReleaseRunningMarker()
{
    if (GMadeRunningMarker)
        RemoveRunningMarker();
    GMadeRunningMarker = false;
}

// Unlike ReleaseRunningMarker, this doesn't ask who made the marker, only whether another run
// holds it. This run's own lock is dropped in both cases.
void RemoveRunningMarker()
{
    if (!appIsFileLockedElsewhere(RUNNING_INI))
        GFileManager->Delete(RUNNING_INI, 0, 0);
    appDropFileLock(RUNNING_INI);
}

// The ini names the class, which must derive from UEngine for the cast to hold. A null class stops
// at the check, whatever LoadFlags say. For a game engine, Init also enters the first map, so this
// returns with a level loaded.
UEngine* StartConfiguredEngine(UClass* Base, uint32_t LoadFlags)
{
    UClass* Class = UObject::LoadClass(Base, nullptr, "ini:Engine.Engine.GameEngine", nullptr, LoadFlags, nullptr);
    check(Class);
    check(Class->IsChildOf(UEngine::StaticClass()));
    auto* Engine = static_cast<UEngine*>(
        UObject::ConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    Engine->Init();
    return Engine;
}

UEngine* InitEngine()
{
    const double StartTime = appSeconds();
    // Must be read before CreateRunningMarker, which makes the file itself.
    const bool MarkerWasThere = GFileManager->FileSize(RUNNING_INI) >= 0;
    if (MarkerWasThere && appIsFileLockedElsewhere(RUNNING_INI))
        GLog->Log(NAME_Init, "Another run of the program is going on in this folder (it holds Running.ini)");
    else if (MarkerWasThere)
        GLog->Log(NAME_Init, "The last run didn't exit cleanly (Running.ini is still there)");
    int32_t FirstRun = 0;
    GConfig->GetInt("FirstRun", "FirstRun", FirstRun);
    if (ParseParam(appCmdLine(), "FirstRun"))
        FirstRun = 0;
    if (FirstRun < NAME_SLOTS_BELOW)
        NameSaveSlots();
    // Has to come before the engine starts, since its Init picks classes from the same
    // configuration. The editor and dedicated servers leave these settings alone.
    if (!GIsEditor && GIsClient)
        WriteClientDefaults();
    // Made before the engine starts, so a crash during start-up or the first map load leaves the
    // marker behind too.
    CreateRunningMarker(MarkerWasThere);
    // Never lowers a stored number: 0 becomes 338, while 400 would stay 400.
    GConfig->SetInt("FirstRun", "FirstRun", std::max(FirstRun, FIRST_RUN_DONE));
    UEngine* Engine = StartConfiguredEngine(UGameEngine::StaticClass(), LOAD_FatalOnFail);
    GLog->Logf("Startup time: %f seconds", appSeconds() - StartTime);
    return Engine;
}
