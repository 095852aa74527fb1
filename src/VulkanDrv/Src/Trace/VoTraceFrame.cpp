// The traced frame on the device: its tables (lights and frame record, made by the first traced
// draw's record or by the build), the surface and mesh records the draws carry, the build of the
// structures at the frame's end with the masks buffer and the scratch, and the BVH view.
#include <algorithm>
#include <cstring>

#include "Trace/VoVulkanTrace.h"

namespace
{
constexpr uint32_t TRACE_RECORD_ALIGNMENT = 16;

// Makes structure writes visible to the stage and access given; RecordTraceBuilds uses it after
// the bottom levels and after the top level.
void RecordBarrier(VkCommandBuffer Commands, VkPipelineStageFlags2 Destination, VkAccessFlags2 Access)
{
    VkMemoryBarrier2 Barrier{VK_STRUCTURE_TYPE_MEMORY_BARRIER_2};
    Barrier.srcStageMask = VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR;
    Barrier.srcAccessMask = VK_ACCESS_2_ACCELERATION_STRUCTURE_WRITE_BIT_KHR;
    Barrier.dstStageMask = Destination;
    Barrier.dstAccessMask = Access;
    VkDependencyInfo Dependency{VK_STRUCTURE_TYPE_DEPENDENCY_INFO};
    Dependency.memoryBarrierCount = 1;
    Dependency.pMemoryBarriers = &Barrier;
    vkCmdPipelineBarrier2(Commands, &Dependency);
}
}

// Records can be made only once the trace set exists and while the device is locked for a frame.
bool UVulkanRenderDevice::TraceRecordsOpen() const
{
    return TraceState && TraceState->Set && Locked;
}

// Reserves the light table and the frame record so that draws can carry their addresses;
// BuildTraceStructures writes the contents at the frame's end. The table is sized by the current
// light count, so no lights may be added in between.
void UVulkanRenderDevice::BeginTraceTables()
{
    FVulkanTraceState& S = *TraceState;
    // This frame's instances are not known yet, so the last build's count serves as the estimate.
    EnsureTraceCapacity(S.InstanceCount);
    const int32_t Lights = std::max(1, Trace->Lights.Num());
    S.Lights = reinterpret_cast<FTraceLight*>(AllocateTraceUpload(Lights * sizeof(FTraceLight), S.LightsAddress));
    S.Frame = reinterpret_cast<FTraceFrame*>(AllocateTraceUpload(sizeof(FTraceFrame), S.FrameAddress));
    std::memset(static_cast<void*>(S.Frame), 0, sizeof(FTraceFrame));
    S.FrameTablesMade = true;
}

// The first traced draw makes the tables, and later draws of the frame share their addresses.
FTraceRecordFrame UVulkanRenderDevice::TraceRecordFrame()
{
    if (!TraceState->FrameTablesMade)
        BeginTraceTables();
    return {TraceState->LightsAddress, TraceState->FrameAddress, TraceView, static_cast<uint32_t>(Trace->Lights.Num())};
}

// Returns the GPU address of the surface's record, or 0 when no record can be made.
uint64_t UVulkanRenderDevice::BackendSurfaceTraceData(const FTraceSurfaceInfo& Info)
{
    if (!TraceRecordsOpen())
        return 0;
    const FTraceRecordFrame Frame = TraceRecordFrame();
    VkDeviceAddress Address = 0;
    // The light count is clamped before the size is worked out, so a negative count takes the
    // space of no lights and a large one that of MAX_TRACE_SURFACE_LIGHTS.
    WriteTraceSurface(Info, Frame, AllocateTraceUpload(TraceSurfaceBytes(std::clamp(Info.NumLights, 0, MAX_TRACE_SURFACE_LIGHTS)), Address));
    return Address;
}

uint64_t UVulkanRenderDevice::BackendMeshTraceData(const FTraceMeshInfo& Info)
{
    if (!TraceRecordsOpen())
        return 0;
    const FTraceMesh Record = MakeTraceMesh(Info, TraceRecordFrame());
    VkDeviceAddress Address = 0;
    std::memcpy(AllocateTraceUpload(sizeof(FTraceMesh), Address), &Record, sizeof(Record));
    return Address;
}

// Runs after the frame's draws are recorded, yet they see the finished structures: the builds go
// into the upload commands, which run ahead of the frame's own.
void UVulkanRenderDevice::BackendTraceFrame()
{
    if (!Trace->FrameBegun || !TraceState || !TraceState->Set)
        return;
    BuildTraceStructures();
    if (TraceView == TRACE_VIEW_BVH)
        DrawBvhView();
}

