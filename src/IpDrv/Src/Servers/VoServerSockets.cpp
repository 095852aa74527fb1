// The sockets of the server commandlets: set-up, readiness, bounded receives and the run's
// transport. Every receive takes at most its buffer's room less the terminator: a longer
// datagram loses its rest (the kernel drops what a datagram read does not take), a stream keeps
// its rest for the next read.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

#include "Servers/VoServers.h"
#include "VoOutputDevice.h"

namespace
{
const char* KindName(int32_t Type)
{
    return Type == SOCK_STREAM ? "TCP" : "UDP";
}

sockaddr_in PlatformAddress(const FSocketAddress& Address)
{
    sockaddr_in Platform{};
    Platform.sin_family = AF_INET;
    Platform.sin_port = Address.PortNetOrder;
    Platform.sin_addr.s_addr = Address.AddrNetOrder;
    return Platform;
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
    Console.Logf("%s%s socket bound at port %i", Indent, KindName(Type), Port);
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

int32_t ReceiveDatagram(FSocketHandle Socket, char* Buffer, int32_t Size, FSocketAddress& From, int32_t& Error)
{
    sockaddr_in Sender{};
    socklen_t SenderSize = sizeof(Sender);
    const ssize_t Count = recvfrom(Socket, Buffer, static_cast<size_t>(Size - 1), 0,
                                   reinterpret_cast<sockaddr*>(&Sender), &SenderSize);
    Buffer[Count > 0 ? Count : 0] = 0;
    if (Count < 0)
    {
        Error = FSocketLayer::LastError();
        return -1;
    }
    Error = 0;
    if (SenderSize != sizeof(Sender) || Sender.sin_family != AF_INET || Sender.sin_port == 0)
        return RECEIVE_REFUSED;
    From = FSocketAddress{};
    From.Family = AF_INET;
    From.PortNetOrder = Sender.sin_port;
    From.AddrNetOrder = Sender.sin_addr.s_addr;
    return static_cast<int32_t>(Count);
}

int32_t ReceiveStream(FSocketHandle Socket, char* Buffer, int32_t Size)
{
    const ssize_t Count = recv(Socket, Buffer, static_cast<size_t>(Size - 1), 0);
    Buffer[Count > 0 ? Count : 0] = 0;
    return Count < 0 ? -1 : static_cast<int32_t>(Count);
}

int32_t FSocketTransport::SendTo(FSocketHandle Socket, const FSocketAddress& To, const char* Data, int32_t Count)
{
    const sockaddr_in Address = PlatformAddress(To);
    return static_cast<int32_t>(sendto(Socket, Data, static_cast<size_t>(Count), MSG_NOSIGNAL,
                                       reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)));
}

int32_t FSocketTransport::SendStream(FSocketHandle Client, const char* Data, int32_t Count)
{
    return static_cast<int32_t>(send(Client, Data, static_cast<size_t>(Count), MSG_NOSIGNAL));
}

void FSocketTransport::CloseStream(FSocketHandle Client)
{
    FSocketLayer::CloseSocket(Client);
}
