// The sockets of the server commandlets: set-up, readiness, bounded receives and the run's
// transport. Every receive takes at most its buffer's room less the terminator: a longer
// datagram loses its rest (the kernel drops what a datagram read does not take), a stream keeps
// its rest for the next read.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "CoreGlobals.h"
#include "Driver/VoUdpSockets.h"
#include "Servers/VoServers.h"
#include "VoOutputDevice.h"

namespace
{
const char* KindName(int32_t Type)
{
    return Type == SOCK_STREAM ? "TCP" : "UDP";
}
} // namespace

FSocketHandle OpenServerSocket(FOutputDevice& Console, const char* Indent, int32_t Type, int32_t Port)
{
    const FSocketHandle Socket = socket(AF_INET, Type, 0);
    if (Socket == INVALID_SOCKET_HANDLE || !FSocketLayer::SetNonBlocking(Socket))
    {
        if (Socket != INVALID_SOCKET_HANDLE)
            FSocketLayer::CloseSocket(Socket);
        Console.Logf("%sFailed to create %s socket.", Indent, KindName(Type));
        return INVALID_SOCKET_HANDLE;
    }
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(static_cast<uint16_t>(Port));
    Address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (Port < 0 || Port > 65535 || bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0)
    {
        FSocketLayer::CloseSocket(Socket);
        Console.Logf("%sFailed to bind %s socket.", Indent, KindName(Type));
        return INVALID_SOCKET_HANDLE;
    }
    // Port 0 takes a port of the system's choice: the line names the port the socket holds.
    socklen_t Size = sizeof(Address);
    getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size);
    Console.Logf("%s%s socket bound at port %i", Indent, KindName(Type), ntohs(Address.sin_port));
    return Socket;
}

// An invalid socket has nothing to read: the wait only passes the time (poll skips it).
int32_t WaitReadable(FSocketHandle Socket, int32_t TimeoutMs)
{
    pollfd Waiting{Socket, POLLIN, 0};
    const int Result = poll(&Waiting, 1, TimeoutMs);
    if (Result < 0)
        return errno == EINTR ? 0 : -1;
    if (Result == 0)
        return 0;
    return (Waiting.revents & POLLNVAL) ? -1 : 1;
}

int32_t WaitForTraffic(FSocketHandle A, FSocketHandle B, int32_t TimeoutMs)
{
    pollfd Waiting[2] = {{A, POLLIN, 0}, {B, POLLIN, 0}};
    if (poll(Waiting, 2, TimeoutMs) <= 0)
        return 0;
    return (Waiting[0].revents ? READY_A : 0) | (Waiting[1].revents ? READY_B : 0);
}

int32_t RoundWaitMs()
{
    return GFixedClockOn ? 0 : ROUND_WAIT_MS;
}

// One recvmmsg takes a burst in one call; a datagram longer than its buffer is cut by the
// kernel, which drops its rest.
int32_t ReceiveDatagrams(FSocketHandle Socket, FReceivedDatagram* Received, int32_t MaxCount, bool Wait,
                         int32_t& Error)
{
    constexpr int32_t MOST = 16;
    mmsghdr Headers[MOST] = {};
    iovec Buffers[MOST];
    sockaddr_in Senders[MOST];
    const int32_t Count = MaxCount < MOST ? MaxCount : MOST;
    for (int32_t i = 0; i < Count; i++)
    {
        Buffers[i] = {Received[i].Text, DATAGRAM_ROOM};
        Headers[i].msg_hdr.msg_iov = &Buffers[i];
        Headers[i].msg_hdr.msg_iovlen = 1;
        Headers[i].msg_hdr.msg_name = &Senders[i];
        Headers[i].msg_hdr.msg_namelen = sizeof(Senders[i]);
    }
    const int Taken =
        recvmmsg(Socket, Headers, static_cast<unsigned>(Count), Wait ? MSG_WAITFORONE : MSG_DONTWAIT, nullptr);
    if (Taken < 0)
    {
        const bool NoneCame = errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        Error = NoneCame ? 0 : FSocketLayer::LastError();
        return NoneCame ? 0 : -1;
    }
    Error = 0;
    for (int32_t i = 0; i < Taken; i++)
    {
        FReceivedDatagram& Datagram = Received[i];
        const sockaddr_in& Sender = Senders[i];
        Datagram.Length = static_cast<int32_t>(Headers[i].msg_len);
        Datagram.Text[Datagram.Length] = 0;
        Datagram.Refused = Headers[i].msg_hdr.msg_namelen != sizeof(Sender) || Sender.sin_family != AF_INET ||
                           Sender.sin_port == 0;
        Datagram.From = FromPlatformAddress(Sender);
    }
    return Taken;
}

void SetReceiveWait(FSocketHandle Socket, int32_t TimeoutMs)
{
    const timeval Wait{TimeoutMs / 1000, (TimeoutMs % 1000) * 1000};
    const int Flags = fcntl(Socket, F_GETFL, 0);
    if (Flags == -1 || setsockopt(Socket, SOL_SOCKET, SO_RCVTIMEO, &Wait, sizeof(Wait)) != 0)
        return;
    fcntl(Socket, F_SETFL, Flags & ~O_NONBLOCK);
}

int32_t ReceiveStream(FSocketHandle Socket, char* Buffer, int32_t Size)
{
    const ssize_t Count = recv(Socket, Buffer, static_cast<size_t>(Size - 1), MSG_DONTWAIT);
    Buffer[Count > 0 ? Count : 0] = 0;
    return Count < 0 ? -1 : static_cast<int32_t>(Count);
}

int32_t FSocketTransport::SendTo(FSocketHandle Socket, const FSocketAddress& To, const char* Data, int32_t Count)
{
    const sockaddr_in Address = ToPlatformAddress(To);
    return static_cast<int32_t>(sendto(Socket, Data, static_cast<size_t>(Count), MSG_NOSIGNAL | MSG_DONTWAIT,
                                       reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)));
}

int32_t FSocketTransport::SendStream(FSocketHandle Client, const char* Data, int32_t Count)
{
    return static_cast<int32_t>(send(Client, Data, static_cast<size_t>(Count), MSG_NOSIGNAL | MSG_DONTWAIT));
}

void FSocketTransport::CloseStream(FSocketHandle Client)
{
    FSocketLayer::CloseSocket(Client);
}