// A host-visible buffer of every mask's words, remade when the scene or the number of masks changed.
void UVulkanRenderDevice::BuildTraceMasks()
{
    FVulkanTraceState& S = *TraceState;
    const TArray<FTraceMaskTexture>& Masks = Trace->Masks;
    // The generation and the count together decide whether the buffer still fits; a mask changed
    // in place under the same two values would not be noticed.
    if (S.MaskBuffer && S.MaskGeneration == Trace->Generation && S.MaskCount == Masks.Num())
        return;
    if (S.MaskBuffer)
        vmaDestroyBuffer(Allocator, S.MaskBuffer, S.MaskAllocation);
    S.MaskGeneration = Trace->Generation;
    S.MaskCount = Masks.Num();
    const uint32_t Words = TraceMaskOffsets(Masks, S.MaskOffsets);
    VkBufferCreateInfo Info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // Vulkan does not allow a buffer of size 0, so a scene without masks still gets one word.
    Info.size = 4ull * std::max(1u, Words);
    Info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    VmaAllocationCreateInfo Memory{};
    Memory.usage = VMA_MEMORY_USAGE_AUTO;
    Memory.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT | VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
    // Coherent memory lets the copies below reach the GPU without a flush.
    Memory.requiredFlags = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
    VmaAllocationInfo Allocated{};
    if (!VulkanCheck(vmaCreateBuffer(Allocator, &Info, &Memory, &S.MaskBuffer, &S.MaskAllocation, &Allocated),
                     "vmaCreateBuffer"))
        appErrorf("Vulkan: out of memory for ray tracing");
    auto* Mapped = static_cast<uint32_t*>(Allocated.pMappedData);
    for (int32_t i = 0; i < Masks.Num(); i++)
        if (Masks(i).Bits.Num() > 0)
            std::memcpy(Mapped + S.MaskOffsets(i), &Masks(i).Bits(0), 4ull * Masks(i).Bits.Num());
    S.MaskAddress = TraceBufferAddress(S.MaskBuffer);
}

// The scratch buffer for the queued builds and the top level; it only grows.
FTraceScratchPlan UVulkanRenderDevice::ReserveTraceScratch(uint64_t TopSize)
{
    FVulkanTraceState& S = *TraceState;
    // The plan is made anew for each build, even when the buffer is kept, because the offsets
    // depend on this frame's queue.
    FTraceScratchPlan Plan = PlanTraceScratch(S.Queue.ScratchSizes, TopSize, S.ScratchAlignment);
    if (S.Scratch && S.ScratchSize >= Plan.Total)
        return Plan;
    if (S.Scratch)
        vmaDestroyBuffer(Allocator, S.Scratch, S.ScratchAllocation);
    // At least doubles, so slow growth does not remake the buffer each time: 10 MB with 11 MB
    // needed becomes 20 MB. The old contents are not copied, as scratch memory matters only during
    // a build.
    S.ScratchSize = GrownTraceScratch(Plan.Total, S.ScratchSize);
    VkBufferCreateInfo Info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    Info.size = S.ScratchSize;
    Info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT;
    VmaAllocationCreateInfo Memory{};
    Memory.usage = VMA_MEMORY_USAGE_AUTO_PREFER_DEVICE;
    // The plan aligns only the offsets, so the buffer's start has to be aligned as well for the
    // sums to be.
    if (!VulkanCheck(vmaCreateBufferWithAlignment(Allocator, &Info, &Memory, S.ScratchAlignment, &S.Scratch,
                                                  &S.ScratchAllocation, nullptr),
                     "vmaCreateBufferWithAlignment"))
        appErrorf("Vulkan: out of memory for ray tracing");
    S.ScratchAddress = TraceBufferAddress(S.Scratch);
    return Plan;
}

