// The Vulkan device started on Mesa's lavapipe in a window of the SDL client: its log lines, its
// pipelines, its shutdowns (after a full start and after starts that failed part way), and the
// options it reads. The validation layer watches every call; vulkan_test.sh counts its errors.
#include "VulkanStartSupport.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_video.h>

namespace
{
// Every pipeline key the hardware base produces: no blending, the six blend pairs of the
// polygon flags and the screen flash's one / source alpha, each as triangles and as lines.
std::vector<uint32_t> EveryBaseKey()
{
    const uint8_t Pairs[][2] = {
        {BLEND_Zero, BLEND_One},
        {BLEND_One, BLEND_OneMinusSourceColor},
        {BLEND_Zero, BLEND_SourceColor},
        {BLEND_SourceAlpha, BLEND_OneMinusSourceAlpha},
        {BLEND_DestinationColor, BLEND_SourceColor},
        {BLEND_One, BLEND_OneMinusSourceAlpha},
        {BLEND_One, BLEND_SourceAlpha},
    };
    std::vector<uint32_t> Keys = {0};
    for (const auto& Pair : Pairs)
        Keys.push_back(PipelineBits::Blending | (uint32_t(Pair[0]) << PipelineBits::SourceShift) |
                       (uint32_t(Pair[1]) << PipelineBits::DestinationShift));
    for (size_t i = 0, Count = Keys.size(); i < Count; i++)
        Keys.push_back(Keys[i] | PipelineBits::Lines);
    return Keys;
}

// Nothing of a started device is left after its shutdown.
void ExpectShutDown(const UVulkanRenderDevice& Device)
{
    EXPECT_FALSE(Device.Instance);
    EXPECT_FALSE(Device.Surface);
    EXPECT_FALSE(Device.PhysicalDevice);
    EXPECT_FALSE(Device.Device);
    EXPECT_FALSE(Device.Allocator);
    EXPECT_FALSE(Device.CommandPool);
    EXPECT_FALSE(Device.FrameFence);
    EXPECT_FALSE(Device.TextureSetLayout);
    EXPECT_FALSE(Device.SceneLayout);
    EXPECT_FALSE(Device.MainFragmentShader);
    EXPECT_FALSE(Device.PresentPipeline);
    EXPECT_FALSE(Device.PresentSampler);
    for (VkSampler Sampler : Device.Samplers)
        EXPECT_FALSE(Sampler);
    EXPECT_EQ(Device.Pipelines.Num(), 0);
    EXPECT_EQ(Device.Pipelines.GetHashSize(), 8);
    EXPECT_FALSE(Device.TracedActive);
}
}

VULKAN_START_TEST(LogsTheDeviceAndMakesEveryPipelineOnce, "")
{
    FVulkanScene Vulkan;
    ASSERT_TRUE(SDL_GetWindowFlags(Vulkan.Viewport->Window) & SDL_WINDOW_VULKAN);
    UBOOL Started = 0;
    const std::vector<std::string> Texts = Vulkan.Start(Started);
    ASSERT_TRUE(Started) << ::testing::PrintToString(Texts);
    UVulkanRenderDevice& Device = *Vulkan.Device;
    EXPECT_TRUE(Device.BackendIsReady());
    EXPECT_TRUE(LoggedStarting(Texts, "Vulkan: device 0, ", " (CPU, Vulkan 1.3): can draw, score 0"))
        << ::testing::PrintToString(Texts);
    EXPECT_TRUE(LoggedStarting(Texts, "Vulkan: llvmpipe", " device 0000")) << ::testing::PrintToString(Texts);
    EXPECT_TRUE(LoggedStarting(Texts, "Vulkan: llvmpipe", "")) << ::testing::PrintToString(Texts);
    EXPECT_FALSE(LoggedStarting(Texts, "Vulkan: no ray-traced")) << "traced shadows are off by default";
    EXPECT_FALSE(Device.TracedActive);
    EXPECT_EQ(Device.Samples, 1);
    EXPECT_EQ(Device.DepthFormat, VK_FORMAT_D32_SFLOAT);
    EXPECT_TRUE(Device.CompressedSupported);
    EXPECT_FALSE(Device.Swapchain) << "the first frame makes the swap chain";

    const std::vector<uint32_t> Keys = EveryBaseKey();
    ASSERT_EQ(Keys.size(), 16u);
    for (uint32_t Key : Keys)
        EXPECT_TRUE(Device.GetPipeline(Key)) << Key;
    EXPECT_EQ(Device.Pipelines.Num(), 16);
    // The same key again is the same pipeline object; no new one is made.
    EXPECT_TRUE(Device.GetPipeline(Keys[4]) == *Device.Pipelines.Find(Keys[4]));
    EXPECT_EQ(Device.Pipelines.Num(), 16);
    // Without the traced-shadow module the traced bit draws with the main fragment module.
    EXPECT_TRUE(Device.FragmentModuleFor(PipelineBits::Traced) == Device.MainFragmentShader);
    EXPECT_TRUE(Device.GetPipeline(PipelineBits::Traced));
    EXPECT_EQ(Device.Pipelines.Num(), 17);

    Device.SwapchainFormat = VK_FORMAT_B8G8R8A8_UNORM;
    Device.CreatePresentPipeline();
    EXPECT_TRUE(Device.PresentPipeline);
    EXPECT_EQ(Device.PresentPipelineFormat, VK_FORMAT_B8G8R8A8_UNORM);
    Device.CreatePresentPipeline(); // made again, the old one destroyed
    EXPECT_TRUE(Device.PresentPipeline);

    Device.BackendShutdown();
    ExpectShutDown(Device);
    EXPECT_FALSE(Device.BackendIsReady());
    Device.BackendShutdown();
    ExpectShutDown(Device);
}

