// The steps a test can make fail as if their Vulkan answer had been a failure, so that what
// follows each kind of failure can be watched on a real device: the start-up's (then the
// shutdown after a failed start) and the image views that frames and textures make. Nothing but
// the tests sets it; it is None otherwise.
#pragma once

enum class EVulkanStartFault
{
    None,
    DeviceChoice,  // no device is chosen
    DepthFormat,   // no depth format is found
    FrameView,     // a frame target's view can't be made
    SwapchainView, // a swap-chain image's view can't be made
    TextureView,   // a texture's view can't be made
};

extern EVulkanStartFault GVulkanStartFault;
