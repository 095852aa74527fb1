// The Vulkan device's main programs on lavapipe: what a frame drawn through the device reads back
// as, against shader_oracle.py's float32 recomputation of the same programs (python3-numpy).
// Every case draws one uniformly coloured shape and reads its middle, so filtering and
// interpolation leave the values the oracle is given.
#include "VulkanFrameSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "SurfaceFixtureSupport.h"
#include "VoClientClasses.h"
#include "VoTestHarness.h"

namespace
{
constexpr uint32_t TEXTURED = 0x1, DETAIL_PASS = 0x2, SECOND_STAGE = 0x4, VERTEX_FOG = 0x8, ALPHA_TEST = 0x10,
                   DISTANCE_FOG = 0x20, STAGE1_HALF_SCALE = 0x800, OVERBRIGHT = 0x1000;
constexpr uint32_t PF_MASKED = 0x2, PF_POINT_FILTERED = 0x800, PF_VERTEX_FOG = 0x40000000;
constexpr int32_t WIDTH = 640, HEIGHT = 480;

struct FBytes
{
    int R, G, B, A;
};

std::string Json(const FBytes& Bytes)
{
    return "[" + std::to_string(Bytes.R) + ", " + std::to_string(Bytes.G) + ", " + std::to_string(Bytes.B) + ", " +
           std::to_string(Bytes.A) + "]";
}

// The oracle's answers to Cases (one JSON object each), a line each.
std::vector<std::string> AskOracle(const std::string& Mode, const std::vector<std::string>& Cases)
{
    const std::string Path = "/tmp/vulkan_shader_cases_" + std::to_string(getpid());
    {
        std::ofstream Out(Path);
        for (const std::string& Case : Cases)
            Out << Case << "\n";
    }
    const std::string Command =
        std::string(TARVEX_NUMPY_PYTHON " " TARVEX_VULKANDRV_TEST_DIR "/shader_oracle.py ") + Mode + " " + Path;
    std::vector<std::string> Lines;
    if (FILE* Pipe = popen(Command.c_str(), "r"))
    {
        char Line[4096];
        while (std::fgets(Line, sizeof(Line), Pipe))
            Lines.emplace_back(Line, std::strcspn(Line, "\n"));
        pclose(Pipe);
    }
    std::remove(Path.c_str());
    EXPECT_EQ(Lines.size(), Cases.size()) << "the oracle needs python3-numpy (scripts/setup installs it)";
    Lines.resize(Cases.size());
    return Lines;
}

std::string Rgb(uint32_t Pixel)
{
    return std::to_string((Pixel >> 16) & 0xFF) + " " + std::to_string((Pixel >> 8) & 0xFF) + " " +
           std::to_string(Pixel & 0xFF);
}

// A read-back pixel against the oracle's "R G B", each channel within Tolerance; "discard" means
// the pixel keeps Background.
::testing::AssertionResult Matches(uint32_t Pixel, const std::string& Expected, uint32_t Background,
                                   int Tolerance = 1)
{
    if (Expected == "discard")
    {
        if ((Pixel & 0xFFFFFF) == (Background & 0xFFFFFF))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "drew " << Rgb(Pixel) << " where the fragment is discarded";
    }
    int R = 0, G = 0, B = 0;
    std::istringstream(Expected) >> R >> G >> B;
    const int Got[3] = {int(Pixel >> 16) & 0xFF, int(Pixel >> 8) & 0xFF, int(Pixel) & 0xFF};
    const int Want[3] = {R, G, B};
    for (int c = 0; c < 3; c++)
    {
        if (std::abs(Got[c] - Want[c]) > Tolerance)
            return ::testing::AssertionFailure() << "read " << Rgb(Pixel) << ", the oracle says " << Expected;
    }
    return ::testing::AssertionSuccess();
}

// A 4 x 4 palettised texture of one palette colour.
struct FUniformTexture : FTextureFixture
{
    FUniformTexture(uint64_t CacheId, FBytes Color)
        : FTextureFixture(CacheId, TEXF_P8, {{4, 4}}, [](int32_t, int32_t) { return uint8_t(9); })
    {
        Palette[9] = FColor(uint8_t(Color.R), uint8_t(Color.G), uint8_t(Color.B), uint8_t(Color.A));
    }
};

// A light map of 4 x 4 texels of one colour, stored blue, green, red, alpha.
struct FUniformLightMap : FTextureFixture
{
    FUniformLightMap(uint64_t CacheId, FBytes Color) : FTextureFixture(CacheId, TEXF_RGB7, {{4, 4}})
    {
        for (size_t i = 0; i < Texels[0].size(); i += 4)
        {
            Texels[0][i] = uint8_t(Color.B);
            Texels[0][i + 1] = uint8_t(Color.G);
            Texels[0][i + 2] = uint8_t(Color.R);
            Texels[0][i + 3] = uint8_t(Color.A);
        }
    }
};

// A plane colour whose vertex byte is exactly Byte (x 255, rounded).
float Unit(int Byte)
{
    return float(Byte) / 255.0f;
}

// A plane colour whose MakeColorFromPlane bytes are exactly Color's: (byte + 0.5) / 256.
FPlane ExactPlane(FBytes Color)
{
    return FPlane((Color.R + 0.5f) / 256, (Color.G + 0.5f) / 256, (Color.B + 0.5f) / 256, (Color.A + 0.5f) / 256);
}

// One frame cleared to Clear with Draw's draws, read back.
template<class F> std::vector<uint32_t> DrawFrame(FVulkanFrameScene& Vulkan, F Draw, FPlane Clear = FPlane(0, 0, 0, 0))
{
    Vulkan.Lock(Clear);
    FSceneFrame Frame = Vulkan.Frame();
    Draw(Frame);
    Vulkan.Device->Unlock(0);
    return Vulkan.ReadBack();
}

// A quad of the batch's own vertices over (100..200, 100..200) at weight 1 and depth 0, in
// Diffuse with Over, texture coordinates 0..1: the fan a caller may add with any state.
void AddQuad(UVulkanRenderDevice& Device, FBytes Diffuse, FBytes Over)
{
    FHardwareVertex* Vertices = Device.AddFan(4);
    const float Corners[4][2] = {{100, 100}, {100, 200}, {200, 200}, {200, 100}};
    for (int32_t i = 0; i < 4; i++)
    {
        FHardwareVertex& V = Vertices[i];
        V.Position[0] = Corners[i][0];
        V.Position[1] = Corners[i][1];
        V.Position[3] = 1.0f;
        V.TexCoord[0] = (Corners[i][0] - 100) / 100;
        V.TexCoord[1] = (Corners[i][1] - 100) / 100;
        V.Diffuse = FHardwareColor{uint8_t(Diffuse.B), uint8_t(Diffuse.G), uint8_t(Diffuse.R), uint8_t(Diffuse.A)};
        V.Over = FHardwareColor{uint8_t(Over.B), uint8_t(Over.G), uint8_t(Over.R), uint8_t(Over.A)};
    }
}
}

