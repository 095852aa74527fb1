// The Vulkan device on lavapipe, run by hand under Xvfb (xvfb-run -a -s "-screen 0 2048x1536x24"
// with VK_ICD_FILENAMES naming lavapipe's ICD):
// - a frame of render_smoke's kind of scene at 640 x 480 (1,000 textured Gouraud polygons and
//   200 tiles), with GetStats's batches and the pipelines made after the first frame (none
//   are wanted), beside vkcube --c 300's (Debian's vulkan-tools) on the same display;
// - texture uploads (256 x 256 palettised textures with their mips, through the cache, the
//   upload memory and the GPU's copies), beside a memcpy of the same bytes.
// Each by the wall clock (lavapipe draws on threads of its own), five rounds of each side in
// turn on one processor (BenchSupport.h).
#include <SDL3/SDL.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "PalettisedTexture.h"
#include "Device/VoVulkanRenderDevice.h"
#include "VoClassRegistration.h"
#include "VoClientClasses.h"
#include "VoSceneFrame.h"
#include "VoTexture.h"
#include "VoTransformedPoint.h"

constexpr int32_t WIDTH = 640, HEIGHT = 480;
constexpr int32_t POLYGONS = 1000, TILES = 200, FRAMES = 300;
constexpr int32_t UPLOAD_TEXTURES = 100, UPLOAD_SIDE = 256;

// A viewport that is only a size, which the device's resize sets. It is built as a plain C++
// object: the object system's construction of a viewport makes its canvas, whose class lives
// in a package the benchmark does not load.
class UBenchViewport : public UViewport
{
    DECLARE_CLASS(UBenchViewport, UViewport)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)
    UBenchViewport() {}
    UBOOL IsFullscreen() override { return 0; }
    UBOOL ResizeViewport(uint32_t, int32_t NewX, int32_t NewY, int32_t) override
    {
        SizeX = NewX;
        SizeY = NewY;
        return 1;
    }
    void SetMouseCursor() override {}
    void UpdateWindowTitle() override {}
    void OpenWindow(void*, UBOOL, int32_t, int32_t, int32_t, int32_t) override {}
    void CloseWindow() override {}
    void UpdateInput(UBOOL) override {}
    void* GetWindow() override { return nullptr; }
    void SetMouseCapture(UBOOL, UBOOL, UBOOL) override {}
    void Repaint(UBOOL) override {}
};
VO_CLASS_SCHEMA_OF(UBenchViewport, VO_NO_PROPERTIES)
char GVulkanBenchPackage[] = "VulkanBench";
VO_IMPLEMENT_CLASS(GVulkanBenchPackage, UBenchViewport, UViewport, 0, UObject, System, Default)

