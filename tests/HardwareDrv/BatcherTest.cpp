// The batcher over RB: batch breaks, the state keys that PolyFlags, fog and the stages give,
// and the vertices and indices that reach the backend.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "HardwareSceneSupport.h"

namespace
{
// The blend codes of a key, or (-1, -1) when it does not blend.
std::pair<int32_t, int32_t> BlendOf(const FHardwareState& Key)
{
    if (!(Key.PipelineBits & PipelineBits::Blending))
        return {-1, -1};
    return {int32_t(Key.PipelineBits >> 2 & 7), int32_t(Key.PipelineBits >> 5 & 7)};
}

// The key that one fan drawn with PolyFlags binds.
FHardwareState KeyOfFan(URecordingBackend* Device, uint32_t PolyFlags)
{
    Device->SetBlendState(PolyFlags);
    Device->AddFan(3);
    return Device->CurrentState;
}

std::vector<uint32_t> FanIndices(uint32_t First, int32_t Count)
{
    std::vector<uint32_t> Indices;
    for (int32_t i = 0; i + 2 < Count; i++)
        Indices.insert(Indices.end(), {First, First + uint32_t(i) + 1, First + uint32_t(i) + 2});
    return Indices;
}
}

// Two fans of one state are one draw call, their indices relative to the whole batch.
HARDWARE_TEST(Batcher, TwoFansOfOneStateAreOneBatch)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Started.Lock();
    Device->SetBlendState(0);
    Device->AddFan(4);
    Device->SetBlendState(0);
    Device->AddFan(5);
    Device->Unlock(1);
    const auto Batches = Device->CallsOf("DrawBatch");
    ASSERT_EQ(Batches.size(), 1u);
    EXPECT_EQ(Device->CountOf("SetState"), 1u);
    EXPECT_EQ(Batches[0]->Args, (std::vector<double>{0}));
    EXPECT_EQ(Batches[0]->Vertices.size(), 9u);
    std::vector<uint32_t> Want = FanIndices(0, 4);
    const std::vector<uint32_t> Second = FanIndices(4, 5);
    Want.insert(Want.end(), Second.begin(), Second.end());
    EXPECT_EQ(Batches[0]->Indices, Want);
}

// A line strip between two fans breaks the batch twice: the lines bit differs.
HARDWARE_TEST(Batcher, ALineBetweenFansBreaksTheBatchTwice)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Started.Lock();
    Device->SetBlendState(0);
    Device->AddFan(3);
    Device->AddStrip(4);
    Device->AddFan(3);
    Device->Unlock(1);
    const auto Batches = Device->CallsOf("DrawBatch");
    ASSERT_EQ(Batches.size(), 3u);
    EXPECT_EQ(Batches[0]->Args[0], 0);
    EXPECT_EQ(Batches[1]->Args[0], 1);
    EXPECT_EQ(Batches[2]->Args[0], 0);
    EXPECT_EQ(Batches[1]->Indices, (std::vector<uint32_t>{0, 1, 1, 2, 2, 3}));
    EXPECT_EQ(Batches[1]->State.PipelineBits & PipelineBits::Lines, 1u);
    EXPECT_EQ(Batches[2]->Indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Device->Stats.Batches, 3);
}

// Vertices that would pass 16384 draw the pending batch first; the new ones start a batch of
// the same key, with indices from 0.
HARDWARE_TEST(Batcher, AFullBatchIsDrawnBeforeItOverflows)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Started.Lock();
    Device->SetBlendState(0);
    Device->AddFan(16000);
    Device->AddFan(384);
    EXPECT_EQ(Device->CountOf("DrawBatch"), 0u) << "exactly 16384 still fit";
    Device->AddFan(3);
    ASSERT_EQ(Device->CountOf("DrawBatch"), 1u);
    EXPECT_EQ(Device->CallsOf("DrawBatch")[0]->Vertices.size(), 16384u);
    Device->Unlock(1);
    const auto Batches = Device->CallsOf("DrawBatch");
    ASSERT_EQ(Batches.size(), 2u);
    EXPECT_EQ(Batches[1]->Indices, (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(Device->CountOf("SetState"), 1u);
    EXPECT_EQ(std::memcmp(&Batches[0]->State, &Batches[1]->State, sizeof(FHardwareState)), 0);
}

// A depth clear draws what is pending first, and only what holds indices is drawn.
HARDWARE_TEST(Batcher, ADepthClearDrawsThePendingBatchFirst)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Started.Lock();
    Device->ClearDepth(nullptr);
    Device->SetBlendState(0);
    Device->AddFan(3);
    Device->ClearDepth(nullptr);
    Device->AddFan(2); // a fan without a triangle holds no index
    Device->Unlock(1);
    EXPECT_EQ(Device->Slots(),
              (std::vector<std::string>{"BeginFrame", "ClearDepth", "SetState", "DrawBatch", "ClearDepth", "Present"}));
}

