// What the hardware base's tests share: a fresh process over the fixture game, a viewport of
// the test client with an SDL window of the dummy video driver that names it (as the SDL
// viewport names itself on its window), and RB started on it.
#pragma once

#include <SDL3/SDL.h>

#include <string>

#include "FixtureGameSupport.h"
#include "RecordingBackend.h"
#include "ViewportTestSupport.h"

inline constexpr const char* RB_SECTION = "HardwareDrvTest.RecordingBackend";

// Runs Body in a fresh process over the fixture game with Engine.u loaded and Options as the
// backend's ini section.
template<class F> void RunHardware(const std::string& Options, F Body)
{
    RunInFreshProcess([&] {
        FFixtureGame Game("Game", std::string("[") + RB_SECTION + "]\r\n" + Options);
        ASSERT_EQ(Game.Load("Engine"), "");
        EXPECT_EQ(FatalErrorOf([&] { Body(Game); }), "");
    });
}

// A test whose body runs in RunHardware with the default options.
#define HARDWARE_TEST(Suite, Name)                                                                             \
    void Suite##Name##Body(FFixtureGame& Game);                                                                \
    TEST(Suite, Name)                                                                                          \
    {                                                                                                          \
        RunHardware("", [](FFixtureGame& Game) { Suite##Name##Body(Game); });                                  \
    }                                                                                                          \
    void Suite##Name##Body([[maybe_unused]] FFixtureGame& Game)

// A viewport of the test client, 640 x 480, and an SDL window (hidden, dummy driver) that
// carries it unless told not to.
struct FWindowedViewport
{
    FViewportScene Scene;
    SDL_Window* Window = nullptr;

    explicit FWindowedViewport(bool WithWindow = true)
    {
        Scene.Viewport->SizeX = 640;
        Scene.Viewport->SizeY = 480;
        SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "dummy");
        EXPECT_TRUE(SDL_InitSubSystem(SDL_INIT_VIDEO)) << SDL_GetError();
        Window = SDL_CreateWindow("Hardware test", 640, 480, SDL_WINDOW_HIDDEN);
        EXPECT_TRUE(Window != nullptr) << SDL_GetError();
        if (WithWindow)
            SDL_SetPointerProperty(SDL_GetWindowProperties(Window), "Tessarc.Viewport", Scene.Viewport);
    }
    ~FWindowedViewport()
    {
        SDL_DestroyWindow(Window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

// RB as a viewport code makes a device: its package binds the class first.
inline URecordingBackend* MakeBackend(UViewport* Viewport)
{
    UObject::FindOrCreatePackage(nullptr, GHardwareDrvTestPackage);
    return static_cast<URecordingBackend*>(KeepForTest(UObject::ConstructObject(
        URecordingBackend::StaticClass(), Viewport, NAME_None, 0, nullptr, GError)));
}

// RB started on a windowed viewport, its start-up calls forgotten.
struct FStartedBackend
{
    FWindowedViewport Viewport;
    URecordingBackend* Device = MakeBackend(Viewport.Scene.Viewport);

    FStartedBackend()
    {
        EXPECT_TRUE(Device->Init(Viewport.Scene.Viewport, 640, 480, 4, 0));
        Device->Calls.clear();
    }
    ~FStartedBackend() { Device->Exit(); }

    // Lock with neutral flash values and a clear of the screen.
    void Lock(int32_t* HitSize = nullptr)
    {
        const FPlane Neutral(0.5f, 0.5f, 0.5f, 0.0f), None(0, 0, 0, 0);
        Device->Lock(Neutral, None, None, 1, nullptr, HitSize);
    }
};
