// Browsing: the one entry to every change of level. Link files, the return to the entry
// level, the hub stack, saved games and local maps; a server's URL starts a pending level.
//
// File names that a URL brings (a link file's name, a saved game's) can come from a server
// through client travel, so they must be plain names in the folder they are used in.
#include "CoreGlobals.h"
#include "VoActor.h"
#include "VoClientClasses.h"
#include "VoConfig.h"
#include "VoEngine.h"
#include "VoEngineEvents.h"
#include "VoFile.h"
#include "VoGameEnginePending.h"
#include "VoGameEngineEvents.h"
#include "VoGameEnginePrivate.h"
#include "VoGameplayClasses.h"
#include "VoLevel.h"
#include "VoLocalizedText.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoPawnClasses.h"
#include "VoPlatform.h"
#include "VoSystemClass.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
constexpr const char* LINK_EXTENSION = ".tarvex";
constexpr const char* QUICK_SAVE = "QuickSave.vxs";
// The HUD event of a quick save that is missing or empty.
constexpr int32_t HUD_MissingQuickSave = 1010;

UBOOL EndsWith(const FString& Text, const char* Suffix)
{
    const int32_t Length = appStrlen(Suffix);
    return Text.Len() >= Length && appStrcmp(*Text + Text.Len() - Length, Suffix) == 0;
}

FString SaveFolderFile(const char* Name)
{
    return FString::Printf("%s\\%s", *GSys->SavePath, Name);
}

// The level's link to its server, when it has closed: a return to the entry level after a lost
// connection says why, and where to join again.
UNetConnection* ClosedServerLink(ULevel* Level)
{
    UNetConnection* Server = Level && Level->NetDriver ? Level->NetDriver->ServerConnection : nullptr;
    return Server && Server->State == USOCK_Closed ? Server : nullptr;
}

void SendHudEvent(ULevel* Level, int32_t Code)
{
    APlayerPawn* Player = Level ? Level->GetLevelInfo()->Player : nullptr;
    if (!Player || !Player->myHUD)
        return;
    FHudEventParms Parms{Code};
    Player->myHUD->CallEvent(Player->myHUD->FindFunctionOrFail(ENGINE_HudEvent), &Parms);
}
}

UBOOL IsPlainFileName(const char* Name)
{
    if (!Name || !*Name || appStrstr(Name, ".."))
        return 0;
    for (const char* Char = Name; *Char; Char++)
    {
        if (*Char == '\\' || *Char == '/' || *Char == ':')
            return 0;
    }
    return 1;
}

FString HubFileName(int32_t Depth)
{
    return FString::Printf("%s\\Game%i.tqs", *GSys->SavePath, Depth);
}

FString SavedHubFileName(int32_t Slot, int32_t Depth)
{
    return FString::Printf("%s\\Save%i%i.tqs", *GSys->SavePath, Slot, Depth);
}

void RestoreHubStack(int32_t Slot, int32_t Depth)
{
    // "Save%i%i" runs the two numbers together: beyond one digit each, names collide.
    if (Slot < 0 || Slot > MAX_HUB_DIGIT || Depth > MAX_HUB_DIGIT + 1)
        GLog->Logf(NAME_Warning, "Saved hub stack of slot %i at depth %i not restored: its file names collide", Slot,
                   Depth);
    else
    {
        for (int32_t i = 0; i < Depth; i++)
            GFileManager->Copy(*HubFileName(i), *SavedHubFileName(Slot, i), 1, 1, 0, nullptr);
    }
    for (int32_t i = Depth; GFileManager->FileSize(*HubFileName(i)) > 0; i++)
        GFileManager->Delete(*HubFileName(i), 0, 0);
}

