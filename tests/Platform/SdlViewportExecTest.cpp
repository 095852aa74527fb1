// The SDL viewport's display commands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SdlSceneSupport.h"

namespace
{
// The viewport's answer to Cmd and what it printed.
struct FAnswer
{
    UBOOL Handled;
    std::vector<std::string> Printed;
};

// Each call gets a fresh output device, so Printed holds the text of this one command and nothing
// left from an earlier one.
FAnswer Ask(UWindowsViewport* Viewport, const char* Cmd)
{
    FKeepingDevice Out;
    const UBOOL Handled = Viewport->Exec(Cmd, Out);
    return {Handled, Out.Texts};
}

// The arguments of each SetRes call recorded since Records was last cleared, in call order. The
// cast is unchecked: call it only while the viewport's device is a UTestRenderDevice, so not after
// a switch to another class.
std::vector<std::vector<double>> SetResArgs(UWindowsViewport* Viewport)
{
    std::vector<std::vector<double>> Args;
    for (const UTestRenderDevice::FRecord& Record :
         static_cast<UTestRenderDevice*>(Viewport->RenDev)->RecordsOf("SetRes"))
        Args.push_back(Record.Args);
    return Args;
}
}

// SetRes asks the device for the size and depth it names; a size below 1 is ignored (typed at
// the console, it would end the game in the resize's assertions), and every form is handled.
SDL_CLIENT_TEST(SdlViewportExec, SetResAsksTheDeviceForSizesOfOneAndMore, SdlIni(STARTING_DEVICE, STARTING_DEVICE),
                "Tarvex")
{
    struct FCase
    {
        const char* Cmd;
        // One inner list for each SetRes call expected; an empty outer list means that the device
        // must not be called at all.
        std::vector<std::vector<double>> Asked;
    };
    // The third argument is the depth in bytes: x32 gives 32 / 8 = 4 and x16 gives 2, while a form
    // without a depth keeps the viewport's ColorBytes. The separator may be a small or a capital
    // x. A lone width is ignored like a missing size.
    const FCase Cases[] = {
        {"SetRes 1024x768x32", {{1024, 768, 4, 0}}},
        {"SetRes 1024X768", {{1024, 768, 2, 0}}},
        {"SetRes 800x600x16", {{800, 600, 2, 0}}},
        {"SetRes", {}},
        {"SetRes 1024", {}},
        {"SetRes 0x480", {}},
        {"SetRes -640x480", {}},
        {"SetRes 640x-480x32", {}},
    };
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    // Differs from the 4 that x32 asks for, so the first two cases can tell a depth that was named
    // from the one that was kept.
    Viewport->ColorBytes = 2;
    for (const FCase& Case : Cases)
    {
        // The device's records pile up across commands; without this a case would also see the
        // calls of those before it.
        static_cast<UTestRenderDevice*>(Viewport->RenDev)->Records.clear();
        const FAnswer Answer = Ask(Viewport, Case.Cmd);
        EXPECT_TRUE(Answer.Handled) << Case.Cmd;
        EXPECT_EQ(SetResArgs(Viewport), Case.Asked) << Case.Cmd;
        // No command, ignored or carried out, may leave a hold on the viewport behind.
        EXPECT_EQ(Viewport->HoldCount, 0);
    }
}

