// The server commandlet: the dedicated server's loop, without a window.
#include "VoServerCommandlet.h"

#include "CoreGlobals.h"
#include "VoEngine.h"
#include "VoEngineStart.h"
#include "VoFrameLoop.h"
#include "VoLinker.h"

namespace
{
constexpr uint32_t SWITCHES_ON = 0x01 | 0x02 | 0x10;
constexpr uint32_t SWITCHES_OFF = 0x04 | 0x08;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
void UServerCommandlet::StaticConstructor(UObject* DefaultObject)
{
    uint32_t& Switches = DefaultValueAt<uint32_t>(DefaultObject, offsetof(UCommandlet, Switches));
    Switches = (Switches | SWITCHES_ON) & ~SWITCHES_OFF;
}
#pragma GCC diagnostic pop

// The engine class must be in memory already: the commandlet's runner has loaded its packages.
int32_t UServerCommandlet::Main(const char*)
{
    UEngine* Engine = StartConfiguredEngine(UEngine::StaticClass(), LOAD_FatalOnFail | LOAD_MemoryOnly);
    RunFrameLoop(Engine, GetSystemFrameClock(), EFrameLoop::Server);
    return 0;
}
