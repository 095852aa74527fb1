// Build the structures, once a traced frame: the level's and new movers' bottom levels, the
// meshes' from the cache (refitted or built), the frame's lights, instances, masks and frame
// record, then every build recorded into the upload commands ahead of the frame's drawing.
#include <cstring>

#include "Trace/VoVulkanTrace.h"
#include "VoLevel.h"

namespace
{
constexpr uint32_t TRACE_TABLE_ALIGNMENT = 16;
// The level and the movers are built once and traced for many frames, so a slower build is worth
// its faster rays.
constexpr VkBuildAccelerationStructureFlagsKHR STATIC_FLAGS = VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_TRACE_BIT_KHR;
// Meshes are rebuilt or refitted in each traced frame, so build speed counts. Vulkan refits a
// structure only if it was built with the update flag, so the full builds carry it too.
constexpr VkBuildAccelerationStructureFlagsKHR MESH_FLAGS =
    VK_BUILD_ACCELERATION_STRUCTURE_ALLOW_UPDATE_BIT_KHR | VK_BUILD_ACCELERATION_STRUCTURE_PREFER_FAST_BUILD_BIT_KHR;

// Where one geometry's vertices and two index lists landed in upload memory.
struct FUploadedGeometry
{
    VkDeviceAddress Vertices = 0, Opaque = 0, Masked = 0;
};

// Describes one index list over its vertices; QueueTraceBuild uses the result both to ask for
// sizes and to build.
VkAccelerationStructureGeometryKHR TriangleGeometry(const FTraceGeometryRange& Range)
{
    VkAccelerationStructureGeometryKHR Geometry{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR};
    Geometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
    // Without the opaque flag a hit is offered to the shader as a candidate, which lets it test
    // the texture's mask before accepting it.
    Geometry.flags = Range.Opaque ? VK_GEOMETRY_OPAQUE_BIT_KHR : 0;
    VkAccelerationStructureGeometryTrianglesDataKHR& Triangles = Geometry.geometry.triangles;
    Triangles = {VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR};
    Triangles.vertexFormat = VK_FORMAT_R32G32B32_SFLOAT;
    Triangles.vertexData.deviceAddress = Range.Vertices;
    Triangles.vertexStride = 12;
    // This is the highest index and not a count; the test keeps an empty list from wrapping round
    // to a huge unsigned value.
    Triangles.maxVertex = static_cast<uint32_t>(Range.NumVertices > 0 ? Range.NumVertices - 1 : 0);
    Triangles.indexType = VK_INDEX_TYPE_UINT32;
    Triangles.indexData.deviceAddress = Range.Indices;
    return Geometry;
}

// The opaque range first (when there is one), then the masked one.
int32_t GeometryRanges(const FUploadedGeometry& At, int32_t NumVertices, int32_t NumOpaque, int32_t NumMasked,
                       FTraceGeometryRange (&Ranges)[2])
{
    // Ranges are packed from 0, so a mesh with only masked triangles has them in Ranges[0].
    // Entries at or past the returned count are left unset.
    int32_t Count = 0;
    if (NumOpaque > 0)
        Ranges[Count++] = {At.Vertices, At.Opaque, NumVertices, NumOpaque, true};
    if (NumMasked > 0)
        Ranges[Count++] = {At.Vertices, At.Masked, NumVertices, NumMasked, false};
    return Count;
}

// Null Rows writes the identity. Otherwise the three rows of four are copied as they stand, with
// the translation in the last column.
void PutInstanceTransform(VkTransformMatrixKHR& Out, const float (*Rows)[4])
{
    for (int32_t Row = 0; Row < 3; Row++)
        for (int32_t Column = 0; Column < 4; Column++)
            Out.matrix[Row][Column] = Rows ? Rows[Row][Column] : (Row == Column ? 1.0f : 0.0f);
}
}

