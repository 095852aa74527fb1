// The CRC-32 table: most-significant bit first, polynomial 0x04C11DB7.
//
// It is a constant built by the compiler, so every hash that uses it (texts, names, maps)
// works from the first instruction of the process, before Core start-up.
#pragma once

#include <array>

#include "CoreTypes.h"
#include "VoText.h"

extern const std::array<uint32_t, 256> GCRCTable;
