// The bookkeeping natives of pawns and players: the level's pawn list, a player's console
// commands and key bindings, the game engine's travel URL with the player's default options,
// and the entry level.
#include "Actor/Lists/VoPawnList.h"
#include "FStringOutputDevice.h"
#include "Net/VoLevelDrivers.h"
#include "VoClientClasses.h"
#include "VoEngine.h"
#include "VoEngineNatives.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoTravelURL.h"
#include "VoZoneClasses.h"

namespace
{
constexpr char DEFAULT_PLAYER_SECTION[] = "DefaultPlayer";
constexpr char USER_INI[] = "User";

bool IsInPawnList(const APawn* Pawn)
{
    return FindInPawnList(Pawn, [&](const APawn* Each) { return Each == Pawn; }) != nullptr;
}

// The game engine whose level the actor is in, or none.
UGameEngine* GameEngineOf(const AActor* Actor)
{
    UEngine* Engine = Actor->XLevel ? Actor->XLevel->Engine : nullptr;
    return Engine && Engine->IsA(UGameEngine::StaticClass()) ? static_cast<UGameEngine*>(Engine) : nullptr;
}
}

// A pawn already in the list is not added again: a second link to it would close a loop.
VO_ENGINE_NATIVE(APawn, AddPawn)
{
    P_FINISH;
    auto* Pawn = static_cast<APawn*>(Context);
    if (!Pawn->Level || !Pawn->XLevel)
        return;
    if (IsInPawnList(Pawn))
    {
        GLog->Logf(NAME_Warning, "%s is in the pawn list already", Pawn->GetName());
        return;
    }
    Pawn->nextPawn = Pawn->Level->PawnList;
    Pawn->Level->PawnList = Pawn;
}

VO_ENGINE_NATIVE(APawn, RemovePawn)
{
    P_FINISH;
    auto* Pawn = static_cast<APawn*>(Context);
    if (Pawn->Level && Pawn->XLevel)
        UnlinkFromPawnList(Pawn->Level, Pawn);
}

// Everything the command printed; "" for a pawn that no player owns, which runs nothing.
VO_ENGINE_NATIVE(APlayerPawn, ConsoleCommand)
{
    P_GET_STR(Command);
    P_FINISH;
    FStringOutputDevice Output;
    if (UPlayer* Player = static_cast<APlayerPawn*>(Context)->Player)
        Player->Exec(*Command, Output);
    *static_cast<FString*>(Result) = static_cast<const FString&>(Output);
}

// The key bindings of a local player's input go back to those of the template ini.
VO_ENGINE_NATIVE(APlayerPawn, ResetKeyboard)
{
    P_FINISH;
    auto* Viewport = Cast<UViewport>(static_cast<APlayerPawn*>(Context)->Player);
    if (Viewport && Viewport->Input)
        UObject::ResetConfig(Viewport->Input->GetClass());
}

// The value of one of the player's default URL options (section "DefaultPlayer" of the user
// ini); "" when the section has no such option.
VO_ENGINE_NATIVE(APlayerPawn, GetDefaultURL)
{
    P_GET_STR(Option);
    P_FINISH;
    FTravelURL URL(nullptr);
    URL.LoadOptions(DEFAULT_PLAYER_SECTION, USER_INI);
    *static_cast<FString*>(Result) = URL.GetOption(*(Option + "="), "");
}

// Sets an option of the game engine's last URL, and with bSaveDefault also the player's default.
VO_ENGINE_NATIVE(APlayerPawn, UpdateURL)
{
    P_GET_STR(Option);
    P_GET_STR(Value);
    P_GET_UBOOL(bSaveDefault);
    P_FINISH;
    auto* Pawn = static_cast<APlayerPawn*>(Context);
    UGameEngine* Engine = CastEngineToGameEngine(Pawn->XLevel ? Pawn->XLevel->Engine : nullptr);
    Engine->LastURL.AddOption(*(Option + "=" + Value));
    if (bSaveDefault)
        Engine->LastURL.SaveOption(DEFAULT_PLAYER_SECTION, *Option, USER_INI);
}

VO_ENGINE_NATIVE(APlayerPawn, GetEntryLevel)
{
    P_FINISH;
    constexpr char SOURCE[] = "VoPawn";
    auto* Pawn = static_cast<APlayerPawn*>(Context);
    if (!Pawn->XLevel)
        appFailAssert("XLevel", SOURCE, 189);
    if (!Pawn->XLevel->Engine)
        appFailAssert("XLevel->Engine", SOURCE, 190);
    UGameEngine* Engine = GameEngineOf(Pawn);
    if (!Engine)
        appFailAssert("(UGameEngine*)(XLevel->Engine)", SOURCE, 191);
    if (!Engine->GEntry)
        appFailAssert("((UGameEngine*)(XLevel->Engine))->GEntry", SOURCE, 192);
    *static_cast<ALevelInfo**>(Result) = Engine->GEntry->GetLevelInfo();
}

// The map of the game engine's last URL; "" outside a game engine's level.
VO_ENGINE_NATIVE(AActor, GetURLMap)
{
    P_FINISH;
    const UGameEngine* Engine = GameEngineOf(static_cast<AActor*>(Context));
    *static_cast<FString*>(Result) = Engine ? Engine->LastURL.Map : FString();
}