// The lists are parallel: build i has its info, first geometry and scratch size at i, so they have
// to be emptied together.
void FTraceBuildQueue::Empty()
{
    Infos.clear();
    Geometries.clear();
    Ranges.clear();
    FirstGeometry.clear();
    ScratchSizes.Empty();
}

uint8_t* UVulkanRenderDevice::AllocateTraceUpload(uint32_t Size, VkDeviceAddress& Address)
{
    VkBuffer Buffer;
    VkDeviceSize Offset;
    // An empty request still takes four bytes, so that every caller gets a usable address.
    uint8_t* Memory = AllocateUpload(Size > 0 ? Size : 4, TRACE_TABLE_ALIGNMENT, Buffer, Offset);
    // The chunk is looked up after the allocation, so the address belongs to the chunk current
    // once the memory was handed out, not to the one before.
    Address = UploadChunks(CurrentChunk).DeviceAddress + Offset;
    return Memory;
}

// With a Count of 0, Data may be null: nothing is copied, but the returned address is still a real
// one.
template<class T> static VkDeviceAddress UploadArray(UVulkanRenderDevice& Device, const T* Data, int32_t Count)
{
    VkDeviceAddress Address = 0;
    const uint32_t Bytes = static_cast<uint32_t>(Count) * sizeof(T);
    uint8_t* Memory = Device.AllocateTraceUpload(Bytes, Address);
    if (Count > 0)
        std::memcpy(Memory, Data, Bytes);
    return Address;
}

// Uploads the three lists separately. Element 0 of an empty list must not be touched, so null is
// passed in its place.
static FUploadedGeometry UploadGeometry(UVulkanRenderDevice& Device, const FTraceGeometry& Geometry)
{
    static_assert(sizeof(FVector) == 12, "vertices go to the GPU as three floats");
    FUploadedGeometry At;
    At.Vertices = UploadArray(Device, Geometry.Vertices.Num() ? &Geometry.Vertices(0) : nullptr, Geometry.Vertices.Num());
    At.Opaque = UploadArray(Device, Geometry.Opaque.Num() ? &Geometry.Opaque(0) : nullptr, Geometry.Opaque.Num());
    At.Masked = UploadArray(Device, Geometry.Masked.Num() ? &Geometry.Masked(0) : nullptr, Geometry.Masked.Num());
    return At;
}

// Queues one bottom-level build and makes its structure if needed; nothing is recorded until
// RecordTraceBuilds. NumRanges must be 1 or 2, the size of Primitives. The queue keeps the
// structure's handle and not the reference, so the caller's list may grow afterwards.
void UVulkanRenderDevice::QueueTraceBuild(FTraceStructure& Structure, const FTraceGeometryRange* Ranges,
                                          int32_t NumRanges, VkBuildAccelerationStructureFlagsKHR Flags, bool Update)
{
    FTraceBuildQueue& Queue = TraceState->Queue;
    // Geometries and Ranges gain one element each per range, so this one start index serves both
    // lists.
    Queue.FirstGeometry.push_back(Queue.Geometries.size());
    uint32_t Primitives[2] = {};
    for (int32_t i = 0; i < NumRanges; i++)
    {
        Queue.Geometries.push_back(TriangleGeometry(Ranges[i]));
        Primitives[i] = static_cast<uint32_t>(Ranges[i].NumTriangles);
        Queue.Ranges.push_back({Primitives[i], 0, 0, 0});
    }
    VkAccelerationStructureBuildGeometryInfoKHR Info{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR};
    Info.type = VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR;
    Info.flags = Flags;
    Info.mode = Update ? VK_BUILD_ACCELERATION_STRUCTURE_MODE_UPDATE_KHR : VK_BUILD_ACCELERATION_STRUCTURE_MODE_BUILD_KHR;
    Info.geometryCount = static_cast<uint32_t>(NumRanges);
    // This pointer serves only the size query below and would dangle once another build made the
    // list grow.
    Info.pGeometries = &Queue.Geometries[Queue.FirstGeometry.back()];
    VkAccelerationStructureBuildSizesInfoKHR Sizes{VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR};
    vkGetAccelerationStructureBuildSizesKHR(Device, VK_ACCELERATION_STRUCTURE_BUILD_TYPE_DEVICE_KHR, &Info, Primitives,
                                            &Sizes);
    // A full build reuses a structure that is large enough: one of 40 KB is kept when 32 KB are
    // needed. A refit must keep it whatever the size, because the old contents are its source.
    if (!Update && Structure.Size < Sizes.accelerationStructureSize)
    {
        DestroyTraceStructure(Structure);
        MakeTraceStructure(Structure, VK_ACCELERATION_STRUCTURE_TYPE_BOTTOM_LEVEL_KHR, Sizes.accelerationStructureSize);
    }
    Info.dstAccelerationStructure = Structure.Handle;
    // A refit works in place, with the same structure as source and destination.
    Info.srcAccelerationStructure = Update ? Structure.Handle : VK_NULL_HANDLE;
    Info.pGeometries = nullptr; // pointed at when recorded: the lists still grow
    Queue.Infos.push_back(Info);
    Queue.ScratchSizes.AddItem(Update ? Sizes.updateScratchSize : Sizes.buildScratchSize);
}

