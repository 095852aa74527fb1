// The traced shading's pure functions, run on lavapipe by a compute program that includes the
// same GLSL as the traced fragment program, over a table of cases: a light's share at a point
// against the CPU's light colour at a point, and every function against a float32
// recomputation in python3 + numpy (trace_shading.py).
#include <gtest/gtest.h>

#include <volk.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Trace/VoTrace.h"
#include "Trace/VoTraceTables.h"
#include "TraceShadingCheckSpirv.h"

namespace
{
// One case as the compute program reads it from binding 0 and, byte for byte, as the python script
// reads it from cases.bin. Each group of four 32-bit values fills one 16-byte vector on the GLSL
// side, so a member added or moved here has to move in both readers too.
struct FCheckCase
{
    FTraceLight Light;
    float Point[4]; // w the share's top
    float Normal[4]; // w 1 for a baked light
    float Pixel[4]; // xy the pixel, z the salt, w an angle of 65536 a turn
    float Mod[4];
    float UV01[4];
    float UV2Bary[4];
    uint32_t Words[4]; // x the hash's input, yz the mask's size
};

// One case's answers, written by the compute program to binding 1 and by the python script to
// results.bin in the same layout, so the test can compare the two member by member. Of MaskBit
// only the first word is looked at.
struct FCheckResult
{
    float Share[4]; // w the illumination at 254
    float Turns[4]; // Animated, SinTab, CosTab, CMod
    float AcrossU[4]; // w PixelNoise
    float AcrossV[4]; // w Hash
    uint32_t MaskBit[4];
};
// Both structs cross to the GPU and to python as raw bytes, so padding or a grown light record
// would shift every later value. The seven groups of four take 7 * 16 = 112 bytes, which leaves 96
// for FTraceLight; the result is 5 * 16 = 80.
static_assert(sizeof(FCheckCase) == 208 && sizeof(FCheckResult) == 80);

// The hand-written part of a case; MakeCases derives the rest from the case's position in the
// table. The table below fills it by position, so the order of these members is the order of the
// values in each row.
struct FCaseSpec
{
    uint8_t Effect, Cone;
    FVector Light, Point, Normal;
    float Radius, Phase, Top;
    bool Baked;
};

// Effects, distances and angles that reach every branch: plain, spot inside and outside its
// cone, the unidirectional, shell and cylinder shapes, and each animated effect.
const FCaseSpec GCaseSpecs[] = {
    {0, 0, {0, 0, 0}, {30, 40, 20}, {0, 0, 1}, 200, 0, 127, true},
    {0, 0, {10, 0, 0}, {12, 1, -3}, {0.6f, 0, 0.8f}, 50, 0, 255, false},
    {0, 0, {0, 0, 0}, {300, 0, 0}, {1, 0, 0}, 100, 0, 127, true}, // out of reach
    {8, 64, {0, 0, 100}, {5, 5, 0}, {0, 0, 1}, 300, 0, 127, true},
    {12, 200, {0, 0, 100}, {90, 0, 0}, {0, 0, 1}, 300, 0, 255, true}, // outside the cone
    {13, 0, {0, 0, 0}, {20, -30, 5}, {0, 1, 0}, 100, 0, 127, true},
    {14, 0, {0, 0, 0}, {0, 90, 0}, {0, 1, 0}, 100, 0, 255, true},
    {17, 0, {0, 0, 0}, {10, 20, 500}, {0, 0, 1}, 100, 0, 127, true},
    {4, 0, {0, 0, 0}, {-60, 30, 10}, {0, 0, 1}, 400, 1.3f, 255, true},
    {18, 0, {0, 0, 0}, {40, 80, -10}, {0, 0, 1}, 400, 2.1f, 127, false},
    {5, 0, {0, 0, 0}, {33, 21, 7}, {0, 0, 1}, 400, 5000, 127, true},
    {6, 0, {0, 0, 0}, {-70, 12, 40}, {1, 0, 0}, 400, 777, 255, true},
    {9, 0, {0, 0, 0}, {15, -25, 35}, {0, 0, 1}, 400, 12345, 127, false},
    {10, 0, {0, 0, 0}, {50, 60, 70}, {0, 0, 1}, 400, 0.7f, 127, true},
    {16, 0, {0, 0, 0}, {5, 2, 80}, {0, 0.1f, 0.99f}, 400, 3.0f, 255, true},
    {1, 0, {0, 0, 0}, {25, 25, 25}, {0, 0, 1}, 400, 0, 127, true}, // dimmed by its flicker
};

// Builds the light both sides of the comparison start from: MakeCases turns it into the GPU
// record, and the test hands the same description to BounceLightAt. A value changed here therefore
// changes both, and the two stay comparable.
FTraceLightInfo LightInfoOf(const FCaseSpec& Spec)
{
    FTraceLightInfo Info;
    Info.Location = Spec.Light;
    // Straight down, so the spot cases with the light at height 100 shine on their points at
    // height 0: (5, 5, 0) lies almost under the light, (90, 0, 0) far to the side.
    Info.Direction = FVector(0, 0, -1);
    // Three different channels, so a mix-up of red, green and blue shows as a wrong share.
    Info.Color = FPlane(0.9f, 0.6f, 0.3f, 0.0f);
    Info.Radius = Spec.Radius;
    Info.Effect = Spec.Effect;
    Info.Cone = Spec.Cone;
    Info.Phase = Spec.Phase;
    return Info;
}

// Makes one case per row of GCaseSpecs, in the same order; the test relies on that when it looks
// up the row of case i. The inputs that have nothing to do with the light are spread by formulas
// in i, so each row also tries another pixel, angle, modulus and mask size.
std::vector<FCheckCase> MakeCases()
{
    std::vector<FCheckCase> Cases;
    int32_t i = 0;
    for (const FCaseSpec& Spec : GCaseSpecs)
    {
        // Zeroed first because not every word is set below: Words[3] keeps its zero and python
        // reads the same defined bytes as the GPU.
        FCheckCase Case{};
        Case.Light = MakeTraceLight(LightInfoOf(Spec), TraceKind::None, nullptr);
        const float Point[4] = {Spec.Point.X, Spec.Point.Y, Spec.Point.Z, Spec.Top};
        const float Normal[4] = {Spec.Normal.X, Spec.Normal.Y, Spec.Normal.Z, Spec.Baked ? 1.0f : 0.0f};
        // The angle in w starts below zero and climbs by a sixteenth of a turn a case: -9000 for
        // case 0, -808 for case 2, 3288 for case 3. That tries the sine and cosine on negative
        // angles as well as positive ones.
        const float Pixel[4] = {17.0f + 31 * i, 5.5f + 13 * i, float(i % 8), 4096.0f * i - 9000.0f};
        // Dividend and divisor take all four combinations of signs, where kinds of modulo differ:
        // -40 by -3 in case 0, -32.5 by 3.5 in case 1, 5 by -3 in case 6 and 12.5 by 9.5 in case
        // 7. The divisor is never zero.
        const float Mod[4] = {7.5f * i - 40.0f, i % 3 == 0 ? -3.0f : 2.5f + i, 0, 0};
        const float UV01[4] = {0.1f * i, 1.3f, -0.4f, 2.25f + i};
        const float UV2Bary[4] = {3.7f, -1.05f * i, 0.2f, 0.01f * i};
        std::memcpy(Case.Point, Point, sizeof(Point));
        std::memcpy(Case.Normal, Normal, sizeof(Normal));
        std::memcpy(Case.Pixel, Pixel, sizeof(Pixel));
        std::memcpy(Case.Mod, Mod, sizeof(Mod));
        std::memcpy(Case.UV01, UV01, sizeof(UV01));
        std::memcpy(Case.UV2Bary, UV2Bary, sizeof(UV2Bary));
        // Unsigned, so the product wraps modulo 2^32 instead of overflowing. The factor is odd,
        // which keeps the hash inputs of different cases different.
        Case.Words[0] = 0x9E3779B9u * (i + 1);
        // The mask's width cycles through 8, 16, 32 and 64 while its height grows by one a case,
        // so case 5 has a mask of 16 by 6. Neither is ever zero.
        Case.Words[1] = 8u << (i % 4);
        Case.Words[2] = 1u + i;
        Cases.push_back(Case);
        i++;
    }
    return Cases;
}

// ASSERT_EQ returns from the function it stands in, so this fits only functions returning void.
// The return leaves just the helper: a caller has to wrap the call in ASSERT_NO_FATAL_FAILURE to
// stop as well.
#define VK_OK(Call) ASSERT_EQ((Call), VK_SUCCESS) << #Call

// A compute device on the one driver the runner offers, with host-visible buffers.
struct FComputeRun
{
    // Every handle starts null, which is how the destructor tells how far Start and Dispatch got.
    VkInstance Instance = VK_NULL_HANDLE;
    VkDevice Device = VK_NULL_HANDLE;
    VkPhysicalDevice Physical = VK_NULL_HANDLE;
    // Runs parallel to Memories: entry i of one is bound to entry i of the other. The position is
    // also the shader binding, so the order of the MakeBuffer calls matters.
    std::vector<VkBuffer> Buffers;
    std::vector<VkDeviceMemory> Memories;
    VkShaderModule Module = VK_NULL_HANDLE;
    VkDescriptorSetLayout SetLayout = VK_NULL_HANDLE;
    VkPipelineLayout Layout = VK_NULL_HANDLE;
    VkPipeline Pipeline = VK_NULL_HANDLE;
    VkDescriptorPool Pool = VK_NULL_HANDLE;
    VkCommandPool CommandPool = VK_NULL_HANDLE;

