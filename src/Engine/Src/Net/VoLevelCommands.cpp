// The level's console commands: its drivers' own first, then recording a demo of the level and
// playing one back.
#include "CoreGlobals.h"
#include "Gameplay/VoPlayerLogin.h"
#include "Net/VoLevelDrivers.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoText.h"

namespace
{
constexpr int32_t MAX_DEMO_NAME = 1024;
constexpr const char DEMO_EXTENSION[] = ".dem";

// A demo's file name ends in ".dem", in any case.
FString WithDemoExtension(const FString& Name)
{
    const int32_t Length = Name.Len();
    const int32_t ExtensionLength = sizeof(DEMO_EXTENSION) - 1;
    if (Length >= ExtensionLength && appStricmp(*Name + Length - ExtensionLength, DEMO_EXTENSION) == 0)
        return Name;
    return Name + DEMO_EXTENSION;
}

// A demo's name is a file name up to its first '?' or '#', dots and all: a URL's parse would
// take "Run.dem" for a server's host. What follows are the playback's options.
FTravelURL DemoURL(const char* Token)
{
    const char* Options = Token;
    while (*Options && *Options != '?' && *Options != '#')
        Options++;
    FTravelURL URL(nullptr, Options, TRAVEL_Fresh);
    URL.Host = "";
    URL.Map = WithDemoExtension(FString(static_cast<int32_t>(Options - Token), Token));
    URL.Valid = 1; // options alone parse as incomplete; with the name the URL is whole
    return URL;
}

// The viewer of a playback is spawned in the entry level, as a network client's is, with the
// demo's URL: a command that names no class the entry level can find is refused here, where
// the map's load would find none and end the program.
bool HasViewerClass(UGameEngine* Engine, const FTravelURL& URL)
{
    return !Engine->Client || !Engine->GEntry || FindPawnClass(*Engine->GEntry, URL, nullptr);
}

void RecordDemo(ULevel* Level, const char* Str, FOutputDevice& Ar)
{
    char Name[MAX_DEMO_NAME] = "";
    if (!ParseToken(Str, Name, sizeof(Name), 0))
    {
        Ar.Log("You must specify a filename");
        return;
    }
    FTravelURL URL;
    URL.Map = WithDemoExtension(Name);
    GLog->Logf("Attempting to record demo %s", *URL.Map);
    Level->DemoRecDriver = NewConfiguredDriver("ini:Engine.Engine.DemoRecordingDevice");
    FString Error;
    if (Level->DemoRecDriver->InitServer(Level, URL, Error))
    {
        Ar.Logf("Demo recording started to %s", *URL.Map);
        return;
    }
    Ar.Logf("Demo recording failed: %s", *Error);
    delete Level->DemoRecDriver;
    Level->DemoRecDriver = nullptr;
}

void PlayDemo(ULevel* Level, const char* Str, FOutputDevice& Ar)
{
    char Name[MAX_DEMO_NAME] = "";
    if (!ParseToken(Str, Name, sizeof(Name), 0))
    {
        Ar.Log("You must specify a filename");
        return;
    }
    FTravelURL URL = DemoURL(Name);
    GLog->Logf("Attempting to play demo %s", *URL.Map);
    UGameEngine* Engine = CastEngineToGameEngine(Level->Engine);
    Engine->CancelPending();
    UDemoPlayPendingLevel* Pending = UDemoPlayPendingLevel::Create(Engine, URL);
    if (!Pending->DemoRecDriver)
        Ar.Logf("Demo playback failed: %s", *Pending->FailureText);
    else if (!HasViewerClass(Engine, URL))
        Ar.Logf("Demo playback failed: %s", LocalizeError("LoadPlayerClass", "Engine"));
    else
    {
        Engine->GPendingLevel = Pending;
        return;
    }
    delete Pending;
}
}

UBOOL ULevel::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if ((NetDriver && NetDriver->Exec(Cmd, Ar)) || (DemoRecDriver && DemoRecDriver->Exec(Cmd, Ar)))
        return 1;
    const char* Str = Cmd;
    if (ParseCommand(Str, "DEMOREC"))
    {
        RecordDemo(this, Str, Ar);
        return 1;
    }
    if (ParseCommand(Str, "DEMOPLAY"))
    {
        PlayDemo(this, Str, Ar);
        return 1;
    }
    return 0;
}
