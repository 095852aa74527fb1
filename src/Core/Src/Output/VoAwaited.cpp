/*
 * Logs a warning on the first call per caller's flag; later calls return silently.
 */
#include "VoAwaited.h"

#include "CoreGlobals.h"
#include "VoOutputDevice.h"

void appAnnounceAwaited(bool& Announced, const char* Step)
{
    if (Announced)
        return;
    Announced = true;
    GLog->Logf(NAME_Warning, "%s is not built yet: it does nothing", Step);
}
