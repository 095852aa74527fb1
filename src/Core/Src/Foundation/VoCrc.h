// The CRC-32 table: most-significant bit first, polynomial 0x04C11DB7.
//
// It is a constant built by the compiler, so every hash that uses it (texts, names, maps)
// works from the first instruction of the process, before Core start-up.
#pragma once

#include <array>

#include "CoreTypes.h"
#include "VoText.h"

// Entry i is the register after shifting i << 24 left eight times, XOR-ing the polynomial
// after every shift that pushed out a set top bit. In the header so that tables derived from
// it are built by the compiler as well.
constexpr std::array<uint32_t, 256> BuildCRCTable()
{
    constexpr uint32_t CrcPolynomial = 0x04C11DB7;
    std::array<uint32_t, 256> Table{};
    for (uint32_t Index = 0; Index < 256; Index++)
    {
        uint32_t Crc = Index << 24;
        for (int32_t Bit = 0; Bit < 8; Bit++)
            Crc = (Crc & 0x80000000u) ? (Crc << 1) ^ CrcPolynomial : Crc << 1;
        Table[Index] = Crc;
    }
    return Table;
}

extern const std::array<uint32_t, 256> GCRCTable;
