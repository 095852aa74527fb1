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

namespace
{
// Whether a stop signal was taken. The mark is the handler's own: an exit the game asked for
// itself must not turn the first signal into the forced one.
volatile sig_atomic_t GStopSignals = 0;

// Runs asynchronously: it only stores the flag or ends the process, without the static
// destruction that exit would run in the middle of whatever the main thread was doing.
void appStopSignalHandler(int)
{
    if (GStopSignals)
        _exit(1);
    GStopSignals = 1;
    GIsRequestingExit = 1;
}

// sigaction keeps the handler installed for the next signal.
void InstallStopHandler(int Signal)
{
    struct sigaction Action{};
    Action.sa_handler = appStopSignalHandler;
    Action.sa_flags = SA_RESTART;
    sigemptyset(&Action.sa_mask);
    sigaction(Signal, &Action, nullptr);
}

// A hang-up ignored by whoever started the process (nohup) stays ignored: that server was
// meant to outlive its terminal.
bool IsIgnored(int Signal)
{
    struct sigaction Current{};
    return sigaction(Signal, nullptr, &Current) == 0 && Current.sa_handler == SIG_IGN;
}
}

// A user's interrupt, a service manager's stop and a lost terminal all end the run in order.
void appInstallInterruptHandler()
{
    GStopSignals = 0;
    InstallStopHandler(SIGINT);
    InstallStopHandler(SIGTERM);
    if (!IsIgnored(SIGHUP))
        InstallStopHandler(SIGHUP);
}
