// The null render device: its class as the fixture game's NullDrv.u binds it, what each of its
// operations answers and leaves, and the viewport resizes it asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "ViewportTestSupport.h"
#include "VoNullRenderDevice.h"
#include "VoTexture.h"

namespace
{
// A null device of the class that NullDrv.u binds, initialised on the scene's viewport; the
// viewport records the resize it is asked for.
UNullRenderDevice* LoadNullDevice(FViewportScene& Scene, UBOOL Fullscreen = 0)
{
    UClass* Class = UObject::LoadClass(URenderDevice::StaticClass(), nullptr, "NullDrv.NullRenderDevice", nullptr,
                                       0, nullptr);
    EXPECT_EQ(Class, UNullRenderDevice::StaticClass());
    auto* Device = static_cast<UNullRenderDevice*>(
        KeepForTest(UObject::ConstructObject(Class, Scene.Viewport, NAME_None, 0, nullptr, GError)));
    EXPECT_TRUE(Device->Init(Scene.Viewport, 640, 480, 4, Fullscreen));
    return Device;
}

// The capability words of an object of the class or of its default object, which is a block
// of values at the class's offsets rather than a C++ object.
std::vector<int32_t> CapabilityWordsOf(UObject* Object)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
    constexpr size_t Words = offsetof(URenderDevice, CapabilityWords);
#pragma GCC diagnostic pop
    std::vector<int32_t> Values(4);
    appMemcpy(Values.data(), reinterpret_cast<uint8_t*>(Object) + Words, 4 * sizeof(int32_t));
    return Values;
}
}

// A fresh process finds the class by name in the fixture game, binds it to the compiled one
// and starts a device that says what it is.
FRESH_ENGINE_TEST(NullDevice, LoadsByNameBindsAndInitialisesOnAViewport)
{
    FViewportScene Scene;
    auto* Log = static_cast<FKeepingDevice*>(GLog); // the fixture run's log keeps every line
    Log->Texts.clear();
    Log->Events.clear();
    UNullRenderDevice* Device = LoadNullDevice(Scene);
    EXPECT_EQ(Device->Viewport, Scene.Viewport);
    const auto& Texts = Log->Texts;
    const auto Said = std::find(Texts.begin(), Texts.end(), "Null render device: nothing is drawn");
    ASSERT_NE(Said, Texts.end());
    EXPECT_EQ(Log->Events[Said - Texts.begin()], NAME_Init);
    for (const std::string& Text : Texts)
        EXPECT_EQ(Text.find("Can't bind to native class"), std::string::npos) << Text;
    EXPECT_EQ(UNullRenderDevice::StaticClass()->GetPropertiesSize(), 232);
    EXPECT_EQ(CapabilityWordsOf(UNullRenderDevice::StaticClass()->GetDefaultObject()),
              (std::vector<int32_t>{0, 0, 1, 0}));
    EXPECT_EQ(CapabilityWordsOf(Device), (std::vector<int32_t>{0, 0, 1, 0}));
}

// SetRes hands the viewport its size with blit flags 1 (full screen) or 0; a temporary
// viewport keeps its flag 0x2. The viewport's answer is the device's, through Init too.
FRESH_ENGINE_TEST(NullDevice, SetResAsksTheViewportToResizeAndAnswersWithIt)
{
    struct FCase
    {
        uint32_t ViewportFlags;
        UBOOL Fullscreen, Refuse;
        uint32_t WantFlags;
    };
    const FCase Cases[] = {
        {0, 0, 0, 0},
        {0, 1, 0, 1},
        {UViewport::BLIT_Temporary, 0, 0, 2},
        {UViewport::BLIT_Temporary | UViewport::BLIT_Fullscreen, 1, 0, 3},
        {0, 0, 1, 0},
    };
    FViewportScene Scene;
    UNullRenderDevice* Device = LoadNullDevice(Scene);
    for (const FCase& Case : Cases)
    {
        Scene.Viewport->BlitFlags = Case.ViewportFlags;
        Scene.Viewport->RefuseResize = Case.Refuse;
        Scene.Viewport->Resizes.clear();
        EXPECT_EQ(Device->SetRes(1024, 768, 2, Case.Fullscreen), !Case.Refuse);
        EXPECT_EQ(Scene.Viewport->Resizes, (std::vector<std::vector<int32_t>>{
                                               {int32_t(Case.WantFlags), 1024, 768, 2}}))
            << Case.ViewportFlags << " " << Case.Fullscreen;
        Scene.Viewport->Resizes.clear();
        EXPECT_EQ(Device->Init(Scene.Viewport, 800, 600, 4, Case.Fullscreen), !Case.Refuse);
        EXPECT_EQ(Scene.Viewport->Resizes.size(), 1u);
    }
}

// A frame drawn for picking finds nothing; without the size pointer the lock touches nothing.
FRESH_ENGINE_TEST(NullDevice, LockClearsTheHitSizeWhenGivenOne)
{
    FViewportScene Scene;
    UNullRenderDevice* Device = LoadNullDevice(Scene);
    uint8_t Hits[64];
    std::memset(Hits, 0xAB, sizeof(Hits));
    int32_t HitSize = sizeof(Hits);
    const FPlane None(0, 0, 0, 0);
    Device->Lock(None, None, None, 1, Hits, &HitSize);
    EXPECT_EQ(HitSize, 0);
    EXPECT_TRUE(std::all_of(Hits, Hits + sizeof(Hits), [](uint8_t Byte) { return Byte == 0xAB; }));
    Device->Lock(None, None, None, 1, Hits, nullptr);
    Device->Unlock(1);
}

