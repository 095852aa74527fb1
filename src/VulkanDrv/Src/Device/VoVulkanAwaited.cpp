// The Vulkan device's operations whose owner has not landed: the traced-shadow pass. It can't
// be made, so traced shadows turn themselves off at start-up with their log line.
#include "VoVulkanRenderDevice.h"

UBOOL UVulkanRenderDevice::CreateTraceSetLayout()
{
    return 0;
}

UBOOL UVulkanRenderDevice::CreateTracedShadowObjects()
{
    return 0;
}

void UVulkanRenderDevice::ReleaseTracedShadowObjects()
{
}
