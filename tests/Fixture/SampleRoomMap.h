// SampleRoom, the sample game's map for drawing tests: its palette, the texture of each kind of
// surface and the camera spots of its shot list. mkmap builds the map and the shot list from
// these figures; tests that look at the shots read the colours back from the map's textures.
#pragma once

#include <cstdint>

// The room's textures: each one palette entry throughout but the checkerboard, which takes
// CHECKER_INDICES in squares of SAMPLE_ROOM_CHECKER_TEXELS.
struct FSampleRoomTexture
{
    const char* Name;
    uint8_t Red, Green, Blue;
};

// Palette entry i + 1 is texture i's colour (entry 0 stays black and unused).
inline constexpr FSampleRoomTexture SAMPLE_ROOM_TEXTURES[] = {
    {"FloorA", 160, 120, 80},   {"CeilingA", 200, 200, 180}, {"WallAX", 180, 60, 60},   {"WallAY", 60, 150, 70},
    {"CeilingB", 120, 140, 200}, {"WallBX", 90, 90, 200},    {"WallBY", 210, 170, 40},  {"Mirror", 140, 140, 140},
    {"Sprite", 240, 100, 200},  {"MeshSkin", 40, 200, 200},  {"CheckerDark", 30, 30, 30}, {"CheckerLight", 230, 230, 230},
};
inline constexpr int32_t SAMPLE_ROOM_TEXTURE_BITS = 6; // 64 x 64 texels
inline constexpr int32_t SAMPLE_ROOM_CHECKER_TEXELS = 32;
inline constexpr const char* SAMPLE_ROOM_CHECKER = "Checker";

// Zone 1 lies at X below SAMPLE_ROOM_PORTAL_X, the doorway's middle (the portal), zone 2 beyond.
inline constexpr float SAMPLE_ROOM_PORTAL_X = 0.0f;

// The render detail of the sprite and the mesh: drawn at every detail setting.
inline constexpr uint8_t SAMPLE_ROOM_ACTOR_DETAIL = 3;

// Light-map texels are this many units apart.
inline constexpr float SAMPLE_ROOM_LIGHT_MAP_SCALE = 32.0f;

// The shot list: frame, name, location, pitch, yaw, roll. Neither camera has an actor behind a
// wall in its view.
struct FSampleRoomCamera
{
    int32_t Frame;
    const char* Name;
    float X, Y, Z;
    int32_t Pitch, Yaw, Roll;
};
inline constexpr FSampleRoomCamera SAMPLE_ROOM_CAMERAS[] = {
    {10, "Room", -160.0f, -320.0f, 0.0f, -1024, 23100, 0},
    {50, "Mirror", -608.0f, 384.0f, 0.0f, 0, 49152, 0},
};
