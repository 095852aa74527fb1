#include "VoTestNetClasses.h"

#include "CoreGlobals.h"
#include "VoClassRegistration.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoNativeTable.h"
#include "VoScript.h"
#include "VoStack.h"

#define VO_IMPLEMENT_TESTGAME_NET_CLASS(...) VO_IMPLEMENT_CLASS(GTestGamePackage, __VA_ARGS__)
VO_TESTGAME_NET_CLASSES(VO_IMPLEMENT_TESTGAME_NET_CLASS)

namespace
{
// The first pawn in the level that a network client plays.
APlayerPawn* NetworkPlayerPawn(ULevel* Level)
{
    for (int32_t i = 0; i < Level->Actors.Num(); i++)
    {
        auto* Pawn = Cast<APlayerPawn>(Level->Actors(i));
        if (Pawn && Pawn->Player && Pawn->Player->IsA(UNetConnection::StaticClass()))
            return Pawn;
    }
    return nullptr;
}

// One of the replica's remote calls, made as script makes it: the call goes through the
// actor's remote-call check, which sends it to the peer.
void CallReplica(ATestReplica* Replica, const char* Name, int32_t Count)
{
    FTestReplicaCallParms Parms{Count};
    Replica->CallEvent(Replica->FindFunctionOrFail(FName(Name)), &Parms);
}

// The calls come as events (from Exchange, and from the actor channel): their parameters stand
// in the frame's locals.
void LogReplicaCall(UObject* Context, FFrame& Stack, const char* Name)
{
    const auto& Parms = *reinterpret_cast<const FTestReplicaCallParms*>(Stack.Locals);
    GLog->Logf("TestReplica %s %i (Role %i)", Name, Parms.Count, static_cast<AActor*>(Context)->Role);
}

// A client's copy: its roles and its join when they change, and an answer to each new call.
void ExchangeOnClient(ATestReplica* Replica)
{
    UNetDriver* Driver = Replica->XLevel->NetDriver;
    UNetConnection* Server = Driver ? Driver->ServerConnection : nullptr;
    APlayerPawn* Joined = Server && Server->State == USOCK_Open ? Server->Actor : nullptr;
    const int32_t View = (Replica->Role * 16 + Replica->RemoteRole) * 2 + (Joined ? 1 : 0) + 1;
    if (View != Replica->LoggedView)
    {
        GLog->Logf("TestReplica roles: Role %i RemoteRole %i, %s %s", Replica->Role, Replica->RemoteRole,
                   Joined ? "joined as" : "not joined", Joined ? Joined->GetName() : "yet");
        Replica->LoggedView = View;
    }
    if (Replica->Sent / TEST_REPLICA_CALL_TICKS != Replica->Answered / TEST_REPLICA_CALL_TICKS)
    {
        Replica->Answered = Replica->Sent;
        CallReplica(Replica, "ToServer", Replica->Sent);
    }
}
}

VO_IMPLEMENT_NATIVE("TestGame", ATestReplica, Exchange, -1)
{
    P_FINISH;
    auto* Replica = static_cast<ATestReplica*>(Context);
    if (Replica->Role != ROLE_Authority)
        return ExchangeOnClient(Replica);
    Replica->Sent++;
    if (!Replica->Owner)
        Replica->Owner = NetworkPlayerPawn(Replica->XLevel);
    if (Replica->Owner && Replica->Sent % TEST_REPLICA_CALL_TICKS == 0)
        CallReplica(Replica, "ToClient", Replica->Sent);
}

VO_IMPLEMENT_NATIVE("TestGame", ATestReplica, ToClient, -1)
{
    LogReplicaCall(Context, Stack, "ToClient");
}

VO_IMPLEMENT_NATIVE("TestGame", ATestReplica, ToServer, -1)
{
    LogReplicaCall(Context, Stack, "ToServer");
}
