// The UDP driver's socket: made, configured and bound for a client (any port) or a server (the
// port asked for, or the first free one of 20 above it).
#include <sys/socket.h>

#include <cstring>

#include "CoreGlobals.h"
#include "VoCmdLine.h"
#include "VoIpDrvClasses.h"
#include "VoOutputDevice.h"
#include "VoParse.h"
#include "VoUdpSockets.h"

namespace
{
constexpr int32_t CLIENT_QUEUE_BYTES = 32768;
// A server's queue holds what a flood of 20,000 small datagrams a second brings between two of
// its ticks, and some stalls: the kernel charges each some 1 KB, whatever its size.
constexpr int32_t SERVER_QUEUE_BYTES = 4 * 1024 * 1024;
constexpr int32_t SERVER_SEND_QUEUE_BYTES = 131072;
constexpr int32_t BIND_ATTEMPTS = 20;

// The port the system chose for the first server of this run that asked for port 0. The run's
// later servers that ask for port 0 (the next level's, after a level change) take it again, so
// that the players sent along find the server where they left it.
int32_t GSystemChosenPort = 0;

UBOOL SetIntOption(FSocketHandle Socket, int Option, int Value)
{
    return setsockopt(Socket, SOL_SOCKET, Option, &Value, sizeof(Value)) == 0;
}

int32_t IntOption(FSocketHandle Socket, int Option)
{
    int Value = 0;
    socklen_t Size = sizeof(Value);
    getsockopt(Socket, SOL_SOCKET, Option, &Value, &Size);
    return Value;
}

// "WinSock: binding to port 7777 failed (WSAEADDRINUSE): Address already in use": the socket
// layer's text with the code's name, which logs and scripts read, and what the code means in
// this system's words, for the player who meets it on the terminal.
FString SocketFailure(const FString& What, int32_t Code)
{
    FString Text = FString::Printf("%s: %s failed (%s)", "WinSock", *What, FSocketLayer::ErrorName(Code));
    if (*FSocketLayer::ErrorMeaning(Code))
        Text += *FString::Printf(": %s", FSocketLayer::ErrorMeaning(Code));
    return Text;
}

int32_t BoundPort(FSocketHandle Socket)
{
    sockaddr_in Bound{};
    socklen_t Size = sizeof(Bound);
    if (getsockname(Socket, reinterpret_cast<sockaddr*>(&Bound), &Size) != 0)
        return 0;
    return ntohs(Bound.sin_port);
}
} // namespace

sockaddr_in ToPlatformAddress(const FSocketAddress& Address)
{
    sockaddr_in Platform{};
    Platform.sin_family = AF_INET;
    Platform.sin_port = Address.PortNetOrder;
    Platform.sin_addr.s_addr = Address.AddrNetOrder;
    return Platform;
}

FSocketAddress FromPlatformAddress(const sockaddr_in& Platform)
{
    FSocketAddress Address;
    Address.Family = Platform.sin_family;
    Address.PortNetOrder = Platform.sin_port;
    Address.AddrNetOrder = Platform.sin_addr.s_addr;
    return Address;
}

UBOOL UTcpNetDriver::InitSocket(UBOOL Connecting, FNetworkNotify*, FTravelURL& URL, FString& Error)
{
    if (!FSocketLayer::Init(Error))
        return 0;
    Socket = socket(AF_INET, SOCK_DGRAM, 0);
    if (Socket == INVALID_SOCKET_HANDLE)
    {
        Error = SocketFailure("socket", FSocketLayer::LastError());
        return 0;
    }
    if (!SetIntOption(Socket, SO_BROADCAST, 1))
    {
        Error = SocketFailure("setsockopt SO_BROADCAST", FSocketLayer::LastError());
        return 0;
    }
    // The port is this driver's alone: with address reuse a second server would bind a port
    // in use without a word, and the two would share its datagrams.
    const int32_t Queue = Connecting ? CLIENT_QUEUE_BYTES : SERVER_QUEUE_BYTES;
    // The forced size passes the system's bound where the process may (CAP_NET_ADMIN); else the
    // bound is the most it gets.
    if (!SetIntOption(Socket, SO_RCVBUFFORCE, Queue))
        SetIntOption(Socket, SO_RCVBUF, Queue);
    SetIntOption(Socket, SO_SNDBUF, Connecting ? CLIENT_QUEUE_BYTES : SERVER_SEND_QUEUE_BYTES);
    GLog->Logf(NAME_Init, "%s: Socket queue %i / %i", "WinSock", IntOption(Socket, SO_RCVBUF),
               IntOption(Socket, SO_SNDBUF));

    LocalAddr = FSocketAddress();
    LocalAddr.Family = AF_INET;
    uint32_t Local = 0;
    if (!FindLocalAddress(*GLog, Local))
        LocalAddr.AddrNetOrder = Local;
    const UBOOL PortGiven = !Connecting && Parse(appCmdLine(), "PORT=", URL.Port);
    const int32_t FirstPort = Connecting ? 0 : URL.Port;
    if (Connecting || FirstPort)
        return BindSocket(FirstPort, PortGiven ? 1 : BIND_ATTEMPTS, Error);
    // Where another socket holds the port chosen before (a second server of one process), the
    // system chooses again.
    if (!GSystemChosenPort || !BindSocket(GSystemChosenPort, 1, Error))
    {
        if (!BindSocket(0, 1, Error))
            return 0;
        if (!GSystemChosenPort)
            GSystemChosenPort = LocalAddr.Port();
    }
    return 1;
}

// Port 0 lets the platform choose, so it is asked once.
UBOOL UTcpNetDriver::BindSocket(int32_t FirstPort, int32_t Attempts, FString& Error)
{
    int32_t Code = 0;
    for (int32_t Attempt = 0; Attempt < Attempts; Attempt++)
    {
        const int32_t Port = FirstPort ? FirstPort + Attempt : 0;
        LocalAddr.SetPort(Port);
        const sockaddr_in Platform = ToPlatformAddress(LocalAddr);
        if (bind(Socket, reinterpret_cast<const sockaddr*>(&Platform), sizeof(Platform)) == 0)
        {
            LocalAddr.SetPort(Port ? Port : BoundPort(Socket));
            if (LocalAddr.Port())
            {
                if (FSocketLayer::SetNonBlocking(Socket))
                    return 1;
                Error = SocketFailure("ioctlsocket", FSocketLayer::LastError());
                return 0;
            }
        }
        Code = FSocketLayer::LastError();
        if (!Port)
            break;
    }
    Error = SocketFailure(FString::Printf("binding to port %i", FirstPort), Code);
    return 0;
}
