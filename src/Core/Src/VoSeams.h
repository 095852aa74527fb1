// Seams to Core services that are not built yet, private to the Core sources that need them.
//
// Each stands exactly where its real call goes and does what that service does at this
// stage: no object system, no configuration cache, no localisation files. When a service
// lands, its callers call it directly and its entry here goes.
#pragma once

#include "VoObjBas.h"
#include "VoOutputDevice.h"

namespace Seam
{
// UObject::StaticShutdownAfterError.
inline void StaticShutdownAfterError()
{
    UObject::StaticShutdownAfterError();
}

// Whether GConfig, the configuration cache, exists.
inline bool ConfigExists() { return false; }

// LocalizeError and LocalizeGeneral: before the configuration cache exists a lookup yields
// its key.
inline const char* LocalizeError(const char* Key, const char* /*Package*/) { return Key; }
inline const char* LocalizeGeneral(const char* Key, const char* /*Package*/) { return Key; }
}
