// Engine start in a copy of the fixture game folder: the first-run configuration, the render
// device keys, the marker and the engine class.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "FixtureGameSupport.h"
#include "VoConfig.h"
#include "VoEngineStart.h"
#include "VoTestGameClasses.h"

namespace
{
// Runs InitEngine over a copy of the fixture game and checks what it leaves in the configuration,
// on disk and in the log. Each test works in a process of its own: it builds an FStartRun from an
// ini text and a command line, prepares files or globals, and then calls InitEngine inside
// FatalErrorOf, which turns a fatal error into text that can be compared. The FStartRun has to
// exist before InitEngine is called, because the start reaches the configuration and the files
// through globals that belong to that run.
constexpr const char* TEST_ENGINE = "[Engine.Engine]\r\nGameEngine=TestGame.TestEngine\r\n";

// The object system over a copy of the fixture game, the program in its System folder.
struct FStartRun
{
    FFixtureGame Game;

    explicit FStartRun(const std::string& Ini, const char* CmdLine = "Tarvex") : Game("Game", Ini, CmdLine)
    {
        // Relative names used by the start, such as that of the Running.ini marker, are to land in
        // the copied game's System folder and not in the folder the tests were launched from.
        GFileManager->SetDefaultDirectory(Game.System().c_str());
    }

