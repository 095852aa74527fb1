// The render devices' shared line drawing through the recording device, the frame that a
// viewport's actor and client set up, and the device's detail-texture commands.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ViewportTestSupport.h"
#include "VoSceneFrame.h"

namespace
{
// A 640 x 480 frame of the scene's viewport, its eye at the origin looking along +X (view depth
// is world X, view x is world Y, view y is minus world Z) at a field of view of 90 degrees.
struct FLineScene : FViewportScene
{
    FSceneFrame Frame;

    explicit FLineScene(int32_t RendMap = 0, float OrthoZoom = 0.0f)
    {
        Viewport->SizeX = 640;
        Viewport->SizeY = 480;
        Player->FovAngle = 90.0f;
        Player->RendMap = RendMap;
        Player->OrthoZoom = OrthoZoom;
        Client->HorPlusFOV = 0;
        Frame.Viewport = Viewport;
        Frame.X = 640;
        Frame.Y = 480;
        Frame.SetupCoords(FVector(0, 0, 0), FRotator(0, 0, 0));
        Device->Records.clear();
    }

    // The lines and points that reached the device's own primitives.
    std::vector<UTestRenderDevice::FRecord> Drawn() const
    {
        std::vector<UTestRenderDevice::FRecord> Found;
        for (const auto& Each : Device->Records)
        {
            if (std::string(Each.Slot) == "Draw2DLine" || std::string(Each.Slot) == "Draw2DPoint")
                Found.push_back(Each);
        }
        return Found;
    }
};

// Draw2DLine's arguments: colour (4), flags, then P1 and P2.
constexpr size_t LINE_P1 = 5;
constexpr size_t LINE_P2 = 8;
}

FRESH_ENGINE_TEST(DeviceLines, APerspectiveLineIsCutAtTheNearDepth)
{
    struct FCase
    {
        const char* What;
        FVector From, To; // world space: depth along X
        bool bDrawn;
    };
    const FCase Cases[] = {
        {"both ends behind the eye", FVector(0.5f, 1, 1), FVector(0.2f, -1, 2), false},
        {"from depth 0.5 to depth 10", FVector(0.5f, 0, 0), FVector(10, 0, 0), true},
        {"from depth 10 to depth 0.5", FVector(10, 0, 0), FVector(0.5f, 0, 0), true},
        {"ends within 0.01", FVector(5, 1, 1), FVector(5.005f, 1.005f, 1), false},
        {"both ends between depths 0.99 and 1", FVector(0.995f, -3, 0), FVector(0.995f, 3, 0), false},
        {"from depth 0.999 to depth 0.992", FVector(0.999f, -3, 0), FVector(0.992f, 3, 0), false},
    };
    for (const FCase& Case : Cases)
    {
        FLineScene Scene;
        Scene.Device->Draw3DLine(&Scene.Frame, FPlane(1, 1, 1, 1), 0, Case.From, Case.To);
        const auto Drawn = Scene.Drawn();
        ASSERT_EQ(Drawn.size(), Case.bDrawn ? 1u : 0u) << Case.What;
        if (!Case.bDrawn)
            continue;
        for (double Value : Drawn[0].Args)
            EXPECT_TRUE(std::isfinite(Value)) << Case.What;
        const double Z1 = Drawn[0].Args[LINE_P1 + 2];
        const double Z2 = Drawn[0].Args[LINE_P2 + 2];
        EXPECT_FLOAT_EQ(std::max(Z1, Z2), 1.0) << Case.What << ": the near end lies at depth 1";
        EXPECT_NEAR(std::min(Z1, Z2), 0.1, 1e-6) << Case.What;
        EXPECT_FLOAT_EQ(Drawn[0].Args[LINE_P1 + 1], 240.0f) << "on the centre line";
        EXPECT_EQ(Drawn[0].X, 640);
        EXPECT_EQ(Drawn[0].Y, 480);
    }
}

// Seen from above, a vertical line is one point: a 2 x 2 dot while zoomed in, nothing from a
// zoom of 40000 on.
FRESH_ENGINE_TEST(DeviceLines, AnEndOnLineInATopViewIsADotWhileZoomedIn)
{
    struct FCase
    {
        float OrthoZoom;
        bool bDot;
    };
    for (const FCase& Case : {FCase{39999.0f, true}, FCase{40000.0f, false}, FCase{1000.0f, true}})
    {
        FLineScene Scene(13, Case.OrthoZoom);
        Scene.Device->Draw3DLine(&Scene.Frame, FPlane(1, 0, 0, 1), 0, FVector(0, 0, -50), FVector(0, 0, 50));
        const auto Drawn = Scene.Drawn();
        ASSERT_EQ(Drawn.size(), Case.bDot ? 1u : 0u) << Case.OrthoZoom;
        if (!Case.bDot)
            continue;
        EXPECT_STREQ(Drawn[0].Slot, "Draw2DPoint");
        const std::vector<double> Box(Drawn[0].Args.begin() + 5, Drawn[0].Args.end());
        EXPECT_EQ(Box, (std::vector<double>{319.0, 239.0, 321.0, 241.0, 1.0})) << "around the frame's centre";
    }
}