// Steps 2 to 4: the level's structures when its generation changed, then the movers added since.
void UVulkanRenderDevice::BuildTraceLevelStructures()
{
    FVulkanTraceState& S = *TraceState;
    FTracedScene& Scene = *Trace;
    // A new generation makes all the level's structures out of date. Clearing the movers as well
    // makes the loop below build every one of them again.
    if (S.BuiltGeneration != Scene.Generation)
    {
        DestroyTraceStructure(S.LevelOpaque);
        DestroyTraceStructure(S.LevelMasked);
        for (FTraceStructure& Mover : S.Movers)
            DestroyTraceStructure(Mover);
        S.Movers.clear();
        S.BuiltGeneration = Scene.Generation;
        const FTraceGeometry& Level = Scene.LevelGeometry;
        if (Level.NumOpaque() > 0 || Level.NumMasked() > 0)
        {
            const FUploadedGeometry At = UploadGeometry(*this, Level);
            const int32_t NumVertices = Level.Vertices.Num();
            // The level's opaque and masked triangles go into separate structures, which
            // WriteTraceInstances places as separate instances.
            const FTraceGeometryRange Opaque{At.Vertices, At.Opaque, NumVertices, Level.NumOpaque(), true};
            const FTraceGeometryRange Masked{At.Vertices, At.Masked, NumVertices, Level.NumMasked(), false};
            if (Level.NumOpaque() > 0)
                QueueTraceBuild(S.LevelOpaque, &Opaque, 1, STATIC_FLAGS, false);
            if (Level.NumMasked() > 0)
                QueueTraceBuild(S.LevelMasked, &Masked, 1, STATIC_FLAGS, false);
        }
    }
    // Counted before the loop closes the gap: five movers in the scene and three here make two new
    // ones.
    const int32_t NewMovers = Scene.Movers.Num() - static_cast<int32_t>(S.Movers.size());
    while (S.Movers.size() < static_cast<size_t>(Scene.Movers.Num()))
    {
        const FTraceGeometry& Geometry = Scene.Movers(static_cast<int32_t>(S.Movers.size())).Geometry;
        // A mover without triangles gets an empty structure too, so that index i means the same
        // mover in S.Movers and Scene.Movers. Its missing handle tells the instance plan that it
        // was not built.
        S.Movers.emplace_back();
        FTraceGeometryRange Ranges[2];
        const int32_t Count =
            GeometryRanges(UploadGeometry(*this, Geometry), Geometry.Vertices.Num(), Geometry.NumOpaque(),
                           Geometry.NumMasked(), Ranges);
        if (Count > 0)
            QueueTraceBuild(S.Movers.back(), Ranges, Count, STATIC_FLAGS, false);
    }
    // Mesh builds are queued later, so an empty queue here means that neither the level nor a
    // mover was built, and there is nothing to log.
    if (S.Queue.Infos.empty() || !Scene.Level)
        return;
    VkDeviceSize MoverBytes = 0;
    for (const FTraceStructure& Mover : S.Movers)
        MoverBytes += Mover.Size;
    GLog->Logf(NAME_Init,
               "Vulkan: ray-traced shadows' acceleration structures for %s: Bsp %i KB and %i KB masked, %i new movers, "
               "%i KB for all %i",
               Scene.Level->GetPathText(), static_cast<int32_t>(S.LevelOpaque.Size / 1024),
               static_cast<int32_t>(S.LevelMasked.Size / 1024), NewMovers > 0 ? NewMovers : 0,
               static_cast<int32_t>(MoverBytes / 1024), static_cast<int32_t>(S.Movers.size()));
}

