// What CreateDevice makes once the physical device is chosen: the logical device with its
// features and extensions, the allocator, the depth format, commands and their fence, the
// layouts, the built-in shader modules and the samplers. Each lives until BackendShutdown.
#include "CoreGlobals.h"
#include "Shaders/VoShaderModules.h"
#include "VoOutputDevice.h"
#include "VoVulkanChoices.h"
#include "VoVulkanRenderDevice.h"
#include "VoVulkanStartFault.h"

namespace
{
// The push constants of the scene's programs and of the present pass.
constexpr uint32_t SCENE_CONSTANT_BYTES = sizeof(SceneConstants);
constexpr uint32_t PRESENT_CONSTANT_BYTES = sizeof(float);

// Answers null after a logged failure, which the caller has to test for. The single constant range
// starts at offset 0, and pushes through the layout must name the same Stages. The range can be a
// local, as Vulkan reads it only during the call.
VkPipelineLayout MakePipelineLayout(VkDevice Device, const VkDescriptorSetLayout* SetLayouts, uint32_t SetCount,
                                    VkShaderStageFlags Stages, uint32_t ConstantBytes)
{
    const VkPushConstantRange Constants{Stages, 0, ConstantBytes};
    VkPipelineLayoutCreateInfo Info{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
    Info.setLayoutCount = SetCount;
    Info.pSetLayouts = SetLayouts;
    Info.pushConstantRangeCount = 1;
    Info.pPushConstantRanges = &Constants;
    VkPipelineLayout Layout = VK_NULL_HANDLE;
    VulkanCheck(vkCreatePipelineLayout(Device, &Info, nullptr, &Layout), "vkCreatePipelineLayout");
    return Layout;
}
}

// Features go in one VkPhysicalDeviceFeatures2 chain; what traced shadows need joins it only
// while they are active.
UBOOL UVulkanRenderDevice::CreateLogicalDevice()
{
    // The structures are linked from the tail up: Features leads to Features13, then Features12,
    // Structures and RayQuery. vkCreateDevice follows these pointers, so all of them have to stay
    // in scope until it returns.
    VkPhysicalDeviceRayQueryFeaturesKHR RayQuery{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR};
    RayQuery.rayQuery = VK_TRUE;
    VkPhysicalDeviceAccelerationStructureFeaturesKHR Structures{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR, &RayQuery};
    Structures.accelerationStructure = VK_TRUE;
    VkPhysicalDeviceVulkan12Features Features12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &Structures};
    // Acceleration structures are built from and referred to by buffer addresses. The descriptor
    // features after this one allow a texture array of variable length, with unfilled entries,
    // indexed by a value that differs between pixels.
    Features12.bufferDeviceAddress = VK_TRUE;
    Features12.descriptorIndexing = VK_TRUE;
    Features12.runtimeDescriptorArray = VK_TRUE;
    Features12.shaderSampledImageArrayNonUniformIndexing = VK_TRUE;
    Features12.descriptorBindingPartiallyBound = VK_TRUE;
    Features12.descriptorBindingVariableDescriptorCount = VK_TRUE;
    VkPhysicalDeviceVulkan13Features Features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
    // Cutting the chain here drops Features12 and the two ray-tracing structures behind it
    // together. Asking for a feature the device lacks would make vkCreateDevice fail.
    Features13.pNext = TracedActive ? &Features12 : nullptr;
    Features13.dynamicRendering = VK_TRUE;
    Features13.synchronization2 = VK_TRUE;
    Features13.shaderDemoteToHelperInvocation = VK_TRUE;
    VkPhysicalDeviceFeatures2 Features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &Features13};
    Features.features.textureCompressionBC = CompressedSupported ? VK_TRUE : VK_FALSE;
    // CreateSamplers turns anisotropy on from the same SamplerAnisotropy value, and a sampler may
    // do so only if the feature was enabled here.
    Features.features.samplerAnisotropy = SamplerAnisotropy > 0.0f ? VK_TRUE : VK_FALSE;

    // The swap chain has to stay first: without traced shadows the count below is 1 and only that
    // entry is read. The last entry is there because the acceleration structure extension depends
    // on it.
    const char* Extensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME, VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME,
                                VK_KHR_RAY_QUERY_EXTENSION_NAME, VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME};
    const float Priority = 1.0f;
    // One queue is enough, since the family was chosen for being able both to draw and to present.
    VkDeviceQueueCreateInfo QueueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    QueueInfo.queueFamilyIndex = QueueFamily;
    QueueInfo.queueCount = 1;
    QueueInfo.pQueuePriorities = &Priority;
    VkDeviceCreateInfo Info{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO, &Features};
    Info.queueCreateInfoCount = 1;
    Info.pQueueCreateInfos = &QueueInfo;
    Info.enabledExtensionCount = TracedActive ? 4 : 1;
    Info.ppEnabledExtensionNames = Extensions;
    if (!VulkanCheck(vkCreateDevice(PhysicalDevice, &Info, nullptr, &Device), "vkCreateDevice"))
        return 0;
    // Points volk's global functions straight at this device's driver entries. They are shared by
    // the whole process, so they fit one logical device at a time.
    volkLoadDevice(Device);
    vkGetDeviceQueue(Device, QueueFamily, 0, &Queue);
    return 1;
}

