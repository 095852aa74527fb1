// A run of the object system over a copy of one of the fixture game folders that mkfixture
// writes after the build (Game, or a Break-<kind> variant).
#pragma once

#include <filesystem>
#include <string>

#include "CoreGlobals.h"
#include "FixtureFolder.h"
#include "ObjectSystemRunSupport.h"
#include "VoPackage.h"
#include "VoPlatform.h"

// The object system over a copy of one fixture game folder (System, Maps, Save, Logs).
class FFixtureGame
{
public:
    // Ini: more sections of the main ini; CmdLine: the command line.
    explicit FFixtureGame(const char* InVariant, const std::string& Ini = "", const char* CmdLine = "Tarvex")
        : Variant(InVariant),
          Run("[Core.System]\r\nPaths=" + (CopyGame(Copy, Variant) / "*.u").string() + "\r\n" + Ini, CmdLine)
    {
        GIsClient = 1;
        GIsServer = 1;
        GIsScriptable = 1;
        KeepViewportClassDefaults();
        UObject::InitObjectSubsystem();
        appStartPlatform();
    }

    // Copies the variant's game folder into Folder; its System folder.
    static std::filesystem::path CopyGame(const FFileTestFolder& Folder, const char* Variant)
    {
        const std::filesystem::path Game = Folder / Variant;
        std::filesystem::copy(std::filesystem::path(FixtureFolder()) / Variant, Game,
                              std::filesystem::copy_options::recursive);
        return Game / "System";
    }

    // A viewport makes its canvas and input from the classes the ini names; a test's own ini
    // may name others.
    static void KeepViewportClassDefaults()
    {
        const char* const Defaults[][2] = {{"Canvas", "Engine.Canvas"}, {"Input", "Engine.Input"}};
        for (const auto& [Key, Class] : Defaults)
        {
            if (!GConfig->GetStr("Engine.Engine", Key)[0])
                GConfig->SetString("Engine.Engine", Key, Class);
        }
    }

    // The copy's System folder.
    std::filesystem::path System() const { return std::filesystem::path(Copy / Variant) / "System"; }

    // Loads a package; the text of the fatal error that stopped it, or "".
    std::string Load(const char* Package)
    {
        UObject* Loaded = nullptr;
        const std::string Error = FatalErrorOf([&] { Loaded = UObject::LoadPackage(nullptr, Package, 0); });
        return Error.empty() && !Loaded ? "not loaded" : Error;
    }

private:
    FFileTestFolder Copy; // before Run, whose configuration names it
    const char* Variant;

public:
    FObjectSystemRun Run;
};

// A test whose body runs in a fresh process over the fixture game with Engine.u loaded.
#define FRESH_ENGINE_TEST(Suite, Name)                                                                         \
    void Suite##Name##Body();                                                                                  \
    TEST(Suite, Name)                                                                                          \
    {                                                                                                          \
        RunInFreshProcess([] {                                                                                 \
            FFixtureGame Game("Game");                                                                         \
            ASSERT_EQ(Game.Load("Engine"), "");                                                                \
            Suite##Name##Body();                                                                               \
        });                                                                                                    \
    }                                                                                                          \
    void Suite##Name##Body()
