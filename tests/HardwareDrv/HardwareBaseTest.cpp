// The hardware base over RB: its options, start and end, resolution changes, frames, flushes
// and the texture records' way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "HardwareSceneSupport.h"
#include "VoProp.h"

namespace
{
const FPlane NEUTRAL_SCALE(0.5f, 0.5f, 0.5f, 0.0f);
const FPlane NO_PLANE(0, 0, 0, 0);

// The event of the first log line equal to Text, or NAME_None when there is none.
int32_t EventOfLine(const FFixtureGame& Game, const std::string& Text)
{
    const auto& Texts = Game.Run.Log.Texts;
    const auto Found = std::find(Texts.begin(), Texts.end(), Text);
    return Found == Texts.end() ? int32_t(NAME_None) : Game.Run.Log.Events[Found - Texts.begin()];
}

int32_t WordAt(UObject* Object, const char* Property)
{
    const UProperty* Found = Object->GetClass()->FindPropertyByName(Property);
    EXPECT_NE(Found, nullptr) << Property;
    int32_t Word = 0;
    if (Found)
        std::memcpy(&Word, reinterpret_cast<uint8_t*>(Object) + Found->Offset, sizeof(Word));
    return Word;
}

// A texture record of RB's in the cache, as the texture cache would put it there.
FHardwareTexture* CacheTextureOf(URecordingBackend* Device, uint64_t CacheId)
{
    FHardwareTexture* Texture = Device->BackendCreateTexture(CacheId, 0, 4, 4, 1);
    Device->TextureCache.Add(FTextureCacheId{CacheId}, Texture);
    return Texture;
}
}

struct FOptionCase
{
    const char* Name;
    uint32_t Mask;   // a bool's bit in its word; 0 for the others
    int32_t Default; // a float's bits for RayTracedBounce
};

// The 14 options are configuration properties of the backend's class in category "Options", in
// declaration order after the render device's fields, with their defaults; the bools that follow
// each other share a word, a bit each, as script packs them. The render device's fields get the
// hardware defaults.
HARDWARE_TEST(HardwareBase, OptionsAreSettingsOfTheBackendClass)
{
    UObject::FindOrCreatePackage(nullptr, GHardwareDrvTestPackage);
    UClass* Class = URecordingBackend::StaticClass();
    const float Bounce = 2.0f;
    int32_t BounceBits = 0;
    std::memcpy(&BounceBits, &Bounce, sizeof(Bounce));
    const FOptionCase Cases[] = {
        {"UseMipmapping", 1, 1},        {"UseTrilinear", 2, 0},          {"UseMultitexture", 4, 1},
        {"UseVertexFog", 8, 0},         {"UseDistanceFog", 16, 1},       {"UsePrecache", 32, 1},
        {"UseVSync", 64, 0},            {"MultiSamples", 0, 1},          {"Anisotropy", 0, 1},
        {"RayTracedShadows", 1, 0},     {"RayTracedAO", 2, 0},           {"RayTracedSoftShadows", 4, 0},
        {"RayTracedBounce", 0, BounceBits}, {"UnclampedLightMaps", 1, 0},
    };
    std::vector<int32_t> Offsets;
    for (const FOptionCase& Case : Cases)
    {
        UProperty* Property = Class->FindPropertyByName(Case.Name);
        ASSERT_NE(Property, nullptr) << Case.Name;
        EXPECT_TRUE(Property->PropertyFlags & CPF_Config) << Case.Name;
        EXPECT_STREQ(*Property->Category, "Options") << Case.Name;
        EXPECT_EQ(Property->ElementSize, 4) << Case.Name;
        const int32_t Word = WordAt(Class->GetDefaultObject(), Case.Name);
        if (Case.Mask)
        {
            EXPECT_EQ(static_cast<UBoolProperty*>(Property)->BitMask, Case.Mask) << Case.Name;
            EXPECT_EQ((Word & Case.Mask) != 0, Case.Default != 0) << Case.Name;
        }
        else
        {
            EXPECT_EQ(Word, Case.Default) << Case.Name;
        }
        // A bool after a bool is in the same word; anything else takes the next.
        if (!Offsets.empty())
        {
            EXPECT_EQ(Property->Offset, Offsets.back() + (Case.Mask > 1 ? 0 : 4)) << Case.Name;
        }
        Offsets.push_back(Property->Offset);
    }
    EXPECT_GE(Offsets.front(), 232);

    FWindowedViewport Viewport;
    URecordingBackend* Device = MakeBackend(Viewport.Scene.Viewport);
    const int32_t Capabilities[] = {0, 0, 1, 0};
    for (int32_t i = 0; i < 4; i++)
        EXPECT_EQ(Device->CapabilityWords[i], Capabilities[i]);
    EXPECT_EQ(Device->VolumetricLighting, 1);
    EXPECT_EQ(Device->ShinySurfaces, 1);
    EXPECT_EQ(Device->Coronas, 1);
    EXPECT_EQ(Device->HighDetailActors, 1);
    EXPECT_EQ(Device->DetailTextures, 0);
    EXPECT_EQ(Device->UseMipmapping, 1u);
    EXPECT_EQ(Device->RayTracedBounce, 2.0f);
}

