// Localised texts: asked for by section, key and package, from the package's localisation
// file of the current language, then from the built-in fallback records (Config/VoLocalize.h
// inside the Core). Before start-up every lookup yields its key; a text found nowhere is
// logged under Localization and reads as "<?int?Package.Section.Key?>", or as the empty text
// for an optional lookup. Results lie in rotating static buffers: each stays valid for the
// next 255 such results. Main thread only.
#pragma once

#include "CoreTypes.h"

class UClass;
class UObject;

// LangExt null means the current language.
const char* Localize(const char* Section, const char* Key, const char* Package, const char* LangExt = nullptr,
                     UBOOL Optional = 0);
// Localize in the sections "Errors", "General", "Progress" and "Query".
const char* LocalizeError(const char* Key, const char* Package, const char* LangExt = nullptr);
const char* LocalizeGeneral(const char* Key, const char* Package, const char* LangExt = nullptr);
const char* LocalizeProgress(const char* Key, const char* Package, const char* LangExt = nullptr);
const char* LocalizeQuery(const char* Key, const char* Package, const char* LangExt = nullptr);

// Fills the localised properties (CPF_Localized) of Class and its base classes in Object (of
// Class or below) from Section of Package's localisation file in the current language: each
// element's key is the property's name, "Name[i]" for a static array's, looked up quietly. A
// text found is imported through the property, a missing or empty one leaves the element.
void LocalizeProperties(UObject* Object, UClass* Class, const char* Section, const char* Package);