FRESH_ENGINE_TEST(DeviceLines, AScreenLineIsCutToTheFrame)
{
    struct FCase
    {
        FVector P1, P2;
        bool bDrawn;
        FVector Want1, Want2;
    };
    const FCase Cases[] = {
        {FVector(-50, 100, 1), FVector(50, 100, 1), true, FVector(0, 100, 1), FVector(50, 100, 1)},
        {FVector(50, 100, 1), FVector(-50, 100, 1), true, FVector(0, 100, 1), FVector(50, 100, 1)},
        {FVector(600, 10, 1), FVector(700, 110, 1), true, FVector(600, 10, 1), FVector(639, 49, 1)},
        {FVector(100, -100, 1), FVector(100, 100, 1), true, FVector(100, 0, 1), FVector(100, 100, 1)},
        {FVector(-5, 10, 1), FVector(-1, 20, 1), false, FVector(), FVector()},
        {FVector(10, 500, 1), FVector(20, 600, 1), false, FVector(), FVector()},
    };
    for (const FCase& Case : Cases)
    {
        FLineScene Scene;
        Scene.Device->Draw2DClippedLine(&Scene.Frame, FPlane(), 0, Case.P1, Case.P2);
        const auto Drawn = Scene.Drawn();
        ASSERT_EQ(Drawn.size(), Case.bDrawn ? 1u : 0u) << Case.P1.X << "," << Case.P1.Y;
        if (!Case.bDrawn)
            continue;
        const std::vector<double>& A = Drawn[0].Args;
        EXPECT_NEAR(A[LINE_P1], Case.Want1.X, 1e-4);
        EXPECT_NEAR(A[LINE_P1 + 1], Case.Want1.Y, 1e-4);
        EXPECT_NEAR(A[LINE_P2], Case.Want2.X, 1e-4);
        EXPECT_NEAR(A[LINE_P2 + 1], Case.Want2.Y, 1e-4);
    }
}

FRESH_ENGINE_TEST(DeviceLines, DetailTexturesAreReportedAndToggled)
{
    FViewportScene Scene;
    URenderDevice* Device = Scene.Device;
    Device->DetailTextures = 0;
    EXPECT_EQ(Device->Exec("GetDetailTextures", Scene.Out), 1);
    EXPECT_EQ(Device->Exec("ToggleDetailTextures", Scene.Out), 1);
    EXPECT_EQ(Device->DetailTextures, 1);
    EXPECT_EQ(Scene.Exec("getdetailtextures"), 1) << "through the viewport's handler";
    EXPECT_EQ(Scene.Out.Texts, (std::vector<std::string>{"0", "1"}));
    EXPECT_EQ(Device->Exec("Flush", Scene.Out), 0);
}

// The static constructor's own declarations, before any package brings the script's.
TEST(DeviceLines, TheDeviceDeclaresItsCommonSettingsInOrder)
{
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        std::vector<std::string> Settings;
        for (UField* Field = URenderDevice::StaticClass()->Children; Field; Field = Field->Next)
        {
            const auto* Property = Cast<UProperty>(Field);
            if (Property && (Property->PropertyFlags & CPF_Config))
            {
                Settings.emplace_back(Property->GetName());
                EXPECT_STREQ(*Property->Category, "Client");
            }
        }
        EXPECT_EQ(Settings, (std::vector<std::string>{"VolumetricLighting", "ShinySurfaces", "Coronas",
                                                      "HighDetailActors", "Description", "DescFlags",
                                                      "DetailTextures"}));
    });
}

// The viewport's form of the projection: the actor's view, the client's widening, the
// viewport's size, then the device's frame hook. Script may set any field of view; the
// projection takes it within [1, 179] and leaves the actor's value alone.
FRESH_ENGINE_TEST(SceneFrameViewport, TheProjectionReadsTheViewportAndTellsItsDevice)
{
    struct FCase
    {
        float FovAngle;
        float Distance; // Projection.Z of a 640-wide frame
    };
    const FCase Cases[] = {
        {90.0f, 320.0f},
        {0.0f, static_cast<float>(320.0 / std::tan(1.0 * 3.141592653589793 / 360.0))},
        {-30.0f, static_cast<float>(320.0 / std::tan(1.0 * 3.141592653589793 / 360.0))},
        {180.0f, static_cast<float>(320.0 / std::tan(179.0 * 3.141592653589793 / 360.0))},
        {NAN, static_cast<float>(320.0 / std::tan(1.0 * 3.141592653589793 / 360.0))},
    };
    for (const FCase& Case : Cases)
    {
        FLineScene Scene;
        Scene.Player->FovAngle = Case.FovAngle;
        Scene.Frame.ComputeProjection();
        EXPECT_FLOAT_EQ(Scene.Frame.Projection.Z, Case.Distance) << Case.FovAngle;
        EXPECT_TRUE(std::isfinite(Scene.Frame.SlopeLeft)) << Case.FovAngle;
        const bool Kept = std::isnan(Case.FovAngle) ? std::isnan(Scene.Player->FovAngle)
                                                    : Scene.Player->FovAngle == Case.FovAngle;
        EXPECT_TRUE(Kept) << "the actor's field is left alone";
        const auto Hooks = Scene.Device->RecordsOf("FrameHook");
        ASSERT_EQ(Hooks.size(), 1u);
        EXPECT_EQ(Hooks[0].X, 640);
    }

    // The client's widening applies to a frame of the viewport's shape.
    FViewportScene Scene;
    Scene.Viewport->SizeX = 1920;
    Scene.Viewport->SizeY = 1080;
    Scene.Player->FovAngle = 90.0f;
    Scene.Client->HorPlusFOV = 1;
    FSceneFrame Frame;
    Frame.Viewport = Scene.Viewport;
    Frame.X = 1920;
    Frame.Y = 1080;
    Frame.SetupCoords(FVector(0, 0, 0), FRotator(0, 0, 0));
    EXPECT_FLOAT_EQ(Frame.Projection.Z, 720.0f);
    Scene.Viewport->Actor = nullptr;
    EXPECT_NE(FatalErrorOf([&] { Frame.SetupCoords(FVector(0, 0, 0), FRotator(0, 0, 0)); }).find("Viewport->Actor"),
              std::string::npos);
}
