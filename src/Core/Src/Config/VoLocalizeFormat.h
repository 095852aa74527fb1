// Filling in localised message texts.
//
// A localised text comes from a file outside the program, so it is never handed to printf
// as a format: only its "%s" conversions are filled, in order, from the given texts. "%%" is
// a percent sign; any other conversion, or a "%s" beyond the given texts, stays as written.
#pragma once

#include <initializer_list>

#include "CoreTypes.h"

// Into Buffer of Size bytes, cut to fit and always terminated; returns Buffer.
char* appFormatLocalized(char* Buffer, int32_t Size, const char* Text, std::initializer_list<const char*> Args);
