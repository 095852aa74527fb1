#include "VoInstallLog.h"

FILE* GInstallLog = nullptr;

void InstallLog(const std::string& Text)
{
    std::printf("Install: %s\n", Text.c_str());
    std::fflush(stdout);
    if (GInstallLog)
    {
        std::fprintf(GInstallLog, "%s\n", Text.c_str());
        std::fflush(GInstallLog);
    }
}

void OpenInstallLog(const std::filesystem::path& Path)
{
    CloseInstallLog();
    GInstallLog = std::fopen(Path.string().c_str(), "w");
}

void CloseInstallLog()
{
    if (GInstallLog)
        std::fclose(GInstallLog);
    GInstallLog = nullptr;
}