// Masked tile texels of alpha 0, 127, 128 and 255 (of 255), a column each of 15 pixels, read at
// the texel's centre: the alpha test drops the first two (127/255 is the limit itself) and keeps
// the others.
VULKAN_FRAME_TEST(VulkanShader, MaskedTileTexelsAtTheAlphaLimit, "")
{
    FVulkanFrameScene Vulkan;
    const FBytes Columns[4] = {{200, 40, 90, 0}, {30, 220, 60, 127}, {250, 140, 20, 128}, {10, 80, 240, 255}};
    FTextureFixture Grate(0x8001, TEXF_P8, {{4, 4}}, [](int32_t, int32_t Byte) { return uint8_t(Byte % 4 + 1); });
    std::vector<std::string> Cases;
    for (int32_t c = 0; c < 4; c++)
    {
        const FBytes& Texel = Columns[c];
        Grate.Palette[c + 1] = FColor(uint8_t(Texel.R), uint8_t(Texel.G), uint8_t(Texel.B), uint8_t(Texel.A));
        Cases.push_back("{\"flags\": " + std::to_string(TEXTURED | ALPHA_TEST) +
                        ", \"diffuse\": [255, 255, 255, 255], \"texel0\": " + Json(Texel) + "}");
    }
    const std::vector<uint32_t> Pixels = DrawFrame(
        Vulkan,
        [&](FSceneFrame& Frame) {
            Vulkan.Device->DrawTile(&Frame, Grate.Info, 100, 100, 60, 60, 0, 0, 4, 4, nullptr, 1.0f, FPlane(1, 1, 1, 1),
                                    FPlane(0, 0, 0, 0), PF_MASKED | PF_POINT_FILTERED);
        },
        FPlane(0, 0, 0.5f, 0));
    const uint32_t Background = Pixels[10 * WIDTH + 10];
    const std::vector<std::string> Expected = AskOracle("fragment", Cases);
    for (int32_t c = 0; c < 4; c++)
        EXPECT_TRUE(Matches(Pixels[130 * WIDTH + 107 + 15 * c], Expected[c], Background, 0))
            << "texel alpha " << Columns[c].A;
}

