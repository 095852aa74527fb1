// The Vulkan device's start: the window check, the loader, the instance and surface, the choice
// of the physical device, and what is decided from its report before the logical device is made.
#include <SDL3/SDL_error.h>
#include <SDL3/SDL_video.h>
#include <SDL3/SDL_vulkan.h>

#include <string>
#include <vector>

#include "CoreGlobals.h"
#include "VoOutputDevice.h"
#include "VoText.h"
#include "VoVulkanChoices.h"
#include "VoVulkanRenderDevice.h"
#include "VoVulkanStartFault.h"

// Brings the device up from an SDL window to an instance, a surface, a chosen physical device and
// the settings its report allows. BackendInit leads to CreateDevice, which runs the steps in
// order, each leaving its result in the device's fields for the next: queue families are tested
// against Surface, and features and ray tracing are decided from PhysicalDevice and QueueFamily.
// Ray tracing is optional throughout, so its outcome travels in TracedActive, which a failed
// traced step clears while the start goes on.
EVulkanStartFault GVulkanStartFault = EVulkanStartFault::None;

namespace
{
constexpr int32_t TEXT_BYTES = 1024;

// SDL's last error as the log's 8-bit text.
struct FSdlErrorText
{
    // The buffer belongs to the object, so a temporary made inside a Logf call keeps its text
    // until that call has returned.
    char Text[TEXT_BYTES];
    FSdlErrorText() { appUtf8ToAnsi(SDL_GetError(), Text, TEXT_BYTES); }
};

// Looks through the device's own extension list for an exact name; a device that reports none
// gives false.
bool HasDeviceExtension(VkPhysicalDevice Candidate, const char* Name)
{
    uint32_t Count = 0;
    // With a null array the call only reports how many there are; the second call takes Count as
    // the array's room and writes back how many it filled.
    vkEnumerateDeviceExtensionProperties(Candidate, nullptr, &Count, nullptr);
    std::vector<VkExtensionProperties> Extensions(Count);
    vkEnumerateDeviceExtensionProperties(Candidate, nullptr, &Count, Extensions.data());
    for (const VkExtensionProperties& Extension : Extensions)
    {
        // The whole text is compared, not the pointers, and a name that merely begins alike
        // doesn't match.
        if (std::string(Extension.extensionName) == Name)
            return true;
    }
    return false;
}

// The first queue family that draws and presents to the surface; a family that presents
// without graphics does not count.
int32_t FindDrawingFamily(VkPhysicalDevice Candidate, VkSurfaceKHR Surface)
{
    uint32_t Count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(Candidate, &Count, nullptr);
    std::vector<VkQueueFamilyProperties> Families(Count);
    vkGetPhysicalDeviceQueueFamilyProperties(Candidate, &Count, Families.data());
    for (uint32_t Family = 0; Family < Count; Family++)
    {
        VkBool32 Presents = VK_FALSE;
        // Presenting is asked only of families with graphics, and a query that fails counts as not
        // presenting. With a compute family, a graphics family that can't present and one that
        // can, the answer is 2.
        if ((Families[Family].queueFlags & VK_QUEUE_GRAPHICS_BIT) &&
            vkGetPhysicalDeviceSurfaceSupportKHR(Candidate, Family, Surface, &Presents) == VK_SUCCESS && Presents)
            return static_cast<int32_t>(Family);
    }
    // ChooseDevice tests for a negative family before it asks about ray tracing.
    return -1;
}

// The device-local memory: the largest heap of that kind.
VkDeviceSize DeviceMemoryOf(VkPhysicalDevice Chosen)
{
    VkPhysicalDeviceMemoryProperties Memory;
    vkGetPhysicalDeviceMemoryProperties(Chosen, &Memory);
    VkDeviceSize Largest = 0;
    for (uint32_t Heap = 0; Heap < Memory.memoryHeapCount; Heap++)
    {
        // The heaps aren't added up: device-local heaps of 256 MB and 8192 MB give 8192 MB.
        // Without such a heap the result is 0.
        if ((Memory.memoryHeaps[Heap].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) && Memory.memoryHeaps[Heap].size > Largest)
            Largest = Memory.memoryHeaps[Heap].size;
    }
    return Largest;
}
}

// The viewport and size arguments go unused, because the frame targets take their size from
// Viewport when the first frame begins.
UBOOL UVulkanRenderDevice::BackendInit(UViewport*, int32_t, int32_t)
{
    // SDL can make a Vulkan surface only for a window created with this flag, and it can't be
    // added here, so the start ends before anything is made.
    if (!(SDL_GetWindowFlags(Window) & SDL_WINDOW_VULKAN))
    {
        GLog->Logf(NAME_Init, "Vulkan: the window wasn't made for Vulkan");
        return 0;
    }
    return CreateDevice();
}

