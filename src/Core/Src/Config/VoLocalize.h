// The built-in texts of the localisation lookup (Inc/VoLocalizeText.h) and the search for
// package files.
#pragma once

#include "CoreTypes.h"
#include "VoLocalizeFallback.h"
#include "VoLocalizedText.h"

struct FGuid;

// The localised caption of a class given as "Package.Class" (key "ClassCaption" in the
// class's section); a text without a '.' is returned as it is.
const char* GetClassCaption(const char* ClassPath);
