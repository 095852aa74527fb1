// The SDL client's tick: the real-time viewport updated longest ago is repainted, a viewport
// left without a window goes, a held one is a fault.
#include <gtest/gtest.h>

#include <vector>

#include "SdlSceneSupport.h"

namespace
{
constexpr int32_t SHOW_RealTime = 0x4000;
}

SDL_CLIENT_TEST(SdlClientTick, TwoRealTimeViewportsAreRepaintedInTurn, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* First = Scene.AddViewport("First");
    UWindowsViewport* Second = Scene.AddViewport("Second");
    UWindowsViewport* Still = Scene.AddViewport("Still");
    First->Actor->ShowFlags = SHOW_RealTime;
    Second->Actor->ShowFlags = 0x800;
    First->LastUpdateTime = 20.0;
    Second->LastUpdateTime = 10.0;
    Still->LastUpdateTime = 0.0;
    std::vector<UViewport*> Order;
    for (int32_t Tick = 0; Tick < 4; Tick++)
    {
        Scene.Recorded().Drawn.clear();
        Scene.Client->Tick();
        ASSERT_EQ(Scene.Recorded().Drawn.size(), 1u);
        UViewport* Drawn = Scene.Recorded().Drawn[0];
        Order.push_back(Drawn);
        Drawn->LastUpdateTime = 30.0 + Tick; // as its unlock notes it
    }
    EXPECT_EQ(Order, (std::vector<UViewport*>{Second, First, Second, First}));
    // Equal times: the first in the list.
    First->LastUpdateTime = Second->LastUpdateTime = 50.0;
    Scene.Recorded().Drawn.clear();
    Scene.Client->Tick();
    EXPECT_EQ(Scene.Recorded().Drawn, std::vector<UViewport*>{First});
    // A viewport of no size is no candidate.
    First->SizeX = 0;
    Scene.Recorded().Drawn.clear();
    Scene.Client->Tick();
    EXPECT_EQ(Scene.Recorded().Drawn, std::vector<UViewport*>{Second});
    First->SizeX = 640;
}

// A closed viewport that is not temporary is deleted, one a tick, and nothing is repainted in
// that tick; a temporary one stays.
SDL_CLIENT_TEST(SdlClientTick, WindowlessViewportsGoOneATick, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Temporary = Scene.AddViewport("Temporary", false);
    Temporary->OpenWindow(nullptr, 1, 64, 64, -1, -1);
    UWindowsViewport* First = Scene.AddViewport("First");
    UWindowsViewport* Second = Scene.AddViewport("Second");
    First->CloseWindow();
    Second->CloseWindow();
    Scene.Recorded().Drawn.clear();
    Scene.Client->Tick();
    EXPECT_EQ(Scene.Client->Viewports.Num(), 2);
    EXPECT_TRUE(Scene.Recorded().Drawn.empty());
    Scene.Client->Tick();
    ASSERT_EQ(Scene.Client->Viewports.Num(), 1);
    EXPECT_EQ(Scene.Client->Viewports(0), Temporary);
    Scene.Client->Tick();
    EXPECT_EQ(Scene.Client->Viewports.Num(), 1);
}

SDL_CLIENT_TEST(SdlClientTick, AHeldViewportIsAFault, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    Viewport->HoldCount = 1;
    EXPECT_TRUE(FatalErrorOf([&] { Scene.Client->Tick(); }).starts_with("Assertion failed: !Viewport->HoldCount "));
    Viewport->HoldCount = 0;
}
