// The SDL client's one joystick or gamepad, with SDL's virtual joysticks.
#include <gtest/gtest.h>

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_joystick.h>

#include <string>
#include <vector>

#include "SdlSceneSupport.h"
#include "VoPumpEvents.h"

namespace
{
// A virtual device: a gamepad SDL maps by itself, or a joystick it does not know.
SDL_JoystickID AttachVirtual(bool Gamepad, const char* Name)
{
    // The device can only be attached once the joystick subsystem runs, and the client does not
    // exist yet. Starting joysticks alone leaves SDL's gamepad subsystem down, which the -NoJoy
    // test relies on.
    EXPECT_TRUE(SDL_InitSubSystem(SDL_INIT_JOYSTICK));
    SDL_VirtualJoystickDesc Desc;
    SDL_INIT_INTERFACE(&Desc);
    Desc.type = Gamepad ? SDL_JOYSTICK_TYPE_GAMEPAD : SDL_JOYSTICK_TYPE_FLIGHT_STICK;
    Desc.naxes = 6;
    Desc.nbuttons = Gamepad ? 15 : 20;
    Desc.nhats = 1;
    Desc.name = Name;
    const SDL_JoystickID Id = SDL_AttachVirtualJoystick(&Desc);
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
    // function returns the id.
    EXPECT_NE(Id, 0u) << SDL_GetError();
    return Id;
}

// Keeps the log's order and its duplicates, so comparing with a one-element list also proves that
// nothing else about joysticks was logged.
std::vector<std::string> JoystickLines(const std::vector<std::string>& Texts)
{
    std::vector<std::string> Lines;
    for (const std::string& Text : Texts)
    {
        // Without its first letter the word matches both "Joystick removed" and "Detected
        // joysticks: 1".
        if (Text.find("oystick") != std::string::npos && !Text.starts_with("Client: "))
            Lines.push_back(Text);
    }
    return Lines;
}
}

SDL_CLIENT_TEST(SdlJoystick, NoJoyStartsNoGamepadSubsystem, SdlIni(), "Tarvex -NoJoy")
{
    AttachVirtual(true, "Virtual Pad");
    // Empties the log so that the lines taken below come from the scene, whose constructor runs
    // the client's Init.
    TakeLog();
    FSdlScene Scene;
    EXPECT_TRUE(JoystickLines(TakeLog()).empty());
    EXPECT_FALSE(Scene.Client->JoysticksStarted);
    // The gamepad flag is the telling one: AttachVirtual has already started the joystick
    // subsystem itself.
    EXPECT_FALSE(SDL_WasInit(SDL_INIT_GAMEPAD));
    EXPECT_TRUE(Scene.Client->Joystick == nullptr);
}

// A device SDL knows as a gamepad is opened as one even when only joysticks are wanted.
SDL_CLIENT_TEST(SdlJoystick, AGamepadOpensAsAGamepadWithUseJoystickAlone,
                SdlIni(NULL_DEVICE, NULL_DEVICE, "UseGamepad=False\r\nUseJoystick=True\r\n"), "Tarvex")
{
    AttachVirtual(true, "Virtual Pad");
    TakeLog();
    FSdlScene Scene;
    EXPECT_EQ(JoystickLines(TakeLog()), std::vector<std::string>{"Detected joysticks: 1 (Virtual Pad, as a gamepad)"});
    EXPECT_TRUE(Scene.Client->Gamepad != nullptr);
    // A gamepad sets both pointers, a plain joystick only this one, so a null Joystick means no
    // device at all.
    EXPECT_TRUE(Scene.Client->Joystick != nullptr);
}

// Another device opens only with UseJoystick.
SDL_CLIENT_TEST(SdlJoystick, AJoystickOpensOnlyWithUseJoystick,
                SdlIni(NULL_DEVICE, NULL_DEVICE, "UseJoystick=True\r\n"), "Tarvex")
{
    AttachVirtual(false, "Virtual Stick");
    TakeLog();
    FSdlScene Scene;
    EXPECT_EQ(JoystickLines(TakeLog()), std::vector<std::string>{"Detected joysticks: 1 (Virtual Stick)"});
    EXPECT_TRUE(Scene.Client->Gamepad == nullptr);
    EXPECT_TRUE(Scene.Client->Joystick != nullptr);
    Scene.Client->UseJoystick = 0;
    // The changed setting takes effect here: the open stick is let go, while JoysticksStarted
    // stays set.
    Scene.Client->PostEditChange();
    EXPECT_EQ(JoystickLines(TakeLog()), std::vector<std::string>{"No joystick detected"});
    EXPECT_TRUE(Scene.Client->Joystick == nullptr);
    EXPECT_TRUE(Scene.Client->JoysticksStarted);
}

SDL_CLIENT_TEST(SdlJoystick, NoDeviceIsReported, SdlIni(), "Tarvex")
{
    TakeLog();
    FSdlScene Scene;
    EXPECT_EQ(JoystickLines(TakeLog()), std::vector<std::string>{"No joystick detected"});
    // Finding no device still counts as started, unlike -NoJoy, which leaves this unset.
    EXPECT_TRUE(Scene.Client->JoysticksStarted);
}

// Pulling the device out is noticed at the next tick; one plugged in opens at the rescan that
// its event asks for.
SDL_CLIENT_TEST(SdlJoystick, RemovalAndAttachingAreNoticedAtTheNextTick, SdlIni(), "Tarvex")
{
    const SDL_JoystickID First = AttachVirtual(true, "First Pad");
    FSdlScene Scene;
    ASSERT_TRUE(Scene.Client->Gamepad != nullptr);
    // Uses up the events and any rescan left from the start, so the flag checked below comes from
    // the removal.
    appPumpEvents();
    Scene.Client->Tick();
    TakeLog();
    ASSERT_TRUE(SDL_DetachVirtualJoystick(First));
    // The order matters: SDL updates its devices, the pump turns the queued event into
    // GJoystickRescan, and Tick acts on the flag and clears it.
    SDL_UpdateJoysticks();
    appPumpEvents();
    EXPECT_EQ(GJoystickRescan, 1);
    Scene.Client->Tick();
    EXPECT_EQ(GJoystickRescan, 0);
    EXPECT_EQ(JoystickLines(TakeLog()), std::vector<std::string>{"Joystick removed"});
    EXPECT_TRUE(Scene.Client->Joystick == nullptr);

    AttachVirtual(true, "Second Pad");
    SDL_UpdateJoysticks();
    appPumpEvents();
    Scene.Client->Tick();
    // The count is 1 again because the first pad was detached.
    EXPECT_EQ(JoystickLines(TakeLog()), std::vector<std::string>{"Detected joysticks: 1 (Second Pad, as a gamepad)"});
    EXPECT_TRUE(Scene.Client->Gamepad != nullptr);
}
