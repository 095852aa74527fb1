// What the fire texture's sources share.
#pragma once

#include <cstdint>

// Sparks of this type and up are spawned by others, live a few frames and are never saved.
inline constexpr uint8_t FIRST_TEMPORARY_SPARK = 31;
// The widest fire texture: the heat step works on row copies of this many bytes.
inline constexpr int32_t MAX_FIRE_WIDTH = 256;

// The pointer as the fire textures last saw it, shared by all of them.
struct FFirePointer
{
    int32_t X = 0;
    int32_t Y = 0;
    bool Left = false;
    bool Right = false;
    int32_t LineStartX = 0;
    int32_t LineStartY = 0;
};
extern FFirePointer GFirePointer;

// A lightning displacement as a spark stores it: even for positive, odd for negative (the low
// bit then counts in the magnitude).
inline uint8_t EncodeLightning(int32_t D)
{
    return static_cast<uint8_t>(D >= 0 ? D & ~1 : -D | 1);
}