// New vertices are 76 zero bytes, also where an earlier frame's vertices lay.
HARDWARE_TEST(Batcher, NewVerticesAreZero)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Started.Lock();
    FHardwareVertex* First = Device->AddFan(3);
    std::memset(static_cast<void*>(First), 0x5A, 3 * sizeof(FHardwareVertex));
    Device->Unlock(1);
    Started.Lock();
    FHardwareVertex* Again = Device->AddFan(3);
    EXPECT_EQ(Again, First) << "the batch keeps its storage";
    const std::vector<uint8_t> Bytes(reinterpret_cast<uint8_t*>(Again), reinterpret_cast<uint8_t*>(Again + 3));
    EXPECT_EQ(Bytes, std::vector<uint8_t>(3 * 76, 0));
    Device->Unlock(1);
}

struct FBlendCase
{
    uint32_t PolyFlags;
    int32_t Source, Destination;
};

// The first of 0x1, 0x4, 0x20000000, 0x20000, 0x40, 0x10000000 that is set chooses the blend.
HARDWARE_TEST(Batcher, PolyFlagsChooseTheBlendInTheirOrder)
{
    const FBlendCase Cases[] = {
        {0x1, 0, 1},
        {0x4, 1, 3},
        {0x20000000, 0, 2},
        {0x20000, 4, 5},
        {0x40, 6, 2},
        {0x10000000, 1, 5},
        {0x1 | 0x4 | 0x40, 0, 1},
        {0x4 | 0x20000000 | 0x10000000, 1, 3},
        {0x20000000 | 0x20000, 0, 2},
        {0x20000 | 0x40 | 0x10000000, 4, 5},
        {0x40 | 0x10000000, 6, 2},
        {0x2 | 0x800, -1, -1},
        {0, -1, -1},
    };
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Started.Lock();
    for (const FBlendCase& Case : Cases)
    {
        // From a state that does not blend, so that every case changes the blend bits.
        KeyOfFan(Device, 0);
        EXPECT_EQ(BlendOf(KeyOfFan(Device, Case.PolyFlags)), std::make_pair(Case.Source, Case.Destination))
            << std::hex << Case.PolyFlags;
    }
    // 0x1 after 0x4 gives (zero, one); 0x4 again gives (one, one minus source colour) again.
    EXPECT_EQ(BlendOf(KeyOfFan(Device, 0x4)), std::make_pair(1, 3));
    EXPECT_EQ(BlendOf(KeyOfFan(Device, 0x1)), std::make_pair(0, 1));
    EXPECT_EQ(BlendOf(KeyOfFan(Device, 0x4)), std::make_pair(1, 3));
    Device->Unlock(1);
}

struct FDepthCase
{
    uint32_t PolyFlags;
    UBOOL UseVertexFog;
    uint32_t DepthWrite, VertexFog, AlphaTest;
};

// Depth writes for what does not blend, vertex fog only with the option and nothing blended
// over it, no alpha test for translucent polygons.
TEST(Batcher, DepthWritesVertexFogAndAlphaTestFollowTheFlags)
{
    const FDepthCase Cases[] = {
        {0x40000000, 0, 1, 0, 0},
        {0x40000000, 1, 1, SceneFlags::VertexFog, 0},
        {0x40000000 | 0x40, 1, 0, 0, 0},
        {0x40000000 | 0x4, 1, 0, 0, 0},
        {0x4 | 0x2, 0, 0, 0, 0},
        {0x2, 0, 1, 0, SceneFlags::AlphaTest},
        {0x20000 | 0x2, 0, 0, 0, SceneFlags::AlphaTest},
        {0x20000000, 0, 0, 0, 0},
        {0x1, 0, 1, 0, 0},
        {0x10000000, 0, 1, 0, 0},
    };
    for (const FDepthCase& Case : Cases)
    {
        RunHardware(Case.UseVertexFog ? "UseVertexFog=True\r\n" : "", [&](FFixtureGame&) {
            FStartedBackend Started;
            URecordingBackend* Device = Started.Device;
            Started.Lock();
            const FHardwareState Key = KeyOfFan(Device, Case.PolyFlags);
            EXPECT_EQ(Key.DepthWrite, Case.DepthWrite) << std::hex << Case.PolyFlags;
            EXPECT_EQ(Key.Scene.Flags & SceneFlags::VertexFog, Case.VertexFog) << std::hex << Case.PolyFlags;
            EXPECT_EQ(Key.Scene.Flags & SceneFlags::AlphaTest, Case.AlphaTest) << std::hex << Case.PolyFlags;
            Device->Unlock(1);
        });
    }
}

