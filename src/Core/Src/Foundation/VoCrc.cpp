/*
 * Defines the shared CRC table, computed entirely at compile time.
 */
#include "VoCrc.h"

constexpr std::array<uint32_t, 256> GCRCTable = BuildCRCTable();
