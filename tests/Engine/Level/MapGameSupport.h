// A game engine over a copy of the fixture game that has loaded a map of the map tool (TestMap
// unless named) through LoadMap, with the test game's game info and saves in the copy's Save
// folder; a test client with one viewport when a test adds it. Tests build it inside RunInFreshProcess.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

// The feedback context of a run: it keeps the warnings, the slow tasks begun and counts those
// still open.
class FSlowTaskRecorder : public FFeedbackContext
{
public:
    void Serialize(const char* V, FName) override { Warnings.push_back(V); }
    UBOOL AskYesNo(const char*, ...) override { return 0; }
    void BeginSlowTask(const char* Task, UBOOL, UBOOL) override
    {
        Tasks.push_back(Task);
        Open++;
    }
    void EndSlowTask() override { Open--; }
    UBOOL StatusUpdate(int32_t, int32_t, const char*, ...) override { return 1; }
    void Reserved5() override {}

    std::vector<std::string> Warnings;
    std::vector<std::string> Tasks;
    int32_t Open = 0;
};

class FMapGame
{
public:
    explicit FMapGame(const char* MapName = "TestMap")
    {
        GWarn = &Feedback;
        EXPECT_EQ(Game.Load("Engine"), "");
        EXPECT_EQ(Game.Load("TestGame"), "");
        GSys->Paths.AddItem(FString((Game.System() / ".." / "Maps" / "*.vxm").string().c_str()));
        GSys->SavePath = SaveFolder().string().c_str();
        Engine = MakeFixtureObject<UGameEngine>("Engine");
        Engine->UEngine::Init();
        FString Error;
        Level = Engine->LoadMap(FTravelURL(nullptr, MapName, TRAVEL_Fresh), nullptr, nullptr, Error);
        EXPECT_NE(Level, nullptr) << *Error;
    }
    ~FMapGame() { GWarn = nullptr; }

    std::filesystem::path SaveFolder() const { return Game.System() / ".." / "Save"; }
    ALevelInfo* Info() const { return Level->GetLevelInfo(); }

    // The first viewport of a test client, with the renderer that draws it.
    void AddViewport()
    {
        Engine->Client = MakeTestHostObject<UTestClient>(UObject::GetTransientPackage(), "Client");
        Engine->Client->Init(Engine);
        Engine->Render = MakeTestHostObject<UTestRender>(UObject::GetTransientPackage(), "Render");
        Engine->Render->Init(Engine);
        UViewport* Made = Engine->Client->NewViewport(NAME_None);
        Made->Input->Init(Made); // as the game engine's start does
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

    FSlowTaskRecorder Feedback;
    FFixtureGame Game{"Game", MAP_GAME_INI};
    UGameEngine* Engine = nullptr;
    ULevel* Level = nullptr;
};