UBOOL UVulkanRenderDevice::CreateAllocator()
{
    // With volk there are no linked Vulkan functions for the allocator to use, so it looks up the
    // rest through these two.
    VmaVulkanFunctions Functions{};
    Functions.vkGetInstanceProcAddr = vkGetInstanceProcAddr;
    Functions.vkGetDeviceProcAddr = vkGetDeviceProcAddr;
    VmaAllocatorCreateInfo Info{};
    // Goes with the bufferDeviceAddress feature, which CreateLogicalDevice enables under the same
    // condition. Without the flag, memory from the allocator couldn't back buffers whose address
    // is taken.
    Info.flags = TracedActive ? VMA_ALLOCATOR_CREATE_BUFFER_DEVICE_ADDRESS_BIT : 0;
    Info.physicalDevice = PhysicalDevice;
    Info.device = Device;
    Info.instance = Instance;
    Info.pVulkanFunctions = &Functions;
    Info.vulkanApiVersion = VK_API_VERSION_1_3;
    return VulkanCheck(vmaCreateAllocator(&Info, &Allocator), "vmaCreateAllocator");
}

UBOOL UVulkanRenderDevice::ChooseDepthFormat()
{
    // In order of preference: 32-bit float depth, then 24 bits without stencil, then 24 bits with
    // a stencil part. The first one usable as an optimally tiled depth attachment wins.
    const VkFormat Formats[] = {VK_FORMAT_D32_SFLOAT, VK_FORMAT_X8_D24_UNORM_PACK32, VK_FORMAT_D24_UNORM_S8_UINT};
    for (VkFormat Format : Formats)
    {
        VkFormatProperties Properties;
        vkGetPhysicalDeviceFormatProperties(PhysicalDevice, Format, &Properties);
        // The requested start fault rejects each format in turn, so the loop runs out and the
        // ordinary failure path below is taken.
        if ((Properties.optimalTilingFeatures & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT) &&
            GVulkanStartFault != EVulkanStartFault::DepthFormat)
        {
            DepthFormat = Format;
            return 1;
        }
    }
    GLog->Logf(NAME_Init, "Vulkan: no depth buffer format");
    return 0;
}

UBOOL UVulkanRenderDevice::CreateCommands()
{
    VkCommandPoolCreateInfo PoolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    // Lets each of the three command buffers be reset and recorded again without resetting the
    // whole pool.
    PoolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    PoolInfo.queueFamilyIndex = QueueFamily;
    if (!VulkanCheck(vkCreateCommandPool(Device, &PoolInfo, nullptr, &CommandPool), "vkCreateCommandPool"))
        return 0;
    VkCommandBufferAllocateInfo BufferInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    BufferInfo.commandPool = CommandPool;
    BufferInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    BufferInfo.commandBufferCount = 3;
    VkCommandBuffer Buffers[3] = {};
    if (!VulkanCheck(vkAllocateCommandBuffers(Device, &BufferInfo, Buffers), "vkAllocateCommandBuffers"))
        return 0;
    FrameCommands = Buffers[0];
    UploadCommands = Buffers[1];
    ReadbackCommands = Buffers[2];
    // Made unsignalled, so a wait before the first submission would not end; FramePending tells
    // whether there is a submission to wait for.
    const VkFenceCreateInfo FenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    if (!VulkanCheck(vkCreateFence(Device, &FenceInfo, nullptr, &FrameFence), "vkCreateFence"))
        return 0;
    const VkSemaphoreCreateInfo SemaphoreInfo{VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO};
    return VulkanCheck(vkCreateSemaphore(Device, &SemaphoreInfo, nullptr, &ImageAcquired), "vkCreateSemaphore");
}

