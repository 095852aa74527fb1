#include <SDL3/SDL_cpuinfo.h>

#include "VoConfig.h"
#include "VoInit.h"
#include "VoMalloc.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoSystem.h"
#include "VoText.h"

namespace
{
void RequestOrderlyExit(FOutputDevice& Ar)
{
    Ar.Log("Closing by request");
    appRequestExit(0);
}

void Relaunch(const char* Parameters, FOutputDevice& Ar)
{
    GLog->Logf("Relaunch: %s", Parameters);
    GConfig->Flush(0);
    appLaunchProcess(appExecutablePath(), Parameters);
    RequestOrderlyExit(Ar);
}

// The address is read at run time so that no compiler proves the write undefined and drops
// it or reports it instead of faulting.
void ProvokeAccessFault()
{
    static volatile uintptr_t BadAddress = 16;
    *reinterpret_cast<volatile int32_t*>(BadAddress) = 0;
}

// Each call keeps a frame; the call goes through a pointer the compiler cannot see through,
// so it can neither turn the recursion into a loop nor assume it never throws.
uint32_t Recurse(uint32_t Depth);
uint32_t (*volatile RecurseCall)(uint32_t) = Recurse;

uint32_t Recurse(uint32_t Depth)
{
    volatile uint8_t Frame[1024];
    Frame[Depth % sizeof(Frame)] = static_cast<uint8_t>(Depth);
    return RecurseCall(Depth + 1) + Frame[Depth % sizeof(Frame)];
}

[[noreturn]] void EatMemory()
{
    for (;;)
        appMemset(appMalloc(65536, "EatMem"), 0, 65536);
}

UBOOL DebugExec(const char* Cmd, FOutputDevice& Ar)
{
    if (ParseCommand(Cmd, "CRASH"))
    {
        GError->Log("Tarvex crashed at your request");
        return 1;
    }
    if (ParseCommand(Cmd, "GPF"))
    {
        Ar.Log("Tarvex crashing with voluntary GPF");
        ProvokeAccessFault();
        return 1;
    }
    if (ParseCommand(Cmd, "RECURSE"))
    {
        Ar.Log("Recursing");
        Recurse(0);
        return 1;
    }
    if (ParseCommand(Cmd, "EATMEM"))
    {
        Ar.Log("Eating up all available memory");
        EatMemory();
    }
    return 0;
}
}

UBOOL appSystemExec(const char* Cmd, FOutputDevice& Ar)
{
    if (ParseCommand(Cmd, "MEMSTAT"))
    {
        Ar.Logf("Memory total: Phys=%iK", SDL_GetSystemRAM() * 1024);
        return 1;
    }
    if (ParseCommand(Cmd, "CONFIGHASH"))
    {
        GConfig->Dump(Ar);
        return 1;
    }
    if (ParseCommand(Cmd, "EXIT") || ParseCommand(Cmd, "QUIT"))
    {
        RequestOrderlyExit(Ar);
        return 1;
    }
    if (ParseCommand(Cmd, "RELAUNCH"))
    {
        Relaunch(Cmd, Ar);
        return 1;
    }
    if (ParseCommand(Cmd, "DEBUG"))
        return DebugExec(Cmd, Ar);
    return 0;
}
