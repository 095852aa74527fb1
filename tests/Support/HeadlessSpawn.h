// Starting the built program as a user would, but without a display: SDL's dummy video driver,
// no DISPLAY or WAYLAND_DISPLAY, so that no window opens and no message box waits. Shared by
// the tests that start the program and the benchmarks that time it.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

// Starts Args[0] (found on the PATH when it names no folder) with Args in Folder, its standard output and error written to the two files;
// the child's process id, or -1 when it could not start. VideoDriver names SDL's video driver;
// without one SDL chooses itself (for a program started through xvfb-run, which gives it a
// display).
inline pid_t SpawnHeadless(std::vector<std::string> Args, const std::string& Folder, const std::string& Stdout,
                           const std::string& Stderr, const char* VideoDriver = "dummy")
{
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    std::vector<std::string> Environment;
    if (VideoDriver)
        Environment.push_back(std::string("SDL_VIDEO_DRIVER=") + VideoDriver);
    for (char** Entry = environ; *Entry; Entry++)
    {
        const std::string Variable = *Entry;
        if (!Variable.starts_with("DISPLAY=") && !Variable.starts_with("WAYLAND_DISPLAY=") &&
            !Variable.starts_with("SDL_VIDEO_DRIVER="))
            Environment.push_back(Variable);
    }
    std::vector<char*> Envp;
    for (std::string& Variable : Environment)
        Envp.push_back(Variable.data());
    Envp.push_back(nullptr);

    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, Stdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&Actions, 2, Stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&Actions, Folder.c_str());
    pid_t Child = 0;
    const int Spawned = posix_spawnp(&Child, Argv[0], &Actions, nullptr, Argv.data(), Envp.data());
    posix_spawn_file_actions_destroy(&Actions);
    return Spawned == 0 ? Child : -1;
}