namespace
{
double Seconds(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// One frame of the scene: small triangles over four textures, drawn texture by texture as the
// renderer hands them over, then the tiles on top, half of them point-filtered.
void DrawFrame(UVulkanRenderDevice& Device, UViewport* Viewport,
               std::vector<std::unique_ptr<FPalettisedTexture>>& Textures, int32_t Index)
{
    Device.Lock(FPlane(0.5f, 0.5f, 0.5f, 0), FPlane(0, 0, 0, 0), FPlane(0.1f, 0.1f, 0.2f, 0), 1, nullptr, nullptr);
    FSceneFrame Frame;
    Frame.Viewport = Viewport;
    Frame.X = WIDTH;
    Frame.Y = HEIGHT;
    Frame.InvProjection = FVector(0, 0, 1.0f);
    FTransVertex Points[3];
    FTransVertex* Pointers[3] = {&Points[0], &Points[1], &Points[2]};
    std::memset(static_cast<void*>(Points), 0, sizeof(Points));
    for (int32_t i = 0; i < POLYGONS; i++)
    {
        const float X = float((i * 37 + Index) % (WIDTH - 40)), Y = float((i * 53) % (HEIGHT - 40));
        const float Corners[3][2] = {{X, Y}, {X + 36, Y + 4}, {X + 10, Y + 34}};
        for (int32_t c = 0; c < 3; c++)
        {
            Points[c].PixelX = Corners[c][0];
            Points[c].PixelY = Corners[c][1];
            Points[c].ProjScale = 0.5f + 0.001f * float(i % 100);
            Points[c].U = Corners[c][0];
            Points[c].V = Corners[c][1];
            Points[c].Light = FPlane(0.8f, 0.6f + 0.1f * float(c), 0.5f, 0);
        }
        Device.DrawGouraudPolygon(&Frame, Textures[size_t(i * 4 / POLYGONS)]->Info, Pointers, 3, 0, nullptr);
    }
    for (int32_t i = 0; i < TILES; i++)
        Device.DrawTile(&Frame, Textures[size_t(i * 4 / TILES)]->Info, float((i * 29) % (WIDTH - 32)),
                        float((i * 17) % (HEIGHT - 32)), 32, 32, 0, 0, 64, 64, nullptr, 1.0f, FPlane(1, 1, 1, 1),
                        FPlane(0, 0, 0, 0), i * 2 / TILES ? 0x800 : 0);
    Device.Unlock(1);
}
}

int main()
{
    // Before the device starts, so that lavapipe's threads keep to the processor vkcube gets.
    StayOnThisProcessor();
    static FMallocAnsi Malloc;
    StartObjectBench(Malloc);
    SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
    if (!SDL_Init(SDL_INIT_VIDEO))
    {
        std::printf("no X display (%s): run under xvfb-run\n", SDL_GetError());
        return 1;
    }
    SDL_Window* Window = SDL_CreateWindow("VulkanFrameBench", WIDTH, HEIGHT, SDL_WINDOW_VULKAN);
    UObject::FindOrCreatePackage(nullptr, GVulkanDrvPackage);
    alignas(UBenchViewport) static uint8_t ViewportBytes[sizeof(UBenchViewport)] = {};
    auto* Viewport = ::new (static_cast<void*>(ViewportBytes)) UBenchViewport;
    SDL_SetPointerProperty(SDL_GetWindowProperties(Window), "Tessarc.Viewport", Viewport);
    auto* Device = static_cast<UVulkanRenderDevice*>(UObject::ConstructObject(
        UVulkanRenderDevice::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
    if (!Window || !Device->Init(Viewport, WIDTH, HEIGHT, 4, 0))
    {
        std::printf("the Vulkan device did not start\n");
        return 1;
    }
    std::vector<std::unique_ptr<FPalettisedTexture>> Textures;
    for (uint64_t Id = 1; Id <= 4; Id++)
        Textures.push_back(std::make_unique<FPalettisedTexture>(64, Id));

    DrawFrame(*Device, Viewport, Textures, 0);
    const int32_t PipelinesAfterFirst = Device->Pipelines.Num();
    int32_t Index = 0;
    const auto FramesRound = [&] {
        const auto Start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < FRAMES; i++)
            DrawFrame(*Device, Viewport, Textures, ++Index);
        Device->BackendWaitIdle();
        return Seconds(Start);
    };
    const auto CubeRound = [] {
        const auto Start = std::chrono::steady_clock::now();
        return std::system("vkcube --c 300 >/dev/null 2>&1") == 0 ? Seconds(Start) : -1.0;
    };
    std::printf("frames at %dx%d, %d textured polygons and %d tiles, %d frames a round; vkcube --c %d, its start "
                "included (Debian's vulkan-tools)\n",
                WIDTH, HEIGHT, POLYGONS, TILES, FRAMES, FRAMES);
    CompareInTurn("a frame", FramesRound, "vkcube's frame", CubeRound, 1e3 / FRAMES, "ms");
    char Stats[UHardwareRenderDevice::STATS_TEXT_BYTES];
    Device->GetStats(Stats);
    std::printf("%s; pipelines made after the first frame: %d\n", Stats, Device->Pipelines.Num() - PipelinesAfterFirst);

    // Uploads: fresh textures each round, submitted by a frame and waited for, freed by Flush.
    FPalettisedTexture Upload(UPLOAD_SIDE, 1000);
    uint64_t CacheId = 1000;
    int32_t UploadsInRound = 0;
    const auto UploadRound = [&] {
        const auto Start = std::chrono::steady_clock::now();
        Device->Lock(FPlane(0.5f, 0.5f, 0.5f, 0), FPlane(0, 0, 0, 0), FPlane(0, 0, 0, 0), 1, nullptr, nullptr);
        for (int32_t i = 0; i < UPLOAD_TEXTURES; i++)
        {
            Upload.Info.CacheID = ++CacheId;
            Device->CacheTexture(0, Upload.Info, 0, 1);
        }
        UploadsInRound = Device->Stats.Uploads;
        Device->Unlock(0);
        Device->WaitForFrame();
        const double Taken = Seconds(Start);
        Device->Flush(0);
        return Taken;
    };
    std::vector<uint8_t> Source(size_t(UPLOAD_SIDE) * UPLOAD_SIDE * 4, 3), Target(Source.size());
    const auto CopyRound = [&] {
        const auto Start = std::chrono::steady_clock::now();
        for (int32_t i = 0; i < UPLOAD_TEXTURES; i++)
        {
            for (int32_t S = UPLOAD_SIDE; S >= 1; S /= 2)
            {
                std::memcpy(Target.data(), Source.data(), size_t(S) * size_t(S) * 4);
                benchmark::DoNotOptimize(Target.data());
            }
        }
        return Seconds(Start);
    };
    size_t Bytes = 0;
    for (int32_t S = UPLOAD_SIDE; S >= 1; S /= 2)
        Bytes += size_t(S) * size_t(S) * 4;
    std::printf("texture uploads, %d palettised %dx%d textures with mips a round (%.1f MB)\n", UPLOAD_TEXTURES,
                UPLOAD_SIDE, UPLOAD_SIDE, double(Bytes * UPLOAD_TEXTURES) / 1e6);
    CompareInTurn("texture uploads, a round", UploadRound, "memcpy floor", CopyRound, 1e3, "ms");
    std::printf("mips uploaded a round: %d\n", UploadsInRound);
    Device->Exit();
    SDL_DestroyWindow(Window);
    SDL_Quit();
    return 0;
}
