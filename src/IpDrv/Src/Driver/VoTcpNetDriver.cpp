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

FString UTcpNetDriver::RefusalOfAnother(UNetConnection* Connection)
{
    const FString Full = UNetDriver::RefusalOfAnother(Connection);
    if (Full.Len() || MaxConnectionsPerAddress <= 0)
        return Full;
    const uint32_t Address = static_cast<UTcpipConnection*>(Connection)->RemoteAddr.AddrNetOrder;
    int32_t FromAddress = 0;
    for (int32_t i = 0; i < Senders.Num(); i++)
    {
        const FAcceptedSender& Sender = Senders(i);
        FromAddress += Sender.Connection != Connection && Sender.Address.AddrNetOrder == Address &&
                       Sender.Connection->State != USOCK_Closed;
    }
    return FromAddress < MaxConnectionsPerAddress
               ? FString()
               : FString::Printf("TOO MANY CONNECTIONS FROM YOUR ADDRESS (%i)", MaxConnectionsPerAddress);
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
    if (!Unreported.Dropped && !Unreported.Greetings && !Unreported.TooLong && !Unreported.Strangers &&
        !Unreported.RepeatedLogins && !PacketsOutOfFlow && !LoginLinesOfWelcomed && !MalformedBunches)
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
    if (Unreported.Strangers)
        Add(FString::Printf("Ignored %i datagrams of strangers, the last from %s", Unreported.Strangers,
                            *FSocketLayer::AddressText(Unreported.LastStranger.AddrNetOrder)));
    if (Unreported.RepeatedLogins)
        Add(FString::Printf("Ignored %i logins whose answer had admitted a client already", Unreported.RepeatedLogins));
    if (PacketsOutOfFlow)
        Add(FString::Printf("Ignored %i packets outside their connection's flow", PacketsOutOfFlow));
    if (LoginLinesOfWelcomed)
        Add(FString::Printf("Ignored %i greetings and logins of welcomed clients", LoginLinesOfWelcomed));
    if (MalformedBunches)
        Add(FString::Printf("Dropped %i bunches whose content did not hold together", MalformedBunches));
    GLog->Logf(NAME_DevNet, "%s", *Line);
    LastDropReport = Time;
    Unreported = FUnreported();
    PacketsOutOfFlow = 0;
    LoginLinesOfWelcomed = 0;
    MalformedBunches = 0;
}

void UTcpNetDriver::CountStranger(const FSocketAddress& Address)
{
    Unreported.Strangers++;
    Unreported.LastStranger = Address;
    ReportDrops();
}

// A login's answer admits once: a copy of its datagram, sent again from the same address and
// port once its connection has gone, opens none. Only answers that admitted are kept, each for
// as long as the gate takes it, and at most MAX_SPENT_LOGINS of them.
bool UTcpNetDriver::SpendLogin(const FSocketAddress& Address, int32_t Challenge)
{
    for (int32_t i = SpentLogins.Num() - 1; i >= 0; i--)
    {
        const FSpentLogin& Spent = SpentLogins(i);
        if (Time - Spent.Time > 2 * FLoginGate::WINDOW_SECONDS)
            SpentLogins.Remove(i);
        else if (Spent.Challenge == Challenge && FSocketLayer::AddressesEqual(Spent.Address, Address))
            return false;
    }
    if (SpentLogins.Num() >= MAX_SPENT_LOGINS)
        SpentLogins.Remove(0);
    FSpentLogin Spent;
    Spent.Address = Address;
    Spent.Challenge = Challenge;
    Spent.Time = Time;
    SpentLogins.AddItem(Spent);
    return true;
}

