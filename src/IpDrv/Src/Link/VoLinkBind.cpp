// BindPort of the TCP and UDP links: one socket of the link's type bound to the local address,
// on the asked port or, with the next-available flag, on the first free one of the 20 from it.
// The links' sockets are not inherited by programs the process starts.
#include <netinet/in.h>
#include <sys/socket.h>

#include "VoLinkPrivate.h"

namespace
{
constexpr int32_t BIND_ATTEMPTS = 20;
constexpr int32_t HIGHEST_PORT = 65535;

// TCP: address reuse, and a close that resets the connection rather than lingering.
// UDP: broadcasts allowed. False when an option that matters could not be set.
bool SetOptions(FSocketHandle Socket, int SocketType)
{
    const int On = 1;
    if (SocketType == SOCK_DGRAM)
        return setsockopt(Socket, SOL_SOCKET, SO_BROADCAST, &On, sizeof(On)) == 0;
    setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &On, sizeof(On));
    const linger Abort{1, 0};
    return setsockopt(Socket, SOL_SOCKET, SO_LINGER, &Abort, sizeof(Abort)) == 0;
}

// A port past the last one is never asked for: it would wrap to 0, any port.
bool TryBind(FSocketHandle Socket, sockaddr_in Address, int32_t Port)
{
    if (Port < 0 || Port > HIGHEST_PORT)
        return false;
    Address.sin_port = htons(static_cast<uint16_t>(Port));
    return bind(Socket, reinterpret_cast<const sockaddr*>(&Address), sizeof(Address)) == 0;
}

int32_t BoundPort(FSocketHandle Socket)
{
    sockaddr_in Address{};
    socklen_t Size = sizeof(Address);
    if (getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Size) != 0)
        return 0;
    return ntohs(Address.sin_port);
}

// The message, the socket closed: a failed bind leaves the link with no socket, so that it may
// be bound again.
int32_t Fail(FOutputDevice& Out, const char* Message, FSocketHandle Socket)
{
    Out.Logf("%s", Message);
    FSocketLayer::CloseSocket(Socket);
    return 0;
}
} // namespace

int32_t BindLinkPort(AInternetLink& Link, FOutputDevice& Out, const FLinkBindTexts& Kind, int32_t Port,
                     UBOOL bNextAvailable)
{
    const char* Refusal = !SocketsUp()                               ? "BindPort: winsock failed"
                          : Link.Socket != INVALID_SOCKET_HANDLE ? "BindPort: already bound"
                                                                 : nullptr;
    const FSocketHandle Socket = Refusal ? INVALID_SOCKET_HANDLE : socket(AF_INET, Kind.SocketType | SOCK_CLOEXEC, 0);
    if (!Refusal && Socket == INVALID_SOCKET_HANDLE)
        Refusal = "BindPort: socket failed";
    if (Refusal)
    {
        Out.Logf("%s", Refusal);
        return 0;
    }
    if (!SetOptions(Socket, Kind.SocketType))
        return Fail(Out, "BindPort: setsockopt failed", Socket);
    uint32_t Local = 0;
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = FindLocalAddress(Out, Local) ? htonl(INADDR_ANY) : Local;
    bool Bound = TryBind(Socket, Address, Port);
    for (int32_t Attempt = 1; !Bound && Port != 0 && bNextAvailable && Attempt < BIND_ATTEMPTS; Attempt++)
        Bound = TryBind(Socket, Address, ++Port);
    if (!Bound)
        return Fail(Out, "BindPort: bind failed", Socket);
    const int32_t BoundTo = Port ? Port : BoundPort(Socket);
    if (!FSocketLayer::SetNonBlocking(Socket))
        return Fail(Out, Kind.NonBlockingFailed, Socket);
    Link.Socket = Socket;
    Link.Port = Port;
    return BoundTo;
}