// The order matters. The counter moves before the meshes are matched, so that entries of the last
// build are free again, and the structures come before the instances, which store addresses that a
// remake changes.
void UVulkanRenderDevice::BuildTraceStructures()
{
    FVulkanTraceState& S = *TraceState;
    FTracedScene& Scene = *Trace;
    S.Queue.Empty();
    S.BuildCounter++;
    BuildTraceLevelStructures();
    BuildTraceMeshStructures();
    // Without tables no draw has taken the light table's address, so there is nothing to fill.
    if (S.FrameTablesMade && Scene.Lights.Num() > 0)
        FillTraceLights(Scene, S.Lights);

    VkDeviceAddress InstancesAddress = 0, RecordsAddress = 0;
    const uint32_t Count = WriteTraceInstances(InstancesAddress, RecordsAddress);
    // The full count is kept, not the trimmed one, so that the next frame's tables make room for
    // all of them.
    S.InstanceCount = Count;
    // If no traced draw made the tables, the top level can still grow now. Otherwise it was sized
    // when they were made, and instances beyond its capacity are left out of this frame.
    if (!S.FrameTablesMade)
        EnsureTraceCapacity(Count);
    bool WarnNow = false;
    const uint32_t Kept = KeepTraceInstances(S.Capacity, Count, S.CapacityWarned, WarnNow);
    if (WarnNow)
        GLog->Logf(NAME_Init, "Vulkan: a frame's acceleration structure had room for %i instances of %i; it has more "
                   "from the next", static_cast<int32_t>(S.Capacity), static_cast<int32_t>(Count));

    BuildTraceMasks();
    VkDeviceAddress MasksAddress = 0;
    uint8_t* MaskTable = AllocateTraceUpload(TraceMaskTableBytes(Scene.Masks.Num()), MasksAddress);
    const uint32_t NumMasks = WriteTraceMasks(Scene.Masks, S.MaskOffsets, S.MaskAddress, MasksAddress, MaskTable);
    // No draw made a frame record, but the BVH view still passes its address to the shader, so one
    // is made here.
    if (!S.Frame)
    {
        S.Frame = reinterpret_cast<FTraceFrame*>(AllocateTraceUpload(sizeof(FTraceFrame), S.FrameAddress));
        S.FrameTablesMade = true;
    }
    *S.Frame = {RecordsAddress, MasksAddress, std::max(Count, 1u), NumMasks};
    RecordTraceBuilds(InstancesAddress, Kept);
}