// A stranger's greeting is answered by the gate and forgotten; anything else of a stranger is
// dropped unless it is a login that answers the challenge its address and port were given. Only
// then, when the level accepts it, does the sender become a connection, which takes the packet.
int32_t UTcpNetDriver::AcceptConnection(const FSocketAddress& Address, const uint8_t* Data, int32_t Count)
{
    FControlPacket Packet;
    const UBOOL bPacket = ReadControlPacket(Data, Count, UTcpipConnection::MAX_PACKET, Packet);
    // A client's driver takes no one: its level refuses every offer.
    if (ServerConnection)
    {
        if (bPacket && Packet.bOpensControl && Notify)
            Notify->NotifyAcceptingConnection();
        return INDEX_NONE;
    }
    // A greeting answered while the level is about to change would be given a challenge that the
    // next level's gate does not know; unanswered, it comes again.
    if (bPacket && !IsChangingLevel(Notify) && AnswerGreeting(Address, Packet))
        return INDEX_NONE;
    const int32_t Challenge =
        bPacket ? Gate.AnsweredChallenge(Packet, Address.AddrNetOrder, Address.PortNetOrder, Time) : 0;
    if (!Challenge)
    {
        CountStranger(Address);
        return INDEX_NONE;
    }
    if (!Notify || Notify->NotifyAcceptingConnection() != ACCEPTC_Accept)
        return INDEX_NONE;
    if (!SpendLogin(Address, Challenge))
    {
        Unreported.RepeatedLogins++;
        ReportDrops();
        return INDEX_NONE;
    }
    return MakeAcceptedConnection(Address, Packet, Challenge);
}

int32_t UTcpNetDriver::MakeAcceptedConnection(const FSocketAddress& Address, const FControlPacket& Packet,
                                              int32_t Challenge)
{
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
    SendTo(Address, Reply, Size);
    Unreported.Greetings++;
    Unreported.LastGreeted = Address;
    ReportDrops();
    return true;
}

void UTcpNetDriver::SendTo(const FSocketAddress& Address, const uint8_t* Data, int32_t Count)
{
    const sockaddr_in To = ToPlatformAddress(Address);
    if (Address.AddrNetOrder)
        sendto(Socket, Data, static_cast<size_t>(Count), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&To),
               sizeof(To));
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
    // A packet that neither came in the flow nor moved it on may be a newcomer's at the port.
    const int32_t Highest = Connection->HighestInPacket;
    Connection->ProcessRawPacket(Data, static_cast<int32_t>(Count));
    if (Slot == INDEX_NONE)
        return true;
    NoteSender(Senders(Slot));
    if (Connection->HighestInPacket == Highest && Connection->State != USOCK_Closed)
        OfferToGate(Slot, Data, static_cast<int32_t>(Count));
    return true;
}

// A client that got the port of a stale connection (a NAT reusing an outside port, a restart)
// starts a flow of its own there, numbered afresh, which the stale connection does not take or
// takes as old: its greeting is answered with a challenge of the connection's own, drawn at
// random (a replayed login answers none), and once the newcomer answers it (so it receives at
// the address, which a blind sender can't) the stale connection ends and the newcomer's is made.
// The reply acknowledges no packet: the greeting may be a stranger's, and the welcomed client
// who receives at the address would take an acknowledgement of a number the stranger chose
// for one of its own (in its first packets the reply's number lies in its flow). A newcomer
// only resends its greeting until it is welcomed.
void UTcpNetDriver::OfferToGate(int32_t Slot, const uint8_t* Data, int32_t Count)
{
    UTcpipConnection* Stale = Senders(Slot).Connection;
    const FSocketAddress Address = Senders(Slot).Address;
    FControlPacket Packet;
    if (!Stale->bWelcomed || !ReadControlPacket(Data, Count, UTcpipConnection::MAX_PACKET, Packet))
        return;
    if (Packet.bOpensControl)
    {
        while (!Stale->NewcomerChallenge)
            Stale->NewcomerChallenge = static_cast<int32_t>(appCreateGuid().A);
        uint8_t Reply[UTcpipConnection::MAX_PACKET];
        const int32_t Size =
            FLoginGate::AnswerGreetingWith(Packet, Stale->NewcomerChallenge, Reply, UTcpipConnection::MAX_PACKET,
                                           false);
        if (Size)
            SendTo(Address, Reply, Size);
        return;
    }
    const int32_t Challenge = Stale->NewcomerChallenge;
    if (!FLoginGate::AnswersChallenge(Packet, Challenge) || !Notify ||
        Notify->NotifyAcceptingConnection() != ACCEPTC_Accept)
        return;
    GLog->Logf(NAME_DevNet, "A new client at %s ends the stale connection there", *Stale->GetRemoteAddressText());
    Stale->CloseReason = "A new client took the address and port";
    Stale->State = USOCK_Closed;
    delete Stale; // leaves Senders
    const int32_t NewSlot = MakeAcceptedConnection(Address, Packet, Challenge);
    UTcpipConnection* Newcomer = Senders(NewSlot).Connection;
    Newcomer->NoteReceived(Count);
    Newcomer->ProcessRawPacket(Data, Count);
    NoteSender(Senders(NewSlot));
}
