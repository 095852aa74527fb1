// The frame's decisions that depend only on numbers: how the swap chain is sized, formatted and
// paced, where the letterboxed frame lands in it, and how the clear colour is rounded. Plain
// functions, so that any surface can be tried without one.
#pragma once

#include <volk.h>

// The swap chain's extent: the surface's current extent, or the window's size in pixels clamped
// to the surface's limits when the surface leaves it to the swap chain. A zero side (a minimised
// window) answers {0, 0}: no swap chain can be made.
VkExtent2D ChooseVulkanSwapchainExtent(const VkSurfaceCapabilitiesKHR& Capabilities, int32_t WindowWidth,
                                       int32_t WindowHeight);
// The first B8G8R8A8 or R8G8B8A8 UNORM format in the sRGB-nonlinear space, else the first one
// listed; Count is at least 1.
VkSurfaceFormatKHR ChooseVulkanSurfaceFormat(const VkSurfaceFormatKHR* Formats, uint32_t Count);
// FIFO with VSync; otherwise mailbox, immediate or FIFO, the first the surface offers.
VkPresentModeKHR ChooseVulkanPresentMode(bool VSync, const VkPresentModeKHR* Modes, uint32_t Count);
// One image more than the surface's minimum, within its maximum when it has one.
uint32_t ChooseVulkanImageCount(const VkSurfaceCapabilitiesKHR& Capabilities);
// "B8G8R8A8", "R8G8B8A8" or "another"; "mailbox", "FIFO, waiting for the display" or "immediate".
const char* VulkanFormatName(VkFormat Format);
const char* VulkanPresentModeName(VkPresentModeKHR Mode);
// The frame of Width x Height scaled to fit Swap width x height keeping its aspect, centred at
// whole pixels (rounded half to even): the rest of the swap chain stays black.
VkViewport VulkanLetterbox(int32_t Width, int32_t Height, uint32_t SwapWidth, uint32_t SwapHeight);
// A clear colour channel of 0..1 as the frame stores it: the byte lrint(c x 256 - 0.5), clamped,
// over 255.
float VulkanClearChannel(float Channel);