// Records the queued bottom levels, then the top level over Count instances. Every structure must
// have its final handle by now.
void UVulkanRenderDevice::RecordTraceBuilds(VkDeviceAddress InstancesAddress, uint32_t Count)
{
    FVulkanTraceState& S = *TraceState;
    FTraceBuildQueue& Queue = S.Queue;
    FTraceTopLevelBuild Build(InstancesAddress, S.TopLevel.Handle);
    VkAccelerationStructureBuildGeometryInfoKHR& Top = Build.Info;
    VkAccelerationStructureBuildSizesInfoKHR Sizes{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    vkGetAccelerationStructureBuildSizesKHR(Device, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &Top, &Count, &Sizes);
    // This may replace the scratch buffer, so it has to come before any scratch address is worked
    // out.
    const FTraceScratchPlan Plan = ReserveTraceScratch(Sizes.buildScratchSize);

    BeginUploads();
    if (!Queue.Infos.empty())
    {
        std::vector<const VkAccelerationStructureBuildRangeInfoKHR*> Ranges;
        for (size_t i = 0; i < Queue.Infos.size(); i++)
        {
            // The queue no longer grows, so pointers into its lists stay good until the call
            // below.
            Queue.Infos[i].pGeometries = &Queue.Geometries[Queue.FirstGeometry[i]];
            Queue.Infos[i].scratchData.deviceAddress = S.ScratchAddress + Plan.Offsets(static_cast<int32_t>(i));
            Ranges.push_back(&Queue.Ranges[Queue.FirstGeometry[i]]);
        }
        // Builds within one call may run side by side, which is why each has a scratch slice of
        // its own.
        vkCmdBuildAccelerationStructuresKHR(UploadCommands, static_cast<uint32_t>(Queue.Infos.size()),
                                            Queue.Infos.data(), Ranges.data());
        // The top level reads the bottom levels, so their writes must be finished and visible
        // first.
        RecordBarrier(UploadCommands, VK_PIPELINE_STAGE_2_ACCELERATION_STRUCTURE_BUILD_BIT_KHR,
                      VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR);
    }
    Top.scratchData.deviceAddress = S.ScratchAddress + Plan.TopOffset;
    // A Count of 0 still builds a top level, an empty one in which rays hit nothing.
    const VkAccelerationStructureBuildRangeInfoKHR TopRange{Count, 0, 0, 0};
    const VkAccelerationStructureBuildRangeInfoKHR* TopRanges = &TopRange;
    vkCmdBuildAccelerationStructuresKHR(UploadCommands, 1, &Top, &TopRanges);
    // The fragment shaders trace rays through the structures, so they have to wait for the top
    // level.
    RecordBarrier(UploadCommands, VK_PIPELINE_STAGE_2_FRAGMENT_SHADER_BIT, VK_ACCESS_2_ACCELERATION_STRUCTURE_READ_BIT_KHR);
}

// The eye's rays over the frame, blended over what it drew; the frame's state is bound anew after.
void UVulkanRenderDevice::DrawBvhView()
{
    FVulkanTraceState& S = *TraceState;
    const FTraceView& View = Trace->View;
    const VkViewport Full{0.0f, 0.0f, static_cast<float>(FrameWidth), static_cast<float>(FrameHeight), 0.0f, 1.0f};
    vkCmdSetViewport(FrameCommands, 0, 1, &Full);
    // Vulkan rejects a negative scissor offset or one reaching too far, so the view is cut to the
    // frame: offset 100 and width 900 in a frame 800 wide leave 700.
    const int32_t X = std::clamp(View.OffsetX, 0, FrameWidth), Y = std::clamp(View.OffsetY, 0, FrameHeight);
    const VkRect2D Scissor{{X, Y},
                           {static_cast<uint32_t>(std::clamp(View.Width, 0, FrameWidth - X)),
                            static_cast<uint32_t>(std::clamp(View.Height, 0, FrameHeight - Y))}};
    vkCmdSetScissor(FrameCommands, 0, 1, &Scissor);
    vkCmdBindPipeline(FrameCommands, VK_PIPELINE_BIND_POINT_GRAPHICS, S.BvhPipeline);
    vkCmdBindDescriptorSets(FrameCommands, VK_PIPELINE_BIND_POINT_GRAPHICS, S.BvhLayout, 0, 1, &S.Set, 0, nullptr);
    const FTraceViewRecord Axes = MakeTraceViewRecord(View);
    FTraceDebugConstants Constants;
    std::memcpy(Constants.Origin, Axes.Origin, sizeof(Constants.Origin));
    std::memcpy(Constants.XAxis, Axes.XAxis, sizeof(Constants.XAxis));
    std::memcpy(Constants.YAxis, Axes.YAxis, sizeof(Constants.YAxis));
    std::memcpy(Constants.ZAxis, Axes.ZAxis, sizeof(Constants.ZAxis));
    // The fourth component of ZAxis carries the projection value, which goes to InvProjZ from Axes
    // below, so the axes themselves are sent with 0 there.
    Constants.XAxis[3] = Constants.YAxis[3] = Constants.ZAxis[3] = 0.0f;
    Constants.Center[0] = View.CentreX;
    Constants.Center[1] = View.CentreY;
    Constants.InvProjZ = Axes.ZAxis[3];
    Constants.Frame = S.FrameAddress;
    vkCmdPushConstants(FrameCommands, S.BvhLayout, VK_SHADER_STAGE_FRAGMENT_BIT, 0, sizeof(Constants), &Constants);
    // Three vertices without a vertex buffer: the vertex shader has to make the covering triangle
    // by itself.
    vkCmdDraw(FrameCommands, 3, 1, 0, 0);
    // Puts back the frame's viewport with its half-pixel offset, and the full scissor, for
    // whatever is drawn next.
    const VkViewport Frame{0.5f, 0.5f, static_cast<float>(FrameWidth), static_cast<float>(FrameHeight), 0.0f, 1.0f};
    vkCmdSetViewport(FrameCommands, 0, 1, &Frame);
    const VkRect2D Whole{{0, 0}, {static_cast<uint32_t>(FrameWidth), static_cast<uint32_t>(FrameHeight)}};
    vkCmdSetScissor(FrameCommands, 0, 1, &Whole);
    // Records what is really bound and marks the other state as unknown. The set was bound through
    // another layout, so BindTraceSet must bind it again for the scene.
    BoundPipeline = S.BvhPipeline;
    StateValid = 0;
    S.SetBound = false;
}

// The trace set as set 2 of the scene's layout, once a frame, for the first traced draw.
void UVulkanRenderDevice::BindTraceSet()
{
    if (!TraceState || !TraceState->Set || TraceState->SetBound)
        return;
    vkCmdBindDescriptorSets(FrameCommands, VK_PIPELINE_BIND_POINT_GRAPHICS, SceneLayout, 2, 1, &TraceState->Set, 0,
                            nullptr);
    TraceState->SetBound = true;
}

// Drops the pointers into the frame's upload memory, so that the next traced frame makes its own
// tables and binds the set again. The built structures, the mesh cache and the instance count
// stay.
void UVulkanRenderDevice::ForgetTraceFrameTables()
{
    if (!TraceState)
        return;
    TraceState->Lights = nullptr;
    TraceState->Frame = nullptr;
    TraceState->LightsAddress = TraceState->FrameAddress = 0;
    TraceState->FrameTablesMade = false;
    TraceState->SetBound = false;
}
