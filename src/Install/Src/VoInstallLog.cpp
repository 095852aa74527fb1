/*
 * Writes each message to standard output and, when GInstallLog is set, to that file.
 */
#include "VoInstallLog.h"

FILE* GInstallLog = nullptr;

void InstallLog(const std::string& Text)
{
    std::printf("Install: %s\n", Text.c_str());
    // Flushed per message, so lines already logged survive a crash of the program.
    std::fflush(stdout);
    if (GInstallLog)
    {
        std::fprintf(GInstallLog, "%s\n", Text.c_str());
        std::fflush(GInstallLog);
    }
}