    // Releases whatever exists, also after a start or dispatch that ended early, since Vulkan's
    // destroy calls ignore null handles. Objects go before their device and the device before its
    // instance. The descriptor set and the command buffer need no call of their own; they go with
    // their pools.
    ~FComputeRun()
    {
        if (Device)
        {
            vkDestroyCommandPool(Device, CommandPool, nullptr);
            vkDestroyDescriptorPool(Device, Pool, nullptr);
            vkDestroyPipeline(Device, Pipeline, nullptr);
            vkDestroyPipelineLayout(Device, Layout, nullptr);
            vkDestroyDescriptorSetLayout(Device, SetLayout, nullptr);
            vkDestroyShaderModule(Device, Module, nullptr);
            for (size_t i = 0; i < Buffers.size(); i++)
            {
                // The buffer goes before the memory it is bound to. Freeing the memory also ends
                // its mapping, so pointers from MakeBuffer die with this object.
                vkDestroyBuffer(Device, Buffers[i], nullptr);
                vkFreeMemory(Device, Memories[i], nullptr);
            }
            vkDestroyDevice(Device, nullptr);
        }
        if (Instance)
            vkDestroyInstance(Instance, nullptr);
    }

    // Brings up instance and device in the order volk needs: the loader, then the instance's
    // functions, then the device's. MakeBuffer and Dispatch need a Start that ran to its end.
    void Start()
    {
        VK_OK(volkInitialize());
        VkApplicationInfo App{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        App.apiVersion = VK_API_VERSION_1_3;
        VkInstanceCreateInfo Info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        Info.pApplicationInfo = &App;
        VK_OK(vkCreateInstance(&Info, nullptr, &Instance));
        // Loads only the instance's functions, vkCreateDevice among them; those of the device
        // follow from volkLoadDevice once there is a device.
        volkLoadInstanceOnly(Instance);
        // Room for one device, which lets Physical serve as the array. With more devices the call
        // answers VK_INCOMPLETE and still fills in the first; with none it succeeds and sets Count
        // to 0, which the check below catches.
        uint32_t Count = 1;
        const VkResult Listed = vkEnumeratePhysicalDevices(Instance, &Count, &Physical);
        ASSERT_TRUE(Listed == VK_SUCCESS || Listed == VK_INCOMPLETE);
        ASSERT_EQ(Count, 1u) << "no Vulkan device: install Debian's mesa-vulkan-drivers (scripts/setup does)";
        const float Priority = 1.0f;
        VkDeviceQueueCreateInfo Queue{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        Queue.queueFamilyIndex = 0; // lavapipe's one family does everything
        Queue.queueCount = 1;
        Queue.pQueuePriorities = &Priority;
        VkPhysicalDeviceVulkan13Features Features13{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES};
        Features13.maintenance4 = VK_TRUE; // SPIR-V 1.6 gives the work group's size by id
        VkDeviceCreateInfo DeviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
        DeviceInfo.pNext = &Features13;
        DeviceInfo.queueCreateInfoCount = 1;
        DeviceInfo.pQueueCreateInfos = &Queue;
        VK_OK(vkCreateDevice(Physical, &DeviceInfo, nullptr, &Device));
        volkLoadDevice(Device);
    }

    // Makes a storage buffer with memory of its own and returns it mapped for the CPU. The first
    // call makes the shader's input and the second its output. It uses EXPECT rather than VK_OK
    // because it returns a value.
    void* MakeBuffer(VkDeviceSize Bytes)
    {
        VkBufferCreateInfo Info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
        Info.size = Bytes;
        Info.usage = VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
        VkBuffer Buffer;
        EXPECT_EQ(vkCreateBuffer(Device, &Info, nullptr, &Buffer), VK_SUCCESS);
        VkMemoryRequirements Needs;
        vkGetBufferMemoryRequirements(Device, Buffer, &Needs);
        VkPhysicalDeviceMemoryProperties Types;
        vkGetPhysicalDeviceMemoryProperties(Physical, &Types);
        // Coherent memory spares the flush after the cases are copied in and the invalidate before
        // the results are read.
        const VkMemoryPropertyFlags Wanted = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
        uint32_t Type = 0;
        // Stops at the first type that the buffer allows and that has both wanted properties. With
        // memoryTypeBits 0b110, type 0 is passed over whatever its properties, and type 1 too
        // unless it is both visible and coherent.
        while (Type < Types.memoryTypeCount &&
               (!(Needs.memoryTypeBits & (1u << Type)) || (Types.memoryTypes[Type].propertyFlags & Wanted) != Wanted))
            Type++;
        VkMemoryAllocateInfo Allocate{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
        // The size the driver asks for, which can be larger than Bytes.
        Allocate.allocationSize = Needs.size;
        Allocate.memoryTypeIndex = Type;
        VkDeviceMemory Memory;
        EXPECT_EQ(vkAllocateMemory(Device, &Allocate, nullptr, &Memory), VK_SUCCESS);
        EXPECT_EQ(vkBindBufferMemory(Device, Buffer, Memory, 0), VK_SUCCESS);
        Buffers.push_back(Buffer);
        Memories.push_back(Memory);
        void* Mapped = nullptr;
        EXPECT_EQ(vkMapMemory(Device, Memory, 0, VK_WHOLE_SIZE, 0, &Mapped), VK_SUCCESS);
        return Mapped;
    }

    // One invocation a case of the module over buffers 0 (in) and 1 (out), to the end.
    void Dispatch(uint32_t Invocations)
    {
        // Builds the whole pipeline, records one dispatch and waits for it. It needs the two
        // buffers of MakeBuffer and is meant for one call per object, as each member holds a
        // single handle for the destructor.
        VkShaderModuleCreateInfo ModuleInfo{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
        ModuleInfo.codeSize = sizeof(TraceShadingCheckSpirv);
        ModuleInfo.pCode = TraceShadingCheckSpirv;
        VK_OK(vkCreateShaderModule(Device, &ModuleInfo, nullptr, &Module));
        VkDescriptorSetLayoutBinding Bindings[2] = {};
        for (uint32_t b = 0; b < 2; b++)
            Bindings[b] = {b, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, VK_SHADER_STAGE_COMPUTE_BIT, nullptr};
        VkDescriptorSetLayoutCreateInfo SetInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO};
        SetInfo.bindingCount = 2;
        SetInfo.pBindings = Bindings;
        VK_OK(vkCreateDescriptorSetLayout(Device, &SetInfo, nullptr, &SetLayout));
        VkPipelineLayoutCreateInfo LayoutInfo{VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO};
        LayoutInfo.setLayoutCount = 1;
        LayoutInfo.pSetLayouts = &SetLayout;
        VK_OK(vkCreatePipelineLayout(Device, &LayoutInfo, nullptr, &Layout));
        VkComputePipelineCreateInfo PipelineInfo{VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO};
        PipelineInfo.stage = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
        PipelineInfo.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        PipelineInfo.stage.module = Module;
        PipelineInfo.stage.pName = "main";
        PipelineInfo.layout = Layout;
        VK_OK(vkCreateComputePipelines(Device, VK_NULL_HANDLE, 1, &PipelineInfo, nullptr, &Pipeline));
        const VkDescriptorPoolSize Size{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2};
        VkDescriptorPoolCreateInfo PoolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
        PoolInfo.maxSets = 1;
        PoolInfo.poolSizeCount = 1;
        PoolInfo.pPoolSizes = &Size;
        VK_OK(vkCreateDescriptorPool(Device, &PoolInfo, nullptr, &Pool));
        VkDescriptorSetAllocateInfo SetAllocate{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        SetAllocate.descriptorPool = Pool;
        SetAllocate.descriptorSetCount = 1;
        SetAllocate.pSetLayouts = &SetLayout;
        VkDescriptorSet Set;
        VK_OK(vkAllocateDescriptorSets(Device, &SetAllocate, &Set));
        // Ties buffer order to binding number: the first buffer made is the input, the second the
        // output.
        VkDescriptorBufferInfo Whole[2] = {{Buffers[0], 0, VK_WHOLE_SIZE}, {Buffers[1], 0, VK_WHOLE_SIZE}};
        VkWriteDescriptorSet Writes[2] = {};
        for (uint32_t b = 0; b < 2; b++)
        {
            Writes[b] = {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
            Writes[b].dstSet = Set;
            Writes[b].dstBinding = b;
            Writes[b].descriptorCount = 1;
            Writes[b].descriptorType = VK_DESCRIPTOR_TYPE_STORAGE_BUFFER;
            Writes[b].pBufferInfo = &Whole[b];
        }
        vkUpdateDescriptorSets(Device, 2, Writes, 0, nullptr);
        // The family index stays at its zero, the family Start asked a queue of and the one
        // vkGetDeviceQueue reads below; a command buffer may only go to a queue of its pool's
        // family.
        VkCommandPoolCreateInfo CommandPoolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        VK_OK(vkCreateCommandPool(Device, &CommandPoolInfo, nullptr, &CommandPool));
        VkCommandBufferAllocateInfo CommandInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        CommandInfo.commandPool = CommandPool;
        CommandInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        CommandInfo.commandBufferCount = 1;
        VkCommandBuffer Commands;
        VK_OK(vkAllocateCommandBuffers(Device, &CommandInfo, &Commands));
        VkCommandBufferBeginInfo Begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        VK_OK(vkBeginCommandBuffer(Commands, &Begin));
        vkCmdBindPipeline(Commands, VK_PIPELINE_BIND_POINT_COMPUTE, Pipeline);
        vkCmdBindDescriptorSets(Commands, VK_PIPELINE_BIND_POINT_COMPUTE, Layout, 0, 1, &Set, 0, nullptr);
        vkCmdDispatch(Commands, Invocations, 1, 1);
        // Waiting for the queue tells that the shader has finished, not that its writes can be
        // seen by the CPU; this barrier makes them visible to host reads, which coherent memory
        // needs too. The input needs no barrier, because a submit makes earlier host writes
        // visible to the device.
        VkMemoryBarrier ToHost{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
        ToHost.srcAccessMask = VK_ACCESS_SHADER_WRITE_BIT;
        ToHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(Commands, VK_PIPELINE_STAGE_COMPUTE_SHADER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &ToHost,
                             0, nullptr, 0, nullptr);
        VK_OK(vkEndCommandBuffer(Commands));
        VkQueue Queue;
        vkGetDeviceQueue(Device, 0, 0, &Queue);
        VkSubmitInfo Submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        Submit.commandBufferCount = 1;
        Submit.pCommandBuffers = &Commands;
        VK_OK(vkQueueSubmit(Queue, 1, &Submit, VK_NULL_HANDLE));
        // After this the mapped results are complete and the destructor may destroy what the
        // commands used.
        VK_OK(vkQueueWaitIdle(Queue));
    }
};

// Within 1e-5 of the expected value, relative to it, or to Scale when that is larger (1 for
// values below 1, where a relative error says nothing).
void ExpectClose(float Got, float Expected, const std::string& What, float Scale = 1.0f)
{
    // An expected 300 allows an error of 0.003, an expected 0.2 one of 0.00001. A NaN on either
    // side fails, since no comparison with it is true.
    EXPECT_LE(std::fabs(Got - Expected), 1e-5f * std::max(std::fabs(Expected), Scale))
        << What << ": " << Got << " against " << Expected;
}

// The python recomputation of the cases, in FCheckResult's layout.
std::vector<FCheckResult> Recompute(const std::vector<FCheckCase>& Cases)
{
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    const std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                                      ("vo_trace_shading_" + std::to_string(getpid()));
    std::filesystem::create_directories(Dir);
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before python opens it. The 16 cases make 16 * 208 = 3328 bytes.
    std::ofstream(Dir / "cases.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(Cases.data()), std::streamsize(Cases.size() * sizeof(FCheckCase)));
    const std::string Command = std::string(TARVEX_NUMPY_PYTHON) + " " + TARVEX_VULKANDRV_TEST_DIR +
                                "/trace_shading.py " + (Dir / "cases.bin").string() + " " +
                                (Dir / "results.bin").string();
    // A failed script is recorded but doesn't stop the function: the directory is still removed,
    // and the results it returns stay zero where nothing was read.
    EXPECT_EQ(std::system(Command.c_str()), 0) << Command << " (python3-numpy: scripts/setup installs it)";
    std::vector<FCheckResult> Results(Cases.size());
    std::ifstream(Dir / "results.bin", std::ios::binary)
        .read(reinterpret_cast<char*>(Results.data()), std::streamsize(Results.size() * sizeof(FCheckResult)));
    std::filesystem::remove_all(Dir);
    return Results;
}
}

// Runs one set of cases through the GPU and through python, compares every function's answer, and
// then holds the lights that the CPU code can work out to BounceLightAt as well.
TEST(VulkanTraceShading, PureFunctionsMatchTheCpuAndFloat32)
{
    const std::vector<FCheckCase> Cases = MakeCases();
    FComputeRun Run;
    ASSERT_NO_FATAL_FAILURE(Run.Start());
    // Has to come before the results' buffer: this one becomes binding 0.
    std::memcpy(Run.MakeBuffer(Cases.size() * sizeof(FCheckCase)), Cases.data(), Cases.size() * sizeof(FCheckCase));
    // Points straight into mapped GPU memory, so it holds results only after Dispatch and only
    // while Run lives.
    const auto* Gpu = static_cast<const FCheckResult*>(Run.MakeBuffer(Cases.size() * sizeof(FCheckResult)));
    ASSERT_NO_FATAL_FAILURE(Run.Dispatch(static_cast<uint32_t>(Cases.size())));
    const std::vector<FCheckResult> Python = Recompute(Cases);

    for (size_t i = 0; i < Cases.size(); i++)
    {
        const FCaseSpec& Spec = GCaseSpecs[i];
        const FCheckResult& Got = Gpu[i];
        const FCheckResult& Want = Python[i];
        const std::string Name = "case " + std::to_string(i) + " effect " + std::to_string(Spec.Effect);
        // An animated brightness is the plain one times Animated, which is held to 1e-5 of 1: the
        // product is held to the same share of the plain brightness.
        const float Plain = Want.Turns[0] != 0.0f ? std::fabs(Want.Share[3] / Want.Turns[0]) : 1.0f;
        // If Animated is 0.5 and the illumination 100, the plain brightness is 200 and the allowed
        // error 0.002. An Animated of zero can't be divided by, so the scale is 1 there.
        ExpectClose(Got.Share[3], Want.Share[3], Name + " illumination", Plain);
        for (int32_t k = 0; k < 4; k++)
        {
            // The share's w is the illumination, already held to its own scale above.
            if (k < 3)
                ExpectClose(Got.Share[k], Want.Share[k], Name + " share " + std::to_string(k));
            ExpectClose(Got.Turns[k], Want.Turns[k], Name + " Animated/SinTab/CosTab/CMod " + std::to_string(k));
            ExpectClose(Got.AcrossU[k], Want.AcrossU[k], Name + " Across U/PixelNoise " + std::to_string(k));
            ExpectClose(Got.AcrossV[k], Want.AcrossV[k], Name + " Across V/Hash " + std::to_string(k));
        }
        // The mask bit is an integer, so it has to match exactly; the next check holds it inside
        // the mask, below 96 for a mask of 16 by 6.
        EXPECT_EQ(Got.MaskBit[0], Want.MaskBit[0]) << Name << " mask bit";
        EXPECT_LT(Got.MaskBit[0], Cases[i].Words[1] * Cases[i].Words[2]) << Name;

        // The CPU's colour at a point knows no animation or flicker dimming, and its top is at
        // full (254) brightness: a baked light's share.
        const bool Unanimated = Spec.Effect == 0 || Spec.Effect == 8 || Spec.Effect == 12 || Spec.Effect == 13 ||
                           Spec.Effect == 14 || Spec.Effect == 17;
        // Leaves seven of the sixteen cases for the CPU's colour: case 1 has a plain light but
        // isn't baked, and cases 8 to 15 are animated.
        if (!Unanimated || !Spec.Baked)
            continue;
        const FVector Cpu = BounceLightAt(LightInfoOf(Spec), Spec.Point, Spec.Normal, Spec.Top);
        ExpectClose(Got.Share[0], Cpu.X, Name + " CPU red");
        ExpectClose(Got.Share[1], Cpu.Y, Name + " CPU green");
        ExpectClose(Got.Share[2], Cpu.Z, Name + " CPU blue");
    }
    // The table reaches lit, unlit and animated cases.
    int32_t Lit = 0, Dark = 0;
    // The conditional picks which of the two counters is incremented.
    for (size_t i = 0; i < Cases.size(); i++)
        (Gpu[i].Share[3] > 0.0f ? Lit : Dark)++;
    // Agreement alone would also hold if all sides answered zero; at least nine lit cases rule
    // that out. The two dark ones it asks for are there in the light out of reach and the point
    // outside the cone.
    EXPECT_GT(Lit, 8);
    EXPECT_GT(Dark, 1);
}
