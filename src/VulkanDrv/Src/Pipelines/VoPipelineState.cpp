/*
 * Turns the scene's vertex layout and the blend bits of a pipeline key into Vulkan's structures.
 * VulkanBlendOf cuts two codes out of the key and looks each up through VulkanBlendFactor; nothing
 * is stored, so equal keys give equal blending.
 */
#include "VoPipelineState.h"

#include <cstddef>

#include <iterator>

namespace
{
// Three bits hold 0..7, one more than the table has; 7 reads as zero.
constexpr uint32_t BLEND_CODE_MASK = 0x7;

// Indexed by blend code, so the order is fixed.
constexpr VkBlendFactor BLEND_FACTORS[] = {
    VK_BLEND_FACTOR_ZERO,      VK_BLEND_FACTOR_ONE,       VK_BLEND_FACTOR_SRC_COLOR,
    VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR, VK_BLEND_FACTOR_SRC_ALPHA, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA,
    VK_BLEND_FACTOR_DST_COLOR,
};
}

// Each row is location, binding, format and offset. Byte colours reach the shader as RGBA floats
// in 0..1.
const VkVertexInputAttributeDescription GVulkanVertexAttributes[VERTEX_ATTRIBUTE_COUNT] = {
    {0, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(FHardwareVertex, Position)},
    {1, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(FHardwareVertex, TexCoord)},
    {2, 0, VK_FORMAT_B8G8R8A8_UNORM, offsetof(FHardwareVertex, Diffuse)},
    {3, 0, VK_FORMAT_B8G8R8A8_UNORM, offsetof(FHardwareVertex, Specular)},
    {4, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(FHardwareVertex, TraceShares)},
    {5, 0, VK_FORMAT_R32G32B32A32_SFLOAT, offsetof(FHardwareVertex, TraceShort)},
    {6, 0, VK_FORMAT_B8G8R8A8_UNORM, offsetof(FHardwareVertex, Over)},
};

VkBlendFactor VulkanBlendFactor(uint32_t Code)
{
    return Code < std::size(BLEND_FACTORS) ? BLEND_FACTORS[Code] : VK_BLEND_FACTOR_ZERO;
}

// Key 0 turns blending off and still writes all four channels.
VkPipelineColorBlendAttachmentState VulkanBlendOf(uint32_t Key)
{
    VkPipelineColorBlendAttachmentState Blend{};
    Blend.blendEnable = (Key & PipelineBits::Blending) ? VK_TRUE : VK_FALSE;
    Blend.srcColorBlendFactor = Blend.srcAlphaBlendFactor =
        VulkanBlendFactor((Key >> PipelineBits::SourceShift) & BLEND_CODE_MASK);
    Blend.dstColorBlendFactor = Blend.dstAlphaBlendFactor =
        VulkanBlendFactor((Key >> PipelineBits::DestinationShift) & BLEND_CODE_MASK);
    Blend.colorBlendOp = Blend.alphaBlendOp = VK_BLEND_OP_ADD;
    Blend.colorWriteMask =
        VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    return Blend;
}
