// Possession: a player bound to its pawn.
#include "VoActorEvents.h"
#include "VoClientClasses.h"
#include "VoEngineEvents.h"
#include "VoOutputDevice.h"
#include "VoPawnClasses.h"

// A player has at most one pawn: the one it controlled before lets go of it.
void APlayerPawn::AttachPlayer(UPlayer* InPlayer)
{
    check(InPlayer!=NULL);
    if (InPlayer->Actor)
        InPlayer->Actor->Player = nullptr;
    Player = InPlayer;
    InPlayer->Actor = this;
    GLog->Logf("Player before possession: %s", GetName());
    SendActorEvent(this, ENGINE_Possess);
    GLog->Logf(NAME_Log, "Possessed PlayerPawn: %s", GetQualifiedName());
}

void APlayerPawn::ClientMessage(const FString& Text)
{
    FClientMessageParms Parms{};
    Parms.S = Text;
    CallEvent(FindFunctionOrFail(ENGINE_ClientMessage), &Parms);
}
