// The object commands' parts that live in files of their own.
#pragma once

#include "CoreTypes.h"

class FOutputDevice;

// OBJ LIST [CLASS=class] [PACKAGE=package] [INSIDE=package]: objects with their memory.
void ListObjects(const char* Str, FOutputDevice& Ar);
// GET class property: the property's value in the class's defaults.
void GetDefaultProperty(const char* Str, FOutputDevice& Ar);
// SET class property value: into every object of the class and into its defaults, saved.
void SetProperty(const char* Str, FOutputDevice& Ar);