// The backend's ini section sets the options of a new device, and its construction keeps them.
TEST(HardwareBase, TheIniSetsTheOptions)
{
    RunHardware("UseVertexFog=True\r\nMultiSamples=4\r\nRayTracedBounce=0.5\r\nUseMipmapping=False\r\n",
                [](FFixtureGame&) {
                    FWindowedViewport Viewport;
                    URecordingBackend* Device = MakeBackend(Viewport.Scene.Viewport);
                    EXPECT_EQ(Device->UseVertexFog, 1u);
                    EXPECT_EQ(Device->MultiSamples, 4);
                    EXPECT_EQ(Device->RayTracedBounce, 0.5f);
                    EXPECT_EQ(Device->UseMipmapping, 0u);
                    EXPECT_EQ(Device->UseDistanceFog, 1u);
                    EXPECT_EQ(Device->Anisotropy, 1);
                });
}

// Without a window that carries the viewport there is no device: a line under "Init", no
// backend call.
HARDWARE_TEST(HardwareBase, InitRefusesAViewportWithoutAWindow)
{
    FWindowedViewport Viewport(false);
    URecordingBackend* Device = MakeBackend(Viewport.Scene.Viewport);
    EXPECT_EQ(Device->Init(Viewport.Scene.Viewport, 640, 480, 4, 0), 0u);
    EXPECT_EQ(EventOfLine(Game, "Recording: the viewport has no window"), NAME_Init);
    EXPECT_TRUE(Device->Calls.empty());
    EXPECT_TRUE(Device->Window == nullptr);
}

