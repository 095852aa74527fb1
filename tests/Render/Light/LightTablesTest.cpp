// The light manager's tables against their defining values and, bit for bit, against numpy's
// recomputation (tests/tools/light_oracle.py); its start and end lines.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>
#include <fstream>

#include "FileTestSupport.h"
#include "Light/VoLight.h"
#include "ToolSupport.h"

namespace
{
void BuildTables()
{
    static const bool Built = []
    {
        GLightManager->Init();
        return true;
    }();
    (void)Built;
}
}

// The plain light's wide walk makes falloff values instead of reading them: every index, once,
// in an order that puts distant indices side by side, and a last block of one lane, equals the
// table bit for bit.
TEST(LightTables, TheComputedFalloffIsTheTableBitForBit)
{
    BuildTables();
    std::vector<int32_t> Indices;
    for (int32_t j = 0; j < NUM_FALLOFF; j++)
        Indices.push_back((j * 17) % NUM_FALLOFF);
    Indices.push_back(4095); // a last block of one lane
    std::vector<float> Made(Indices.size(), -1.0f);
    if (!ComputedFalloffs(Indices.data(), Made.data(), static_cast<int32_t>(Indices.size())))
        GTEST_SKIP() << "no AVX-512: the walk reads the table";
    for (size_t i = 0; i < Indices.size(); i++)
        EXPECT_EQ(std::bit_cast<uint32_t>(Made[i]), std::bit_cast<uint32_t>(LightFalloffTable[Indices[i]]))
            << "index " << Indices[i];
}

TEST(LightTables, LookupsAndEdgesHoldTheirDefiningValues)
{
    BuildTables();
    EXPECT_EQ(FastSqrt(4.0f), 2.0f);
    EXPECT_EQ(FastSqrt(2.0f), static_cast<float>(std::sqrt(2.0)));
    EXPECT_EQ(FastSqrt(16.0f), 4.0f);
    EXPECT_NEAR(FastInvSqrt(4.0f), 0.5f, 1e-6f);
    EXPECT_EQ(LightFalloffTable[4095], 0.0f) << "b = 1 is the edge of the light";
    EXPECT_NEAR(LightFalloffTable[0], 63.95f, 0.01f);
    for (int32_t Byte = 0; Byte < 4; Byte++)
        EXPECT_EQ((ShadowFilterTable[127][1] >> (8 * Byte)) & 0xFF, 114u) << "144 x 255 / 320";
    for (int32_t Pattern = 0; Pattern < 128; Pattern++)
        EXPECT_EQ(ShadowFilterTable[Pattern][3], 0u) << Pattern;
    for (int32_t x = 0; x < 128; x++)
    {
        EXPECT_EQ(FogBlendTable[0][x], x);
        EXPECT_EQ(FogBlendTable[127][x], 0);
    }
}

TEST(LightTables, EveryTableEqualsTheNumpyRecomputation)
{
    BuildTables();
    FFileTestFolder Dir;
    const std::filesystem::path File = Dir.Path() / "tables.bin";
    {
        std::ofstream Out(File, std::ios::binary);
        auto Write = [&Out](const auto& Table) { Out.write(reinterpret_cast<const char*>(&Table), sizeof(Table)); };
        Write(LightSqrtTable);
        Write(LightInvSqrtMantissa);
        Write(LightInvSqrtExponent);
        Write(LightFalloffTable);
        Write(ShadowFilterTable);
        Write(FogBlendTable);
    }
    EXPECT_EQ(RunTool("light_oracle.py", "tables \"" + File.string() + "\""), "");
}
