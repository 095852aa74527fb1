// Text and runtime-library functions.
//
// The rest of the system never calls the C runtime for text, memory or maths: it calls these,
// which pin the semantics it relies on. Text is 8-bit Windows-1252, zero-terminated. Case
// folding touches only ASCII letters; "letters and digits" are the ASCII ones. Every function
// that writes into a caller's buffer takes the buffer's size, cuts to fit and always
// terminates (a size of 0 or less writes nothing). Counts are 32-bit signed.
// Main thread only: several functions return static buffers.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "CoreTypes.h"

class FString;

// Double-precision maths, as the runtime library computes it.
inline double appAcos(double X) { return std::acos(X); }
inline double appAsin(double X) { return std::asin(X); }
inline double appAtan(double X) { return std::atan(X); }
inline double appAtan2(double Y, double X) { return std::atan2(Y, X); }
inline double appCos(double X) { return std::cos(X); }
inline double appSin(double X) { return std::sin(X); }
inline double appTan(double X) { return std::tan(X); }
inline double appExp(double X) { return std::exp(X); }
inline double appLoge(double X) { return std::log(X); }
inline double appPow(double X, double Y) { return std::pow(X, Y); }
inline double appFmod(double X, double Y) { return std::fmod(X, Y); }
inline double appSqrt(double X) { return std::sqrt(X); }
inline UBOOL appIsNan(double X) { return std::isnan(X) ? 1 : 0; }

// The smallest integer not below Value; INT32_MIN when that is not a 32-bit integer (or NaN).
int32_t appCeil(float Value);

// Toward zero; INT32_MIN for a NaN or a value whose integer part is outside the int range: what
// the processor's truncating conversion gives, without the undefined behaviour of a C++ cast.
// A float converts to double exactly, so one form serves both.
inline int32_t appTrunc(double Value)
{
    if (!(Value > -2147483649.0 && Value < 2147483648.0))
        return INT32_MIN;
    return static_cast<int32_t>(Value);
}

// Decimal text to number. appAtoi saturates at the 32-bit limits; appAtof parses a double
// and narrows it. Text that is not a number reads as 0.
int32_t appAtoi(const char* Str);
float appAtof(const char* Str);
// Text to unsigned 32-bit in Base; a value beyond 32 bits gives 0xFFFFFFFF. End (may be
// null) receives the end of the digits.
uint32_t appStrtoul(const char* Str, char** End, int32_t Base);

// Always in line, so that a count known where they are called becomes a move or two: the
// link-time optimiser otherwise makes a copy of each for its commonest count and calls that,
// which more than doubled the time of a script event.
[[gnu::always_inline]] inline int32_t appMemcmp(const void* A, const void* B, int32_t Count)
{
    return std::memcmp(A, B, Count);
}
[[gnu::always_inline]] inline void* appMemcpy(void* Dest, const void* Src, int32_t Count)
{
    return std::memcpy(Dest, Src, Count);
}
[[gnu::always_inline]] inline void* appMemset(void* Dest, int32_t Value, int32_t Count)
{
    return std::memset(Dest, Value, Count);
}
// Exchanges two blocks of Size bytes; the blocks must not overlap.
void appMemswap(void* A, void* B, int32_t Size);

inline int32_t appStrlen(const char* Str) { return static_cast<int32_t>(std::strlen(Str)); }
inline char* appStrcpy(char* Dest, const char* Src) { return std::strcpy(Dest, Src); }
inline char* appStrcat(char* Dest, const char* Src) { return std::strcat(Dest, Src); }
inline int32_t appStrcmp(const char* A, const char* B) { return std::strcmp(A, B); }
inline int32_t appStrncmp(const char* A, const char* B, int32_t Count) { return std::strncmp(A, B, Count); }
inline const char* appStrchr(const char* Str, int32_t C) { return std::strchr(Str, C); }
inline char* appStrchr(char* Str, int32_t C) { return std::strchr(Str, C); }
inline const char* appStrstr(const char* Str, const char* Find) { return std::strstr(Str, Find); }
inline char* appStrstr(char* Str, const char* Find) { return std::strstr(Str, Find); }

