// The decisions of the Vulkan start-up that depend only on what a device reports: which device
// draws, how many samples a pixel gets, how strong anisotropic filtering is, and how each
// sampler filters. Each is a plain function over the reported values, so that any table of
// devices can be tried without one.
#pragma once

#include <volk.h>

#include "CoreTypes.h"

// What the choice knows of one physical device, found out in the order the checks run: a
// device failing one check has the later fields left as they are.
struct FVulkanCandidate
{
    const char* Name = "";
    VkPhysicalDeviceType Type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    uint32_t ApiVersion = 0;
    bool DynamicRenderingAndSync2 = false;
    bool Swapchain = false;
    int32_t DrawingFamily = -1; // the first family with graphics that presents to the surface
    bool RayTracing = false;    // lacks nothing for ray-traced shadows
};

struct FVulkanChoice
{
    int32_t Index = -1; // none
    uint32_t Family = 0;
};

// Whether the loader's instance version (0 for a loader that can't tell: 1.0) is 1.3 or later;
// logs the version when it is not.
bool VulkanInstanceVersionEnough(uint32_t Version);
// "discrete", "integrated", "virtual", "CPU" or "other".
const char* VulkanDeviceTypeName(VkPhysicalDeviceType Type);
// Logs a line per device (why it is skipped, or its score) and answers the first device of the
// highest score: discrete 6, integrated 4, CPU 0, any other 2, and 1 more with ray tracing
// when it is wanted.
FVulkanChoice ChooseVulkanDevice(const FVulkanCandidate* Candidates, int32_t Count, bool WantRayTracing);
// The largest power of two up to MultiSamples (at most 64) in both sample-count sets; 1 at least.
int32_t ChooseVulkanSamples(int32_t MultiSamples, VkSampleCountFlags ColorCounts, VkSampleCountFlags DepthCounts);
// The anisotropic filtering degree, 0 when off: the option from 2 up, cut to the device's maximum.
float ChooseVulkanAnisotropy(bool Supported, int32_t Anisotropy, float DeviceMaximum);
// Texture sampler k (bit 0 point filtering, bit 1 mip-mapped), and the present pass's sampler.
VkSamplerCreateInfo VulkanSamplerInfo(int32_t K, bool Trilinear, float Anisotropy);
VkSamplerCreateInfo VulkanPresentSamplerInfo();
