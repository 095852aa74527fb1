// The server commandlet runs the configured engine headless until exit is requested.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "FixtureGameSupport.h"
#include "VoServerCommandlet.h"
#include "VoTestGameClasses.h"

namespace
{
TEST(ServerCommandlet, RunsTheConfiguredEngineUntilExitIsRequested)
{
    RunInFreshProcess([] {
        FFixtureGame Game("Game", "[Engine.Engine]\r\nGameEngine=TestGame.TestEngine\r\n"
                                  "[TestGame.TestEngine]\r\nFramesToRun=3\r\n",
                          "Tarvex SERVER");
        GIsClient = 0;
        // The commandlet finds the engine class in memory only, where its runner loaded it.
        ASSERT_EQ(Game.Load("TestGame"), "");
        auto* Commandlet = static_cast<UServerCommandlet*>(UObject::ConstructObject(
            UServerCommandlet::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        int32_t Result = -1;
        ASSERT_EQ(FatalErrorOf([&] { Result = Commandlet->Main(""); }), "");
        EXPECT_EQ(Result, 0);
        EXPECT_EQ(GIsRunning, 0);
        const auto& Log = Game.Run.Log.Texts;
        EXPECT_EQ(std::count_if(Log.begin(), Log.end(),
                                [](const std::string& Line) { return Line.starts_with("TestEngine tick "); }),
                  4);
    });
}

// The engine class comes from memory alone, as the commandlet's runner loaded it: a class that
// is not there, or is no engine, is fatal with the loader's error for it, before any engine is
// made. The fixture game has no localisation of the Core's errors, so an error's text is its key.
TEST(ServerCommandlet, AnEngineClassThatIsMissingOrNoEngineIsFatal)
{
    struct FCase
    {
        const char* Class;
        const char* Fatal;
    };
    const FCase Cases[] = {
        {"TestGame.Missing", "ObjectNotFound"},
        {"TestGame.TestGameInfo", "LoadClassMismatch"},
    };
    for (const FCase& Case : Cases)
    {
        RunInFreshProcess([&] {
            FFixtureGame Game("Game", std::string("[Engine.Engine]\r\nGameEngine=") + Case.Class + "\r\n");
            ASSERT_EQ(Game.Load("TestGame"), "");
            auto* Commandlet = static_cast<UServerCommandlet*>(UObject::ConstructObject(
                UServerCommandlet::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
            EXPECT_EQ(FatalErrorOf([&] { Commandlet->Main(""); }), Case.Fatal) << Case.Class;
            EXPECT_EQ(GIsRunning, 0);
        });
    }
}
}
