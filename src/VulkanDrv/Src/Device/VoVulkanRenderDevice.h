// The Vulkan device of package VulkanDrv: the Vulkan 1.3 backend of the hardware render device.
// It implements the base's backend contract and nothing else; drawing, batching, the texture
// cache, the options and the console commands are the base's.
//
// Rules of the device:
// - Every Vulkan call goes through volk's function pointers, fetched through the loader that
//   SDL opened; memory comes from one VMA allocator.
// - `Device` is non-null exactly while the device is started. A start that fails leaves what it
//   made for BackendShutdown, which releases whatever exists, runs safely more than once and
//   leaves the device as constructed, ready to start again.
// - The object's size is the script class's (4200 bytes): the fields below are padded to it.
// - Log lines begin with "Vulkan: " and go to GLog under "Init"; the texts called fatal go to
//   GError and end the program.
// - Main thread only.
#pragma once

#include <volk.h>

#include <vk_mem_alloc.h>

#include "VoClassSchema.h"
#include "VoHardwareRenderDevice.h"
#include "VoVulkanStartFault.h"

class UVulkanRenderDevice;
struct FVulkanTraceState;
struct FTraceStructure;
struct FTraceGeometryRange;
struct FTraceScratchPlan;
struct FTraceRecordFrame;

// C(Class, Super, ClassFlags, Within, Config, StaticConstructor), as VO_ENGINE_CLASSES.
#define VO_VULKANDRV_CLASSES(C) C(UVulkanRenderDevice, UHardwareRenderDevice, CLASS_Config, UObject, System, Own)

// The package name text of every record of the VulkanDrv package.
extern char GVulkanDrvPackage[];

// One block of upload memory (filled by the frame's uploads): a mapped buffer used from its start.
struct FVulkanUploadChunk
{
    VkBuffer Buffer = VK_NULL_HANDLE;
    VmaAllocation Allocation = nullptr;
    uint8_t* Mapped = nullptr;
    uint32_t Capacity = 0;
    uint32_t Used = 0;
    uint64_t DeviceAddress = 0; // 0 unless traced shadows are active
};

// True for VK_SUCCESS; otherwise logs "Vulkan: <Function> failed (<Result>)" and answers false.
bool VulkanCheck(VkResult Result, const char* Function);

class UVulkanRenderDevice : public UHardwareRenderDevice
{
    DECLARE_CLASS(UVulkanRenderDevice, UHardwareRenderDevice)

public:
    VO_DECLARE_PROPERTIES(VO_NO_PROPERTIES)

    // Sampler index k: bit 0 point filtering, bit 1 mip-mapped.
    static constexpr int32_t SAMPLER_COUNT = 4;
    // The device's whole window flag: the viewport leaves resizing to the device.
    static constexpr uint32_t WINDOW_FLAGS = 0x200;

    UVulkanRenderDevice() {}

    // Runs the hardware base's static constructor: the device adds no options of its own.
    static void StaticConstructor(UObject* DefaultObject) { UHardwareRenderDevice::StaticConstructor(DefaultObject); }

    // Start-up and shutdown (Device/VoVulkanStart.cpp, Device/VoVulkanShutdown.cpp).
    const char* BackendName() override { return "Vulkan"; }
    uint32_t BackendWindowFlags() override { return WINDOW_FLAGS; }
    // Refuses a window made without SDL's Vulkan flag before any Vulkan call.
    UBOOL BackendInit(UViewport* InViewport, int32_t NewX, int32_t NewY) override;
    void BackendShutdown() override;
    UBOOL BackendIsReady() override { return Device != VK_NULL_HANDLE; }
    void BackendWaitIdle() override;

