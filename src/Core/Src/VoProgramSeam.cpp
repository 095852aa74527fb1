// SEAM: the program's folder and name, until the platform services are built. They follow
// the real ones except that the editor's names are not mapped to the game's.
#include <SDL3/SDL_filesystem.h>

#include <filesystem>

#include "VoSeams.h"
#include "VoText.h"

const char* Seam::appBaseDir()
{
    static char BaseDir[1024] = "";
    if (!BaseDir[0])
    {
        if (const char* Utf8 = SDL_GetBasePath())
            appUtf8ToAnsi(Utf8, BaseDir, sizeof(BaseDir));
    }
    return BaseDir;
}

const char* Seam::appProgramName()
{
    static char Name[256] = "";
    if (!Name[0])
    {
        std::error_code Error;
        const std::string Executable = std::filesystem::read_symlink("/proc/self/exe", Error).filename().string();
        appUtf8ToAnsi(Executable.substr(0, Executable.find('.')).c_str(), Name, sizeof(Name));
    }
    return Name;
}
