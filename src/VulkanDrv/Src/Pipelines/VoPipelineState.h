// The fixed state of the scene's pipelines: the vertex stream as the main vertex program reads
// it, and what a pipeline key (the first word of the hardware state key) asks for: lines or
// triangles, blending and its two factors, and the traced-shadow module.
#pragma once

#include <volk.h>

#include "VoHardwareTypes.h"

// The scene's vertex stream: one FHardwareVertex per vertex at binding 0, locations 0..6.
inline constexpr uint32_t VERTEX_ATTRIBUTE_COUNT = 7;
extern const VkVertexInputAttributeDescription GVulkanVertexAttributes[VERTEX_ATTRIBUTE_COUNT];

// The Vulkan factor of a blend code 0..6 of the render state; codes past the table read as
// zero, so a damaged key can't index beyond it.
VkBlendFactor VulkanBlendFactor(uint32_t Code);
// The colour attachment's blending for the key.
VkPipelineColorBlendAttachmentState VulkanBlendOf(uint32_t Key);
