// Basic types shared by every module.
//
// Program text is 8-bit Windows-1252 (`char`); text stored 16 bits wide is `char16_t`.
// `wchar_t` is never used. Widths are always explicit: `long` is 8 bytes here.
#pragma once

#include <cstddef>
#include <cstdint>

// A 32-bit boolean: the stored form of every flag and yes/no result of the system.
using UBOOL = uint32_t;

// "No index": the end of a chain, an element not found.
inline constexpr int32_t INDEX_NONE = -1;

// printf-style checking of format arguments.
#define VO_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
