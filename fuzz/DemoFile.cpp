// Demo files: each input is a demo file, served from memory, played back as the console's
// DEMOPLAY does, twice: frame-based, and "timebased" with "noframecap". The demo's pending level
// replays the recorded login; a welcome whose packages are here loads the map (the fixture
// game's TestMap, whose packages TARVEX_FUZZ_PACKAGES names), and the level then plays the rest
// for a bounded number of ticks: actor channels spawning and moving actors, remote calls, the
// viewer attached to a client's viewport of the target's own (the map needs the test package's
// natives, which the target links). A damaged file must end the playback as an error, never as
// a crash, a hang or a fatal error. The harness's fixed clock is on, so no record waits for real
// time.
#include "FuzzSupport.h"
#include "FixtureGame.h"

#include "CoreGlobals.h"
#include "VoClassRegistration.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPackage.h"

namespace
{
char GDemoFuzzPackage[] = "DemoFuzz";
constexpr float TICK_SECONDS = 0.05f;
constexpr int32_t PENDING_TICKS = 64;
constexpr int32_t LEVEL_TICKS = 64;
} // namespace

// A viewport without a window: the viewer a playback attaches takes it.
class UFuzzViewport : public UViewport
{
    DECLARE_CLASS(UFuzzViewport, UViewport)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UBOOL IsFullscreen() override { return 0; }
    UBOOL ResizeViewport(uint32_t, int32_t, int32_t, int32_t) override { return 1; }
    void SetMouseCursor() override {}
    void UpdateWindowTitle() override {}
    void OpenWindow(void*, UBOOL, int32_t, int32_t, int32_t, int32_t) override {}
    void CloseWindow() override {}
    void UpdateInput(UBOOL) override {}
    void* GetWindow() override { return nullptr; }
    void SetMouseCapture(UBOOL, UBOOL, UBOOL) override {}
    void Repaint(UBOOL) override {}
};
VO_CLASS_SCHEMA_OF(UFuzzViewport, VO_NO_PROPERTIES)

// A client that draws nothing.
class UFuzzClient : public UClient
{
    DECLARE_CLASS(UFuzzClient, UClient)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    void Tick() override {}
    UViewport* NewViewport(FName Name) override
    {
        return static_cast<UViewport*>(ConstructObject(UFuzzViewport::StaticClass(), this, Name, 0, nullptr, GError));
    }
};
VO_CLASS_SCHEMA_OF(UFuzzClient, VO_NO_PROPERTIES)

VO_IMPLEMENT_CLASS(GDemoFuzzPackage, UFuzzViewport, UViewport, 0, UClient, System, Default)
VO_IMPLEMENT_CLASS(GDemoFuzzPackage, UFuzzClient, UClient, 0, UObject, System, Default)

namespace
{
UGameEngine* GEngine = nullptr;
// The client whose viewport a playback's viewer takes: the engine's while the level plays, none
// while a map loads (a map load would spawn the viewport's own player).
UClient* Client = nullptr;

void StartGame()
{
    GEngine = StartFixtureGame();
    Client = static_cast<UClient*>(UObject::ConstructObject(
        UFuzzClient::StaticClass(), UObject::GetTransientPackage(), FName("FuzzClient"), 0, nullptr, GError));
    UObject::AddRootObject(Client);
    Client->Init(GEngine);
    Client->GameDetail = 1; // full detail: no actor of the map is ghosted
    UViewport* Viewport = Client->NewViewport(FName("FuzzViewport"));
    Viewport->Input->Init(Viewport);
}

// One playback of the served file: the pending level replays the login; a welcome that names
// the map loads it, and the level plays the rest with the demo driver. Travels the level asks
// for are dropped.
void Play(const std::string& File, bool TimeBased)
{
    FTravelURL URL;
    URL.Map = File.c_str();
    if (TimeBased)
    {
        URL.Options.AddItem(FString("timebased"));
        URL.Options.AddItem(FString("noframecap"));
    }
    UDemoPlayPendingLevel* Pending = UDemoPlayPendingLevel::Create(GEngine, URL);
    GEngine->GPendingLevel = Pending; // the engine holds it for the collector
    GEngine->Client = Client;
    for (int32_t i = 0; Pending->DemoRecDriver && i < PENDING_TICKS && !Pending->FailureText.Len() &&
                        !Pending->LoginSucceeded;
         i++)
        Pending->Tick(TICK_SECONDS);
    GEngine->Client = nullptr;
    ULevel* Level = nullptr;
    if (Pending->LoginSucceeded && !Pending->FailureText.Len())
    {
        FString Error;
        const FTravelURL MapURL = Pending->URL;
        Level = GEngine->LoadMap(MapURL, nullptr, nullptr, Error);
    }
    if (Level)
    {
        Level->DemoRecDriver = Pending->DemoRecDriver;
        Level->DemoRecDriver->Notify = Level;
        Pending->DemoRecDriver = nullptr;
        GEngine->Client = Client;
        for (int32_t i = 0; Level->DemoRecDriver && i < LEVEL_TICKS; i++)
            Level->Tick(TICKTYPE_All, TICK_SECONDS);
        GEngine->Client = nullptr;
        delete Level->DemoRecDriver;
        Level->DemoRecDriver = nullptr;
    }
    GEngine->CancelPending();
    Client->Viewports(0)->TravelURL = FString();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzNetwork();
    GFixedClockOn = 1;
    StartGame();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string File = ServeFuzzFile("Fuzz.dem", Data, Size);
    Play(File, false);
    Play(File, true);
    return 0;
}
