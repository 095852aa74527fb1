// The TCP link's tick: by state, accepting a waiting connection, the check whether a connect
// has succeeded, the events of received data, the flush of the queue and the shut-down after a
// Close; and in every state the test whether the peer has closed. Each step that raises an
// event stops the tick when the event's script destroyed the link.
#include <arpa/inet.h>
#include <sys/socket.h>

#include <cerrno>

#include "CoreGlobals.h"
#include "VoLevel.h"
#include "VoLinkPrivate.h"

namespace
{
void RaiseEvent(AActor* Link, const char* Event, void* Parms)
{
    Link->CallEvent(Link->FindFunctionOrFail(FName(Event)), Parms);
}

void RaisePlain(AActor* Link, const char* Event)
{
    FNoEventParms Parms;
    RaiseEvent(Link, Event, &Parms);
}
} // namespace

int32_t ATcpLink::Tick(float DeltaSeconds, ELevelTickType TickType)
{
    const int32_t Ticked = Super::Tick(DeltaSeconds, TickType);
    if (Socket != INVALID_SOCKET_HANDLE && !IsBeingDeleted())
    {
        switch (LinkState)
        {
        case LINK_Listening:
            CheckConnectionQueue();
            [[fallthrough]];
        case LINK_Connected:
            if (!IsBeingDeleted())
                ReceiveEvents();
            if (!IsBeingDeleted())
                FlushSendFIFO();
            break;
        case LINK_Opening:
            CheckConnectionAttempt();
            if (!IsBeingDeleted())
                ReceiveEvents();
            break;
        case LINK_ClosingAccepted:
        case LINK_Closing:
            ReceiveEvents();
            if (!IsBeingDeleted())
                ShutDownWhenFlushed();
            break;
        default:
            break;
        }
    }
    if (!IsBeingDeleted())
        CheckPeerClosed();
    return Ticked;
}

// One waiting connection a tick. A connection that is not used (a second one without
// AcceptClass, or one whose link cannot be made) is closed at once, not left open.
void ATcpLink::CheckConnectionQueue()
{
    const int32_t Waiting = PollReadable(static_cast<FSocketHandle>(Socket));
    if (Waiting < 0)
        return GLog->Logf("CheckConnectionQueue: Error while checking socket status. %i", FSocketLayer::LastError());
    if (Waiting == 0)
        return;
    sockaddr_in Peer{};
    socklen_t Size = sizeof(Peer);
    const FSocketHandle Connection =
        accept4(static_cast<FSocketHandle>(Socket), reinterpret_cast<sockaddr*>(&Peer), &Size, SOCK_CLOEXEC);
    if (Connection == INVALID_SOCKET_HANDLE)
        return GLog->Logf("CheckConnectionQueue: Failed to accept queued connection: %i", FSocketLayer::LastError());
    if (!AcceptClass && RemoteSocket != INVALID_SOCKET_HANDLE)
    {
        GLog->Logf("Discarding redundant connection attempt.");
        GLog->Logf("Current socket handle is %i", static_cast<int32_t>(RemoteSocket));
        FSocketLayer::CloseSocket(Connection);
        return;
    }
    FSocketLayer::SetNonBlocking(Connection);
    AdoptConnection(Connection, IpAddrOf(Peer));
}

// The connection goes to a new link of AcceptClass, or, without one, to this link.
void ATcpLink::AdoptConnection(FSocketHandle Connection, const FIpAddr& Peer)
{
    if (!AcceptClass)
    {
        RemoteSocket = Connection;
        RemoteAddr = Peer;
        return RaisePlain(this, "Accepted");
    }
    if (!AcceptClass->IsChildOf(ATcpLink::StaticClass()))
    {
        GLog->Logf("AcceptClass is not a TcpLink!");
        FSocketLayer::CloseSocket(Connection);
        return;
    }
    auto* Spawned =
        XLevel ? Cast<ATcpLink>(XLevel->SpawnActor(AcceptClass, NAME_None, this, Instigator, Location, Rotation))
               : nullptr;
    if (!Spawned)
    {
        GLog->Logf("Could not spawn AcceptClass!");
        FSocketLayer::CloseSocket(Connection);
        return;
    }
    Spawned->LinkState = LINK_Connected;
    Spawned->LinkMode = LinkMode;
    Spawned->Socket = Connection;
    Spawned->RemoteAddr = Peer;
    RaisePlain(Spawned, "Accepted");
}

