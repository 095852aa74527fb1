// An X server of a test's own (Debian xvfb), and the output of the X tools a test runs.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "CoreTypes.h"

extern char** environ;

// The variable through which the test's fresh process finds the server its parent started.
inline constexpr const char* DISPLAY_VARIABLE = "TARVEX_TEST_XVFB_DISPLAY";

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
        // Without -noreset the server forgets what a client set up (a keyboard layout) when
        // that client leaves and no other is connected.
        std::string Program = "Xvfb", Screen = "-screen", Zero = "0", Size = "1280x1024x24", NoListen = "-nolisten",
                    Tcp = "tcp", NoReset = "-noreset";
        char* Argv[] = {Program.data(), Display.data(), Screen.data(), Zero.data(),     Size.data(),
                        NoListen.data(), Tcp.data(), NoReset.data(), nullptr};
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        for (int Stream = 0; Stream < 3; Stream++)
            posix_spawn_file_actions_addopen(&Actions, Stream, "/dev/null", Stream ? O_WRONLY : O_RDONLY, 0);
        pid_t Started = 0;
        const int Spawned = posix_spawnp(&Started, "Xvfb", &Actions, nullptr, Argv, environ);
        posix_spawn_file_actions_destroy(&Actions);
        if (Spawned != 0)
            return;
        // A server that ends at once lost the display to another started meanwhile: the
        // caller tries the next one.
        for (int32_t Waited = 0; Waited < 100 && !std::filesystem::exists(Socket); Waited++)
        {
            if (waitpid(Started, nullptr, WNOHANG) == Started)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // The socket may be the other server's: this one is the display's only if it lives on.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (waitpid(Started, nullptr, WNOHANG) == Started)
            return;
        Pid = Started;
        Ready = std::filesystem::exists(Socket);
    }
};

// What a command printed on standard output.
inline std::string Output(const std::string& Command)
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