    std::string Value(const char* Section, const char* Key, const char* File = nullptr) const
    {
        FString Text;
        // A key that is absent gives "(missing)", while a key with no value gives an empty text.
        // The test of the missing defaults depends on telling these two apart.
        return GConfig->GetString(Section, Key, Text, File) ? std::string(*Text) : "(missing)";
    }
    bool Logged(const std::string& Line) const { return Game.Run.Logged(Line); }
    // The path is relative to System, so "../Save/Save0.tqs" ends up in the Save folder next to
    // it. The file is empty, as its name is all these tests need.
    void MakeFile(const char* RelativePath) const { WriteFileBytes(Game.System() / RelativePath, ""); }
};

TEST(EngineStart, FirstRunNamesTheSaveSlotsAndRaisesTheFirstRunValue)
{
    struct FCase
    {
        const char* Stored; // FirstRun in the main ini, or null
        const char* CmdLine;
        const char* Written;
        bool SlotsNamed;
    };
    // No stored value and 219 both count as a first run: slots are named and 338 is written. 250
    // is raised to 338 without naming slots, and 400 is left alone, so a higher value is not
    // lowered. With -FirstRun the stored 400 is disregarded, and the slots are named and 338 is
    // written.
    for (const FCase& Case : {FCase{nullptr, "Tarvex", "338", true}, FCase{"219", "Tarvex", "338", true},
                              FCase{"250", "Tarvex", "338", false}, FCase{"400", "Tarvex", "400", false},
                              FCase{"400", "Tarvex -FirstRun", "338", true}})
    {
        RunInFreshProcess([&] {
            const std::string Ini = std::string(TEST_ENGINE) +
                                    (Case.Stored ? std::string("[FirstRun]\r\nFirstRun=") + Case.Stored + "\r\n" : "");
            FStartRun Run(Ini, Case.CmdLine);
            // Slots 0 and 7 have a save file with the right extension. Save3.txt does not, so slot
            // 3 must stay without a name.
            for (const char* File : {"../Save/Save0.tqs", "../Save/Save7.tqs", "../Save/Save3.txt"})
                Run.MakeFile(File);
            // Slot 7 already has a name before the start, which must survive even in the cases
            // where slot 0 is given "Saved game".
            GConfig->SetString("TarvexShare.TarvexSlotMenu", "SlotNames[7]", "Mine", "user");
            ASSERT_EQ(FatalErrorOf([] { InitEngine(); }), "");
            EXPECT_EQ(Run.Value("FirstRun", "FirstRun"), Case.Written);
            const std::string Named = Case.SlotsNamed ? "Saved game" : "(missing)";
            EXPECT_EQ(Run.Value("TarvexShare.TarvexSlotMenu", "SlotNames[0]", "user"), Named);
            EXPECT_EQ(Run.Value("TarvexShare.TarvexSlotMenu", "SlotNames[7]", "user"), "Mine");
            EXPECT_EQ(Run.Value("TarvexShare.TarvexSlotMenu", "SlotNames[3]", "user"), "(missing)");
        });
    }
}

TEST(EngineStart, AnUnknownRenderDeviceIsReplacedAndLogged)
{
    struct FCase
    {
        const char* Stored; // GameRenderDevice, or null
        const char* Kept;
        const char* Logged; // or null
    };
    // A missing, an empty and an unknown device are all replaced by the D3D12 one. A known device
    // is recognised whatever its case and keeps the spelling it was stored with, and NullDrv
    // counts as known too.
    for (const FCase& Case :
         {FCase{nullptr, "D3D12Drv.D3D12RenderDevice", "GameRenderDevice: D3D12Drv.D3D12RenderDevice in place of "},
          FCase{"", "D3D12Drv.D3D12RenderDevice", "GameRenderDevice: D3D12Drv.D3D12RenderDevice in place of "},
          FCase{"OldDrv.OldRenderDevice", "D3D12Drv.D3D12RenderDevice",
                "GameRenderDevice: D3D12Drv.D3D12RenderDevice in place of OldDrv.OldRenderDevice"},
          FCase{"vulkandrv.vulkanrenderdevice", "vulkandrv.vulkanrenderdevice", nullptr},
          FCase{"NullDrv.NullRenderDevice", "NullDrv.NullRenderDevice", nullptr}})
    {
        RunInFreshProcess([&] {
            // The windowed device is a known one in every case. It must stay as it is, and it must
            // add no replacement line of its own, which would spoil the check for an untouched
            // game device.
            std::string Ini = "[Engine.Engine]\r\nGameEngine=TestGame.TestEngine\r\n"
                              "WindowedRenderDevice=VulkanDrv.VulkanRenderDevice\r\n";
            if (Case.Stored)
                Ini += std::string("GameRenderDevice=") + Case.Stored + "\r\n";
            FStartRun Run(Ini);
            ASSERT_EQ(FatalErrorOf([] { InitEngine(); }), "");
            EXPECT_EQ(Run.Value("Engine.Engine", "GameRenderDevice"), Case.Kept);
            EXPECT_EQ(Run.Value("Engine.Engine", "WindowedRenderDevice"), "VulkanDrv.VulkanRenderDevice");
            const auto& Log = Run.Game.Run.Log.Texts;
            // Looks for the wording shared by all replacement lines, so a case that expects no
            // replacement fails whichever device such a line names.
            const bool AnyReplaced = std::any_of(Log.begin(), Log.end(), [](const std::string& Line) {
                return Line.find(" in place of ") != std::string::npos;
            });
            if (Case.Logged)
                EXPECT_TRUE(Run.Logged(Case.Logged));
            else
                EXPECT_FALSE(AnyReplaced);
        });
    }
}

// Missing keys get their defaults; a key that exists keeps its value, even an empty one.
TEST(EngineStart, AClientGetsTheMissingDefaultsAndAServerNone)
{
    for (const bool Client : {true, false})
    {
        RunInFreshProcess([&] {
            FStartRun Run(std::string(TEST_ENGINE) + "[ZivAru.WindowsClient]\r\nMetrics=\r\n"
                                                     "[VulkanDrv.VulkanRenderDevice]\r\nMultiSamples=4\r\n",
                          Client ? "Tarvex" : "Tarvex SERVER");
            // Set after the run is built and before InitEngine, so that the start sees this case's
            // value whatever the setup left in the flag.
            GIsClient = Client;
            ASSERT_EQ(FatalErrorOf([] { InitEngine(); }), "");
            // Gives the default for a client and "(missing)" for a server. The lines below that do
            // without it hold for both: values already in the ini are kept, and the first-run
            // value is written on a server as well.
            const auto Default = [&](const char* Value) { return Client ? Value : "(missing)"; };
            EXPECT_EQ(Run.Value("ZivAru.WindowsClient", "OptionsScale"), Default("0"));
            EXPECT_EQ(Run.Value("ZivAru.WindowsClient", "Metrics"), "");
            EXPECT_EQ(Run.Value("VulkanDrv.VulkanRenderDevice", "MultiSamples"), "4");
            EXPECT_EQ(Run.Value("VulkanDrv.VulkanRenderDevice", "RayTracedBounce"), Default("2"));
            EXPECT_EQ(Run.Value("D3D12Drv.D3D12RenderDevice", "UnclampedLightMaps"), Default("False"));
            EXPECT_EQ(Run.Value("Engine.Engine", "GameRenderDevice"), Default("D3D12Drv.D3D12RenderDevice"));
            EXPECT_EQ(Run.Value("Engine.Input", "F12", "User"), Default("Metrics"));
            EXPECT_EQ(Run.Value("FirstRun", "FirstRun"), "338");
        });
    }
}

// The marker exists before the engine class loads: a wrong class leaves it behind, and the
// next start says so.
TEST(EngineStart, TheMarkerIsMadeBeforeTheEngineClassLoads)
{
    RunInFreshProcess([] {
        // TestGame.TestLayout can be found but is not an engine class, so the start fails at the
        // class check, which comes after the marker is made.
        FStartRun Run("[Engine.Engine]\r\nGameEngine=TestGame.TestLayout\r\n");
        EXPECT_FALSE(Run.Logged("The last run didn't exit cleanly (Running.ini is still there)"));
        EXPECT_NE(FatalErrorOf([] { InitEngine(); }).find("LoadClassMismatch"), std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(Run.Game.System() / "Running.ini"));
        // A second start in the same process stands for the next run of the program. It fails on
        // the same class again, but not before it has found the marker left by the first and
        // logged the line that was absent above.
        EXPECT_NE(FatalErrorOf([] { InitEngine(); }), "");
        EXPECT_TRUE(Run.Logged("The last run didn't exit cleanly (Running.ini is still there)"));
    });
}

TEST(EngineStart, TheConfiguredEngineIsConstructedAndStarted)
{
    RunInFreshProcess([] {
        FStartRun Run(TEST_ENGINE);
        UEngine* Engine = nullptr;
        // FatalErrorOf returns the error text, so the engine is handed out through the captured
        // variable. It stays null if the start fails.
        ASSERT_EQ(FatalErrorOf([&] { Engine = InitEngine(); }), "");
        ASSERT_NE(Engine, nullptr);
        EXPECT_EQ(Engine->GetClass(), UTestEngine::StaticClass());
        EXPECT_EQ(Engine->GetOuter(), UObject::GetTransientPackage());
        EXPECT_TRUE(Run.Logged("TestEngine initialized"));
        const auto& Log = Run.Game.Run.Log.Texts;
        // Only the beginning of the line is compared, because the time after it differs from run
        // to run.
        EXPECT_TRUE(std::any_of(Log.begin(), Log.end(),
                                [](const std::string& Line) { return Line.starts_with("Startup time: "); }));
    });
}
}