// Steps that fail return at once and leave what they made for BackendShutdown. Traced shadows
// that can't be set up only turn themselves off.
UBOOL UVulkanRenderDevice::CreateDevice()
{
    // ChooseDevice enumerates from Instance and tests queue families against Surface, so it may
    // run only once CreateInstance has succeeded.
    if (!CreateInstance() || !ChooseDevice())
        return 0;
    ReportDevice();
    ChooseFeatures();
    DecideRayTracing();
    // The chain stops at the first failure, so a step runs only when those before it have
    // succeeded.
    if (!CreateLogicalDevice() || !CreateAllocator() || !ChooseDepthFormat() || !CreateCommands() ||
        !CreateTextureSetLayout())
        return 0;
    // This is settled ahead of the pipeline layouts, so that TracedActive already tells whether
    // the traced set layout exists when they are made.
    if (TracedActive && !CreateTraceSetLayout())
    {
        GLog->Logf(NAME_Init, "Vulkan: no ray-traced shadows (what they draw with can't be made)");
        TracedActive = 0;
    }
    if (!CreatePipelineLayouts())
        return 0;
    CreateShaderModules();
    if (!CreateSamplers())
        return 0;
    if (TracedActive && !CreateTracedShadowObjects())
    {
        GLog->Logf(NAME_Init, "Vulkan: no ray-traced shadows (what they draw with can't be made)");
        // The start goes on after this failure, so whatever was partly made is given back now
        // instead of staying until the shutdown.
        ReleaseTracedShadowObjects();
        TracedActive = 0;
    }
    return 1;
}

// The loader SDL opened for the window, the instance with exactly the window system's
// extensions, and the window's surface.
UBOOL UVulkanRenderDevice::CreateInstance()
{
    // Taking the entry point from SDL keeps the instance and SDL's surface on one and the same
    // loader.
    const auto GetInstanceProcAddr = reinterpret_cast<PFN_vkGetInstanceProcAddr>(SDL_Vulkan_GetVkGetInstanceProcAddr());
    if (!GetInstanceProcAddr)
    {
        GLog->Logf(NAME_Init, "Vulkan: not available (%s)", FSdlErrorText().Text);
        return 0;
    }
    // Until volk has been given the entry point, its global functions, vkCreateInstance among
    // them, are null pointers.
    volkInitializeCustom(GetInstanceProcAddr);
    if (!VulkanInstanceVersionEnough(volkGetInstanceVersion()))
        return 0;
    Uint32 ExtensionCount = 0;
    const char* const* Extensions = SDL_Vulkan_GetInstanceExtensions(&ExtensionCount);
    if (!Extensions)
    {
        GLog->Logf(NAME_Init, "Vulkan: no surface extensions (%s)", FSdlErrorText().Text);
        return 0;
    }
    VkApplicationInfo Application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    Application.pApplicationName = "Tessarc";
    Application.pEngineName = "Tarvex";
    // This is the highest version the program will use, and it must cover the 1.3 features that
    // ChooseDevice asks for.
    Application.apiVersion = VK_API_VERSION_1_3;
    VkInstanceCreateInfo Info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    Info.pApplicationInfo = &Application;
    Info.enabledExtensionCount = ExtensionCount;
    Info.ppEnabledExtensionNames = Extensions;
    if (!VulkanCheck(vkCreateInstance(&Info, nullptr, &Instance), "vkCreateInstance"))
        return 0;
    // Loads the functions that need an instance, such as vkEnumeratePhysicalDevices. It must
    // follow vkCreateInstance and precede ChooseDevice.
    volkLoadInstance(Instance);
    if (!SDL_Vulkan_CreateSurface(Window, Instance, nullptr, &Surface))
    {
        GLog->Logf(NAME_Init, "Vulkan: no surface for the window (%s)", FSdlErrorText().Text);
        return 0;
    }
    return 1;
}