// Steps 5 to 7: the cache's eviction, then each mesh instance refitted or built.
void UVulkanRenderDevice::BuildTraceMeshStructures()
{
    FVulkanTraceState& S = *TraceState;
    FTracedScene& Scene = *Trace;
    // Goes backwards because a removal shifts only the entries after it, which have been looked at
    // already. Cache and CacheStructures share their indices and must lose the same one.
    for (int32_t i = S.Cache.Num() - 1; i >= 0; i--)
    {
        if (!TraceCacheEntryStale(S.Cache(i), S.BuildCounter))
            continue;
        DestroyTraceStructure(S.CacheStructures[i]);
        S.CacheStructures.erase(S.CacheStructures.begin() + i);
        S.Cache.Remove(i);
    }
    // MeshEntries maps the scene's mesh i to its cache index. It is filled after the eviction,
    // which would shift those indices.
    S.MeshEntries.clear();
    if (Scene.Meshes.Num() == 0)
        return;
    // All meshes share one upload; each instance then finds its part by offset.
    const FUploadedGeometry At = UploadGeometry(*this, Scene.MeshGeometry);
    for (int32_t i = 0; i < Scene.Meshes.Num(); i++)
    {
        const FTraceMeshInstance& Mesh = Scene.Meshes(i);
        const FTraceCacheUse Use =
            UseTraceCacheEntry(S.Cache, Mesh.Actor, TraceMeshKeyOf(Scene.MeshGeometry, Mesh), S.BuildCounter);
        // A use adds at most one cache entry, so one new structure brings the two lists level
        // again.
        if (S.CacheStructures.size() < static_cast<size_t>(S.Cache.Num()))
            S.CacheStructures.emplace_back();
        S.MeshEntries.push_back(Use.Entry);
        FUploadedGeometry Instance;
        // A vertex is 12 bytes, and so is a triangle of three 32-bit indices: FirstOpaque 10
        // starts 120 bytes in. Moving the vertex address means that the indices count from the
        // mesh's own first vertex.
        Instance.Vertices = At.Vertices + 12ull * Mesh.FirstVertex;
        Instance.Opaque = At.Opaque + 12ull * Mesh.FirstOpaque;
        Instance.Masked = At.Masked + 12ull * Mesh.FirstMasked;
        FTraceGeometryRange Ranges[2];
        const int32_t Count = GeometryRanges(Instance, Mesh.NumVertices, Mesh.NumOpaque, Mesh.NumMasked, Ranges);
        if (Count > 0)
            QueueTraceBuild(S.CacheStructures[Use.Entry], Ranges, Count, MESH_FLAGS, Use.Refit);
    }
}

