// The UDP net driver: opening as a client or a server, the receive tick that hands each
// datagram to its connection (or to a new one), and closing the socket.
#include <sys/socket.h>

#include "CoreGlobals.h"
#include "VoIpDrvClasses.h"
#include "VoNetworkNotify.h"
#include "VoPacketFraming.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoUdpSockets.h"

namespace
{
template<class T> T* MakeConnection(UObject* Outer)
{
    return static_cast<T*>(UObject::ConstructObject(T::StaticClass(), Outer, NAME_None, 0, nullptr, GError));
}

bool GRecvErrorLogged = false;
} // namespace

UBOOL UTcpNetDriver::InitClient(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error)
{
    FTravelURL Bound = URL;
    if (!UNetDriver::InitClient(InNotify, URL, Error) || !InitSocket(1, InNotify, Bound, Error))
        return 0;
    FSocketAddress Remote;
    Remote.Family = AF_INET;
    Remote.SetPort(URL.Port);
    auto* Connection = MakeConnection<UTcpipConnection>(GetTransientPackage());
    Connection->InitTcpip(Socket, this, Remote, USOCK_Pending, 1, URL);
    ServerConnection = Connection;
    GLog->Logf(NAME_DevNet, "Game client on port %i, rate %i", LocalAddr.Port(), Connection->CurrentNetSpeed);
    Connection->CreateChannel(CHTYPE_Control, 1, 0);
    return 1;
}

UBOOL UTcpNetDriver::InitServer(FNetworkNotify* InNotify, const FTravelURL& URL, FString& Error)
{
    FTravelURL Bound = URL;
    if (!UNetDriver::InitServer(InNotify, URL, Error) || !InitSocket(0, InNotify, Bound, Error))
        return 0;
    GLog->Logf(NAME_DevNet, "TcpNetDriver on port %i", LocalAddr.Port());
    return 1;
}

FString UTcpNetDriver::GetLocalAddressText()
{
    return FSocketLayer::AddressText(LocalAddr.AddrNetOrder);
}

void UTcpNetDriver::CloseTransport()
{
    if (Socket == INVALID_SOCKET_HANDLE)
        return;
    if (!FSocketLayer::CloseSocket(Socket))
        GLog->Logf(NAME_Exit, "WinSock closesocket error (%i)", FSocketLayer::LastError());
    Socket = INVALID_SOCKET_HANDLE;
    GLog->Log(NAME_Exit, "WinSock shut down");
}

int32_t UTcpNetDriver::FindSender(const FSocketAddress& Address) const
{
    for (int32_t i = 0; i < Senders.Num(); i++)
    {
        if (FSocketLayer::AddressesEqual(Senders(i).Address, Address))
            return i;
    }
    return INDEX_NONE;
}

void UTcpNetDriver::ForgetSender(const UTcpipConnection* Connection)
{
    for (int32_t i = 0; i < Senders.Num(); i++)
    {
        if (Senders(i).Connection == Connection)
        {
            Senders.Remove(i);
            return;
        }
    }
}

void UTcpNetDriver::NoteSender(FAcceptedSender& Sender)
{
    const UTcpipConnection* Connection = Sender.Connection;
    Sender.Awaiting = Connection->AwaitsLogin() && Connection->State != USOCK_Closed;
    Sender.Heard = Connection->TimeLastReceived;
}

void UTcpNetDriver::MakeRoomToAwaitLogin(const FSocketAddress& Address)
{
    int32_t Quietest = INDEX_NONE;
    int32_t QuietestFromAddress = INDEX_NONE;
    int32_t Awaiting = 0;
    int32_t FromAddress = 0;
    auto Quieter = [&](int32_t Index, int32_t Than)
    { return Than == INDEX_NONE || Senders(Index).Heard < Senders(Than).Heard; };
    for (int32_t i = 0; i < Senders.Num(); i++)
    {
        if (!Senders(i).Awaiting)
            continue;
        Awaiting++;
        Quietest = Quieter(i, Quietest) ? i : Quietest;
        if (Senders(i).Address.AddrNetOrder != Address.AddrNetOrder)
            continue;
        FromAddress++;
        QuietestFromAddress = Quieter(i, QuietestFromAddress) ? i : QuietestFromAddress;
    }
    const int32_t Dropped = FromAddress >= MAX_AWAITING_LOGIN_PER_ADDRESS ? QuietestFromAddress
                            : Awaiting >= MAX_AWAITING_LOGIN            ? Quietest
                                                                        : INDEX_NONE;
    if (Dropped == INDEX_NONE)
        return;
    UTcpipConnection* Connection = Senders(Dropped).Connection;
    CountDrop(Connection->RemoteAddr);
    // Closed first: a closed connection sends nothing as it goes.
    Connection->State = USOCK_Closed;
    delete Connection;
}

