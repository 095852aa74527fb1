// The harness's text files: lines formatted into a buffer of HARNESS_LINE_SIZE characters and
// written to an archive as they are (the caller ends them with CR LF). Floats are written as
// their bit patterns, so that a log compares exactly.
#pragma once

#include <cstring>

#include "CoreTypes.h"

class FArchive;

inline constexpr int32_t HARNESS_LINE_SIZE = 1024;

void ArchivePrintf(FArchive& Ar, const char* Fmt, ...) VO_PRINTF(2, 3);

inline uint32_t FloatBits(float Value)
{
    uint32_t Bits;
    std::memcpy(&Bits, &Value, sizeof(Bits));
    return Bits;
}
