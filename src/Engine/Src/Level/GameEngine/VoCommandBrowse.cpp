// The change of level that a console command asks for (OPEN, START, DISCONNECT, RECONNECT):
// at once when nothing runs that it could free, else after the level ticks of the frame.
//
// A browse frees the current level. Script that asks for one by console command (an actor's
// state code, a timer, a touch, a native it calls, a game info's script behind SERVERTRAVEL)
// runs inside the level's tick or inside another native of the level, which go on using the
// level and the actor once the command returns. Such a browse is kept and carried out by the
// engine's tick once its levels have ticked, where client travel is carried out too; it loads
// the same map with the same log lines and keeps the same URL. The last one asked for in a
// frame wins, as with client travel.
#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoGameEnginePrivate.h"
#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoScript.h"

namespace
{
struct FKeptBrowse
{
    FTravelURL URL;
    const char* FailureFormat; // the command's failure line, "%s" the error text
};
FKeptBrowse* GKeptBrowse = nullptr;

bool IsTicking(const ULevel* Level)
{
    return Level && Level->bTicking;
}

void BrowseNow(UGameEngine* Engine, const FTravelURL& URL, const char* FailureFormat, FOutputDevice& Ar)
{
    FString Error;
    if (!Engine->Browse(URL, nullptr, Error) && Error.Len())
        Ar.Logf(FailureFormat, *Error);
}
}

UBOOL IsLevelInUse(const UGameEngine* Engine)
{
    const UClient* Client = Engine->Client;
    const APlayerPawn* Viewer = Client && Client->Viewports.Num() ? Client->Viewports(0)->Actor : nullptr;
    return GScriptEntryDepth > 0 || IsTicking(Engine->GLevel) || IsTicking(Engine->GEntry) ||
           (Viewer && IsTicking(Viewer->XLevel));
}

UBOOL CanReturnToEntry(const UGameEngine* Engine)
{
    return Engine->GEntry && Engine->Client && Engine->Client->Viewports.Num();
}

void BrowseForCommand(UGameEngine* Engine, const FTravelURL& URL, const char* FailureFormat, FOutputDevice& Ar)
{
    if (!IsLevelInUse(Engine))
    {
        BrowseNow(Engine, URL, FailureFormat, Ar);
        return;
    }
    ForgetKeptBrowse();
    GKeptBrowse = new FKeptBrowse{URL, FailureFormat};
}

void CarryOutKeptBrowse(UGameEngine* Engine)
{
    if (!GKeptBrowse)
        return;
    const FKeptBrowse Kept = *GKeptBrowse;
    // Forgotten first: a browse that the new level's begin-play asks for waits for the next frame.
    ForgetKeptBrowse();
    // The asker's output went with its command: a failure is logged.
    BrowseNow(Engine, Kept.URL, Kept.FailureFormat, *GLog);
}

void ForgetKeptBrowse()
{
    delete GKeptBrowse;
    GKeptBrowse = nullptr;
}
