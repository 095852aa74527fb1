/* A stand-in Vulkan loader that reports instance version 1.2: enough for SDL to open a window
   for Vulkan with it (the surface extensions of X11), and nothing else. The start tests hand it
   to SDL as its Vulkan library to see the device refuse an old loader. */
#include <string.h>

#include <vulkan/vulkan.h>

static VkResult VKAPI_CALL EnumerateInstanceVersion(uint32_t* Version)
{
    *Version = VK_MAKE_API_VERSION(0, 1, 2, 189);
    return VK_SUCCESS;
}

static VkResult VKAPI_CALL EnumerateInstanceExtensionProperties(const char* Layer, uint32_t* Count,
                                                                 VkExtensionProperties* Properties)
{
    static const char* const Names[] = {VK_KHR_SURFACE_EXTENSION_NAME, "VK_KHR_xlib_surface"};
    const uint32_t Total = sizeof(Names) / sizeof(Names[0]);
    if (Layer)
        return VK_ERROR_LAYER_NOT_PRESENT;
    if (!Properties)
    {
        *Count = Total;
        return VK_SUCCESS;
    }
    uint32_t Written = 0;
    for (; Written < *Count && Written < Total; Written++)
    {
        memset(&Properties[Written], 0, sizeof(Properties[Written]));
        strcpy(Properties[Written].extensionName, Names[Written]);
        Properties[Written].specVersion = 1;
    }
    *Count = Written;
    return Written < Total ? VK_INCOMPLETE : VK_SUCCESS;
}

VKAPI_ATTR PFN_vkVoidFunction VKAPI_CALL vkGetInstanceProcAddr(VkInstance Instance, const char* Name)
{
    if (Instance)
        return NULL;
    if (strcmp(Name, "vkEnumerateInstanceVersion") == 0)
        return (PFN_vkVoidFunction)EnumerateInstanceVersion;
    if (strcmp(Name, "vkEnumerateInstanceExtensionProperties") == 0)
        return (PFN_vkVoidFunction)EnumerateInstanceExtensionProperties;
    return NULL;
}
