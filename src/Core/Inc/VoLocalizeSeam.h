// SEAM: the current language and the package search settings, until the object system and
// the system object are built.
//
// The object system will keep the current language (`UObject::GetLanguage` and
// `UObject::SetLanguage`: a file extension of at most 63 characters, "int" at start), and
// the system object `GSys` the settings "Paths", "CachePath" and "CacheExt" read from the
// main ini. Until then the localisation lookup and the package search read them here, and
// start-up code or a test may set them. When those land, their callers use them directly
// and this file goes.
#pragma once

#include "VoTemplate.h"

namespace Seam
{
const char* GetLanguage();
// Cut to 63 characters.
void SetLanguage(const char* LangExt);

// The settings of the system object that drive the package search.
struct FPackageSearchSettings
{
    TArray<FString> Paths; // search patterns: a folder, '*' and an extension
    FString CachePath;     // the package cache's folder
    FString CacheExt;      // the cache files' extension, with its dot
};
FPackageSearchSettings& PackageSearchSettings();
}