// A convex polygon of the batch's own vertices, all of one weight: a weight of 0 draws it where
// its 2-D positions say, any other divides its clip-space position.
VULKAN_FRAME_TEST(VulkanShader, AWeightOfZeroDrawsWithoutTheDivision, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    const float Corners[4][2] = {{150.3f, 100.2f}, {420.7f, 130.1f}, {380.2f, 400.6f}, {120.9f, 350.3f}};
    for (float Weight : {0.0f, 1.0f, 2.0f, 0.5f})
    {
        const std::vector<uint32_t> Pixels = DrawFrame(Vulkan, [&](FSceneFrame&) {
            Device.SetBlendState(0);
            Device.RenderState.TextureMode = TEXMODE_Untextured;
            FHardwareVertex* Vertices = Device.AddFan(4);
            for (int32_t i = 0; i < 4; i++)
            {
                Vertices[i].Position[0] = Corners[i][0];
                Vertices[i].Position[1] = Corners[i][1];
                Vertices[i].Position[2] = 0.25f * Weight;
                Vertices[i].Position[3] = Weight;
                Vertices[i].Diffuse = FHardwareColor{255, 255, 255, 255};
            }
            Device.RenderState.TextureMode = TEXMODE_Textured;
        });
        const std::string Image = "/tmp/vulkan_shader_image_" + std::to_string(getpid());
        std::ofstream(Image, std::ios::binary)
            .write(reinterpret_cast<const char*>(Pixels.data()), std::streamsize(Pixels.size() * 4));
        std::string Points = "[";
        for (int32_t i = 0; i < 4; i++)
            Points += std::string(i ? ", " : "") + "[" + std::to_string(Corners[i][0]) + ", " +
                      std::to_string(Corners[i][1]) + "]";
        const std::vector<std::string> Answer = AskOracle(
            "coverage", {"{\"image\": \"" + Image + "\", \"width\": 640, \"height\": 480, \"screen_scale\": [" +
                         std::to_string(2.0 / WIDTH) + ", " + std::to_string(2.0 / HEIGHT) + "], \"w\": " +
                         std::to_string(Weight) + ", \"points\": " + Points + "]}"});
        std::remove(Image.c_str());
        int Wrong = -1, Inside = 0;
        std::sscanf(Answer[0].c_str(), "wrong %d of %d", &Wrong, &Inside);
        EXPECT_EQ(Wrong, 0) << "weight " << Weight << ": " << Answer[0];
        EXPECT_GT(Inside, 1000) << "weight " << Weight;
    }
}

// UnclampedLightMaps on: a surface drawn in one pass with its light map on stage 1 at half scale;
// light-map texels past full (after doubling) roll off into the headroom below 1.
VULKAN_FRAME_TEST(VulkanShader, LightMapTexelsPastFullRollOff, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    Device.UseMultitexture = 1;
    Device.UnclampedLightMapsOn = 1;
    struct FCase
    {
        FBytes Texture, LightMap;
    };
    const FCase Cases[] = {
        {{180, 120, 60, 255}, {200, 150, 90, 255}},  // red and green past full
        {{255, 255, 255, 255}, {255, 255, 255, 255}}, // everything twice full
        {{90, 200, 30, 255}, {128, 127, 40, 255}},    // just past, just below
        {{250, 250, 250, 255}, {60, 220, 250, 255}},
        {{120, 60, 200, 255}, {100, 64, 20, 255}}, // nothing past full
    };
    std::vector<std::string> Questions;
    std::vector<uint32_t> Read;
    uint64_t CacheId = 0x8100;
    for (const FCase& Case : Cases)
    {
        FUniformTexture Texture(CacheId++, Case.Texture);
        FUniformLightMap LightMap(CacheId++, Case.LightMap);
        FSurfaceFixture Surface(200.0f);
        Read.push_back(DrawFrame(Vulkan, [&](FSceneFrame& Frame) {
            FSurfaceInfo Info;
            Info.Texture = &Texture.Info;
            Info.LightMap = &LightMap.Info;
            Device.DrawSurface(&Frame, Info, Surface.Facet);
        })[70 * WIDTH + 120]);
        Questions.push_back("{\"flags\": " + std::to_string(TEXTURED | SECOND_STAGE | STAGE1_HALF_SCALE) +
                            ", \"diffuse\": [255, 255, 255, 255], \"texel0\": " + Json(Case.Texture) +
                            ", \"texel1\": " + Json(Case.LightMap) + "}");
    }
    const std::vector<std::string> Expected = AskOracle("fragment", Questions);
    for (size_t i = 0; i < Read.size(); i++)
        EXPECT_TRUE(Matches(Read[i], Expected[i], 0)) << "case " << i;
}