    // The frame (Frame/), state and drawing (State/), textures and read-back (Textures/).
    void BackendBeginFrame(FPlane ScreenClear) override;
    void BackendPresent(UBOOL Blit) override;
    void BackendClearDepth() override;
    void BackendSetState(const FHardwareState& NewState) override;
    void BackendDrawBatch(UBOOL Lines) override;
    UBOOL BackendReadPixels(TArray<uint32_t>& Pixels) override;
    FHardwareTexture* BackendCreateTexture(uint64_t CacheId, UBOOL Compressed, int32_t Width, int32_t Height,
                                           int32_t MipCount) override;
    void BackendBeginTextureUpdate(FHardwareTexture* Texture) override;
    uint8_t* BackendLockTextureMip(FHardwareTexture* Texture, int32_t Mip, int32_t BytesPerRow, int32_t Rows,
                                   int32_t& Pitch) override;
    void BackendEndTextureUpdate(FHardwareTexture* Texture) override;
    void BackendDestroyTexture(FHardwareTexture* Texture) override;

    // Traced shadows (Trace/): the frame's structures and BVH view, forgetting the scene, and the
    // records the traced draws carry (0 outside a frame or without the trace set).
    void BackendTraceFrame() override;
    void BackendForgetTraceScene() override;
    uint64_t BackendSurfaceTraceData(const FTraceSurfaceInfo& Info) override;
    uint64_t BackendMeshTraceData(const FTraceMeshInfo& Info) override;

    // Makes the instance, the surface, the device and everything that lives as long as it, in
    // order; the first step that fails logs its reason and answers 0.
    UBOOL CreateDevice();
    // The name of the first thing the device lacks for ray-traced shadows, null when nothing.
    const char* FindRayTracingLack(VkPhysicalDevice Candidate, uint32_t Family);
    // One vkCmdPipelineBarrier2 with one image barrier over mips 0..MipCount-1 of layer 0.
    static void ImageBarrier(VkCommandBuffer Commands, VkImage Image, VkImageAspectFlags Aspect, VkImageLayout OldLayout,
                             VkImageLayout NewLayout, VkPipelineStageFlags2 SourceStages, VkAccessFlags2 SourceAccess,
                             VkPipelineStageFlags2 DestinationStages, VkAccessFlags2 DestinationAccess,
                             uint32_t MipCount);
    // A module of the SPIR-V words; a failure is fatal.
    VkShaderModule CreateShaderModule(const uint32_t* Words, size_t Bytes);
    // An image view of the whole image (2-D, identity swizzle, one layer); a failure is logged and
    // answers null. Fault makes it fail as a test asks (GVulkanStartFault).
    VkImageView CreateImageView(VkImage Image, VkFormat Format, VkImageAspectFlags Aspect, uint32_t MipCount,
                                EVulkanStartFault Fault);

    // The frame (Frame/VoVulkanFrame.cpp, Frame/VoVulkanSwapchain.cpp, Frame/VoFrameTargets.cpp).
    // Waits for the outstanding submission; then its command buffers, upload memory and the
    // textures whose destruction waited on it are free again.
    void WaitForFrame();
    // (Re)makes the swap chain for the surface; 0 leaves frames unshown until a later try.
    UBOOL CreateSwapchain();
    // Destroys the swap chain with its views and semaphores.
    void DestroySwapchain();
    // The scene, depth and multisampled targets at the viewport's size, and PresentSet; a target
    // that can't be made is fatal.
    void MakeFrameTargets();
    void ReleaseFrameTargets();
    // Opens UploadCommands unless open; outside a frame it first waits for the last one.
    void BeginUploads();

    // Upload memory and texture sets (State/VoUploadMemory.cpp, State/VoTextureSets.cpp).
    // Size bytes at a multiple of Alignment (a power of two) in host-visible memory, valid until
    // the next WaitForFrame; Buffer and Offset say where the GPU finds them.
    uint8_t* AllocateUpload(uint32_t Size, uint32_t Alignment, VkBuffer& Buffer, VkDeviceSize& Offset);
    // The texture record's set for sampler index k, made on first use.
    VkDescriptorSet GetTextureSet(FHardwareTexture* Texture, int32_t SamplerIndex);
    // A set of TextureSetLayout holding View with Sampler, from the newest pool that has room.
    VkDescriptorSet AllocTextureSet(VkImageView View, VkSampler Sampler, VkDescriptorPool& Pool);

