// The SDL viewport's window on a real X server: Xvfb, started by the test, with SDL's X11
// driver; the window is checked from outside with xprop and xwininfo (Debian x11-utils).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL3/SDL_properties.h>
#include <SDL3/SDL_video.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "SdlSceneSupport.h"
#include "VoPumpEvents.h"

extern char** environ;

namespace
{
// The variable through which the test's fresh process finds the server its parent started.
constexpr const char* DISPLAY_VARIABLE = "TARVEX_TEST_XVFB_DISPLAY";

// An X server of its own on the first free display from :90 on, ended with the test. The fresh
// process that runs the test's body again takes its parent's server; the server's output goes
// to /dev/null, so that it holds no pipe of the test open.
class FXvfb
{
public:
    FXvfb()
    {
        if (const char* Inherited = getenv(DISPLAY_VARIABLE))
        {
            Display = Inherited;
            Ready = true;
            return;
        }
        for (int32_t Number = 90; Number < 190 && !Pid; Number++)
        {
            const std::string Socket = "/tmp/.X11-unix/X" + std::to_string(Number);
            if (std::filesystem::exists(Socket) || std::filesystem::exists("/tmp/.X" + std::to_string(Number) + "-lock"))
                continue;
            Display = ":" + std::to_string(Number);
            Start(Socket);
        }
        setenv(DISPLAY_VARIABLE, Display.c_str(), 1);
    }
    ~FXvfb()
    {
        if (!Pid)
            return;
        unsetenv(DISPLAY_VARIABLE);
        kill(Pid, SIGTERM);
        waitpid(Pid, nullptr, 0);
    }

    pid_t Pid = 0;
    bool Ready = false;
    std::string Display;

private:
    void Start(const std::string& Socket)
    {
        std::string Program = "Xvfb", Screen = "-screen", Zero = "0", Size = "1280x1024x24", NoListen = "-nolisten",
                    Tcp = "tcp";
        char* Argv[] = {Program.data(), Display.data(), Screen.data(), Zero.data(), Size.data(), NoListen.data(),
                        Tcp.data(), nullptr};
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        for (int Stream = 0; Stream < 3; Stream++)
            posix_spawn_file_actions_addopen(&Actions, Stream, "/dev/null", Stream ? O_WRONLY : O_RDONLY, 0);
        pid_t Started = 0;
        const int Spawned = posix_spawnp(&Started, "Xvfb", &Actions, nullptr, Argv, environ);
        posix_spawn_file_actions_destroy(&Actions);
        if (Spawned != 0)
            return;
        Pid = Started;
        for (int32_t Waited = 0; Waited < 100 && !std::filesystem::exists(Socket); Waited++)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Ready = std::filesystem::exists(Socket);
    }
};

// What a command printed on standard output.
std::string Output(const std::string& Command)
{
    std::string Text;
    if (FILE* Pipe = popen(Command.c_str(), "r"))
    {
        char Buffer[512];
        while (size_t Read = fread(Buffer, 1, sizeof(Buffer), Pipe))
            Text.append(Buffer, Read);
        pclose(Pipe);
    }
    return Text;
}
}

TEST(SdlX11Window, TheWindowCarriesTheProductNameItsSizeAndItsViewport)
{
    FXvfb Server;
    ASSERT_TRUE(Server.Ready) << "Xvfb " << Server.Display
                              << " did not start: install Debian's xvfb (scripts/setup does)";
    ASSERT_FALSE(Output("command -v xprop xwininfo").empty())
        << "xprop and xwininfo are missing: install Debian's x11-utils (scripts/setup does)";
    setenv("DISPLAY", Server.Display.c_str(), 1);
    setenv("SDL_VIDEO_DRIVER", "x11", 1);
    RunInFreshProcess([] {
        FFixtureGame Game("Game", SdlIni(), "Tarvex");
        ASSERT_EQ(Game.Load("Engine"), "");
        ASSERT_EQ(Game.Load("ZivAru"), "");
        WriteLocalisation(Game);
        FSdlScene Scene;
        ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
        UWindowsViewport* Viewport = Scene.AddViewport("Viewport");
        ASSERT_TRUE(Viewport->Window);
        SDL_SyncWindow(Viewport->Window);
        appPumpEvents();
        EXPECT_EQ(SDL_GetPointerProperty(SDL_GetWindowProperties(Viewport->Window), VIEWPORT_WINDOW_PROPERTY, nullptr),
                  Viewport);
        char Title[256];
        const std::string Name = WindowTitleText(Title, sizeof(Title));
        EXPECT_STREQ(SDL_GetWindowTitle(Viewport->Window), Name.c_str());
        const std::string Info = Output("xwininfo -name '" + Name + "'");
        EXPECT_NE(Info.find("Width: 640\n"), std::string::npos) << Info;
        EXPECT_NE(Info.find("Height: 480\n"), std::string::npos) << Info;
        const std::string Property = Output("xprop -name '" + Name + "' WM_NAME");
        EXPECT_NE(Property.find("\"" + Name + "\""), std::string::npos) << Property;
    });
}
