// The start-up's decisions over made-up device reports: the device choice and its skips, the
// loader's version, samples a pixel, anisotropic filtering and the samplers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Device/VoVulkanChoices.h"
#include "FileTestSupport.h"

namespace
{
// Builds a candidate that passes the checks tried here, so a test can spoil one field and put the
// outcome down to it.
FVulkanCandidate Drawing(const char* Name, VkPhysicalDeviceType Type, bool RayTracing = false)
{
    FVulkanCandidate Candidate;
    Candidate.Name = Name;
    Candidate.Type = Type;
    Candidate.ApiVersion = VK_MAKE_API_VERSION(0, 1, 3, 230);
    Candidate.DynamicRenderingAndSync2 = true;
    Candidate.Swapchain = true;
    Candidate.DrawingFamily = 0;
    Candidate.RayTracing = RayTracing;
    return Candidate;
}

struct FChoiceCase
{
    const char* Name;
    std::vector<FVulkanCandidate> Candidates;
    bool WantRayTracing;
    // Index into Candidates, or -1 when no device is picked.
    int32_t Chosen;
};
}

TEST(VulkanChoice, TheHighestScoreWinsAndTiesKeepTheFirst)
{
    // Wanted ray tracing adds less than the step from integrated to discrete, so 5 loses to 6, yet
    // it decides between two discrete devices. With the wish off, that same pair ties again and
    // the choice goes back from 1 to 0.
    const FChoiceCase Cases[] = {
        {"two discrete: the first", {Drawing("A", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU), Drawing("B", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU)}, false, 0},
        {"discrete after integrated", {Drawing("A", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU), Drawing("B", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU)}, false, 1},
        {"integrated over CPU", {Drawing("A", VK_PHYSICAL_DEVICE_TYPE_CPU), Drawing("B", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU)}, false, 1},
        {"virtual over CPU", {Drawing("A", VK_PHYSICAL_DEVICE_TYPE_CPU), Drawing("B", VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU)}, false, 1},
        {"a CPU alone", {Drawing("A", VK_PHYSICAL_DEVICE_TYPE_CPU)}, false, 0},
        {"integrated ray tracing (5) loses to discrete (6)", {Drawing("A", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, true), Drawing("B", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU)}, true, 1},
        {"ray tracing breaks a tie", {Drawing("A", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU), Drawing("B", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, true)}, true, 1},
        {"ray tracing not wanted counts nothing", {Drawing("A", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU), Drawing("B", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, true)}, false, 0},
        {"none", {}, false, -1},
    };
    for (const FChoiceCase& Case : Cases)
    {
        FVulkanChoice Choice;
        // Only the index counts here, so the log lines that LogTextsOf returns are dropped; the
        // next test compares them.
        LogTextsOf([&] { Choice = ChooseVulkanDevice(Case.Candidates.data(), int32_t(Case.Candidates.size()), Case.WantRayTracing); });
        EXPECT_EQ(Choice.Index, Case.Chosen) << Case.Name;
    }
}

