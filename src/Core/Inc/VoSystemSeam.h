// SEAM: the object system's steps of Core start-up and shutdown, until the object system is
// built.
//
// appInit will start the object system (`UObject::InitObjectSubsystem`) and appPreExit shut
// it down (`UObject::ExitObjectSubsystem`); there is nothing to start or stop before it
// exists. The platform start will create the system object `GSys`, whose settings are the
// configuration properties of the section "Core.System" in the main ini, and flag the log
// categories of its "Suppress" setting. Until then the settings are read here straight from
// that section (an array setting is one line per element under the same key): the package
// search's "Paths", "CachePath" and "CacheExt" into its own seam, "PurgeCacheDays" kept
// here. When the object system lands, the callers call it and this file goes.
#pragma once

#include "CoreTypes.h"

namespace Seam
{
inline void InitObjectSubsystem() {}
inline void ExitObjectSubsystem() {}

// Reads the system settings and flags the "Suppress" categories with RF_Suppress.
void CreateSystemObject();

// The setting "PurgeCacheDays" (0 until CreateSystemObject has read it).
int32_t SystemPurgeCacheDays();
}
