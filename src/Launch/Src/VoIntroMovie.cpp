#include "VoIntroMovie.h"

#include "CoreGlobals.h"
#include "VoEngineStart.h"
#include "VoFile.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoTestHarness.h"

namespace
{
// The movie player comes with the audio and movie subsystem; until then a movie is not shown.
void appPlayMovie(const char* Path)
{
    GLog->Logf("No movie player: %s not shown", Path);
}
}

UBOOL WantsIntroMovie(const char* CmdLine)
{
    return GFileManager->FileSize(RUNNING_INI) < 0 && !ParseParam(CmdLine, "LOG") && !ParseParam(CmdLine, "server") &&
           !GTestHarness.bActive;
}

void PlayIntroMovie()
{
    const FString Path = FString(appBaseDir()) + "..\\movies\\intro.avi";
    if (GFileManager->FileSize(*Path) >= 0)
        appPlayMovie(*Path);
}
