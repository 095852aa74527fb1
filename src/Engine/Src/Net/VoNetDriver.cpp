// The net driver's own share of a level tick: its clock and the release of closed clients
// before the actors move, every connection's packet after them; what it does when its level
// opens it or loses an actor; its end, and its listing of the connections.
#include "VoNetClasses.h"

#include "CoreGlobals.h"
#include "VoConfig.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoParse.h"

void UNetDriver::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << ClientConnections << ServerConnection << MasterMap;
    UObject* Role = RoleProperty;
    UObject* RemoteRole = RemoteRoleProperty;
    Ar << Role << RemoteRole;
    RoleProperty = static_cast<UProperty*>(Role);
    RemoteRoleProperty = static_cast<UProperty*>(RemoteRole);
}

// Each connection leaves the driver's lists as it goes.
void UNetDriver::Destroy()
{
    delete ServerConnection;
    while (ClientConnections.Num())
        delete ClientConnections(0);
    CloseTransport();
    delete MasterMap;
    MasterMap = nullptr;
    Super::Destroy();
}

namespace
{
void ListConnection(FOutputDevice& Ar, const char* Role, UNetConnection* Connection)
{
    Ar.Logf("   %s %s", Role, *Connection->DescribeLink());
    for (int32_t i = 0; i < Connection->OpenChannels.Num(); i++)
    {
        UChannel* Channel = Connection->OpenChannels(i);
        Ar.Logf("      Channel %i: %s", Channel->ChIndex, *Channel->Describe());
    }
}
} // namespace

UBOOL UNetDriver::Exec(const char* Cmd, FOutputDevice& Ar)
{
    if (!ParseCommand(Cmd, "SOCKETS"))
        return 0;
    Ar.Log("Connections:");
    if (ServerConnection)
        ListConnection(Ar, "Server", ServerConnection);
    for (int32_t i = 0; i < ClientConnections.Num(); i++)
        ListConnection(Ar, "Client", ClientConnections(i));
    return 1;
}

void UNetDriver::TickReceive(float DeltaSeconds)
{
    Time += DeltaSeconds;
    if (ServerConnection)
        return;
    for (int32_t i = ClientConnections.Num() - 1; i >= 0; i--)
    {
        if (ClientConnections(i)->State == USOCK_Closed)
            delete ClientConnections(i); // leaves ClientConnections as it goes
    }
}

void UNetDriver::TickConnections()
{
    if (ServerConnection)
        ServerConnection->Tick();
    for (int32_t i = 0; i < ClientConnections.Num(); i++)
        ClientConnections(i)->Tick();
}

// A driver gets its master map when it opens: a server fills it with its level's packages, a
// client's connection with the server's list.
void UNetDriver::InitBase(FNetworkNotify* InNotify)
{
    Notify = InNotify;
    if (!MasterMap)
        MasterMap = static_cast<UPackageMap*>(
            ConstructObject(UPackageMap::StaticClass(), GetTransientPackage(), NAME_None, 0, nullptr, GError));
}

UBOOL UNetDriver::InitClient(FNetworkNotify* InNotify, const FTravelURL&, FString&)
{
    InitBase(InNotify);
    return 1;
}

UBOOL UNetDriver::InitServer(FNetworkNotify* InNotify, const FTravelURL&, FString&)
{
    InitBase(InNotify);
    char Section[256];
    GetClass()->GetPathText(nullptr, Section, sizeof(Section));
    if (GConfig)
    {
        GConfig->GetInt(Section, "MaxPlayers", MaxPlayers);
        GConfig->GetInt(Section, "MaxConnectionsPerAddress", MaxConnectionsPerAddress);
    }
    return 1;
}

FString UNetDriver::RefusalOfAnother(UNetConnection* Connection)
{
    if (MaxPlayers <= 0)
        return FString();
    int32_t Players = 0;
    for (int32_t i = 0; i < ClientConnections.Num(); i++)
    {
        const UNetConnection* Other = ClientConnections(i);
        Players += Other != Connection && Other->Actor && Other->State != USOCK_Closed;
    }
    return Players < MaxPlayers ? FString() : FString::Printf("SERVER FULL (%i players)", MaxPlayers);
}

void UNetDriver::NotifyActorDestroyed(AActor* Actor)
{
    for (int32_t i = ClientConnections.Num() - 1; i >= 0; i--)
    {
        UNetConnection* Connection = ClientConnections(i);
        if (Actor->bReplicateOnce)
            Connection->TemporaryActorsSent.RemoveItem(Actor);
        UActorChannel** Found = Connection->ActorChannelMap.Find(Actor);
        if (!Found)
            continue;
        UActorChannel* Channel = *Found; // closing takes it out of the map
        check(Channel->OpenedLocally);
        Channel->Close();
    }
}
