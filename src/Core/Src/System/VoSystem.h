// The work of the process-level subsystem: the system's console commands and the purge of
// the package cache, driven by the system settings of section "Core.System".
#pragma once

#include "CoreTypes.h"

class FOutputDevice;

// MEMSTAT, CONFIGHASH, EXIT or QUIT, RELAUNCH parameters, DEBUG CRASH, DEBUG GPF, DEBUG
// RECURSE, DEBUG EATMEM; each word matched whole and without case. 1 when handled. The last
// three exist to exercise the crash handling and end the process abnormally.
UBOOL appSystemExec(const char* Cmd, FOutputDevice& Ar);

// Deletes every temporary file (".tmp") in the cache folder and, when "PurgeCacheDays" is
// not 0, every cache file more than that many whole days old.
void appPurgeCache();