    // Size bytes of upload memory for a traced-shadow table (16-byte aligned) and its device address.
    uint8_t* AllocateTraceUpload(uint32_t Size, VkDeviceAddress& Address);
    // Binds the trace set for a traced draw, once a frame (Trace/VoTraceFrame.cpp).
    void BindTraceSet();
    // Forgets the last frame's trace tables and set binding; the frame's start runs it.
    void ForgetTraceFrameTables();

    // Pipelines (Pipelines/VoVulkanPipelines.cpp).
    // The pipeline of the state key's first word, made on its first use; a failure is fatal.
    VkPipeline GetPipeline(uint32_t Key);
    // (Re)makes the present pass's pipeline for SwapchainFormat; a failure is fatal.
    void CreatePresentPipeline();
    // The fragment module a key's pipeline draws with.
    VkShaderModule FragmentModuleFor(uint32_t Key) const;

    VkInstance Instance = VK_NULL_HANDLE;
    VkSurfaceKHR Surface = VK_NULL_HANDLE;
    VkPhysicalDevice PhysicalDevice = VK_NULL_HANDLE;
    VkDevice Device = VK_NULL_HANDLE;
    VkQueue Queue = VK_NULL_HANDLE;
    uint32_t QueueFamily = 0;
    VmaAllocator Allocator = nullptr;
    VkFormat DepthFormat = VK_FORMAT_UNDEFINED;
    int32_t Samples = 1;
    float SamplerAnisotropy = 0.0f; // 0 when off

    // The swap chain, made by the first shown frame.
    VkSwapchainKHR Swapchain = VK_NULL_HANDLE;
    VkFormat SwapchainFormat = VK_FORMAT_UNDEFINED;
    uint32_t SwapchainWidth = 0, SwapchainHeight = 0;
    TArray<VkImage> SwapchainImages;
    TArray<VkImageView> SwapchainViews;
    TArray<VkSemaphore> RenderFinished; // one per swap-chain image

    // The frame targets at the viewport's size; the multisampled one only with Samples > 1.
    VkImage SceneImage = VK_NULL_HANDLE;
    VmaAllocation SceneAllocation = nullptr;
    VkImageView SceneView = VK_NULL_HANDLE;
    VkImage DepthImage = VK_NULL_HANDLE;
    VmaAllocation DepthAllocation = nullptr;
    VkImageView DepthView = VK_NULL_HANDLE;
    VkImage MsaaImage = VK_NULL_HANDLE;
    VmaAllocation MsaaAllocation = nullptr;
    VkImageView MsaaView = VK_NULL_HANDLE;

    VkCommandPool CommandPool = VK_NULL_HANDLE;
    VkCommandBuffer FrameCommands = VK_NULL_HANDLE, UploadCommands = VK_NULL_HANDLE,
                    ReadbackCommands = VK_NULL_HANDLE;
    VkFence FrameFence = VK_NULL_HANDLE;        // signalled when the last submission has finished
    VkSemaphore ImageAcquired = VK_NULL_HANDLE; // signalled when the acquired image may be drawn
    UBOOL FramePending = 0;                     // a submission with FrameFence is outstanding
    TArray<FVulkanUploadChunk> UploadChunks;
    int32_t CurrentChunk = 0;
    VkDescriptorSetLayout TextureSetLayout = VK_NULL_HANDLE; // one combined image sampler at binding 0
    VkPipelineLayout SceneLayout = VK_NULL_HANDLE;
    VkShaderModule MainVertexShader = VK_NULL_HANDLE, MainFragmentShader = VK_NULL_HANDLE;
    TMap<uint32_t, VkPipeline> Pipelines;
    VkPipelineLayout PresentLayout = VK_NULL_HANDLE;
    VkShaderModule PresentVertexShader = VK_NULL_HANDLE, PresentFragmentShader = VK_NULL_HANDLE;
    VkPipeline PresentPipeline = VK_NULL_HANDLE;
    VkFormat PresentPipelineFormat = VK_FORMAT_UNDEFINED;
    VkSampler Samplers[SAMPLER_COUNT] = {};
    VkSampler PresentSampler = VK_NULL_HANDLE;
    TArray<VkDescriptorPool> DescriptorPools;
    VkDescriptorSet PresentSet = VK_NULL_HANDLE;
    VkDescriptorPool PresentSetPool = VK_NULL_HANDLE;
    VkPipeline BoundPipeline = VK_NULL_HANDLE; // last bound in this frame

