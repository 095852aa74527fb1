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

inline constexpr uint32_t POINT_FILTERED = 0x800, MASKED = 0x2, TRANSLUCENT = 0x4, MODULATED = 0x40;

// The scene's textures: a palettised one with mips, a masked one and a small translucent one.
struct FSmokeTextures
{
    FTextureFixture Stone{0x5001, 0, Chain(64, 64)};
    FTextureFixture Grate{0x5002, 0, {{32, 32}}};
    FTextureFixture Glow{0x5003, 0, {{16, 8}}};
};

// One frame's draws, all inside the viewport: tiles, Gouraud polygons, lines, point
// rectangles, a depth clear between two layers and the screen flash.
inline void DrawSmokeFrame(UVulkanRenderDevice& Device, FSceneFrame& Frame, FSmokeTextures& Textures, int32_t Index)
{
    const float W = static_cast<float>(Frame.X), H = static_cast<float>(Frame.Y);
    const float Shift = static_cast<float>(Index % 20);
    for (int32_t i = 0; i < 8; i++)
    {
        FTextureFixture& Texture = i % 3 == 0 ? Textures.Stone : i % 3 == 1 ? Textures.Grate : Textures.Glow;
        const uint32_t Flags = i % 3 == 0 ? POINT_FILTERED : i % 3 == 1 ? MASKED : TRANSLUCENT;
        Device.DrawTile(&Frame, Texture.Info, 10.0f + i * W / 9 + Shift, 10.0f, W / 10, H / 6, 0, 0, 64, 64, nullptr,
                        2.0f, FPlane(1, 1, 1, 1), FPlane(0, 0, 0, 0), Flags);
    }
    for (int32_t i = 0; i < 6; i++)
    {
        const float Left = 20.0f + i * W / 7, Top = H / 3 + Shift;
        FSmokePolygon Polygon({{Left, Top}, {Left + W / 8, Top + 10}, {Left + W / 10, Top + H / 4}},
                              FPlane(0.2f * i, 1.0f - 0.1f * i, 0.5f, 0), 0.5f + 0.1f * i);
        Device.DrawGouraudPolygon(&Frame, i % 2 ? Textures.Stone.Info : Textures.Glow.Info, Polygon.Pointers.data(), 3,
                                  i == 5 ? MODULATED : 0, nullptr);
    }
    Device.ClearDepth(&Frame);
    for (int32_t i = 0; i < 10; i++)
        Device.Draw2DLine(&Frame, FPlane(1, 0.1f * i, 0, 1), 0, FVector(5.0f + i * 11, H - 5, 0),
                          FVector(W - 5 - Shift, H * 0.7f - i * 3, 0));
    for (int32_t i = 0; i < 5; i++)
        Device.Draw2DPoint(&Frame, FPlane(0, 1, 0.2f * i, 1), 0, W / 2 + i * 8, H / 2, W / 2 + i * 8 + 4, H / 2 + 4,
                           1.0f);
    Device.DrawScreenFlash();
}
