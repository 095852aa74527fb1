// Helpers shared by the object system's sources.
#pragma once

#include <initializer_list>

#include "CoreTypes.h"

class UObject;
class ULinkerLoad;

// A localised Core error ("Errors" section) filled with its texts, in a rotating static buffer.
const char* LocalizeCoreError(const char* Key, std::initializer_list<const char*> Args);
