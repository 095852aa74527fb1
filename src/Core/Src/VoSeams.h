// Seams to Core services that are not built yet, private to the Core sources that need them.
//
// Each stands exactly where its real call goes and does what that service does at this
// stage: no object system, no configuration cache, no localisation files. When a service
// lands, its callers call it directly and its entry here goes.
#pragma once

#include <cstdlib>

#include "VoOutputDevice.h"

namespace Seam
{
// UObject::StaticShutdownAfterError: without an object system there is nothing to shut down.
inline void StaticShutdownAfterError() {}

// appRequestExit(1): logs the request and ends the process with exit code 1; static
// destruction still runs.
[[noreturn]] inline void appRequestForcedExit()
{
    GLog->Logf("appRequestExit(%i)", 1);
    std::exit(1);
}

// Whether GConfig, the configuration cache, exists.
inline bool ConfigExists() { return false; }

// LocalizeError and LocalizeGeneral: before the configuration cache exists a lookup yields
// its key.
inline const char* LocalizeError(const char* Key, const char* /*Package*/) { return Key; }
inline const char* LocalizeGeneral(const char* Key, const char* /*Package*/) { return Key; }

// appBaseDir and appProgramName of the platform services, for the log file's name
// (VoProgramSeam.cpp): the executable's folder with a trailing separator, and its file name
// cut at the first '.'.
const char* appBaseDir();
const char* appProgramName();
}