VULKAN_START_TEST(StartsAgainAfterItsShutdown, "")
{
    FVulkanScene Vulkan;
    for (int32_t Round = 0; Round < 2; Round++)
    {
        UBOOL Started = 0;
        Vulkan.Start(Started);
        ASSERT_TRUE(Started) << Round;
        EXPECT_TRUE(Vulkan.Device->GetPipeline(PipelineBits::Lines));
        Vulkan.Device->BackendShutdown();
        ExpectShutDown(*Vulkan.Device);
    }
}

VULKAN_START_TEST(WithoutRayQueriesStartsWithoutTracing, "RayTracedShadows=True\r\nRayTracedAO=True\r\n")
{
    FVulkanScene Vulkan;
    UBOOL Started = 0;
    const std::vector<std::string> Texts = Vulkan.Start(Started);
    ASSERT_TRUE(Started);
    EXPECT_TRUE(Logged(Texts, "Vulkan: no ray-traced shadows (the device lacks VK_KHR_acceleration_structure)"))
        << ::testing::PrintToString(Texts);
    EXPECT_FALSE(LoggedStarting(Texts, "Vulkan: ray-traced ambient occlusion"));
    EXPECT_TRUE(LoggedStarting(Texts, "Vulkan: device 0, ", ": can draw, score 0")) << "no point for ray tracing";
    EXPECT_FALSE(Vulkan.Device->TracedActive);
    EXPECT_EQ(Vulkan.Device->FindRayTracingLack(Vulkan.Device->PhysicalDevice, Vulkan.Device->QueueFamily),
              std::string("VK_KHR_acceleration_structure"));
}

VULKAN_START_TEST(TracedOptionsWithoutTracedShadowsOnlyLogTheirLine, "RayTracedAO=True\r\nRayTracedSoftShadows=True\r\n")
{
    FVulkanScene Vulkan;
    UBOOL Started = 0;
    const std::vector<std::string> Texts = Vulkan.Start(Started);
    ASSERT_TRUE(Started);
    EXPECT_TRUE(Logged(Texts, "Vulkan: RayTracedAO and RayTracedSoftShadows need RayTracedShadows"));
    EXPECT_FALSE(LoggedStarting(Texts, "Vulkan: no ray-traced"));
    EXPECT_FALSE(LoggedStarting(Texts, "Vulkan: soft shadows"));
    EXPECT_FALSE(Vulkan.Device->TracedActive);
}

// Lavapipe offers 1 and 4 samples and anisotropy up to 16.
VULKAN_START_TEST(SamplesAndAnisotropyFollowTheOptionsAndTheDevice, "MultiSamples=8\r\nAnisotropy=16\r\n")
{
    FVulkanScene Vulkan;
    UBOOL Started = 0;
    const std::vector<std::string> Texts = Vulkan.Start(Started);
    ASSERT_TRUE(Started);
    EXPECT_EQ(Vulkan.Device->Samples, 4);
    EXPECT_EQ(Vulkan.Device->SamplerAnisotropy, 16.0f);
    EXPECT_TRUE(Logged(Texts, "Vulkan: 4 samples a pixel, anisotropic filtering 16x")) << ::testing::PrintToString(Texts);
    EXPECT_TRUE(Vulkan.Device->GetPipeline(PipelineBits::Blending)); // made with 4 samples
}

