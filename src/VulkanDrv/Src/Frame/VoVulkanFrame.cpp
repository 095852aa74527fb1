// The frame of the Vulkan device. The scene is never drawn into the swap chain: every frame is
// drawn with dynamic rendering into the device's own targets at the viewport's size, and
// BackendPresent copies the finished scene image into an acquired swap-chain image with the
// present pass, which letterboxes it and applies the gamma. The scene image thus survives from
// frame to frame: a frame may draw over the previous one, and read-back finds the last frame.
//
// One frame is in flight at most: its submission carries FrameFence, and the next frame (or a
// read-back, or uploads outside a frame) waits for it before reusing the command buffers, the
// upload memory or a texture the frame drew with.
#include <cstdint>

#include "CoreGlobals.h"
#include "Device/VoVulkanRenderDevice.h"
#include "VoClientClasses.h"
#include "VoOutputDevice.h"
#include "VoVulkanFrame.h"

namespace
{
// Bit 0 of the lock flags: clear the screen.
constexpr uint32_t LOCK_CLEAR = 1;
// No swap-chain image was acquired for this frame.
constexpr uint32_t NO_IMAGE = UINT32_MAX;

void BeginOneTime(VkCommandBuffer Commands)
{
    VkCommandBufferBeginInfo Info{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    Info.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(Commands, &Info);
}

void SetViewportAndScissor(VkCommandBuffer Commands, const VkViewport& Viewport, uint32_t Width, uint32_t Height)
{
    vkCmdSetViewport(Commands, 0, 1, &Viewport);
    const VkRect2D Scissor{{0, 0}, {Width, Height}};
    vkCmdSetScissor(Commands, 0, 1, &Scissor);
}
}

void UVulkanRenderDevice::WaitForFrame()
{
    if (!FramePending)
        return;
    vkWaitForFences(Device, 1, &FrameFence, VK_TRUE, UINT64_MAX);
    vkResetFences(Device, 1, &FrameFence);
    vkResetCommandPool(Device, CommandPool, 0);
    FramePending = 0;
    for (int32_t i = 0; i < UploadChunks.Num(); i++)
        UploadChunks(i).Used = 0;
    CurrentChunk = 0;
    DestroyPendingTextures();
}

void UVulkanRenderDevice::BeginUploads()
{
    if (UploadOpen)
        return;
    if (!Locked)
        WaitForFrame(); // the outstanding submission may still run UploadCommands
    BeginOneTime(UploadCommands);
    UploadOpen = 1;
}

void UVulkanRenderDevice::BackendBeginFrame(FPlane ScreenClear)
{
    WaitForFrame();
    ForgetTraceFrameTables();
    const int32_t Width = Viewport->SizeX > 1 ? Viewport->SizeX : 1;
    const int32_t Height = Viewport->SizeY > 1 ? Viewport->SizeY : 1;
    if (!SceneImage || Width != FrameWidth || Height != FrameHeight)
    {
        BackendWaitIdle();
        ReleaseFrameTargets();
        MakeFrameTargets();
    }
    BeginOneTime(FrameCommands);
    const bool Clear = (LockFlags & LOCK_CLEAR) || !FramePresented;
    ImageBarrier(FrameCommands, SceneImage, VK_IMAGE_ASPECT_COLOR_BIT,
                 Clear || MsaaImage ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL,
                 VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                 VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COPY_BIT, VK_ACCESS_2_NONE,
                 VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                 VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, 1);
    if (MsaaImage)
        ImageBarrier(FrameCommands, MsaaImage, VK_IMAGE_ASPECT_COLOR_BIT,
                     Clear ? VK_IMAGE_LAYOUT_UNDEFINED : VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                     VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                     VK_ACCESS_2_COLOR_ATTACHMENT_READ_BIT | VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, 1);
    const VkPipelineStageFlags2 Tests =
        VK_PIPELINE_STAGE_2_EARLY_FRAGMENT_TESTS_BIT | VK_PIPELINE_STAGE_2_LATE_FRAGMENT_TESTS_BIT;
    ImageBarrier(FrameCommands, DepthImage, VK_IMAGE_ASPECT_DEPTH_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                 VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL, Tests, VK_ACCESS_2_NONE, Tests,
                 VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_READ_BIT | VK_ACCESS_2_DEPTH_STENCIL_ATTACHMENT_WRITE_BIT, 1);
    FramePresented = 0;

    VkRenderingAttachmentInfo Color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    Color.imageView = MsaaImage ? MsaaView : SceneView;
    Color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    if (MsaaImage)
    {
        Color.resolveMode = VK_RESOLVE_MODE_AVERAGE_BIT;
        Color.resolveImageView = SceneView;
        Color.resolveImageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    }
    Color.loadOp = Clear ? VK_ATTACHMENT_LOAD_OP_CLEAR : VK_ATTACHMENT_LOAD_OP_LOAD;
    Color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    Color.clearValue.color = {{VulkanClearChannel(ScreenClear.X), VulkanClearChannel(ScreenClear.Y),
                               VulkanClearChannel(ScreenClear.Z), 0.0f}};
    VkRenderingAttachmentInfo Depth{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    Depth.imageView = DepthView;
    Depth.imageLayout = VK_IMAGE_LAYOUT_DEPTH_ATTACHMENT_OPTIMAL;
    Depth.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    Depth.storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
    Depth.clearValue.depthStencil = {1.0f, 0};
    const uint32_t Width32 = static_cast<uint32_t>(FrameWidth), Height32 = static_cast<uint32_t>(FrameHeight);
    VkRenderingInfo Rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    Rendering.renderArea = {{0, 0}, {Width32, Height32}};
    Rendering.layerCount = 1;
    Rendering.colorAttachmentCount = 1;
    Rendering.pColorAttachments = &Color;
    Rendering.pDepthAttachment = &Depth;
    vkCmdBeginRendering(FrameCommands, &Rendering);

    // Half a pixel in: the base's vertices address pixel centres as the original hardware did.
    const VkViewport FrameViewport{0.5f, 0.5f, static_cast<float>(FrameWidth), static_cast<float>(FrameHeight),
                                   0.0f, 1.0f};
    SetViewportAndScissor(FrameCommands, FrameViewport, Width32, Height32);
    BoundPipeline = VK_NULL_HANDLE;
}

// Acquires the swap-chain image to show the frame in, remaking the swap chain first when the
// window's size may have changed; NO_IMAGE when nothing can be shown this time.
uint32_t UVulkanRenderDevice::AcquireSwapchainImage()
{
    if (SizeCheckPending || !Swapchain)
    {
        vkDeviceWaitIdle(Device);
        CreateSwapchain();
    }
    if (!Swapchain)
        return NO_IMAGE;
    uint32_t Index = NO_IMAGE;
    const VkResult Result = vkAcquireNextImageKHR(Device, Swapchain, UINT64_MAX, ImageAcquired, VK_NULL_HANDLE, &Index);
    if (Result == VK_SUBOPTIMAL_KHR)
        SizeCheckPending = 1;
    else if (Result == VK_ERROR_OUT_OF_DATE_KHR)
    {
        SizeCheckPending = 1;
        return NO_IMAGE;
    }
    else if (!VulkanCheck(Result, "vkAcquireNextImageKHR"))
        return NO_IMAGE;
    return Index;
}

// The present pass: the scene image, scaled to fit with black bars and raised to 1 / gamma.
void UVulkanRenderDevice::RecordPresentPass(uint32_t Image)
{
    ImageBarrier(FrameCommands, SwapchainImages(Image), VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_UNDEFINED,
                 VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                 VK_ACCESS_2_NONE, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                 VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT, 1);
    VkRenderingAttachmentInfo Color{VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO};
    Color.imageView = SwapchainViews(Image);
    Color.imageLayout = VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL;
    Color.loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
    Color.storeOp = VK_ATTACHMENT_STORE_OP_STORE;
    Color.clearValue.color = {{0.0f, 0.0f, 0.0f, 0.0f}};
    VkRenderingInfo Rendering{VK_STRUCTURE_TYPE_RENDERING_INFO};
    Rendering.renderArea = {{0, 0}, {SwapchainWidth, SwapchainHeight}};
    Rendering.layerCount = 1;
    Rendering.colorAttachmentCount = 1;
    Rendering.pColorAttachments = &Color;
    vkCmdBeginRendering(FrameCommands, &Rendering);
    SetViewportAndScissor(FrameCommands, VulkanLetterbox(FrameWidth, FrameHeight, SwapchainWidth, SwapchainHeight),
                          SwapchainWidth, SwapchainHeight);
    vkCmdBindPipeline(FrameCommands, VK_PIPELINE_BIND_POINT_GRAPHICS, PresentPipeline);
    vkCmdBindDescriptorSets(FrameCommands, VK_PIPELINE_BIND_POINT_GRAPHICS, PresentLayout, 0, 1, &PresentSet, 0,
                            nullptr);
    const float InvGamma = 1.0f / Gamma;
    vkCmdPushConstants(FrameCommands, PresentLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(InvGamma), &InvGamma);
    vkCmdDraw(FrameCommands, 3, 1, 0, 0);
    vkCmdEndRendering(FrameCommands);
    ImageBarrier(FrameCommands, SwapchainImages(Image), VK_IMAGE_ASPECT_COLOR_BIT,
                 VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR,
                 VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT, VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                 VK_PIPELINE_STAGE_2_NONE, VK_ACCESS_2_NONE, 1);
}

// The frame is submitted whether or not it is shown: a frame that isn't shown can still be read
// back, and the next frame may draw over it.
void UVulkanRenderDevice::BackendPresent(UBOOL Blit)
{
    vkCmdEndRendering(FrameCommands);
    const uint32_t Image = Blit ? AcquireSwapchainImage() : NO_IMAGE;
    ImageBarrier(FrameCommands, SceneImage, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
                 VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT,
                 VK_ACCESS_2_COLOR_ATTACHMENT_WRITE_BIT,
                 VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT | VK_PIPELINE_STAGE_2_COPY_BIT,
                 VK_ACCESS_2_SHADER_SAMPLED_READ_BIT | VK_ACCESS_2_TRANSFER_READ_BIT, 1);
    FramePresented = 1;
    if (Image != NO_IMAGE)
        RecordPresentPass(Image);
    vkEndCommandBuffer(FrameCommands);

    VkCommandBufferSubmitInfo Commands[2] = {{VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO},
                                             {VK_STRUCTURE_TYPE_COMMAND_BUFFER_SUBMIT_INFO}};
    uint32_t CommandCount = 0;
    if (UploadOpen)
    {
        vkEndCommandBuffer(UploadCommands);
        UploadOpen = 0;
        Commands[CommandCount++].commandBuffer = UploadCommands;
    }
    Commands[CommandCount++].commandBuffer = FrameCommands;
    VkSemaphoreSubmitInfo Wait{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    Wait.semaphore = ImageAcquired;
    Wait.stageMask = VK_PIPELINE_STAGE_2_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSemaphoreSubmitInfo Signal{VK_STRUCTURE_TYPE_SEMAPHORE_SUBMIT_INFO};
    Signal.stageMask = VK_PIPELINE_STAGE_2_ALL_COMMANDS_BIT;
    VkSubmitInfo2 Submit{VK_STRUCTURE_TYPE_SUBMIT_INFO_2};
    Submit.commandBufferInfoCount = CommandCount;
    Submit.pCommandBufferInfos = Commands;
    if (Image != NO_IMAGE)
    {
        Signal.semaphore = RenderFinished(Image);
        Submit.waitSemaphoreInfoCount = 1;
        Submit.pWaitSemaphoreInfos = &Wait;
        Submit.signalSemaphoreInfoCount = 1;
        Submit.pSignalSemaphoreInfos = &Signal;
    }
    if (const VkResult Result = vkQueueSubmit2(Queue, 1, &Submit, FrameFence); Result != VK_SUCCESS)
        appErrorf("Vulkan: the frame failed (%i)", static_cast<int32_t>(Result));
    FramePending = 1;
    if (Image != NO_IMAGE)
        PresentImage(Image);
}

void UVulkanRenderDevice::PresentImage(uint32_t Image)
{
    VkPresentInfoKHR Present{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    Present.waitSemaphoreCount = 1;
    Present.pWaitSemaphores = &RenderFinished(Image);
    Present.swapchainCount = 1;
    Present.pSwapchains = &Swapchain;
    Present.pImageIndices = &Image;
    const VkResult Result = vkQueuePresentKHR(Queue, &Present);
    if (Result == VK_SUBOPTIMAL_KHR || Result == VK_ERROR_OUT_OF_DATE_KHR)
        SizeCheckPending = 1;
    else
        VulkanCheck(Result, "vkQueuePresentKHR");
}
