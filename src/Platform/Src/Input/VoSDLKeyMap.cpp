// The engine's key numbers of SDL's scancodes. Letters and digits follow the keyboard's layout
// (what the key writes without modifiers), so that the key labelled A is key 65 on every
// layout; every other key is known by its place, so that a layout whose digit row writes
// symbols still has its digit keys.
#include "Viewport/VoSDLViewport.h"

#include <SDL3/SDL_keyboard.h>

#include <array>

namespace
{
// A run of scancodes whose keys follow each other: scancode + Offset.
struct FScancodeRun
{
    int32_t First;
    int32_t Last;
    int32_t Offset;
};

constexpr FScancodeRun SCANCODE_RUNS[] = {
    {4, 29, 61},    // A to Z
    {30, 38, 19},   // 1 to 9
    {58, 69, 54},   // F1 to F12
    {104, 115, 20}, // F13 to F24
    {89, 97, 8},    // keypad 1 to 9
};

struct FScancodeKey
{
    int32_t Scancode;
    uint8_t Key;
};

constexpr FScancodeKey SCANCODE_KEYS[] = {
    {39, 48},   {40, 13},  {41, 27},  {42, 8},   {43, 9},   {44, 32},  {45, 189}, {46, 187}, {47, 219}, {48, 221},
    {49, 220},  {50, 220}, {51, 186}, {52, 222}, {53, 192}, {54, 188}, {55, 190}, {56, 191}, {57, 20},  {70, 44},
    {71, 145},  {72, 19},  {73, 45},  {74, 36},  {75, 33},  {76, 46},  {77, 35},  {78, 34},  {79, 39},  {80, 37},
    {81, 40},   {82, 38},  {83, 144}, {84, 111}, {85, 106}, {86, 109}, {87, 107}, {88, 13},  {98, 96},  {99, 110},
    {101, 93},  {224, 17}, {228, 17}, {225, 16}, {229, 16}, {226, 18}, {230, 18}, {227, 91}, {231, 92},
};

// Scancodes past the last one named above have no key.
constexpr int32_t SCANCODE_TABLE = 232;

constexpr std::array<uint8_t, SCANCODE_TABLE> MakePositionalKeys()
{
    std::array<uint8_t, SCANCODE_TABLE> Keys{};
    for (const FScancodeRun& Run : SCANCODE_RUNS)
    {
        for (int32_t Scancode = Run.First; Scancode <= Run.Last; Scancode++)
            Keys[Scancode] = static_cast<uint8_t>(Scancode + Run.Offset);
    }
    for (const FScancodeKey& Each : SCANCODE_KEYS)
        Keys[Each.Scancode] = Each.Key;
    return Keys;
}

constexpr std::array<uint8_t, SCANCODE_TABLE> POSITIONAL_KEYS = MakePositionalKeys();
static_assert(POSITIONAL_KEYS[SDL_SCANCODE_A] == 'A' && POSITIONAL_KEYS[SDL_SCANCODE_Z] == 'Z' &&
              POSITIONAL_KEYS[SDL_SCANCODE_1] == '1' && POSITIONAL_KEYS[SDL_SCANCODE_0] == '0' &&
              POSITIONAL_KEYS[SDL_SCANCODE_F1] == 112 && POSITIONAL_KEYS[SDL_SCANCODE_F24] == 135 &&
              POSITIONAL_KEYS[SDL_SCANCODE_KP_1] == 97 && POSITIONAL_KEYS[SDL_SCANCODE_KP_0] == 96 &&
              POSITIONAL_KEYS[SDL_SCANCODE_RGUI] == 92);

int32_t PositionalKey(int32_t Scancode)
{
    return Scancode >= 0 && Scancode < SCANCODE_TABLE ? POSITIONAL_KEYS[Scancode] : 0;
}

bool IsKeypad(int32_t Scancode)
{
    return (Scancode >= SDL_SCANCODE_KP_DIVIDE && Scancode <= SDL_SCANCODE_KP_PERIOD) ||
           Scancode == SDL_SCANCODE_KP_EQUALS || Scancode == SDL_SCANCODE_KP_COMMA ||
           Scancode == SDL_SCANCODE_KP_EQUALSAS400 ||
           (Scancode >= SDL_SCANCODE_KP_00 && Scancode <= SDL_SCANCODE_KP_HEXADECIMAL);
}
}

int32_t UWindowsViewport::MapKey(int32_t Scancode)
{
    if (Scancode <= SDL_SCANCODE_UNKNOWN || Scancode >= SDL_SCANCODE_COUNT)
        return 0;
    const SDL_Keycode Written = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(Scancode), SDL_KMOD_NONE, false);
    if (Written >= 'a' && Written <= 'z')
        return static_cast<int32_t>(Written - 'a' + 'A');
    if (Written >= '0' && Written <= '9' && !IsKeypad(Scancode))
        return static_cast<int32_t>(Written);
    return PositionalKey(Scancode);
}
