// The client: its settings as the class declares them, their ranges after an edit, the global
// client pointer, and BRIGHTNESS and METRICS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FixtureGameSupport.h"
#include "ViewportTestSupport.h"
#include "VoEngineEvents.h"
#include "VoRenderDevice.h"
#include "VoTestRecorderClasses.h"

namespace
{
// Checks the client class from its declared properties through to its console commands. The list
// of settings is compared twice, once on the bare native class and once after the Engine package
// is loaded. Further tests follow values on their way from the ini into the class default object
// and back, and through PostEditChange into their ranges. The command tests go through Exec and
// look at the changed field together with what was printed or sent to the player. Class defaults,
// GConfig and GClient are global state, which is why the tests that load a package or an ini do so
// in a fresh process.
void ExpectClientSettings()
{
    const std::vector<std::string> Expected{
        "WindowedViewportX", "WindowedViewportY", "WindowedColorBits", "FullscreenViewportX", "FullscreenViewportY",
        "FullscreenColorBits", "MipFactor", "Brightness", "CaptureMouse", "CurvedSurfaces", "TextureDetail",
        "SkinDetail", "ScreenFlashes", "NoLighting", "MinDesiredFrameRate", "Decals", "ProjectedShadows",
        "GameDetail", "ForceTextureReduce", "DistanceFogging", "HorPlusFOV", "MenusAt4By3", "MaxFrameRate",
        "OptionsScale", "Metrics"};
    UClass* Class = UClient::StaticClass();
    std::vector<std::string> Config;
    // Children is a linked list, so Config collects the names in the list's own order and the
    // comparison below fails on a reordered setting as well as on a missing one. Properties
    // without CPF_Config are passed over.
    for (UField* Field = Class->Children; Field; Field = Field->Next)
    {
        const auto* Property = Cast<UProperty>(Field);
        if (Property && (Property->PropertyFlags & CPF_Config))
        {
            Config.emplace_back(Property->GetName());
            const size_t Index = Config.size() - 1;
            // The first seven names, WindowedViewportX to MipFactor at indices 0 to 6, belong to
            // the category Client. Brightness at index 7 is the first under Display. A setting
            // inserted among the first seven shifts this boundary.
            EXPECT_STREQ(*Property->Category, Index < 7 ? "Client" : "Display") << Property->GetName();
        }
    }
    EXPECT_EQ(Config, Expected);

    const auto* Details = Cast<UByteProperty>(Class->FindPropertyByName("SkinDetail"));
    ASSERT_NE(Details, nullptr);
    // The assertion comes before the enum is read, since a byte property can also exist without an
    // enum.
    ASSERT_NE(Details->Enum, nullptr);
    EXPECT_STREQ(Details->Enum->GetName(), "Details");
    EXPECT_EQ(Details->Enum->Names.Num(), 4);
    EXPECT_STREQ(*Details->Enum->Names(3), "Ultra Low");
    const auto* Metrics = Cast<UByteProperty>(Class->FindPropertyByName("Metrics"));
    ASSERT_NE(Metrics, nullptr);
    EXPECT_STREQ(Metrics->Enum->GetName(), "MetricsLevels");

    // The schema supplies the offsets from the C++ class, so the defaults are read from the memory
    // that native code uses and not by way of the reflected property.
    const FClassSchema Schema = MakeClassSchema<UClient>();
    for (int32_t i = 0; i < Schema.Count; i++)
    {
        const std::string Name = Schema.Properties[i].Name;
        if (Name == "HorPlusFOV" || Name == "MenusAt4By3")
        {
            EXPECT_EQ(DefaultValueAt<int32_t>(Class->GetDefaultObject(), Schema.Properties[i].Offset), 1) << Name;
        }
    }
}

}

// The static constructor's own declarations, which no package replaces.
TEST(Client, TheClassDeclaresItsSettingsInOrder)
{
    // The first run only starts the object system, so the list can come from nothing but the
    // native declarations. The second loads Engine on top and expects the same list.
    RunInFreshProcess([] {
        FObjectSystemRun Run;
        UObject::InitObjectSubsystem();
        ExpectClientSettings();
    });
    RunInFreshProcess([] {
        FFixtureGame Game("Game");
        ASSERT_EQ(Game.Load("Engine"), "");
        ExpectClientSettings();
        // Loading the package must leave Engine.Client naming the native class object, not a
        // second class beside it.
        EXPECT_EQ(UObject::FindObject(UClass::StaticClass(), OUTER_ANY, "Engine.Client", 1), UClient::StaticClass());
    });
}

