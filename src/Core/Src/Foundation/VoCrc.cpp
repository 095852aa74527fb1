#include "VoCrc.h"

namespace
{
constexpr uint32_t CrcPolynomial = 0x04C11DB7;

// Entry i is the register after shifting i << 24 left eight times, XOR-ing the polynomial
// after every shift that pushed out a set top bit.
constexpr std::array<uint32_t, 256> BuildCRCTable()
{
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
}

constexpr std::array<uint32_t, 256> GCRCTable = BuildCRCTable();