VULKAN_START_TEST(TwoSamplesOnLavapipeAreOne, "MultiSamples=2\r\nAnisotropy=1\r\n")
{
    FVulkanScene Vulkan;
    UBOOL Started = 0;
    const std::vector<std::string> Texts = Vulkan.Start(Started);
    ASSERT_TRUE(Started);
    EXPECT_EQ(Vulkan.Device->Samples, 1);
    EXPECT_EQ(Vulkan.Device->SamplerAnisotropy, 0.0f);
    EXPECT_FALSE(LoggedStarting(Texts, "Vulkan: 1 samples")) << "nothing to say with one sample and no anisotropy";
}

VULKAN_START_TEST(AWindowWithoutTheVulkanFlagIsRefusedFirst, "")
{
    FVulkanScene Vulkan;
    SDL_Window* Plain = SDL_CreateWindow("Plain", 64, 64, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(Plain) << SDL_GetError();
    Vulkan.Device->Window = Plain;
    UBOOL Started = 1;
    const std::vector<std::string> Texts = Vulkan.Start(Started);
    EXPECT_FALSE(Started);
    EXPECT_EQ(Texts, std::vector<std::string>{"Vulkan: the window wasn't made for Vulkan"});
    EXPECT_FALSE(Vulkan.Device->Instance) << "no Vulkan call was made";
    Vulkan.Device->BackendShutdown();
    Vulkan.Device->Window = Vulkan.Viewport->Window;
    SDL_DestroyWindow(Plain);
}

// The start fails before the logical device: only the surface and the instance exist.
VULKAN_START_TEST(AFailedDeviceChoiceLeavesOnlySurfaceAndInstance, "")
{
    FVulkanScene Vulkan;
    GVulkanStartFault = EVulkanStartFault::DeviceChoice;
    UBOOL Started = 1;
    const std::vector<std::string> Texts = Vulkan.Start(Started);
    EXPECT_FALSE(Started);
    EXPECT_TRUE(Logged(Texts, "Vulkan: no device has Vulkan 1.3 and can draw on the window"));
    EXPECT_TRUE(Vulkan.Device->Instance);
    EXPECT_TRUE(Vulkan.Device->Surface);
    EXPECT_FALSE(Vulkan.Device->Device);
    EXPECT_FALSE(Vulkan.Device->BackendIsReady());
    Vulkan.Device->BackendShutdown();
    ExpectShutDown(*Vulkan.Device);
}

// The start fails after the logical device, the allocator exists and the commands don't: the
// full shutdown destroys what exists and nothing else (the layer reports anything left over).
VULKAN_START_TEST(AFailedDepthFormatTakesTheFullShutdown, "")
{
    FVulkanScene Vulkan;
    GVulkanStartFault = EVulkanStartFault::DepthFormat;
    UBOOL Started = 1;
    const std::vector<std::string> Texts = Vulkan.Start(Started);
    EXPECT_FALSE(Started);
    EXPECT_TRUE(Logged(Texts, "Vulkan: no depth buffer format"));
    EXPECT_TRUE(Vulkan.Device->Device);
    EXPECT_TRUE(Vulkan.Device->Allocator);
    EXPECT_FALSE(Vulkan.Device->CommandPool);
    Vulkan.Device->BackendShutdown();
    ExpectShutDown(*Vulkan.Device);
    Vulkan.Device->BackendShutdown();
    GVulkanStartFault = EVulkanStartFault::None;
    UBOOL Again = 0;
    Vulkan.Start(Again);
    EXPECT_TRUE(Again) << "a failed start leaves the device ready to start again";
}

// SDL opens a stand-in loader that reports Vulkan 1.2: the start ends at the version, before
// any instance exists.
VULKAN_START_TEST(ALoaderOfVersion12IsRefused, "")
{
    SDL_SetHint(SDL_HINT_VULKAN_LIBRARY, TARVEX_VULKAN_LOADER_12);
    FVulkanScene Vulkan;
    ASSERT_TRUE(SDL_GetWindowFlags(Vulkan.Viewport->Window) & SDL_WINDOW_VULKAN) << "the stand-in loader was refused";
    UBOOL Started = 1;
    const std::vector<std::string> Texts = Vulkan.Start(Started);
    EXPECT_FALSE(Started);
    EXPECT_EQ(Texts, std::vector<std::string>{"Vulkan: version 1.2, and 1.3 is needed"});
    EXPECT_FALSE(Vulkan.Device->Instance);
    Vulkan.Device->BackendShutdown();
    ExpectShutDown(*Vulkan.Device);
}
