// The Vulkan device's frames on lavapipe: the clear and the kept frame, frames not shown, upload
// memory, texture sets, texture updates and their read-back, and the views that fail. The
// validation layer watches every call (vulkan_test.sh counts its errors).
#include "VulkanFrameSupport.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "State/VoUploadMemory.h"
#include "Textures/VoVulkanTexture.h"
#include "VoClientClasses.h"

namespace
{
constexpr uint64_t MIB = 1u << 20;
// A pixel's colour bytes; the scene image's alpha is what the draws left, which ReadPixels drops.
constexpr uint32_t RGB = 0xFFFFFF;

uint32_t Bgra(uint8_t R, uint8_t G, uint8_t B)
{
    return uint32_t(B) | uint32_t(G) << 8 | uint32_t(R) << 16;
}

// The one colour every pixel of the frame holds, or a note of the first that differs.
::testing::AssertionResult Uniform(const std::vector<uint32_t>& Pixels, uint32_t Expected)
{
    for (size_t i = 0; i < Pixels.size(); i++)
    {
        if (Pixels[i] != Expected)
            return ::testing::AssertionFailure() << "pixel " << i << " is " << std::hex << Pixels[i] << ", not "
                                                 << Expected;
    }
    return ::testing::AssertionSuccess();
}
}

// (1, 0.5, 0): 0.5 x 256 - 0.5 = 127.5 rounds to even, 128. A frame unlocked without blit is
// submitted and read back, and nothing is acquired or shown.
VULKAN_FRAME_TEST(VulkanFrame, ClearColourRoundsHalfToEvenAndUnshownFramesReadBack, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    Vulkan.Lock(FPlane(1.0f, 0.5f, 0.0f, 0.0f));
    Device.Unlock(0);
    EXPECT_TRUE(Device.FramePresented);
    EXPECT_TRUE(Device.FramePending);
    EXPECT_FALSE(Device.Swapchain) << "nothing acquired";
    const std::vector<uint32_t> Pixels = Vulkan.ReadBack();
    ASSERT_EQ(Pixels.size(), 307200u) << "640 x 480, no padding";
    EXPECT_TRUE(Uniform(Pixels, Bgra(255, 128, 0)));
    EXPECT_FALSE(Device.FramePending) << "read-back leaves nothing outstanding";
}

// Without the clear flag a frame starts from the last finished one; the first frame after a
// resize is cleared anyway.
VULKAN_FRAME_TEST(VulkanFrame, KeepsTheLastFrameUntilTheSizeChanges, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    Vulkan.Lock(FPlane(1, 0, 0, 0));
    Device.Unlock(1);
    Vulkan.Lock(FPlane(0, 0, 1, 0), 0);
    Device.Unlock(1);
    EXPECT_TRUE(Uniform(Vulkan.ReadBack(), Bgra(255, 0, 0))) << "kept";
    Vulkan.Lock(FPlane(0, 1, 0, 0), 0);
    Device.Unlock(0);
    EXPECT_TRUE(Uniform(Vulkan.ReadBack(), Bgra(255, 0, 0))) << "kept after a read-back too";
    Vulkan.Viewport->SizeX = 320;
    Vulkan.Lock(FPlane(0, 0, 1, 0), 0);
    Device.Unlock(1);
    EXPECT_EQ(Device.FrameWidth, 320);
    const std::vector<uint32_t> Pixels = Vulkan.ReadBack();
    EXPECT_EQ(Pixels.size(), 320u * 480u);
    EXPECT_TRUE(Uniform(Pixels, Bgra(0, 0, 255))) << "cleared after the resize";
}

