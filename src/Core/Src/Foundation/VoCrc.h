// The CRC-32 table: most-significant bit first, polynomial 0x04C11DB7.
//
// It is a constant built by the compiler, so every hash that uses it (texts, names, maps)
// works from the first instruction of the process, before Core start-up.
#pragma once

#include <array>

#include "CoreTypes.h"

extern const std::array<uint32_t, 256> GCRCTable;

// The CRC of Length bytes, continuing from Crc (0 to start): chaining blocks gives the CRC of
// their concatenation. With 0 it is the BZIP2 form of CRC-32 (not reflected, inverted
// before and after).
uint32_t appMemCrc(const void* Data, int32_t Length, uint32_t Crc);