// Each device is asked only as far as it passes: a device below 1.3 is never asked for the
// 1.3 features.
UBOOL UVulkanRenderDevice::ChooseDevice()
{
    uint32_t Count = 0;
    vkEnumeratePhysicalDevices(Instance, &Count, nullptr);
    std::vector<VkPhysicalDevice> Devices(Count);
    vkEnumeratePhysicalDevices(Instance, &Count, Devices.data());
    std::vector<FVulkanCandidate> Candidates(Count);
    // Sized once and never grown, because each candidate's Name points into its string here until
    // the choice has been made.
    std::vector<std::string> Names(Count);
    for (uint32_t i = 0; i < Count; i++)
    {
        FVulkanCandidate& Candidate = Candidates[i];
        VkPhysicalDeviceProperties Properties;
        vkGetPhysicalDeviceProperties(Devices[i], &Properties);
        char Name[TEXT_BYTES];
        // The converted text sits in a buffer that lasts one turn of the loop, so it is copied
        // into Names before the candidate points to it.
        Names[i] = appUtf8ToAnsi(Properties.deviceName, Name, TEXT_BYTES);
        Candidate.Name = Names[i].c_str();
        Candidate.Type = Properties.deviceType;
        Candidate.ApiVersion = Properties.apiVersion;
        // Packed versions compare in order, the minor number above the patch: 1.2.200 is below
        // 1.3.0. A device dropped here or further down still keeps its place in Candidates, with
        // the answers not yet asked for left at their initial values.
        if (Properties.apiVersion < VK_API_VERSION_1_3)
            continue;
        VkPhysicalDeviceVulkan13Features Features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        // Features13 hangs on the chain, so the one call below fills it as well.
        VkPhysicalDeviceFeatures2 Features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &Features13};
        vkGetPhysicalDeviceFeatures2(Devices[i], &Features);
        Candidate.DynamicRenderingAndSync2 = Features13.dynamicRendering && Features13.synchronization2;
        if (!Candidate.DynamicRenderingAndSync2)
            continue;
        Candidate.Swapchain = HasDeviceExtension(Devices[i], VK_KHR_SWAPCHAIN_EXTENSION_NAME);
        if (!Candidate.Swapchain)
            continue;
        Candidate.DrawingFamily = FindDrawingFamily(Devices[i], Surface);
        // Ray tracing is looked into only when the setting wants it and a family was found to
        // test. FindRayTracingLack returns null when nothing is lacking, hence the negation.
        if (Candidate.DrawingFamily >= 0 && RayTracedShadows)
            Candidate.RayTracing = !FindRayTracingLack(Devices[i], static_cast<uint32_t>(Candidate.DrawingFamily));
    }
    const FVulkanChoice Choice = ChooseVulkanDevice(Candidates.data(), static_cast<int32_t>(Count), RayTracedShadows);
    // The test's fault takes the same way out as a negative index, before PhysicalDevice and
    // QueueFamily are set.
    if (Choice.Index < 0 || GVulkanStartFault == EVulkanStartFault::DeviceChoice)
    {
        GLog->Logf(NAME_Init, "Vulkan: no device has Vulkan 1.3 and can draw on the window");
        return 0;
    }
    // Candidates has one entry for each device in the same order, so the index fits Devices too.
    PhysicalDevice = Devices[Choice.Index];
    QueueFamily = Choice.Family;
    return 1;
}

// Only writes to the log. The driver's name and details come from the 1.2 properties, which can be
// asked for because a chosen device has at least 1.3.
void UVulkanRenderDevice::ReportDevice()
{
    VkPhysicalDeviceVulkan12Properties Properties12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_PROPERTIES};
    VkPhysicalDeviceProperties2 Properties{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2, &Properties12};
    vkGetPhysicalDeviceProperties2(PhysicalDevice, &Properties);
    const VkPhysicalDeviceProperties& Core = Properties.properties;
    char Name[TEXT_BYTES];
    // Shifting by 20 turns bytes into MB: 8589934592 becomes 8192.
    GLog->Logf(NAME_Init, "Vulkan: %s, Vulkan %i.%i.%i, driver %s %s, %i MB of device memory, vendor %04x device %04x",
               appUtf8ToAnsi(Core.deviceName, Name, TEXT_BYTES), static_cast<int32_t>(VK_API_VERSION_MAJOR(Core.apiVersion)),
               static_cast<int32_t>(VK_API_VERSION_MINOR(Core.apiVersion)),
               static_cast<int32_t>(VK_API_VERSION_PATCH(Core.apiVersion)), Properties12.driverName,
               Properties12.driverInfo, static_cast<int32_t>(DeviceMemoryOf(PhysicalDevice) >> 20), Core.vendorID,
               Core.deviceID);
}

// Compressed textures, samples a pixel and anisotropic filtering, as the device allows.
void UVulkanRenderDevice::ChooseFeatures()
{
    VkPhysicalDeviceFeatures Features;
    vkGetPhysicalDeviceFeatures(PhysicalDevice, &Features);
    CompressedSupported = Features.textureCompressionBC ? 1 : 0;
    VkPhysicalDeviceProperties Properties;
    vkGetPhysicalDeviceProperties(PhysicalDevice, &Properties);
    // Both limits go in because the multisampled colour image and the depth buffer are made with
    // the same Samples.
    Samples = ChooseVulkanSamples(MultiSamples, Properties.limits.framebufferColorSampleCounts,
                                  Properties.limits.framebufferDepthSampleCounts);
    SamplerAnisotropy = ChooseVulkanAnisotropy(Features.samplerAnisotropy, Anisotropy,
                                               Properties.limits.maxSamplerAnisotropy);
    // One sample without anisotropy logs nothing; one sample with anisotropy 8 is still logged.
    if (Samples != 1 || SamplerAnisotropy > 0.0f)
        GLog->Logf(NAME_Init, "Vulkan: %i samples a pixel, anisotropic filtering %ix", Samples,
                   static_cast<int32_t>(SamplerAnisotropy));
}

