// The engine's console commands: every command is offered to the other handlers of the process
// first, then the engine answers "FLUSH" and "CRACKURL".
#include "VoCache.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoLevel.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"
#include "VoParse.h"

namespace
{
// The pieces of a URL, one line each.
void CrackURL(const char* Text, FOutputDevice& Ar)
{
    const FTravelURL URL(nullptr, Text, TRAVEL_Fresh);
    if (!URL.Valid)
    {
        Ar.Log("BAD URL");
        return;
    }
    Ar.Logf("     Protocol: %s", *URL.Protocol);
    Ar.Logf("         Host: %s", *URL.Host);
    Ar.Logf("         Port: %i", URL.Port);
    Ar.Logf("          Map: %s", *URL.Map);
    Ar.Logf("   NumOptions: %i", URL.Options.Num());
    for (int32_t i = 0; i < URL.Options.Num(); i++)
        Ar.Logf("     Option %i: %s", i, *URL.Options(i));
    Ar.Logf("       Portal: %s", *URL.Portal);
    Ar.Logf("       String: '%s'", *URL.ToString());
}

// Renderer commands are cheats: they are offered only while the level of the first
// viewport's player has cheats on.
bool RendererTakesCommands(const UClient* Client)
{
    if (!Client || Client->Viewports.Num() == 0 || !Client->Viewports(0))
        return false;
    const APlayerPawn* Actor = Client->Viewports(0)->Actor;
    return Actor && Actor->XLevel && Actor->XLevel->bCheatsEnabled;
}
}

UBOOL UEngine::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if (GSys->Exec(Cmd, Ar) || ExecObjectCommand(Cmd, Ar) || GCache.Exec(Cmd, Ar) || (Client && Client->Exec(Cmd, Ar)) ||
        (Render && RendererTakesCommands(Client) && Render->Exec(Cmd, Ar)) || (Audio && Audio->Exec(Cmd, Ar)))
        return 1;
    const char* Str = Cmd;
    if (ParseCommand(Str, "FLUSH"))
    {
        Flush();
        Ar.Log("Flushed engine caches");
        return 1;
    }
    if (ParseCommand(Str, "CRACKURL"))
    {
        CrackURL(Str, Ar);
        return 1;
    }
    return 0;
}
