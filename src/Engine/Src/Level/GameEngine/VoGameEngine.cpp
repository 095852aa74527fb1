// The game engine's start, shutdown and small operations: progress lines, the mouse, client
// travel requests, level-change notices and the play actors of the viewports.
#include "VoEngine.h"

#include <iterator>

#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoChallengeResponse.h"
#include "VoClientClasses.h"
#include "VoCmdLine.h"
#include "VoEngineEvents.h"
#include "VoFrameTimeStats.h"
#include "VoGameEnginePending.h"
#include "VoGameEnginePrivate.h"
#include "VoHeldLogEcho.h"
#include "VoNetClasses.h"
#include "VoLevel.h"
#include "VoLinker.h"
#include "VoLocalizeFallback.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoPackage.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

int32_t UGameEngine::PostLoadFrames = 0;
double UGameEngine::SaveDuration = 0.0;
// A window starts with the mouse free, as though released: with CaptureMouse on, the first tick
// that wants it captured captures it, once the window has the focus.
int32_t UGameEngine::MouseReleased = 1;

namespace
{
constexpr int32_t START_URL_SIZE = 4096;
// Mouse button codes of MouseDelta: the first button went down, the last one came up.
constexpr uint32_t MOUSE_FirstHit = 8;
constexpr uint32_t MOUSE_LastRelease = 16;

// The errors that can end a start-up, worded for a game folder whose Engine localisation file
// lacks them: what the user reads names the map and the cause, never a lookup's marker.
TLocalizeFallbackTable StartupErrorTexts("Engine", {
    {"Errors", "FailedBrowse", "Failed to enter %s: %s"},
    {"Errors", "InvalidUrl", "Invalid URL: %s"},
    {"Errors", "InvalidLink", "Invalid link: %s"},
    {"Errors", "ServerOpen", "Servers cannot open network URLs"},
    {"Errors", "ServerListen", "Server cannot listen: %s"},
    {"Errors", "LoadPlayerClass", "Failed to load the player class"},
});

template<class T> T* ConstructConfigured(const char* ClassKey)
{
    UClass* Class = UObject::LoadClass(T::StaticClass(), nullptr, ClassKey, nullptr, LOAD_FatalOnFail, nullptr);
    return static_cast<T*>(
        UObject::ConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
}

// The start URL's token of a command line: its first one, the next one after "SERVER".
FString StartToken(const char* Stream)
{
    char Token[START_URL_SIZE] = {};
    if (ParseToken(Stream, Token, sizeof(Token), 0) && appStricmp(Token, "SERVER") == 0)
        ParseToken(Stream, Token, sizeof(Token), 0);
    return FString(Token);
}

// The start URL's text; the default local map without one or for a switch. A URL too long for
// the command line was left out of it: the game would start another map than the one asked
// for, so the start ends, saying why.
FString StartURLText()
{
    const FString Token = StartToken(appCmdLine());
    if (GCmdLineArgumentsLeftOut)
    {
        const FString Given = StartToken(appWholeCmdLine());
        if (appStrcmp(*Given, *Token) != 0)
            appErrorf("The start URL (%i characters) is too long: the command line holds at most %i characters",
                      Given.Len(), CMD_LINE_SIZE - 1);
    }
    if (!Token.Len() || Token(0) == '-')
        return FTravelURL::DefaultLocalMap;
    return Token;
}
}

int32_t UEngine::ChallengeResponse(int32_t Challenge)
{
    return ::ChallengeResponse(Challenge);
}

void UGameEngine::Init()
{
    check(sizeof(*this) == GetClass()->GetPropertiesSize());
    UEngine::Init();
    GLevel = nullptr;
    if (GIsClient)
    {
        Client = ConstructConfigured<UClient>("ini:Engine.Engine.ViewportManager");
        Client->Init(this);
        Render = ConstructConfigured<URenderBase>("ini:Engine.Engine.Render");
        Render->Init(this);
        FString Error;
        FHeldLogEcho Held;
        if (!LoadMap(FTravelURL("Entry"), nullptr, nullptr, Error))
            appErrorf(LocalizeError("FailedBrowse", "Engine"), "Entry", *Error);
        Held.Release();
        std::swap(GLevel, GEntry);
    }
    FTravelURL DefaultURL;
    DefaultURL.LoadOptions("StandardPlayer", "User");
    const FString StartText = StartURLText();
    const FTravelURL StartURL(&DefaultURL, *StartText, TRAVEL_KeepOptions);
    if (!StartURL.Valid)
        appErrorf(LocalizeError("InvalidUrl", "Engine"), *StartText);
    FString Error;
    FHeldLogEcho Held;
    if (!Browse(StartURL, nullptr, Error))
    {
        const bool Fallback = !Error.Len() && StartText != FTravelURL::DefaultLocalMap;
        if (!Fallback ||
            !Browse(FTravelURL(&DefaultURL, *FTravelURL::DefaultLocalMap, TRAVEL_KeepOptions), nullptr, Error))
            appErrorf(LocalizeError("FailedBrowse", "Engine"), *StartText, *Error);
    }
    Held.Release();
    if (GIsClient)
    {
        UInput::StaticInitInput();
        UViewport* Viewport = Client->NewViewport(NAME_None);
        Viewport->Console = ConstructConfigured<UConsole>("ini:Engine.Engine.Console");
        Viewport->Console->Init(Viewport);
        if (!GLevel->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, StartURL, Error))
            appErrorf("%s", *Error);
        Viewport->Input->Init(Viewport);
        Viewport->OpenWindow(nullptr, 0, -1, -1, -1, -1);
        InitAudio();
        if (Audio)
            Audio->SetViewport(Viewport);
    }
    GLog->Log(NAME_Init, "Game engine initialized");
}