// The detail pass mixes towards its texel by the vertex alpha and adds no Over, overbright or
// not, and rolls nothing off; the same overbright quad textured adds Over and rolls off.
VULKAN_FRAME_TEST(VulkanShader, ADetailPassIgnoresTheOverbrightFlag, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    FUniformTexture Detail(0x8201, {200, 60, 120, 200});
    struct FCase
    {
        uint8_t Mode;
        FBytes Diffuse, Over;
    };
    const FCase Cases[] = {
        {TEXMODE_Detail, {128, 128, 128, 0}, {100, 40, 200, 0}},
        {TEXMODE_Detail, {128, 128, 128, 90}, {100, 40, 200, 0}},
        {TEXMODE_Detail, {128, 128, 128, 255}, {255, 255, 255, 0}},
        {TEXMODE_Textured, {200, 150, 100, 255}, {100, 40, 200, 0}},
    };
    std::vector<std::string> Questions;
    std::vector<uint32_t> Read;
    for (const FCase& Case : Cases)
    {
        Read.push_back(DrawFrame(Vulkan, [&](FSceneFrame&) {
            Device.CacheTexture(0, Detail.Info, 0, 0);
            Device.SetBlendState(0);
            Device.RenderState.TextureMode = Case.Mode;
            Device.OverbrightPolygon = 1;
            AddQuad(Device, Case.Diffuse, Case.Over);
            Device.OverbrightPolygon = 0;
            Device.RenderState.TextureMode = TEXMODE_Textured;
        })[150 * WIDTH + 150]);
        const uint32_t Flags = TEXTURED | OVERBRIGHT | (Case.Mode == TEXMODE_Detail ? DETAIL_PASS : 0);
        Questions.push_back("{\"flags\": " + std::to_string(Flags) + ", \"diffuse\": " + Json(Case.Diffuse) +
                            ", \"over\": " + Json(Case.Over) + ", \"texel0\": [200, 60, 120, 200]}");
    }
    const std::vector<std::string> Expected = AskOracle("fragment", Questions);
    for (size_t i = 0; i < Read.size(); i++)
        EXPECT_TRUE(Matches(Read[i], Expected[i], 0)) << "case " << i;
}

