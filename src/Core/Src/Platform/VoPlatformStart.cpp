// The platform's part of Core start-up. Stand-ins for the Windows queries: the operating
// system from uname, the processor's name from /proc/cpuinfo.
#include <sys/utsname.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <SDL3/SDL_cpuinfo.h>
#include <SDL3/SDL_log.h>

#include "VoCmdLine.h"
#include "VoInit.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoSystemClass.h"
#include "VoText.h"

namespace
{
const char* PriorityWord(int Priority)
{
    static const char* const Words[] = {"?", "trace", "verbose", "debug", "info", "warning", "error", "critical"};
    return Words[std::clamp(Priority, 0, 7)];
}

void SDLCALL appSdlLogOutput(void* /*UserData*/, int /*Category*/, SDL_LogPriority Priority, const char* Message)
{
    char Text[1024];
    appUtf8ToAnsi(Message, Text, sizeof(Text));
    GLog->Logf("SDL %s: %s", PriorityWord(Priority), Text);
}

// The value of the first "model name" line; false on machines that name none.
bool ReadProcessorName(char* Name, int32_t Size)
{
    FILE* CpuInfo = std::fopen("/proc/cpuinfo", "r");
    if (!CpuInfo)
        return false;
    bool Found = false;
    char Line[1024];
    while (!Found && std::fgets(Line, sizeof(Line), CpuInfo))
    {
        const char* Colon = appStrchr(Line, ':');
        if (appStrncmp(Line, "model name", 10) || !Colon)
            continue;
        appUtf8ToAnsi(Colon + (Colon[1] == ' ' ? 2 : 1), Name, Size);
        if (char* End = appStrchr(Name, '\n'))
            *End = 0;
        Found = true;
    }
    std::fclose(CpuInfo);
    return Found;
}

// The system object reads its settings as every class's defaults do, when its class
// registers; the categories of "Suppress" are then flagged for the rest of the run.
void CreateSystemObject()
{
    UObject* Memory = UObject::AllocateObject(USystem::StaticClass(), UObject::GetTransientPackage(), NAME_None, 0,
                                              nullptr, GError);
    GSys = ConstructInPlace<USystem>(Memory);
    UObject::AddRootObject(GSys);
    for (int32_t i = 0; i < GSys->Suppress.Num(); i++)
        GSys->Suppress(i).SetFlags(RF_Suppress);
}

void LogMemory()
{
    const int32_t Megabytes = SDL_GetSystemRAM();
    const int32_t Clamped = std::clamp(Megabytes, 16, 2047);
    GLog->Logf(NAME_Init, "Memory total: Phys=%iK", Clamped * 1024);
    GLog->Logf(NAME_Init, "Memory: %i MB in the system", Megabytes);
    const bool Low = Clamped <= 65 || appLowMemoryAsked(appCmdLine());
    GLog->Logf("Memory System: %s", Low ? "Low" : "High");
}
}

UBOOL appLowMemoryAsked(const char* CmdLine)
{
    const char* Found = appStrfind(CmdLine, "lowmem");
    if (Found)
        appNoteCmdLineRead(Found);
    return Found != nullptr;
}

void appDetectPlatform()
{
    utsname System;
    if (uname(&System) == 0)
        GLog->Logf(NAME_Init, "Detected: Linux %s (Build: %s)", System.release, System.version);
    char Processor[257];
    if (ReadProcessorName(Processor, sizeof(Processor)))
        GLog->Logf(NAME_Init, "CPU: %s", Processor);
}

void appStartPlatform()
{
    SDL_SetLogOutputFunction(appSdlLogOutput, nullptr);
    CreateSystemObject();
    appInstallInterruptHandler();
    appRandSeed(static_cast<int32_t>(std::time(nullptr)));
    GLog->Logf(NAME_Init, "Computer: %s", appComputerName());
    GLog->Logf(NAME_Init, "User: %s", appUserName());
    LogMemory();
    GLog->Logf(NAME_Init, "Processors=%i", std::max(1, SDL_GetNumLogicalCPUCores()));
}

void appRestoreLogOutput()
{
    SDL_SetLogOutputFunction(SDL_GetDefaultLogOutputFunction(), nullptr);
}