// The switches of the client and of the render device are bools in bit 0 of a word each: the
// ini gives them as True and False or as 1 and 0, and saving writes True and False. Engine.u
// leaves both classes as their static constructors made them, so the client's two switches
// that are on by default stay on until the ini says otherwise.
TEST(Client, SwitchesReadEitherFormAndSaveAsBools)
{
    struct FCase
    {
        const char* Section;
        const char* Name;
        const char* Ini; // null: not in the ini
        bool Want;
    };
    // The cases mix spellings and letter case on purpose. HorPlusFOV is on by default and must be
    // turned off by the ini, while MenusAt4By3 is absent from the ini and must keep its default of
    // true. GameDetail is absent too and stays false.
    const FCase Cases[] = {
        {"Engine.Client", "CaptureMouse", "True", true},
        {"Engine.Client", "CurvedSurfaces", "1", true},
        {"Engine.Client", "ScreenFlashes", "true", true},
        {"Engine.Client", "NoLighting", "0", false},
        {"Engine.Client", "Decals", "True", true},
        {"Engine.Client", "ProjectedShadows", "1", true},
        {"Engine.Client", "GameDetail", nullptr, false},
        {"Engine.Client", "ForceTextureReduce", "False", false},
        {"Engine.Client", "DistanceFogging", "1", true},
        {"Engine.Client", "HorPlusFOV", "False", false},
        {"Engine.Client", "MenusAt4By3", nullptr, true},
        {"Engine.RenderDevice", "VolumetricLighting", "True", true},
        {"Engine.RenderDevice", "ShinySurfaces", "1", true},
        {"Engine.RenderDevice", "Coronas", "False", false},
        {"Engine.RenderDevice", "HighDetailActors", "TRUE", true},
        {"Engine.RenderDevice", "DetailTextures", "1", true},
    };
    std::string Ini;
    for (const char* Section : {"Engine.Client", "Engine.RenderDevice"})
    {
        Ini += std::string("[") + Section + "]\r\n";
        // Cases without an ini value write no line at all, which differs from an empty value: the
        // key is then missing when LoadConfig looks for it.
        for (const FCase& Case : Cases)
            if (Case.Ini && std::string(Case.Section) == Section)
                Ini += std::string(Case.Name) + "=" + Case.Ini + "\r\n";
    }
    RunInFreshProcess([&] {
        FFixtureGame Game("Game", Ini);
        ASSERT_EQ(Game.Load("Engine"), "");
        for (UClass* Class : {UClient::StaticClass(), URenderDevice::StaticClass()})
        {
            // Loading has to come first, so that saving writes the values taken from the ini.
            // Saving also creates the keys that the ini lacked, which is why the GetString check
            // below can expect GameDetail and MenusAt4By3 as well.
            Class->GetDefaultObject()->LoadConfig();
            Class->GetDefaultObject()->SaveConfig();
        }
        for (const FCase& Case : Cases)
        {
            UClass* Class = std::string(Case.Section) == "Engine.Client" ? UClient::StaticClass()
                                                                          : URenderDevice::StaticClass();
            auto* Switch = Cast<UBoolProperty>(Class->FindPropertyByName(Case.Name));
            ASSERT_NE(Switch, nullptr) << Case.Name << " is no bool";
            EXPECT_EQ(Switch->BitMask, 1u) << Case.Name;
            // The whole 32-bit word is compared, not just the masked bit, so a neighbouring switch
            // packed into the same word would show up as a value other than 0 or 1.
            const uint32_t Word = DefaultValueAt<uint32_t>(Class->GetDefaultObject(), Switch->Offset);
            EXPECT_EQ(Word, Case.Want ? 1u : 0u) << Case.Name << " in a word of its own";
            FString Saved;
            EXPECT_TRUE(GConfig->GetString(Case.Section, Case.Name, Saved)) << Case.Name;
            // A switch given as 1 must come back as the word True; only the letter case is left
            // open.
            EXPECT_STRCASEEQ(*Saved, Case.Want ? "True" : "False") << Case.Name;
        }
    });
}

FRESH_ENGINE_TEST(Client, TheGlobalClientLivesFromConstructionToDestroy)
{
    // Building the scene creates the client, and that alone must have set the global pointer.
    // Destroy must clear it, or later code would reach a destroyed client through GClient.
    FViewportScene Scene;
    EXPECT_EQ(GClient, Scene.Client);
    Scene.Client->Destroy();
    EXPECT_EQ(GClient, nullptr);
}

FRESH_ENGINE_TEST(Client, EditedSettingsComeBackIntoTheirRanges)
{
    struct FCase
    {
        float MaxFrameRate, MipFactor, Brightness;
        uint8_t Metrics;
        float WantFrameRate, WantMip, WantBrightness;
        uint8_t WantMetrics;
    };
    // Out of range values go to the nearest limit: a mip factor of 4 becomes 3 and -4 becomes -3,
    // brightness stays within 0 to 1, and metrics of 7 become 2. The frame rate differs, as 5
    // rises to 10 but -1 becomes 0. The last row is in range and must pass through unchanged.
    const FCase Cases[] = {
        {5.0f, 4.0f, 1.5f, 7, 10.0f, 3.0f, 1.0f, 2},
        {-1.0f, -4.0f, -0.5f, 1, 0.0f, -3.0f, 0.0f, 1},
        {60.0f, 0.5f, 0.3f, 2, 60.0f, 0.5f, 0.3f, 2},
    };
    FViewportScene Scene;
    UClient* Client = Scene.Client;
    for (const FCase& Case : Cases)
    {
        Client->MaxFrameRate = Case.MaxFrameRate;
        Client->MipFactor = Case.MipFactor;
        Client->Brightness = Case.Brightness;
        Client->Metrics = Case.Metrics;
        // Plain assignment stores any value; the limits are applied only by this call, so it must
        // follow all four assignments.
        Client->PostEditChange();
        EXPECT_EQ(Client->MaxFrameRate, Case.WantFrameRate) << Case.MaxFrameRate;
        EXPECT_EQ(Client->MipFactor, Case.WantMip) << Case.MipFactor;
        EXPECT_EQ(Client->Brightness, Case.WantBrightness) << Case.Brightness;
        EXPECT_EQ(Client->Metrics, Case.WantMetrics) << int(Case.Metrics);
    }
}