void UGameEngine::Destroy()
{
    if (GPendingLevel)
        CancelPending();
    ForgetKeptBrowse();
    ForgetKeptSave();
    GLevel = nullptr;
    GFrameTimeStats.EndMap();
    GLog->Log(NAME_Exit, "Game engine shut down");
    UEngine::Destroy();
}

void UGameEngine::Serialize(FArchive& Ar)
{
    UEngine::Serialize(Ar);
    Ar << GLevel << GEntry << GPendingLevel;
}

void UGameEngine::SetProgress(const char* Str1, const char* Str2, float Seconds)
{
    if (!Client || !Client->Viewports.Num() || !Client->Viewports(0)->Actor)
        return;
    APlayerPawn* Actor = Client->Viewports(0)->Actor;
    if (Seconds == -1.0f)
        Actor->CallEvent(Actor->FindFunctionOrFail(ENGINE_ShowUpgradeMenu), nullptr);
    Actor->ProgressMessage[0] = Str1;
    Actor->ProgressMessage[1] = Str2;
    for (size_t Line = 2; Line < std::size(Actor->ProgressMessage); Line++)
        Actor->ProgressMessage[Line] = FString();
    ForgetHeldFailure();
    Actor->ProgressColor = FVector(255.0f, 255.0f, 255.0f);
    Actor->ProgressTimeOut = Actor->Level->TimeSeconds + Seconds;
}

void UGameEngine::MouseDelta(UViewport* Viewport, uint32_t Buttons, float, float)
{
    if ((Buttons & MOUSE_FirstHit) && Client && Client->Viewports.Num() == 1 && GLevel &&
        !Viewport->IsFullscreen() && !GLevel->GetLevelInfo()->Pauser.Len() &&
        !(Viewport->Actor && Viewport->Actor->bShowMenu) && !(Viewport->MouseFlags & UViewport::MOUSE_ShowCursor))
    {
        Viewport->SetMouseCapture(1, 1, 1);
        return;
    }
    if ((Buttons & MOUSE_LastRelease) && Client && !Client->CaptureMouse)
        Viewport->SetMouseCapture(0, 0, 0);
}

void UGameEngine::MousePosition(UViewport* Viewport, uint32_t, float X, float Y)
{
    if (!Viewport)
        return;
    Viewport->PointerX = static_cast<int32_t>(X);
    Viewport->PointerY = static_cast<int32_t>(Y);
}

void UGameEngine::SetClientTravel(UPlayer* Player, const char* URL, UBOOL bItems, ETravelType TravelType)
{
    check(Player);
    auto* Viewport = Cast<UViewport>(Player);
    if (!Viewport)
        appErrorf("Cast of %s to %s failed", Player->GetName(), UViewport::StaticClass()->GetName());
    Viewport->TravelURL = URL;
    Viewport->TravelType = TravelType;
    Viewport->bTravelItems = bItems;
}

void UGameEngine::NotifyLevelChange()
{
    if (!Client || !Client->Viewports.Num() || !Client->Viewports(0)->Console)
        return;
    UConsole* Console = Client->Viewports(0)->Console;
    Console->CallEvent(Console->FindFunctionOrFail(FName("NotifyLevelChange")), nullptr);
}

void UGameEngine::CancelPending()
{
    if (!GPendingLevel)
        return;
    delete GPendingLevel;
    GPendingLevel = nullptr;
}

void UGameEngine::SpawnViewportActors(ULevel* Level, const FTravelURL& URL)
{
    for (int32_t i = 0; i < Client->Viewports.Num(); i++)
    {
        UViewport* Viewport = Client->Viewports(i);
        GLog->Logf(NAME_Log, "Spawning new actor for Viewport %s", Viewport->GetName());
        FString Error;
        if (!Level->SpawnPlayActor(Viewport, ROLE_SimulatedProxy, URL, Error))
            appErrorf("%s", *Error);
    }
}