// Exactly width x height pixels become zero: the word after the frame keeps its value (and a
// write past the buffer would be an AddressSanitizer report).
FRESH_ENGINE_TEST(NullDevice, ReadPixelsZeroesExactlyTheViewport)
{
    struct FCase
    {
        int32_t X, Y;
    };
    FViewportScene Scene;
    UNullRenderDevice* Device = LoadNullDevice(Scene);
    for (const FCase& Case : {FCase{641, 3}, FCase{1, 1}, FCase{320, 240}})
    {
        Scene.Viewport->SizeX = Case.X;
        Scene.Viewport->SizeY = Case.Y;
        const size_t Count = static_cast<size_t>(Case.X) * Case.Y;
        std::vector<FColor> Pixels(Count + 1, FColor(1, 2, 3, 4));
        Device->ReadPixels(Pixels.data());
        EXPECT_TRUE(std::all_of(Pixels.begin(), Pixels.begin() + Count,
                                [](const FColor& P) { return P.R == 0 && P.G == 0 && P.B == 0 && P.A == 0; }))
            << Case.X << "x" << Case.Y;
        EXPECT_EQ(Pixels[Count].R, 1);
        EXPECT_EQ(Pixels[Count].A, 4);
        std::vector<FColor> Exact(Count, FColor(9, 9, 9, 9));
        Device->ReadPixels(Exact.data());
        EXPECT_EQ(Exact.back().G, 0);
    }
}

// The answers of a device without features, and the base defaults it keeps: no flash, no
// precache, no traced shadows.
FRESH_ENGINE_TEST(NullDevice, AnswersAsADeviceWithoutFeatures)
{
    FViewportScene Scene;
    UNullRenderDevice* Device = LoadNullDevice(Scene);
    const FPlane Grey(0.5f, 0.5f, 0.5f, 1.0f);
    EXPECT_EQ(Device->SetDistanceFog(1000.0f, Grey), 0);
    EXPECT_EQ(Device->SetColorScale(0.25f), 1);
    EXPECT_EQ(Device->QueryValue(3.0f), 0);
    for (int32_t Type = 1; Type <= 6; Type++)
        EXPECT_EQ(Device->SetBlendMode(Type), 1) << Type;
    char Stats[8] = "xxxxxxx";
    Device->GetStats(Stats);
    EXPECT_STREQ(Stats, "");
    EXPECT_EQ(Device->TracedShadowsActive(), 0);
    EXPECT_EQ(Device->CanTraceShadows(), 0);

    // Every drawing slot leaves the viewport and the device as they were.
    const std::vector<uint8_t> Before(reinterpret_cast<uint8_t*>(Device),
                                      reinterpret_cast<uint8_t*>(Device) + sizeof(UNullRenderDevice));
    FSceneFrame Frame;
    FTransVertex* Points[3] = {};
    FVector A(0, 0, 1), B(10, 10, 1);
    Device->InitHook();
    FTextureInfo Texture{};
    Device->DrawGouraudPolygon(&Frame, Texture, Points, 0, 0, nullptr);
    Device->DrawTile(&Frame, Texture, 0, 0, 8, 8, 0, 0, 1, 1, nullptr, 1, Grey, Grey, 0);
    Device->PrecacheTexture(Texture, 0);
    Device->Draw2DLine(&Frame, Grey, 0, A, B);
    Device->Draw2DPoint(&Frame, Grey, 0, 0, 0, 1, 1, 1);
    Device->ClearDepth(&Frame);
    Device->PushHit(nullptr, 4);
    Device->PopHit(4, 0);
    Device->EnableDistanceFog(1, 1);
    Device->DrawScreenFlash();
    Device->FrameHook(&Frame);
    Device->EndHook();
    Device->SetTraceLevel(&Frame, nullptr, 0);
    Device->BeginTraceFrame(&Frame, nullptr, 0, nullptr, 0);
    Device->AddTraceMesh(&Frame, nullptr, nullptr, 0, nullptr, 0);
    Device->SetTraceLights(&Frame, nullptr);
    Device->ForgetTraceLevel(nullptr);
    Device->Flush(1);
    const std::vector<uint8_t> After(reinterpret_cast<uint8_t*>(Device),
                                     reinterpret_cast<uint8_t*>(Device) + sizeof(UNullRenderDevice));
    EXPECT_EQ(Before, After);
}

// The shared detail command flips the setting and saves it in the device's own section.
FRESH_ENGINE_TEST(NullDevice, ToggleDetailTexturesSavesInItsSection)
{
    FViewportScene Scene;
    UNullRenderDevice* Device = LoadNullDevice(Scene);
    const int32_t Before = Device->DetailTextures;
    EXPECT_EQ(Device->Exec("ToggleDetailTextures", Scene.Out), 1);
    EXPECT_EQ(Device->DetailTextures, !Before);
    FString Saved;
    EXPECT_TRUE(GConfig->GetString("NullDrv.NullRenderDevice", "DetailTextures", Saved, nullptr));
    EXPECT_STREQ(*Saved, Before ? "False" : "True");
    Scene.Out.Texts.clear();
    EXPECT_EQ(Device->Exec("GetDetailTextures", Scene.Out), 1);
    EXPECT_EQ(Scene.Out.Texts, std::vector<std::string>{std::to_string(!Before)});
}
