// The start-up steps a test can make fail as if their Vulkan answer had been a failure, so that
// the shutdown after each kind of failed start can be watched on a real device. Nothing but the
// tests sets it; it is None otherwise.
#pragma once

enum class EVulkanStartFault
{
    None,
    DeviceChoice, // no device is chosen
    DepthFormat,  // no depth format is found
};

extern EVulkanStartFault GVulkanStartFault;