// New chunks are 4 MiB or the request rounded up to 4 MiB; each allocation starts at its
// alignment; the frame wait empties every chunk and destroys the textures that waited on it.
VULKAN_FRAME_TEST(VulkanFrame, UploadMemoryGrowsByChunksAndEmptiesAtTheFrameWait, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    Vulkan.Lock();
    ASSERT_EQ(Device.UploadChunks.Num(), 1) << "the white texture's upload";
    VkBuffer Buffer = VK_NULL_HANDLE;
    VkDeviceSize Offset = 0;
    Device.AllocateUpload(4560000, 16, Buffer, Offset);
    ASSERT_EQ(Device.UploadChunks.Num(), 2);
    EXPECT_EQ(Device.UploadChunks(1).Capacity, 8 * MIB);
    EXPECT_EQ(Device.CurrentChunk, 1);
    EXPECT_EQ(Offset, 0u);
    Device.AllocateUpload(8 * MIB - 4560000 - 100, 4, Buffer, Offset); // 100 bytes are left
    Device.AllocateUpload(6, 4, Buffer, Offset);
    const VkDeviceSize IndexEnd = Offset + 6;
    Device.AllocateUpload(12, 16, Buffer, Offset);
    EXPECT_EQ(Offset, UploadOffset(IndexEnd, 16)) << "vertices start at the next multiple of 16";
    EXPECT_EQ(Offset % 16, 0u);
    Device.AllocateUpload(100, 4, Buffer, Offset);
    ASSERT_EQ(Device.UploadChunks.Num(), 3) << "the first chunk was passed over for this frame";
    EXPECT_EQ(Device.UploadChunks(2).Capacity, 4 * MIB);
    Device.PendingDestruction.AddItem(Device.BackendCreateTexture(7, 0, 4, 4, 1));
    Device.Unlock(0);
    Device.WaitForFrame();
    for (int32_t i = 0; i < Device.UploadChunks.Num(); i++)
        EXPECT_EQ(Device.UploadChunks(i).Used, 0u) << i;
    EXPECT_EQ(Device.CurrentChunk, 0);
    EXPECT_EQ(Device.PendingDestruction.Num(), 0);
}

// One texture's sets are one per sampler index, made once; the first set made the first pool.
VULKAN_FRAME_TEST(VulkanFrame, ATextureHasASetPerSampler, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    FHardwareTexture* White = Device.WhiteTexture;
    const VkDescriptorSet Linear = Device.GetTextureSet(White, 0), Point = Device.GetTextureSet(White, 1);
    EXPECT_TRUE(Linear && Point && Linear != Point);
    EXPECT_TRUE(Device.GetTextureSet(White, 1) == Point) << "made once";
    EXPECT_EQ(Device.DescriptorPools.Num(), 1);
    auto* Record = static_cast<FVulkanTexture*>(White);
    EXPECT_TRUE(Record->SetPools[0] == Device.DescriptorPools(0) && Record->SetPools[1] == Device.DescriptorPools(0));
    EXPECT_FALSE(Record->Sets[2]);
}

