/*
 * Sends each message to a terminal stream and, while GInstallLog is set, to the log; the two
 * public writers differ only in the stream.
 */
#include "VoInstallLog.h"

FILE* GInstallLog = nullptr;

namespace
{
void InstallLogTo(FILE* Terminal, const std::string& Text)
{
    std::fprintf(Terminal, "Install: %s\n", Text.c_str());
    std::fflush(Terminal);
    if (GInstallLog)
    {
        std::fprintf(GInstallLog, "%s\n", Text.c_str());
        std::fflush(GInstallLog);
    }
}
} // namespace

void InstallLog(const std::string& Text)
{
    InstallLogTo(stdout, Text);
}

void InstallLogFailure(const std::string& Text)
{
    InstallLogTo(stderr, Text);
}

void OpenInstallLog(const std::filesystem::path& Path)
{
    // Closes an earlier log first, whose handle the next line would otherwise lose.
    CloseInstallLog();
    GInstallLog = std::fopen(Path.string().c_str(), "w");
}

void CloseInstallLog()
{
    if (GInstallLog)
        std::fclose(GInstallLog);
    GInstallLog = nullptr;
}