// The start: the backend on the viewport's window, the white texture, the depth mapping, then
// SetRes with the backend's window flags (or-ed with 1 for full screen) and its Flush.
HARDWARE_TEST(HardwareBase, InitStartsTheBackendOnTheWindowAndSizesTheViewport)
{
    FWindowedViewport Viewport;
    URecordingBackend* Device = MakeBackend(Viewport.Scene.Viewport);
    for (UBOOL Fullscreen : {0u, 1u})
    {
        Device->Calls.clear();
        Device->CompressedTextures = 1;
        Device->RendererWord = 1;
        Device->LoadsTextureData = 1;
        Device->ColorScale = 3.0f;
        Viewport.Scene.Viewport->Resizes.clear();
        ASSERT_EQ(Device->Init(Viewport.Scene.Viewport, 800, 600, 4, Fullscreen), 1u);
        EXPECT_TRUE(Device->Window == Viewport.Window);
        EXPECT_EQ(Device->Slots(), (std::vector<std::string>{"Init", "CreateTexture", "BeginTextureUpdate",
                                                             "LockTextureMip", "EndTextureUpdate", "WaitIdle"}));
        EXPECT_EQ(Device->CallsOf("Init")[0]->Args, (std::vector<double>{800, 600}));
        EXPECT_EQ(Device->CallsOf("CreateTexture")[0]->Args, (std::vector<double>{0, 0, 1, 1, 1}));
        EXPECT_EQ(Device->CallsOf("LockTextureMip")[0]->Args, (std::vector<double>{0, 4, 1}));
        auto* White = static_cast<FRecordedTexture*>(Device->WhiteTexture);
        ASSERT_NE(White, nullptr);
        EXPECT_EQ(White->Mips[0], (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(Viewport.Scene.Viewport->Resizes,
                  (std::vector<std::vector<int32_t>>{{int32_t(0x200 | Fullscreen), 800, 600, 4}}));
        EXPECT_EQ(Device->DepthMappingBias, 1.000030517578125f);
        EXPECT_EQ(Device->DepthMappingScale, -1.000030517578125f);
        EXPECT_EQ(Device->CompressedTextures, 0);
        EXPECT_EQ(Device->RendererWord, 0);
        EXPECT_EQ(Device->LoadsTextureData, 0);
        EXPECT_EQ(Device->ColorScale, 0.0f);
        EXPECT_EQ(Device->SizeCheckPending, 1u);
        EXPECT_EQ(Device->Shutdowns, int32_t(Fullscreen));
        Device->Exit();
    }
}

// A backend that cannot come up is shut down once and the start fails; so is one whose
// viewport refuses the size.
HARDWARE_TEST(HardwareBase, AFailedStartShutsTheBackendDownOnce)
{
    FWindowedViewport Viewport;
    URecordingBackend* Device = MakeBackend(Viewport.Scene.Viewport);
    Device->FailInit = 1;
    EXPECT_EQ(Device->Init(Viewport.Scene.Viewport, 640, 480, 4, 0), 0u);
    EXPECT_EQ(Device->Slots(), (std::vector<std::string>{"Init", "Shutdown"}));
    EXPECT_EQ(Device->Shutdowns, 1);

    Device->FailInit = 0;
    Device->Calls.clear();
    Viewport.Scene.Viewport->RefuseResize = 1;
    EXPECT_EQ(Device->Init(Viewport.Scene.Viewport, 640, 480, 4, 0), 0u);
    EXPECT_EQ(Device->Shutdowns, 2);
    EXPECT_TRUE(Device->LiveTextures.empty()) << "the white texture goes with the shutdown";
}

HARDWARE_TEST(HardwareBase, UnclampedLightSaysSoAtStart)
{
    for (UBOOL Unclamped : {0u, 1u})
    {
        FStartedBackend Started;
        URecordingBackend* Device = Started.Device;
        Device->Exit();
        Device->UnclampedLightMapsOn = Unclamped;
        Game.Run.Log.Texts.clear();
        Game.Run.Log.Events.clear();
        ASSERT_EQ(Device->Init(Started.Viewport.Scene.Viewport, 640, 480, 4, 0), 1u);
        EXPECT_EQ(EventOfLine(Game, "Recording: light past the original's ceiling on"),
                  Unclamped ? NAME_Init : NAME_None);
        EXPECT_EQ(Device->UnclampedLightMaps(), Unclamped);
    }
}

// A refused resize answers the viewport's result and leaves the render state and the
// textures as they were.
HARDWARE_TEST(HardwareBase, AFailedResizeLeavesTheRenderStateAlone)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Device->SetBlendState(0x4);
    Device->SetBlendMode(6);
    Device->SizeCheckPending = 0;
    CacheTextureOf(Device, 7);
    Device->Calls.clear();
    const FHardwareRenderState Before = Device->RenderState;
    Started.Viewport.Scene.Viewport->RefuseResize = 1;
    EXPECT_EQ(Device->SetRes(1024, 768, 4, 0), 0u);
    EXPECT_EQ(std::memcmp(&Device->RenderState, &Before, sizeof(Before)), 0);
    EXPECT_EQ(Device->SizeCheckPending, 0u);
    EXPECT_EQ(Device->TextureCache.Num(), 1);
    EXPECT_TRUE(Device->Calls.empty());
}

// SetRes resets the render state to depth writes on and remembers so: the first translucent
// polygons after it write no depth.
HARDWARE_TEST(HardwareBase, SetResResetsTheStateItRemembers)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Device->SetBlendState(0x2 | 0x800 | 0x1000000 | 0x20000);
    Device->SetBlendMode(6);
    Device->SetDistanceFog(500.0f, FPlane(1, 1, 1, 1));
    ASSERT_EQ(Device->SetRes(640, 480, 4, 0), 1u);
    const FHardwareRenderState& State = Device->RenderState;
    EXPECT_EQ(State.Blending, 0u);
    EXPECT_EQ(State.DepthWrite, 1u);
    EXPECT_EQ(State.DepthCompare, DEPTH_LessEqual);
    EXPECT_EQ(State.AlphaTest, 0u);
    EXPECT_EQ(State.VertexFog, 0u);
    EXPECT_EQ(State.DistanceFog, 0u);
    EXPECT_EQ(State.FogEnd, 65535.0f);
    EXPECT_EQ(State.SecondStage, 0u);
    EXPECT_EQ(State.PointFiltering, 0u);
    EXPECT_EQ(State.TextureMode, TEXMODE_Textured);
    EXPECT_EQ(Device->FogInputs.FogEndGiven, 0.0f);
    EXPECT_EQ(State.Stages[0].MipMapped, 1u);
    EXPECT_EQ(State.LastPolyFlags, 0x80000000u);

    Device->SetBlendState(0x4);
    EXPECT_EQ(State.DepthWrite, 0u) << "a translucent polygon right after SetRes";
    EXPECT_EQ(State.Blending, 1u);
}

