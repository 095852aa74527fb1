// The engine's key numbers of SDL's scancodes, under the layout SDL falls back on without a
// keyboard of its own (US); the French layout's letters and digits are SdlInputX11's.
#include <gtest/gtest.h>

#include <SDL3/SDL_scancode.h>

#include "SdlInputSupport.h"

namespace
{
struct FKeyCase
{
    int32_t Scancode;
    int32_t Key;
};

// Letters and digits from what the key writes; every other key by its place.
constexpr FKeyCase US_KEYS[] = {
    // letters A to Z, digits 1 to 9 and 0
    {4, 65}, {20, 81}, {29, 90}, {30, 49}, {38, 57}, {39, 48},
    // F1 to F12, F13 to F24
    {58, 112}, {69, 123}, {104, 124}, {115, 135},
    // keypad 1 to 9 and 0: by place, never as the digit row's keys
    {89, 97}, {93, 101}, {97, 105}, {98, 96},
    // the table, row by row
    {40, 13}, {41, 27}, {42, 8}, {43, 9}, {44, 32}, {45, 189}, {46, 187}, {47, 219}, {48, 221}, {49, 220},
    {50, 220}, {51, 186}, {52, 222}, {53, 192}, {54, 188}, {55, 190}, {56, 191}, {57, 20}, {70, 44}, {71, 145},
    {72, 19}, {73, 45}, {74, 36}, {75, 33}, {76, 46}, {77, 35}, {78, 34}, {79, 39}, {80, 37}, {81, 40},
    {82, 38}, {83, 144}, {84, 111}, {85, 106}, {86, 109}, {87, 107}, {88, 13}, {99, 110}, {101, 93},
    // Ctrl, Shift, Alt on either side, and the two GUI keys
    {224, 17}, {228, 17}, {225, 16}, {229, 16}, {226, 18}, {230, 18}, {227, 91}, {231, 92},
    // keys without a number
    {0, 0}, {3, 0}, {100, 0}, {102, 0}, {103, 0}, {116, 0}, {232, 0}, {511, 0}, {512, 0}, {-1, 0},
};
}

SDL_CLIENT_TEST(SdlInputKeyMap, EveryScancodeMapsToItsKey, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    for (const FKeyCase& Case : US_KEYS)
        EXPECT_EQ(UWindowsViewport::MapKey(Case.Scancode), Case.Key) << "scancode " << Case.Scancode;
}

// Key 0 (no key) and 255 have no entry in the input's tables: neither reaches the engine, nor
// does a key pressed that has no number.
SDL_CLIENT_TEST(SdlInputKeyMap, KeysOutsideOneTo254AreRefused, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = OpenInputViewport(Scene);
    Scene.Recorded().TakesInput = 1;
    for (const int32_t Key : {0, 255, 256, -1})
        EXPECT_FALSE(Viewport->CauseInputEvent(Key, IST_Press, 0.0f)) << Key;
    EXPECT_TRUE(Viewport->CauseInputEvent(254, IST_Press, 0.0f));
    EXPECT_TRUE(Viewport->CauseInputEvent(1, IST_Press, 0.0f));
    EXPECT_EQ(Scene.Recorded().TakeInput(), (FInputCalls{"Input 254 1 0", "Input 1 1 0"}));
    PushKey(Viewport, true, SDL_SCANCODE_NONUSBACKSLASH);
    PushKey(Viewport, false, SDL_SCANCODE_NONUSBACKSLASH);
    EXPECT_EQ(PumpedInput(Scene), FInputCalls{});
    EXPECT_TRUE(Scene.Recorded().Drawn.empty());
}
