// The objects traced shadows draw with (the trace set, the traced and BVH programs, the BVH
// pipeline), their release, and the acceleration structures' making, forgetting and the top
// level's capacity.
#include "Shaders/VoShaderModules.h"
#include "Trace/VoVulkanTrace.h"

namespace
{
// The header asserts 88 bytes, which fits the 128 bytes of push constants that Vulkan guarantees
// on every device.
constexpr uint32_t TRACE_DEBUG_CONSTANT_BYTES = sizeof(FTraceDebugConstants);

// Builds the pipeline for dynamic rendering, without a render pass object, so the attachment
// formats and sample count given here must match the rendering it is used in. The modules and the
// layout stay the caller's, and a failure returns a null handle.
VkPipeline MakeBvhPipeline(VkDevice Device, VkPipelineLayout Layout, VkShaderModule Vertex, VkShaderModule Fragment,
                           int32_t Samples, VkFormat DepthFormat)
{
    VkPipelineShaderStageCreateInfo Stages[2] = {{VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO},
                                                 {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO}};
    Stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    Stages[0].module = Vertex;
    Stages[0].pName = "main";
    Stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    Stages[1].module = Fragment;
    Stages[1].pName = "main";
    // Left empty: no vertex buffer is bound, so the vertex program has to make its positions
    // itself.
    VkPipelineVertexInputStateCreateInfo Input{VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    VkPipelineInputAssemblyStateCreateInfo Assembly{VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    Assembly.topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    VkPipelineViewportStateCreateInfo Viewport{VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    Viewport.viewportCount = 1;
    Viewport.scissorCount = 1;
    VkPipelineRasterizationStateCreateInfo Raster{VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    Raster.polygonMode = VK_POLYGON_MODE_FILL;
    // Without culling the winding of the vertex program's triangles doesn't matter.
    Raster.cullMode = VK_CULL_MODE_NONE;
    Raster.lineWidth = 1.0f;
    VkPipelineMultisampleStateCreateInfo Multisample{VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    // Vulkan's sample count bits equal the counts themselves, 4 samples being the bit of value 4,
    // so the cast holds for powers of two.
    Multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(Samples);
    // Zeroed, so depth is neither tested nor written and the view covers whatever was drawn
    // before. The state is still supplied because the rendering may have a depth attachment.
    VkPipelineDepthStencilStateCreateInfo Depth{VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    VkPipelineColorBlendAttachmentState Blend{};
    // Plain alpha blending over the scene: a fragment of alpha 0.25 leaves a quarter of its own
    // colour and three quarters of the old one.
    Blend.blendEnable = VK_TRUE;
    Blend.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
    Blend.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
    Blend.colorBlendOp = VK_BLEND_OP_ADD;
    Blend.srcAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    Blend.dstAlphaBlendFactor = VK_BLEND_FACTOR_ZERO;
    Blend.alphaBlendOp = VK_BLEND_OP_ADD;
    // Alpha is left out of the mask, so the target keeps its alpha and the zero alpha factors
    // above have no effect.
    Blend.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT | VK_COLOR_COMPONENT_B_BIT;
    VkPipelineColorBlendStateCreateInfo Blending{VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    Blending.attachmentCount = 1;
    Blending.pAttachments = &Blend;
    // Just the counts are fixed above; the drawing code must set both rectangles before the draw,
    // and a new window size needs no new pipeline for them.
    const VkDynamicState Dynamic[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo DynamicInfo{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    DynamicInfo.dynamicStateCount = 2;
    DynamicInfo.pDynamicStates = Dynamic;
    const VkFormat ColorFormat = VK_FORMAT_B8G8R8A8_UNORM;
    VkPipelineRenderingCreateInfo Rendering{VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO};
    Rendering.colorAttachmentCount = 1;
    Rendering.pColorAttachmentFormats = &ColorFormat;
    Rendering.depthAttachmentFormat = DepthFormat;
    // The formats reach the pipeline through the pNext chain, which stands in for the render pass
    // left null.
    VkGraphicsPipelineCreateInfo Info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO, &Rendering};
    Info.stageCount = 2;
    Info.pStages = Stages;
    Info.pVertexInputState = &Input;
    Info.pInputAssemblyState = &Assembly;
    Info.pViewportState = &Viewport;
    Info.pRasterizationState = &Raster;
    Info.pMultisampleState = &Multisample;
    Info.pDepthStencilState = &Depth;
    Info.pColorBlendState = &Blending;
    Info.pDynamicState = &DynamicInfo;
    Info.layout = Layout;
    VkPipeline Pipeline = VK_NULL_HANDLE;
    if (!VulkanCheck(vkCreateGraphicsPipelines(Device, VK_NULL_HANDLE, 1, &Info, nullptr, &Pipeline),
                     "vkCreateGraphicsPipelines"))
        return VK_NULL_HANDLE;
    return Pipeline;
}

// Clears the handle after destroying it, so a second call on the same handle does nothing. Handles
// that were not made, as after a creation that stopped halfway, are skipped.
template<class THandle, class TDestroy> void DestroyTraceHandle(VkDevice Device, THandle& Handle, TDestroy Destroy)
{
    if (Handle != VK_NULL_HANDLE)
        Destroy(Device, Handle, nullptr);
    Handle = VK_NULL_HANDLE;
}
}

// The single binding holds the top level for fragment programs. This has to succeed before
// CreateTracedShadowObjects, which gives up on a null layout and uses it for both the set and the
// BVH pipeline's layout.
UBOOL UVulkanRenderDevice::CreateTraceSetLayout()
{
    VkDescriptorSetLayoutBinding Binding{};
    Binding.binding = 0;
    Binding.descriptorType = VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
    Binding.descriptorCount = 1;
    Binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo Info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    Info.bindingCount = 1;
    Info.pBindings = &Binding;
    return VulkanCheck(vkCreateDescriptorSetLayout(Device, &Info, nullptr, &TraceSetLayout), "vkCreateDescriptorSetLayout");
}

// Returns nonzero once the BVH pipeline exists. An early return leaves what was made so far in
// TraceState, where ReleaseTracedShadowObjects finds it. The top level isn't made here: the set
// stays unwritten until EnsureTraceCapacity makes one.
UBOOL UVulkanRenderDevice::CreateTracedShadowObjects()
{
    if (!TraceState)
        TraceState = new FVulkanTraceState;
    FVulkanTraceState& S = *TraceState;
    VkPhysicalDeviceAccelerationStructurePropertiesKHR Structures{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_PROPERTIES_KHR};
    VkPhysicalDeviceProperties2 Properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &Structures};
    vkGetPhysicalDeviceProperties2(PhysicalDevice, &Properties);
    // Kept at 1 or more, so offsets can be rounded to it without a case for zero; an alignment of
    // 1 moves nothing.
    S.ScratchAlignment = Structures.minAccelerationStructureScratchOffsetAlignment > 0
                             ? Structures.minAccelerationStructureScratchOffsetAlignment
                             : 1;
    // The same -1 that BackendForgetTraceScene sets, marking that neither structures nor masks
    // belong to a scene generation yet.
    S.BuiltGeneration = S.MaskGeneration = -1;
    S.BuildCounter = 0;
    S.InstanceCount = 0;
    S.CapacityWarned = false;
    if (!TraceSetLayout)
        return 0;
    TracedFragmentShader = CreateShaderModule(GTracedFragmentSpirv.Words, GTracedFragmentSpirv.Bytes);

    // Room for exactly one set with one structure; EnsureTraceCapacity rewrites that set rather
    // than allocating another.
    const VkDescriptorPoolSize Size{VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR, 1};
    VkDescriptorPoolCreateInfo PoolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    PoolInfo.maxSets = 1;
    PoolInfo.poolSizeCount = 1;
    PoolInfo.pPoolSizes = &Size;
    if (!VulkanCheck(vkCreateDescriptorPool(Device, &PoolInfo, nullptr, &S.Pool), "vkCreateDescriptorPool"))
        return 0;
    VkDescriptorSetAllocateInfo SetInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
    SetInfo.descriptorPool = S.Pool;
    SetInfo.descriptorSetCount = 1;
    SetInfo.pSetLayouts = &TraceSetLayout;
    if (!VulkanCheck(vkAllocateDescriptorSets(Device, &SetInfo, &S.Set), "vkAllocateDescriptorSets"))
        return 0;

    // The range covers the fragment stage alone, so the push command must name that same stage and
    // stay within these bytes.
    const VkPushConstantRange Push{VK_SHADER_STAGE_FRAGMENT_BIT, 0, TRACE_DEBUG_CONSTANT_BYTES};
    VkPipelineLayoutCreateInfo LayoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    LayoutInfo.setLayoutCount = 1;
    LayoutInfo.pSetLayouts = &TraceSetLayout;
    LayoutInfo.pushConstantRangeCount = 1;
    LayoutInfo.pPushConstantRanges = &Push;
    if (!VulkanCheck(vkCreatePipelineLayout(Device, &LayoutInfo, nullptr, &S.BvhLayout), "vkCreatePipelineLayout"))
        return 0;
    S.BvhModule = CreateShaderModule(GBvhFragmentSpirv.Words, GBvhFragmentSpirv.Bytes);
    // PresentVertexShader is borrowed and must exist by now. It is not among the modules released
    // with the trace objects.
    S.BvhPipeline = MakeBvhPipeline(Device, S.BvhLayout, PresentVertexShader, S.BvhModule, Samples, DepthFormat);
    return S.BvhPipeline != VK_NULL_HANDLE;
}

// Undoes CreateTracedShadowObjects and may be called again, as a null TraceState returns at once.
// TraceSetLayout is left standing, since it is made apart from the state.
void UVulkanRenderDevice::ReleaseTracedShadowObjects()
{
    if (!TraceState)
        return;
    // Comes first because it needs both the device and TraceState, and because its wait for the
    // GPU also serves the objects destroyed below.
    BackendForgetTraceScene();
    FVulkanTraceState& S = *TraceState;
    // Without a device there is nothing to destroy through, and just the CPU state is deleted.
    if (Device)
    {
        DestroyTraceStructure(S.TopLevel);
        if (S.Scratch)
            vmaDestroyBuffer(Allocator, S.Scratch, S.ScratchAllocation);
        DestroyTraceHandle(Device, S.BvhPipeline, vkDestroyPipeline);
        DestroyTraceHandle(Device, TracedFragmentShader, vkDestroyShaderModule);
        DestroyTraceHandle(Device, S.BvhModule, vkDestroyShaderModule);
        DestroyTraceHandle(Device, S.BvhLayout, vkDestroyPipelineLayout);
        // Destroying the pool frees S.Set with it, so the set needs no call of its own.
        DestroyTraceHandle(Device, S.Pool, vkDestroyDescriptorPool);
    }
    delete TraceState;
    TraceState = nullptr;
}

// Drops all that was built from the scene: level, movers, cached meshes and masks. The top level,
// scratch buffer, set and pipeline survive, as they don't depend on which scene is loaded.
void UVulkanRenderDevice::BackendForgetTraceScene()
{
    if (!Device || !TraceState)
        return;
    // Vulkan forbids destroying a structure or buffer that pending commands still use, so the wait
    // must stand before the first destroy.
    if (!UploadOpen)
        WaitForFrame();
    FVulkanTraceState& S = *TraceState;
    DestroyTraceStructure(S.LevelOpaque);
    DestroyTraceStructure(S.LevelMasked);
    for (FTraceStructure& Mover : S.Movers)
        DestroyTraceStructure(Mover);
    S.Movers.clear();
    for (FTraceStructure& Cached : S.CacheStructures)
        DestroyTraceStructure(Cached);
    // Cleared together with Cache, since the two match by index; an entry left behind would claim
    // a structure that is gone.
    S.CacheStructures.clear();
    S.Cache.Empty();
    if (S.MaskBuffer)
        vmaDestroyBuffer(Allocator, S.MaskBuffer, S.MaskAllocation);
    // Cleared by hand because the state lives on, and a later call would otherwise destroy the
    // same buffer twice.
    S.MaskBuffer = VK_NULL_HANDLE;
    S.MaskAllocation = nullptr;
    S.MaskAddress = 0;
    S.BuiltGeneration = S.MaskGeneration = -1;
}

// The buffer must have been created with the shader device address usage, or Vulkan doesn't allow
// the query.
VkDeviceAddress UVulkanRenderDevice::TraceBufferAddress(VkBuffer Buffer)
{
    VkBufferDeviceAddressInfo Info{VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO};
    Info.buffer = Buffer;
    return vkGetBufferDeviceAddress(Device, &Info);
}

// Makes the storage and the handle; the contents come from a later build. Structure is overwritten
// without being released, so the caller destroys an old one first, as EnsureTraceCapacity does.
// Size should come from Vulkan's build size query for the same geometry.
void UVulkanRenderDevice::MakeTraceStructure(FTraceStructure& Structure, VkAccelerationStructureTypeKHR Type,
                                             VkDeviceSize Size)
{
    VkBufferCreateInfo BufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    BufferInfo.size = Size;
    // The first usage lets a structure be placed in the buffer, the second lets its device address
    // be taken.
    BufferInfo.usage =
        VK_BUFFER_USAGE_ACCELERATION_STRUCTURE_STORAGE_BIT_KHR | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    VmaAllocationCreateInfo Memory{};
    Memory.usage = VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE;
    if (!VulkanCheck(vmaCreateBuffer(Allocator, &BufferInfo, &Memory, &Structure.Buffer, &Structure.Allocation, nullptr),
                     "vmaCreateBuffer"))
        appErrorf("Vulkan: out of memory for ray tracing");
    VkAccelerationStructureCreateInfoKHR Info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR};
    Info.buffer = Structure.Buffer;
    Info.size = Size;
    Info.type = Type;
    if (!VulkanCheck(vkCreateAccelerationStructureKHR(Device, &Info, nullptr, &Structure.Handle),
                     "vkCreateAccelerationStructureKHR"))
        appErrorf("Vulkan: can't make an acceleration structure");
    Structure.Size = Size;
    VkAccelerationStructureDeviceAddressInfoKHR AddressInfo{
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_DEVICE_ADDRESS_INFO_KHR};
    AddressInfo.accelerationStructure = Structure.Handle;
    // Top level instances refer to bottom level structures by this address, not by the handle.
    Structure.Address = vkGetAccelerationStructureDeviceAddressKHR(Device, &AddressInfo);
}

// The handle goes before the buffer it lies in. Resetting the whole record makes a repeated call
// harmless. There is no wait here, so the GPU must be done with the structure.
void UVulkanRenderDevice::DestroyTraceStructure(FTraceStructure& Structure)
{
    if (Structure.Handle)
        vkDestroyAccelerationStructureKHR(Device, Structure.Handle, nullptr);
    if (Structure.Buffer)
        vmaDestroyBuffer(Allocator, Structure.Buffer, Structure.Allocation);
    Structure = FTraceStructure();
}

// Grows the top level when Count doesn't fit and doesn't shrink it: at capacity 256, a count of
// 256 returns at once and 257 makes a new one. The new structure is empty until built. Nothing
// here waits, so no pending commands may use the old structure or the set.
void UVulkanRenderDevice::EnsureTraceCapacity(uint32_t Count)
{
    FVulkanTraceState& S = *TraceState;
    if (S.TopLevel.Handle && S.Capacity >= Count)
        return;
    S.Capacity = TraceCapacityFor(Count);
    // Used for the size query alone, which ignores structure handles and takes the largest
    // instance count from S.Capacity.
    const FTraceTopLevelBuild Build(0, VK_NULL_HANDLE);
    VkAccelerationStructureBuildSizesInfoKHR Sizes{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    vkGetAccelerationStructureBuildSizesKHR(Device, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &Build.Info,
                                            &S.Capacity, &Sizes);
    DestroyTraceStructure(S.TopLevel);
    MakeTraceStructure(S.TopLevel, VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR, Sizes.accelerationStructureSize);
    // The set still names the destroyed structure, so it must be rewritten before the next traced
    // draw. Structures are passed through the pNext chain, and their count must equal
    // descriptorCount.
    VkWriteDescriptorSetAccelerationStructureKHR Structure{
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR};
    Structure.accelerationStructureCount = 1;
    Structure.pAccelerationStructures = &S.TopLevel.Handle;
    VkWriteDescriptorSet Write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET, &Structure};
    Write.dstSet = S.Set;
    Write.dstBinding = 0;
    Write.descriptorCount = 1;
    Write.descriptorType = VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR;
    vkUpdateDescriptorSets(Device, 1, &Write, 0, nullptr);
}
