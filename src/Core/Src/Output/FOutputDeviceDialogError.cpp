#include "FOutputDeviceDialogError.h"

#include <cstdio>

#include "Config/VoLocalize.h"
#include "CoreGlobals.h"
#include "Platform/VoMessageBox.h"
#include "VoConfig.h"
#include "VoInit.h"
#include "VoObjBas.h"
#include "VoText.h"

void FOutputDeviceDialogError::Serialize(const char* Msg, FName Event)
{
    if (GIsCriticalError)
    {
        GLog->Logf(NAME_Critical, "Error reentered: %s", Msg);
    }
    else
    {
        BeginError(Msg, Event);
        if (GIsGuarded)
            throw 1;
        HandleError();
    }
    if (GIsGuarded)
        throw 1;
    appRequestExit(1);
}

// The terminal's echo of the log ends here: the error's text reaches standard error in
// HandleError, and once is enough.
void FOutputDeviceDialogError::BeginError(const char* Msg, FName Event)
{
    GLogHook = nullptr;
    GIsCriticalError = 1;
    ErrorType = Event;
    GLog->Log(NAME_Critical, "appError called:");
    GLog->Logf(NAME_Critical, "%s", Msg);
    UObject::StaticShutdownAfterError();
    appStrncpy(GErrorHist, Msg, ERROR_HIST_SIZE);
    ErrorPos = appStrlen(GErrorHist);
}

namespace
{
const char StartupErrorTitle[] = "Critical Error At Startup";

// A game folder without Window.int still gets an English title, never the lookup's marker.
const FLocalizeFallbackText WindowErrorTexts[] = {{"Errors", "Critical", StartupErrorTitle}};
TLocalizeFallbackTable WindowTexts("Window", WindowErrorTexts);

const char* CriticalErrorTitle()
{
    return GConfig ? LocalizeError("Critical", "Window") : StartupErrorTitle;
}
} // namespace

// Runs after an error unwound anything at all, so nothing may escape from here: main must
// always reach its return.
void FOutputDeviceDialogError::HandleError()
{
    try
    {
        GIsGuarded = 0;
        GIsRunning = 0;
        GIsCriticalError = 1;
        GLogHook = nullptr;
        UObject::StaticShutdownAfterError();
        GErrorHist[ErrorType == NAME_FriendlyError ? ErrorPos : ERROR_HIST_SIZE - 1] = 0;
        // Standard error stands in for the box on every run, a server's too: the log file may not
        // be on screen, and without a display no box can be shown. The text may quote a package
        // or a peer, so it reaches the terminal escaped as the log's lines do.
        FString Escaped;
        std::fprintf(stderr, "%s: %s\n", CriticalErrorTitle(), appEscapeControls(GErrorHist, Escaped));
        std::fflush(stderr);
        if (GIsClient || GIsEditor || !GIsStarted)
            appMessageBox(1, CriticalErrorTitle(), GErrorHist);
    }
    catch (...)
    {
    }
}
