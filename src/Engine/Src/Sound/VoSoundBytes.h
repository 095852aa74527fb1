// Little-endian fields of sound files, read and written at byte offsets. Callers check the
// bounds first: these helpers only assemble and split the bytes.
#pragma once

#include <cstdint>
#include <cstring>

namespace SoundBytes
{
inline uint16_t Read16(const uint8_t* Data, uint64_t Pos)
{
    return static_cast<uint16_t>(Data[Pos] | (Data[Pos + 1] << 8));
}

inline uint32_t Read32(const uint8_t* Data, uint64_t Pos)
{
    return static_cast<uint32_t>(Data[Pos]) | (static_cast<uint32_t>(Data[Pos + 1]) << 8) |
           (static_cast<uint32_t>(Data[Pos + 2]) << 16) | (static_cast<uint32_t>(Data[Pos + 3]) << 24);
}

inline float ReadFloat(const uint8_t* Data, uint64_t Pos)
{
    const uint32_t Bits = Read32(Data, Pos);
    float Value;
    std::memcpy(&Value, &Bits, sizeof(Value));
    return Value;
}

inline void Write16(uint8_t* Data, uint64_t Pos, uint32_t Value)
{
    Data[Pos] = static_cast<uint8_t>(Value);
    Data[Pos + 1] = static_cast<uint8_t>(Value >> 8);
}

inline void Write32(uint8_t* Data, uint64_t Pos, uint32_t Value)
{
    for (int i = 0; i < 4; i++)
        Data[Pos + i] = static_cast<uint8_t>(Value >> (8 * i));
}

// Whether the four bytes at Pos spell Id exactly.
inline bool IsId(const uint8_t* Data, uint64_t Pos, const char* Id)
{
    return std::memcmp(Data + Pos, Id, 4) == 0;
}

// The same, with letters compared without case.
inline bool IsIdNoCase(const uint8_t* Data, uint64_t Pos, const char* Id)
{
    for (int i = 0; i < 4; i++)
    {
        uint8_t A = Data[Pos + i], B = static_cast<uint8_t>(Id[i]);
        if (A >= 'a' && A <= 'z')
            A = static_cast<uint8_t>(A - 32);
        if (B >= 'a' && B <= 'z')
            B = static_cast<uint8_t>(B - 32);
        if (A != B)
            return false;
    }
    return true;
}

// The bytes a RIFF file spans: what is held, or less when its RIFF size + 8 says so. 0 when
// there is not even a RIFF header.
inline uint64_t RiffLimit(const uint8_t* Data, uint32_t Size)
{
    if (Size < 12)
        return 0;
    const uint64_t Stored = uint64_t(Read32(Data, 4)) + 8;
    return Stored < Size ? Stored : Size;
}

inline uint64_t EvenUp(uint64_t Value)
{
    return (Value + 1) & ~uint64_t(1);
}
}
