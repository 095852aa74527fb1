// The Direct3D 12 device's decisions that need no device: the pipeline key and blend tables, the
// adapter choice, samples and anisotropy, the samplers and root signatures, the shader-resource
// slots, the upload memory, the texture heaps, the swap chain check and the letterbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "Choices/VoD3D12Choices.h"
#include "VoHardwareRenderDevice.h"

namespace
{
// Sets just the four members that the pipeline key is built from; the rest of the state is
// value-initialised.
FHardwareState StateOf(uint32_t Bits, uint32_t DepthWrite, uint32_t Compare, uint32_t Bias)
{
    FHardwareState State = {};
    State.PipelineBits = Bits;
    State.DepthWrite = DepthWrite;
    State.DepthCompare = Compare;
    State.DepthBias = Bias;
    return State;
}
}

// The key holds the pipeline bits in bits 0 to 7, depth write in bit 8, the comparison in bits 9
// to 11 and the bias from bit 12. Blending with depth write, DEPTH_LessEqual and bias 5 gives 0x2
// + 0x100 + 0x600 + 0x5000 = 0x5702.
TEST(D3D12Choices, PipelineKeyPacksTheStateAndClampsTheBias)
{
    struct FCase
    {
        FHardwareState State;
        uint32_t Key;
        // Direct3D numbers its comparisons from 1, so the expected value is one above the one
        // packed in the key: DEPTH_LessEqual is 3 in the key and 4 here.
        uint32_t Comparison; // Direct3D 12's
        int32_t Bias;
    };
    // A bias of 200 is held at 31, the most that five bits can carry, rather than cut to its low
    // bits, which would give 8.
    const FCase Cases[] = {
        {StateOf(0, 0, DEPTH_Never, 0), 0x0, 1, 0},
        {StateOf(0xFF, 1, DEPTH_Always, 31), 0xFF | 0x100 | (7u << 9) | (31u << 12), 8, 31},
        {StateOf(PipelineBits::Blending, 1, DEPTH_LessEqual, 5), 0x2 | 0x100 | (3u << 9) | (5u << 12), 4, 5},
        {StateOf(PipelineBits::Lines, 0, DEPTH_Less, 200), 0x1 | (1u << 9) | (31u << 12), 2, 31},
        // The traced bit (0x100 of the state) never reaches a Direct3D key.
        {StateOf(PipelineBits::Traced | 0x3, 0, DEPTH_GreaterEqual, 0), 0x3 | (6u << 9), 7, 0},
    };
    for (const FCase& Case : Cases)
    {
        // Comparison and bias are read back from the key alone, so the key must keep all that is
        // needed to build the pipeline later.
        const uint32_t Key = D3D12PipelineKey(Case.State);
        EXPECT_EQ(Key, Case.Key);
        EXPECT_EQ(D3D12ComparisonOf(Key), Case.Comparison) << Key;
        EXPECT_EQ(D3D12DepthBiasOf(Key), Case.Bias) << Key;
    }
}

TEST(D3D12Choices, BlendTablesGiveColourAndAlphaFactors)
{
    using B = ED3D12Blend;
    const B Colour[8] = {B::Zero, B::One, B::SourceColor, B::InverseSourceColor, B::SourceAlpha,
                         B::InverseSourceAlpha, B::DestinationColor, B::None};
    // Alpha differs from colour at codes 2, 3 and 6, where the colour factor gives way to its
    // alpha counterpart. Direct3D 12 does not accept colour factors in the alpha part of a blend.
    const B Alpha[8] = {B::Zero, B::One, B::SourceAlpha, B::InverseSourceAlpha, B::SourceAlpha,
                        B::InverseSourceAlpha, B::DestinationAlpha, B::None};
    for (uint32_t Code = 0; Code < 8; Code++)
    {
        EXPECT_EQ(D3D12ColorFactor(Code), Colour[Code]) << Code;
        EXPECT_EQ(D3D12AlphaFactor(Code), Alpha[Code]) << Code;
    }
    // The platform's numbers, which the Direct3D half also checks against its header.
    EXPECT_EQ(static_cast<uint32_t>(B::DestinationColor), 9u);
    // Direct3D's own blend factors start at 1, so 0 cannot be mistaken for one of them.
    EXPECT_EQ(static_cast<uint32_t>(B::None), 0u);

    // The key carries one code for the source and one for the destination. Each is looked up in
    // both tables, so the source code here gives DestinationColor for colour and DestinationAlpha
    // for alpha.
    const uint32_t Key = PipelineBits::Blending | (uint32_t(BLEND_DestinationColor) << PipelineBits::SourceShift) |
                         (uint32_t(BLEND_SourceColor) << PipelineBits::DestinationShift);
    const FD3D12Blend Blend = D3D12BlendOf(Key);
    EXPECT_TRUE(Blend.Enable);
    EXPECT_EQ(Blend.SourceColor, B::DestinationColor);
    EXPECT_EQ(Blend.DestinationColor, B::SourceColor);
    EXPECT_EQ(Blend.SourceAlpha, B::DestinationAlpha);
    EXPECT_EQ(Blend.DestinationAlpha, B::SourceAlpha);
    // The factor codes are still in the key here; the Blending bit alone decides whether blending
    // is on.
    EXPECT_FALSE(D3D12BlendOf(Key & ~PipelineBits::Blending).Enable);
}

