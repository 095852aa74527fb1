/*
 * Picks settings from plain values without making a Vulkan call; the log is its one side effect. A
 * candidate device first has to pass SkipReason and then competes by ScoreOfType, whose steps of
 * two leave room for the ray-tracing point without reordering the types. The sample count and the
 * anisotropy are requests cut down to what the device offers. An anisotropy of 0 means off, and
 * the texture sampler description reads it that way.
 */
#include "VoVulkanChoices.h"

#include <algorithm>

#include "CoreGlobals.h"
#include "VoOutputDevice.h"

namespace
{
// The packed number has patch 0, so a plain integer comparison accepts 1.3 with any patch as well
// as later minor versions.
constexpr uint32_t NEEDED_VERSION = VK_API_VERSION_1_3;
// The mip range of a mip-mapped sampler: every level a texture can have.
constexpr float ALL_MIPS = 1000.0f;
// Favours the sharper level: a computed level of 1.7 becomes 1.2, so nearest mip selection takes
// level 1 instead of 2.
constexpr float MIP_BIAS = -0.5f;

int32_t ScoreOfType(VkPhysicalDeviceType Type)
{
    switch (Type)
    {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return 6;
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return 4;
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return 0;
    default:
        return 2;
    }
}

// Why the device can't be used, or null.
const char* SkipReason(const FVulkanCandidate& Candidate)
{
    // The order matters: a candidate that failed an early check still has defaults in its later
    // fields, so testing those first would log the wrong reason.
    if (Candidate.ApiVersion < NEEDED_VERSION)
        return "not Vulkan 1.3";
    if (!Candidate.DynamicRenderingAndSync2)
        return "no dynamic rendering or synchronization2";
    if (!Candidate.Swapchain)
        return "no swapchain";
    if (Candidate.DrawingFamily < 0)
        return "can't draw on the window";
    return nullptr;
}
}

bool VulkanInstanceVersionEnough(uint32_t Version)
{
    // Replaced before the log line, so that it reads 1.0 and not 0.0.
    if (Version == 0)
        Version = VK_API_VERSION_1_0;
    if (Version >= NEEDED_VERSION)
        return true;
    GLog->Logf(NAME_Init, "Vulkan: version %i.%i, and 1.3 is needed", static_cast<int32_t>(VK_API_VERSION_MAJOR(Version)),
               static_cast<int32_t>(VK_API_VERSION_MINOR(Version)));
    return false;
}

const char* VulkanDeviceTypeName(VkPhysicalDeviceType Type)
{
    switch (Type)
    {
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
        return "discrete";
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
        return "integrated";
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
        return "virtual";
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return "CPU";
    default:
        return "other";
    }
}

FVulkanChoice ChooseVulkanDevice(const FVulkanCandidate* Candidates, int32_t Count, bool WantRayTracing)
{
    FVulkanChoice Choice;
    // Below the lowest score, so that a CPU device scoring 0 is still taken when nothing better
    // exists.
    int32_t BestScore = -1;
    for (int32_t i = 0; i < Count; i++)
    {
        const FVulkanCandidate& Candidate = Candidates[i];
        const int32_t Major = static_cast<int32_t>(VK_API_VERSION_MAJOR(Candidate.ApiVersion));
        const int32_t Minor = static_cast<int32_t>(VK_API_VERSION_MINOR(Candidate.ApiVersion));
        const char* TypeName = VulkanDeviceTypeName(Candidate.Type);
        if (const char* Reason = SkipReason(Candidate))
        {
            GLog->Logf(NAME_Init, "Vulkan: device %i, %s (%s, Vulkan %i.%i): %s", i, Candidate.Name, TypeName, Major,
                       Minor, Reason);
            continue;
        }
        const int32_t Score = ScoreOfType(Candidate.Type) + (WantRayTracing && Candidate.RayTracing ? 1 : 0);
        GLog->Logf(NAME_Init, "Vulkan: device %i, %s (%s, Vulkan %i.%i): can draw, score %i", i, Candidate.Name,
                   TypeName, Major, Minor, Score);
        // Strictly greater, so a tie keeps the earlier device. An integrated device with wanted
        // ray tracing scores 5 and still loses to a discrete one without it at 6.
        if (Score > BestScore)
        {
            BestScore = Score;
            Choice.Index = i;
            // The cast can't meet a negative family, as SkipReason has turned such a device away.
            Choice.Family = static_cast<uint32_t>(Candidate.DrawingFamily);
        }
    }
    // Index is still -1 when Count is 0 or every device was skipped; Family means nothing then.
    return Choice;
}

int32_t ChooseVulkanSamples(int32_t MultiSamples, VkSampleCountFlags ColorCounts, VkSampleCountFlags DepthCounts)
{
    int32_t Samples = 1;
    // The cap also keeps the doubling below from overflowing on a huge option. An option below 2
    // never enters the loop and gives 1.
    const int32_t Limit = std::min(MultiSamples, 64);
    for (int32_t Count = 2; Count <= Limit; Count *= 2)
    {
        // A sample-count flag has the value of its count, so Count serves as its own mask. With an
        // option of 8, colour flags 15 and depth flags 7, counts 2 and 4 pass, 8 fails and the
        // result is 4.
        if ((ColorCounts & DepthCounts & static_cast<VkSampleCountFlags>(Count)) != 0)
            Samples = Count;
    }
    return Samples;
}

float ChooseVulkanAnisotropy(bool Supported, int32_t Anisotropy, float DeviceMaximum)
{
    // A degree of 1 is ordinary filtering, so it counts as off. An option of 16 on a device with a
    // maximum of 8 gives 8.
    if (!Supported || Anisotropy < 2)
        return 0.0f;
    return std::min(static_cast<float>(Anisotropy), DeviceMaximum);
}

VkSamplerCreateInfo VulkanSamplerInfo(int32_t K, bool Trilinear, float Anisotropy)
{
    const bool Point = (K & 1) != 0, MipMapped = (K & 2) != 0;
    VkSamplerCreateInfo Info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    Info.magFilter = Info.minFilter = Point ? VK_FILTER_NEAREST : VK_FILTER_LINEAR;
    Info.mipmapMode = Trilinear ? VK_SAMPLER_MIPMAP_MODE_LINEAR : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    Info.addressModeU = Info.addressModeV = Info.addressModeW = VK_SAMPLER_ADDRESS_MODE_REPEAT;
    Info.mipLodBias = MIP_BIAS;
    // Point samplers stay without anisotropy whatever the option, to keep their texels unblended.
    Info.anisotropyEnable = Anisotropy > 0.0f && !Point ? VK_TRUE : VK_FALSE;
    Info.maxAnisotropy = Info.anisotropyEnable ? Anisotropy : 1.0f;
    Info.minLod = 0.0f;
    // A maximum of 0 holds the sampler to the base level, even on a texture that has more.
    Info.maxLod = MipMapped ? ALL_MIPS : 0.0f;
    Info.borderColor = static_cast<VkBorderColor>(0);
    return Info;
}

VkSamplerCreateInfo VulkanPresentSamplerInfo()
{
    VkSamplerCreateInfo Info{VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO};
    Info.magFilter = Info.minFilter = VK_FILTER_LINEAR;
    Info.mipmapMode = VK_SAMPLER_MIPMAP_MODE_NEAREST;
    // Repeating would let linear filtering blend the opposite edge into the border pixels.
    Info.addressModeU = Info.addressModeV = Info.addressModeW = VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
    Info.maxAnisotropy = 1.0f;
    return Info;
}
