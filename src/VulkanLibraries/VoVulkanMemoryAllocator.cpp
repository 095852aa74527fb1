// The Vulkan Memory Allocator's implementation, compiled once. It calls Vulkan only through the
// entry points the device hands it (the loader's, as volk fetched them), never through
// prototypes of its own.
#include <volk.h>

#define VMA_IMPLEMENTATION
#define VMA_STATIC_VULKAN_FUNCTIONS 0
#define VMA_DYNAMIC_VULKAN_FUNCTIONS 1
#include <vk_mem_alloc.h>