namespace
{
FD3D12AdapterReport Adapter(const char* Name, bool Software)
{
    // The memory is in bytes: 8192 << 20 is 2 to the power 33, which needs the 64-bit literal. The
    // log lines turn it back into 8192 MB and print both ids in hexadecimal.
    return {Name, Software, 0x10de, 0x2204, 8192ull << 20};
}

struct FAdapterRun
{
    int32_t Chosen;
    std::vector<int32_t> Tried;
    std::vector<std::string> Lines;
};

// Making lists the adapter indexes for which making a device succeeds. The first callback records
// each index it is asked about before answering, so Tried shows the order of the search; the
// second collects the log lines.
FAdapterRun ChooseAmong(const std::vector<FD3D12AdapterReport>& Adapters, const std::vector<int32_t>& Making)
{
    FAdapterRun Run;
    Run.Chosen = ChooseD3D12Adapter(
        Adapters,
        [&](int32_t Index) {
            Run.Tried.push_back(Index);
            return std::find(Making.begin(), Making.end(), Index) != Making.end();
        },
        [&](const std::string& Line) { Run.Lines.push_back(Line); });
    return Run;
}
}

TEST(D3D12Choices, AdaptersHardwareFirstThenSoftware)
{
    const std::vector<FD3D12AdapterReport> Adapters = {Adapter("Basic Render", true), Adapter("Old GPU", false),
                                                       Adapter("New GPU", false)};
    // A hardware adapter that makes a device wins over an earlier software one.
    FAdapterRun Run = ChooseAmong(Adapters, {0, 2});
    EXPECT_EQ(Run.Chosen, 2);
    // Adapter 0 could make a device but is not asked: hardware adapter 1 fails, 2 succeeds and the
    // search ends there. The log has one line for each adapter tried.
    EXPECT_EQ(Run.Tried, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(Run.Lines, (std::vector<std::string>{
                             "Direct3D 12: Old GPU, vendor 10de device 2204, 8192 MB of video memory: no feature level 11.0",
                             "Direct3D 12: New GPU, vendor 10de device 2204, 8192 MB of video memory: chosen"}));

    // Hardware lacking 11.0: one line for it, then the software adapter.
    Run = ChooseAmong({Adapter("Old GPU", false), Adapter("Basic Render", true)}, {1});
    EXPECT_EQ(Run.Chosen, 1);
    EXPECT_EQ(Run.Lines, (std::vector<std::string>{
                             "Direct3D 12: Old GPU, vendor 10de device 2204, 8192 MB of video memory: no feature level 11.0",
                             "Direct3D 12: Basic Render (software), vendor 10de device 2204, 8192 MB of video memory: chosen"}));

    // The only adapter lacks 11.0.
    Run = ChooseAmong({Adapter("Old GPU", false)}, {});
    // A result of -1 means that no adapter will do, and an empty list gives the same.
    EXPECT_EQ(Run.Chosen, -1);
    EXPECT_EQ(Run.Lines.size(), 1u);
    EXPECT_EQ(ChooseAmong({}, {}).Chosen, -1);
}

TEST(D3D12Choices, SamplesAndAnisotropy)
{
    struct FCase
    {
        int32_t MultiSamples;
        std::vector<int32_t> Supported;
        int32_t Samples;
        std::vector<int32_t> Tried;
    };
    // Counts double from 2 while they stay within both the wanted number and 32, and the last
    // supported one wins. For 6 the search asks about 2 and 4 and takes 4. An unsupported count
    // does not stop it: for 8, the missing 4 is passed and 8 is taken. A wish of 1 or 0 asks
    // nothing and gives one sample.
    const FCase Cases[] = {
        {6, {2, 4, 8}, 4, {2, 4}},
        {64, {2, 4, 8, 16, 32, 64}, 32, {2, 4, 8, 16, 32}},
        {8, {2, 8}, 8, {2, 4, 8}},
        {1, {2, 4}, 1, {}},
        {0, {2}, 1, {}},
    };
    for (const FCase& Case : Cases)
    {
        std::vector<int32_t> Tried;
        const int32_t Samples = ChooseD3D12Samples(Case.MultiSamples, [&](int32_t Count) {
            Tried.push_back(Count);
            return std::find(Case.Supported.begin(), Case.Supported.end(), Count) != Case.Supported.end();
        });
        EXPECT_EQ(Samples, Case.Samples) << Case.MultiSamples;
        EXPECT_EQ(Tried, Case.Tried) << Case.MultiSamples;
    }
    // Pairs of the given and the taken value. Anything below 2 turns anisotropy off as 0, and 16,
    // Direct3D's maximum, is the upper limit.
    const int32_t Anisotropy[][2] = {{-3, 0}, {0, 0}, {1, 0}, {2, 2}, {8, 8}, {16, 16}, {40, 16}};
    for (const auto& [Given, Taken] : Anisotropy)
        EXPECT_EQ(ChooseD3D12Anisotropy(Given), Taken) << Given;
}

TEST(D3D12Choices, SamplersByPointAndMipBits)
{
    using F = ED3D12Filter;
    struct FCase
    {
        int32_t Index, Anisotropy;
        bool Trilinear;
        F Filter;
        uint32_t MaxAnisotropy;
        float MaxLevel;
    };
    // Bit 0 of the index selects point sampling and bit 1 allows mip levels; without bit 1 the
    // highest level is 0. Anisotropy replaces the linear filters, whatever Trilinear says, but
    // never point sampling: index 1 with anisotropy 8 stays Point with a maximum of 0. Where
    // anisotropy is not used, Trilinear picks linear blending between levels.
    const FCase Cases[] = {
        {0, 0, false, F::LinearMipPoint, 0, 0.0f},
        {0, 0, true, F::Linear, 0, 0.0f},
        {0, 8, true, F::Anisotropic, 8, 0.0f},
        {1, 8, false, F::Point, 0, 0.0f},
        {1, 0, true, F::PointMipLinear, 0, 0.0f},
        {2, 16, false, F::Anisotropic, 16, D3D12_NO_MAX_LOD},
        {2, 0, true, F::Linear, 0, D3D12_NO_MAX_LOD},
        {3, 16, false, F::Point, 0, D3D12_NO_MAX_LOD},
        {3, 0, true, F::PointMipLinear, 0, D3D12_NO_MAX_LOD},
    };
    for (const FCase& Case : Cases)
    {
        const FD3D12SamplerDescription Sampler = D3D12SamplerAt(Case.Index, Case.Anisotropy, Case.Trilinear);
        SCOPED_TRACE(Case.Index);
        EXPECT_EQ(Sampler.Filter, Case.Filter);
        EXPECT_EQ(Sampler.MaxAnisotropy, Case.MaxAnisotropy);
        EXPECT_EQ(Sampler.MaxLevel, Case.MaxLevel);
        // Bias and lowest level are the same for all the cases, whichever filter is chosen.
        EXPECT_EQ(Sampler.MipBias, -0.5f);
        EXPECT_EQ(Sampler.MinLevel, 0.0f);
    }
    EXPECT_EQ(D3D12_NO_MAX_LOD, std::numeric_limits<float>::max());
}

TEST(D3D12Choices, RootSignatures)
{
    const FD3D12RootSignature Main = D3D12MainRootSignature();
    // The size is asserted, not just expected, because the lines below index the parameters.
    // Direct3D binds root parameters by their position, so a change of order here has to be
    // matched by the code that sets them.
    ASSERT_EQ(Main.Parameters.size(), 5u);
    EXPECT_EQ(Main.Parameters[0].Kind, ED3D12ParameterKind::Constants);
    EXPECT_EQ(Main.Parameters[0].Constants, 12u);
    EXPECT_EQ(Main.Parameters[0].Register, 0u);
    EXPECT_EQ(Main.Parameters[0].Visibility, D3D12_VISIBLE_ALL);
    const ED3D12ParameterKind Tables[4] = {ED3D12ParameterKind::ShaderResource, ED3D12ParameterKind::Sampler,
                                           ED3D12ParameterKind::ShaderResource, ED3D12ParameterKind::Sampler};
    for (size_t i = 1; i < 5; i++)
    {
        EXPECT_EQ(Main.Parameters[i].Kind, Tables[i - 1]) << i;
        // Textures and samplers count their registers separately, so the pairs share a number:
        // parameters 1 and 2 use register 0, parameters 3 and 4 use register 1.
        EXPECT_EQ(Main.Parameters[i].Register, (i - 1) / 2) << i;
        EXPECT_EQ(Main.Parameters[i].Visibility, D3D12_VISIBLE_PIXEL) << i;
    }
    EXPECT_EQ(Main.Flags, D3D12_ALLOW_INPUT_LAYOUT);
    EXPECT_FALSE(Main.PresentSampler);

    const FD3D12RootSignature Present = D3D12PresentRootSignature();
    ASSERT_EQ(Present.Parameters.size(), 2u);
    EXPECT_EQ(Present.Parameters[0].Kind, ED3D12ParameterKind::Constants);
    EXPECT_EQ(Present.Parameters[0].Constants, 1u);
    EXPECT_EQ(Present.Parameters[0].Visibility, D3D12_VISIBLE_PIXEL);
    EXPECT_EQ(Present.Parameters[1].Kind, ED3D12ParameterKind::ShaderResource);
    EXPECT_TRUE(Present.PresentSampler);
    // Without the input layout flag, a pipeline using this signature cannot take vertices through
    // an input layout.
    EXPECT_EQ(Present.Flags, 0u);
}

TEST(D3D12Choices, ShaderResourceSlotsReuseTheLastFreedFirst)
{
    FD3D12SlotList Slots;
    EXPECT_EQ(Slots.Take(), 0);
    EXPECT_EQ(Slots.Take(), 1);
    EXPECT_EQ(Slots.Take(), 2);
    // Freed slots form a stack: after 0 and then 2 are given back, 2 comes out first, then 0. Only
    // when the stack is empty does a new number, 3, follow.
    Slots.Give(0);
    Slots.Give(2);
    EXPECT_EQ(Slots.Take(), 2);
    EXPECT_EQ(Slots.Take(), 0);
    EXPECT_EQ(Slots.Take(), 3);
    // No freed slot is left at this point, so each Take uses a new number and the loop is sure to
    // end.
    while (Slots.NextNew() < FD3D12SlotList::SLOT_COUNT)
        Slots.Take();
    EXPECT_EQ(Slots.Take(), -1) << "slot 65536 does not exist";
    Slots.Give(7);
    EXPECT_EQ(Slots.Take(), 7) << "a freed slot serves even when the heap is full";
    // Clear restarts the numbering at 0 although thousands of slots were not given back, so slot
    // numbers taken earlier must not be used after it.
    Slots.Clear();
    EXPECT_EQ(Slots.Take(), 0);
    EXPECT_EQ(Slots.FreeCount(), 0u);
}

TEST(D3D12Choices, UploadSpaceSkipsPassedBuffersUntilTheFrameWait)
{
    constexpr uint64_t MB = 1u << 20;
    FD3D12UploadSpace Space;
    EXPECT_EQ(Space.Place(100, 16).Buffer, -1) << "no buffer yet";
    // A request up to 4 MB gets a 4 MB buffer; a single byte more already gives 8 MB.
    EXPECT_EQ(FD3D12UploadSpace::NewBufferSize(100), 4 * MB);
    EXPECT_EQ(FD3D12UploadSpace::NewBufferSize(4 * MB), 4 * MB);
    EXPECT_EQ(FD3D12UploadSpace::NewBufferSize(4 * MB + 1), 8 * MB);
    // AddBuffer also places the request that caused it, at offset 0, so no second call to Place is
    // needed and the next free byte is 100.
    FD3D12UploadSpace::FPlace Place = Space.AddBuffer(4 * MB, 100);
    EXPECT_EQ(Place.Buffer, 0);
    EXPECT_EQ(Place.Offset, 0u);
    Place = Space.Place(10, 16);
    EXPECT_EQ(Place.Buffer, 0);
    EXPECT_EQ(Place.Offset, 112u) << "100 rounded up to 16";
    // Too big for buffer 0: a new one, and buffer 0 is passed over from now on.
    EXPECT_EQ(Space.Place(4 * MB - 100, 4).Buffer, -1);
    Place = Space.AddBuffer(FD3D12UploadSpace::NewBufferSize(4 * MB - 100), 4 * MB - 100);
    EXPECT_EQ(Place.Buffer, 1);
    EXPECT_EQ(Space.FirstCandidate(), 1);
    Place = Space.Place(16, 16);
    EXPECT_EQ(Place.Buffer, 1) << "buffer 0 still has room but was passed over";
    // Buffer 1 is filled up to 4 MB - 100, and rounding that up to a multiple of 16 gives 4 MB -
    // 96.
    EXPECT_EQ(Place.Offset, 4 * MB - 96);
    // Reset empties the buffers without dropping them: the count stays 2 and offsets start again
    // at 0. It belongs after the frame wait, since new data would otherwise overwrite what the GPU
    // is still reading.
    Space.Reset();
    EXPECT_EQ(Space.FirstCandidate(), 0);
    Place = Space.Place(16, 16);
    EXPECT_EQ(Place.Buffer, 0);
    EXPECT_EQ(Place.Offset, 0u);
    EXPECT_EQ(Space.Count(), 2);
}

TEST(D3D12Choices, TextureHeapsFillTheLastAndGoAtZeroLive)
{
    constexpr uint64_t MB = 1u << 20;
    // A null heap means that there is none yet. The answer is then a new heap of at least 64 MB.
    FD3D12HeapPlace Place = PlaceD3D12Texture(nullptr, 1000, 4096);
    EXPECT_TRUE(Place.NewHeap);
    EXPECT_EQ(Place.NewHeapSize, 64 * MB);
    FD3D12HeapSpace Heap{Place.NewHeapSize};
    // Placing only works out a position; the heap changes when the space is taken. Leaving this
    // call out would give the next texture the same offset.
    TakeD3D12HeapSpace(Heap, Place.Offset, 1000);
    Place = PlaceD3D12Texture(&Heap, 5000, 4096);
    EXPECT_FALSE(Place.NewHeap);
    EXPECT_EQ(Place.Offset, 4096u);
    TakeD3D12HeapSpace(Heap, Place.Offset, 5000);
    // The first texture ends at 1000, the second starts at the next multiple of 4096, and 4096 +
    // 5000 = 9096.
    EXPECT_EQ(Heap.Used, 9096u);
    EXPECT_EQ(Heap.Live, 2);
    // The aligned offset plus the size just fits; one byte more does not.
    Place = PlaceD3D12Texture(&Heap, 64 * MB - 12288, 4096);
    EXPECT_FALSE(Place.NewHeap);
    // 9096 rounds up to 12288, and adding 64 MB - 12288 ends exactly at the heap's size. The space
    // is not taken, so the next call starts from the same state.
    EXPECT_EQ(Place.Offset, 12288u);
    Place = PlaceD3D12Texture(&Heap, 64 * MB - 12287, 4096);
    EXPECT_TRUE(Place.NewHeap);
    Place = PlaceD3D12Texture(&Heap, 100 * MB, 65536);
    EXPECT_TRUE(Place.NewHeap);
    EXPECT_EQ(Place.NewHeapSize, 100 * MB) << "a texture larger than 64 MB gets a heap of its size";
    // Two textures are live. The first leaving returns false and the second true, which tells the
    // caller that the heap is now empty.
    EXPECT_FALSE(LeaveD3D12HeapSpace(Heap));
    EXPECT_TRUE(LeaveD3D12HeapSpace(Heap));
}

TEST(D3D12Choices, SwapChainStepAndLetterbox)
{
    using S = ED3D12SwapChainStep;
    EXPECT_EQ(D3D12SwapChainStep(true, 640, 480, 0, 0), S::Skip) << "a minimised window presents nothing";
    // One zero dimension is enough to skip, and this holds with or without a swap chain.
    EXPECT_EQ(D3D12SwapChainStep(false, 0, 0, 640, 0), S::Skip);
    EXPECT_EQ(D3D12SwapChainStep(true, 640, 480, 640, 480), S::Use);
    EXPECT_EQ(D3D12SwapChainStep(true, 640, 480, 800, 600), S::Remake);
    EXPECT_EQ(D3D12SwapChainStep(false, 0, 0, 640, 480), S::Remake);

    struct FCase
    {
        int32_t SwapW, SwapH, FrameW, FrameH;
        FD3D12Letterbox Box;
    };
    // The scale is the smaller of the two size ratios, and an offset is half the space left over,
    // less 0.5, rounded to the nearest even number on a tie. For 800 x 600 and a 640 x 400 frame
    // the ratios are 1.25 and 1.5, so the box is 800 x 500 and Y is 50 - 0.5 = 49.5, rounded to
    // 50.
    const FCase Cases[] = {
        {640, 480, 640, 480, {0, 0, 640, 480}},                 // same size: X = round(-0.5) = -0 (even)
        {1280, 480, 640, 480, {320, 0, 640, 480}},              // bars left and right: 319.5 rounds to 320
        {640, 960, 640, 480, {0, 240, 640, 480}},               // bars above and below
        {800, 600, 640, 400, {0, 50, 800, 500}},                // scale 1.25 by the width; 49.5 rounds to 50
        {641, 480, 640, 480, {0, 0, 640, 480}},                 // 0.0 after the half: 0
        {643, 480, 640, 480, {1, 0, 640, 480}},                 // 1.0
        {645, 480, 640, 480, {2, 0, 640, 480}},                 // 2.0
        {646, 480, 640, 480, {2, 0, 640, 480}},                 // 2.5 rounds to even: 2
        {648, 480, 640, 480, {4, 0, 640, 480}},                 // 3.5 rounds to even: 4
    };
    for (const FCase& Case : Cases)
    {
        const FD3D12Letterbox Box = D3D12Letterbox(Case.SwapW, Case.SwapH, Case.FrameW, Case.FrameH);
        SCOPED_TRACE(testing::Message() << Case.SwapW << "x" << Case.SwapH);
        EXPECT_EQ(Box.X, Case.Box.X);
        EXPECT_EQ(Box.Y, Case.Box.Y);
        EXPECT_EQ(Box.Width, Case.Box.Width);
        EXPECT_EQ(Box.Height, Case.Box.Height);
    }
}

TEST(D3D12Choices, CopyPitchAndMipSizes)
{
    // Direct3D 12 wants the rows of a texture copy to start at multiples of 256 bytes, so 257
    // takes 512.
    EXPECT_EQ(D3D12RowPitch(1), 256u);
    EXPECT_EQ(D3D12RowPitch(256), 256u);
    EXPECT_EQ(D3D12RowPitch(257), 512u);
    FHardwareTexture Texture;
    Texture.Width = 256;
    Texture.Height = 8;
    uint32_t Width = 0, Height = 0;
    // Level 4 halves both sides four times: 256 becomes 16, while 8 would reach 0 and is held at
    // 1.
    D3D12MipSize(Texture, 4, Width, Height);
    EXPECT_EQ(Width, 16u);
    EXPECT_EQ(Height, 1u);
    Texture.Compressed = 1;
    D3D12MipSize(Texture, 4, Width, Height);
    EXPECT_EQ(Width, 16u);
    EXPECT_EQ(Height, 4u) << "BC1 copies whole 4 x 4 blocks";
    // At level 9 both sides have shrunk to 1, and the block size lifts them to 4.
    D3D12MipSize(Texture, 9, Width, Height);
    EXPECT_EQ(Width, 4u);
    EXPECT_EQ(Height, 4u);
}
