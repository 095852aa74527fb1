// State and drawing inside the frame's rendering: a state key becomes the bound pipeline,
// dynamic depth state, the two texture sets and the push constants, each applied only when it
// differs from the key bound before; a batch becomes one indexed draw from upload memory.
#include <cstring>

#include "Device/VoVulkanRenderDevice.h"

namespace
{
constexpr uint32_t VERTEX_ALIGNMENT = 16;
// Vulkan wants the offset of an index buffer to be a multiple of the index size, 4 bytes here.
constexpr uint32_t INDEX_ALIGNMENT = 4;
}

// CurrentState is only read here, so the caller has to store New once this returns. While
// StateValid is 0 the old key is not trusted and everything compared with it is set again.
void UVulkanRenderDevice::BackendSetState(const FHardwareState& New)
{
    const FHardwareState& Old = CurrentState;
    const bool All = !StateValid;
    if (All || New.PipelineBits != Old.PipelineBits)
    {
        const VkPipeline Pipeline = GetPipeline(New.PipelineBits);
        // Different keys may lead to the pipeline that is already bound.
        if (Pipeline != BoundPipeline)
            vkCmdBindPipeline(FrameCommands, VK_PIPELINE_BIND_POINT_GRAPHICS, Pipeline);
        BoundPipeline = Pipeline;
    }
    // Outside the comparison above, so it runs for every traced state, even one whose pipeline
    // bits did not change.
    if (New.PipelineBits & PipelineBits::Traced)
        BindTraceSet();
    if (All || New.DepthWrite != Old.DepthWrite)
        vkCmdSetDepthWriteEnable(FrameCommands, New.DepthWrite ? VK_TRUE : VK_FALSE);
    if (All || New.DepthCompare != Old.DepthCompare)
        vkCmdSetDepthCompareOp(FrameCommands, static_cast<VkCompareOp>(New.DepthCompare)); // the same numbers
    if (All || New.DepthBias != Old.DepthBias)
    {
        // Negated so that a positive bias pulls depth towards 0, away from the cleared 1.0. A
        // DepthBias of 2 gives a constant and a slope factor of -2 each; the 0 between them means
        // no clamp.
        const float Bias = -static_cast<float>(New.DepthBias);
        vkCmdSetDepthBiasEnable(FrameCommands, New.DepthBias != 0 ? VK_TRUE : VK_FALSE);
        vkCmdSetDepthBias(FrameCommands, Bias, 0.0f, Bias);
    }
    // Both sets are bound in one call, so a change in either stage binds the two again.
    if (All || New.Stage0Texture != Old.Stage0Texture || New.Stage1Texture != Old.Stage1Texture ||
        New.Stage0Sampler != Old.Stage0Sampler || New.Stage1Sampler != Old.Stage1Sampler)
    {
        const VkDescriptorSet Sets[2] = {GetTextureSet(New.Stage0Texture, static_cast<int32_t>(New.Stage0Sampler)),
                                         GetTextureSet(New.Stage1Texture, static_cast<int32_t>(New.Stage1Sampler))};
        vkCmdBindDescriptorSets(FrameCommands, VK_PIPELINE_BIND_POINT_GRAPHICS, SceneLayout, 0, 2, Sets, 0, nullptr);
    }
    // Compared as raw bytes; a difference that means nothing costs only a repeated push.
    if (All || std::memcmp(&New.Scene, &Old.Scene, sizeof(SceneConstants)) != 0)
        vkCmdPushConstants(FrameCommands, SceneLayout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, 0,
                           sizeof(SceneConstants), &New.Scene);
}

// Lines or triangles follow from the bound pipeline, so the flag is not read.
void UVulkanRenderDevice::BackendDrawBatch(UBOOL)
{
    // Vertices and indices are allocated separately and may land in different chunks, so each
    // keeps its own buffer and offset.
    VkBuffer VertexBuffer = VK_NULL_HANDLE, IndexBuffer = VK_NULL_HANDLE;
    VkDeviceSize VertexOffset = 0, IndexOffset = 0;
    const uint32_t VertexBytes = static_cast<uint32_t>(BatchVertexCount) * sizeof(FHardwareVertex);
    const uint32_t IndexBytes = static_cast<uint32_t>(BatchIndexCount) * sizeof(uint32_t);
    std::memcpy(AllocateUpload(VertexBytes, VERTEX_ALIGNMENT, VertexBuffer, VertexOffset), &BatchVertices(0),
                VertexBytes);
    std::memcpy(AllocateUpload(IndexBytes, INDEX_ALIGNMENT, IndexBuffer, IndexOffset), &BatchIndices(0), IndexBytes);
    vkCmdBindVertexBuffers(FrameCommands, 0, 1, &VertexBuffer, &VertexOffset);
    vkCmdBindIndexBuffer(FrameCommands, IndexBuffer, IndexOffset, VK_INDEX_TYPE_UINT32);
    // The offsets are already in the bindings, so the draw starts at index 0 and the indices count
    // from the batch's first vertex.
    vkCmdDrawIndexed(FrameCommands, static_cast<uint32_t>(BatchIndexCount), 1, 0, 0, 0);
}

// Clears in the middle of rendering and leaves colour alone. The clear ignores the bound pipeline
// and the dynamic depth state, so nothing has to be set before it or restored after it.
void UVulkanRenderDevice::BackendClearDepth()
{
    VkClearAttachment Attachment{};
    Attachment.aspectMask = VK_IMAGE_ASPECT_DEPTH_BIT;
    Attachment.clearValue.depthStencil = {1.0f, 0};
    const VkClearRect Rect{{{0, 0}, {static_cast<uint32_t>(FrameWidth), static_cast<uint32_t>(FrameHeight)}}, 0, 1};
    vkCmdClearAttachments(FrameCommands, 1, &Attachment, 1, &Rect);
}