// Flush while locked moves the cache to pending destruction but neither waits nor destroys:
// the backend's next frame wait destroys them.
HARDWARE_TEST(HardwareBase, FlushWhileLockedLeavesTheRecordsToTheFrameWait)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    for (uint64_t Id = 1; Id <= 30; Id++)
        CacheTextureOf(Device, Id << 32 | Id);
    EXPECT_GT(Device->TextureCache.GetHashSize(), 8);
    Started.Lock();
    Device->Calls.clear();
    Device->Flush(1);
    EXPECT_EQ(Device->TextureCache.Num(), 0);
    EXPECT_EQ(Device->TextureCache.GetHashSize(), 8);
    EXPECT_EQ(Device->PendingDestruction.Num(), 30);
    EXPECT_EQ(Device->CountOf("WaitIdle"), 0u);
    EXPECT_EQ(Device->CountOf("DestroyTexture"), 0u);
    Device->Unlock(1);
    EXPECT_EQ(Device->CountOf("DestroyTexture"), 0u);
    Started.Lock();
    EXPECT_EQ(Device->CountOf("DestroyTexture"), 30u);
    EXPECT_EQ(Device->PendingDestruction.Num(), 0);
    Device->Unlock(1);

    // An open upload holds them as well; unlocked and closed, Flush waits and destroys at once.
    CacheTextureOf(Device, 99);
    Device->UploadOpen = 1;
    Device->Flush(1);
    EXPECT_EQ(Device->PendingDestruction.Num(), 1);
    Device->UploadOpen = 0;
    Device->Calls.clear();
    Device->Flush(1);
    EXPECT_EQ(Device->Slots(), (std::vector<std::string>{"WaitIdle", "DestroyTexture"}));
    EXPECT_EQ(Device->DestroyedIds.back(), 99u);
}

// Without a GPU device the cache is left alone; the stages still forget their textures, the
// precache flag follows the option and the gamma the client's brightness.
HARDWARE_TEST(HardwareBase, FlushWithoutTheBackendKeepsTheCache)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    FHardwareTexture* Texture = CacheTextureOf(Device, 5);
    FTextureStage& Stage = Device->RenderState.Stages[1];
    Stage.CacheId = 5;
    Stage.Texture = Texture;
    Stage.Color = FPlane(0.25f, 0.5f, 0.75f, 0.0f);
    static_cast<UClient*>(Started.Viewport.Scene.Viewport->GetOuter())->Brightness = 0.8f;
    Device->UsePrecache = 0;
    Device->PrecacheOnFlush = 1;
    Device->NotReady = 1;
    Device->Calls.clear();
    Device->Flush(1);
    EXPECT_TRUE(Device->Calls.empty());
    EXPECT_EQ(Device->TextureCache.Num(), 1);
    EXPECT_EQ(Stage.CacheId, 0u);
    EXPECT_EQ(Stage.Texture, nullptr);
    EXPECT_EQ(Stage.Color.X, 1.0f);
    EXPECT_EQ(Stage.Color.W, 1.0f);
    EXPECT_EQ(Device->PrecacheOnFlush, 0);
    EXPECT_FLOAT_EQ(Device->Gamma, 2.0f);
    Device->NotReady = 0;
}

