// Helpers shared by the object system's sources, and its seams to the package linker.
#pragma once

#include <initializer_list>

#include "CoreTypes.h"

class UObject;
class ULinkerLoad;

// A localised Core error ("Errors" section) filled with its texts, in a rotating static buffer.
const char* LocalizeCoreError(const char* Key, std::initializer_list<const char*> Args);

namespace Seam
{
// ULinkerLoad's export map: clears the object of export LinkerIndex, which must hold Object.
// No linker exists until the package loader is built, so an object never has one to leave.
void DetachFromLinkerExport(ULinkerLoad* Linker, int32_t LinkerIndex, UObject* Object);
}
