// Enumerations that native code declares in a class of its own, for the settings it registers
// without a script package (the client's detail levels, the audio providers).
#pragma once

#include <initializer_list>

class UClass;
class UEnum;

// A new enumeration named Name in Class, with Values in order (a value's number is its index),
// put first in the class's children.
UEnum* appDeclareNativeEnum(UClass* Class, const char* Name, std::initializer_list<const char*> Values);
