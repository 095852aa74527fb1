// The game engine's console commands: the cheat words, travel (a server's address opens without
// them), a dedicated server's travel and broadcast, the tick rates, saving and cancelling a
// connection. Every other command goes on to the current level, the game info's script and the
// engine base, in that order. A travel asked for while a level is in use waits for the end of
// the level ticks (VoCommandBrowse.cpp).
#include "CoreGlobals.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoGameEngineEvents.h"
#include "VoGameEnginePrivate.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoLocalizedText.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPlatform.h"
#include "VoZoneClasses.h"

int32_t GCheatsEnabled = 0;

namespace
{
UBOOL IsDedicatedServer()
{
    return GIsServer && !GIsClient;
}

// The text after "OPEN" when it is a server's address (a URL with a host); else null, and the
// command is not this one.
const char* ServerAddressToOpen(const char* Cmd)
{
    if (!ParseCommand(Cmd, "OPEN"))
        return nullptr;
    const FTravelURL URL(nullptr, Cmd, TRAVEL_Fresh);
    return URL.Valid && URL.Host.Len() && URL.IsDefaultProtocol() ? Cmd : nullptr;
}

void SendLevelInfoEvent(ULevel* Level, FName Event, void* Parms)
{
    ALevelInfo* Info = Level->GetLevelInfo();
    Info->CallEvent(Info->FindFunctionOrFail(Event), Parms);
}
}

UBOOL UGameEngine::Exec(const char* Cmd, FOutputDevice& Ar)
{
    const char* Str = Cmd;
    if (ParseCommand(Str, "TONICUM") || ParseCommand(Str, "REMEDY"))
    {
        GCheatsEnabled = 1;
        if (GLevel)
            GLevel->bCheatsEnabled = 1;
        return 1;
    }
    if (ParseCommand(Str, "KILLSOUND"))
    {
        if (Audio)
            Audio->SetViewport(Audio->GetViewport());
        return 1;
    }
    // Without the cheat words "OPEN" is not this command, but for a server's address: joining a
    // server is what players type it for, and no cheat; it joins as "START" does.
    if (GCheatsEnabled && ParseCommand(Str, "OPEN"))
    {
        BrowseForCommand(this, FTravelURL(&LastURL, Str, TRAVEL_KeepOptions), "Open failed: %s", Ar);
        return 1;
    }
    if (const char* Address = ServerAddressToOpen(Str))
    {
        BrowseForCommand(this, FTravelURL(&LastURL, Address, TRAVEL_Fresh), "Open failed: %s", Ar);
        return 1;
    }
    if (ParseCommand(Str, "START"))
    {
        BrowseForCommand(this, FTravelURL(&LastURL, Str, TRAVEL_Fresh), "Start failed: %s", Ar);
        return 1;
    }
    if (IsDedicatedServer() && GLevel && ParseCommand(Str, "SERVERTRAVEL"))
    {
        FServerTravelParms Parms{};
        Parms.URL = Str;
        SendLevelInfoEvent(GLevel, ENGINE_ServerTravel, &Parms);
        return 1;
    }
    if (IsDedicatedServer() && GLevel && ParseCommand(Str, "SAY"))
    {
        FBroadcastMessageParms Parms{};
        Parms.Msg = Str;
        Parms.bBeep = 1;
        SendLevelInfoEvent(GLevel, ENGINE_BroadcastMessage, &Parms);
        return 1;
    }
    if (ParseCommand(Str, "DISCONNECT"))
    {
        // Only a client has an entry level and viewports to go back to.
        if (!CanReturnToEntry(this))
        {
            Ar.Logf("Disconnect failed: %s", NO_ENTRY_LEVEL);
            return 1;
        }
        BrowseForCommand(this, FTravelURL(&LastURL, "?failed", TRAVEL_Fresh), "Disconnect failed: %s", Ar);
        return 1;
    }
    if (ParseCommand(Str, "RECONNECT"))
    {
        BrowseForCommand(this, LastURL, "Reconnect failed: %s", Ar);
        return 1;
    }
    if (ParseCommand(Str, "GETCURRENTTICKRATE"))
    {
        Ar.Logf("%f", CurrentTickRate);
        return 1;
    }
    if (ParseCommand(Str, "GETMAXTICKRATE"))
    {
        Ar.Logf("%f", GetMaxTickRate());
        return 1;
    }
    if (ParseCommand(Str, "GSPYLITE"))
    {
        FString Error;
        appLaunchURL("GSpyLite.exe", nullptr, &Error);
        return 1;
    }
    if (ParseCommand(Str, "SAVEGAME"))
    {
        SkipBlanksAndComments(Str);
        SaveGame(Str);
        return 1;
    }
    if (ParseCommand(Str, "CANCEL"))
    {
        if (GPendingLevel)
            SetProgress(LocalizeProgress("CancelledConnect", "Engine"), "", 2.0f);
        else
            SetProgress("", "", 0.0f);
        CancelPending();
        return 1;
    }
    if (GLevel && GLevel->Exec(Cmd, Ar))
        return 1;
    AGameInfo* Game = GLevel ? GLevel->GetLevelInfo()->Game : nullptr;
    if (Game && Game->ExecScriptCommand(Cmd, Ar, nullptr))
        return 1;
    return UEngine::Exec(Cmd, Ar);
}