// Distance fog mixes a Gouraud polygon towards the fog colour by its depth value: polygons at
// several weights under two fog ends, from no fog to all fog.
VULKAN_FRAME_TEST(VulkanShader, DistanceFogMixesByDepth, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    Device.UseDistanceFog = 1;
    FUniformTexture Texture(0x8301, {200, 180, 40, 255});
    const FBytes Fog = {51, 153, 230, 0}, Light = {230, 200, 170, 255};
    const FPlane FogPlane = ExactPlane(Fog);
    const std::pair<float, float> Cases[] = {{1.0f, 1.0f}, {1.0f, 0.75f}, {1.0f, 0.5f}, {1.0f, 0.2f},
                                             {1.0f, 0.02f}, {0.5f, 0.9f}, {0.5f, 0.6f}, {0.5f, 0.3f}};
    std::vector<std::string> Questions;
    std::vector<uint32_t> Read;
    for (const auto& [FogEnd, Weight] : Cases)
    {
        ASSERT_TRUE(Device.SetDistanceFog(FogEnd, FogPlane));
        FSmokePolygon Square({{100, 100}, {100, 200}, {200, 200}, {200, 100}},
                             FPlane(Unit(Light.R), Unit(Light.G), Unit(Light.B), 0), Weight);
        Read.push_back(DrawFrame(Vulkan, [&](FSceneFrame& Frame) {
            Device.DrawGouraudPolygon(&Frame, Texture.Info, Square.Pointers.data(), 4, 0, nullptr);
        })[150 * WIDTH + 150]);
        Questions.push_back("{\"flags\": " + std::to_string(TEXTURED | DISTANCE_FOG) + ", \"diffuse\": " +
                            Json(Light) + ", \"texel0\": [200, 180, 40, 255], \"w\": " + std::to_string(Weight) +
                            ", \"fog_end\": " + std::to_string(FogEnd) + ", \"fog_color\": " + Json(Fog) + "}");
    }
    const std::vector<std::string> Expected = AskOracle("fragment", Questions);
    for (size_t i = 0; i < Read.size(); i++)
        EXPECT_TRUE(Matches(Read[i], Expected[i], 0))
            << "fog end " << Cases[i].first << ", weight " << Cases[i].second;
}

// Vertex fog adds the polygon's fog colour (its specular) to the lit texel, up to full. The
// frame's 8-bit target would clamp a sum past full anyway, so distance fog after it, which mixes
// the sum with its colour, shows whether the program clamped it.
VULKAN_FRAME_TEST(VulkanShader, VertexFogAddsSpecularUpToFull, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    Device.UseVertexFog = 1;
    Device.UseDistanceFog = 1;
    FUniformTexture Texture(0x8401, {240, 200, 255, 255});
    const FBytes DistanceFog = {20, 40, 60, 0};
    struct FCase
    {
        FBytes Light, Fog;
        float FogEnd; // 0: no distance fog
    };
    const FCase Cases[] = {
        {{200, 100, 30, 120}, {100, 100, 100, 255}, 0.0f},
        {{250, 10, 128, 120}, {10, 250, 127, 255}, 0.0f},
        {{0, 0, 0, 120}, {255, 0, 90, 255}, 0.0f},
        {{255, 255, 255, 120}, {1, 0, 255, 255}, 0.0f},
        {{200, 100, 30, 120}, {100, 100, 100, 255}, 1.0f},
        {{255, 255, 255, 120}, {255, 255, 255, 255}, 1.0f},
    };
    std::vector<std::string> Questions;
    std::vector<uint32_t> Read;
    for (const auto& [Light, Fog, FogEnd] : Cases)
    {
        ASSERT_TRUE(Device.SetDistanceFog(FogEnd, ExactPlane(DistanceFog)));
        FSmokePolygon Square({{100, 100}, {100, 200}, {200, 200}, {200, 100}},
                             FPlane(Unit(Light.R), Unit(Light.G), Unit(Light.B), 0), 0.5f);
        for (FTransVertex& Point : Square.Points)
            Point.Fog = FPlane(Unit(Fog.R), Unit(Fog.G), Unit(Fog.B), 0);
        Read.push_back(DrawFrame(Vulkan, [&](FSceneFrame& Frame) {
            Device.DrawGouraudPolygon(&Frame, Texture.Info, Square.Pointers.data(), 4, PF_VERTEX_FOG, nullptr);
        })[150 * WIDTH + 150]);
        const uint32_t Flags = TEXTURED | VERTEX_FOG | (FogEnd > 0 ? DISTANCE_FOG : 0);
        Questions.push_back("{\"flags\": " + std::to_string(Flags) + ", \"diffuse\": " + Json(Light) +
                            ", \"specular\": " + Json(Fog) + ", \"texel0\": [240, 200, 255, 255], \"w\": 0.5" +
                            ", \"fog_end\": " + std::to_string(FogEnd) + ", \"fog_color\": " + Json(DistanceFog) + "}");
    }
    const std::vector<std::string> Expected = AskOracle("fragment", Questions);
    for (size_t i = 0; i < Read.size(); i++)
        EXPECT_TRUE(Matches(Read[i], Expected[i], 0)) << "case " << i;
}