// Step 9: the instances of the plan with their FTraceInstance records; returns how many.
uint32_t UVulkanRenderDevice::WriteTraceInstances(VkDeviceAddress& InstancesAddress, VkDeviceAddress& RecordsAddress)
{
    FVulkanTraceState& S = *TraceState;
    FTracedScene& Scene = *Trace;
    TArray<uint8_t> MoverBuilt;
    // The plan is told which movers have a structure, since one without triangles has none.
    for (const FTraceStructure& Mover : S.Movers)
        MoverBuilt.AddItem(Mover.Handle ? 1 : 0);
    TArray<FTraceInstancePlan> Plan;
    PlanTraceInstances(Scene, MoverBuilt, Plan);
    // The two extra places are for the level's opaque and masked structures: 5 movers and 10
    // meshes need room for 17.
    const int32_t Room = Scene.Movers.Num() + Scene.Meshes.Num() + 2;
    auto* Instances = reinterpret_cast<VkAccelerationStructureInstanceKHR*>(
        AllocateTraceUpload(Room * sizeof(VkAccelerationStructureInstanceKHR), InstancesAddress));
    auto* Records = reinterpret_cast<FTraceInstance*>(AllocateTraceUpload(Room * sizeof(FTraceInstance), RecordsAddress));
    // One zeroed triangle record stands in where an instance has no masked triangles, so that Tris
    // still points at readable memory.
    VkDeviceAddress Zeroed = 0;
    std::memset(AllocateTraceUpload(sizeof(FMaskedTri), Zeroed), 0, sizeof(FMaskedTri));
    for (int32_t i = 0; i < Plan.Num(); i++)
    {
        const FTraceInstancePlan& Item = Plan(i);
        const FTraceStructure* Structure = &S.LevelOpaque;
        // Only movers set a transform. The level and the meshes get the identity, so their
        // vertices must already be in world space.
        const float (*Transform)[4] = nullptr;
        if (Item.Source == ETraceSource::LevelMasked)
            Structure = &S.LevelMasked;
        else if (Item.Source == ETraceSource::Mover)
        {
            Structure = &S.Movers[Item.Index];
            Transform = Scene.Movers(Item.Index).Transform;
        }
        else if (Item.Source == ETraceSource::Mesh)
            Structure = &S.CacheStructures[S.MeshEntries[Item.Index]];
        // Instances[i] and Records[i] describe the same plan item and must keep the same index.
        VkAccelerationStructureInstanceKHR& Out = Instances[i];
        std::memset(&Out, 0, sizeof(Out));
        PutInstanceTransform(Out.transform, Transform);
        Out.instanceCustomIndex = Item.CustomIndex;
        Out.mask = Item.Mask;
        // With facing culling off, rays hit triangles from both sides.
        Out.flags = VK_GEOMETRY_INSTANCE_TRIANGLE_FACING_CULL_DISABLE_BIT_KHR;
        Out.accelerationStructureReference = Structure ? Structure->Address : 0;
        Records[i] = {Zeroed, 0, Item.Geometry};
        if (Item.NumTris > 0)
        {
            // The plan's triangles are converted to the GPU's layout before they are uploaded, and
            // the record is then pointed at them instead of the zeroed one.
            TArray<FMaskedTri> Tris;
            for (int32_t t = 0; t < Item.NumTris; t++)
            {
                const FTraceMaskedTriangle& Source = Item.Tris[t];
                Tris.AddItem({static_cast<uint32_t>(Source.Mask), 0, {Source.U0, Source.V0}, {Source.U1, Source.V1},
                              {Source.U2, Source.V2}});
            }
            Records[i].Tris = UploadArray(*this, &Tris(0), Tris.Num());
            Records[i].NumTris = static_cast<uint32_t>(Item.NumTris);
        }
    }
    // BuildTraceStructures reports at least one record, so record 0 is filled even when the plan
    // is empty.
    if (Plan.Num() == 0)
        Records[0] = {Zeroed, 0, TraceKind::None};
    return static_cast<uint32_t>(Plan.Num());
}