// Exit releases every texture once, the white one too; a second shutdown finds nothing, and
// destruction makes no backend call.
HARDWARE_TEST(HardwareBase, ExitReleasesEveryTextureOnce)
{
    FWindowedViewport Viewport;
    URecordingBackend* Device = MakeBackend(Viewport.Scene.Viewport);
    ASSERT_EQ(Device->Init(Viewport.Scene.Viewport, 640, 480, 4, 0), 1u);
    for (uint64_t Id = 1; Id <= 3; Id++)
        CacheTextureOf(Device, Id);
    Device->Exit();
    std::vector<uint64_t> Destroyed = Device->DestroyedIds;
    std::sort(Destroyed.begin(), Destroyed.end());
    EXPECT_EQ(Destroyed, (std::vector<uint64_t>{0, 1, 2, 3}));
    EXPECT_TRUE(Device->LiveTextures.empty());
    EXPECT_EQ(Device->WhiteTexture, nullptr);
    Device->BackendShutdown();
    EXPECT_EQ(Device->DestroyedIds.size(), 4u);
    EXPECT_EQ(Device->Shutdowns, 2);
    // A backend call from the base's destructor would be a call of a pure operation.
    delete Device;
}

// ShutdownAfterError says which device ends, under "Exit", and shuts the backend down.
HARDWARE_TEST(HardwareBase, ShutdownAfterErrorShutsTheBackendDown)
{
    FStartedBackend Started;
    Started.Device->RouteShutdownAfterError();
    EXPECT_EQ(EventOfLine(Game, "RecordingBackend::ShutdownAfterError"), NAME_Exit);
    EXPECT_EQ(Started.Device->Shutdowns, 1);
    EXPECT_TRUE(Started.Device->LiveTextures.empty());
}

// A frame: Lock begins the backend's frame and forgets the bound key; Unlock of an empty batch
// draws nothing, presents and clears the hit size.
HARDWARE_TEST(HardwareBase, AFrameBeginsAndPresents)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Device->Stats.Batches = 9;
    Device->TraceData = 1234;
    uint8_t Hits[16];
    int32_t HitSize = 16;
    const FPlane Flash(0.1f, 0.2f, 0.3f, 0.4f), Clear(0.5f, 0.25f, 0.0f, 1.0f);
    Device->StateValid = 1;
    Device->Lock(Flash, NEUTRAL_SCALE, Clear, 1, Hits, &HitSize);
    EXPECT_EQ(Device->Locked, 1u);
    EXPECT_EQ(Device->StateValid, 0u);
    EXPECT_EQ(Device->Stats.Batches, 0);
    EXPECT_EQ(Device->TraceData, 0u);
    EXPECT_EQ(Device->FlashScale.Z, 0.3f);
    EXPECT_EQ(Device->HitData, Hits);
    EXPECT_EQ(Device->CallsOf("BeginFrame")[0]->Args, (std::vector<double>{0.5, 0.25, 0.0, 1.0}));
    Device->ClearDepth(nullptr);
    Device->Unlock(1);
    EXPECT_EQ(Device->Slots(), (std::vector<std::string>{"BeginFrame", "ClearDepth", "Present"}));
    EXPECT_EQ(Device->CallsOf("Present")[0]->Args, (std::vector<double>{1}));
    EXPECT_EQ(Device->Locked, 0u);
    EXPECT_EQ(HitSize, 0);
    EXPECT_EQ(Device->FramePresented, 1u);
}

// A frame drawn at Unlock: the batch, then the present, with the locked flag already clear.
HARDWARE_TEST(HardwareBase, UnlockDrawsThePendingBatchBeforePresenting)
{
    FStartedBackend Started;
    URecordingBackend* Device = Started.Device;
    Started.Lock();
    Device->SetBlendState(0);
    Device->AddFan(3);
    Device->Calls.clear();
    Device->Unlock(0);
    EXPECT_EQ(Device->Slots(), (std::vector<std::string>{"DrawBatch", "Present"}));
    EXPECT_EQ(Device->Stats.Batches, 1);
    EXPECT_EQ(Device->BatchVertexCount, 0);
    EXPECT_EQ(Device->BatchIndexCount, 0);
}