// A 64 x 64 palettised texture of a random palette (python3-pil), drawn point-filtered as a
// 64 x 64 tile at a whole pixel in colour (1, 1, 1), reads back as PIL's RGB of it. Updated with
// a second palette and drawn again in the next frame, it reads back as that one: the second
// update starts from the shader-read-only layout, which the layer checks.
VULKAN_FRAME_TEST(VulkanFrame, APointFilteredPaletteTileReadsBackAsPil, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    FTextureFixture Texture(0x4000, 0, {{64, 64}}), Other(0x4001, 0, {{4, 4}});
    for (uint32_t Seed : {17u, 23u})
    {
        const std::string Path = std::string("/tmp/vulkan_palette_") + std::to_string(getpid());
        const std::string Command = std::string(TARVEX_NUMPY_PYTHON " " TARVEX_VULKANDRV_TEST_DIR "/palette_texture.py ") +
                                    std::to_string(Seed) + " " + Path;
        ASSERT_EQ(std::system(Command.c_str()), 0) << "python3-pil is needed (scripts/setup installs it)";
        std::ifstream In(Path, std::ios::binary);
        const std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        std::remove(Path.c_str());
        ASSERT_EQ(Bytes.size(), 4096u + 768u + 4096u * 3u);
        std::copy(Bytes.begin(), Bytes.begin() + 4096, Texture.Texels[0].begin());
        for (int32_t i = 0; i < 256; i++)
            Texture.Palette[i] = FColor(Bytes[4096 + i * 3], Bytes[4096 + i * 3 + 1], Bytes[4096 + i * 3 + 2], 255);
        Texture.Info.Flags |= TF_Changed;
        Vulkan.Lock();
        FSceneFrame Frame = Vulkan.Frame();
        // Another texture first, so that the stage takes the changed one anew and uploads it.
        Device.DrawTile(&Frame, Other.Info, 300, 300, 4, 4, 0, 0, 4, 4, nullptr, 1.0f, FPlane(1, 1, 1, 1),
                        FPlane(0, 0, 0, 0), 0);
        Device.DrawTile(&Frame, Texture.Info, 100, 50, 64, 64, 0, 0, 64, 64, nullptr, 1.0f, FPlane(1, 1, 1, 1),
                        FPlane(0, 0, 0, 0), 0x800);
        Device.Unlock(1);
        const std::vector<uint32_t> Pixels = Vulkan.ReadBack();
        const uint8_t* Rgb = Bytes.data() + 4096 + 768;
        int32_t Wrong = 0;
        for (int32_t y = 0; y < 64; y++)
        {
            for (int32_t x = 0; x < 64; x++)
            {
                const uint8_t* Expected = Rgb + (y * 64 + x) * 3;
                Wrong += (Pixels[(50 + y) * 640 + 100 + x] & RGB) != Bgra(Expected[0], Expected[1], Expected[2]);
            }
        }
        EXPECT_EQ(Wrong, 0) << "seed " << Seed << std::hex << ": the first texel reads " << Pixels[50 * 640 + 100]
                            << ", PIL says " << Bgra(Rgb[0], Rgb[1], Rgb[2]);
        EXPECT_EQ(Pixels[49 * 640 + 100] & RGB, 0u) << "nothing above the tile";
        EXPECT_EQ(Pixels[50 * 640 + 164] & RGB, 0u) << "nothing right of the tile";
    }
}

// A frame target's view that fails is the fatal error its image gets.
VULKAN_FRAME_TEST(VulkanFrame, AFailedFrameViewIsFatal, "")
{
    FVulkanFrameScene Vulkan;
    GVulkanStartFault = EVulkanStartFault::FrameView;
    EXPECT_EQ(FatalErrorOf([&] { Vulkan.Lock(); }), "Vulkan: can't make a 640x480 frame");
    GVulkanStartFault = EVulkanStartFault::None;
}

// A texture's view that fails is the fatal error its image gets.
VULKAN_FRAME_TEST(VulkanFrame, AFailedTextureViewIsFatal, "")
{
    FVulkanFrameScene Vulkan;
    GVulkanStartFault = EVulkanStartFault::TextureView;
    EXPECT_EQ(FatalErrorOf([&] { Vulkan.Device->BackendCreateTexture(9, 0, 8, 16, 1); }),
              "Vulkan: out of memory for a 8x16 texture");
    GVulkanStartFault = EVulkanStartFault::None;
}

// A swap-chain image's view that fails fails that swap chain: the frame is drawn, submitted and
// kept but not shown, and the next shown frame makes the swap chain again.
VULKAN_FRAME_TEST(VulkanFrame, AFailedSwapchainViewShowsTheNextFrame, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    TakeLog();
    GVulkanStartFault = EVulkanStartFault::SwapchainView;
    Vulkan.Lock(FPlane(0, 1, 0, 0));
    Device.Unlock(1);
    GVulkanStartFault = EVulkanStartFault::None;
    EXPECT_FALSE(Device.Swapchain);
    EXPECT_TRUE(Device.FramePresented);
    const std::vector<std::string> Texts = TakeLog();
    EXPECT_TRUE(LoggedStarting(Texts, "Vulkan: vkCreateImageView failed")) << ::testing::PrintToString(Texts);
    EXPECT_FALSE(LoggedStarting(Texts, "Vulkan: swapchain")) << ::testing::PrintToString(Texts);
    Vulkan.Lock(FPlane(0, 0, 0, 0), 0);
    Device.Unlock(1);
    EXPECT_TRUE(Device.Swapchain);
    EXPECT_TRUE(LoggedStarting(TakeLog(), "Vulkan: swapchain 640x480, "));
    EXPECT_TRUE(Uniform(Vulkan.ReadBack(), Bgra(0, 255, 0)));
}

