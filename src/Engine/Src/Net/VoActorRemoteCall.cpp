// Remote function calls: a replicated function called on one side runs on the other.
//
// Before a script or native function of an actor runs, the interpreter asks TryRemoteCall
// whether the call is taken elsewhere. A replicated call whose condition holds goes to the
// peer instead: from the server to the client that owns the actor, from a client to the
// server. Calls are also recorded into a demo. A call is always sent as the function that first
// declared it, so every override travels under one net index.
//
// Payload of one call, after the bunch header: the function's net field index (WriteInt below
// the class's field count); then per parameter with a net index, in declaration order: a
// boolean as its serialiser writes it, any other as one bit (1 = not zero) followed by the
// value when the bit is 1.
#include "CoreGlobals.h"
#include "Net/VoReplicationList.h"
#include "VoLevel.h"
#include "VoNetClasses.h"
#include "VoPawnClasses.h"
#include "VoScript.h"
#include "VoZoneClasses.h"

namespace
{
// The parameters of a function in order: its leading properties flagged as parameters and
// not as the return value.
template<class TVisit> void ForEachParameter(UFunction* Function, TVisit Visit)
{
    for (UField* Field = Function->Children; Field; Field = Field->Next)
    {
        UProperty* Parm = Cast<UProperty>(Field);
        if (!Parm || (Parm->PropertyFlags & (CPF_Parm | CPF_ReturnParm)) != CPF_Parm)
            return;
        Visit(Parm);
    }
}

void WriteParameters(FOutBunch& Bunch, UPackageMap* Map, UFunction* Function, uint8_t* Parms)
{
    ForEachParameter(Function, [&](UProperty* Parm) {
        if (Map->ObjectToIndex(Parm) == INDEX_NONE)
            return;
        uint8_t* Value = Parms + Parm->Offset;
        if (Parm->IsA(UBoolProperty::StaticClass()))
        {
            Parm->NetSerializeItem(Bunch, Map, Value);
            return;
        }
        const uint8_t Present = !Parm->Identical(Value, nullptr);
        Bunch.WriteBit(Present);
        if (Present)
            Parm->NetSerializeItem(Bunch, Map, Value);
    });
}

// The actor's channel on the connection; a server opens one (and sends the actor first) so
// that the client knows the actor before the call arrives. Null when the call cannot go.
UActorChannel* ChannelForCall(AActor* Actor, UNetConnection* Connection, UBOOL IsServer)
{
    UActorChannel** Found = Connection->ActorChannelMap.Find(Actor);
    UActorChannel* Channel = Found ? *Found : nullptr;
    if (!Channel)
    {
        if (!IsServer)
            return nullptr;
        Channel = static_cast<UActorChannel*>(Connection->CreateChannel(CHTYPE_Actor, 1, INDEX_NONE));
        if (!Channel)
            return nullptr;
        Channel->SetActor(Actor);
    }
    if (Channel->OpenPacketNumber == INDEX_NONE)
    {
        if (!IsServer)
            return nullptr;
        Channel->ReplicateActor();
    }
    return Channel;
}

// Condition of a call as a demo recording sees it: on a client with the roles as the server
// has them, the demo flags set only while it runs.
UBOOL DemoCondition(AActor* Actor, UFunction* Function, bool ClientSide)
{
    if (ClientSide)
        std::swap(Actor->Role, Actor->RemoteRole);
    Actor->bDemoRecordingOnClient = ClientSide;
    Actor->bDemoRecording = 1;
    const UBOOL Result = EvaluateRepCondition(Actor, Function->OwningClass(), Function->RepOffset);
    Actor->bDemoRecording = 0;
    if (ClientSide)
        std::swap(Actor->Role, Actor->RemoteRole);
    Actor->bDemoRecordingOnClient = 0;
    Actor->bNetCallReceived = 0;
    return Result;
}
}