// Linux reports a failed connect as writable too: the socket's own error decides.
void ATcpLink::CheckConnectionAttempt()
{
    const int32_t Writable = PollWritable(static_cast<FSocketHandle>(Socket));
    if (Writable < 0)
        return GLog->Logf("CheckConnectionAttempt: Error while checking socket status.");
    int Error = 0;
    socklen_t Size = sizeof(Error);
    if (Writable == 0 ||
        getsockopt(static_cast<FSocketHandle>(Socket), SOL_SOCKET, SO_ERROR, &Error, &Size) != 0 || Error != 0)
        return;
    LinkState = LINK_Connected;
    RaisePlain(this, "Opened");
}

// In event mode, what one receive takes (a read of 0 bytes, the peer's close, raises the event
// with no data). A binary event carries at most 255 bytes, so binary mode reads no more than
// that a tick and the rest waits in the socket.
void ATcpLink::ReceiveEvents()
{
    if (ReceiveMode == RECEIVE_Manual)
    {
        DataPending = PollReadable(DataSocket()) > 0;
        return;
    }
    uint8_t Buffer[TEXT_RECEIVE];
    const int32_t Wanted = LinkMode == LINKMODE_Binary ? LINK_BINARY_BYTES : TEXT_RECEIVE;
    const ssize_t Count = recv(DataSocket(), Buffer, static_cast<size_t>(Wanted), 0);
    if (Count < 0)
        return;
    if (LinkMode == LINKMODE_Binary)
    {
        FTcpReceivedBinaryParms Parms{};
        Parms.Count = static_cast<int32_t>(Count);
        appMemcpy(Parms.Data, Buffer, static_cast<size_t>(Count));
        return RaiseEvent(this, "ReceivedBinary", &Parms);
    }
    FTcpReceivedTextParms Parms{};
    Parms.Text = TextOfBytes(Buffer, static_cast<int32_t>(Count));
    RaiseEvent(this, LinkMode == LINKMODE_Line ? "ReceivedLine" : "ReceivedText", &Parms);
}

// After Close: once the queue is sent, the connection is shut down both ways; a failed
// shut-down is tried again next tick.
void ATcpLink::ShutDownWhenFlushed()
{
    if (!FlushSendFIFO() || !SocketsUp())
        return;
    const bool Accepted = LinkState == LINK_ClosingAccepted;
    const auto Target = static_cast<FSocketHandle>(Accepted ? RemoteSocket : Socket);
    if (shutdown(Target, SHUT_RDWR) != 0)
    {
        GLog->Logf("Close: Error while attempting to close socket.");
        if (errno == EBADF || errno == ENOTSOCK)
            GLog->Logf("Close: Tried to close an invalid socket.");
        return;
    }
    LinkState = Accepted ? LINK_ListenClosed : LINK_ShutDown;
}

// A connection that reads as closed (a peek of nothing, or an error) is closed here and Closed
// raised; a listener keeps listening.
void ATcpLink::CheckPeerClosed()
{
    int64_t* Watched = nullptr;
    if (LinkState == LINK_Listening || LinkState == LINK_ClosingAccepted || LinkState == LINK_ListenClosed)
        Watched = &RemoteSocket;
    else if (LinkState == LINK_Connected || LinkState == LINK_Closing || LinkState == LINK_ShutDown)
        Watched = &Socket;
    if (!Watched || *Watched == INVALID_SOCKET_HANDLE || PollReadable(static_cast<FSocketHandle>(*Watched)) <= 0)
        return;
    uint8_t Byte = 0;
    const ssize_t Peeked = recv(static_cast<FSocketHandle>(*Watched), &Byte, 1, MSG_PEEK);
    if (Peeked > 0 || (Peeked < 0 && FSocketLayer::LastError() == WSAEWOULDBLOCK_CODE))
        return;
    if (LinkState != LINK_Listening)
        LinkState = LINK_Idle;
    CloseLinkSocket(*Watched);
    RaisePlain(this, "Closed");
}
