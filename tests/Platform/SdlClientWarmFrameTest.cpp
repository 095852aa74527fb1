// The program's real classes in one process: the game engine starts from the sample game's
// ini (the SDL client under SDL's dummy video driver, the renderer, the engine's console and the
// null device), runs SampleMap, and the client's tick of a warm frame allocates nothing but the
// script text of the HUD and the console.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CountingMalloc.h"
#include "FileTestSupport.h"
#include "FixtureGameSupport.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoEngineStart.h"
#include "VoSampleGame.h"

namespace
{
namespace fs = std::filesystem;

constexpr int32_t FRAMES = 120;
// The frame memory stack takes its last chunk at frame 6: the pawn's 90-degree view takes in more
// of the room as the mover comes round, and the occlusion pass's span buffers reach their peak.
constexpr int32_t FIRST_WARM_FRAME = 8;
constexpr float FRAME_SECONDS = 1.0f / 30.0f;
// The sample pawn's HUD line and each message line the sample console shows are script strings
// handed to the canvas's text natives: a text is copied into the native's parameter and freed
// when the native returns (two calls), an empty line costs one. The console hands each message
// line to two natives: the one that measures it, then the one that draws it. The engine's own
// part of the tick allocates nothing.
constexpr int64_t CALLS_PER_TEXT = 2, CALLS_PER_EMPTY_LINE = 1, NATIVES_PER_MESSAGE = 2;

const fs::path SAMPLE_TEMPLATES = fs::path(TARVEX_PLATFORM_TEST_DIR) / ".." / "Fixture" / "Sample";

// The allocator calls of the frame's script texts: the HUD line and the shown message lines.
int64_t ScriptTextCalls(const UConsole& Console)
{
    int64_t Calls = CALLS_PER_TEXT;
    for (int32_t Back = 0; Back < SAMPLE_CONSOLE_SHOWN_MESSAGES; Back++)
    {
        const FString& Line = Console.MsgText[(Console.NewestLine - Back) & (UConsole::MESSAGE_LINES - 1)];
        Calls += NATIVES_PER_MESSAGE * (Line.Len() ? CALLS_PER_TEXT : CALLS_PER_EMPTY_LINE);
    }
    return Calls;
}

// The sample game's localisation files beside the packages, where the program looks for them.
void CopyLocalisation(const fs::path& System)
{
    for (const auto& File : fs::directory_iterator(SAMPLE_TEMPLATES))
    {
        if (File.path().extension() == ".int")
            fs::copy_file(File.path(), System / File.path().filename(), fs::copy_options::overwrite_existing);
    }
}
}

TEST(SdlClientWarmFrame, TheClientsTickOfAWarmFrameAllocatesOnlyTheScriptsText)
{
    RunInFreshProcess([] {
        setenv("SDL_VIDEO_DRIVER", "dummy", 1);
        FFixtureGame Game("Game", ReadFileBytes(SAMPLE_TEMPLATES / "Default.ini"), "SampleMap");
        CopyLocalisation(Game.System());
        fs::current_path(Game.System());
        GFileManager->SetDefaultDirectory(Game.System().c_str());
        UEngine* Engine = nullptr;
        ASSERT_EQ(FatalErrorOf([&] { Engine = InitEngine(); }), "");
        ASSERT_TRUE(Engine && Engine->Client && Engine->Client->Viewports.Num() == 1);
        ASSERT_TRUE(Game.Run.Logged("Null render device: nothing is drawn"));
        GIsRunning = 1;
        const uint64_t FirstFrame = GFrameCounter;
        int32_t Repaints = 0;
        for (int32_t Frame = 1; Frame <= FRAMES; Frame++)
        {
            // The level's tick alone (fast-forward skips the client), then the client's.
            Engine->FastForward = 1;
            Engine->Tick(FRAME_SECONDS);
            Engine->FastForward = 0;
            const double LastUpdate = Engine->Client->Viewports(0)->LastUpdateTime;
            FCountingMallocScope Counting;
            Engine->Client->Tick();
            const int64_t Calls = Counting.Calls;
            Repaints += Engine->Client->Viewports(0)->LastUpdateTime != LastUpdate;
            if (Frame >= FIRST_WARM_FRAME)
            {
                EXPECT_EQ(Calls, ScriptTextCalls(*Engine->Client->Viewports(0)->Console)) << "frame " << Frame;
            }
        }
        GIsRunning = 0;
        EXPECT_EQ(GFrameCounter - FirstFrame, uint64_t(FRAMES));
        EXPECT_EQ(Repaints, FRAMES) << "the player's real-time view is repainted every frame";
    });
}
