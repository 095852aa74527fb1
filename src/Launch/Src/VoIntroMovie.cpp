/*
 * Decides from the leftover run marker, the command line and the test harness whether an intro is
 * due, and plays it. Ask only after the harness has parsed its options.
 */
#include "VoIntroMovie.h"

#include "CoreGlobals.h"
#include "VoEngineStart.h"
#include "VoFile.h"
#include "VoMovie.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoTestHarness.h"

UBOOL WantsIntroMovie(const char* CmdLine)
{
    return GFileManager->FileSize(RUNNING_INI) < 0 && !ParseParam(CmdLine, "LOG") && !ParseParam(CmdLine, "server") &&
           !GTestHarness.bActive;
}

void PlayIntroMovie()
{
    // A missing movie is skipped silently.
    const FString Path = FString(appBaseDir()) + "..\\movies\\intro.avi";
    if (GFileManager->FileSize(*Path) >= 0)
        appPlayMovie(*Path);
}
