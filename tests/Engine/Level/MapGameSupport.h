// A game engine over a copy of the fixture game that has loaded the map tool's TestMap through
// LoadMap, with the test game's game info and saves in the copy's Save folder; a test client
// with one viewport when asked. Tests build it inside RunInFreshProcess.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "../FixtureActorSupport.h"
#include "FStringOutputDevice.h"
#include "FixtureGameSupport.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoSystemClass.h"
#include "VoTestHostClasses.h"
#include "VoZoneClasses.h"

// The URL defaults of our Default.ini, and the game class of a client's maps.
inline const std::string MAP_GAME_INI = "[URL]\r\nProtocol=tarvex\r\nName=Player\r\nMap=Index.vxm\r\n"
                                        "LocalMap=Index.vxm\r\nHost=\r\nPortal=\r\nMapExt=vxm\r\nSaveExt=vxs\r\n"
                                        "Port=7777\r\n[Engine.Engine]\r\nDefaultGame=TestGame.TestGameInfo\r\n";

class FMapGame
{
public:
    enum EClient
    {
        NoClient,
        WithViewport
    };

    explicit FMapGame(EClient Client = NoClient)
    {
        EXPECT_EQ(Game.Load("Engine"), "");
        EXPECT_EQ(Game.Load("TestGame"), "");
        GSys->Paths.AddItem(FString((Game.System() / ".." / "Maps" / "*.vxm").string().c_str()));
        GSys->SavePath = SaveFolder().string().c_str();
        Engine = MakeFixtureObject<UGameEngine>("Engine");
        Engine->UEngine::Init();
        if (Client == WithViewport)
            AddViewport();
        FString Error;
        Level = Engine->LoadMap(FTravelURL(nullptr, "TestMap", TRAVEL_Fresh), nullptr, nullptr, Error);
        EXPECT_NE(Level, nullptr) << *Error;
    }

    std::filesystem::path SaveFolder() const { return Game.System() / ".." / "Save"; }
    ALevelInfo* Info() const { return Level->GetLevelInfo(); }

    // The first viewport of a test client, with the renderer that draws it.
    void AddViewport()
    {
        Engine->Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
        Engine->Client->Init(Engine);
        Engine->Render = MakeTestHostObject<UTestRender>(UObject::GetTransientPackage(), "Render");
        Engine->Render->Init(Engine);
        Engine->Client->NewViewport(NAME_None);
    }
    UViewport* Viewport() const { return Engine->Client->Viewports(0); }

    // Runs a console command of the game engine; what it printed, and whether it took it.
    std::string Exec(const char* Command, UBOOL* Handled = nullptr)
    {
        FStringOutputDevice Output;
        const UBOOL Took = Engine->Exec(Command, Output);
        if (Handled)
            *Handled = Took;
        return *Output;
    }

    FFixtureGame Game{"Game", MAP_GAME_INI};
    UGameEngine* Engine = nullptr;
    ULevel* Level = nullptr;
};