UBOOL UGameEngine::Browse(FTravelURL URL, const FTravelInfo* TravelInfo, FString& Error)
{
    Error = "";
    if (EndsWith(URL.Map, LINK_EXTENSION))
    {
        GLog->Logf("Link: %s", *URL.Map);
        FString Server;
        if (!IsPlainFileName(*URL.Map) || !GConfig->GetString("Link", "Server", Server, *URL.Map))
        {
            Error = FString::Printf(LocalizeError("InvalidLink", "Engine"), *URL.Map);
            return 0;
        }
        URL = FTravelURL(nullptr, *Server, TRAVEL_Fresh);
    }
    GLog->Logf("Browse: %s", *URL.ToString());
    if (!URL.Valid)
    {
        Error = FString::Printf(LocalizeError("InvalidUrl", "Engine"), *URL.ToString());
        return 0;
    }
    if (URL.HasOption("failed") || URL.HasOption("entry"))
    {
        UNetConnection* Lost = ClosedServerLink(GLevel);
        const FString Reason = Lost ? Lost->CloseReason : FString();
        const FTravelURL LostURL = Lost ? Lost->URL : FTravelURL();
        if (Reason.Len())
            GLog->Logf(NAME_Log, "%s: %s", LocalizeError("AbortToEntry", "Engine"), *Reason);
        else
            GLog->Log(NAME_Log, LocalizeError("AbortToEntry", "Engine"));
        // A URL can ask a server for the entry level, which only a client has.
        if (!CanReturnToEntry(this))
        {
            Error = NO_ENTRY_LEVEL;
            return 0;
        }
        if (GLevel && GLevel != GEntry)
        {
            GLevel->SetBrushTracker(nullptr);
            DetachLoaders(GLevel->GetOuter(), 1, 0);
        }
        NotifyLevelChange();
        GLevel = GEntry;
        GLevel->GetLevelInfo()->LevelAction = 0;
        SpawnViewportActors(GLevel, URL);
        if (Audio)
            Audio->SetViewport(Audio->GetViewport());
        if (URL.HasOption("failed") && !GPendingLevel && Reason.Len())
            ShowConnectionFailure(this, Reason, "RejoinLost", LostURL);
        else if (URL.HasOption("failed") && !GPendingLevel)
            SetProgress(LocalizeError("ConnectionFailed", "Engine"), "", 6.0f);
        return 1;
    }
    if (URL.HasOption("pop"))
    {
        if (!GLevel || GLevel->GetLevelInfo()->HubStackLevel < 1)
            return 0;
        const FString Portal = URL.Portal;
        URL = FTravelURL(&URL, *HubFileName(GLevel->GetLevelInfo()->HubStackLevel - 1), TRAVEL_KeepOptions);
        URL.Portal = Portal;
    }
    else if (URL.HasOption("restart"))
        URL = LastURL;
    else if (const char* SaveName = URL.GetOption("load=", nullptr))
    {
        if (!IsPlainFileName(SaveName))
        {
            Error = FString::Printf(LocalizeError("InvalidUrl", "Engine"), *URL.ToString());
            return 0;
        }
        if (appStrcmp(SaveName, QUICK_SAVE) == 0)
        {
            const FString Path = SaveFolderFile(SaveName);
            GLog->Log(*Path);
            if (GFileManager->FileSize(*Path) <= 0)
            {
                SendHudEvent(GLevel, HUD_MissingQuickSave);
                return 0;
            }
        }
        FString LoadError;
        const FTravelURL SaveURL(&LastURL, *FString::Printf("%s?load", *SaveFolderFile(SaveName)),
                                 TRAVEL_KeepOptions);
        if (!LoadMap(SaveURL, nullptr, nullptr, LoadError))
            return 0;
        ALevelInfo* Info = GLevel->GetLevelInfo();
        Info->Pauser = FString();
        RestoreHubStack(appAtoi(SaveName), Info->HubStackLevel);
        LastURL = GLevel->URL;
        return 1;
    }
    if (URL.IsDefaultProtocolLocal())
        return LoadMap(URL, nullptr, TravelInfo, Error) != nullptr;
    if (URL.IsDefaultProtocol() && GIsClient)
    {
        CancelPending();
        GPendingLevel = NewNetPendingLevel(this, URL);
        return 0;
    }
    if (URL.IsDefaultProtocol())
    {
        Error = LocalizeError("ServerOpen", "Engine");
        return 0;
    }
    appLaunchURL(*URL.ToString(), "", &Error);
    return 0;
}
