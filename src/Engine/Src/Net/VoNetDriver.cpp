// The net driver's own share of a level tick: its clock and the release of closed clients
// before the actors move, every connection's packet after them.
#include "VoNetClasses.h"

void UNetDriver::Serialize(FArchive& Ar)
{
    Super::Serialize(Ar);
    Ar << ClientConnections << ServerConnection << MasterMap;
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
