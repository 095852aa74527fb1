// The scene's pipelines, one per pipeline key and made on its first use, and the present
// pass's pipeline. Everything that changes per draw (depth writes and test, depth bias,
// viewport, scissor) is dynamic state, so the few keys the base produces are all there are.
#include <iterator>

#include "CoreGlobals.h"
#include "Device/VoVulkanRenderDevice.h"
#include "VoOutputDevice.h"
#include "VoPipelineState.h"

namespace
{
// A pipeline made with these carries no values for them, so each must be set in the command buffer
// before the first draw. BackendSetState sets the four depth states.
constexpr VkDynamicState SCENE_DYNAMIC_STATES[] = {
    VK_DYNAMIC_STATE_VIEWPORT,          VK_DYNAMIC_STATE_SCISSOR,           VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE,
    VK_DYNAMIC_STATE_DEPTH_COMPARE_OP, VK_DYNAMIC_STATE_DEPTH_BIAS_ENABLE, VK_DYNAMIC_STATE_DEPTH_BIAS,
};
// The present pass has no depth attachment, so only the viewport and scissor are left to set.
constexpr VkDynamicState PRESENT_DYNAMIC_STATES[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
// The scene image's format, which every scene pipeline draws into.
constexpr VkFormat SCENE_FORMAT = VK_FORMAT_B8G8R8A8_UNORM;

// Module must stay alive until the pipeline is created; the entry point is main in each stage.
VkPipelineShaderStageCreateInfo StageOf(VkShaderStageFlagBits Stage, VkShaderModule Module)
{
    VkPipelineShaderStageCreateInfo Info{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    Info.stage = Stage;
    Info.module = Module;
    Info.pName = "main";
    return Info;
}

// The fixed state both kinds of pipeline share: filled polygons, nothing culled, one dynamic
// viewport and scissor.
struct FFixedState
{
    VkPipelineInputAssemblyStateCreateInfo Assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    VkPipelineViewportStateCreateInfo Viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    VkPipelineRasterizationStateCreateInfo Raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    VkPipelineMultisampleStateCreateInfo Multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    VkPipelineColorBlendStateCreateInfo Blend{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    VkPipelineDynamicStateCreateInfo Dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    // Takes the place of a render pass: the attachment formats are given here and chained to the
    // pipeline through pNext.
    VkPipelineRenderingCreateInfo Rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    VkGraphicsPipelineCreateInfo Pipeline{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};

    // Keeps the addresses of Attachment, ColorFormat and States instead of copying them, so all
    // three must outlive the create call. The callers pass named locals or constants for this
    // reason; a temporary would be gone by then. The stages, vertex input and layout are left for
    // the caller to fill in.
    FFixedState(const VkPipelineColorBlendAttachmentState& Attachment, const VkFormat& ColorFormat,
                const VkDynamicState* States, uint32_t StateCount)
    {
        // The default, which GetPipeline replaces for a key that asks for lines.
        Assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
        // The counts are needed even though the viewport and scissor themselves are dynamic.
        Viewport.viewportCount = 1;
        Viewport.scissorCount = 1;
        Raster.polygonMode = VK_POLYGON_MODE_FILL;
        Raster.cullMode = VK_CULL_MODE_NONE;
        Raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
        Raster.lineWidth = 1.0f;
        Multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;
        Blend.attachmentCount = 1;
        Blend.pAttachments = &Attachment;
        Dynamic.dynamicStateCount = StateCount;
        Dynamic.pDynamicStates = States;
        Rendering.colorAttachmentCount = 1;
        Rendering.pColorAttachmentFormats = &ColorFormat;
        Pipeline.pNext = &Rendering;
        Pipeline.stageCount = 2;
        Pipeline.pInputAssemblyState = &Assembly;
        Pipeline.pViewportState = &Viewport;
        Pipeline.pRasterizationState = &Raster;
        Pipeline.pMultisampleState = &Multisample;
        Pipeline.pColorBlendState = &Blend;
        Pipeline.pDynamicState = &Dynamic;
    }
    // The structures point at one another inside this object, so a copy would still point into the
    // original.
    FFixedState(const FFixedState&) = delete;
    FFixedState& operator=(const FFixedState&) = delete;
};
}

// The traced bit counts only when a traced module exists; without one the key falls back to the
// main module and still gets a working pipeline.
VkShaderModule UVulkanRenderDevice::FragmentModuleFor(uint32_t Key) const
{
    return (Key & PipelineBits::Traced) && TracedFragmentShader ? TracedFragmentShader : MainFragmentShader;
}

// The whole key is the cache key, so two keys that differ in any bit get separate pipelines. A
// key's first use pays for the creation in the middle of a frame; later uses are a lookup.
VkPipeline UVulkanRenderDevice::GetPipeline(uint32_t Key)
{
    if (const VkPipeline* Found = Pipelines.Find(Key))
        return *Found;
    const VkPipelineShaderStageCreateInfo Stages[] = {StageOf(VK_SHADER_STAGE_VERTEX_BIT, MainVertexShader),
                                                      StageOf(VK_SHADER_STAGE_FRAGMENT_BIT, FragmentModuleFor(Key))};
    const VkVertexInputBindingDescription Binding{0, sizeof(FHardwareVertex), VK_VERTEX_INPUT_RATE_VERTEX};
    VkPipelineVertexInputStateCreateInfo Input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    Input.vertexBindingDescriptionCount = 1;
    Input.pVertexBindingDescriptions = &Binding;
    Input.vertexAttributeDescriptionCount = VERTEX_ATTRIBUTE_COUNT;
    Input.pVertexAttributeDescriptions = GVulkanVertexAttributes;
    VkPipelineDepthStencilStateCreateInfo Depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    // The test stays on because Vulkan writes no depth while it is off. A draw that should pass
    // everywhere has to say so through the dynamic compare op.
    Depth.depthTestEnable = VK_TRUE;
    const VkPipelineColorBlendAttachmentState Blend = VulkanBlendOf(Key);
    const VkFormat ColorFormat = SCENE_FORMAT;
    FFixedState State(Blend, ColorFormat, SCENE_DYNAMIC_STATES, static_cast<uint32_t>(std::size(SCENE_DYNAMIC_STATES)));
    if (Key & PipelineBits::Lines)
        State.Assembly.topology = VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
    // Vulkan's sample flags equal the counts they stand for, so 4 casts to VK_SAMPLE_COUNT_4_BIT.
    // The count must match the scene's attachments.
    State.Multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(Samples);
    // The format must be that of the depth attachment the scene is rendered with. The present
    // pipeline leaves it undefined, as it has none.
    State.Rendering.depthAttachmentFormat = DepthFormat;
    State.Pipeline.pStages = Stages;
    State.Pipeline.pVertexInputState = &Input;
    State.Pipeline.pDepthStencilState = &Depth;
    State.Pipeline.layout = SceneLayout;
    VkPipeline Pipeline = VK_NULL_HANDLE;
    if (!VulkanCheck(vkCreateGraphicsPipelines(Device, VK_NULL_HANDLE, 1, &State.Pipeline, nullptr, &Pipeline),
                     "vkCreateGraphicsPipelines"))
        appErrorf("Vulkan: can't make a pipeline");
    Pipelines.Add(Key, Pipeline);
    return Pipeline;
}

// Builds for the current SwapchainFormat, so CreateSwapchain calls it only after storing the new
// format.
void UVulkanRenderDevice::CreatePresentPipeline()
{
    // Destroyed at once, so no submitted frame may still be using the old pipeline.
    if (PresentPipeline)
        vkDestroyPipeline(Device, PresentPipeline, nullptr);
    PresentPipeline = VK_NULL_HANDLE;
    const VkPipelineShaderStageCreateInfo Stages[] = {StageOf(VK_SHADER_STAGE_VERTEX_BIT, PresentVertexShader),
                                                      StageOf(VK_SHADER_STAGE_FRAGMENT_BIT, PresentFragmentShader)};
    // No bindings or attributes: the vertex program gets nothing from vertex buffers.
    const VkPipelineVertexInputStateCreateInfo Input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    // Key 0 means no blending, so the shown frame replaces what the image held.
    const VkPipelineColorBlendAttachmentState Blend = VulkanBlendOf(0);
    const VkFormat ColorFormat = SwapchainFormat;
    FFixedState State(Blend, ColorFormat, PRESENT_DYNAMIC_STATES, static_cast<uint32_t>(std::size(PRESENT_DYNAMIC_STATES)));
    State.Pipeline.pStages = Stages;
    State.Pipeline.pVertexInputState = &Input;
    State.Pipeline.layout = PresentLayout;
    if (!VulkanCheck(vkCreateGraphicsPipelines(Device, VK_NULL_HANDLE, 1, &State.Pipeline, nullptr, &PresentPipeline),
                     "vkCreateGraphicsPipelines"))
        appErrorf("Vulkan: can't make the pipeline that shows the frame");
    // CreateSwapchain compares against this to tell whether the pipeline still fits.
    PresentPipelineFormat = SwapchainFormat;
}
