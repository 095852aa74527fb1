// The player: whatever owns a player pawn, and the chain of receivers that a command typed on
// its behalf falls back to.
#include "VoClientClasses.h"

#include "Actor/Lists/VoLevelList.h"
#include "CoreGlobals.h"
#include "VoGameplayClasses.h"
#include "VoInfoClasses.h"
#include "VoItemClasses.h"
#include "VoLevel.h"
#include "VoPawnClasses.h"
#include "VoZoneClasses.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(UPlayer, Actor) == sizeof(UObject) + UPlayer::Interfaces::Bytes,
              "the interface tables lie between the object and the player's first field");
#pragma GCC diagnostic pop

void UPlayer::Destroy()
{
    if (GIsRunning && Actor)
    {
        Actor->Player = nullptr;
        Actor->XLevel->DestroyActor(Actor);
        Actor = nullptr;
    }
    UObject::Destroy();
}

UBOOL UPlayer::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if (!Actor)
        return 0;
    if (Actor->XLevel->Exec(Cmd, Ar))
        return 1;
    AGameInfo* Game = Actor->Level->Game;
    if (Game && Game->ExecScriptCommand(Cmd, Ar, Actor))
        return 1;
    if (Actor->myHUD && Actor->myHUD->ExecScriptCommand(Cmd, Ar, Actor))
        return 1;
    if (Actor->ExecScriptCommand(Cmd, Ar, Actor))
        return 1;
    // Script links the inventory: a chain that loops ends the walk with a warning.
    const AInventory* Taker =
        FindInLevelList<AInventory>(Actor->Level, Actor->Inventory, &AActor::Inventory, "inventory",
                                    [&](AInventory* Item) { return Item->ExecScriptCommand(Cmd, Ar, Actor); });
    if (Taker)
        return 1;
    return Actor->XLevel->Engine->Exec(Cmd, Ar);
}