// Writes one call into a bunch of the actor's channel and sends it.
void SendRemoteCall(AActor* Actor, UNetConnection* Connection, UFunction* Function, uint8_t* Parms, FFrame* Stack,
                    UBOOL IsServer)
{
    Actor->XLevel->Stats.NumRPC++;
    UPackageMap* Map = Connection->PackageMap;
    FClassCache* Cache = Map->GetClassCache(Actor->GetClass());
    FFieldCache* Field = Cache ? Cache->FindField(Function) : nullptr;
    if (!Field)
        return;
    UActorChannel* Channel = ChannelForCall(Actor, Connection, IsServer);
    if (!Channel)
        return;
    FOutBunch Bunch(Channel, false);
    Bunch.WriteInt(Field->NetIndex, Cache->GetMaxIndex());
    if (Stack)
    {
        // The interpreter reads the arguments again after this: the code position is kept.
        uint8_t* const Code = Stack->Code;
        appMemset(Parms, 0, Function->ParmsSize);
        ForEachParameter(Function, [&](UProperty* Parm) { Stack->Step(Stack->Object, Parms + Parm->Offset); });
        Stack->Code = Code;
    }
    WriteParameters(Bunch, Map, Function, Parms);
    if (Function->FunctionFlags & FUNC_NetReliable)
        Bunch.bReliable = 1;
    if (Bunch.IsError())
    {
        GLog->Logf(NAME_DevNet, "RPC bunch overflowed");
        return;
    }
    Channel->SendBunch(&Bunch, 1);
}

int32_t AActor::TryRemoteCall(UFunction* Function, void* Parms, FFrame* Stack)
{
    if ((Function->FunctionFlags & FUNC_Static) || bDeleteMe)
        return 0;
    const int32_t Absorb = Role <= ROLE_SimulatedProxy && !(Function->FunctionFlags & FUNC_Simulated);
    if (XLevel->DemoRecDriver)
    {
        if (XLevel->DemoRecDriver->ServerConnection)
            return Absorb;
        RecordRemoteCallInDemo(Function, Parms, Stack);
    }
    if (Level->NetMode == NM_Standalone)
        return 0;
    if (!(Function->FunctionFlags & FUNC_Net))
        return Absorb;
    UNetConnection* ClientConnection = nullptr;
    if (Role == ROLE_Authority)
    {
        APlayerPawn* Top = TopOwnerPlayer(this);
        ClientConnection = Top ? Cast<UNetConnection>(Top->Player) : nullptr;
        if (!ClientConnection)
            return Absorb;
    }
    Function = TopmostSuperFunction(Function);
    if (!EvaluateRepCondition(this, Function->OwningClass(), Function->RepOffset))
        return Absorb;
    const UBOOL IsServer = Level->NetMode == NM_DedicatedServer || Level->NetMode == NM_ListenServer;
    UNetConnection* Connection = IsServer ? ClientConnection : XLevel->NetDriver->ServerConnection;
    check(Connection);
    if ((Function->FunctionFlags & FUNC_NetReliable) || Connection->IsReadyToSend(0))
        SendRemoteCall(this, Connection, Function, static_cast<uint8_t*>(Parms), Stack, IsServer);
    return 1;
}

void AActor::RecordRemoteCallInDemo(UFunction* Function, void* Parms, FFrame* Stack)
{
    if ((Function->FunctionFlags & (FUNC_Net | FUNC_Static)) != FUNC_Net || bReplicateOnce)
        return;
    const bool ClientSide = XLevel->GetLevelInfo()->NetMode == NM_Client;
    if (ClientSide && Role == ROLE_Authority)
        return;
    Function = TopmostSuperFunction(Function);
    if (!DemoCondition(this, Function, ClientSide))
        return;
    UNetConnection* Connection =
        XLevel->DemoRecDriver->ClientConnections.Num() ? XLevel->DemoRecDriver->ClientConnections(0) : nullptr;
    check(Connection);
    SendRemoteCall(this, Connection, Function, static_cast<uint8_t*>(Parms), Stack, 1);
}