// The first viewport's actor reads the new level; without an actor the step is silent.
FRESH_ENGINE_TEST(Client, BrightnessStepsByATenthWrapsToZeroAndTellsThePlayer)
{
    struct FCase
    {
        float Before, After;
        bool WithActor;
        const char* Told;
    };
    // From 0.9 a step would reach 1.0, which wraps to 0.0 and is told as level 1. From 0.45 it
    // reaches 0.55, told as level 6. The last row has no actor to tell.
    const FCase Cases[] = {
        {0.9f, 0.0f, true, "Brightness level 1/10"},
        {0.45f, 0.55f, true, "Brightness level 6/10"},
        {0.3f, 0.4f, false, nullptr},
    };
    RegisterEngineEventNames(); // as the engine's start registers them
    FViewportScene Scene;
    auto* Player = MakeFixtureObject<ARecordingPlayerPawn>("Reader");
    Player->Level = Scene.Info;
    Player->XLevel = Scene.Level;
    Scene.Info->bPlayBegun = 1;
    for (const FCase& Case : Cases)
    {
        // Events recorded for an earlier case are dropped, so the count of one below belongs to
        // this command alone.
        GTestEvents.Reset();
        Scene.Viewport->Actor = Case.WithActor ? Player : nullptr;
        Scene.Client->Brightness = Case.Before;
        // The flush counter keeps running across cases, so the check compares against its value
        // just before the command.
        const int32_t Flushes = Scene.Engine.Object->Flushes;
        EXPECT_EQ(Scene.Client->Exec("BRIGHTNESS", Scene.Out), 1);
        EXPECT_FLOAT_EQ(Scene.Client->Brightness, Case.After) << Case.Before;
        EXPECT_EQ(Scene.Engine.Object->Flushes, Flushes + 1);
        const std::vector<FRecordedEvent> Told = GTestEvents.Of(FName("ClientMessage"));
        if (!Case.WithActor)
        {
            // Without an actor the brightness has still changed and the flush has still happened,
            // as checked above; only the message is left out.
            EXPECT_TRUE(Told.empty()) << Case.Before;
            continue;
        }
        ASSERT_EQ(Told.size(), 1u) << Case.Before;
        EXPECT_EQ(Told[0].Receiver, Player);
        EXPECT_EQ(Told[0].Texts, std::vector<std::string>{Case.Told});
        EXPECT_EQ(Told[0].Parm<FName>("Type"), FName());
        EXPECT_EQ(Told[0].Parm<uint32_t>("bBeep"), 0u);
    }
}

FRESH_ENGINE_TEST(Client, MetricsStepSetAndExplainThemselves)
{
    struct FCase
    {
        uint8_t Before;
        const char* Command;
        uint8_t After;
        const char* Printed;
    };
    // METRICS alone steps 0, 1, 2 and back to 0, and an out of range 7 also lands on 0. A named
    // level is accepted in lower case. An unknown word leaves the level at 1 and prints it with
    // the usage text.
    const FCase Cases[] = {
        {2, "METRICS", 0, "Metrics: Off"},
        {7, "METRICS", 0, "Metrics: Off"},
        {0, "METRICS", 1, "Metrics: Normal"},
        {0, "METRICS on", 1, "Metrics: Normal"},
        {0, "METRICS high", 2, "Metrics: High"},
        {1, "METRICS FOO", 1,
         "Metrics: Normal. METRICS [Off|Normal|High] sets them, METRICS alone steps through them"},
    };
    FViewportScene Scene;
    for (const FCase& Case : Cases)
    {
        Scene.Client->Metrics = Case.Before;
        Scene.Out.Texts.clear();
        EXPECT_EQ(Scene.Client->Exec(Case.Command, Scene.Out), 1);
        EXPECT_EQ(Scene.Client->Metrics, Case.After) << Case.Command;
        EXPECT_EQ(Scene.Out.Texts, std::vector<std::string>{Case.Printed}) << Case.Command;
    }
    // A return of 0 means the client did not take the command. METRICS FOO above still returns 1,
    // because the command itself was recognised.
    EXPECT_EQ(Scene.Client->Exec("SOMETHING ELSE", Scene.Out), 0);
}
