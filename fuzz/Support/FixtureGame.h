// The fixture game for the targets that need a real map: its packages (the fixture tool's, in
// the folder TARVEX_FUZZ_PACKAGES names), the configuration of the tests' map game, and a game
// engine brought up without a client. The map's actors need the test package's natives, which
// the targets that use it link. Header only: the support library links no more than the Core.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "CoreGlobals.h"
#include "VoConfig.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoLinker.h"
#include "VoPackage.h"
#include "VoSystemClass.h"

inline std::filesystem::path FixtureSystemFolder()
{
    const char* Folder = std::getenv("TARVEX_FUZZ_PACKAGES");
    if (!Folder || !std::filesystem::exists(std::filesystem::path(Folder) / "Engine.u") ||
        !std::filesystem::exists(std::filesystem::path(Folder) / ".." / "Maps" / "TestMap.vxm"))
    {
        std::fprintf(stderr, "Set TARVEX_FUZZ_PACKAGES to the fixture game's System folder (Engine.u, and "
                             "TestMap.vxm in Maps beside it): build the FixturePackages target of the test build\n");
        std::exit(2);
    }
    return Folder;
}

// The game's configuration as the tests' map game has it: the URL defaults, the test game, the
// engine's own demo driver.
inline void ConfigureFixtureGame()
{
    const char* URL[][2] = {{"Protocol", "tarvex"}, {"Name", "Player"}, {"Map", "Index.vxm"},
                            {"LocalMap", "Index.vxm"}, {"Host", ""}, {"Portal", ""}, {"MapExt", "vxm"},
                            {"SaveExt", "vxs"}, {"Port", "7777"}};
    for (const auto& Entry : URL)
        GConfig->SetString("URL", Entry[0], Entry[1]);
    GConfig->SetString("Engine.Engine", "DefaultGame", "TestGame.TestGameInfo");
    GConfig->SetString("Engine.Engine", "Canvas", "Engine.Canvas");
    GConfig->SetString("Engine.Engine", "Input", "Engine.Input");
    GConfig->SetString("Engine.Engine", "DemoRecordingDevice", "Engine.DemoRecDriver");
}

// The fixture game's packages on the search path and a rooted game engine without a client.
inline UGameEngine* StartFixtureGame()
{
    const std::filesystem::path System = FixtureSystemFolder();
    GSys->Paths.AddItem(FString((System / "*.u").string().c_str()));
    GSys->Paths.AddItem(FString((System / ".." / "Maps" / "*.vxm").string().c_str()));
    ConfigureFixtureGame();
    for (const char* Name : {"Core", "Engine"})
    {
        if (!UObject::LoadPackage(nullptr, Name, LOAD_NoWarnDevice))
        {
            std::fprintf(stderr, "The fixture package %s did not load\n", Name);
            std::exit(2);
        }
    }
    // The map's own classes.
    UObject::LoadPackage(nullptr, "TestGame", LOAD_NoWarnDevice);
    auto* Engine = static_cast<UGameEngine*>(UObject::ConstructObject(
        UGameEngine::StaticClass(), UObject::GetTransientPackage(), FName("FuzzEngine"), 0, nullptr, GError));
    UObject::AddRootObject(Engine);
    Engine->UEngine::Init();
    return Engine;
}
