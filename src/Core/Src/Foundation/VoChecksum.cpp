/*
 * Computes a table-driven 32-bit CRC, taking the top byte first.
 */
#include "VoCrc.h"

uint32_t appMemCrc(const void* Data, int32_t Length, uint32_t Crc)
{
    const auto* Bytes = static_cast<const uint8_t*>(Data);
    // Undoes the final complement of an earlier result, so a block can be summed in pieces.
    Crc = ~Crc;
    for (int32_t i = 0; i < Length; i++)
        Crc = (Crc << 8) ^ GCRCTable[(Crc >> 24) ^ Bytes[i]];
    return ~Crc;
}