SDL_CLIENT_TEST(SdlViewportExec, TheQueriesPrintTheirAnswers, SdlIni(STARTING_DEVICE, STARTING_DEVICE), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    // Written straight to the fields, with no resize of the window: a size unlike the starting one
    // shows that GetCurrentRes reads them.
    Viewport->SizeX = 1366;
    Viewport->SizeY = 700;
    struct FCase
    {
        int32_t ColorBytes;
        const char* Cmd;
        std::vector<std::string> Printed;
    };
    // The depth is printed in bits: 4 bytes give 32 and 2 give 16, and a viewport whose ColorBytes
    // is still 0 also answers 16. Preferences and TakeFocus are handled but print nothing.
    const FCase Cases[] = {
        {0, "GetCurrentColorDepth", {"16"}},
        {2, "GetCurrentColorDepth", {"16"}},
        {4, "GetCurrentColorDepth", {"32"}},
        {4, "GetColorDepths", {"16 32"}},
        {4, "GetCurrentRes", {"1366x700"}},
        {4, "GetCurrentRenderDevice", {"TestGame.TestRenderDevice"}},
        {4, "Preferences", {}},
        {4, "TakeFocus", {}},
    };
    for (const FCase& Case : Cases)
    {
        Viewport->ColorBytes = Case.ColorBytes;
        const FAnswer Answer = Ask(Viewport, Case.Cmd);
        EXPECT_TRUE(Answer.Handled) << Case.Cmd;
        EXPECT_EQ(Answer.Printed, Case.Printed) << Case.Cmd;
    }
    // The counterpart to the cases above: a name that nobody knows comes back unhandled, so
    // Handled does tell commands apart.
    EXPECT_FALSE(Ask(Viewport, "NoSuchCommand").Handled);
}

// SetRenderDevice prints "1" when the named device starts, else "0" with the previous one back.
SDL_CLIENT_TEST(SdlViewportExec, SetRenderDeviceKeepsTheOldDeviceWhenTheNewOneFails,
                SdlIni(STARTING_DEVICE, STARTING_DEVICE), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    // A device that fails to start still counts as a handled command; the failure shows only in
    // the printed "0".
    const FAnswer Refused = Ask(Viewport, "SetRenderDevice TestGame.TestRefusingRenderDevice");
    EXPECT_TRUE(Refused.Handled);
    EXPECT_EQ(Refused.Printed, std::vector<std::string>{"0"});
    ASSERT_TRUE(Viewport->RenDev);
    EXPECT_STREQ(Viewport->RenDev->GetClass()->GetName(), "TestRenderDevice");
    // Runs on the device brought back by the refusal, so it also shows that a failed switch leaves
    // the viewport able to make another.
    const FAnswer Started = Ask(Viewport, "SetRenderDevice NullDrv.NullRenderDevice");
    EXPECT_EQ(Started.Printed, std::vector<std::string>{"1"});
    EXPECT_STREQ(Viewport->RenDev->GetClass()->GetName(), "NullRenderDevice");
    // The global device has to follow the viewport's, or code drawing through it would miss the
    // switch.
    EXPECT_TRUE(GRenderDevice == Viewport->RenDev);
}

// Full screen with no configured size takes the desktop's and saves 0 x 0, so that the next
// start takes the desktop's again; ToggleFullscreen goes back to the window.
SDL_CLIENT_TEST(SdlViewportExec, FullScreenAtTheDesktopSizeSavesNoSize,
                SdlIni(NULL_DEVICE, NULL_DEVICE, "FullscreenViewportX=0\r\nFullscreenViewportY=0\r\n"), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    // Drops what the start logged, so that the check below sees the messages of the switch alone.
    TakeLog();
    EXPECT_TRUE(Ask(Viewport, "ToggleFullscreen").Handled);
    ASSERT_TRUE(Viewport->IsFullscreen());
    EXPECT_EQ(Viewport->SizeX, 1024);
    EXPECT_EQ(Viewport->SizeY, 768);
    EXPECT_TRUE(Logged(TakeLog(), "Viewport: 1024x768 full screen at the desktop's size, pixel density 1.00"));
    // The viewport is 1024x768 by now, yet the client's size must stay 0 x 0; the colour depth is
    // stored all the same.
    EXPECT_EQ(Scene.Client->FullscreenViewportX, 0);
    EXPECT_EQ(Scene.Client->FullscreenViewportY, 0);
    EXPECT_EQ(Scene.Client->FullscreenColorBits, 32);
    EXPECT_TRUE(Ask(Viewport, "ToggleFullscreen").Handled);
    EXPECT_FALSE(Viewport->IsFullscreen());
    EXPECT_EQ(Viewport->SizeX, 640);
    EXPECT_EQ(Viewport->SizeY, 480);
}