// A BC1 texture of 8 x 8: its mip 0 is two rows of two 8-byte blocks, pitch 16. The copy, run
// by the next frame's submission with the frame, is checked by the layer.
VULKAN_FRAME_TEST(VulkanFrame, ABlockCompressedTextureTakesRowsOfBlocks, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    ASSERT_TRUE(Device.CompressedSupported);
    FHardwareTexture* Texture = Device.BackendCreateTexture(0x6000, 1, 8, 8, 1);
    Device.BackendBeginTextureUpdate(Texture);
    int32_t Pitch = 0;
    uint8_t* Blocks = Device.BackendLockTextureMip(Texture, 0, 16, 2, Pitch);
    EXPECT_EQ(Pitch, 16);
    // Both end colours white (RGB565 0xFFFF), every texel index 0.
    const uint8_t WhiteBlock[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    for (int32_t Block = 0; Block < 4; Block++)
        std::memcpy(Blocks + Block * 8, WhiteBlock, 8);
    Device.BackendEndTextureUpdate(Texture);
    EXPECT_TRUE(Device.UploadOpen);
    Vulkan.Lock();
    Device.Unlock(0);
    EXPECT_FALSE(Device.UploadOpen) << "submitted with the frame";
    EXPECT_TRUE(static_cast<FVulkanTexture*>(Texture)->Uploaded);
    Device.PendingDestruction.AddItem(Texture);
}

// A depth bias of 0 after a non-zero one turns the bias off with both factors 0: a polygon at
// the depth already in the buffer then fails a strict comparison, where a biased one passes.
VULKAN_FRAME_TEST(VulkanFrame, ADepthBiasOfZeroAfterOneIsOff, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    FTextureFixture White(0x7000, 0, {{4, 4}}, [](int32_t, int32_t) { return uint8_t(255); });
    White.Palette[255] = FColor(255, 255, 255, 255);
    Vulkan.Lock();
    FSceneFrame Frame = Vulkan.Frame();
    auto Draw = [&](FPlane Light) {
        FSmokePolygon Square({{100, 100}, {200, 100}, {200, 200}, {100, 200}}, Light, 0.5f);
        Device.DrawGouraudPolygon(&Frame, White.Info, Square.Pointers.data(), 4, 0, nullptr);
    };
    Draw(FPlane(0, 0, 1, 0)); // blue, its depth written
    Device.SetBlendMode(1);   // less
    Device.RenderState.DepthWrite = 0;
    Device.RenderState.DepthBias = 8;
    Draw(FPlane(1, 0, 0, 0)); // red, pulled nearer by the bias: drawn
    Device.RenderState.DepthBias = 0;
    Draw(FPlane(0, 1, 0, 0)); // green, at the blue one's depth: not drawn
    Device.Unlock(0);
    const std::vector<uint32_t> Pixels = Vulkan.ReadBack();
    EXPECT_EQ(Pixels[150 * 640 + 150] & RGB, Bgra(255, 0, 0));
}

// The client's end lets the viewport's Vulkan device go before the viewport's window: SDL
// unloads the Vulkan library with the last Vulkan window, and a device shut down after that
// called into code no longer there.
TEST(VulkanFrame, TheClientEndsTheDeviceBeforeItsWindow)
{
    const std::string Vulkan = "VulkanDrv.VulkanRenderDevice";
    RunOnXServer(SdlIni(Vulkan, Vulkan) + "[VulkanDrv.VulkanRenderDevice]\r\n", [] {
        FSdlScene Scene;
        UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
        auto* Device = Cast<UVulkanRenderDevice>(Viewport->RenDev);
        ASSERT_TRUE(Device);
        Device->Lock(FPlane(0.5f, 0.5f, 0.5f, 0), FPlane(0, 0, 0, 0), FPlane(0, 1, 0, 0), 1, nullptr, nullptr);
        Device->Unlock(1);
        EXPECT_TRUE(Device->Swapchain) << "a frame shown in the window";
        Scene.Client->RouteDestroy();
        EXPECT_EQ(Viewport->RenDev, nullptr);
    });
}