// Sets TracedActive for the creation steps that follow, so it must run after the device is chosen
// and before the logical device is made.
void UVulkanRenderDevice::DecideRayTracing()
{
    if (!RayTracedShadows)
    {
        if (RayTracedAO || RayTracedSoftShadows)
            GLog->Logf(NAME_Init, "Vulkan: RayTracedAO and RayTracedSoftShadows need RayTracedShadows");
        return;
    }
    // Asked again although ChooseDevice did so already, since that kept only a yes or no and the
    // log wants the name of what is lacking.
    const char* Lack = FindRayTracingLack(PhysicalDevice, QueueFamily);
    TracedActive = Lack == nullptr;
    if (Lack)
    {
        GLog->Logf(NAME_Init, "Vulkan: no ray-traced shadows (the device lacks %s)", Lack);
        return;
    }
    GLog->Logf(NAME_Init, "Vulkan: ray-traced shadows on");
    if (RayTracedAO)
        GLog->Logf(NAME_Init, "Vulkan: ray-traced ambient occlusion on");
    if (RayTracedSoftShadows)
        GLog->Logf(NAME_Init, "Vulkan: soft shadows on");
    if (RayTracedBounce > 0.0f)
        GLog->Logf(NAME_Init, "Vulkan: bounce light on, %.2f strong", static_cast<double>(RayTracedBounce));
}

// Returns null when ray tracing can be used, otherwise the first thing lacking, in the order
// extensions, features, queue. The text is a literal or a static buffer, so the caller doesn't
// free it.
const char* UVulkanRenderDevice::FindRayTracingLack(VkPhysicalDevice Candidate, uint32_t Family)
{
    static const char* const Extensions[] = {VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME,
                                             VK_KHR_RAY_QUERY_EXTENSION_NAME,
                                             VK_KHR_DEFERRED_HOST_OPERATIONS_EXTENSION_NAME};
    // Extensions come first, so that the ray tracing feature structures below are put only to a
    // device that has them.
    for (const char* Extension : Extensions)
    {
        if (!HasDeviceExtension(Candidate, Extension))
        {
            // Static because the pointer outlives the call; the next missing extension overwrites
            // it, so the text must be used before then.
            static char Missing[TEXT_BYTES];
            return appUtf8ToAnsi(Extension, Missing, TEXT_BYTES);
        }
    }
    VkPhysicalDeviceRayQueryFeaturesKHR RayQuery{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_QUERY_FEATURES_KHR};
    VkPhysicalDeviceAccelerationStructureFeaturesKHR Structures{
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR, &RayQuery};
    VkPhysicalDeviceVulkan12Features Features12{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES, &Structures};
    // The chain runs from Features through Features12 and Structures to RayQuery. They are
    // declared in reverse because each takes the address of the one before it.
    VkPhysicalDeviceFeatures2 Features{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2, &Features12};
    vkGetPhysicalDeviceFeatures2(Candidate, &Features);
    // The values are copied, so this table has to be built after the query. Its order decides
    // which lack is named when there are several.
    const struct
    {
        VkBool32 Has;
        const char* Name;
    } Needed[] = {
        {Features12.bufferDeviceAddress, "bufferDeviceAddress"},
        {Features12.descriptorIndexing, "descriptorIndexing"},
        {Features12.runtimeDescriptorArray, "runtimeDescriptorArray"},
        {Features12.shaderSampledImageArrayNonUniformIndexing, "shaderSampledImageArrayNonUniformIndexing"},
        {Features12.descriptorBindingPartiallyBound, "descriptorBindingPartiallyBound"},
        {Features12.descriptorBindingVariableDescriptorCount, "descriptorBindingVariableDescriptorCount"},
        {Structures.accelerationStructure, "accelerationStructure"},
        {RayQuery.rayQuery, "rayQuery"},
    };
    for (const auto& Feature : Needed)
    {
        if (!Feature.Has)
            return Feature.Name;
    }
    uint32_t Count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(Candidate, &Count, nullptr);
    std::vector<VkQueueFamilyProperties> Families(Count);
    vkGetPhysicalDeviceQueueFamilyProperties(Candidate, &Count, Families.data());
    // The range is tested first, so a family beyond the list is never used as an index.
    // Acceleration structures are built by commands that need a compute queue.
    if (Family >= Count || !(Families[Family].queueFlags & VK_QUEUE_COMPUTE_BIT))
        return "a queue that draws and computes";
    return nullptr;
}
