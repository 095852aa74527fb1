// The UDP net driver: opening as a client or a server, the receive tick that hands each
// datagram to its connection (a stranger's to the login gate), and closing the socket.
#include <sys/socket.h>

#include "CoreGlobals.h"
#include "VoIpDrvClasses.h"
#include "VoLevel.h"
#include "VoNetworkNotify.h"
#include "VoPlatform.h"
#include "VoPacketFraming.h"
#include "VoOutputDevice.h"
#include "VoPackage.h"
#include "VoUdpSockets.h"
#include "VoZoneClasses.h"

namespace
{
template<class T> T* MakeConnection(UObject* Outer)
{
    return static_cast<T*>(UObject::ConstructObject(T::StaticClass(), Outer, NAME_None, 0, nullptr, GError));
}

bool GRecvErrorLogged = false;

// A server whose level is about to change lets no one in: its level ignores the attempt, so that
// the client tries again and meets the next level.
bool IsChangingLevel(FNetworkNotify* Notify)
{
    ULevel* Level = Notify ? Notify->NotifyGetLevel() : nullptr;
    return Level && Level->GetLevelInfo()->NextURL.Len();
}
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
    ReportDrops(true);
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
    Unreported.Dropped++;
    Unreported.LastDropped = Address;
    ReportDrops();
}

// What came after a report is told once the second is over, whether or not more comes: one line
// a second at most, however many datagrams a flood sends. The last is told as the socket closes.
void UTcpNetDriver::ReportDrops(bool bNow)
{
    if (!Unreported.Dropped && !Unreported.Greetings && !Unreported.TooLong)
        return;
    if (!bNow && Time - LastDropReport < 1.0)
        return;
    FString Line;
    auto Add = [&Line](const FString& Part) { Line += *(Line.Len() ? FString("; ") + Part : Part); };
    if (Unreported.Dropped)
        Add(FString::Printf("Dropped %i clients that awaited their login, the last from %s", Unreported.Dropped,
                            *FSocketLayer::AddressText(Unreported.LastDropped.AddrNetOrder)));
    if (Unreported.Greetings)
        Add(FString::Printf("Answered %i greetings, the last from %s", Unreported.Greetings,
                            *FSocketLayer::AddressText(Unreported.LastGreeted.AddrNetOrder)));
    if (Unreported.TooLong)
        Add(FString::Printf("Dropped %i datagrams longer than %i bytes, the last from %s", Unreported.TooLong,
                            MAX_DATAGRAM, *FSocketLayer::AddressText(Unreported.LastTooLong.AddrNetOrder)));
    GLog->Logf(NAME_DevNet, "%s", *Line);
    LastDropReport = Time;
    Unreported = FUnreported();
}

// A stranger's greeting is answered by the gate and forgotten; anything else of a stranger is
// dropped unless it is a login that answers the challenge its address and port were given. Only
// then, when the level accepts it, does the sender become a connection, which takes the packet.
int32_t UTcpNetDriver::AcceptConnection(const FSocketAddress& Address, const uint8_t* Data, int32_t Count)
{
    FControlPacket Packet;
    if (!ReadControlPacket(Data, Count, UTcpipConnection::MAX_PACKET, Packet))
        return INDEX_NONE;
    // A client's driver takes no one: its level refuses every offer.
    if (ServerConnection)
    {
        if (Packet.bOpensControl && Notify)
            Notify->NotifyAcceptingConnection();
        return INDEX_NONE;
    }
    // A greeting answered while the level is about to change would be given a challenge that the
    // next level's gate does not know; unanswered, it comes again.
    if (!IsChangingLevel(Notify) && AnswerGreeting(Address, Packet))
        return INDEX_NONE;
    const int32_t Challenge = Gate.AnsweredChallenge(Packet, Address.AddrNetOrder, Address.PortNetOrder, Time);
    if (!Challenge || !Notify || Notify->NotifyAcceptingConnection() != ACCEPTC_Accept)
        return INDEX_NONE;
    MakeRoomToAwaitLogin(Address);
    FTravelURL URL;
    URL.Host = FSocketLayer::AddressText(Address.AddrNetOrder);
    auto* Connection = MakeConnection<UTcpipConnection>(GetTransientPackage());
    Connection->InitTcpip(Socket, this, Address, USOCK_Open, 0, URL);
    Notify->NotifyAcceptedConnection(Connection);
    ClientConnections.AddItem(Connection);
    FLoginGate::Admit(Connection, Challenge, Packet.PacketId);
    FAcceptedSender Sender;
    Sender.Address = Address;
    Sender.Connection = Connection;
    Sender.Heard = Time;
    return Senders.AddItem(Sender);
}

bool UTcpNetDriver::AnswerGreeting(const FSocketAddress& Address, const FControlPacket& Packet)
{
    uint8_t Reply[UTcpipConnection::MAX_PACKET];
    const int32_t Size = Gate.AnswerGreeting(Packet, Address.AddrNetOrder, Address.PortNetOrder, Time, Reply,
                                             UTcpipConnection::MAX_PACKET);
    if (!Size)
        return false;
    const sockaddr_in To = ToPlatformAddress(Address);
    if (Address.AddrNetOrder)
        sendto(Socket, Reply, static_cast<size_t>(Size), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&To),
               sizeof(To));
    Unreported.Greetings++;
    Unreported.LastGreeted = Address;
    ReportDrops();
    return true;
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
    // The socket is non-blocking: the receive itself tells when the queue is empty, so a poll
    // before each datagram would only double the system calls. A flood faster than the server
    // reads must not hold it in this loop: past the budget the rest waits for the next tick.
    const double Deadline = appSeconds() + RECEIVE_BUDGET_SECONDS;
    for (int32_t Read = 0; (Read & 63) || appSeconds() < Deadline; Read++)
    {
        if (!ReceiveDatagram())
            return;
    }
}

bool UTcpNetDriver::ReceiveDatagram()
{
    uint8_t Data[MAX_DATAGRAM];
    sockaddr_in From{};
    socklen_t FromSize = sizeof(From);
    // With MSG_TRUNC the count is the datagram's own length, however much of it fits.
    const ssize_t Count =
        recvfrom(Socket, Data, sizeof(Data), MSG_TRUNC, reinterpret_cast<sockaddr*>(&From), &FromSize);
    if (Count < 0)
    {
        const int32_t Code = FSocketLayer::LastError();
        if (Code != WSAEWOULDBLOCK_CODE && !GRecvErrorLogged)
        {
            GRecvErrorLogged = true;
            GLog->Logf("UDP recvfrom error: %i", Code);
        }
        return false;
    }
    const FSocketAddress Sender = FromPlatformAddress(From);
    // A cut datagram is not the packet its sender sent: no part of it is read.
    if (Count > MAX_DATAGRAM)
    {
        Unreported.TooLong++;
        Unreported.LastTooLong = Sender;
        ReportDrops();
        return true;
    }
    int32_t Slot = INDEX_NONE;
    UTcpipConnection* Connection = ReceiverOf(Sender, Data, static_cast<int32_t>(Count), Slot);
    if (!Connection)
        return true;
    Connection->NoteReceived(static_cast<int32_t>(Count));
    Connection->ProcessRawPacket(Data, static_cast<int32_t>(Count));
    if (Slot != INDEX_NONE)
        NoteSender(Senders(Slot));
    return true;
}
