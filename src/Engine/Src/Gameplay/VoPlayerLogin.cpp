// The player's login spawn: the pawn class from the player starts or the URL, the game's Login,
// and the actors the player carried from the last level (VoTravellers.cpp).
#include "VoPlayerLogin.h"

#include "Actor/VoActorEvents.h"
#include "VoClientClasses.h"
#include "VoCmdLine.h"
#include "VoEngineEvents.h"
#include "VoInfoClasses.h"
#include "VoLevel.h"
#include "VoLocalizedText.h"
#include "VoNavigationClasses.h"
#include "VoNetClasses.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoPawnClasses.h"
#include "VoText.h"
#include "VoZoneClasses.h"

namespace
{
const FDeferredOption AllAdmin("alladmin");
// The class a player falls back to when no start and no URL gives a loadable one.
const char* const FALLBACK_PAWN_CLASS = "PLYR.VX3_Dorvek";
constexpr uint32_t PAWN_CLASS_LOAD_FLAGS = 2;
// The Login options text holds at most this many characters.
constexpr int32_t MAX_LOGIN_OPTIONS = 1023;
// A login pawn's display: its show flags and its rendering map.
constexpr int32_t LOGIN_SHOW_FLAGS = 0x1c80c;
constexpr int32_t LOGIN_REND_MAP = 5;

UClass* LoadPawnClass(const char* Path, UPackageMap* Sandbox)
{
    return UObject::LoadClass(APlayerPawn::StaticClass(), nullptr, Path, nullptr, PAWN_CLASS_LOAD_FLAGS, Sandbox);
}

// The URL's options, each behind a '?', cut to the Login text's length.
FString LoginOptions(const FTravelURL& URL)
{
    FString Options;
    for (int32_t i = 0; i < URL.Options.Num(); i++)
    {
        Options += "?";
        Options += *URL.Options(i);
    }
    if (Options.Len() > MAX_LOGIN_OPTIONS)
        Options = Options.Left(MAX_LOGIN_OPTIONS);
    return Options;
}
}

UClass* FindPawnClass(const ULevel& Level, const FTravelURL& URL, UPackageMap* Sandbox)
{
    const char* ClassName = URL.GetOption("CLASS=", nullptr);
    const char* Portal = *URL.Portal;
    UClass* Found = nullptr;
    for (int32_t i = 0; i < Level.Actors.Num(); i++)
    {
        auto* Start = Cast<AZETH_PlayerStart>(Level.Actors(i));
        if (!Start || (!Start->Player && !ClassName))
            continue;
        const bool bPortalMatches = *Portal && !appStricmp(Portal, *Start->Tag);
        if (!Start->bAnyPortal && !bPortalMatches)
            continue;
        Found = LoadPawnClass(Start->Player ? Start->Player->GetPathText() : ClassName, Sandbox);
        if (!*Portal || bPortalMatches)
            break;
    }
    GLog->Logf("Found PS: %s", Found ? Found->GetName() : "NULL");
    if (!Found && ClassName)
        Found = LoadPawnClass(ClassName, Sandbox);
    if (!Found)
        Found = LoadPawnClass(FALLBACK_PAWN_CLASS, Sandbox);
    return Found;
}

UClass* ChoosePawnClass(const ULevel& Level, const FTravelURL& URL, UPackageMap* Sandbox)
{
    UClass* Found = FindPawnClass(Level, URL, Sandbox);
    if (!Found)
        appErrorf("%s", LocalizeError("LoadPlayerClass", "Engine"));
    return Found;
}

APlayerPawn* ULevel::SpawnPlayActor(UPlayer* Player, ENetRole RemoteRole, const FTravelURL& InURL, FString& Error)
{
    Error = "";
    auto* Connection = Cast<UNetConnection>(Player);
    UPackageMap* Sandbox = Connection ? Connection->PackageMap : nullptr;
    FGameLoginParms Login{};
    Login.Portal = InURL.Portal;
    Login.Options = LoginOptions(InURL);
    // A network player's URL is the peer's text: no class for it is a refusal, not the end of
    // the server.
    Login.SpawnClass = Connection ? FindPawnClass(*this, InURL, Sandbox) : ChoosePawnClass(*this, InURL, Sandbox);
    if (!Login.SpawnClass)
    {
        Error = LocalizeError("LoadPlayerClass", "Engine");
        GLog->Logf(NAME_Warning, "Login failed: %s", *Error);
        return nullptr;
    }
    const int32_t ActorsBefore = Actors.Num();
    AGameInfo* Game = GetLevelInfo()->Game;
    check(Game);
    Game->CallEvent(Game->FindFunctionOrFail(ENGINE_Login), &Login);
    Error = Login.Error;
    APlayerPawn* Pawn = Login.ReturnValue;
    if (!Pawn)
    {
        GLog->Logf(NAME_Warning, "Login failed: %s", *Error);
        return nullptr;
    }
    Pawn->AttachPlayer(Player);
    Pawn->Role = ROLE_Authority;
    Pawn->RemoteRole = RemoteRole;
    Pawn->ShowFlags = LOGIN_SHOW_FLAGS;
    Pawn->RendMap = LOGIN_REND_MAP;
    if (ParseParam(appCmdLine(), *AllAdmin) || !NetDriver)
        Pawn->bAdmin = 1;
    SendActorEvent(Pawn, ENGINE_TravelPreAccept);

    FTravellers Travellers;
    if (Actors.Num() > ActorsBefore)
    {
        const char* Name = InURL.GetOption("NAME=", *FTravelURL::DefaultName);
        const FString* Text = TravelTexts.Find(FString(Name));
        if (!Text && GetLevelInfo()->NetMode == NM_Standalone && TravelTexts.Num())
            Text = &TravelTexts.ValueAt(0);
        if (Text)
        {
            Travellers = ReadTravellers(*this, Pawn, **Text, Sandbox);
            ApplyTravelValues(Travellers);
        }
    }
    AcceptTravellers(Game, Pawn, Travellers);
    return Pawn;
}
