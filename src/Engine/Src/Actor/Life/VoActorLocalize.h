// The package names of the localisation files that script and level designers name: a file of
// the folder "..\int\" given by its base name.
#pragma once

#include "VoTemplate.h"

// "..\int\" + Base, or the empty text when that is longer than MaxLength characters: a name
// that does not fit counts as no file at all, never as a cut name that reads another file.
FString IntFolderPackage(const char* Base, int32_t MaxLength);
