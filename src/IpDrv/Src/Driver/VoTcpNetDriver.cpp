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

UNetConnection* UTcpNetDriver::FindConnection(const FSocketAddress& Address)
{
    auto Matches = [&](UNetConnection* Connection)
    { return FSocketLayer::AddressesEqual(static_cast<UTcpipConnection*>(Connection)->RemoteAddr, Address); };
    if (ServerConnection && Matches(ServerConnection))
        return ServerConnection;
    for (int32_t i = 0; i < ClientConnections.Num(); i++)
    {
        if (Matches(ClientConnections(i)))
            return ClientConnections(i);
    }
    return nullptr;
}

void UTcpNetDriver::MakeRoomToAwaitLogin(const FSocketAddress& Address)
{
    UTcpipConnection* Quietest = nullptr;
    UTcpipConnection* QuietestFromAddress = nullptr;
    int32_t Awaiting = 0;
    int32_t FromAddress = 0;
    auto Quieter = [](UTcpipConnection* Connection, UTcpipConnection* Than)
    { return !Than || Connection->TimeLastReceived < Than->TimeLastReceived; };
    for (int32_t i = 0; i < ClientConnections.Num(); i++)
    {
        auto* Connection = static_cast<UTcpipConnection*>(ClientConnections(i));
        if (!Connection->AwaitsLogin() || Connection->State == USOCK_Closed)
            continue;
        Awaiting++;
        Quietest = Quieter(Connection, Quietest) ? Connection : Quietest;
        if (Connection->RemoteAddr.AddrNetOrder != Address.AddrNetOrder)
            continue;
        FromAddress++;
        QuietestFromAddress = Quieter(Connection, QuietestFromAddress) ? Connection : QuietestFromAddress;
    }
    UTcpipConnection* Dropped = FromAddress >= MAX_AWAITING_LOGIN_PER_ADDRESS ? QuietestFromAddress
                                : Awaiting >= MAX_AWAITING_LOGIN            ? Quietest
                                                                            : nullptr;
    if (!Dropped)
        return;
    CountDrop(Dropped->RemoteAddr);
    // Closed first: a closed connection sends nothing as it goes.
    Dropped->State = USOCK_Closed;
    delete Dropped;
}

void UTcpNetDriver::DropSilentLogins()
{
    for (int32_t i = ClientConnections.Num() - 1; i >= 0; i--)
    {
        auto* Connection = static_cast<UTcpipConnection*>(ClientConnections(i));
        if (Connection->AwaitsLogin() && Connection->State != USOCK_Closed &&
            Time - Connection->TimeLastReceived > AWAITED_LOGIN_SILENCE)
        {
            CountDrop(Connection->RemoteAddr);
            Connection->State = USOCK_Closed;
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
UNetConnection* UTcpNetDriver::AcceptConnection(const FSocketAddress& Address, const uint8_t* Data, int32_t Count)
{
    if (!OpensControlChannel(Data, Count, UTcpipConnection::MAX_PACKET))
        return nullptr;
    if (!Notify || Notify->NotifyAcceptingConnection() != ACCEPTC_Accept)
        return nullptr;
    MakeRoomToAwaitLogin(Address);
    FTravelURL URL;
    URL.Host = FSocketLayer::AddressText(Address.AddrNetOrder);
    auto* Connection = MakeConnection<UTcpipConnection>(GetTransientPackage());
    Connection->InitTcpip(Socket, this, Address, USOCK_Open, 0, URL);
    Notify->NotifyAcceptedConnection(Connection);
    ClientConnections.AddItem(Connection);
    return Connection;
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
        const FSocketAddress Sender = FromPlatformAddress(From);
        UNetConnection* Connection = FindConnection(Sender);
        if (!Connection)
            Connection = AcceptConnection(Sender, Data, static_cast<int32_t>(Count));
        if (!Connection)
            continue;
        static_cast<UTcpipConnection*>(Connection)->NoteReceived(static_cast<int32_t>(Count));
        Connection->ProcessRawPacket(Data, static_cast<int32_t>(Count));
    }
}
