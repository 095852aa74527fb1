// What the replication code asks of an actor's script and owners: a replication condition's
// verdict, a function's first declaration and the player who owns the actor.
#include <utility>

#include "Net/VoReplicationList.h"
#include "VoClientClasses.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoScript.h"
#include "VoZoneClasses.h"

namespace
{
// Longer owner chains are loops: real ones are a few links long.
constexpr int32_t MAX_OWNER_CHAIN = 256;
}

UBOOL EvaluateRepCondition(AActor* Actor, UClass* OwningClass, uint16_t Offset)
{
    if (Offset >= OwningClass->Script.Num())
        return 0;
    FFrame Frame(Actor, OwningClass, &OwningClass->Script(Offset), nullptr);
    UBOOL Result = 0;
    Frame.Step(Actor, &Result);
    return Result;
}

UBOOL EvaluatePeerCondition(AActor* Actor, UClass* OwningClass, uint16_t Offset)
{
    std::swap(Actor->Role, Actor->RemoteRole);
    const UBOOL Result = EvaluateRepCondition(Actor, OwningClass, Offset);
    std::swap(Actor->Role, Actor->RemoteRole);
    return Result;
}

UFunction* TopmostSuperFunction(UFunction* Function)
{
    while (Function->SuperField)
        Function = static_cast<UFunction*>(Function->SuperField);
    return Function;
}

APlayerPawn* TopOwnerPlayer(AActor* Actor)
{
    AActor* Top = Actor;
    for (int32_t Links = 0; Top->Owner; Links++)
    {
        if (Links == MAX_OWNER_CHAIN)
            return nullptr;
        Top = Top->Owner;
    }
    return Cast<APlayerPawn>(Top);
}

UBOOL IsNetOwner(AActor* Actor, UNetConnection* Connection, bool bDemo)
{
    APlayerPawn* Top = TopOwnerPlayer(Actor);
    UPlayer* Player = Top ? Top->Player : nullptr;
    const bool Local = Player && Player->IsA(UViewport::StaticClass());
    if (bDemo && Connection->Driver->IsA(UDemoRecDriver::StaticClass()))
        return !(Actor->Level && Actor->Level->NetMode == NM_Client) || Local;
    if (Connection->Driver->ServerConnection)
        return Local;
    return Player == Connection;
}
