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
        // The engine class is named only in the ini text, so the ticks counted below show that the
        // commandlet took it from there.
        FFixtureGame Game("Game", "[Engine.Engine]\r\nGameEngine=TestGame.TestEngine\r\n"
                                  "[TestGame.TestEngine]\r\nFramesToRun=3\r\n",
                          "Tarvex SERVER");
        GIsClient = 0;
        // The commandlet finds the engine class in memory only, where its runner loaded it.
        ASSERT_EQ(Game.Load("TestGame"), "");
        auto* Commandlet = static_cast<UServerCommandlet*>(UObject::ConstructObject(
            UServerCommandlet::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        // Starts at a value other than the expected 0, so that the 0 must come from Main.
        int32_t Result = -1;
        ASSERT_EQ(FatalErrorOf([&] { Result = Commandlet->Main(""); }), "");
        EXPECT_EQ(Result, 0);
        EXPECT_EQ(GIsRunning, 0);
        const auto& Log = Game.Run.Log.Texts;
        // FramesToRun=3 gives four tick lines: the count is one above the setting.
        EXPECT_EQ(std::count_if(Log.begin(), Log.end(),
                                [](const std::string& Line) { return Line.starts_with("TestEngine tick "); }),
                  4);
    });
}

TEST(ServerCommandlet, AnEngineClassThatIsNotThereIsFatal)
{
    RunInFreshProcess([] {
        // TestGame itself loads, so the failure comes from the class name alone. The text of the
        // error is left open; what counts is that there is one and that GIsRunning is 0
        // afterwards.
        FFixtureGame Game("Game", "[Engine.Engine]\r\nGameEngine=TestGame.Missing\r\n");
        ASSERT_EQ(Game.Load("TestGame"), "");
        auto* Commandlet = static_cast<UServerCommandlet*>(UObject::ConstructObject(
            UServerCommandlet::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError));
        EXPECT_NE(FatalErrorOf([&] { Commandlet->Main(""); }), "");
        EXPECT_EQ(GIsRunning, 0);
    });
}
}
