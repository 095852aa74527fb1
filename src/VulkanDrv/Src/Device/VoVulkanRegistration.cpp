// The VulkanDrv package's class registration and its built-in class caption.
#include "VoClassRegistration.h"
#include "VoLocalizeFallback.h"
#include "VoVulkanRenderDevice.h"

// Writable, as every record points at this one text.
char GVulkanDrvPackage[] = "VulkanDrv";

#define VO_IMPLEMENT_VULKANDRV_CLASS(...) VO_IMPLEMENT_CLASS(GVulkanDrvPackage, __VA_ARGS__)
VO_VULKANDRV_CLASSES(VO_IMPLEMENT_VULKANDRV_CLASS)

namespace
{
// The caption the render device choice shows when no localisation file names the class.
TLocalizeFallbackTable VulkanDrvTexts(GVulkanDrvPackage, {{"VulkanRenderDevice", "ClassCaption", "Vulkan"}});
}
