// Localised texts: asked for by section, key and package, from the package's localisation
// file of the current language, then from the built-in fallback records (Config/VoLocalize.h
// inside the Core). Before start-up every lookup yields its key; a text found nowhere is
// logged under Localization and reads as "<?int?Package.Section.Key?>", or as the empty text
// for an optional lookup. Results lie in rotating static buffers: each stays valid for the
// next 255 such results. Main thread only.
#pragma once

#include "CoreTypes.h"

// LangExt null means the current language.
const char* Localize(const char* Section, const char* Key, const char* Package, const char* LangExt = nullptr,
                     UBOOL Optional = 0);
// Localize in the sections "Errors", "General", "Progress" and "Query".
const char* LocalizeError(const char* Key, const char* Package, const char* LangExt = nullptr);
const char* LocalizeGeneral(const char* Key, const char* Package, const char* LangExt = nullptr);
const char* LocalizeProgress(const char* Key, const char* Package, const char* LangExt = nullptr);
const char* LocalizeQuery(const char* Key, const char* Package, const char* LangExt = nullptr);
