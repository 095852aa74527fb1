// Coronas of the lights of the viewer's leaf: fading in while the eye sees them and out when it
// does not, at three times the seconds since the last update, 32 at most, drawn as icons of the
// light's hue and size; a light missing from the actor list is never drawn.
#include <gtest/gtest.h>

#include "FileTestSupport.h"
#include "WorldTestSupport.h"

namespace
{
class FCoronaScene
{
public:
    explicit FCoronaScene(const FFixtureGame& Game) : World(Game)
    {
        GFixedClockOn = 1;
        GFixedClock = 100.0;
        World.Scene.Device->Coronas = 1;
        UModel& Model = World.Model();
        const FZoneRegion Region = Model.ZoneRegionAt(World.Zone(), World.Scene.Eye);
        World.Scene.Player->Region.iLeaf = Region.Leaf;
        World.Scene.Player->Region.Zone = World.Zone();
        Leaf = Region.Leaf;
        Model.Leaves(Leaf).ActorLights = Model.Lights.Num();
        Model.Lights.AddItem(nullptr);
    }

    // A corona light of the viewer's leaf; a light placed in the solid is hidden from the eye.
    ALight* AddCorona(const char* Name, const FVector& Location, bool Listed = true)
    {
        ALight* Light = World.NewLight(Name, Location);
        if (!Listed)
            World.Scene.Scene.Level->Actors.RemoveItem(Light);
        Light->bCorona = 1;
        Light->Skin = World.Texture;
        Light->DrawScale = 0.25f;
        UModel& Model = World.Model();
        Model.Lights(Model.Lights.Num() - 1) = Light;
        Model.Lights.AddItem(nullptr);
        return Light;
    }

    // One frame's coronas at the clock's time.
    void Frame(double Clock)
    {
        GFixedClock = Clock;
        FSceneFrame* Frame = World.Scene.Master();
        World.Scene.Viewport->Canvas->FramePtr = Frame;
        DrawCoronas(*Frame);
        World.Scene.Viewport->Canvas->FramePtr = nullptr;
        World.Scene.Render->FinishMasterFrame();
    }

    // The brightness of the light's entry; -1 without one.
    float BrightnessOf(const AActor* Light) const
    {
        FResourceItem* Item = nullptr;
        auto* Entries = reinterpret_cast<FCoronaEntry*>(GCache.Get(CORONA_CACHE_ID, Item, 8));
        if (!Entries)
            return -1.0f;
        float Found = -1.0f;
        for (int32_t i = 0; i < MAX_CORONAS; i++)
            if (Entries[i].Actor == Light)
                Found = Entries[i].Brightness;
        Item->Unlock();
        return Found;
    }

    FWorldScene World;
    int32_t Leaf = -1;
};
}

RENDER_TEST(Corona, VisibleLightsFadeInAndHiddenOnesOut)
{
    FCoronaScene Scene(Game);
    ALight* Seen = Scene.AddCorona("Seen", FVector(128, 0, 64));
    Scene.Frame(100.0);
    EXPECT_FLOAT_EQ(Scene.BrightnessOf(Seen), 0.0f) << "no time has passed";
    Scene.Frame(100.1); // delta 0.3: the entry goes below 0 and comes back at 2 delta
    EXPECT_NEAR(Scene.BrightnessOf(Seen), 0.6f, 1e-5);
    Scene.Frame(100.2); // -0.3 then +0.6
    EXPECT_NEAR(Scene.BrightnessOf(Seen), 0.9f, 1e-5);
    Scene.Frame(100.3);
    EXPECT_FLOAT_EQ(Scene.BrightnessOf(Seen), 1.0f);
    // Hidden: a light in the solid beyond the wall loses delta a frame.
    Seen->Location = FVector(600, 0, 64);
    Scene.Frame(100.4);
    EXPECT_NEAR(Scene.BrightnessOf(Seen), 0.7f, 1e-5);
    Scene.Frame(100.6);
    EXPECT_NEAR(Scene.BrightnessOf(Seen), 0.1f, 1e-5);
    Scene.Frame(100.7);
    EXPECT_FLOAT_EQ(Scene.BrightnessOf(Seen), -1.0f) << "faded out, the entry is free";
}

RENDER_TEST(Corona, HueSaturationAndSize)
{
    struct FCase
    {
        uint8_t Hue, Saturation;
        FPlane Color; // at brightness 1
    };
    const FCase Cases[] = {{0, 0, FPlane(1, 0, 0, 0)}, {0, 255, FPlane(1, 1, 1, 0)},
                           {85, 0, FPlane(0, 1, 0, 0)}, {170, 0, FPlane(0, 0, 1, 0)}};
    FCoronaScene Scene(Game);
    ALight* Light = Scene.AddCorona("Lamp", FVector(128, 0, 64));
    double Clock = 100.0;
    for (const FCase& Case : Cases)
    {
        Light->LightHue = Case.Hue;
        Light->LightSaturation = Case.Saturation;
        Scene.Frame(Clock);
        Scene.Frame(Clock += 1.0); // full brightness
        const auto Tiles = Scene.World.Scene.Device->RecordsOf("DrawTile");
        ASSERT_FALSE(Tiles.empty());
        const auto& Args = Tiles.back().Args; // X Y XL YL U V UL VL Z, colour, fog, flags
        const float Size = static_cast<float>(Scene.World.Scene.Viewport->SizeX) * 0.25f * 0.8f;
        EXPECT_FLOAT_EQ(static_cast<float>(Args[2]), Size);
        EXPECT_FLOAT_EQ(static_cast<float>(Args[3]), Size);
        EXPECT_NEAR(Args[9], Case.Color.X, 1e-6) << int(Case.Hue) << " " << int(Case.Saturation);
        EXPECT_NEAR(Args[10], Case.Color.Y, 1e-6) << int(Case.Hue) << " " << int(Case.Saturation);
        EXPECT_NEAR(Args[11], Case.Color.Z, 1e-6) << int(Case.Hue) << " " << int(Case.Saturation);
        EXPECT_EQ(static_cast<uint32_t>(Args.back()) & 0x104u, 0x104u);
    }
}

RENDER_TEST(Corona, ThirtyTwoAtMost)
{
    FCoronaScene Scene(Game);
    std::vector<ALight*> Lights;
    for (int32_t i = 0; i < 40; i++)
        Lights.push_back(Scene.AddCorona(("Lamp" + std::to_string(i)).c_str(), FVector(128, -100 + 5.0f * i, 64)));
    Scene.Frame(100.0);
    Scene.Frame(100.1);
    int32_t WithEntry = 0;
    for (ALight* Light : Lights)
        WithEntry += Scene.BrightnessOf(Light) >= 0.0f;
    EXPECT_EQ(WithEntry, MAX_CORONAS);
}

RENDER_TEST(Corona, ALightMissingFromTheActorListIsLoggedAndNeverDrawn)
{
    FCoronaScene Scene(Game);
    ALight* Stray = Scene.AddCorona("Stray", FVector(128, 0, 64), false);
    const std::vector<std::string> Lines = LogTextsOf([&] {
        Scene.Frame(100.0);
        Scene.Frame(100.1);
    });
    EXPECT_NE(std::find(Lines.begin(), Lines.end(), "Actor not found: Stray"), Lines.end());
    EXPECT_TRUE(Scene.World.Scene.Device->RecordsOf("DrawTile").empty());
    EXPECT_GE(Scene.BrightnessOf(Stray), 0.0f) << "kept, to fade out";
}