// Bounded copy: zero-fills the rest of the Size bytes; at most Size-1 characters remain.
char* appStrncpy(char* Dest, const char* Src, int32_t Size);
// Appends into a buffer of Size bytes in all; a full buffer is left unchanged.
char* appStrncat(char* Dest, const char* Src, int32_t Size);
// Compare without ASCII case, as unsigned bytes; the difference of the first folded bytes
// that differ, 0 when equal (the bounded form also when Count runs out).
int32_t appStricmp(const char* A, const char* B);
int32_t appStrnicmp(const char* A, const char* B, int32_t Count);
// Upper-cases ASCII letters in place.
char* appStrupr(char* Str);
// The letters and digits of every word-boundary test: ASCII only, no underscore.
inline bool appIsLetterOrDigit(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9');
}

// The program's characters are the runtime library's: no conversion.
inline const char* appFromAnsi(const char* Str) { return Str; }
inline const char* appToAnsi(const char* Str) { return Str; }

// Bounded formatting into Size bytes. Returns the length, or -1 when the text was cut (to
// Size-1 characters, terminated) or formatting failed (empty text).
int32_t appFormatArgs(char* Buffer, int32_t Size, const char* Fmt, va_list Args) VO_PRINTF(3, 0);
// The same into a buffer of 1024 characters.
int32_t appSprintf(char* Buffer, const char* Fmt, ...) VO_PRINTF(2, 3);

// Case-insensitive search that accepts only a match not preceded by a letter or digit (a
// match at the very start is accepted); the end of the match is not tested. An empty Find
// is never found. This is the search under all command-line and setting parsing.
const char* appStrfind(const char* Str, const char* Find);

// Hash of a text without case: the name table and the maps hash their keys with it.
uint32_t appStrCrcCaps(const char* Str);
uint32_t appStrCrcCaps(const FString& Str);
// The CRC of Length bytes, continuing from Crc (0 to start): chaining blocks gives the CRC of
// their concatenation. With 0 it is the BZIP2 form of CRC-32 (not reflected, inverted
// before and after).
uint32_t appMemCrc(const void* Data, int32_t Length, uint32_t Crc);

// ceil(log2 N): 0 for 0 and 1, 32 for N above 2^31.
uint32_t appCeilLogTwo(uint32_t N);

// The part of a file name behind its last '.', searched behind the first ':' and the last '/';
// without a '.' what is left of the name.
const char* appFileExtension(const char* Name);

// A static text of Count blanks; Count is clamped to 0..255.
const char* appSpaces(int32_t Count);
// The local date and time as "%m/%d/%y %H:%M:%S", in one static buffer.
const char* appTimestamp();
// The local offset from UTC in whole hours, "+2.0", "0.0", "-5.0".
FString appGetGMTRef();

// The reproducible random generator: one global seed, 1 at load.
void appRandSeed(int32_t Seed);
// 0 to 32767.
int32_t appRand();
// 0.0 to 1.0 inclusive, from the same generator.
float appRandFloat();

// Negative, zero or positive as A sorts before, with or after B.
using QSORT_COMPARE = int32_t (*)(const void* A, const void* B);
// Quicksort of Count elements of Size bytes. Not stable: the order of equal elements is
// fixed by the algorithm and saved orders depend on it.
void appQsort(void* Base, int32_t Count, int32_t Size, QSORT_COMPARE Compare);

// 16-bit text to 8-bit in the next rotating static buffer: units above 255 become 127, at
// most 1023 characters. Null for null.
char* appUnicodeToAnsi(const char16_t* Str);
// UTF-8 to Windows-1252 and back, into Buffer of Size bytes; both return Buffer. A character
// that Windows-1252 (or the input) lacks becomes '?'.
char* appUtf8ToAnsi(const char* Utf8, char* Buffer, int32_t Size);
char* appAnsiToUtf8(const char* Ansi, char* Buffer, int32_t Size);
// The text as a log line or a terminal may show it: each C0 control, DEL, and byte 0x80 to 0x9F
// outside a well-formed UTF-8 sequence becomes "\xNN"; each well-formed UTF-8 sequence of a C1
// control, a format character (bidirectional, zero-width, byte order mark...) or a line or
// paragraph separator becomes "\uNNNN" ("\UNNNNNNNN" past U+FFFF). Text from a peer or a file
// can then neither start a line of its own, send the terminal commands, nor reorder or hide what
// a reader sees; other UTF-8 and Latin-1 letters stay. Returns Text itself when it holds none of
// these (the common case costs no copy), else the escaped copy kept in Escaped.
const char* appEscapeControls(const char* Text, FString& Escaped);