// With a fog end given, translucent polygons fog towards black, modulated ones take no fog,
// the others the given colour, which returns after black.
HARDWARE_TEST(Batcher, DistanceFogTurnsBlackForWhatBlends)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Started.Lock();
    EXPECT_EQ(KeyOfFan(Device, 0).Scene.Flags & SceneFlags::DistanceFog, 0u) << "no fog end given yet";
    EXPECT_EQ(Device->SetDistanceFog(1000.0f, FPlane(0.5f, 0.25f, 0.0f, 1.0f)), 1u);
    const float Given[4] = {128 / 255.0f, 64 / 255.0f, 0.0f, 1.0f};
    const float Black[4] = {0, 0, 0, 0};
    auto ExpectFog = [&](uint32_t PolyFlags, bool On, const float* Color) {
        const SceneConstants Scene = KeyOfFan(Device, PolyFlags).Scene;
        EXPECT_EQ((Scene.Flags & SceneFlags::DistanceFog) != 0, On) << std::hex << PolyFlags;
        if (!On)
            return;
        EXPECT_EQ(Scene.FogEnd, 1000.0f);
        EXPECT_EQ(Scene.FogScale, 1.0f / 1000.0f);
        for (int32_t i = 0; i < 4; i++)
            EXPECT_EQ(Scene.FogColor[i], Color[i]) << std::hex << PolyFlags << " channel " << i;
    };
    ExpectFog(0, true, Given);
    ExpectFog(0x4, true, Black);
    ExpectFog(0x20000, true, Black);
    ExpectFog(0x40, false, nullptr);
    ExpectFog(0x2, true, Given);
    ExpectFog(0x10000000, true, Black);
    ExpectFog(0x800, true, Given);
    Device->Unlock(1);
}

// A negative fog end answers 1 and changes nothing; without UseDistanceFog the answer is 0;
// a fog end of 0 turns the fog off.
HARDWARE_TEST(Batcher, SetDistanceFogAnswersWhetherItFogs)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    ASSERT_EQ(Device->SetDistanceFog(800.0f, FPlane(1, 0, 0, 1)), 1u);
    const FHardwareRenderState Before = Device->RenderState;
    const FFogInputs InputsBefore = Device->FogInputs;
    EXPECT_EQ(Device->SetDistanceFog(-1.0f, FPlane(0, 1, 0, 1)), 1u);
    EXPECT_EQ(std::memcmp(&Device->RenderState, &Before, sizeof(Before)), 0);
    EXPECT_EQ(std::memcmp(&Device->FogInputs, &InputsBefore, sizeof(InputsBefore)), 0);
    EXPECT_EQ(Device->RenderState.DistanceFog, 1u);
    EXPECT_EQ(Device->SetDistanceFog(0.0f, FPlane(1, 0, 0, 1)), 1u);
    EXPECT_EQ(Device->RenderState.DistanceFog, 0u);
    Device->UseDistanceFog = 0;
    EXPECT_EQ(Device->SetDistanceFog(500.0f, FPlane(0, 0, 1, 1)), 0u);
    EXPECT_EQ(Device->FogInputs.FogEndGiven, 0.0f);
}

// A black fog colour stays black for translucent polygons without a switch of the colour.
HARDWARE_TEST(Batcher, ABlackFogNeedsNoTurnToBlack)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    ASSERT_EQ(Device->SetDistanceFog(300.0f, FPlane(0, 0, 0, 0)), 1u);
    Device->SetBlendState(0x4);
    EXPECT_EQ(Device->FogInputs.FogToBlack, 0u);
    EXPECT_EQ(Device->RenderState.DistanceFog, 1u);
}

// SetBlendMode 1..6 sets the depth comparisons 1, 3, 2, 6, 4, 7; other types change nothing.
HARDWARE_TEST(Batcher, SetBlendModeSetsTheDepthComparison)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    const uint8_t Want[] = {1, 3, 2, 6, 4, 7};
    for (int32_t Type = 1; Type <= 6; Type++)
    {
        EXPECT_EQ(Device->SetBlendMode(Type), 1u);
        EXPECT_EQ(Device->RenderState.DepthCompare, Want[Type - 1]) << Type;
    }
    for (int32_t Type : {7, 0, -1})
    {
        EXPECT_EQ(Device->SetBlendMode(Type), 1u);
        EXPECT_EQ(Device->RenderState.DepthCompare, 7) << Type;
    }
    Started.Lock();
    EXPECT_EQ(KeyOfFan(Device, 0).DepthCompare, 7u);
    Device->Unlock(1);
}