    // Traced shadows: the layout of their descriptor set and the fragment module that traces.
    VkDescriptorSetLayout TraceSetLayout = VK_NULL_HANDLE;
    VkShaderModule TracedFragmentShader = VK_NULL_HANDLE;
    FVulkanTraceState* TraceState = nullptr; // while the ray-tracing objects exist

private:
    // The steps of CreateDevice (Device/VoVulkanStart.cpp, Device/VoVulkanObjects.cpp).
    UBOOL CreateInstance();
    UBOOL ChooseDevice();
    void ReportDevice();
    void ChooseFeatures();
    void DecideRayTracing();
    UBOOL CreateLogicalDevice();
    UBOOL CreateAllocator();
    UBOOL ChooseDepthFormat();
    UBOOL CreateCommands();
    UBOOL CreateTextureSetLayout();
    UBOOL CreatePipelineLayouts();
    void CreateShaderModules();
    UBOOL CreateSamplers();
    // The traced-shadow objects and structures (Trace/VoTraceObjects.cpp).
    UBOOL CreateTraceSetLayout();
    UBOOL CreateTracedShadowObjects();
    void ReleaseTracedShadowObjects();
    VkDeviceAddress TraceBufferAddress(VkBuffer Buffer);
    // A structure of Size bytes in device memory; failures are fatal.
    void MakeTraceStructure(FTraceStructure& Structure, VkAccelerationStructureTypeKHR Type, VkDeviceSize Size);
    void DestroyTraceStructure(FTraceStructure& Structure);
    // The top level has room for Count instances (remade, and written into the trace set, when not).
    void EnsureTraceCapacity(uint32_t Count);
    // Build the structures (Trace/VoTraceBuild.cpp, Trace/VoTraceFrame.cpp).
    void BuildTraceStructures();
    void BuildTraceLevelStructures();
    void BuildTraceMeshStructures();
    void QueueTraceBuild(FTraceStructure& Structure, const FTraceGeometryRange* Ranges, int32_t NumRanges,
                         VkBuildAccelerationStructureFlagsKHR Flags, bool Update);
    uint32_t WriteTraceInstances(VkDeviceAddress& InstancesAddress, VkDeviceAddress& RecordsAddress);
    void BuildTraceMasks();
    FTraceScratchPlan ReserveTraceScratch(uint64_t TopSize);
    void RecordTraceBuilds(VkDeviceAddress InstancesAddress, uint32_t Count);
    void DrawBvhView();
    // The frame's tables and the records' frame part (Trace/VoTraceFrame.cpp).
    bool TraceRecordsOpen() const;
    void BeginTraceTables();
    FTraceRecordFrame TraceRecordFrame();
    // The steps of a frame (Frame/).
    uint32_t AcquireSwapchainImage();
    void RecordPresentPass(uint32_t Image);
    void PresentImage(uint32_t Image);
    UBOOL MakeSwapchainViews();
    void MakeFrameTarget(VkImage& Image, VmaAllocation& Allocation, VkImageView& View, VkFormat Format,
                         int32_t TargetSamples, VkImageUsageFlags Usage, VkImageAspectFlags Aspect);
    // A new upload chunk of Bytes, made current (State/VoUploadMemory.cpp).
    FVulkanUploadChunk& MakeUploadChunk(uint64_t Bytes);
    // The read-back's commands: the scene image into Buffer (Textures/VoVulkanReadBack.cpp).
    void RecordReadback(VkBuffer Buffer);
    // What BackendShutdown destroys while the logical device exists.
    void ReleaseDeviceObjects();
    void ReleaseUploadChunks();
    void ReleasePipelines();

    // The script class's size is larger than the fields: the rest is reserved.
    uint8_t Reserved[1888];
};
VO_CLASS_SCHEMA_OF(UVulkanRenderDevice, VO_NO_PROPERTIES)
static_assert(sizeof(UVulkanRenderDevice) == 4200, "the script class VulkanRenderDevice is 4200 bytes");