// Once a tick the table takes what the connections' own ticks and the level did to them.
void UTcpNetDriver::DropSilentLogins()
{
    for (int32_t i = 0; i < Senders.Num(); i++)
    {
        FAcceptedSender& Sender = Senders(i);
        NoteSender(Sender);
        if (Sender.Awaiting && Time - Sender.Heard > AWAITED_LOGIN_SILENCE)
        {
            CountDrop(Sender.Address);
            Sender.Connection->State = USOCK_Closed;
            Sender.Awaiting = false;
        }
    }
}

void UTcpNetDriver::CountDrop(const FSocketAddress& Address)
{
    DropsUnreported++;
    LastDropped = Address;
    ReportDrops();
}

// Drops that came after a report are told once the second is over, whether or not more come.
void UTcpNetDriver::ReportDrops()
{
    if (!DropsUnreported || Time - LastDropReport < 1.0)
        return;
    GLog->Logf(NAME_DevNet, "Dropped %i clients that awaited their login, the last from %s", DropsUnreported,
               *FSocketLayer::AddressText(LastDropped.AddrNetOrder));
    LastDropReport = Time;
    DropsUnreported = 0;
}

// Stray bytes or a packet of a connection long gone would each cost a connection with its
// channel tables until it timed out: only a packet that opens the control channel (a client's
// greeting, or its resend) is offered to the level, and the clients that await their login
// make room for it.
int32_t UTcpNetDriver::AcceptConnection(const FSocketAddress& Address, const uint8_t* Data, int32_t Count)
{
    if (!OpensControlChannel(Data, Count, UTcpipConnection::MAX_PACKET))
        return INDEX_NONE;
    if (!Notify || Notify->NotifyAcceptingConnection() != ACCEPTC_Accept)
        return INDEX_NONE;
    MakeRoomToAwaitLogin(Address);
    FTravelURL URL;
    URL.Host = FSocketLayer::AddressText(Address.AddrNetOrder);
    auto* Connection = MakeConnection<UTcpipConnection>(GetTransientPackage());
    Connection->InitTcpip(Socket, this, Address, USOCK_Open, 0, URL);
    Notify->NotifyAcceptedConnection(Connection);
    ClientConnections.AddItem(Connection);
    FAcceptedSender Sender;
    Sender.Address = Address;
    Sender.Connection = Connection;
    Sender.Heard = Time;
    return Senders.AddItem(Sender);
}

// The server's own client side first: a client's driver has its server connection only.
UTcpipConnection* UTcpNetDriver::ReceiverOf(const FSocketAddress& Sender, const uint8_t* Data, int32_t Count,
                                           int32_t& Slot)
{
    auto* Server = static_cast<UTcpipConnection*>(ServerConnection);
    if (Server && FSocketLayer::AddressesEqual(Server->RemoteAddr, Sender))
        return Server;
    Slot = FindSender(Sender);
    if (Slot == INDEX_NONE)
        Slot = AcceptConnection(Sender, Data, Count);
    return Slot == INDEX_NONE ? nullptr : Senders(Slot).Connection;
}

void UTcpNetDriver::TickReceive(float DeltaSeconds)
{
    UNetDriver::TickReceive(DeltaSeconds);
    FSocketLayer::FreeFinishedOrphans();
    DropSilentLogins();
    ReportDrops();
    if (Socket == INVALID_SOCKET_HANDLE)
        return;
    uint8_t Data[MAX_DATAGRAM];
    // The socket is non-blocking: the receive itself tells when the queue is empty, so a poll
    // before each datagram would only double the system calls.
    for (;;)
    {
        sockaddr_in From{};
        socklen_t FromSize = sizeof(From);
        const ssize_t Count = recvfrom(Socket, Data, sizeof(Data), 0, reinterpret_cast<sockaddr*>(&From), &FromSize);
        if (Count < 0)
        {
            const int32_t Code = FSocketLayer::LastError();
            if (Code != WSAEWOULDBLOCK_CODE && !GRecvErrorLogged)
            {
                GRecvErrorLogged = true;
                GLog->Logf("UDP recvfrom error: %i", Code);
            }
            return;
        }
        int32_t Slot = INDEX_NONE;
        UTcpipConnection* Connection = ReceiverOf(FromPlatformAddress(From), Data, static_cast<int32_t>(Count), Slot);
        if (!Connection)
            continue;
        Connection->NoteReceived(static_cast<int32_t>(Count));
        Connection->ProcessRawPacket(Data, static_cast<int32_t>(Count));
        if (Slot != INDEX_NONE)
            NoteSender(Senders(Slot));
    }
}