namespace
{
// A shown frame at client brightness 0.8 holding a 16 x 16 tile at (200, 200) of 256 texels, the
// texel i of colour (i, 255 - i, 37 i), which carries every value in each channel.
void DrawRampAtBrightness(FVulkanFrameScene& Vulkan)
{
    UVulkanRenderDevice& Device = *Vulkan.Device;
    auto* Client = Cast<UClient>(Vulkan.Viewport->GetOuter());
    ASSERT_TRUE(Client);
    Client->Brightness = 0.8f;
    Device.Flush(0);
    FTextureFixture Ramp(0x8501, TEXF_P8, {{16, 16}}, [](int32_t, int32_t Byte) { return uint8_t(Byte); });
    for (int32_t i = 0; i < 256; i++)
        Ramp.Palette[i] = FColor(uint8_t(i), uint8_t(255 - i), uint8_t(i * 37), 255);
    Vulkan.Lock();
    FSceneFrame Frame = Vulkan.Frame();
    Device.DrawTile(&Frame, Ramp.Info, 200, 200, 16, 16, 0, 0, 16, 16, nullptr, 1.0f, FPlane(1, 1, 1, 1),
                    FPlane(0, 0, 0, 0), PF_POINT_FILTERED);
    Device.Unlock(1);
}
}

// At brightness 0.8 a screenshot's colours pass through the gamma table of the present pass
// (brightness x 2.5); under the test harness they are the frame's own.
VULKAN_FRAME_TEST(VulkanShader, ReadPixelsBendsByGammaOutsideTheHarness, "")
{
    FVulkanFrameScene Vulkan;
    UVulkanRenderDevice& Device = *Vulkan.Device;
    DrawRampAtBrightness(Vulkan);
    std::vector<int> Table(256);
    std::istringstream Line(AskOracle("gamma", {"0.8"})[0]);
    for (int& Entry : Table)
        Line >> Entry;
    ASSERT_EQ(Table[255], 255);
    for (const bool Harness : {false, true})
    {
        GTestHarness.bActive = Harness;
        std::vector<FColor> Shot(size_t(WIDTH) * HEIGHT);
        Device.ReadPixels(Shot.data());
        GTestHarness.bActive = 0;
        int32_t Wrong = 0;
        for (int32_t i = 0; i < 256; i++)
        {
            const auto* Bytes = reinterpret_cast<const uint8_t*>(&Shot[(200 + i / 16) * WIDTH + 200 + i % 16]);
            const int Raw[3] = {uint8_t(i * 37), 255 - i, i}; // blue, green, red
            for (int32_t c = 0; c < 3; c++)
                Wrong += Bytes[c] != (Harness ? Raw[c] : Table[Raw[c]]);
            Wrong += Bytes[3] != 0;
        }
        EXPECT_EQ(Wrong, 0) << (Harness ? "under the harness" : "outside the harness");
    }
}

// A screenshot under the harness, as the harness and "SHOT" save it through the viewport: a
// 640 x 480 BMP that PIL reads as the frame the device holds, unbent by the brightness.
VULKAN_FRAME_TEST(VulkanShader, AShotUnderTheHarnessIsTheFrameItself, "")
{
    FVulkanFrameScene Vulkan;
    DrawRampAtBrightness(Vulkan);
    const std::vector<uint32_t> Frame = Vulkan.ReadBack();
    const std::string Folder = "/tmp/vulkan_shot_" + std::to_string(getpid());
    std::filesystem::create_directories(Folder);
    const std::string Image = Folder + "/frame.raw", Shot = Folder + "/Shot0000.bmp";
    std::ofstream(Image, std::ios::binary)
        .write(reinterpret_cast<const char*>(Frame.data()), std::streamsize(Frame.size() * 4));
    // The viewport's own device is the ini's null device; the shot is to come from this one.
    URenderDevice* Own = Vulkan.Viewport->RenDev;
    Vulkan.Viewport->RenDev = Vulkan.Device;
    GTestHarness.bActive = 1;
    Vulkan.Viewport->SaveScreenShot(Shot.c_str());
    GTestHarness.bActive = 0;
    Vulkan.Viewport->RenDev = Own;
    const std::vector<std::string> Answer = AskOracle(
        "shot", {"{\"shot\": \"" + Shot + "\", \"image\": \"" + Image + "\", \"width\": 640, \"height\": 480}"});
    std::filesystem::remove_all(Folder);
    EXPECT_EQ(Answer[0], "640 x 480, wrong 0");
}