TEST(VulkanChoice, EachDeviceIsLoggedWithItsScoreOrWhyItIsSkipped)
{
    // The first four candidates each fail a single requirement, so each logged reason belongs to
    // one field. A skipped device gets no score, however good its type.
    FVulkanCandidate Old = Drawing("Old", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
    Old.ApiVersion = VK_MAKE_API_VERSION(0, 1, 2, 198);
    FVulkanCandidate Plain = Drawing("Plain", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
    Plain.DynamicRenderingAndSync2 = false;
    FVulkanCandidate Headless = Drawing("Headless", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU);
    Headless.Swapchain = false;
    // Its only graphics family can't present; a family that presents without graphics doesn't count.
    FVulkanCandidate Blind = Drawing("Blind", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU);
    Blind.DrawingFamily = -1;
    // Ray tracing lifts this CPU to a score of 1, still below the 2 of Other, which therefore wins
    // from a later place.
    FVulkanCandidate Second = Drawing("Second", VK_PHYSICAL_DEVICE_TYPE_CPU, true);
    Second.DrawingFamily = 2;
    const std::vector<FVulkanCandidate> Candidates = {Old, Plain, Headless, Blind, Second,
                                                      Drawing("Other", VK_PHYSICAL_DEVICE_TYPE_OTHER)};
    FVulkanChoice Choice;
    const std::vector<std::string> Texts =
        LogTextsOf([&] { Choice = ChooseVulkanDevice(Candidates.data(), int32_t(Candidates.size()), true); });
    // The whole list is compared, so an extra line, a missing one or another order fails too.
    // Device numbers are positions in the candidate list, skipped devices included.
    EXPECT_EQ(Texts, (std::vector<std::string>{
                         "Vulkan: device 0, Old (discrete, Vulkan 1.2): not Vulkan 1.3",
                         "Vulkan: device 1, Plain (discrete, Vulkan 1.3): no dynamic rendering or synchronization2",
                         "Vulkan: device 2, Headless (integrated, Vulkan 1.3): no swapchain",
                         "Vulkan: device 3, Blind (discrete, Vulkan 1.3): can't draw on the window",
                         "Vulkan: device 4, Second (CPU, Vulkan 1.3): can draw, score 1",
                         "Vulkan: device 5, Other (other, Vulkan 1.3): can draw, score 2",
                     }));
    EXPECT_EQ(Choice.Index, 5);
    EXPECT_EQ(Choice.Family, 0u);
    // Second is offered alone because its family, 2, differs from the helper's 0: the choice has
    // to carry the family of the device it picked.
    const std::vector<FVulkanCandidate> Only = {Second};
    EXPECT_EQ(ChooseVulkanDevice(Only.data(), 1, true).Family, 2u);
}

TEST(VulkanChoice, ALoaderBelow13IsRefusedWithItsVersion)
{
    bool Enough = true;
    EXPECT_EQ(LogTextsOf([&] { Enough = VulkanInstanceVersionEnough(VK_MAKE_API_VERSION(0, 1, 2, 189)); }),
              std::vector<std::string>{"Vulkan: version 1.2, and 1.3 is needed"});
    EXPECT_FALSE(Enough);
    // A version of 0 is reported as 1.0, although its packed major number is 0.
    EXPECT_EQ(LogTextsOf([&] { Enough = VulkanInstanceVersionEnough(0); }),
              std::vector<std::string>{"Vulkan: version 1.0, and 1.3 is needed"});
    EXPECT_FALSE(Enough);
    EXPECT_TRUE(LogTextsOf([&] { Enough = VulkanInstanceVersionEnough(VK_MAKE_API_VERSION(0, 1, 3, 0)); }).empty());
    EXPECT_TRUE(Enough);
    // 2.0 passes although its minor number is below 3, so the minor number can't be compared on
    // its own.
    EXPECT_TRUE(VulkanInstanceVersionEnough(VK_MAKE_API_VERSION(0, 2, 0, 0)));
}

TEST(VulkanChoice, SamplesAreTheLargestPowerOfTwoBothTargetsOffer)
{
    const VkSampleCountFlags Wide = VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_2_BIT | VK_SAMPLE_COUNT_4_BIT |
                                    VK_SAMPLE_COUNT_8_BIT;
    const VkSampleCountFlags Lavapipe = VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT;
    // Option is an upper bound: 6 gives 4, and where a count isn't offered the next lower one is
    // taken, so on Lavapipe 2 gives 1 and 8 gives 4. Both masks must hold the count, hence 4 for
    // Wide with Lavapipe. Options of 0 or less give 1, and 1000 comes down to 64.
    const struct
    {
        int32_t Option;
        VkSampleCountFlags Color, Depth;
        int32_t Samples;
    } Cases[] = {
        {6, Wide, Wide, 4},         {0, Wide, Wide, 1},       {1, Wide, Wide, 1},
        {2, Lavapipe, Lavapipe, 1}, {8, Lavapipe, Lavapipe, 4}, {8, Wide, Lavapipe, 4},
        {-3, Wide, Wide, 1},        {1000, VK_SAMPLE_COUNT_64_BIT, VK_SAMPLE_COUNT_64_BIT, 64},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(ChooseVulkanSamples(Case.Option, Case.Color, Case.Depth), Case.Samples) << Case.Option;
}

// The smaller of the option and the device's limit wins: 16 on a limit of 8 gives 8, and 4 on a
// limit of 16 stays 4. Without the feature even 16 gives 0, the value that also switches
// anisotropy off in VulkanSamplerInfo.
TEST(VulkanChoice, AnisotropyIsOffBelowTwoAndCutToTheDevice)
{
    EXPECT_EQ(ChooseVulkanAnisotropy(true, 1, 16.0f), 0.0f);
    EXPECT_EQ(ChooseVulkanAnisotropy(true, 0, 16.0f), 0.0f);
    EXPECT_EQ(ChooseVulkanAnisotropy(true, 16, 8.0f), 8.0f);
    EXPECT_EQ(ChooseVulkanAnisotropy(true, 4, 16.0f), 4.0f);
    EXPECT_EQ(ChooseVulkanAnisotropy(false, 16, 16.0f), 0.0f);
}

TEST(VulkanChoice, SamplerKChoosesFilterMipsAndAnisotropy)
{
    // K works as two bits: bit 0 picks nearest filtering and drops anisotropy, bit 1 opens the
    // mips through MaxLod. K = 3 sets both, so it is nearest, without anisotropy, and has a MaxLod
    // of 1000.
    const struct
    {
        int32_t K;
        VkFilter Filter;
        bool Anisotropic;
        float MaxLod;
    } Cases[] = {
        {0, VK_FILTER_LINEAR, true, 0.0f},
        {1, VK_FILTER_NEAREST, false, 0.0f},
        {2, VK_FILTER_LINEAR, true, 1000.0f},
        {3, VK_FILTER_NEAREST, false, 1000.0f},
    };
    for (const auto& Case : Cases)
    {
        const VkSamplerCreateInfo Info = VulkanSamplerInfo(Case.K, false, 8.0f);
        EXPECT_EQ(Info.magFilter, Case.Filter) << Case.K;
        EXPECT_EQ(Info.minFilter, Case.Filter) << Case.K;
        EXPECT_EQ(Info.anisotropyEnable, Case.Anisotropic ? VK_TRUE : VK_FALSE) << Case.K;
        EXPECT_EQ(Info.maxAnisotropy, Case.Anisotropic ? 8.0f : 1.0f) << Case.K;
        EXPECT_EQ(Info.minLod, 0.0f) << Case.K;
        EXPECT_EQ(Info.maxLod, Case.MaxLod) << Case.K;
        EXPECT_EQ(Info.mipLodBias, -0.5f) << Case.K;
        EXPECT_EQ(Info.addressModeU, VK_SAMPLER_ADDRESS_MODE_REPEAT) << Case.K;
        EXPECT_EQ(Info.mipmapMode, VK_SAMPLER_MIPMAP_MODE_NEAREST) << Case.K;
        EXPECT_FALSE(Info.compareEnable || Info.unnormalizedCoordinates) << Case.K;
    }
    EXPECT_EQ(VulkanSamplerInfo(2, true, 0.0f).mipmapMode, VK_SAMPLER_MIPMAP_MODE_LINEAR);
    // K = 0 is anisotropic in the table above, but a level of 0 overrides that.
    EXPECT_EQ(VulkanSamplerInfo(0, true, 0.0f).anisotropyEnable, VK_FALSE);
    const VkSamplerCreateInfo Present = VulkanPresentSamplerInfo();
    EXPECT_EQ(Present.magFilter, VK_FILTER_LINEAR);
    // Clamping keeps linear filtering at the image's border from mixing in texels of the opposite
    // side, as repeat would.
    EXPECT_EQ(Present.addressModeV, VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE);
    EXPECT_EQ(Present.maxLod, 0.0f);
    EXPECT_EQ(Present.anisotropyEnable, VK_FALSE);
}
