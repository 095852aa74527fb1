// The Vulkan device's traced-shadow state: the acceleration structures of the traced scene, the
// mesh cache, the top level, the shared scratch buffer, the masks buffer, the frame's tables, and
// the objects the traced draws and the BVH view use. Held behind a pointer by the device, made
// with its ray-tracing objects and gone with them.
//
// Rules:
// - Everything here is made and destroyed while the device's last frame has finished (frames
//   wait at their start; forgetting the scene waits unless uploads are being recorded).
// - The frame tables live in upload memory and are only valid for the frame that made them.
#pragma once

#include <vector>

#include "Device/VoVulkanRenderDevice.h"
#include "Trace/VoTraceTables.h"

// RTDEBUG's view that draws what the eye's rays hit.
inline constexpr uint8_t TRACE_VIEW_BVH = 3;

// One acceleration structure; an empty record (no handle) means none.
struct FTraceStructure
{
    VkAccelerationStructureKHR Handle = VK_NULL_HANDLE;
    VkBuffer Buffer = VK_NULL_HANDLE;
    VmaAllocation Allocation = nullptr;
    VkDeviceSize Size = 0;
    VkDeviceAddress Address = 0;
};

// One triangle geometry of a bottom-level build: vertices and indices in upload memory.
struct FTraceGeometryRange
{
    VkDeviceAddress Vertices = 0, Indices = 0;
    int32_t NumVertices = 0, NumTriangles = 0;
    bool Opaque = true;
};

// The bottom-level builds queued in a frame, recorded by one command.
struct FTraceBuildQueue
{
    std::vector<VkAccelerationStructureBuildGeometryInfoKHR> Infos;
    std::vector<VkAccelerationStructureGeometryKHR> Geometries;
    std::vector<VkAccelerationStructureBuildRangeInfoKHR> Ranges;
    std::vector<size_t> FirstGeometry;
    TArray<uint64_t> ScratchSizes;

    void Empty();
};

struct FVulkanTraceState
{
    int32_t BuiltGeneration = -1;
    FTraceStructure LevelOpaque, LevelMasked;
    std::vector<FTraceStructure> Movers;
    TArray<FTraceCacheEntry> Cache;
    std::vector<FTraceStructure> CacheStructures; // at the cache entries' indices
    std::vector<int32_t> MeshEntries; // the cache entry of each mesh instance of this build
    int32_t BuildCounter = 0;
    FTraceStructure TopLevel;
    uint32_t Capacity = 0;
    uint32_t InstanceCount = 0;
    bool CapacityWarned = false;

    VkBuffer Scratch = VK_NULL_HANDLE;
    VmaAllocation ScratchAllocation = nullptr;
    VkDeviceSize ScratchSize = 0;
    VkDeviceAddress ScratchAddress = 0;
    VkDeviceSize ScratchAlignment = 1;

    VkBuffer MaskBuffer = VK_NULL_HANDLE;
    VmaAllocation MaskAllocation = nullptr;
    VkDeviceAddress MaskAddress = 0;
    TArray<uint32_t> MaskOffsets;
    int32_t MaskGeneration = -1;
    int32_t MaskCount = -1;

    // The frame's tables, made by its first traced record or by the build.
    FTraceLight* Lights = nullptr;
    VkDeviceAddress LightsAddress = 0;
    FTraceFrame* Frame = nullptr;
    VkDeviceAddress FrameAddress = 0;
    bool FrameTablesMade = false;

    VkDescriptorPool Pool = VK_NULL_HANDLE;
    VkDescriptorSet Set = VK_NULL_HANDLE;
    bool SetBound = false;
    VkShaderModule BvhModule = VK_NULL_HANDLE;
    VkPipelineLayout BvhLayout = VK_NULL_HANDLE;
    VkPipeline BvhPipeline = VK_NULL_HANDLE;

    FTraceBuildQueue Queue;
};

// The top level's build: one geometry of Instances (fast build, built in full), into Top.
struct FTraceTopLevelBuild
{
    VkAccelerationStructureGeometryKHR Geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    VkAccelerationStructureBuildGeometryInfoKHR Info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};

    FTraceTopLevelBuild(VkDeviceAddress Instances, VkAccelerationStructureKHR Top)
    {
        Geometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
        Geometry.geometry.instances = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR};
        Geometry.geometry.instances.data.deviceAddress = Instances;
        Info.type = VK_ACCELERATION_STRUCTURE_TYPE_TOP_LEVEL_KHR;
        Info.flags = VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR;
        Info.mode = VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
        Info.geometryCount = 1;
        Info.pGeometries = &Geometry;
        Info.dstAccelerationStructure = Top;
    }
    FTraceTopLevelBuild(const FTraceTopLevelBuild&) = delete; // Info points at Geometry
    FTraceTopLevelBuild& operator=(const FTraceTopLevelBuild&) = delete;
};