// Both scene textures and the present pass use this one layout, so it has to exist before
// CreatePipelineLayouts. Only fragment shaders can read the texture.
UBOOL UVulkanRenderDevice::CreateTextureSetLayout()
{
    VkDescriptorSetLayoutBinding Binding{};
    Binding.binding = 0;
    Binding.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    Binding.descriptorCount = 1;
    Binding.stageFlags = VK_SHADER_STAGE_FRAGMENT_BIT;
    VkDescriptorSetLayoutCreateInfo Info{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
    Info.bindingCount = 1;
    Info.pBindings = &Binding;
    return VulkanCheck(vkCreateDescriptorSetLayout(Device, &Info, nullptr, &TextureSetLayout),
                       "vkCreateDescriptorSetLayout");
}

// The scene's sets: the first texture, the second, and the traced shadows' set while active.
UBOOL UVulkanRenderDevice::CreatePipelineLayouts()
{
    // Sets 0 and 1 share a layout, so a texture's descriptor set can be bound in either place. The
    // trace layout comes last: leaving it out by a count of 2 keeps the other set numbers, and its
    // entry is then not read. While tracing is active it must have been made before this.
    const VkDescriptorSetLayout SceneSets[] = {TextureSetLayout, TextureSetLayout, TraceSetLayout};
    SceneLayout = MakePipelineLayout(Device, SceneSets, TracedActive ? 3 : 2,
                                     VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT, SCENE_CONSTANT_BYTES);
    // Its constants are visible to the fragment stage alone, unlike the scene's, which both stages
    // read.
    PresentLayout = MakePipelineLayout(Device, &TextureSetLayout, 1, VK_SHADER_STAGE_FRAGMENT_BIT,
                                       PRESENT_CONSTANT_BYTES);
    // Tested only after both attempts, so each failure gets its own log line; a layout that was
    // made stays in its field for BackendShutdown.
    return SceneLayout != VK_NULL_HANDLE && PresentLayout != VK_NULL_HANDLE;
}

// Has no result to test because CreateShaderModule ends the program on failure. The fragment
// module that traces is not among these four.
void UVulkanRenderDevice::CreateShaderModules()
{
    MainVertexShader = CreateShaderModule(GMainVertexSpirv.Words, GMainVertexSpirv.Bytes);
    MainFragmentShader = CreateShaderModule(GMainFragmentSpirv.Words, GMainFragmentSpirv.Bytes);
    PresentVertexShader = CreateShaderModule(GPresentVertexSpirv.Words, GPresentVertexSpirv.Bytes);
    PresentFragmentShader = CreateShaderModule(GPresentFragmentSpirv.Words, GPresentFragmentSpirv.Bytes);
}

UBOOL UVulkanRenderDevice::CreateSamplers()
{
    // K runs through both filter bits: 0 is linear, 1 point, 2 linear with mips and 3 point with
    // mips. A sampler can't be altered once made, so a change of UseTrilinear or SamplerAnisotropy
    // has no effect on these until they are made again.
    for (int32_t K = 0; K < SAMPLER_COUNT; K++)
    {
        const VkSamplerCreateInfo Info = VulkanSamplerInfo(K, UseTrilinear, SamplerAnisotropy);
        // On a failure the samplers already made stay in the array, where BackendShutdown finds
        // them.
        if (!VulkanCheck(vkCreateSampler(Device, &Info, nullptr, &Samplers[K]), "vkCreateSampler"))
            return 0;
    }
    const VkSamplerCreateInfo Info = VulkanPresentSamplerInfo();
    return VulkanCheck(vkCreateSampler(Device, &Info, nullptr, &PresentSampler), "vkCreateSampler");
}
