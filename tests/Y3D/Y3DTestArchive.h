// In-memory archives for the animation library's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "VoArchive.h"

using FBytes = std::vector<uint8_t>;

// Saves into Bytes, or loads from them; a read past the end sets the error and yields zeros.
class FY3DMemoryArchive : public FArchive
{
public:
    FY3DMemoryArchive() { Saving = 1; }
    explicit FY3DMemoryArchive(FBytes InBytes) : Bytes(std::move(InBytes)) { Loading = 1; }

    void Serialize(void* V, int32_t Length) override
    {
        if (Saving)
        {
            Bytes.insert(Bytes.end(), static_cast<uint8_t*>(V), static_cast<uint8_t*>(V) + Length);
        }
        else if (Length < 0 || Pos + Length > static_cast<int32_t>(Bytes.size()))
        {
            Error = 1;
            std::memset(V, 0, std::max(Length, 0));
        }
        else
            std::memcpy(V, Bytes.data() + Pos, Length);
        Pos += std::max(Length, 0);
    }
    int32_t Tell() override { return Saving ? static_cast<int32_t>(Bytes.size()) : Pos; }
    int32_t TotalSize() override { return static_cast<int32_t>(Bytes.size()); }

    FBytes Bytes;
    int32_t Pos = 0;
};

// The bytes of one value's archive form.
template<class T> FBytes SaveBytes(T& Value)
{
    FY3DMemoryArchive Writer;
    Writer << Value;
    return Writer.Bytes;
}

// Loads Value from Bytes; returns the archive so that its error and position can be checked.
template<class T> FY3DMemoryArchive LoadBytes(const FBytes& Bytes, T& Value)
{
    FY3DMemoryArchive Reader(Bytes);
    Reader << Value;
    return Reader;
}

// Little-endian fields for hand-made streams.
inline void PutInt16(FBytes& Bytes, int16_t Value)
{
    Bytes.push_back(static_cast<uint8_t>(Value));
    Bytes.push_back(static_cast<uint8_t>(static_cast<uint16_t>(Value) >> 8));
}
inline void PutInt32(FBytes& Bytes, int32_t Value)
{
    for (int32_t i = 0; i < 4; i++)
        Bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(Value) >> (8 * i)));
}