// The key's stages, samplers and flags: textures of the stages or the white one, half-scale
// flags from the records, overbright and trace data on triangles only.
HARDWARE_TEST(Batcher, TheKeyCarriesStagesAndTheirFlags)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FHardwareTexture Half, Full;
    Half.HalfScale = 1;
    FHardwareRenderState& State = Device->RenderState;
    Started.Lock();

    FHardwareState Key = KeyOfFan(Device, 0);
    EXPECT_EQ(Key.Stage0Texture, Device->WhiteTexture);
    EXPECT_EQ(Key.Stage1Texture, Device->WhiteTexture);
    EXPECT_EQ(Key.Scene.Flags, SceneFlags::Textured);
    EXPECT_EQ(Key.Scene.ScreenScale[0], 2.0f / 640.0f);
    EXPECT_EQ(Key.Scene.ScreenScale[1], 2.0f / 480.0f);
    EXPECT_EQ(Key.DepthWrite, 1u);
    EXPECT_EQ(Key.DepthCompare, 3u);

    State.Stages[0].Texture = &Half;
    State.Stages[1].Texture = &Half;
    Key = KeyOfFan(Device, 0x800 | 0x1000000);
    EXPECT_EQ(Key.Stage0Texture, &Half);
    EXPECT_EQ(Key.Stage1Texture, &Half);
    EXPECT_EQ(Key.Stage0Sampler, 3u);
    EXPECT_EQ(Key.Stage1Sampler, 2u);
    EXPECT_EQ(Key.Scene.Flags, SceneFlags::Textured | SceneFlags::SecondStage | SceneFlags::Stage0HalfScale |
                                   SceneFlags::Stage1HalfScale);

    State.Stages[1].Texture = &Full;
    State.Stages[1].MipMapped = 0;
    Key = KeyOfFan(Device, 0x1000000);
    EXPECT_EQ(Key.Stage1Sampler, 0u);
    EXPECT_EQ(Key.Stage0Sampler, 2u);
    EXPECT_EQ(Key.Scene.Flags, SceneFlags::Textured | SceneFlags::SecondStage | SceneFlags::Stage0HalfScale);

    State.TextureMode = TEXMODE_Detail;
    EXPECT_EQ(KeyOfFan(Device, 0).Scene.Flags, SceneFlags::Textured | SceneFlags::DetailPass |
                                                   SceneFlags::Stage0HalfScale);
    State.TextureMode = TEXMODE_Untextured;
    Key = KeyOfFan(Device, 0x1000000);
    EXPECT_EQ(Key.Scene.Flags, 0u);
    EXPECT_EQ(Key.Stage0Texture, Device->WhiteTexture);
    EXPECT_EQ(Key.Stage0Sampler, 0u);
    State.TextureMode = TEXMODE_Textured;

    Device->OverbrightPolygon = 1;
    Device->TraceData = 0x123456789ABCull;
    Device->TraceFlag = SceneFlags::PolygonTrace;
    Device->RayTracedAO = 1;
    Key = KeyOfFan(Device, 0);
    EXPECT_EQ(Key.Scene.Flags & 0x13C0u, SceneFlags::Overbright | SceneFlags::PolygonTrace | SceneFlags::TraceAO);
    EXPECT_EQ(Key.PipelineBits & PipelineBits::Traced, PipelineBits::Traced);
    EXPECT_EQ(Key.Scene.TraceData[0], 0x56789ABCu);
    EXPECT_EQ(Key.Scene.TraceData[1], 0x1234u);
    Device->AddStrip(2);
    Key = Device->CurrentState;
    EXPECT_EQ(Key.Scene.Flags & 0x13C0u, 0u) << "lines carry neither";
    EXPECT_EQ(Key.PipelineBits, PipelineBits::Lines);
    EXPECT_EQ(Key.Scene.TraceData[0] | Key.Scene.TraceData[1], 0u);
    Device->OverbrightPolygon = 0;
    Device->TraceData = 0;
    State.Stages[0].Texture = nullptr;
    State.Stages[1].Texture = nullptr;
    Device->Unlock(1);
}

// A state bound again after Lock is the same 88 bytes: keys compare equal whatever came before.
HARDWARE_TEST(Batcher, EqualStatesGiveEqualKeys)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Device->SetDistanceFog(700.0f, FPlane(0.2f, 0.4f, 0.6f, 1.0f));
    for (int32_t Frame = 0; Frame < 2; Frame++)
    {
        Started.Lock();
        KeyOfFan(Device, Frame ? 0x4 : 0x40);
        KeyOfFan(Device, 0x2);
        Device->Unlock(1);
    }
    const auto Keys = Device->CallsOf("SetState");
    ASSERT_EQ(Keys.size(), 4u);
    EXPECT_NE(std::memcmp(&Keys[0]->State, &Keys[2]->State, sizeof(FHardwareState)), 0);
    EXPECT_EQ(std::memcmp(&Keys[1]->State, &Keys[3]->State, sizeof(FHardwareState)), 0);
}
