#include <signal.h>
#include <unistd.h>

#include <cstdlib>

#include "CoreGlobals.h"
#include "VoInit.h"
#include "VoOutputDevice.h"

void appRequestExit(UBOOL Force)
{
    GLog->Logf("appRequestExit(%i)", static_cast<int32_t>(Force));
    if (Force)
        std::exit(1);
    GIsRequestingExit = 1;
}

// Runs asynchronously: it only stores the flag or ends the process, without the static
// destruction that exit would run in the middle of whatever the main thread was doing.
static void appInterruptHandler(int)
{
    if (GIsRequestingExit)
        _exit(1);
    GIsRequestingExit = 1;
}

// sigaction keeps the handler installed for the next signal.
void appInstallInterruptHandler()
{
    struct sigaction Action{};
    Action.sa_handler = appInterruptHandler;
    Action.sa_flags = SA_RESTART;
    sigemptyset(&Action.sa_mask);
    sigaction(SIGINT, &Action, nullptr);
}
