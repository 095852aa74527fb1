// The traced-shadow options on a device without ray queries (lavapipe): the device says why it
// does not trace and nothing more, no draw takes the traced program, the record operations
// answer 0, and a sequence of frames reads back byte for byte as with the options off.
#include "VulkanFrameSupport.h"

#include <filesystem>
#include <fstream>

#include "Pipelines/VoPipelineState.h"

namespace
{
constexpr const char* ALL_TRACED_OPTIONS = "RayTracedShadows=True\r\nRayTracedAO=True\r\nRayTracedSoftShadows=True\r\n";
constexpr int32_t FRAMES = 6;

bool MentionsTracing(const std::string& Line)
{
    return Line.find("ray-traced") != std::string::npos || Line.find("acceleration structure") != std::string::npos ||
           Line.find("soft shadows") != std::string::npos || Line.find("bounce light") != std::string::npos;
}

// Draws the frames with the options and appends each frame's read-back to File; checks what the
// device logged and which pipelines it made.
void DrawFramesInto(const std::string& Options, const std::filesystem::path& File, bool Traced)
{
    RunVulkanStart(Options, [&] {
        FVulkanFrameScene Vulkan;
        UVulkanRenderDevice& Device = *Vulkan.Device;
        const std::vector<std::string> Texts = TakeLog();
        const std::string Lack = "Vulkan: no ray-traced shadows (the device lacks VK_KHR_acceleration_structure)";
        const auto Said = std::find(Texts.begin(), Texts.end(), Lack);
        EXPECT_EQ(Said != Texts.end(), Traced) << ::testing::PrintToString(Texts);
        for (auto Line = Said == Texts.end() ? Texts.begin() : Said + 1; Line != Texts.end(); ++Line)
            EXPECT_FALSE(MentionsTracing(*Line)) << *Line;
        EXPECT_FALSE(Device.TracedActive);
        EXPECT_TRUE(Device.TraceState == nullptr);

        FTraceSurfaceInfo Surface;
        Surface.NumLights = 1;
        FTraceMeshInfo Mesh;
        Mesh.NumLights = 1;
        EXPECT_EQ(Device.BackendSurfaceTraceData(Surface), 0u) << "outside a frame";
        EXPECT_EQ(Device.BackendMeshTraceData(Mesh), 0u) << "outside a frame";
        FSmokeTextures Textures;
        std::ofstream Out(File, std::ios::binary);
        for (int32_t Index = 0; Index < FRAMES; Index++)
        {
            Vulkan.Lock(FPlane(0.1f, 0.2f, 0.3f, 0));
            FSceneFrame Frame = Vulkan.Frame();
            EXPECT_EQ(Device.BackendSurfaceTraceData(Surface), 0u) << "without the trace set";
            EXPECT_EQ(Device.BackendMeshTraceData(Mesh), 0u) << "without the trace set";
            DrawSmokeFrame(Device, Frame, Textures, Index);
            Device.Unlock(1);
            const std::vector<uint32_t> Pixels = Vulkan.ReadBack();
            ASSERT_FALSE(Pixels.empty());
            Out.write(reinterpret_cast<const char*>(Pixels.data()), std::streamsize(Pixels.size() * 4));
        }
        EXPECT_GT(Device.Pipelines.Num(), 1);
        for (int32_t i = 0; i < Device.Pipelines.Num(); i++)
            EXPECT_FALSE(Device.Pipelines.KeyAt(i) & PipelineBits::Traced) << std::hex << Device.Pipelines.KeyAt(i);
        for (const std::string& Line : TakeLog())
            EXPECT_FALSE(MentionsTracing(Line)) << Line;
    });
}

std::vector<char> Contents(const std::filesystem::path& File)
{
    std::ifstream In(File, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}
}

TEST(VulkanFrame, TracedOptionsWithoutRayQueriesDrawTheSameFrames)
{
    // Each run draws in a fresh process (a re-run of this test), which finds the folder by name.
    const std::filesystem::path Dir = std::filesystem::current_path() / "VulkanTracedOptionsFrames";
    std::filesystem::create_directories(Dir);
    DrawFramesInto(ALL_TRACED_OPTIONS, Dir / "on.bin", true);
    DrawFramesInto("", Dir / "off.bin", false);
    const std::vector<char> On = Contents(Dir / "on.bin"), Off = Contents(Dir / "off.bin");
    std::filesystem::remove_all(Dir);
    EXPECT_EQ(On.size(), size_t(FRAMES) * 640 * 480 * 4);
    EXPECT_TRUE(On == Off) << "the frames differ with the traced options on";
}
