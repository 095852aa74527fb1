// What the Vulkan device's frame tests share: the device started through the hardware base's
// Init (so the white texture exists) on the SDL viewport's window under xvfb-run, frames locked
// and unlocked as the viewport does it, and the draws of a small scene: textured tiles, Gouraud
// polygons, lines, points, a depth clear and a screen flash.
#pragma once

#include <SDL3/SDL_video.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TextureFixtureSupport.h"
#include "VoSceneFrame.h"
#include "VoTransformedPoint.h"
#include "VulkanStartSupport.h"

// A test whose body runs on a started device, in a fresh process with the given options.
#define VULKAN_FRAME_TEST(Suite, Name, Options)                                                                \
    void Suite##Name##Body();                                                                                  \
    TEST(Suite, Name)                                                                                          \
    {                                                                                                          \
        RunVulkanStart(Options, [] { Suite##Name##Body(); });                                                  \
    }                                                                                                          \
    void Suite##Name##Body()

struct FVulkanFrameScene : FVulkanScene
{
    explicit FVulkanFrameScene(int32_t Width = 640, int32_t Height = 480)
    {
        EXPECT_TRUE(Device->Init(Viewport, Width, Height, 4, 0)) << ::testing::PrintToString(TakeLog());
    }
    ~FVulkanFrameScene() { Device->Exit(); }

    // Lock as the viewport does, clearing the screen to Clear when Flags has bit 0.
    void Lock(FPlane Clear = FPlane(0, 0, 0, 0), uint32_t Flags = 1,
              FPlane FlashScale = FPlane(0.5f, 0.5f, 0.5f, 0.0f), FPlane FlashFog = FPlane(0, 0, 0, 0))
    {
        Device->Lock(FlashScale, FlashFog, Clear, Flags, nullptr, nullptr);
    }

    // The frame as the renderer hands it: the whole viewport.
    FSceneFrame Frame() const
    {
        FSceneFrame Made;
        Made.Viewport = Viewport;
        Made.X = Viewport->SizeX;
        Made.Y = Viewport->SizeY;
        Made.InvProjection = FVector(0, 0, 1.0f);
        return Made;
    }

    // The scene image as the backend reads it back: blue, green, red, alpha a pixel.
    std::vector<uint32_t> ReadBack()
    {
        TArray<uint32_t> Pixels;
        EXPECT_TRUE(Device->BackendReadPixels(Pixels));
        return std::vector<uint32_t>(&Pixels(0), &Pixels(0) + Pixels.Num());
    }
};

// A Gouraud polygon's corners at depth 1 / ProjScale.
struct FSmokePolygon
{
    std::vector<FTransVertex> Points;
    std::vector<FTransVertex*> Pointers;

    FSmokePolygon(const std::vector<std::pair<float, float>>& Corners, FPlane Light, float ProjScale)
    {
        Points.resize(Corners.size());
        for (size_t i = 0; i < Corners.size(); i++)
        {
            FTransVertex& P = Points[i];
            std::memset(static_cast<void*>(&P), 0, sizeof(P));
            P.PixelX = Corners[i].first;
            P.PixelY = Corners[i].second;
            P.ProjScale = ProjScale;
            P.U = Corners[i].first;
            P.V = Corners[i].second;
            P.Light = Light;
        }
        for (FTransVertex& P : Points)
            Pointers.push_back(&P);
    }
};

// What the X server shows of the window, captured by xwd from the root window and cut to the
// window's place by ImageMagick: the RGB bytes of Width x Height pixels, empty when the capture
// failed.
inline std::vector<uint8_t> CaptureWindow(SDL_Window* Window, int32_t Width, int32_t Height)
{
    int X = 0, Y = 0;
    SDL_GetWindowPosition(Window, &X, &Y);
    char Path[] = "/tmp/vulkan_xwd_XXXXXX";
    const int File = mkstemp(Path);
    if (File < 0)
        return {};
    close(File);
    const std::string Command = "xwd -silent -root | convert xwd:- -crop " + std::to_string(Width) + "x" +
                                std::to_string(Height) + "+" + std::to_string(X) + "+" + std::to_string(Y) +
                                " -depth 8 rgb:" + Path;
    std::vector<uint8_t> Bytes;
    if (std::system(Command.c_str()) == 0)
    {
        FILE* In = std::fopen(Path, "rb");
        Bytes.resize(size_t(Width) * size_t(Height) * 3);
        if (!In || std::fread(Bytes.data(), 1, Bytes.size(), In) != Bytes.size())
            Bytes.clear();
        if (In)
            std::fclose(In);
    }
    std::remove(Path);
    return Bytes;
}
