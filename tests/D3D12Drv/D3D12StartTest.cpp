// Start-up step 1 on a window of SDL's dummy video driver, which like every window off Windows
// has no "SDL.window.win32.hwnd": the start fails there, before any Direct3D call, and the
// device is left as constructed.
#include <gtest/gtest.h>

#include <SDL3/SDL_video.h>

#include <string>
#include <vector>

#include "Device/VoD3D12RenderDevice.h"
#include "SdlSceneSupport.h"

SDL_CLIENT_TEST(D3D12Start, AWindowWithoutHandleStopsAtStepOne, SdlIni(), "Tarvex")
{
    FSdlScene Scene;
    UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
    ASSERT_TRUE(Viewport->Window);
    UObject::FindOrCreatePackage(nullptr, GD3D12DrvPackage);
    auto* Device = static_cast<UD3D12RenderDevice*>(KeepForTest(UObject::ConstructObject(
        UD3D12RenderDevice::StaticClass(), Viewport, NAME_None, 0, nullptr, GError)));
    TakeLog();
    EXPECT_FALSE(Device->Init(Viewport, 640, 480, 4, 0));
    const std::vector<std::string> Texts = TakeLog();
    EXPECT_TRUE(Logged(Texts, "Direct3D 12: the window has no handle")) << testing::PrintToString(Texts);
    EXPECT_FALSE(Logged(Texts, "Direct3D 12: not available on this system"));
    EXPECT_FALSE(Device->Direct3D);
    EXPECT_FALSE(Device->DirectBase);
    EXPECT_FALSE(Device->BackendIsReady());
    EXPECT_FALSE(Device->WhiteTexture) << "nothing is made after a failed step";
    Device->Exit();
}
