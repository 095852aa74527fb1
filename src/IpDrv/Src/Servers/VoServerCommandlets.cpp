// The two server commandlets: each runs its server on the console until the operator's Q.
// Their lines go to the feedback device; the ini file is the first token of the parameters.
#include "CoreGlobals.h"
#include "Servers/VoServers.h"
#include "VoIpDrvClasses.h"

int32_t UMasterServerCommandlet::Main(const char* Parms)
{
    FSocketTransport Transport;
    FMasterServer Server(Transport, *GWarn);
    Server.Start(*ServerIniName(Parms, "MasterServer.ini"));
    while (!IsQuitKey(PollConsoleKey()))
        Server.Step();
    Server.Finish();
    return 1;
}

int32_t UUpdateServerCommandlet::Main(const char* Parms)
{
    FSocketTransport Transport;
    FUpdateServer Server(Transport, *GWarn);
    Server.Start(*ServerIniName(Parms, "UpdateServer.ini"));
    while (Server.Step(PollConsoleKey()))
    {
    }
    Server.Finish();
    return 1;
}
